// The option editors of the MP method report: the options form (thickness curve, pressures and
// the list of outputs, the table with its column chooser and four plots) and the form of one
// plot, opened beside it in a child container.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "desktop/core/base_units.h"
#include "desktop/reporttypes/surface_area/mp_report.h"
#include "desktop/ui/editor.h"

class CMMCheckListBoxField;
class CMMComboBoxField;
class CMMNumericEditBase;
class CRecordCheck;

enum EMPEditorIds : unsigned {
    kMpOptionsTemplate = 5144,
    // The plot form has an id of its own: the Horvath-Kawazoe plot form holds 5151.
    kMpPlotTemplate = 5158,
    kMpPlotView = 5146,  // 5146 + output item 1-4: the view id of each plot's form

    kCtlMpThickness = 11140,  // 11140-11141: Halsey, Harkins and Jura
    kCtlMpEditEquation = 11010,
    kCtlMpPressures = 11020,
    kCtlMpEditOutput = 11011,
    kCtlMpOutputs = 11007,

    kCtlMpShowFirst = 11030,
    kCtlMpShowSecond = 11031,
    kCtlMpPlotKind = 11063,
    kCtlMpOverlay = 11050,
    kCtlMpXAuto = 11032,
    kCtlMpYAuto = 11033,
    kCtlMpXLow = 11034,
    kCtlMpXHigh = 11035,
    kCtlMpYLow = 11036,
    kCtlMpYHigh = 11037,
    kCtlMpXUnits = 11051,
    kCtlMpYUnits = 11052,
    kCtlMpXLabel = 11057,
    kCtlMpYLabel = 11060,

    kTxtMpColumnChooserTemplate = 1382,
};

void RegisterMPEditorTemplates();

class CMPEditor : public CMMIEditor, public CBaseUnitsNotify {
public:
    CMPEditor(unsigned templateId, CContainer* container, CMPMethodReportType& type,
              Hub* hub = nullptr, const QString& filePath = {});
    ~CMPEditor() override;

    CMPMethodReportType& ReportType() const { return m_type; }
    // Ticks the outputs as the report type has them and names the plots by their kinds.
    void RefillOutputList();
    // The form of output item 0 (the column chooser) or 1-4 (a plot) in a child container;
    // false when nothing opened.
    bool OpenOutputEditor(int item);
    void OnOptionsChanged() override {}
    void OnUnitChanged(CUnitsType, int16_t) override { RefillOutputList(); }
    void OnUnitsChanged() override { RefillOutputList(); }

    // The column chooser: true when closed with OK. Replaceable so a test can answer it.
    std::function<bool(std::array<uint16_t, 6>&)> editColumns;

private:
    int OnChanged(zEvent*);
    int OnEditEquation(zEvent*);
    int OnOutputChecked(zEvent*);
    int OnEditOutput(zEvent*);
    int OnPressures(zEvent*);

    CMPMethodReportType& m_type;
    CMMCheckListBoxField* m_list = nullptr;
    bool m_filling = false;
};

class CMPPlotEditor : public CMMIEditor, public CBaseUnitsNotify {
public:
    // `plot` is 0 to 3; the view is kMpPlotView + plot + 1.
    CMPPlotEditor(CContainer* container, int plot, CMPEditor& owner, Hub* hub = nullptr,
                  const QString& filePath = {});
    ~CMPPlotEditor() override;

    void Revert() override;
    void OnUnitChanged(CUnitsType, int16_t) override { ShowUnits(); }
    void OnUnitsChanged() override { ShowUnits(); }
    // The second-curve kinds offered for a plot kind, in the list's order.
    static std::vector<int> OverlayChoices(int plotKind);

private:
    void FillCombos();
    void ShowUnits();
    void KeepOneShown(bool first);
    int OnFirstChanged(zEvent*);
    int OnSecondChanged(zEvent*);
    int OnKindChanged(zEvent*);
    int OnOverlayChanged(zEvent*);

    CMPEditor& m_owner;
    MPPlotData& m_plot;
    CMMComboBoxField* m_kind = nullptr;
    CMMComboBoxField* m_overlay = nullptr;
    CMMNumericEditBase* m_yLow = nullptr;
    CMMNumericEditBase* m_yHigh = nullptr;
    CRecordCheck* m_first = nullptr;
    CRecordCheck* m_second = nullptr;
    bool m_filling = false;
};
