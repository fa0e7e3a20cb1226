// The text report of one diagnostic test: title block, start and end, and the results group by
// group with their verdicts and criteria; and its serial-transmission form.
#pragma once

#include <ostream>
#include <string>

#include "controller/service_diagnostics.h"

// The criteria text of a result: its limits in the value's displayed unit.
std::string CriteriaString(NDiagnostics::EDiagnosticCriteria kind,
                           const TFormattedValue<double>& value);

class CDiagnosticReport {
public:
    explicit CDiagnosticReport(const CCollectedDiagnostics& results) : m_rResults(results) {}

    bool HasData() const { return !m_rResults.Results().empty(); }
    std::string Title() const;
    // The page form; `continuous` false ends it with a form feed.
    void Print(std::ostream& out, bool continuous);
    // Header records, one record per result, and the closing character 26.
    void SendSerialTransmission(std::ostream& out);
    std::string GetPassFailInvestigateResult(const SDiagnosticResult& result, int nameWidth,
                                             bool transmission);

private:
    void PrintTitleBlock(std::ostream& out);
    void PrintHeader(std::ostream& out);
    void PrintBody(std::ostream& out);
    // A new page at a section start, when the page is nearly full and more than three results
    // follow; sections are never split.
    void CheckForPageBreak(std::ostream& out, size_t remaining);

    const CCollectedDiagnostics& m_rResults;
    int m_iLine = 0;
    bool m_fContinuous = false;
};

// Report text helpers.
std::string DiagCenter(const std::string& text);
std::string DiagAlignStrings(const std::string& text, char separator);
