/*
 * Prints the module's settings as one labelled line each, under a centred title block and a dated
 * header. Each print step adds the lines it wrote to m_iLine, so a change to the layout must
 * change the matching count.
 */
#include "controller/unit_configuration_report.h"

#include "controller/analysis_report.h"
#include "controller/report_text.h"
#include "controller/setup_options.h"

namespace {
std::string Text(int id) {
    return NNamedValues::String(NNamedValues::EValue(id), NNamedValues::kCurrentLanguage);
}
}  // namespace

// Only a reference to the entries is kept, so the caller's vector must outlive the report.
CUnitConfigurationReport::CUnitConfigurationReport(
    const std::vector<SUnitConfigurationItem>& entries, int64_t now)
    : m_rEntries(entries), m_llNow(now) {}

std::string CUnitConfigurationReport::Title() const {
    return Text(4502);
}

void CUnitConfigurationReport::PrintTitleBlock(std::ostream& out) {
    // No serial-number line: the report describes the module, not a sample's run.
    out << ReportCenter(NNamedValues::ProductString()) << "\n";
    out << ReportCenter(Text(2802) + " " + SSystemOptions::s_sGlobals.cInstrumentID.Value())
        << "\n";
    m_iLine += 2;
}

void CUnitConfigurationReport::PrintHeader(std::ostream& out) {
    out << ReportCenter(Title()) << "\n\n";
    out << ReportCenter(StampDate(m_llNow) + "  " + StampTime(m_llNow)) << "\n\n";
    // Two texts, each followed by a blank line, make four lines.
    m_iLine += 4;
}

void CUnitConfigurationReport::PrintBody(std::ostream& out) {
    std::string block;
    for (const SUnitConfigurationItem& entry : m_rEntries) {
        // A calibrated value carries its time on a second line: the two share one line.
        std::string value = entry.sText;
        // Only the first line break is replaced, so "1.02\n10:30" prints as "1.02, 10:30" and the
        // entry counts as one line.
        const size_t newline = value.find('\n');
        if (newline != std::string::npos) value.replace(newline, 1, ", ");
        block += NNamedValues::String(entry.eLabel, NNamedValues::kCurrentLanguage) + ": " + value +
                 "\n";
        ++m_iLine;
    }
    out << ReportAlignStrings(block, ':');
}
