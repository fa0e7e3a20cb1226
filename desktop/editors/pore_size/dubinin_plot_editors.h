// The plot forms of the Dubinin report: the transformed isotherm (log10 of the quantity against
// the transformed pressure) and the Astakhov pore-size distribution. Both bind the report's own
// plot options; the distribution form keeps one of its two curves shown.
#pragma once

#include <QString>

#include "desktop/calc/plot_data.h"
#include "desktop/core/base_units.h"
#include "desktop/editors/shared/plot_options_editors.h"
#include "desktop/ui/editor.h"

class CRecordCheck;

enum EDubininPlotIds : unsigned {
    kDubDistPlotTemplate = 5150,
    kDubIsoPlotTemplate = 5170,
    kCtlDubPlotFirst = 11030,
    kCtlDubPlotSecond = 11031,
    kCtlDubPlotXAuto = 11032,
    kCtlDubPlotYAuto = 11033,
    kCtlDubPlotXMin = 11034,
    kCtlDubPlotXMax = 11035,
    kCtlDubPlotYMin = 11036,
    kCtlDubPlotYMax = 11037,
    kCtlDubPlotOverlay = 11046,
    kCtlDubPlotXUnits = 11051,
    kCtlDubPlotYUnits = 11052,
    kCtlDubPlotXMinLabel = 11057,
    kCtlDubPlotYMinLabel = 11060,
    kCtlDubIsoXNote = 11450,
    kTxtDubDistPlotCaption = 5645,  // %s: the pore-size unit
    kTxtDubIsoXLog = 5647,          // the transformed axis with pressures in mmHg
    kTxtDubIsoXRelative = 5650,     // the transformed axis of relative pressures
};

void RegisterDubininPlotTemplates();

class DubininIsoEditor : private SPlotRecordHolder, public CMMIEditor {
public:
    DubininIsoEditor(qvx::CPlotData& plot, CContainer* container, Hub* hub = nullptr,
                     const QString& filePath = {});
    ~DubininIsoEditor() override;
};

class DubininPlotEditor : private SPlotRecordHolder, public CMMIEditor, public CBaseUnitsNotify {
public:
    DubininPlotEditor(qvx::CPlotData& plot, CContainer* container, Hub* hub = nullptr,
                      const QString& filePath = {});
    ~DubininPlotEditor() override;

    void OnUnitChanged(CUnitsType, int16_t) override { RefreshCaption(); }
    void OnUnitsChanged() override { RefreshCaption(); }

private:
    void RefreshCaption();
    int OnFirstCurveClicked(zEvent*);
    int OnSecondCurveClicked(zEvent*);

    qvx::CPlotData& m_plot;
    CRecordCheck* m_first = nullptr;
    CRecordCheck* m_second = nullptr;
};
