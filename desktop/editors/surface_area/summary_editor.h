// The summary report's options page: a check box for each result the summary shows, the relative
// pressures of the two total pore volumes, and the four pass/fail tests, each edited in its own
// dialog.
#pragma once

#include <functional>

#include "desktop/ui/editor.h"

class CSummaryReportType;
class CSummaryPassFail;

enum ESummaryEditorIds : unsigned {
    kSummaryOptionsTemplate = 5260,
    kCtlSummaryAdsPressure = 11570,
    kCtlSummaryAdsPressureUnits = 11571,
    kCtlSummaryDesPressure = 11572,
    kCtlSummaryDesPressureUnits = 11573,
    kCtlSummaryAdsVolume = 11508,
    kCtlSummaryDesVolume = 11509,
    kCtlSummaryDualModel = 11556,
    kCtlSummarySelectAllItems = 11547,
    kCtlSummaryClearAllItems = 11548,
    kCtlSummaryTestCheck = 11566,   // 11566-11569: test 0-3 made and shown
    kCtlSummaryTestButton = 11552,  // 11552-11555: test 0-3 edited
};

void RegisterSummaryEditorTemplates();

class CSummaryEditor : public CMMIEditor {
public:
    CSummaryEditor(unsigned templateId, CContainer* container, CSummaryReportType& type,
                   Hub* hub = nullptr, const QString& filePath = {});
    ~CSummaryEditor() override;

    CSummaryReportType& ReportType() const { return m_type; }
    // The pass/fail dialog of test k: true when closed with OK. The dialog itself by default.
    std::function<bool(CSummaryPassFail&, int)> editPassFail;

private:
    void CreateSingleValueFields();
    void ShowTestCaption(int k);
    int OnSelectAll(zEvent*);
    int OnClearAll(zEvent*);
    int OnEditPassFail(zEvent* e);

    CSummaryReportType& m_type;
};
