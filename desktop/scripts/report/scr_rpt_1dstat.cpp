/*
 * Computes seven statistics of one signal in a recording table (mean, deviation, relative
 * deviation, minimum, maximum, duration and largest spread within a time window), judges them
 * against limits and prints them as a report table. One pass over the rows feeds the running
 * statistics; each result is then picked by its index, scaled to the chosen unit, compared and
 * formatted. The index 0 to 6 is shared by the settings array, the stream, the labels and the
 * computation, so its order is fixed. The stream and judging functions stand outside the class so
 * that other holders of such statistics can use them.
 */
#include "desktop/scripts/report/scr_rpt_1dstat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "desktop/report/report_model.h"
#include "desktop/report/table_builder.h"
#include "desktop/scripts/report/scr_rpt_table.h"
#include "desktop/scripts/sample/scr_collected_data.h"
#include "desktop/scripts/scr_anl_script.h"
#include "desktop/scripts/scr_library.h"

namespace {

constexpr int32_t kStat1DLeft = 75;
constexpr int32_t kStat1DRight = 775;
constexpr double kStat1DReportShare = 0.33;
constexpr unsigned kMsgMinutes = 1452;
constexpr unsigned kMsgReported = 1480;
constexpr unsigned kMsgNotReported = 1481;
constexpr unsigned kMsgDecimalsNote = 1483;
constexpr unsigned kMsgLabelNote = 1484;
constexpr unsigned kMsgFailLimitsRow = 1485;
constexpr unsigned kMsgInvestigateLimitsRow = 1486;
constexpr unsigned kMsgFailed = 1487;
constexpr unsigned kMsgPassed = 1488;
constexpr unsigned kMsgFailBoth = 1489;
constexpr unsigned kMsgFailHigh = 1490;
constexpr unsigned kMsgFailLow = 1491;
constexpr unsigned kMsgInvestigateBoth = 1492;
constexpr unsigned kMsgInvestigateLow = 1493;
constexpr unsigned kMsgInvestigateHigh = 1494;
constexpr unsigned kMsgResult = 1495;
constexpr unsigned kMsgLimitsBoth = 1540;
constexpr unsigned kMsgLimitsLow = 1541;
constexpr unsigned kMsgLimitsHigh = 1542;
constexpr unsigned kMsgStat1DTitleRow = 2096;
constexpr unsigned kMsgOptionsTitle = 2109;
constexpr unsigned kMsgSignalRow = 2110;
// Captions of statistics 0 to 5 are addressed as kMsgFirstLabel + n, 2111 to 2116, so these ids
// must stay contiguous. The spread's caption is a format that takes the window's minutes and is
// loaded separately.
constexpr unsigned kMsgFirstLabel = 2111;
constexpr unsigned kMsgSpreadLabel = 2117;
constexpr unsigned kMsgNotRecorded = 2211;
constexpr unsigned kMsgInvestigate = 2673;

CStr Stat1DText(unsigned id) {
    return CStr::CStrFromResource(id);
}

CStr Stat1DPrintf(const char* format, double a, double b = 0) {
    char text[96];
    // The formats are this file's own constants.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(text, sizeof text, format, a, b);
#pragma GCC diagnostic pop
    return CStr::FromUtf8(text);
}

// An optional sign and digits, nothing else.
bool ParseDecimals(const CStr& text, int& value) {
    const std::string s = text.ToUtf8();
    size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
    // The limit of 6 digits keeps atoi from overflowing: +3 and 000004 pass, while an empty text,
    // a lone sign or 1234567 do not. A minus sign passes too, so checking the range is left to the
    // caller.
    if (i >= s.size() || s.size() - i > 6) return false;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    value = std::atoi(s.c_str());
    return true;
}

void ReadStat1DArray(CInStream& in, std::array<CScrRpt1DStat::SStatistic, 7>& stats,
                     uint16_t CScrRpt1DStat::SStatistic::*field, uint16_t count = 7) {
    for (uint16_t n = 0; n < count; ++n) in.Get(stats[n].*field);
}

}  // namespace

// The stream holds columns, not records: all low flags, then all high flags, all low values and
// all high values. For 7 statistics that is 14 + 14 + 56 + 56 = 140 bytes for each of the two
// kinds of limits.
void ReadScrStatLimits(CInStream& in, std::span<CScrRpt1DStat::SStatistic> stats, bool fail) {
    const auto limits = [fail](CScrRpt1DStat::SStatistic& s) -> CScrRpt1DStat::SLimits& {
        return fail ? s.fail : s.investigate;
    };
    for (auto& s : stats) in.Get(limits(s).lowUsed);
    for (auto& s : stats) in.Get(limits(s).highUsed);
    for (auto& s : stats) in.Get(limits(s).low);
    for (auto& s : stats) in.Get(limits(s).high);
}

// Four runs of texts in the order fail low, fail high, investigate low, investigate high;
// WriteScrStatistics must keep the same order.
void ReadScrStatMessages(CInStream& in, std::span<CScrRpt1DStat::SStatistic> stats) {
    for (auto& s : stats) s.fail.lowMessage.Read(in);
    for (auto& s : stats) s.fail.highMessage.Read(in);
    for (auto& s : stats) s.investigate.lowMessage.Read(in);
    for (auto& s : stats) s.investigate.highMessage.Read(in);
}

// Writes the part of the current layout that starts at the selected flags, so each step must stay
// in line with the version 6 branch of CScrRpt1DStat::ReadData.
void WriteScrStatistics(COutStream& out, std::span<const CScrRpt1DStat::SStatistic> stats,
                        const CStr& title) {
    for (const auto& s : stats) out.PutU16(s.selected);
    title.Write(out);
    for (const bool fail : {true, false}) {
        const auto limits =
            [fail](const CScrRpt1DStat::SStatistic& s) -> const CScrRpt1DStat::SLimits& {
            return fail ? s.fail : s.investigate;
        };
        for (const auto& s : stats) out.PutU16(limits(s).lowUsed);
        for (const auto& s : stats) out.PutU16(limits(s).highUsed);
        for (const auto& s : stats) out.PutF64(limits(s).low);
        for (const auto& s : stats) out.PutF64(limits(s).high);
    }
    // Decimals and label alternate per statistic here, unlike the columns before and after them.
    for (const auto& s : stats) {
        s.decimals.Write(out);
        s.label.Write(out);
    }
    for (const auto& s : stats) s.fail.lowMessage.Write(out);
    for (const auto& s : stats) s.fail.highMessage.Write(out);
    for (const auto& s : stats) s.investigate.lowMessage.Write(out);
    for (const auto& s : stats) s.investigate.highMessage.Write(out);
}

// Counts only the texts, whose length varies; the caller adds the fixed bytes.
uint32_t ScrStatisticsTextSize(std::span<const CScrRpt1DStat::SStatistic> stats) {
    uint32_t size = 0;
    for (const auto& s : stats) {
        size += s.decimals.GetStreamSize() + s.label.GetStreamSize();
        size += s.fail.lowMessage.GetStreamSize() + s.fail.highMessage.GetStreamSize();
        size +=
            s.investigate.lowMessage.GetStreamSize() + s.investigate.highMessage.GetStreamSize();
    }
    return size;
}

// ---- signal choice ----

uint16_t CScr1DComboBoxData::ReadData(CInStream& in) {
    in.Get(signal);
    in.Get(windowMinutes);
    in.Get(unit);
    return in.Ok() ? 1 : 0;
}

uint16_t CScr1DComboBoxData::WriteData(COutStream& out) const {
    out.PutU16(signal);
    out.PutU16(windowMinutes);
    out.PutU16(unit);
    return 1;
}

// ---- helpers shared with summary variables ----

void AccumulateTable1D(CRunningStatistics& stats, uint16_t column, CScrCollTableData& data,
                       double& largestSpread, uint16_t windowMinutes) {
    // Adds the rows to the statistics and raises largestSpread to the widest range between lowest
    // and highest value found in a window. Both are carried in and out: the caller resets them
    // first, and an empty table leaves them unchanged.
    const uint32_t count = data.GetRowCount();
    const uint8_t* first = count ? data.GetPoint(0) : nullptr;
    if (!first) return;
    uint32_t start = CScrCollTableData::PointTime(first);
    double low = CScrCollTableData::PointValue(first, column);
    double high = low;
    // Times are in milliseconds, so 10 minutes give 600000. A window of 0 puts each row in a
    // window of its own, and the spread then stays as it was passed in.
    const uint32_t window = static_cast<uint32_t>(windowMinutes) * 60000u;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* point = data.GetPoint(i);
        if (!point) break;
        const double v = CScrCollTableData::PointValue(point, column);
        const uint32_t t = CScrCollTableData::PointTime(point);
        stats.Add(v);
        // Windows lie end to end rather than sliding: a new one starts at the first row outside
        // the old. With 1 minute and the values 1, 4, 2 at 0, 30000 and 60000 ms, the first two
        // rows give a spread of 3 and the third opens a new window. The unsigned difference stays
        // right when the time counter wraps once.
        if (t - start < window) {
            low = std::min(v, low);
            high = std::max(v, high);
        } else {
            if (high - low > largestSpread) largestSpread = high - low;
            start = t;
            low = v;
            high = v;
        }
    }
    // The last window has no later row to close it, so it is counted here, even when it is shorter
    // than the others.
    if (high - low > largestSpread) largestSpread = high - low;
}

double GetTableMinutes(CScrCollTableData& data) {
    const uint32_t count = data.GetRowCount();
    if (count == 0) return 0;
    const uint8_t* first = data.GetPoint(0);
    const uint32_t t0 = first ? CScrCollTableData::PointTime(first) : 0;
    const uint8_t* last = data.GetPoint(count - 1);
    const uint32_t t1 = last ? CScrCollTableData::PointTime(last) : t0;
    // Whole minutes of the millisecond times: 29 s and more count as a minute.
    const uint32_t minutes = (t1 - t0 + 29000u) / 60000u;
    return static_cast<double>(minutes);
}

double ComputeStatistic1D(uint16_t n, const CRunningStatistics& stats, CScrCollTableData& data,
                          double largestSpread, bool& ok) {
    ok = true;
    // The case numbers are the indices of the settings array. Duration is taken from the table and
    // the spread from AccumulateTable1D, because the running statistics hold neither.
    switch (n) {
        case 0:
            return stats.GetMean();
        case 1:
            return stats.GetStandardDeviation();
        case 2:
            return stats.GetRelativeStandardDeviation();
        case 3:
            return stats.GetMinimum();
        case 4:
            return stats.GetMaximum();
        case 5:
            return GetTableMinutes(data);
        case 6:
            return largestSpread;
        default:
            ok = false;
            return 0;
    }
}

double ScaleSignalValue(uint32_t kind, double value, const CScr1DComboBoxData& choice) {
    const SScrLibrary& library = GetScriptLibrary(kind);
    // An unknown signal or unit leaves the value unscaled.
    if (choice.signal >= library.signalUnits.size()) return value;
    const SScrSignalUnits& units = library.signalUnits[choice.signal];
    if (choice.unit >= units.factors.size()) return value;
    return value * units.factors[choice.unit];
}

bool Statistic1DTakesSignalUnit(uint16_t n) {
    // The relative deviation is a ratio and the duration is in minutes, so neither may be scaled
    // with the signal.
    return n != 2 && n != 5;
}

double ScaleStatistic1D(uint32_t kind, uint16_t n, double value, const CScr1DComboBoxData& choice) {
    return Statistic1DTakesSignalUnit(n) ? ScaleSignalValue(kind, value, choice) : value;
}

uint16_t GetSignalUnitText(const CScr1DComboBoxData& choice, uint32_t kind, uint16_t unit) {
    const SScrLibrary& library = GetScriptLibrary(kind);
    if (choice.signal < library.signalUnits.size()) {
        const SScrSignalUnits& units = library.signalUnits[choice.signal];
        if (unit < units.units.size()) return units.units[unit];
    }
    // Without a text for this unit the signal's own unit code is used; 0 means that none is known,
    // which Evaluate tests for.
    return choice.signal < library.signalDescs.size() ? library.signalDescs[choice.signal].unitCode
                                                      : 0;
}

// ---- the item ----

CScrRpt1DStat::CScrRpt1DStat(uint32_t kind) : CScrRptItem(kind) {
    SetDefaults();
}

void CScrRpt1DStat::SetDefaults() {
    m_showIf.SetDefaults();
    m_choice.SetDefaults();
    m_stats = {};
    m_title = Stat1DText(kMsgDefaultName);
}

uint32_t CScrRpt1DStat::GetDataSize() const {
    // Besides the condition and the texts, 7 is the choice's three 16-bit fields and one byte
    // more; 295 is 14 bytes of selected flags, twice 140 bytes of limits and one byte more.
    return m_showIf.GetDataSize() + 7 + m_title.GetStreamSize() + 295 +
           ScrStatisticsTextSize(m_stats);
}

uint16_t CScrRpt1DStat::ReadData(CInStream& in) {
    const uint8_t v = m_version;
    // Cleared first because older versions fill only some of the fields, and the rest must not
    // keep values from an earlier read.
    m_stats = {};
    using S = SStatistic;
    if (v >= 6) {
        if (!ReadShowIf(in, v, 8)) return 0;
        if (m_choice.Read(in) == 0) return 0;
        ReadStat1DArray(in, m_stats, &S::selected);
        m_title.Read(in);
        ReadScrStatLimits(in, m_stats, true);
        ReadScrStatLimits(in, m_stats, false);
        for (auto& s : m_stats) {
            s.decimals.Read(in);
            s.label.Read(in);
        }
        ReadScrStatMessages(in, m_stats);
        return in.Ok() ? 1 : 0;
    }
    // Versions 1 to 5: the signal alone, then the fields of each version in turn.
    m_showIf.SetDefaults();
    in.Get(m_choice.signal);
    m_choice.unit = 0;
    // Version 1 holds five flags, mean to maximum, so duration and spread stay unselected.
    ReadStat1DArray(in, m_stats, &S::selected, v == 1 ? 5 : 7);
    if (v <= 4 ? !m_title.ReadAscii(in, kOldNameWidth) : !m_title.Read(in)) return 0;
    // Each version adds its fields behind those of the one before, so these tests follow the byte
    // order: window, fail limits, unit, investigate limits, texts.
    if (v >= 2) in.Get(m_choice.windowMinutes);
    if (v >= 3) ReadScrStatLimits(in, m_stats, true);
    if (v >= 4) {
        in.Get(m_choice.unit);
        ReadScrStatLimits(in, m_stats, false);
    }
    // Version 4 keeps all decimals and then all labels at fixed widths; version 5 alternates them
    // per statistic, as version 6 does. Below 4 there are no such texts and the cleared ones stay.
    if (v == 4) {
        for (auto& s : m_stats) s.decimals.ReadAscii(in, 2);
        for (auto& s : m_stats) s.label.ReadAscii(in, 16);
        ReadScrStatMessages(in, m_stats);
    } else if (v == 5) {
        for (auto& s : m_stats) {
            s.decimals.Read(in);
            s.label.Read(in);
        }
        ReadScrStatMessages(in, m_stats);
    }
    return in.Ok() ? 1 : 0;
}

uint16_t CScrRpt1DStat::WriteData(COutStream& out) const {
    m_showIf.Write(out);
    m_choice.Write(out);
    WriteScrStatistics(out, m_stats, m_title);
    return 1;
}

CStr CScrRpt1DStat::FormatValue(double value, uint16_t n) const {
    if (n < kStatCount) {
        // The value must already be in the unit wanted, as nothing is scaled here. The statistic's
        // own decimals win; an empty answer means they are unset or invalid, and the formats below
        // apply.
        CStr own = ScrFormatWithDecimals(m_stats[n].decimals, value);
        if (!own.IsEmpty()) return own;
    }
    // A ratio of 0.012345 prints as 0.012345 (1.2345%); with own decimals of 3 it would have been
    // just 0.012.
    if (n == 2) return Stat1DPrintf("%.6f (%.4f%%)", value, 100.0 * value);
    if (n == 5) return Stat1DPrintf("%.0f", value);
    return GetScriptLibrary(m_kind).FormatSignalValue(m_choice.signal, value);
}

// Gives the signal's own unit, not the chosen one. Evaluate turns to it for the ratio and the
// duration, and when the chosen unit has no text.
CStr CScrRpt1DStat::GetUnitText(uint16_t n) const {
    if (n == 2) return CStr();
    if (n == 5) return Stat1DText(kMsgMinutes);
    const SScrLibrary& library = GetScriptLibrary(m_kind);
    return m_choice.signal < library.signalDescs.size()
               ? Stat1DText(library.signalDescs[m_choice.signal].unitCode)
               : CStr();
}

CStr CScrRpt1DStat::GetStatisticLabel(uint16_t n) const {
    if (n < kStatCount && !m_stats[n].label.IsEmpty()) return m_stats[n].label;
    if (n < 6) return Stat1DText(kMsgFirstLabel + n);
    return CStr(LoadFormat(kMsgSpreadLabel) % static_cast<int>(m_choice.windowMinutes));
}

// Judges g, which must be in the same unit as the limits. Status 0 is passed, 1 failed, 2
// investigate and 3 no limits in use; GetStatus turns the first three into flags. The format
// function serves only the limit values, since the value itself arrives as text.
SScrStatResult ScrJudgeStatistic(const CScrRpt1DStat::SStatistic& s, double g,
                                 const CStr& valueText, const CStr& unit,
                                 const std::function<CStr(double)>& format) {
    SScrStatResult r;
    // Without limits the value and its unit go into separate parts; a judged value puts the whole
    // sentence into second and leaves first empty.
    if (!s.fail.Used() && !s.investigate.Used()) {
        r.first = valueText;
        r.second = unit;
        r.status = 3;
        return r;
    }
    const auto orText = [](const CStr& message, unsigned id) {
        return message.IsEmpty() ? Stat1DText(id) : message;
    };
    CStr message;
    // Fail is tested before investigate, and a value equal to a limit is within it: with high
    // limits of 10 for fail and 8 for investigate, 11 fails, 9 is to be investigated and 8 passes.
    // A limit counts only while its used flag is set.
    if (s.fail.highUsed && g > s.fail.high) {
        message = orText(s.fail.highMessage, kMsgFailed);
        r.status = 1;
    } else if (s.fail.lowUsed && g < s.fail.low) {
        message = orText(s.fail.lowMessage, kMsgFailed);
        r.status = 1;
    } else if (s.investigate.highUsed && g > s.investigate.high) {
        message = orText(s.investigate.highMessage, kMsgInvestigate);
        r.status = 2;
    } else if (s.investigate.lowUsed && g < s.investigate.low) {
        message = orText(s.investigate.lowMessage, kMsgInvestigate);
        r.status = 2;
    } else {
        message = Stat1DText(kMsgPassed);
        r.status = 0;
    }
    CStr second(LoadFormat(kMsgResult) % message.ToWide() % valueText.ToWide() % unit.ToWide());
    const auto describe = [&](const CScrRpt1DStat::SLimits& limits, unsigned both, unsigned high,
                              unsigned low) {
        const std::wstring lowText = format(limits.low).ToWide();
        const std::wstring highText = format(limits.high).ToWide();
        if (limits.highUsed && limits.lowUsed)
            second += CStr(LoadFormat(both) % lowText % highText % unit.ToWide());
        else if (limits.highUsed)
            second += CStr(LoadFormat(high) % highText % unit.ToWide());
        else if (limits.lowUsed)
            second += CStr(LoadFormat(low) % lowText % unit.ToWide());
    };
    // Both sets of limits are listed whatever the verdict, so the result shows what the value was
    // held against; a set without used limits adds nothing.
    describe(s.fail, kMsgFailBoth, kMsgFailHigh, kMsgFailLow);
    describe(s.investigate, kMsgInvestigateBoth, kMsgInvestigateHigh, kMsgInvestigateLow);
    r.second = second;
    return r;
}

CStr ScrDescribeLimits(const CScrRpt1DStat::SLimits& limits, const CStr& unit,
                       const std::function<CStr(double)>& format) {
    const std::wstring low = format(limits.low).ToWide();
    const std::wstring high = format(limits.high).ToWide();
    if (limits.lowUsed && limits.highUsed)
        return CStr(LoadFormat(kMsgLimitsBoth) % low % high % unit.ToWide());
    if (limits.lowUsed) return CStr(LoadFormat(kMsgLimitsLow) % low % unit.ToWide());
    if (limits.highUsed) return CStr(LoadFormat(kMsgLimitsHigh) % high % unit.ToWide());
    // A single blank stands for no limits; AddOptionSection leaves out the row when the text is no
    // longer than that.
    return CStr(u" ");
}

// Answers an empty text unless decimals is a whole number from 0 to 9, which tells FormatValue to
// use its default format. Decimals of 3 build the format %.3lf, so 2.5 becomes 2.500.
CStr ScrFormatWithDecimals(const CStr& decimals, double value) {
    int d = 0;
    if (!ParseDecimals(decimals, d) || d < 0 || d > 9) return CStr();
    char format[16];
    std::snprintf(format, sizeof format, "%%.%dlf", d);
    return Stat1DPrintf(format, value);
}

SScrStatResult CScrRpt1DStat::Evaluate(uint16_t n, double value) const {
    if (n >= kStatCount) return {};
    // Scaling comes first, so that the comparison and the printed value use the chosen unit; the
    // limits are taken as stored, without scaling.
    const double g = ScaleStatistic1D(m_kind, n, value, m_choice);
    const uint16_t unitId =
        Statistic1DTakesSignalUnit(n) ? GetSignalUnitText(m_choice, m_kind, m_choice.unit) : 0;
    const CStr unit = unitId != 0 ? Stat1DText(unitId) : GetUnitText(n);
    return ScrJudgeStatistic(m_stats[n], g, FormatValue(g, n), unit,
                             [this, n](double x) { return FormatValue(x, n); });
}

CStr CScrRpt1DStat::DescribeLimits(uint16_t n, bool fail) const {
    if (n >= kStatCount) return CStr(u" ");
    return ScrDescribeLimits(fail ? m_stats[n].fail : m_stats[n].investigate, GetUnitText(n),
                             [this, n](double x) { return FormatValue(x, n); });
}

// Limits of an unselected statistic do not count, just as GetStatus skips them.
bool ScrAnyStatisticLimits(std::span<const CScrRpt1DStat::SStatistic> stats) {
    return std::any_of(stats.begin(), stats.end(), [](const CScrRpt1DStat::SStatistic& s) {
        return s.selected && (s.fail.Used() || s.investigate.Used());
    });
}

void AddScrKeptStatisticRows(COptionTableBuilder& table,
                             const std::vector<SScrKeptStatistic>& kept) {
    for (const auto& row : kept) {
        table.AddRow(
            CStr(MakeFormat(u"%s:") % row.label.ToWide()),
            CStr(MakeFormat(u"%s %s") % row.result.first.ToWide() % row.result.second.ToWide()));
    }
}

void CScrRpt1DStat::FillReportTable(COptionTableBuilder& table, const CScrRecTable& recTable,
                                    CScrCollTableData& data) const {
    // An index not below the channel count is treated as a signal the table does not record; the
    // report table then gets only its header row.
    const uint16_t k = ScrFindChannel(recTable, m_choice.signal);
    std::vector<SScrKeptStatistic> kept;
    if (k < recTable.GetChannelCount()) {
        CRunningStatistics stats;
        stats.Reset();
        double spread = 0;
        AccumulateTable1D(stats, k, data, spread, m_choice.windowMinutes);
        for (uint16_t n = 0; n < kStatCount; ++n) {
            if (!m_stats[n].selected) continue;
            bool ok = false;
            const double value = ComputeStatistic1D(n, stats, data, spread, ok);
            kept.push_back({GetStatisticLabel(n), Evaluate(n, value)});
        }
    }
    // Old rows go before the new ones are added, so the same table can be filled again with other
    // data.
    table.ClearRows();
    const SScrLibrary& library = GetScriptLibrary(m_kind);
    CStr signalName = Stat1DText(kMsgNotRecorded);
    if (k < recTable.GetChannelCount() && m_choice.signal < library.signalDescs.size())
        signalName = Stat1DText(library.signalDescs[m_choice.signal].nameId);
    table.AddRow(CStr(u" "), signalName);
    AddScrKeptStatisticRows(table, kept);
}

CReportDataItemBase* CScrRpt1DStat::AddToReport(CReportTypeData& section, CReportModel& model,
                                                CReportDataItemBase* last,
                                                const CScrRecTable& table, CScrCollTableData& data,
                                                const std::shared_ptr<CSampleLog>& log,
                                                const CStr& reportTitle) {
    (void)log;
    (void)reportTitle;
    auto builder = COptionTableBuilder::ConstructAfter(&section, last, m_title, kStat1DLeft,
                                                       kStat1DRight, model);
    builder.SetLabelShare(kStat1DReportShare);
    FillReportTable(builder, table, data);
    return last;
}

SScrRptStatusEntry CScrRpt1DStat::GetStatus(const CScrRecTable& table, CScrCollTableData& data) {
    const uint16_t k = ScrFindChannel(table, m_choice.signal);
    // A missing channel is reported even when no limits are set, so this test must come before the
    // next. The last flag stands for a result that could not be judged.
    if (k >= table.GetChannelCount()) return {m_title, 0, 0, 0, 1};
    // With nothing to judge, even a table without rows raises no flag.
    if (!ScrAnyStatisticLimits(m_stats)) return {};
    if (data.GetRowCount() == 0) return {m_title, 0, 0, 0, 1};
    CRunningStatistics stats;
    stats.Reset();
    double spread = 0;
    AccumulateTable1D(stats, k, data, spread, m_choice.windowMinutes);
    SScrRptStatusEntry entry{m_title, 0, 0, 0, 0};
    for (uint16_t n = 0; n < kStatCount; ++n) {
        const SStatistic& s = m_stats[n];
        if (!s.selected || !(s.fail.Used() || s.investigate.Used())) continue;
        bool ok = false;
        const int32_t code = Evaluate(n, ComputeStatistic1D(n, stats, data, spread, ok)).status;
        // The flags add up over the statistics: a passing mean and a failing maximum set the first
        // two. Status 3 cannot occur, as statistics without limits were skipped above.
        if (code == 0) entry.flags[0] = 1;
        if (code == 1) entry.flags[1] = 1;
        if (code == 2) entry.flags[2] = 1;
    }
    return entry;
}

CReportDataItemBase* CScrRpt1DStat::AddOptionSection(CReportTypeData& section, CReportModel& model,
                                                     CReportDataItemBase* last) const {
    auto table = COptionTableBuilder::ConstructAfter(&section, last, Stat1DText(kMsgOptionsTitle),
                                                     kStat1DLeft, kStat1DRight, model);
    table.SetLabelShare(0.5);
    table.AddRowRes(kMsgStat1DTitleRow, m_title);
    AddConditionRows(table);
    const SScrLibrary& library = GetScriptLibrary(m_kind);
    table.AddRowRes(kMsgSignalRow, m_choice.signal < library.signalDescs.size()
                                       ? Stat1DText(library.signalDescs[m_choice.signal].nameId)
                                       : CStr());
    for (uint16_t n = 0; n < kStatCount; ++n) {
        const SStatistic& s = m_stats[n];
        // This is the standard caption even when the statistic has a label of its own, which
        // follows as a note in the value.
        const CStr label =
            n < 6 ? Stat1DText(kMsgFirstLabel + n)
                  : CStr(LoadFormat(kMsgSpreadLabel) % static_cast<int>(m_choice.windowMinutes));
        if (!s.selected) {
            table.AddRow(label, Stat1DText(kMsgNotReported));
            continue;
        }
        CStr value = Stat1DText(kMsgReported);
        if (!s.decimals.IsEmpty()) {
            value += Stat1DText(kMsgDecimalsNote);
            value += s.decimals;
        }
        if (!s.label.IsEmpty()) {
            value += Stat1DText(kMsgLabelNote);
            value += s.label;
        }
        table.AddRow(label, value);
        const CStr fail = DescribeLimits(n, true);
        if (fail.GetLength() > 1)
            table.AddRow(CStr(), CStr(LoadFormat(kMsgFailLimitsRow) % fail.ToWide()));
        const CStr investigate = DescribeLimits(n, false);
        if (investigate.GetLength() > 1)
            table.AddRow(CStr(), CStr(LoadFormat(kMsgInvestigateLimitsRow) % investigate.ToWide()));
    }
    return last;
}
