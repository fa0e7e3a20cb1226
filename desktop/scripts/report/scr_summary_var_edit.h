// The dialog of a summary variable: the recording table, name, label, decimals, whether
// sub-reports list its value, and the statistic: one of a channel (one-dimensional) or a value
// of the line fitted to a channel against the time or another channel (two-dimensional).
#pragma once

#include <QString>
#include <cstdint>

#include "desktop/ui/form_dialog.h"

class CMMComboBoxField;
class CNoviceRpt1DStatSubEditor;
class CNoviceRpt2DStatSubEditor;
class CScrRecTable;
class CScrRecTableList;
class CScrRptSummaryVar;
struct zEvent;

enum EScrSummaryVarEdit : unsigned {
    kScrSummaryVarTemplate = 1301,
    kCtlScrVarTable = 1550,
    kCtlScrVarDecimals = 1840,
    kCtlScrVarName = 2289,
    kCtlScrVarShowValue = 2290,
    kCtlScrVarLabel = 2291,
    kCtlScrVarOneDimensional = 2293,
    kCtlScrVarTwoDimensional = 2294,
};

class CScrRptSummaryVarEdit : public CMessageFormDlg {
public:
    static constexpr unsigned kMsgNoName = 2668;
    static constexpr unsigned kMsgBlankInName = 2669;

    CScrRptSummaryVarEdit(QWidget* parent, uint32_t kind, CScrRptSummaryVar& variable,
                          CScrRecTableList* tables);
    ~CScrRptSummaryVarEdit() override;
    CScrRptSummaryVarEdit(const CScrRptSummaryVarEdit&) = delete;
    CScrRptSummaryVarEdit& operator=(const CScrRptSummaryVarEdit&) = delete;
    bool OnInitDialog() override;
    bool AttachFields() override;
    bool OnApply() override;

private:
    const CScrRecTable* CurrentTable() const;
    void EnableKind();
    int OnTableChanged(zEvent* e);
    int OnKindChanged(zEvent* e);

    uint32_t m_kind;
    CScrRptSummaryVar& m_variable;
    CScrRecTableList* m_tables;
    QString m_name;
    QString m_label;
    int16_t m_showValue = 0;
    uint16_t m_statKind = 0;
    CMMComboBoxField* m_table = nullptr;
    CNoviceRpt1DStatSubEditor* m_sub1D = nullptr;
    CNoviceRpt2DStatSubEditor* m_sub2D = nullptr;
};

// Enters the dialog's template; once.
void RegisterScrSummaryVarTemplate();
