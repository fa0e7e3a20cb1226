// The options form of the BET report: its outputs, the axes of the BET plot and of the isotherm
// plot, the relative-pressure range of the line fit and the report's pressures.
#pragma once

#include <QString>

#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/ui/editor.h"

enum EBETEditorIds : unsigned {
    kCtlBetTable = 11016,
    kCtlBetPlot = 11014,
    kCtlBetOverlay = 11046,
    kCtlBetXAuto = 11032,
    kCtlBetYAuto = 11033,
    kCtlBetXMin = 11034,
    kCtlBetXMax = 11035,
    kCtlBetYMin = 11036,
    kCtlBetYMax = 11037,
    kCtlBetXMinLabel = 11057,
    kCtlBetXUnits = 11051,
    kCtlBetYMinLabel = 11060,
    kCtlBetYUnits = 11052,
    kCtlBetIsotherm = 11015,
    kCtlBetIsoOverlay = 11047,
    kCtlBetIsoXAuto = 11040,
    kCtlBetIsoYAuto = 11041,
    kCtlBetIsoXMin = 11042,
    kCtlBetIsoXMax = 11043,
    kCtlBetIsoYMin = 11044,
    kCtlBetIsoYMax = 11045,
    kCtlBetIsoXMinLabel = 11061,
    kCtlBetIsoXUnits = 11053,
    kCtlBetIsoYMinLabel = 11062,
    kCtlBetIsoYUnits = 11054,
    kCtlBetFitLow = 11678,
    kCtlBetFitHigh = 11679,
    kCtlBetFitUnits = 11680,
    kCtlBetPressures = 11017,
};

void RegisterBETEditorTemplates();

class CBETEditor : public CMMIEditor {
public:
    CBETEditor(unsigned templateId, CContainer* container, CBETReportType& type, Hub* hub = nullptr,
               const QString& filePath = {});
    ~CBETEditor() override;

private:
    int OnPressures(zEvent*);

    CBETReportType& m_type;
};
