// The dialog of a summary sub-report: its texts, formula, decimals and the two limit sets. OK is
// refused while the title or the result label is empty or the formula cannot be computed with
// every variable at 0.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "desktop/ui/form_dialog.h"

class CScrRecTableList;
class CScrSummarySubRpt;

enum EScrSummarySubRptEdit : unsigned {
    kScrSummarySubRptTemplate = 1302,
    kCtlScrSubRptDecimals = 1840,
    kCtlScrSubRptTitle = 2307,
    kCtlScrSubRptFormula = 2309,
    kCtlScrSubRptUnits = 2310,
    kCtlScrSubRptResultLabel = 2312,
    // Limit k's check box, value and label fields.
    kCtlScrSubRptLimit0Check = 2313,
    kCtlScrSubRptLimit0Value = 2314,
    kCtlScrSubRptLimit0Label = 2315,
    kCtlScrSubRptLimit1Check = 2316,
    kCtlScrSubRptLimit1Value = 2317,
    kCtlScrSubRptLimit1Label = 2318,
    kCtlScrSubRptLimit2Check = 2319,
    kCtlScrSubRptLimit2Value = 2320,
    kCtlScrSubRptLimit2Label = 2321,
    kCtlScrSubRptLimit3Check = 2322,
    kCtlScrSubRptLimit3Value = 2323,
    kCtlScrSubRptLimit3Label = 2324,
};

class CScrSummarySubRptEdit : public CMessageFormDlg {
public:
    static constexpr unsigned kMsgFormulaErrors = 2670;
    static constexpr unsigned kMsgNoResultLabel = 2676;
    static constexpr unsigned kMsgNoTitle = 2678;
    static constexpr double kLimitRange = 999999.9999;

    CScrSummarySubRptEdit(uint32_t kind, QWidget* parent, CScrSummarySubRpt& subReport,
                          CScrRecTableList* tables);
    bool OnInitDialog() override;
    bool OnApply() override;

private:
    uint32_t m_kind;
    CScrSummarySubRpt& m_subReport;
    CScrRecTableList* m_tables;
    QString m_title;
    QString m_resultLabel;
    QString m_formula;
    QString m_units;
    std::array<int16_t, 4> m_limitUsed{};
    std::array<QString, 4> m_limitLabel;
};

// Enters the dialog's template; once.
void RegisterScrSummarySubRptTemplate();
