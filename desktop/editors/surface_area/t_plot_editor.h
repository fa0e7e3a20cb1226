// The options form of the t-plot report: thickness equation, source of the total surface area,
// the thickness range of the line, the correction factor, the outputs and the graph's axes.
#pragma once

#include <QString>

#include "desktop/reporttypes/surface_area/t_plot_report.h"
#include "desktop/ui/editor.h"

class CMMNumericEditBase;

enum ETPlotEditorIds : unsigned {
    kCtlTpEquation = 11140,  // 11140-11145: equation k
    kCtlTpEditEquation = 11010,
    kCtlTpSource = 11257,  // 11257-11259: BET, Langmuir, entered
    kCtlTpEnteredArea = 11250,
    kCtlTpEnteredAreaLabel = 11251,
    kCtlTpPressures = 11020,
    kCtlTpLow = 11244,
    kCtlTpLowLabel = 11245,
    kCtlTpLowUnits = 11241,
    kCtlTpHigh = 11243,
    kCtlTpHighUnits = 11240,
    kCtlTpCorrection = 11242,
    kCtlTpCorrectionLabel = 11246,
    kCtlTpTable = 11016,
    kCtlTpGraph = 11014,
    kCtlTpOverlay = 11046,
    kCtlTpXAuto = 11032,
    kCtlTpYAuto = 11033,
    kCtlTpXMin = 11034,
    kCtlTpXMax = 11035,
    kCtlTpYMin = 11036,
    kCtlTpYMax = 11037,
    kCtlTpXMinLabel = 11057,
    kCtlTpXUnits = 11051,
    kCtlTpYMinLabel = 11060,
    kCtlTpYUnits = 11052,
};

void RegisterTPlotEditorTemplates();

class TPlotEditor : public CMMIEditor {
public:
    TPlotEditor(unsigned templateId, CContainer* container, CTPlotReportType& type,
                Hub* hub = nullptr, const QString& filePath = {});
    ~TPlotEditor() override;

private:
    int OnChanged(zEvent*);
    int OnEditEquation(zEvent*);
    int OnPressures(zEvent*);

    CTPlotReportType& m_type;
};
