// The dialog of a summary variable: the recording table, name, label, decimals, whether
// sub-reports list its value, and the statistic: one of a channel (one-dimensional) or a value
// of the line fitted to a channel against the time or another channel (two-dimensional).
#pragma once

#include <QString>
#include <cstdint>

#include "desktop/ui/form_dialog.h"

class CMMComboBoxField;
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
    kCtlScrVar1DChannel = 2295,
    kCtlScrVar1DStatistic = 2297,
    kCtlScrVar2DX = 2298,
    kCtlScrVar2DY = 2299,
    kCtlScrVar2DStatistic = 2300,
};

class CScrRptSummaryVarEdit : public CMessageFormDlg {
public:
    static constexpr unsigned kMsgNoName = 2668;
    static constexpr unsigned kMsgBlankInName = 2669;

    CScrRptSummaryVarEdit(QWidget* parent, uint32_t kind, CScrRptSummaryVar& variable,
                          CScrRecTableList* tables);
    bool OnInitDialog() override;
    bool AttachFields() override;
    bool OnApply() override;

private:
    const CScrRecTable* CurrentTable() const;
    void FillChannels();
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
    CMMComboBoxField* m_channel1D = nullptr;
    CMMComboBoxField* m_stat1D = nullptr;
    CMMComboBoxField* m_x = nullptr;
    CMMComboBoxField* m_y = nullptr;
    CMMComboBoxField* m_stat2D = nullptr;
};

// Enters the dialog's template; once.
void RegisterScrSummaryVarTemplate();
