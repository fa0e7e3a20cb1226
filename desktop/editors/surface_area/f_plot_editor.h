// The options form of the f-plot report: its outputs, the graph's axes and the reference sample
// whose adsorption points the sample's isotherm is compared with. The points are copied into the
// options, so the report does not depend on the reference file afterwards.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "desktop/reporttypes/surface_area/f_plot_report.h"
#include "desktop/ui/editor.h"

enum EFPlotEditorIds : unsigned {
    kCtlFpReferencePath = 100,
    kCtlFpBrowse = 101,
    kCtlFpPressures = 11020,
    kCtlFpTable = 11016,
    kCtlFpGraph = 11014,
    kCtlFpOverlay = 11046,
    kCtlFpXAuto = 11032,
    kCtlFpYAuto = 11033,
    kCtlFpXMin = 11034,
    kCtlFpXMax = 11035,
    kCtlFpYMin = 11036,
    kCtlFpYMax = 11037,
    kCtlFpXMinLabel = 11057,
    kCtlFpXUnits = 11051,
    kCtlFpYMinLabel = 11060,
    kCtlFpYUnits = 11052,
    kTxtFpChooseTitle = 1613,
};

void RegisterFPlotEditorTemplates();

class CFPlotEditor : public CMMIEditor {
public:
    CFPlotEditor(unsigned templateId, CContainer* container, CFPlotReportType& type,
                 Hub* hub = nullptr, const QString& filePath = {});
    ~CFPlotEditor() override;

    // Replaces the points by the adsorption points of the sample file; false, with the points
    // unchanged, when the file is no readable sample.
    virtual bool LoadReferencePoints(const CFileSpec& sampleFile, std::vector<CMMPoint>& points);
    // Takes the reference from a chosen sample file; false when nothing was stored.
    bool TakeReference(const QString& path);

    // The file dialog (replaced in tests): start folder; the chosen path or empty.
    static std::function<QString(const QString&)>& Chooser();

private:
    int OnBrowseReference(zEvent*);
    int OnPressures(zEvent*);
    void ShowReference();

    CFPlotReportType& m_type;
};
