// The options form of the Freundlich report: an entered monolayer capacity the constant is
// divided by, the table's flags, the outputs and the axes of the logarithmic and isotherm plots.
#pragma once

#include <QString>

#include "desktop/reporttypes/surface_area/freundlich_report.h"
#include "desktop/ui/editor.h"

enum EFreundlichEditorIds : unsigned {
    kCtlFrCapacityOn = 100,
    kCtlFrCapacity = 101,
    kCtlFrCapacityUnits = 102,
    kCtlFrPressures = 11020,
    kCtlFrFlag = 11930,  // 11930-11932
    kCtlFrTable = 11016,
    kCtlFrLogPlot = 11014,
    kCtlFrOverlay = 11046,
    kCtlFrXAuto = 11032,
    kCtlFrYAuto = 11033,
    kCtlFrXMin = 11034,
    kCtlFrXMax = 11035,
    kCtlFrYMin = 11036,
    kCtlFrYMax = 11037,
    kCtlFrXMinLabel = 11057,
    kCtlFrXUnits = 11051,
    kCtlFrYMinLabel = 11060,
    kCtlFrYUnits = 11052,
    kCtlFrIsotherm = 11015,
    kCtlFrIsoOverlay = 11047,
    kCtlFrIsoXAuto = 11040,
    kCtlFrIsoYAuto = 11041,
    kCtlFrIsoXMin = 11042,
    kCtlFrIsoXMax = 11043,
    kCtlFrIsoYMin = 11044,
    kCtlFrIsoYMax = 11045,
    kCtlFrIsoXMinLabel = 11061,
    kCtlFrIsoXUnits = 11053,
    kCtlFrIsoYMinLabel = 11062,
    kCtlFrIsoYUnits = 11054,
    // The log-pressure axis's unit text, by the pressure symbol in use.
    kTxtFrLogUnitsP = 7234,
    kTxtFrLogUnitsPSymbol = 7235,
};

void RegisterFreundlichEditorTemplates();

class CFreundlichEditor : public CMMIEditor {
public:
    CFreundlichEditor(unsigned templateId, CContainer* container, CFreundlichReportType& type,
                      Hub* hub = nullptr, const QString& filePath = {});
    ~CFreundlichEditor() override;

private:
    int OnPressures(zEvent*);

    CFreundlichReportType& m_type;
};
