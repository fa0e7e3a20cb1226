/*
 * Fits a straight line through the recorded points of one signal against time or a second signal,
 * and turns the result into numbered values that can be reported and judged against limits.
 * FitTable2D gathers the first line and the x and y statistics; RefitTable2D needs those finished
 * results for a second line and the largest deviations. ComputeFitValue then picks value n in raw
 * units, and Evaluate scales, formats and judges it. FillReportTable and GetStatus run this same
 * chain, one for table rows, the other for status flags. The number n links the switches, so they
 * must agree on it.
 */
#include "desktop/scripts/report/scr_rpt_2dstat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "desktop/report/report_model.h"
#include "desktop/report/table_builder.h"
#include "desktop/scripts/report/scr_rpt_table.h"
#include "desktop/scripts/sample/scr_collected_data.h"
#include "desktop/scripts/scr_anl_script.h"
#include "desktop/scripts/scr_library.h"

namespace {

constexpr int32_t kStat2DLeft = 75;
constexpr int32_t kStat2DRight = 775;
constexpr double kStat2DReportShare = 0.33;
constexpr unsigned kMsgStat2DMinutes = 1452;
constexpr unsigned kMsgStat2DReported = 1480;
constexpr unsigned kMsgStat2DDecimalsNote = 1483;
constexpr unsigned kMsgStat2DLabelNote = 1484;
constexpr unsigned kMsgStat2DFailRow = 1485;
constexpr unsigned kMsgStat2DInvestigateRow = 1486;
constexpr unsigned kMsgStat2DNameRow = 2096;
constexpr unsigned kMsgStat2DOptionsTitle = 2120;
constexpr unsigned kMsgStat2DXRow = 2121;
constexpr unsigned kMsgStat2DYRow = 2122;
// The name of value n is the text with id 2123 + n, so values 0 to 14 need the consecutive ids
// 2123 to 2137 in the same order as the cases of ComputeFitValue.
constexpr unsigned kMsgStat2DFirstValue = 2123;
constexpr unsigned kMsgStat2DNotAvailable = 2140;
constexpr unsigned kMsgStat2DRecordedTime = 2156;
constexpr unsigned kMsgStat2DElapsedTime = 2157;
constexpr unsigned kMsgStat2DNotRecorded = 2211;
constexpr unsigned kMsgStat2DAgainst = 2215;
constexpr unsigned kMsgStat2DRangeRecorded = 2216;
constexpr unsigned kMsgStat2DRangeElapsed = 2217;
constexpr unsigned kMsgStat2DRangeFrom = 2218;
constexpr unsigned kMsgStat2DRangeTo = 2219;
constexpr unsigned kMsgStat2DTooFew = 2220;

CStr Stat2DText(unsigned id) {
    return CStr::CStrFromResource(id);
}

// The format must consume exactly one double. It is not a literal here, so the compiler cannot
// check it and the warning is silenced around the call. A result longer than 63 characters is cut,
// not overrun.
CStr Stat2DPrintf(const char* format, double value) {
    char text[64];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(text, sizeof text, format, value);
#pragma GCC diagnostic pop
    return CStr::FromUtf8(text);
}

// These values are taken from the first line or measured against it, so they mean nothing with
// fewer than two points. ComputeFitValue passes the answer on as needsFit.
bool Stat2DNeedsFirstFit(uint16_t n) {
    return n <= 3 || n == 6 || n == 11;
}

// The values that have decimals, labels and limits in the editor.
bool Stat2DHasLimits(uint16_t n) {
    // Left out are 4, 5 and 7 to 10, the standard deviations and extremes of x and y;
    // AddOptionSection lists those with a plain yes or no.
    return n <= 3 || n == 6 || n >= 11;
}

// Converting 1.0 yields the multiplier from the raw unit to the chosen one, which lets slopes be
// scaled by a quotient of two factors. This holds only for proportional units; a conversion with
// an offset cannot be expressed this way.
double Stat2DUnitFactor(uint32_t kind, uint16_t signal, uint16_t unit) {
    CScr1DComboBoxData choice;
    choice.signal = signal;
    choice.unit = unit;
    return ScaleSignalValue(kind, 1.0, choice);
}

// A signal number beyond the library's list gives an empty name instead of an index out of range.
CStr Stat2DSignalName(uint32_t kind, uint16_t signal) {
    const SScrLibrary& library = GetScriptLibrary(kind);
    return signal < library.signalDescs.size() ? Stat2DText(library.signalDescs[signal].nameId)
                                               : CStr();
}

// Visits every counted point of the table with its x and y; nothing when a column is missing.
template <typename Visit>
void ForEachCountedPoint(const CScrRecTable& table, CScrCollTableData& data,
                         const CScr2DComboBoxData& choice, Visit visit) {
    const uint16_t channels = table.GetChannelCount();
    const uint16_t yPosition = ScrFindChannel(table, choice.ySignal);
    const uint16_t xPosition = choice.xKind == 2 ? ScrFindChannel(table, choice.xSignal) : 0;
    // A position at or past the channel count means the signal was not recorded. The x position
    // matters only for x kind 2; for the time kinds it stays 0 and is not used.
    if (yPosition >= channels || (choice.xKind == 2 && xPosition >= channels)) return;
    const uint32_t count = data.GetRowCount();
    const uint8_t* first = count ? data.GetPoint(0) : nullptr;
    if (!first) return;
    // Elapsed time counts from the first row of the table, even if that row is later dropped by
    // the x range.
    const uint32_t t0 = CScrCollTableData::PointTime(first);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* point = data.GetPoint(i);
        if (!point) break;
        // Times are in milliseconds and x is in minutes: a point at 90000 gives x = 1.5 for kind
        // 0, and with a first point at 30000 it gives 1.0 for kind 1.
        const uint32_t t = CScrCollTableData::PointTime(point);
        double x = 0;
        if (choice.xKind == 0)
            x = static_cast<double>(t) / 60000.0;
        else if (choice.xKind == 1)
            x = static_cast<double>(t - t0) / 60000.0;
        else
            x = CScrCollTableData::PointValue(point, xPosition);
        // Both ends of the range belong to it. The bounds are compared with the unscaled x, so
        // they are minutes for the time kinds and raw signal values for kind 2, whatever unit is
        // chosen for display.
        if (choice.xRangeUsed && (x < choice.xMin || x > choice.xMax)) continue;
        visit(x, static_cast<double>(CScrCollTableData::PointValue(point, yPosition)));
    }
}

}  // namespace

// ---- fit choice ----

void CScr2DComboBoxData::SetDefaults() {
    // The x kind is 0 for recorded time, 1 for time since the first point and 2 for another
    // signal; xSignal and xUnit have an effect only with kind 2.
    xKind = 1;
    xSignal = 0;
    ySignal = 0;
    xRangeUsed = 0;
    xMin = 0;
    xMax = 1.0;
    xUnit = 0;
    yUnit = 0;
}

// The order and widths are the stored format and must mirror WriteData: four words, two doubles
// and two words, 28 bytes together. The stream is checked once at the end, so after a failure the
// fields may be partly filled and must not be used.
uint16_t CScr2DComboBoxData::ReadData(CInStream& in) {
    in.Get(xKind);
    in.Get(xSignal);
    in.Get(ySignal);
    in.Get(xRangeUsed);
    in.Get(xMin);
    in.Get(xMax);
    in.Get(xUnit);
    in.Get(yUnit);
    return in.Ok() ? 1 : 0;
}

uint16_t CScr2DComboBoxData::WriteData(COutStream& out) const {
    out.PutU16(xKind);
    out.PutU16(xSignal);
    out.PutU16(ySignal);
    out.PutU16(xRangeUsed);
    out.PutF64(xMin);
    out.PutF64(xMax);
    out.PutU16(xUnit);
    out.PutU16(yUnit);
    return 1;
}

// ---- the two passes ----

void FitTable2D(const CScrRecTable& table, CScrCollTableData& data, CNumLineFit& fit,
                CRunningStatistics& xStats, CRunningStatistics& yStats,
                const CScr2DComboBoxData& choice) {
    // Points are added to whatever the accumulators already hold, so callers hand in a new fit and
    // freshly reset statistics.
    ForEachCountedPoint(table, data, choice, [&](double x, double y) {
        fit.AddPoint(x, y);
        xStats.Add(x);
        yStats.Add(y);
    });
}

// Runs after FitTable2D with the same table and choice: the band levels come from the finished y
// extremes and the deviations from the finished first line, neither of which is known while the
// points are first visited.
void RefitTable2D(const CScrRecTable& table, CScrCollTableData& data, const CNumLineFit& first,
                  const CRunningStatistics& yStats, CNumLineFit& second, SScrFitExtras& extras,
                  const CScr2DComboBoxData& choice) {
    const double span = yStats.GetMaximum() - yStats.GetMinimum();
    // The levels lie 10 and 90 percent up the y span. With y running from 2 to 12 the span is 10,
    // so y10 is 3 and y90 is 11.
    extras.y10 = yStats.GetMinimum() + 0.1 * span;
    extras.y90 = yStats.GetMinimum() + 0.9 * span;
    extras.largestRelativeDeviation = 0;
    extras.largestDifference = 0;
    // One point does not determine a line. Slope and intercept then stay 0 and the relative
    // deviation is not measured, while the band and the x to y difference still are.
    const bool line = first.GetNumPoints() >= 2;
    const double slope = line ? first.Slope() : 0;
    const double intercept = line ? first.YIntercept() : 0;
    ForEachCountedPoint(table, data, choice, [&](double x, double y) {
        // The second line sees just the points inside the band, both levels included, so flat
        // stretches near the lowest and highest y do not tilt it.
        if (extras.y10 <= y && y <= extras.y90) second.AddPoint(x, y);
        if (line) {
            const double m = slope * x + intercept;
            // The deviation is relative to the line's own value, so points where the line is zero
            // or negative are passed over, which also avoids a division by zero. With m = 4 and y
            // = 5 the deviation is 0.25.
            if (m > 0)
                extras.largestRelativeDeviation =
                    std::max(extras.largestRelativeDeviation, std::fabs(y - m) / m);
        }
        extras.largestDifference = std::max(extras.largestDifference, std::fabs(x - y));
    });
}

// The flag ok only tells whether n is a known number. A value from the first line comes back as 0
// when there are fewer than two points, so callers must test needsFit together with the point
// count before they show or judge it.
double ComputeFitValue(uint16_t n, const CNumLineFit& first, const CNumLineFit& second,
                       const CRunningStatistics& xStats, const CRunningStatistics& yStats,
                       const SScrFitExtras& extras, bool& ok, bool& needsFit) {
    ok = n < CScrRpt2DStat::kValueCount;
    needsFit = Stat2DNeedsFirstFit(n);
    const bool line = first.GetNumPoints() >= 2;
    switch (n) {
        case 0:
            return line ? first.Slope() : 0;
        case 1:
            return line ? first.YIntercept() : 0;
        case 2:
            return line ? first.XIntercept() : 0;
        case 3:
            return line ? first.Correlation() : 0;
        case 4:
            return xStats.GetStandardDeviation();
        case 5:
            return yStats.GetStandardDeviation();
        case 6:
            return line ? first.CovarXY() : 0;
        case 7:
            return xStats.GetMinimum();
        case 8:
            return xStats.GetMaximum();
        case 9:
            return yStats.GetMinimum();
        case 10:
            return yStats.GetMaximum();
        case 11:
            return extras.largestRelativeDeviation;
        case 12:
            // The marker for a missing second line is compared exactly by the callers, so it has
            // to reach them unscaled; they test for it before calling Evaluate.
            return second.GetNumPoints() > 1 ? second.Slope() : CScrRpt2DStat::kNotAvailable;
        case 13: {
            if (second.GetNumPoints() < 2) return CScrRpt2DStat::kNotAvailable;
            const double slope = second.Slope();
            // The x distance the second line needs to get from y10 to y90: with levels 3 and 11
            // and a slope of 4 it is 2. A falling line gives a negative distance, and a level one
            // gives 0 to avoid dividing by zero.
            return slope == 0 ? 0 : (extras.y90 - extras.y10) / slope;
        }
        case 14:
            return extras.largestDifference;
        default:
            return 0;
    }
}

double ScaleFitValue(uint32_t kind, uint16_t n, double value, const CScr2DComboBoxData& choice) {
    const double yf = Stat2DUnitFactor(kind, choice.ySignal, choice.yUnit);
    // Time on the x axis is always in minutes, so its factor is 1 and xUnit is ignored.
    const double xf = choice.xKind == 2 ? Stat2DUnitFactor(kind, choice.xSignal, choice.xUnit) : 1;
    switch (n) {
        case 0:
        case 6:
        case 12:
            // A slope is y per x, so it grows with the y factor and shrinks with the x factor: a
            // raw slope of 3 with yf = 1000 and xf = 60 becomes 50. A zero x factor leaves the
            // value as it is.
            return xf != 0 ? value * yf / xf : value;
        case 1:
        case 5:
        case 9:
        case 10:
        case 14:
            return value * yf;
        case 2:
        case 4:
        case 7:
        case 8:
        case 13:
            return value * xf;
        // The correlation (3) and the relative deviation (11) are pure ratios and do not change
        // with the units.
        default:
            return value;
    }
}

// ---- the item ----

CScrRpt2DStat::CScrRpt2DStat(uint32_t kind) : CScrRptItem(kind) {
    // A virtual call inside a constructor runs this class's own version, even when a derived class
    // overrides it.
    SetDefaults();
}

void CScrRpt2DStat::SetDefaults() {
    m_showIf.SetDefaults();
    m_choice.SetDefaults();
    m_values = {};
    m_title = Stat2DText(kMsgDefaultName);
}

uint32_t CScrRpt2DStat::GetDataSize() const {
    // The constants stand for the parts of fixed size, and the texts are added with their actual
    // lengths. The choice fields alone fill 28 of the 29 bytes, so a field added to the stored
    // form must be counted here too.
    return m_showIf.GetDataSize() + 29 + m_title.GetStreamSize() + 631 +
           ScrStatisticsTextSize(m_values);
}

// The stored version decides which parts exist and where they lie, so the order of these steps is
// the file layout of each version and cannot be rearranged.
uint16_t CScrRpt2DStat::ReadData(CInStream& in) {
    const uint8_t v = m_version;
    // Older versions lack some fields; clearing first leaves those empty and not at values from an
    // earlier load.
    m_values = {};
    if (v >= 8) {
        if (!ReadShowIf(in, v, 10)) return 0;
        if (m_choice.Read(in) == 0) return 0;
    } else {
        // Before the fit choice was a record: the x kind (versions 6 and 7) or a time flag,
        // then the x fields.
        m_showIf.SetDefaults();
        m_choice.SetDefaults();
        const uint16_t kindWord = in.Get<uint16_t>();
        // Before version 6 the word was a flag: nonzero meant recorded time (0) and zero meant
        // another signal (2). Elapsed time (1) could not be stored then.
        m_choice.xKind = v >= 6 ? kindWord : (kindWord != 0 ? 0 : 2);
        in.Get(m_choice.xSignal);
        in.Get(m_choice.ySignal);
        in.Get(m_choice.xRangeUsed);
        in.Get(m_choice.xMin);
        in.Get(m_choice.xMax);
    }
    // Version 1 stored 11 selection flags and version 2 stored 14; values beyond those stay
    // unselected.
    const size_t selected = v == 1 ? 11 : v == 2 ? 14 : kValueCount;
    for (size_t n = 0; n < selected; ++n) in.Get(m_values[n].selected);
    if (v <= 6 ? !m_title.ReadAscii(in, kOldNameWidth) : !m_title.Read(in)) return 0;
    if (v >= 4) ReadScrStatLimits(in, m_values, true);
    // In versions 5 to 7 the two units sit between the fail and the investigate limits. From
    // version 8 on they are part of the choice record read above, so reading them here again would
    // shift everything after them.
    if (v >= 5 && v <= 7) {
        in.Get(m_choice.xUnit);
        in.Get(m_choice.yUnit);
    }
    if (v >= 5) ReadScrStatLimits(in, m_values, false);
    // Versions 5 and 6 hold all decimals and then all labels, in fixed widths of 2 and 16. From
    // version 7 on the two texts alternate, value by value.
    if (v == 5 || v == 6) {
        for (auto& s : m_values) s.decimals.ReadAscii(in, 2);
        for (auto& s : m_values) s.label.ReadAscii(in, 16);
    } else if (v >= 7) {
        for (auto& s : m_values) {
            s.decimals.Read(in);
            s.label.Read(in);
        }
    }
    if (v >= 5) ReadScrStatMessages(in, m_values);
    // The text reads above are not checked one by one, so this test of the stream is what reports
    // a failure among them.
    return in.Ok() ? 1 : 0;
}

// Keeps the order ReadData follows from version 8 on: condition, choice, then the statistics with
// the title among them.
uint16_t CScrRpt2DStat::WriteData(COutStream& out) const {
    m_showIf.Write(out);
    m_choice.Write(out);
    WriteScrStatistics(out, m_values, m_title);
    return 1;
}

// Expects a value already in the chosen unit. The decimals entered for value n win; if they are
// empty or not a whole number from 0 to 9, the text comes back empty and the format for that kind
// of value applies.
CStr CScrRpt2DStat::FormatValue(double value, uint16_t n) const {
    if (n < kValueCount) {
        CStr own = ScrFormatWithDecimals(m_values[n].decimals, value);
        if (!own.IsEmpty()) return own;
    }
    const SScrLibrary& library = GetScriptLibrary(m_kind);
    switch (n) {
        case 0:
        case 6:
        case 12:
            return Stat2DPrintf("%g", value);
        case 3:
        case 11:
            return Stat2DPrintf("%.6f", value);
        case 2:
        case 4:
        case 7:
        case 8:
        case 13:
            // An x value is printed like its signal, or with four decimals when x is a time in
            // minutes.
            return m_choice.xKind == 2 ? library.FormatSignalValue(m_choice.xSignal, value)
                                       : Stat2DPrintf("%.4f", value);
        default:
            return library.FormatSignalValue(m_choice.ySignal, value);
    }
}

CStr CScrRpt2DStat::GetUnitText(uint16_t n) const {
    // GetSignalUnitText takes a 1D choice, so a temporary one carries the signal number; the unit
    // choice goes in as a separate argument.
    CScr1DComboBoxData y;
    y.signal = m_choice.ySignal;
    const std::wstring yUnit = Stat2DText(GetSignalUnitText(y, m_kind, m_choice.yUnit)).ToWide();
    std::wstring xUnit = Stat2DText(kMsgStat2DMinutes).ToWide();
    if (m_choice.xKind == 2) {
        CScr1DComboBoxData x;
        x.signal = m_choice.xSignal;
        xUnit = Stat2DText(GetSignalUnitText(x, m_kind, m_choice.xUnit)).ToWide();
    }
    switch (n) {
        case 0:
        case 6:
        case 12:
            return CStr(MakeFormat(u"%s / %s") % yUnit % xUnit);
        case 1:
        case 5:
        case 9:
        case 10:
            return CStr::FromWide(yUnit);
        case 2:
        case 4:
        case 7:
        case 8:
        case 13:
            return CStr::FromWide(xUnit);
        case 14:
            // Value 14 is the difference between x and y, so both units are shown, for example "a
            // - b" for an x unit a and a y unit b.
            return CStr(MakeFormat(u"%s - %s") % xUnit % yUnit);
        default:
            return CStr();
    }
}

// Takes the raw result of ComputeFitValue; a value scaled beforehand would be scaled twice. The
// limits are compared with the scaled value, so they count in the chosen unit, and they are
// printed through FormatValue to look like it. An unknown n gives status 3, no limits.
SScrStatResult CScrRpt2DStat::Evaluate(uint16_t n, double value) const {
    if (n >= kValueCount) return {};
    const double g = ScaleFitValue(m_kind, n, value, m_choice);
    return ScrJudgeStatistic(m_values[n], g, FormatValue(g, n), GetUnitText(n),
                             [this, n](double x) { return FormatValue(x, n); });
}

void CScrRpt2DStat::FillReportTable(COptionTableBuilder& table, const CScrRecTable& recTable,
                                    CScrCollTableData& data) const {
    CNumLineFit first;
    CNumLineFit second;
    CRunningStatistics xStats;
    CRunningStatistics yStats;
    xStats.Reset();
    yStats.Reset();
    FitTable2D(recTable, data, first, xStats, yStats, m_choice);
    std::vector<SScrKeptStatistic> kept;
    // One point is enough to go on: extremes can still be reported, and values that need a line
    // get a message in their row instead.
    if (first.GetNumPoints() >= 1) {
        SScrFitExtras extras;
        RefitTable2D(recTable, data, first, yStats, second, extras, m_choice);
        for (uint16_t n = 0; n < kValueCount; ++n) {
            const auto& s = m_values[n];
            if (!s.selected) continue;
            const CStr label = s.label.IsEmpty() ? Stat2DText(kMsgStat2DFirstValue + n) : s.label;
            bool ok = false;
            bool needsFit = false;
            const double value =
                ComputeFitValue(n, first, second, xStats, yStats, extras, ok, needsFit);
            SScrStatResult result;
            // These tests come before Evaluate because the marker and the placeholder 0 would
            // otherwise be scaled and judged like measured values. The first message names the two
            // y levels between which points were lacking.
            if ((n == 12 || n == 13) && value == kNotAvailable)
                result.second = CStr(LoadFormat(kMsgStat2DNotAvailable) % extras.y10 % extras.y90);
            else if (needsFit && first.GetNumPoints() < 2)
                result.second = Stat2DText(kMsgStat2DTooFew);
            else
                result = Evaluate(n, value);
            kept.push_back({label, result});
        }
    }
    table.ClearRows();
    const uint16_t channels = recTable.GetChannelCount();
    if (m_choice.xKind == 2 && ScrFindChannel(recTable, m_choice.xSignal) >= channels)
        table.AddRow(CStr(u" "), Stat2DText(kMsgStat2DNotRecorded));
    const CStr xName = m_choice.xKind == 0   ? Stat2DText(kMsgStat2DRecordedTime)
                       : m_choice.xKind == 1 ? Stat2DText(kMsgStat2DElapsedTime)
                                             : Stat2DSignalName(m_kind, m_choice.xSignal);
    table.AddRow(CStr(MakeFormat(u"%s %s") % Stat2DSignalName(m_kind, m_choice.ySignal).ToWide() %
                      Stat2DText(kMsgStat2DAgainst).ToWide()),
                 xName);
    // The active range is printed so that the reader knows which points were counted. For another
    // signal the bounds appear with the signal's base unit, because the points are filtered by
    // unscaled values.
    if (m_choice.xRangeUsed) {
        if (m_choice.xKind != 2) {
            table.AddRow(CStr(u" "), CStr(LoadFormat(m_choice.xKind == 0 ? kMsgStat2DRangeRecorded
                                                                         : kMsgStat2DRangeElapsed) %
                                          m_choice.xMin % m_choice.xMax));
        } else {
            const SScrLibrary& library = GetScriptLibrary(m_kind);
            const CStr unit = m_choice.xSignal < library.signalDescs.size()
                                  ? Stat2DText(library.signalDescs[m_choice.xSignal].unitCode)
                                  : CStr();
            table.AddRow(CStr(u" "),
                         CStr(LoadFormat(kMsgStat2DRangeFrom) %
                              library.FormatSignalValue(m_choice.xSignal, m_choice.xMin).ToWide()));
            table.AddRow(CStr(u" "),
                         CStr(LoadFormat(kMsgStat2DRangeTo) %
                              library.FormatSignalValue(m_choice.xSignal, m_choice.xMax).ToWide() %
                              unit.ToWide()));
        }
    }
    if (ScrFindChannel(recTable, m_choice.ySignal) >= channels)
        table.AddRow(CStr(u" "), Stat2DText(kMsgStat2DNotRecorded));
    // Without a counted point there are no values to list, whether a signal is missing, the table
    // is empty or the range excludes everything.
    if (first.GetNumPoints() == 0) {
        table.AddRow(CStr(u" "), Stat2DText(kMsgStat2DTooFew));
        return;
    }
    AddScrKeptStatisticRows(table, kept);
}

CReportDataItemBase* CScrRpt2DStat::AddToReport(CReportTypeData& section, CReportModel& model,
                                                CReportDataItemBase* last,
                                                const CScrRecTable& table, CScrCollTableData& data,
                                                const std::shared_ptr<CSampleLog>& log,
                                                const CStr& reportTitle) {
    (void)log;
    (void)reportTitle;
    auto builder = COptionTableBuilder::ConstructAfter(&section, last, m_title, kStat2DLeft,
                                                       kStat2DRight, model);
    builder.SetLabelShare(kStat2DReportShare);
    FillReportTable(builder, table, data);
    return last;
}

SScrRptStatusEntry CScrRpt2DStat::GetStatus(const CScrRecTable& table, CScrCollTableData& data) {
    // Without a limit on a selected value there is nothing to judge, so the empty entry is
    // returned before the table is walked twice.
    if (!ScrAnyStatisticLimits(m_values)) return {};
    CNumLineFit first;
    CNumLineFit second;
    CRunningStatistics xStats;
    CRunningStatistics yStats;
    xStats.Reset();
    yStats.Reset();
    FitTable2D(table, data, first, xStats, yStats, m_choice);
    // The last flag means that a value could not be determined; with no points it is the only one
    // set.
    if (first.GetNumPoints() == 0) return {m_title, 0, 0, 0, 1};
    SScrFitExtras extras;
    RefitTable2D(table, data, first, yStats, second, extras, m_choice);
    SScrRptStatusEntry entry{m_title, 0, 0, 0, 0};
    for (uint16_t n = 0; n < kValueCount; ++n) {
        if (!m_values[n].selected) continue;
        bool ok = false;
        bool needsFit = false;
        const double value =
            ComputeFitValue(n, first, second, xStats, yStats, extras, ok, needsFit);
        // The same conditions under which FillReportTable prints a message in place of a value, so
        // status and table agree.
        if (((n == 12 || n == 13) && value == kNotAvailable) ||
            (needsFit && first.GetNumPoints() < 2)) {
            entry.flags[3] = 1;
            continue;
        }
        const int32_t code = Evaluate(n, value).status;
        // Status 0, 1 or 2 is also the index of its flag, and status 3 (no limits) sets none.
        // Flags add up over the values, so one entry can show both a broken fail limit and a value
        // within its limits.
        if (code >= 0 && code <= 2) entry.flags[static_cast<size_t>(code)] = 1;
    }
    return entry;
}

CReportDataItemBase* CScrRpt2DStat::AddOptionSection(CReportTypeData& section, CReportModel& model,
                                                     CReportDataItemBase* last) const {
    auto table = COptionTableBuilder::ConstructAfter(
        &section, last, Stat2DText(kMsgStat2DOptionsTitle), kStat2DLeft, kStat2DRight, model);
    table.SetLabelShare(0.5);
    table.AddRowRes(kMsgStat2DNameRow, m_title);
    AddConditionRows(table);
    table.AddRowRes(kMsgStat2DXRow, m_choice.xKind == 0 ? Stat2DText(kMsgStat2DRecordedTime)
                                    : m_choice.xKind == 1
                                        ? Stat2DText(kMsgStat2DElapsedTime)
                                        : Stat2DSignalName(m_kind, m_choice.xSignal));
    table.AddRowRes(kMsgStat2DYRow, Stat2DSignalName(m_kind, m_choice.ySignal));
    for (uint16_t n = 0; n < kValueCount; ++n) {
        const auto& s = m_values[n];
        const unsigned label = kMsgStat2DFirstValue + n;
        // Values without editable details, and those not selected, get just a yes or no; the rest
        // get a row with their decimals and label, followed by their limits.
        if (!Stat2DHasLimits(n) || !s.selected) {
            table.AddYesNoRowRes(label, s.selected != 0);
            continue;
        }
        CStr value = Stat2DText(kMsgStat2DReported);
        if (!s.decimals.IsEmpty()) {
            value += Stat2DText(kMsgStat2DDecimalsNote);
            value += s.decimals;
        }
        if (!s.label.IsEmpty()) {
            value += Stat2DText(kMsgStat2DLabelNote);
            value += s.label;
        }
        table.AddRowRes(label, value);
        // The limits are stored in the chosen unit, so they go to FormatValue directly, without
        // ScaleFitValue.
        const auto format = [this, n](double x) { return FormatValue(x, n); };
        const CStr fail = ScrDescribeLimits(s.fail, GetUnitText(n), format);
        // ScrDescribeLimits returns a single blank when no limit is used, so only a text longer
        // than one character earns a row; a test for empty would let the blank through.
        if (fail.GetLength() > 1)
            table.AddRow(CStr(), CStr(LoadFormat(kMsgStat2DFailRow) % fail.ToWide()));
        const CStr investigate = ScrDescribeLimits(s.investigate, GetUnitText(n), format);
        if (investigate.GetLength() > 1)
            table.AddRow(CStr(), CStr(LoadFormat(kMsgStat2DInvestigateRow) % investigate.ToWide()));
    }
    return last;
}
