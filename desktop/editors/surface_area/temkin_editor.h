// The options form of the Temkin report: an entered monolayer capacity and heat of adsorption
// the result is scaled by, the report's flags, the outputs and the axes of the Temkin and
// isotherm plots.
#pragma once

#include <QString>

#include "desktop/reporttypes/surface_area/temkin_report.h"
#include "desktop/ui/editor.h"

enum ETemkinEditorIds : unsigned {
    kCtlTkCapacityOn = 100,
    kCtlTkCapacity = 101,
    kCtlTkCapacityUnits = 102,
    kCtlTkHeatOn = 103,
    kCtlTkHeat = 104,
    kCtlTkHeatLabel = 105,
    kCtlTkPressures = 11020,
    kCtlTkFlag = 11930,  // 11930-11932
    kCtlTkTable = 11016,
    kCtlTkPlot = 11014,
    kCtlTkOverlay = 11046,
    kCtlTkXAuto = 11032,
    kCtlTkYAuto = 11033,
    kCtlTkXMin = 11034,
    kCtlTkXMax = 11035,
    kCtlTkYMin = 11036,
    kCtlTkYMax = 11037,
    kCtlTkXMinLabel = 11057,
    kCtlTkXUnits = 11051,
    kCtlTkYMinLabel = 11060,
    kCtlTkYUnits = 11052,
    kCtlTkIsotherm = 11015,
    kCtlTkIsoOverlay = 11047,
    kCtlTkIsoXAuto = 11040,
    kCtlTkIsoYAuto = 11041,
    kCtlTkIsoXMin = 11042,
    kCtlTkIsoXMax = 11043,
    kCtlTkIsoYMin = 11044,
    kCtlTkIsoYMax = 11045,
    kCtlTkIsoXMinLabel = 11061,
    kCtlTkIsoXUnits = 11053,
    kCtlTkIsoYMinLabel = 11062,
    kCtlTkIsoYUnits = 11054,
    // The ln-pressure axis's unit text, by the pressure symbol in use.
    kTxtTkLnUnitsP = 7281,
    kTxtTkLnUnitsPSymbol = 7282,
};

void RegisterTemkinEditorTemplates();

class CTemkinEditor : public CMMIEditor {
public:
    CTemkinEditor(unsigned templateId, CContainer* container, CTemkinReportType& type,
                  Hub* hub = nullptr, const QString& filePath = {});
    ~CTemkinEditor() override;

private:
    int OnPressures(zEvent*);

    CTemkinReportType& m_type;
};
