// The options form of the isotherm acceptance-band report: which of its four plots it draws,
// the reference quantity the second plot's band is built around, and whether the overlay
// samples are drawn with the analysed one.
#pragma once

#include <QString>

#include "desktop/reporttypes/surface_area/acceptance_band_report.h"
#include "desktop/ui/editor.h"

enum EManuIsothermEditorIds : unsigned {
    kCtlBandPlot1 = 11451,
    kCtlBandPlot2 = 11452,
    kCtlBandPlot3 = 11453,
    kCtlBandPlot4 = 11454,
    kCtlBandReference = 11455,
    kCtlBandReferenceLabel = 11456,
    kCtlBandReferenceUnits = 11457,
    kCtlBandOverlays = 11460,
};

// The reference quantity the form accepts, in cm3/g STP (the stored unit).
constexpr double kBandReferenceMin = 10;
constexpr double kBandReferenceMax = 2000;

void RegisterManuIsothermEditorTemplates();

class CManuIsothermEditor : public CMMIEditor {
public:
    CManuIsothermEditor(unsigned templateId, CContainer* container, CManuIsothermReport& type,
                        Hub* hub = nullptr, const QString& filePath = {});
    ~CManuIsothermEditor() override;
};
