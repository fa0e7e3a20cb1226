// The text report of one diagnostic test: title block, start and end, and the results group by
// group with their verdicts and criteria; and its serial-transmission form.
#pragma once

#include <ostream>
#include <string>

#include "controller/report.h"
#include "controller/service_diagnostics.h"

// The criteria text of a result: its limits in the value's displayed unit.
std::string CriteriaString(NDiagnostics::EDiagnosticCriteria kind,
                           const TFormattedValue<double>& value);

class CDiagnosticReport : public CReport {
public:
    explicit CDiagnosticReport(const CCollectedDiagnostics& results) : m_rResults(results) {}

    bool HasData() const override { return !m_rResults.Results().empty(); }
    std::string Title() const override;
    std::string SerialNumber() const override { return m_rResults.SerialNumber(); }
    std::string GetPassFailInvestigateResult(const SDiagnosticResult& result, int nameWidth,
                                             bool transmission);

private:
    void PrintTitleBlock(std::ostream& out) override;
    void PrintHeader(std::ostream& out) override;
    void PrintBody(std::ostream& out) override;
    std::string ColumnHeading() const override { return std::string(); }
    void PrintTabularData(std::ostream&) override {}
    void SendSerialHeader(std::ostream& out) override;
    void SendSerialData(std::ostream& out) override;
    // A new page at a section start, when the page is nearly full and more than three results
    // follow; sections are never split, and the report has no column heading to repeat.
    void CheckForPageBreak(std::ostream& out, int remaining) override;

    const CCollectedDiagnostics& m_rResults;
};

// Report text helpers.
std::string DiagCenter(const std::string& text);
std::string DiagAlignStrings(const std::string& text, char separator);
