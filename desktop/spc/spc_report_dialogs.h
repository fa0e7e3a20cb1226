// The settings dialogs of the process-control reports: the common part both kinds embed (header,
// logo, destination, table and recalculation switches, sample choice, saving), the control
// chart's dialog with one dialog per graph, and the regression chart's dialog.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "desktop/spc/spc_charts.h"
#include "desktop/ui/form_dialog.h"
#include "desktop/ui/sub_editor.h"

class CReportDestSubEditor;
class CSPCVarComboBox;

enum ESPCReportControls : unsigned {
    kSPCRegressionTemplate = 1140,
    kSPCControlTemplate = 1141,
    kSPCControlGraphTemplate = 1142,
    kCtlSPCTitleOn = 1047,
    kCtlSPCTitle = 1245,
    kCtlSPCLogoOn = 1067,
    kCtlSPCLogoFile = 1075,
    kCtlSPCBrowseLogo = 1102,
    kCtlSPCLogoHeight = 1135,
    kCtlSPCLogoWidth = 1121,
    kCtlSPCPrintTable = 1244,
    kCtlSPCRecalculate = 1241,
    kCtlSPCChooseSamples = 1243,
    kCtlSPCSaveSettings = 1237,
    kCtlSPCSortFirst = 1365,  // 1365-1369: the sort orders, clear of the axis fields
    kCtlSPCGraph1 = 1271,
    kCtlSPCGraph2 = 1285,
    kCtlSPCGraph3 = 1301,
    kCtlSPCGraph1Name = 1317,
    kCtlSPCGraph2Name = 1321,
    kCtlSPCGraph3Name = 1324,
    kCtlSPCHidden = 1343,
    kCtlSPCGraphVariable = 1223,
    kCtlSPCGraphAxis = 1225,
    kCtlSPCCenterFirst = 1234,  // 1234-1236
    kCtlSPCCenterValue = 1240,
    kCtlSPCLimitFirst = 1246,  // 1246-1248
    kCtlSPCSigma = 1249,
    kCtlSPCUpper = 1252,
    kCtlSPCLower = 1253,
    kCtlSPCLabelPoints = 1357,
    kCtlSPCAxisVariable = 1272,  // 1272-1275: x, y 1, y 2, y 3
    // Shown while the variable list offers no variable: where the variables are chosen.
    kCtlSPCNoVariables = 9420,
};

void RegisterSPCReportTemplates();

// The common settings of a report inside a kind's dialog.
class CSPCReportSubEdit : public CSubEditor {
public:
    CSPCReportSubEdit(CMMBaseView* view, CSPCReport& report);
    // Copies the texts typed into the report.
    void Store();
    int OnChooseSamples();
    int OnSaveSettings();
    bool OnBrowseLogo();
    CReportDestSubEditor* Destination() const { return m_destination; }

private:
    CSPCReport& m_report;
    CReportDestSubEditor* m_destination = nullptr;
    QString m_title;
    QString m_logoFile;
    CMMField* m_logoField = nullptr;
};

class CSPCControlEdit : public CMessageFormDlg {
public:
    CSPCControlEdit(QWidget* parent, CSPCControl& report);
    ~CSPCControlEdit() override;
    bool OnApply() override;
    bool CanCancel() override;
    int OnEditGraph(unsigned button);
    CSPCReportSubEdit* Common() const { return m_common; }

protected:
    bool OnInitDialog() override;

private:
    void ShowNames();

    CSPCControl& m_report;
    CSPCReportSubEdit* m_common = nullptr;
};

class CControlGraphEdit : public CMessageFormDlg {
public:
    CControlGraphEdit(QWidget* parent, CControlGraph& graph, const CBaseSPCVarList& list,
                      int index);
    ~CControlGraphEdit() override;
    bool OnApply() override;
    uint32_t Selection() const { return m_selection; }

protected:
    bool OnInitDialog() override;

private:
    CControlGraph& m_graph;
    const CBaseSPCVarList& m_list;
    CControlGraph m_work;
    uint32_t m_selection = 0;
    CSPCVarComboBox* m_combo = nullptr;
};

class CSPCRegressionEdit : public CMessageFormDlg {
public:
    CSPCRegressionEdit(QWidget* parent, CSPCRegression& report);
    ~CSPCRegressionEdit() override;
    bool OnApply() override;
    bool CanCancel() override;
    int OnVariablesChanged();
    CSPCReportSubEdit* Common() const { return m_common; }

protected:
    bool OnInitDialog() override;

private:
    CSPCRegression& m_report;
    CSPCReportSubEdit* m_common = nullptr;
    std::array<CSPCVarComboBox*, 4> m_combos{};
    std::array<uint32_t, 4> m_selection{};
};

// Runs the kind's dialog over the report; true when it was closed with OK.
bool EditSPCReportSettings(CSPCReport& report, QWidget* parent);
// The last index of the list whose entry the variable matches (0 when none).
uint32_t FindSPCListSelection(const CBaseSPCVarList& list, const CBaseSPCVariable& variable);
