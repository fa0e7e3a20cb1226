/*
 * Prints the report of an analysis from its data, results and setup, and sends the same run as
 * plain values over a stream. The printed body runs through the standard results with their point
 * table, the BJH reports and the HK report; each of these groups sets m_iSection first, because
 * title, column heading and table all depend on it. Result blocks are gathered as lines of label
 * and value and then aligned on the colon, while tables take their column positions from the
 * dashes in the heading text. The serial methods use neither sections nor pages.
 */
#include "controller/analysis_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "controller/analyzer.h"
#include "controller/date_and_time.h"
#include "controller/named_values.h"
#include "controller/report_text.h"
#include "controller/setup_options.h"
#include "controller/setup_values.h"
#include "controller/units.h"
#include "controller/value_types.h"

namespace {

using NNamedValues::kCurrentLanguage;

std::string RptText(int id) {
    return NNamedValues::String(NNamedValues::EValue(id), kCurrentLanguage);
}

// Strips blanks only, so the newline at the end of a line survives, which ReportAlignStrings
// relies on. A text of nothing but blanks comes back unchanged, whereas RptTrim makes it empty.
std::string RptTrimLeft(const std::string& s) {
    const size_t i = s.find_first_not_of(' ');
    return i == std::string::npos ? s : s.substr(i);
}

std::string RptTrim(const std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The value text of a formatted value: its number in the display unit, one gap and the unit.
std::string RptValue(const TFormattedValue<double>& v) {
    return RptTrimLeft(v.GetValueString(true, false, 0));
}

// A number of its own format (width, decimals, unit) in base units.
std::string RptPlain(double value, int width, int decimals, const std::string& unit) {
    return RptValue(DPlainValue(value, -1e300, 1e300, width, decimals, unit));
}

// The verdict on a result whose range is its pass/fail range, when its option asks for one.
std::string RptPassFail(bool enabled, const TFormattedValue<double>& value) {
    if (!enabled) return "";
    // The verdict starts with its own blank, because callers append it directly to the value text.
    // A disabled check adds nothing at all.
    if (value.IsInRange()) return " " + RptText(300);
    return " * " + RptText(301) + " * ";
}

std::string RptIntValue(const TFormattedValue<int>& v) {
    return RptTrim(v.GetValueString(true, false, 0));
}

std::string RptWidth(const TFormattedValue<double>& v) {
    // Keeps the padding that RptValue strips, and leaves the unit to the column heading. Tables
    // use it twice: for the cells, and on a zero value to learn how wide a column is.
    return v.GetValueString(false, false, 0);
}

// This wrapper and the two below fix limits and decimals in one place, so that the column width
// measured on a zero, the unit put into a heading and the printed cells come from the same format.
DPressure RptPressure(double v) {
    return DPressure(v, -99.9, 1000.0);
}
DQuantityAdsorbed RptQuantity(double v) {
    return DQuantityAdsorbed(v, -99.999, 999.999, 3);
}
DRelativePressure RptRelative(double v) {
    return DRelativePressure(v, 0.0001, 1.0);
}

std::string RptStamp(int64_t when) {
    return StampDate(when) + "  " + StampTime(when);
}

std::string RptChoice(int id) {
    return RptTrim(RptText(id));
}

// A number of its own format in base units at its full width (tables).
std::string RptColumn(double value, int width, int decimals) {
    return DPlainValue(value, -1e300, 1e300, width, decimals, "").GetValueString(false, false, 0);
}

}  // namespace

// Centres each line of the text by itself around column 37, keeping its newline. A line longer
// than 75 characters starts at the left edge.
std::string ReportCenter(const std::string& text) {
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        const size_t nl = text.find('\n', start);
        const size_t end = nl == std::string::npos ? text.size() : nl + 1;
        const std::string piece = text.substr(start, end - start);
        // The newline counts as part of the piece: ten letters and a newline are 11, half of that
        // is 5, and 32 blanks go in front. Signed arithmetic lets a long line give a negative
        // number, which becomes no blanks.
        const long blanks = 37 - static_cast<long>(piece.size()) / 2;
        out += std::string(blanks > 0 ? static_cast<size_t>(blanks) : 0, ' ') + piece;
        start = end;
    }
    return out;
}

std::string ReportTwoColumn(const std::string& left, const std::string& right) {
    // The right text starts at column 40: a left text of 12 characters is followed by 28 blanks.
    // One of 40 or more gets no gap, and the right text follows it directly.
    return left + std::string(left.size() < 40 ? 40 - left.size() : 0, ' ') + right;
}

// Lines up the values of a block behind its furthest separator, in two passes: the first finds
// that column, the second rebuilds the lines. With "ab: 1" and "abcd: 2" the separators are at 2
// and 4; the first line gets three blanks after its colon, the second one, and both values start
// at column 6.
std::string ReportAlignStrings(const std::string& text, char separator) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Only text that ends in a newline becomes a line, so callers must close the last line of a
    // block as well.
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl + 1 - start));
    // Stays -1 when no line holds the separator; the indent m + 2 below is then a single blank.
    long m = -1;
    for (const std::string& l : lines) {
        const size_t p = l.find(separator);
        if (p != std::string::npos) m = std::max(m, static_cast<long>(p));
    }
    std::string out;
    for (const std::string& l : lines) {
        const size_t p = l.find(separator);
        if (p == std::string::npos || p == 0) {
            // A line without a separator, such as the equation under a thickness curve's label, is
            // indented to the column where the values start, so it reads as a continuation. Empty
            // lines pass through here too and become blanks with a newline.
            out += std::string(static_cast<size_t>(m + 2), ' ') + l;
            continue;
        }
        out += l.substr(0, p + 1) +
               std::string(static_cast<size_t>(m - static_cast<long>(p) + 1), ' ') +
               RptTrimLeft(l.substr(p + 1));
    }
    return out;
}

namespace {
// Replaces every placeholder in a heading by the unit in parentheses without moving the columns:
// the placeholder is blanked out first, then the label is written over the text around its place.
// The heading must leave room beside a placeholder, because a longer label overwrites what stands
// there.
std::string RptSubstituteCentered(std::string text, const std::string& placeholder,
                                  const std::string& replacement) {
    // The shift is measured without the parentheses, and floor rounds it to the left. For "[P]"
    // and a unit of four letters it is floor(-0.5) = -1, so the six characters of the label start
    // one column before the placeholder.
    const long shift = static_cast<long>(std::floor(
        (static_cast<double>(placeholder.size()) - static_cast<double>(replacement.size())) / 2.0));
    const std::string label = "(" + replacement + ")";
    for (size_t p; (p = text.find(placeholder)) != std::string::npos;) {
        text.replace(p, placeholder.size(), std::string(placeholder.size(), ' '));
        // A placeholder close to the start of the text could push the label to a negative
        // position; it then starts at 0.
        const long at = std::max(0L, static_cast<long>(p) + shift);
        for (size_t i = 0; i < label.size(); ++i) {
            const size_t k = static_cast<size_t>(at) + i;
            // A label that reaches past the end of the text lengthens it instead of being cut.
            if (k < text.size())
                text[k] = label[i];
            else
                text += label[i];
        }
    }
    return text;
}
}  // namespace

// Each unit is asked of a value object made just for that, so the headings name the same display
// unit in which the table cells are printed.
std::string FillInUnits(const std::string& heading) {
    std::string s = heading;
    s = RptSubstituteCentered(s, "[P]", RptPressure(0).GetUnit());
    s = RptSubstituteCentered(s, "[Q]", RptQuantity(0).GetUnit());
    s = RptSubstituteCentered(s, "[T]", DThickness(0, 0, 99.999).GetUnit());
    s = RptSubstituteCentered(s, "[S]", DPoreSize(0).GetUnit());
    s = RptSubstituteCentered(s, "[W]", DPoreWidth(0).GetUnit());
    // The derivative is a volume per gram and per pore width, so its unit is put together from a
    // fixed part and the current width unit.
    s = RptSubstituteCentered(s, "[D]", "cm3/g-" + DPoreWidth(0).GetUnit());
    return s;
}

// Works out the blanks to print before each table cell so that the cells sit centred under the
// dash groups in the last line of the heading. The result has one entry per column, up to the
// smaller of the number of widths and the number of groups.
std::vector<std::string> ParseColumnHeading(const std::vector<size_t>& widths,
                                            const std::string& heading) {
    const size_t nl = heading.rfind('\n');
    const std::string line = nl == std::string::npos ? heading : heading.substr(nl + 1);
    // The dash groups: their start and end (one past the last dash).
    std::vector<std::pair<size_t, size_t>> groups;
    // The first group counts from column 0, so the dashes are expected to begin at the left edge.
    // A group ends at a dash followed by a blank, or at the end of the line.
    size_t start = 0;
    while (start < line.size()) {
        size_t end = line.find("- ", start);
        end = end == std::string::npos ? line.size() : end + 1;
        groups.push_back({start, end});
        const size_t next = line.find(" -", end);
        if (next == std::string::npos) break;
        start = next + 1;
    }
    std::vector<std::string> out;
    size_t used = 0;
    for (size_t i = 0; i < widths.size() && i < groups.size(); ++i) {
        const long e = static_cast<long>(groups[i].second);
        const long length = static_cast<long>(groups[i].second - groups[i].first);
        const long w = static_cast<long>(widths[i]);
        // Half the spare width is left free at the right of the group. A group over columns 0 to 9
        // and a width of 6 give 10 - 2 - 6 - 0 = 2 blanks; the cell ends at 8. For the next group,
        // columns 12 to 19 and a width of 5, it is 20 - 1 - 5 - 8 = 6 blanks. A cell wider than
        // its group sticks out on both sides, or only to the right when the excess is one.
        long blanks =
            e - static_cast<long>(std::floor((length - w) / 2.0)) - w - static_cast<long>(used);
        // Where cells are too wide for their places, one blank still separates neighbours, and the
        // row moves to the right. Only the first column may start without a blank.
        if (blanks < 1) blanks = i == 0 ? 0 : 1;
        out.push_back(std::string(static_cast<size_t>(blanks), ' '));
        // Counts the columns really taken, including a forced blank, so a later column can return
        // to its own group if there is room.
        used += static_cast<size_t>(blanks) + widths[i];
    }
    return out;
}

CAnalysisReport::CAnalysisReport(const CCollectedData& data, const SAnalysisResults& results,
                                 const SRunSetup& setup)
    : m_rData(data), m_rResults(results), m_rSetup(setup) {}

// The standard section, 0, has no title of its own; the other three numbers are set by the BJH and
// HK reports.
std::string CAnalysisReport::Title() const {
    switch (m_iSection) {
        case 1:
            return RptText(3326);
        case 2:
            return RptText(3327);
        case 3:
            return RptText(3330);
        default:
            return "";
    }
}

void CAnalysisReport::PrintTitleBlock(std::ostream& out) {
    Write(out, ReportCenter(NNamedValues::ProductString()) + "\n");
    Write(out, ReportCenter(RptText(3601) + " " + SerialNumber()) + "\n");
    Write(out,
          ReportCenter(RptText(2802) + " " + SSystemOptions::s_sGlobals.cInstrumentID.Value()) +
              "\n");
    // A desktop run's conditions came with its start request: only its report options are
    // those of a setup group.
    const SSampleInformation& sample = m_rData.SampleInformation();
    if (sample.fFromDesktop) {
        Write(out, ReportCenter("Conditions: desktop program; Report options: " + RptText(620) +
                                " " + std::to_string(sample.iSetupGroup)) +
                       "\n\n");
    } else {
        Write(out, ReportCenter(RptText(620) + ": " + m_rData.SetupGroup()) + "\n\n");
    }
    Write(out, ReportCenter(Title()) + "\n\n");
    // Only the HK section goes on to state its pore geometry, with a note for the Cheng-Yang
    // correction. A second line appears only when that correction is on and its result was not
    // consistent.
    if (m_iSection != 3) return;
    const SHKOptions& hk = m_rSetup.sHK;
    std::string first, second;
    switch (hk.eGeometry) {
        case PoreGeometry::kSlit:
            first = RptText(3331);
            break;
        case PoreGeometry::kCylinder:
            first = RptText(3332);
            break;
        case PoreGeometry::kSphere:
            first = RptText(3333);
            break;
        default:
            break;
    }
    if (hk.fChengYang) {
        first += RptText(3340);
        if (!m_rResults.sHK.fConsistent) second = RptText(3341) + RptRelative(0).GetUnit();
    }
    Write(out, ReportCenter(first) + "\n");
    if (!second.empty()) Write(out, ReportCenter(second) + "\n\n");
}

// Prints the two-column block of the sample's conditions, left and right entries paired line by
// line. ForcePageBreak repeats it on new pages.
void CAnalysisReport::PrintHeader(std::ostream& out) {
    const SSampleInformation& s = m_rData.SampleInformation();
    Write(out, ReportTwoColumn(RptText(3200) + " " + RptTrim(s.sSampleId),
                               RptText(3700) + RptStamp(m_rData.StartTime())) +
                   "\n");
    // A run that was cut off says so where a whole one says "Completed".
    const int cutOff = m_rData.Ended() ? m_rData.CutOff() : 0;
    const std::string ended = cutOff == eLogOperatorCancelled ? "Cancelled: "
                              : cutOff == eLogPowerFailure    ? "Power fail: "
                              : cutOff != 0                   ? "Cut off:   "
                                                              : RptText(3701);
    Write(out, ReportTwoColumn(RptText(3201) + " " + RptValue(DMass(s.dMassG)),
                               ended + (m_rData.Ended() ? RptStamp(m_rData.EndTime()) : "")) +
                   "\n");
    // The evacuation time as it is entered: minutes, a colon and two-digit seconds.
    Write(out, ReportTwoColumn(RptText(3204) + " " + RptValue(s.EvacuationRate()),
                               RptText(801) + " " + RptIntValue(s.EvacuationTime())) +
                   "\n");
    // The free space (stored per mmHg) as the gas it holds at 760 mmHg, in the quantity unit
    // its label names, always signed.
    DVolumeCorrection freeSpace(m_rData.FreeSpace() * 760.0);
    // Every format of this one object gets a column more for the sign it now always shows; other
    // values of the type are not affected.
    for (SDisplayFormat& f : freeSpace.Formats()) {
        ++f.iWidth;
        f.fSign = true;
    }
    const std::string po = RptValue(DEnteredPo(s.dPoMmHg));
    // A desktop run whose free space the analyzer was not given (the desktop calculates it, or
    // takes it from its own data) is reduced by the desktop program: its zero here was nobody's
    // choice and is not printed as if it were.
    const std::string freeSpaceText =
        DesktopReducesFreeSpace()
            ? "reduced by desktop program"
            : freeSpace.GetValueString(true, false, 0) + " (" + RptChoice(s.eFreeSpace) + ")";
    Write(out,
          ReportTwoColumn(RptText(3702) + " " + freeSpaceText,
                          RptText(3202) + " " + po + " (" +
                              (s.fPoOverSample ? RptText(3103) : RptChoice(s.ePoChoice)) + ")") +
              "\n");
    // Just one of the two times applies to a run, so the right column shows the equilibration time
    // in that mode and the scan time in any other.
    const std::string right = s.eAnalysisMode == Choice::kModeEquilibrate
                                  ? RptText(811) + " " + RptIntValue(s.EquilibrationTime())
                                  : RptText(812) + " " + RptIntValue(s.ScanTime());
    // The last line is left without a newline, so the caller has to end it. ForcePageBreak does so
    // with three: the first closes this line and the others leave two blank ones.
    out << ReportTwoColumn(RptText(3707) + " " + RptChoice(s.eAnalysisMode), right);
}

// Picks the text number of the column heading, and with it the layout of the table:
// PrintTabularData branches on the same number. Of the four layouts for section 0, 3342 and 3343
// have a thickness column, and 3342 and 3344 a Po column for a Po measured during the analysis.
int CAnalysisReport::GetHeaderStyle() const {
    const bool poDuring = m_rData.SampleInformation().ePoChoice == Choice::kPoDuringAnalysis;
    switch (m_iSection) {
        case 0:
            if (m_rSetup.eReportTMethod != Choice::kNo) return poDuring ? 3342 : 3343;
            return poDuring ? 3344 : 3345;
        case 1:
        case 2:
            return 3346;
        case 3:
            // "Smoothed" only over derivatives that were smoothed.
            return m_rResults.sHK.fSmoothed ? 3348 : 3347;
        default:
            return 5613;
    }
}

std::string CAnalysisReport::ColumnHeading() const {
    const int style = GetHeaderStyle();
    // The fallback style 5613 lies outside this range, so an unknown section has an empty heading,
    // and PrintTabularData prints nothing for it.
    return style >= 3342 && style <= 3348 ? RptText(style) : "";
}

// Starts a new part of the report. Set m_iSection before the call: continuous output prints the
// title of the new section in place of a page change, while paged output sends a form feed, starts
// the page and repeats the header.
void CAnalysisReport::ForcePageBreak(std::ostream& out) {
    if (m_fContinuous) {
        Write(out, "\n\n" + ReportCenter(Title()) + "\n\n\n");
        return;
    }
    out << '\f';
    StartPage(out);
    PrintHeader(out);
    Write(out, "\n\n\n");
}

std::string CAnalysisReport::NoResultText() const {
    // A result missing from a data set that holds points lacks points of its own range, not
    // data.
    return m_rData.NumberOfPoints() == 0 ? RptText(3502) : "Too few points for this result.";
}

bool CAnalysisReport::DesktopReducesFreeSpace() const {
    const SSampleInformation& s = m_rData.SampleInformation();
    // Both conditions are needed. A run started at the analyzer with the free space "none" was set
    // up that way, so its zero is printed as a value.
    return s.fFromDesktop && s.eFreeSpace == Choice::kFreeSpaceNone;
}

void CAnalysisReport::PrintBody(std::ostream& out) {
    // The results below take the quantities as the analyzer measured them, with no free space:
    // the run's own results are those of the desktop program.
    if (DesktopReducesFreeSpace())
        Write(out,
              "Results without the free space: the desktop program reduces\n"
              "this run with the free space of its conditions.\n\n");
    // The order matters: this call leaves m_iSection at 0, and the heading and table that follow
    // then show the collected points. The BJH and HK reports change the section and print their
    // own tables.
    PrintStandardReports(out);
    PrintColumnHeading(out);
    PrintTabularData(out);
    PrintBJHReports(out);
    PrintHKReport(out);
}

// Prints the results chosen in the setup, each under its own option, and closes with an empty line
// before the point table. The pass/fail option counts as chosen too, since only "no" leaves a
// result out.
void CAnalysisReport::PrintStandardReports(std::ostream& out) {
    m_iSection = 0;
    const SRunSetup& g = m_rSetup;
    if (g.eReportBet != Choice::kNo)
        PrintSurfaceAreaReport(out, m_rResults.sBet, true, g.eReportBet);
    if (g.sBetSingle.eReport != Choice::kNo) PrintBETSinglePointReport(out);
    if (g.sLangmuir.eReport != Choice::kNo)
        PrintSurfaceAreaReport(out, m_rResults.sLangmuir, false, g.sLangmuir.eReport);
    if (g.eReportTMethod != Choice::kNo) PrintTMethodReport(out);
    if (g.sAdsorptionVolume.eReport != Choice::kNo)
        PrintTPVReport(out, m_rResults.sAdsorptionVolume, true, g.sAdsorptionVolume.eReport);
    if (g.sDesorptionVolume.eReport != Choice::kNo)
        PrintTPVReport(out, m_rResults.sDesorptionVolume, false, g.sDesorptionVolume.eReport);
    Write(out, "\n");
}

// Serves both BET and Langmuir, which share their layout but differ in texts, units and the
// constant. The area is taken from the results object by the `bet` flag and the rest from `r`, so
// the two arguments must belong to the same method.
void CAnalysisReport::PrintSurfaceAreaReport(std::ostream& out, const SAreaResult& r, bool bet,
                                             int option) {
    Write(out, RptText(bet ? 3307 : 3308) + "\n\n");
    if (!r.fValid) {
        Write(out, NoResultText() + "\n\n");
        return;
    }
    const DSurfaceArea area = bet ? m_rResults.BetSurfaceArea() : m_rResults.LangmuirSurfaceArea();
    // A BET line with a negative C describes no monolayer: its "area" is no surface area. The
    // numbers stay, marked, and no pass/fail limit passes it.
    const bool negativeC = bet && r.NegativeBetConstant();
    std::string block;
    // With a negative C the range check is bypassed: under pass/fail the area gets the failing
    // mark even if the number lies within its limits, and "(C < 0)" follows in either case. The
    // explanatory note comes after the aligned block, so alignment does not touch it.
    block += RptText(3310) + " " + RptValue(area) +
             (negativeC ? (option == Choice::kPassFail ? " * " + RptText(301) + " *" : "") +
                              std::string(" (C < 0)")
                        : RptPassFail(option == Choice::kPassFail, area)) +
             "\n";
    block += RptText(3311) + " " + RptValue(DSlope(r.dSlope)) + "\n";
    block += RptText(3312) + " " +
             (bet ? RptValue(DYIntBET(r.dIntercept)) : RptValue(DYIntLangmuir(r.dIntercept))) +
             "\n";
    // The BET constant is a pure number: it has no unit and moves with none. Langmuir's b is per
    // pressure and follows the pressure unit.
    block += RptText(bet ? 3313 : 3316) + " " +
             (bet ? RptPlain(r.dConstant, 10, 6, "") : RptValue(DCConstant(r.dConstant))) + "\n";
    block += RptText(3314) + " " + RptValue(DMonolayerQuantity(r.dMonolayerCm3PerG)) + "\n";
    block += RptText(3315) + " " + RptValue(DCorrelationCoef(r.dCorrelation)) + "\n";
    Write(out, ReportAlignStrings(block, ':'));
    if (negativeC) Write(out, "\n" + std::string(kNegativeBetConstantNote) + "\n");
    Write(out, "\n");
}

void CAnalysisReport::PrintBETSinglePointReport(std::ostream& out) {
    // The label goes out before validity is checked, so the value or the message about a missing
    // result completes the same line.
    out << RptText(3306) << " ";
    const SAreaResult& r = m_rResults.sBetSingle;
    if (!r.fValid) {
        Write(out, NoResultText() + "\n\n");
        return;
    }
    const DSurfaceArea area = m_rResults.SinglePointSurfaceArea();
    Write(out, RptValue(area) +
                   RptPassFail(m_rSetup.sBetSingle.eReport == Choice::kPassFail, area) + "\n\n");
}

// Fits on one line: the label, the relative pressure at which the volume was taken, then the
// volume and its verdict. A missing result has label texts of its own, since there is no pressure
// to name.
void CAnalysisReport::PrintTPVReport(std::ostream& out, const SPoreVolumeResult& r, bool adsorption,
                                     int option) {
    if (!r.fValid) {
        Write(out, RptText(adsorption ? 3324 : 3325) + ": " + NoResultText() + "\n");
        return;
    }
    const EIsothermType type = adsorption ? eAdsorptionIsotherm : eDesorptionIsotherm;
    const DPoreVolume volume = m_rResults.PoreVolume(type);
    Write(out, RptText(adsorption ? 3322 : 3323) + " " +
                   RptValue(m_rResults.PoreVolumeRelativePressure(type)) + ": " + RptValue(volume) +
                   RptPassFail(option == Choice::kPassFail, volume) + "\n");
}

// Prints micropore volume and areas, then the fitted line, and last the thickness range, area
// correction and curve that the fit was made with. The closing lines come from the setup, not from
// the results.
void CAnalysisReport::PrintTMethodReport(std::ostream& out) {
    Write(out, RptText(3309) + "\n\n");
    const STMethodResult& t = m_rResults.sTMethod;
    if (!t.fValid) {
        Write(out, NoResultText() + "\n\n");
        return;
    }
    const SRunSetup& g = m_rSetup;
    // Each result is judged only when the report asks for pass/fail and its own switch is on: a
    // check the operator turned off prints no verdict.
    auto marked = [&](int check) { return g.TMethodResultChoice(check) == Choice::kPassFail; };
    const DSpecificVolume volume = m_rResults.MicroporeVolume();
    const DSurfaceArea micropore = m_rResults.MicroporeArea();
    const DSurfaceArea external = m_rResults.ExternalSurfaceArea();
    std::string block;
    block += RptText(3317) + " " + RptValue(volume) +
             RptPassFail(marked(g.eTMicroVolumeCheck), volume) + "\n";
    block += RptText(3318) + " " + RptValue(micropore) +
             RptPassFail(marked(g.eTMicroAreaCheck), micropore) + "\n";
    block += RptText(3319) + " " + RptValue(external) +
             RptPassFail(marked(g.eTExternalCheck), external) + "\n";
    block += RptText(3311) + " " + RptValue(DSlopeTMethod(t.dSlope)) + "\n";
    block += RptText(3312) + " " + RptValue(DYIntTMethod(t.dIntercept)) + "\n";
    block += RptText(3315) + " " + RptValue(DCorrelationCoef(t.dCorrelation)) + "\n";
    block += RptText(3320) + " " + RptValue(DThickness(g.sTMethod.dMinimumThickness, 0, 99.999)) +
             " " + RptText(5600) + " " +
             RptValue(DThickness(g.sTMethod.dMaximumThickness, 0, 99.999)) + "\n";
    block += RptText(3321) + " " + RptPlain(g.sTMethod.dAreaCorrection, 5, 3, "") + "\n";
    // The curve text can hold several lines and is aligned together with the block; the newline
    // added here leaves an empty line after it.
    block += GetThicknessCurve(g.sTMethod.eCurve, g.sTMethod.adParameter) + "\n";
    Write(out, ReportAlignStrings(block, ':'));
}

// Writes a thickness equation with its parameters filled in and its exponent on the line above, as
// plain text has no raised characters. The parameters are printed with four decimals and no unit.
// A curve that is not one of the three gives an empty text.
std::string CAnalysisReport::GetThicknessCurve(int curve, const double parameters[3]) {
    std::string k[3];
    for (int i = 0; i < 3; ++i) k[i] = RptPlain(parameters[i], 8, 4, "");
    const std::string name = RptChoice(curve);
    auto labelled = [&](const std::string& equation) {
        // The third parameter is the exponent. The blanks place it one equation length after the
        // start of the name, so once name and equation begin at the same column it stands just
        // past the closing bracket: a name of 6 letters over an equation of 40 gets 34 blanks. A
        // longer name gets none.
        const std::string label =
            RptText(3329) + " " + name +
            std::string(equation.size() > name.size() ? equation.size() - name.size() : 0, ' ') +
            k[2];
        return label + "\n" + equation + "\n";
    };
    switch (curve) {
        case ThicknessCurve::kHarkinsJura:
            return labelled("t = [ " + k[0] + " / ( " + k[1] + " - log(P/Po) ) ]");
        case ThicknessCurve::kHalsey:
            // The second parameter is printed with its sign turned. Below saturation ln(P/Po) is
            // negative, so a positive stored parameter gives a positive quotient and a positive
            // thickness.
            return labelled("t = " + k[0] + " [ " + RptPlain(-parameters[1], 8, 4, "") +
                            " / ln(P/Po) ) ]");
        // This curve is a polynomial of second degree, so its exponent is a fixed 2 and all three
        // parameters are coefficients. The 2 is placed above the end of the first term by as many
        // blanks as that term has characters.
        case ThicknessCurve::kMageeStsa: {
            const std::string first = "t = " + k[0] + " (P/Po)";
            return RptText(3329) + RptText(1905) + "\n" + std::string(first.size(), ' ') + "2\n" +
                   first + "  + " + k[1] + " (P/Po) + " + k[2] + "\n";
        }
        default:
            return "";
    }
}

// Prints the adsorption report and then the desorption report, each on a new page. The section is
// set before the page break, which may print its title, and decides later which of the two results
// the table shows. It ends at 2 whichever reports are printed.
void CAnalysisReport::PrintBJHReports(std::ostream& out) {
    m_iSection = 1;
    if (m_rSetup.eReportBJH != Choice::kYes) {
        m_iSection = 2;
        return;
    }
    if (m_rSetup.sBJHAdsorption.eReport != Choice::kNo) {
        ForcePageBreak(out);
        PrintBJHReport(out, false);
    }
    m_iSection = 2;
    if (m_rSetup.sBJHDesorption.eReport != Choice::kNo) {
        ForcePageBreak(out);
        PrintBJHReport(out, true);
    }
}

void CAnalysisReport::PrintBJHReport(std::ostream& out, bool desorption) {
    const SBJHResult& r = desorption ? m_rResults.sBJHDesorption : m_rResults.sBJHAdsorption;
    const int option =
        desorption ? m_rSetup.sBJHDesorption.eReport : m_rSetup.sBJHAdsorption.eReport;
    if (!r.fValid) {
        Write(out, NoResultText() + "\n");
        return;
    }
    const DSpecificVolume volume =
        m_rResults.BJHPoreVolume(desorption ? eDesorptionIsotherm : eAdsorptionIsotherm);
    // Equal bounds mean that no pore group was reported. The volume is then failed outright,
    // without asking whether the number lies within its limits.
    std::string mark = option == Choice::kPassFail && r.iFirst == r.iEnd
                           ? " * " + RptText(301) + " * "
                           : RptPassFail(option == Choice::kPassFail, volume);
    std::string block = RptText(3328) + " " + RptValue(volume) + mark + "\n";
    block += GetThicknessCurve(m_rSetup.sBJH.eCurve, m_rSetup.sBJH.adParameter) + "\n";
    Write(out, ReportAlignStrings(block, ':'));
    PrintColumnHeading(out);
    // The summary and column heading are printed in any case; the table needs at least two groups,
    // and with fewer a message takes its place.
    if (r.iGroups >= 2) {
        PrintTabularData(out);
    } else {
        Write(out, NoResultText() + "\n");
    }
}

// Prints up to two summary results, each behind its own switch in the setup, and then the table.
// With both switches off the block is empty and alignment leaves it so.
void CAnalysisReport::PrintHKReport(std::ostream& out) {
    m_iSection = 3;
    if (m_rSetup.eReportHK == Choice::kNo) return;
    ForcePageBreak(out);
    const SHKResult& r = m_rResults.sHK;
    if (!r.fValid) {
        Write(out, NoResultText() + "\n");
        return;
    }
    const bool marks = m_rSetup.eReportHK == Choice::kPassFail;
    std::string block;
    if (m_rSetup.eHKVolumeGate == Choice::kYes) {
        const DSpecificVolume volume = m_rResults.HKMaximumVolume();
        block += RptText(3334) + " " + RptValue(volume) + RptPassFail(marks, volume) + "\n";
        // The relative pressure only tells where the maximum volume was read, so it carries
        // neither unit nor verdict.
        block += RptText(3335) + " " +
                 RptTrimLeft(
                     m_rResults.HKMaximumVolumeRelativePressure().GetValueString(false, false, 0)) +
                 "\n";
    }
    if (m_rSetup.eHKWidthGate == Choice::kYes) {
        const DPoreWidth width = m_rResults.HKMedianWidth();
        block += RptText(3336) + " " + RptValue(width) + RptPassFail(marks, width) + "\n\n";
    }
    Write(out, ReportAlignStrings(block, ':'));
    PrintColumnHeading(out);
    PrintTabularData(out);
}

// Prints the table that belongs to the current section, in one of three layouts: the collected
// points, the BJH pore groups or the HK points. In each, a list of widths and a list of cells must
// name the same columns in the same order, since the blanks worked out from the first are put
// before the cells of the second. The heading's units are filled in before it is measured, because
// a label can lengthen its text.
void CAnalysisReport::PrintTabularData(std::ostream& out) {
    const int style = GetHeaderStyle();
    const std::string heading = FillInUnits(ColumnHeading());
    const std::vector<SDataPoint>& points = m_rData.Points();
    const SSampleInformation& s = m_rData.SampleInformation();
    // Each cell follows its own blanks; a cell beyond the dash groups of the heading gets a single
    // one. `remaining` is the number of rows still to come, 0 for the last, and goes to the
    // page-break check after the row is written.
    auto row = [&](const std::vector<std::string>& blanks, const std::vector<std::string>& values,
                   int remaining) {
        std::string line;
        for (size_t i = 0; i < values.size(); ++i)
            line += (i < blanks.size() ? blanks[i] : " ") + values[i];
        Write(out, line + "\n");
        CheckForPageBreak(out, remaining);
    };
    // Point i's values; an index past the points (a damaged result) shows zeros.
    auto relative = [&](size_t i) {
        return i < points.size() ? m_rData.RelativePressure(static_cast<int>(i)) : 0.0;
    };
    auto specific = [&](size_t i) {
        // The quantity is per gram, so a sample mass of zero shows 0 instead of asking for a
        // quotient.
        return s.dMassG != 0.0 && i < points.size()
                   ? m_rData.SpecificQuantityAdsorbed(static_cast<int>(i))
                   : 0.0;
    };
    if (style >= 3342 && style <= 3345) {
        if (points.empty()) {
            Write(out, NoResultText() + "\n");
            return;
        }
        const bool po = style == 3342 || style == 3344;
        const bool thickness = style == 3342 || style == 3343;
        // Widths are measured on formatted zeros, so a change of display unit or decimals moves
        // the columns along with it. The conditional columns are added here under the same flags,
        // and in the same places, as in the loop below.
        std::vector<size_t> widths = {RptWidth(RptRelative(0)).size(),
                                      RptWidth(RptPressure(0)).size(),
                                      RptWidth(RptQuantity(0)).size()};
        if (po) widths.push_back(RptWidth(RptPressure(0)).size());
        widths.push_back(8);
        if (thickness) widths.push_back(RptWidth(DThickness(0, 0, 99.999)).size());
        widths.push_back(2);
        const std::vector<std::string> blanks = ParseColumnHeading(widths, heading);
        for (size_t i = 0; i < points.size(); ++i) {
            const SDataPoint& p = points[i];
            const double x = relative(i);
            std::vector<std::string> v = {RptWidth(RptRelative(x)),
                                          RptWidth(RptPressure(p.dPressureMmHg)),
                                          RptWidth(RptQuantity(specific(i)))};
            if (po) v.push_back(RptWidth(RptPressure(p.dPoMmHg)));
            // Whole seconds, with the rest cut off: 3725900 ms becomes 3725 s, which splits into 1
            // hour, 2 minutes and 5 seconds.
            const uint32_t seconds = p.ulElapsedMs / 1000u;
            v.push_back(CTime(static_cast<int>(seconds / 3600u),
                              static_cast<int>(seconds / 60u % 60u),
                              static_cast<int>(seconds % 60u))
                            .GetValueString(true, true));
            if (thickness)
                v.push_back(
                    RptWidth(DThickness(AdsorbedLayerThickness(x, m_rSetup.sTMethod.eCurve,
                                                               m_rSetup.sTMethod.adParameter),
                                        0, 99.999)));
            v.push_back(
                (m_rData.CalculationAssignmentString(static_cast<int>(i)) + "  ").substr(0, 2));
            row(blanks, v, static_cast<int>(points.size() - 1 - i));
        }
        return;
    }
    if (style == 3346) {
        const SBJHResult& r =
            m_iSection == 2 ? m_rResults.sBJHDesorption : m_rResults.sBJHAdsorption;
        // The reported groups run from iFirst up to but not including iEnd, so equal bounds mean
        // an empty table.
        if (r.iFirst >= r.iEnd) {
            Write(out, NoResultText() + "\n");
            return;
        }
        const size_t size = RptWidth(DPoreSize(0)).size();
        // The first column holds a range of two diameters with " - " between them, hence twice the
        // width plus 3.
        const std::vector<size_t> widths = {2 * size + 3, size, 9, 9, 9, 9};
        const std::vector<std::string> blanks = ParseColumnHeading(widths, heading);
        // Group k lies between boundaries k and k + 1, so n groups use n + 1 boundaries. An index
        // past the list gives 0.
        auto boundary = [&](int k) {
            return static_cast<size_t>(k) < r.adBoundary.size()
                       ? r.adBoundary[static_cast<size_t>(k)]
                       : 0.0;
        };
        size_t longest = 0;
        // The loop takes in iEnd because the second diameter of the last group is that boundary.
        // The first boundary is left out, as it never stands second.
        for (int k = r.iFirst + 1; k <= r.iEnd; ++k)
            longest = std::max(longest, RptTrimLeft(RptWidth(DPoreSize(boundary(k)))).size());
        const size_t full = RptWidth(DPoreSize(boundary(r.iEnd))).size();
        auto at = [](const std::vector<double>& v, size_t i) { return i < v.size() ? v[i] : 0.0; };
        for (int k = r.iFirst; k < r.iEnd; ++k) {
            const std::string second = RptTrimLeft(RptWidth(DPoreSize(boundary(k + 1))));
            // The second diameter is set close behind the dash, right-aligned among its like, and
            // the blanks saved go to the end to keep the column width. With a width of 8, a
            // longest text of 5 and a diameter of 4 characters, the cell is 8 + 3 + 1 + 4 + 3 =
            // 19, just as 2 * 8 + 3.
            std::string range =
                RptWidth(DPoreSize(boundary(k))) + " - " +
                std::string(longest > second.size() ? longest - second.size() : 0, ' ') + second +
                std::string(full > longest ? full - longest : 0, ' ');
            // The reported lists start at the first reported group.
            const size_t j = static_cast<size_t>(k - r.iFirst);
            // Two ways of counting meet in this row: the mean diameters are indexed by the group
            // number k, the volumes and areas by j. With iFirst = 3, group 5 takes diameter 5 but
            // volume 2.
            row(blanks,
                {range, RptWidth(DPoreSize(at(r.adDiameter, static_cast<size_t>(k)))),
                 RptColumn(at(r.adVolume, j), 9, 4), RptColumn(at(r.adCumulativeVolume, j), 9, 4),
                 RptColumn(at(r.adArea, j), 9, 4), RptColumn(at(r.adCumulativeArea, j), 9, 4)},
                r.iEnd - 1 - k);
        }
        return;
    }
    if (style == 3347 || style == 3348) {
        const SHKResult& r = m_rResults.sHK;
        if (!r.fValid) {
            Write(out, NoResultText() + "\n");
            return;
        }
        const std::vector<size_t> widths = {RptWidth(RptRelative(0)).size(),
                                            RptWidth(RptPressure(0)).size(),
                                            RptWidth(RptQuantity(0)).size(),
                                            RptWidth(DPoreWidth(0)).size(),
                                            10,
                                            RptWidth(DDiffPoreVolume(0)).size()};
        const std::vector<std::string> blanks = ParseColumnHeading(widths, heading);
        const size_t n = r.adWidth.size();
        for (size_t i = 0; i < n; ++i) {
            // The HK result covers a selection of the collected points, and auIndex leads from a
            // row back to its point. Pressure and quantity come from that point, while width,
            // volume and derivative are indexed by the row itself.
            const size_t index = i < r.auIndex.size() ? r.auIndex[i] : 0;
            const SDataPoint p = index < points.size() ? points[index] : SDataPoint{};
            row(blanks,
                {RptWidth(RptRelative(relative(index))), RptWidth(RptPressure(p.dPressureMmHg)),
                 RptWidth(RptQuantity(specific(index))), RptWidth(DPoreWidth(r.adWidth[i])),
                 RptColumn(i < r.adVolume.size() ? r.adVolume[i] : 0.0, 10, 6),
                 // Per length in the length unit its heading names (per nm: ten times per A).
                 RptWidth(DDiffPoreVolume(i < r.adDerivative.size() ? r.adDerivative[i] : 0.0))},
                static_cast<int>(n - 1 - i));
        }
    }
}

// Sends the run's identity, conditions and calculation settings as bare values without names. The
// receiver can tell them apart only by their position, so adding, dropping or moving an item
// changes the meaning of those after it.
void CAnalysisReport::SendSerialHeader(std::ostream& os) {
    const SRunSetup& g = m_rSetup;
    const SSampleInformation& s = m_rData.SampleInformation();
    auto curve = [&](int choice, const double* parameters) {
        // Choices are sent as their distance from the first value of their kind, so Harkins-Jura
        // goes out as 0. This holds as long as the named values of a kind keep their order. Three
        // parameters follow whatever the curve.
        os << Line(choice - ThicknessCurve::kHarkinsJura);
        for (int i = 0; i < 3; ++i) os << Line(parameters[i]);
    };
    os << Quote(NNamedValues::ProductString(), true, true);
    os << Quote(SSystemOptions::s_sGlobals.cInstrumentID.Value(), true, true);
    os << Line(s.iSetupGroup);
    os << Quote(s.sGroupId, true, true);
    os << Quote(s.sSampleId, true, true);
    os << Line(s.dMassG);
    os << Quote(StampDate(m_rData.StartTime()), false, false)
       << Quote(StampTime(m_rData.StartTime()), false, true);
    os << Quote(StampDate(m_rData.EndTime()), false, false)
       << Quote(StampTime(m_rData.EndTime()), false, true);
    os << Line(s.dEvacuationRateMmHgPerMin);
    os << Line(s.iEvacuationTimeS / 60);
    os << Line(s.eFreeSpace - Choice::kFreeSpaceNone);
    // Sent as stored, per mmHg; the printed header multiplies the same number by 760.
    os << Line(m_rData.FreeSpace());
    os << Line(g.dNonidealityPctPerAtm);
    os << Line(g.dDensity);
    os << Line(s.dPoMmHg);
    os << Line(s.eAnalysisMode - Choice::kModeEquilibrate);
    // Dividing by 60.0 keeps parts of a minute: 90 seconds are sent as 1.5.
    os << Line(s.iEquilibrationTimeS / 60.0);
    os << Line(s.iScanTimeMin);
    curve(g.sTMethod.eCurve, g.sTMethod.adParameter);
    os << Line(g.sTMethod.dMinimumThickness) << Line(g.sTMethod.dMaximumThickness)
       << Line(g.sTMethod.dAreaCorrection);
    curve(g.sBJH.eCurve, g.sBJH.adParameter);
    os << Line(g.sBJH.dMinimumDiameter) << Line(g.sBJH.dMaximumDiameter);
    os << Line(g.sHK.eGeometry - PoreGeometry::kSlit);
    os << Line(g.sHK.fChengYang ? 1 : 0) << Line(g.sHK.fSmooth ? 1 : 0);
    os << Line(g.dMolecularAreaNm2) << Line(g.dDensityConversion);
}

// Sends the results in a fixed order, then the number of points and the points themselves. Like
// the header the stream has no names, so a result that was not asked for keeps its place instead
// of being skipped.
void CAnalysisReport::SendSerialData(std::ostream& os) {
    const SRunSetup& g = m_rSetup;
    const SSampleInformation& s = m_rData.SampleInformation();
    // Results are sent whether or not they were calculated; a flag fails only a value that its
    // option checks ("Pass/Fail") and that lies outside the limits.
    auto result = [&](const TFormattedValue<double>& value, int option, bool flag = true) {
        os << Line(value.Value());
        if (!flag) return;
        // A result without the pass/fail option is flagged 1 even when it lies outside its limits;
        // 0 needs both the option and a value out of range.
        const bool pass = option != Choice::kPassFail || value.IsInRange();
        os << Line(pass ? 1 : 0);
    };
    const SAnalysisResults& r = m_rResults;
    result(r.BetSurfaceArea(), g.eReportBet);
    result(r.LangmuirSurfaceArea(), g.sLangmuir.eReport);
    result(r.SinglePointSurfaceArea(), g.sBetSingle.eReport);
    result(r.MicroporeVolume(), g.eReportTMethod);
    result(r.MicroporeArea(), g.eReportTMethod);
    result(r.ExternalSurfaceArea(), g.eReportTMethod);
    result(r.PoreVolume(eAdsorptionIsotherm), g.sAdsorptionVolume.eReport);
    result(r.PoreVolume(eDesorptionIsotherm), g.sDesorptionVolume.eReport);
    result(r.BJHPoreVolume(eAdsorptionIsotherm), g.sBJHAdsorption.eReport);
    result(r.BJHPoreVolume(eDesorptionIsotherm), g.sBJHDesorption.eReport);
    result(r.HKMaximumVolume(), g.eReportHK);
    // The pressure belonging to the maximum volume is sent without a flag, so this is the one
    // result that takes a single item instead of two.
    result(r.HKMaximumVolumeRelativePressure(), g.eReportHK, false);
    result(r.HKMedianWidth(), g.eReportHK);

    const std::vector<SDataPoint>& points = m_rData.Points();
    // The count goes first because nothing marks the end of the lists that follow.
    os << Line(static_cast<unsigned long>(points.size()));
    const bool poPerPoint = s.ePoChoice == Choice::kPoDuringAnalysis;
    // The setting chooses between two arrangements of the same points. Format 2101 sends one
    // comma-separated record per point; any other sends a whole column at a time, first the
    // pressures, then the quantities and so on.
    if (g.eTransmissionFormat == 2101) {
        os << CRLF(3);
        for (const SDataPoint& p : points) {
            os << p.ulElapsedMs / 1000u << "," << p.ulAssignment << "," << p.dPressureMmHg << ","
               << p.dQuantityCm3Stp << ",";
            // Without a Po for each point the record still ends with its comma, so the field is
            // present but empty and records always have five fields.
            if (poPerPoint) os << p.dPoMmHg;
            os << CRLF();
        }
    } else {
        for (const SDataPoint& p : points) os << Line(p.dPressureMmHg);
        for (const SDataPoint& p : points) os << Line(p.dQuantityCm3Stp);
        // In this arrangement the Po column is dropped altogether when Po was not measured during
        // the analysis, so the receiver needs the Po choice to know whether four or five columns
        // follow the count.
        if (poPerPoint)
            for (const SDataPoint& p : points) os << Line(p.dPoMmHg);
        for (const SDataPoint& p : points) os << Line(p.ulElapsedMs / 1000u);
        for (const SDataPoint& p : points) os << Line(p.ulAssignment);
    }
}
