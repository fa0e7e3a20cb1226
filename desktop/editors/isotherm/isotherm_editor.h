// The options form of the isotherm report: the table and which of the five graphs are drawn, the
// branches and overlays of the graphs, the table's extra columns, the basis of the quantities,
// and a button per graph that opens that graph's plot options beside the form.
#pragma once

#include <QString>

#include "desktop/editors/shared/plot_options_editors.h"
#include "desktop/reporttypes/isotherm/isotherm_report.h"
#include "desktop/reporttypes/surface_area/sa_values.h"
#include "desktop/ui/editor.h"

class CMMNumericEditBase;

enum EIsothermEditorIds : unsigned {
    kCtlIsoTabular = 11016,
    kCtlIsoLinear = 11014,
    kCtlIsoLog = 11310,
    kCtlIsoAbsLinear = 11311,
    kCtlIsoAbsLog = 11312,
    kCtlIsoComposition = 11313,
    kCtlIsoAdsorption = 11200,
    kCtlIsoDesorption = 11201,
    kCtlIsoOverlays = 11202,
    kCtlIsoElapsed = 11203,
    kCtlIsoInterval = 11204,
    kCtlIsoWeight = 11205,
    kCtlIsoPerMass = 11330,  // 11330 per mass, 11331 per BET area, 11332 per entered area
    kCtlIsoPerEntered = 11332,
    kCtlIsoArea = 11325,
    kCtlIsoAreaLabel = 11326,
    kCtlIsoPlotButton = 11300,  // 11300-11304: the plot options of graph 0-4
};

void RegisterIsothermEditorTemplates();

class IsothermEditor : public CMMIEditor {
public:
    // The draw flags' controls, in the order of the report's five plot options.
    static constexpr unsigned kDrawFlags[5] = {kCtlIsoLinear, kCtlIsoLog, kCtlIsoAbsLinear,
                                               kCtlIsoAbsLog, kCtlIsoComposition};

    IsothermEditor(unsigned templateId, CContainer* container, CIsothermReportType& type,
                   Hub* hub = nullptr, const QString& filePath = {});
    ~IsothermEditor() override;

    void Revert() override;
    // The branch and overlay switches follow whether any graph is drawn; each plot button
    // whether its graph is.
    void UpdateEnabling();
    // Opens (or brings forward) the plot options of graph 0-4 beside the form; false when it
    // cannot.
    bool OpenPlotOptions(int graph);

private:
    int OnEnablingChanged(zEvent*);
    int OnOverlaysChanged(zEvent*);
    int OnAreaCommitted(zEvent*);
    int OnPlotButton(zEvent*);

    CIsothermReportType& m_type;
    // The overlay switch of the linear graph goes to the absolute-pressure graphs too.
    uint8_t m_mirrorAbsolute = 1;
    // The entered area as the form edits it, in its own unit, written back on every change.
    DSurfaceArea m_area;
    CMMNumericEditBase* m_areaField = nullptr;
};
