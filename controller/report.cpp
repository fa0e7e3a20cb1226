/*
 * Runs a report through the hooks its concrete class supplies and keeps m_iLine in step with the
 * output, so that CheckForPageBreak can decide on a new page. Print resets the page number and
 * StartPage the line; after that the count holds only if line ends go out through Write or
 * Newline, or are reported to Countlines.
 */
#include "controller/report.h"

#include <algorithm>

#include "controller/analysis_report.h"
#include "controller/named_values.h"

namespace {
std::string ReportPageText(int id) {
    return NNamedValues::String(NNamedValues::EValue(id), NNamedValues::kCurrentLanguage);
}
}  // namespace

void CReport::Print(std::ostream& out, bool continuous) {
    m_fContinuous = continuous;
    if (HasData()) {
        m_iPage = 0;
        StartPage(out);
        PrintHeader(out);
        Write(out, "\n\n");
        PrintBody(out);
    } else {
        Write(out, ReportPageText(3502) + "\n");
    }
    if (!m_fContinuous) out << '\f';
}

void CReport::SendSerialTransmission(std::ostream& out) {
    if (HasData()) {
        SendSerialHeader(out);
        SendSerialData(out);
    } else {
        out << ReportPageText(3502) << "\r\n";
    }
    out << '\x1a';
}

void CReport::StartPage(std::ostream& out) {
    ++m_iPage;
    m_iLine = 1;
    if (!m_fContinuous) {
        // The count is set outright and the margin bypasses Write, which would add the four line
        // ends again and give 9.
        m_iLine = 5;
        out << "\n\n\n\n";
        PrintPageNumber(out);
        Write(out, "\n");
    }
    PrintTitleBlock(out);
    Write(out, "\n");
}

void CReport::PrintPageNumber(std::ostream& out) {
    const std::string page = ReportPageText(3600) + " " + std::to_string(m_iPage);
    // The size test comes first because the unsigned 76 - page.size() would wrap for a longer
    // text.
    out << std::string(page.size() < 76 ? 76 - page.size() : 0, ' ') << page;
}

void CReport::PrintColumnHeading(std::ostream& out) {
    Write(out, FillInUnits(ColumnHeading()) + "\n");
}

void CReport::PrintDataTable(std::ostream& out) {
    PrintColumnHeading(out);
    PrintTabularData(out);
}

void CReport::CheckForPageBreak(std::ostream& out, int remaining) {
    if (m_fContinuous || m_iLine <= 56 || remaining <= 3) return;
    out << '\f';
    StartPage(out);
    PrintHeader(out);
    Write(out, "\n\n\n");
    PrintColumnHeading(out);
}

std::string CReport::Newline(int n) {
    if (n <= 0) return std::string();
    // The lines are counted here, so the returned string must go straight to the stream; through
    // Write it would count twice.
    m_iLine += n;
    return std::string(static_cast<size_t>(n), '\n');
}

void CReport::Countlines(const std::string& text) {
    m_iLine += static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

void CReport::Write(std::ostream& out, const std::string& text) {
    Countlines(text);
    out << text;
}
