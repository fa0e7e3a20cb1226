// The diagnostic report.
#include "controller/diagnostic_report.h"

#include <algorithm>
#include <sstream>

#include "controller/report_text.h"
#include "controller/setup_options.h"

namespace {
using NNamedValues::kCurrentLanguage;
using NNamedValues::Word;
// Leading blanks off; a text of blanks only stays as it is.
std::string LeadingBlanksOff(const std::string& s) {
    const size_t i = s.find_first_not_of(' ');
    return i == std::string::npos ? s : s.substr(i);
}
// The right column starts at column 40: a left text of 30 characters gets 10 blanks. A left text
// of 40 or more gets none, so the two texts then run together without a gap.
std::string TwoColumn(const std::string& left, const std::string& right) {
    const size_t pad = left.size() < 40 ? 40 - left.size() : 0;
    return left + std::string(pad, ' ') + right;
}
std::string GetTime(const CDate& date, const CTime& time) {
    return date.GetValueString() + "  " + time.GetValueString(true, true);
}
std::string InstrumentId() {
    return SSystemOptions::s_sGlobals.cInstrumentID.Value();
}
}  // namespace

// Centres each line separately about column 37. A line of 10 characters is preceded by 37 - 5 = 32
// blanks, and one of 74 or more starts at the margin. Empty text gives empty text, without a
// newline of its own.
std::string DiagCenter(const std::string& text) {
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        const size_t nl = text.find('\n', start);
        // The newline stays with its line and counts in line.size(), so an odd-length line that
        // has one is set one column further left than the same line without.
        const size_t end = nl == std::string::npos ? text.size() : nl + 1;
        const std::string line = text.substr(start, end - start);
        const long blanks = 37 - static_cast<long>(line.size()) / 2;
        out += std::string(blanks > 0 ? static_cast<size_t>(blanks) : 0, ' ') + line;
        start = end;
    }
    return out;
}

// Two passes: the first finds m, the rightmost first separator of the lines, the second pads each
// line so that the text after its separator starts at column m + 2. With ':' and the lines "Ab: x"
// and "Abcd: y", m is 4, the lines get 3 and 1 blanks, and both texts start at column 6. Every
// line must end in a newline to be kept.
std::string DiagAlignStrings(const std::string& text, char separator) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        const size_t nl = text.find('\n', start);
        if (nl == std::string::npos) break;  // what follows the last newline is dropped
        lines.push_back(text.substr(start, nl + 1 - start));
        start = nl + 1;
    }
    // Starting at -1 keeps the indent below valid when no line holds the separator: m + 2 is then
    // 1 blank.
    long m = -1;
    for (const std::string& l : lines) {
        const size_t p = l.find(separator);
        if (p != std::string::npos) m = std::max(m, static_cast<long>(p));
    }
    std::string out;
    for (const std::string& l : lines) {
        const size_t p = l.find(separator);
        // A line without a separator, or one that begins with it, is moved as a whole to the text
        // column. This puts the continuation lines of a result under its first line.
        if (p == std::string::npos || p == 0) {
            out += std::string(static_cast<size_t>(m + 2), ' ') + l;
        } else {
            out += l.substr(0, p + 1) +
                   std::string(static_cast<size_t>(m - static_cast<long>(p) + 1), ' ') +
                   LeadingBlanksOff(l.substr(p + 1));
        }
    }
    return out;
}

std::string CriteriaString(NDiagnostics::EDiagnosticCriteria kind,
                           const TFormattedValue<double>& value) {
    // The limits are put into copies of the value so that they print with its own format and unit.
    TFormattedValue<double> lo = value, hi = value;
    lo.SetValue(value.Minimum());
    hi.SetValue(value.Maximum());
    std::string min = Word(5602) + " = " + LeadingBlanksOff(lo.GetValueString(false, false, 0));
    std::string max = Word(5603) + " = " + LeadingBlanksOff(hi.GetValueString(false, false, 0));
    switch (kind) {
        case NDiagnostics::CriteriaBelowMin:
            return min;
        case NDiagnostics::CriteriaAboveMax:
            return max;
        case NDiagnostics::CriteriaInRange:
        case NDiagnostics::CriteriaOutOfRange:
            return min + ", " + max;
        default:
            return std::string();
    }
}

std::string CDiagnosticReport::Title() const {
    return Word(m_rResults.Title());
}

// The transmission form returns a bare code before m_iLine is touched. The printed form takes one
// to three lines and adds to m_iLine just the newlines it puts inside the text; PrintBody counts
// the one that ends the result. The commas it writes are what PrintBody later aligns on.
std::string CDiagnosticReport::GetPassFailInvestigateResult(const SDiagnosticResult& r,
                                                            int nameWidth, bool transmission) {
    if (transmission) {
        switch (r.status) {
            case NDiagnostics::ePass:
                return "1";
            case NDiagnostics::eFail:
                return "0";
            case NDiagnostics::eInvestigate:
                return "2";
            default:
                return std::string();
        }
    }
    std::string s;
    switch (r.status) {
        case NDiagnostics::ePass:
            s = Word(300) + ",\n";
            break;
        case NDiagnostics::eFail:
            s = "* " + Word(301) + " *,\n";
            break;
        case NDiagnostics::eInvestigate:
            s = "* " + Word(302) + " *,\n";
            break;
        default:
            break;
    }
    if (!s.empty()) ++m_iLine;
    const std::string detail =
        r.quantity + " = " + LeadingBlanksOff(r.value.GetValueString(true, false, 0));
    s += detail;
    if (r.status != NDiagnostics::eNoVerdict) {
        s += ", ";
        const std::string criteria = CriteriaString(r.criteria, r.value);
        // The 2 stands for the ", " between the parts. With a name width of 20, a detail of 30 and
        // criteria of 25 the sum is 77, over 76, so the criteria go to a line of their own.
        if (detail.size() + criteria.size() + 2 + static_cast<size_t>(std::max(nameWidth, 0)) >
            76) {
            s += "\n";
            ++m_iLine;
        }
        s += criteria;
    }
    return s;
}

void CDiagnosticReport::PrintTitleBlock(std::ostream& out) {
    out << DiagCenter(NNamedValues::ProductString()) << "\n";
    out << DiagCenter(Word(3601) + " " + SerialNumber()) << "\n";
    out << DiagCenter(Word(2802) + " " + InstrumentId()) << "\n";
    // m_iLine must grow by as many newlines as are written, because CheckForPageBreak decides by
    // it.
    m_iLine += 3;
}

void CDiagnosticReport::PrintHeader(std::ostream& out) {
    // Of this text just the first word is printed, followed by the start date and time.
    std::string started = Word(3700);
    const size_t blank = started.find(' ');
    if (blank != std::string::npos) started = started.substr(0, blank);
    out << TwoColumn(started + " " + GetTime(m_rResults.StartDate(), m_rResults.StartTime()),
                     Word(3701) + GetTime(m_rResults.EndDate(), m_rResults.EndTime()))
        << "\n\n";
    out << DiagCenter(Title()) << "\n\n";
    m_iLine += 4;
}

// Results are gathered in block and written when the next heading or the end comes, because the
// column positions depend on every line of the section. The ':' alignment runs first, since it
// shifts the commas that the second alignment measures.
void CDiagnosticReport::PrintBody(std::ostream& out) {
    if (!HasData()) {
        out << Word(3502) << "\n";
        ++m_iLine;
        return;
    }
    std::string block;
    size_t width = 0;
    const std::vector<SDiagnosticResult*>& results = m_rResults.Results();
    for (size_t i = 0; i < results.size(); ++i) {
        const SDiagnosticResult* r = results[i];
        if (!r->heading.empty()) {
            // The finished section goes out before the page check, so that it stays on the page
            // its lines were counted for.
            out << DiagAlignStrings(DiagAlignStrings(block, ':'), ',');
            block.clear();
            // The result that carries the heading is not counted as remaining: with 10 results and
            // i = 5 the call passes 4, which still allows a break.
            CheckForPageBreak(out, static_cast<int>(results.size() - i - 1));
            out << "\n\n" << DiagCenter(r->heading) << "\n\n";
            m_iLine += 4 + static_cast<int>(std::count(r->heading.begin(), r->heading.end(), '\n'));
            width = 0;
        }
        // The width covers the names met so far in this section, so a longer name further down
        // does not affect how earlier results were wrapped.
        width = std::max(width, r->name.size());
        block += r->name + ": " + GetPassFailInvestigateResult(*r, static_cast<int>(width), false) +
                 "\n";
        ++m_iLine;
    }
    out << DiagAlignStrings(DiagAlignStrings(block, ':'), ',');
}

void CDiagnosticReport::CheckForPageBreak(std::ostream& out, int remaining) {
    if (m_fContinuous || m_iLine <= 56 || remaining <= 3) return;
    // The form feed must come before StartPage and PrintHeader, so that what they write lands on
    // the new page.
    out << '\f';
    StartPage(out);
    PrintHeader(out);
    Write(out, "\n\n\n");
}

void CDiagnosticReport::SendSerialHeader(std::ostream& out) {
    out << Quote(NNamedValues::ProductString(), true, true);
    out << Quote(InstrumentId(), true, true);
    out << Quote(m_rResults.StartDate().GetValueString(), false, false)
        << Quote(m_rResults.StartTime().GetValueString(true, true), false, true);
    out << Quote(m_rResults.EndDate().GetValueString(), false, false)
        << Quote(m_rResults.EndTime().GetValueString(true, true), false, true);
    // The title goes out as a number, its id less 4508, and not as text in the current language:
    // id 4510 is sent as 2.
    out << Quote(std::to_string(static_cast<int>(m_rResults.Title()) - 4508), false, true);
}

// The spreadsheet form puts value and verdict code on one line with a comma, after three empty
// lines; the other form gives each its own line. A result without a verdict has an empty code and
// sends just its value, so a reader of the second form cannot count on two lines per result.
void CDiagnosticReport::SendSerialData(std::ostream& out) {
    const bool spreadsheet = SSetupOptions::Instance()->Group().cReport.cFormat.Value() == 2101;
    if (spreadsheet) out << "\r\n\r\n\r\n";
    for (const SDiagnosticResult* r : m_rResults.Results()) {
        std::ostringstream v;
        // The stream's default precision applies, six significant digits: 1234.5678 is sent as
        // 1234.57.
        v << r->value.Value();
        const std::string code = GetPassFailInvestigateResult(*r, 0, true);
        if (spreadsheet) {
            out << v.str();
            if (!code.empty()) out << "," << code;
            out << "\r\n";
        } else {
            out << v.str() << "\r\n";
            if (!code.empty()) out << code << "\r\n";
        }
    }
}
