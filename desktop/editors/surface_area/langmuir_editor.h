// The options form of the Langmuir report: its outputs, the axes of the Langmuir plot and of the
// isotherm plot, the absolute-pressure range of the calculation and the report's own pressures.
#pragma once

#include <QString>

#include "desktop/reporttypes/surface_area/langmuir_report.h"
#include "desktop/ui/editor.h"

enum ELangmuirEditorIds : unsigned {
    kCtlLgTable = 11016,
    kCtlLgPlot = 11014,
    kCtlLgIsotherm = 11015,
    kCtlLgOverlay = 11046,
    kCtlLgXAuto = 11032,
    kCtlLgYAuto = 11033,
    kCtlLgXMin = 11034,
    kCtlLgXMax = 11035,
    kCtlLgYMin = 11036,
    kCtlLgYMax = 11037,
    kCtlLgXMinLabel = 11057,
    kCtlLgXUnits = 11051,
    kCtlLgYMinLabel = 11060,
    kCtlLgYUnits = 11052,
    kCtlLgIsoOverlay = 11047,
    kCtlLgIsoXAuto = 11040,
    kCtlLgIsoYAuto = 11041,
    kCtlLgIsoXMin = 11042,
    kCtlLgIsoXMax = 11043,
    kCtlLgIsoYMin = 11044,
    kCtlLgIsoYMax = 11045,
    kCtlLgIsoXMinLabel = 11061,
    kCtlLgIsoXUnits = 11053,
    kCtlLgIsoYMinLabel = 11062,
    kCtlLgIsoYUnits = 11054,
    kCtlLgFitLow = 11678,
    kCtlLgFitHigh = 11679,
    kCtlLgFitUnits = 11680,
    kCtlLgPressures = 11017,
};

void RegisterLangmuirEditorTemplates();

class CLangmuirEditor : public CMMIEditor {
public:
    CLangmuirEditor(unsigned templateId, CContainer* container, CLangmuirReportType& type,
                    Hub* hub = nullptr, const QString& filePath = {});
    ~CLangmuirEditor() override;

private:
    int OnPressures(zEvent*);

    CLangmuirReportType& m_type;
};
