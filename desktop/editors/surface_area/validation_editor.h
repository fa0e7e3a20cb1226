// The options form of the validation report: one check box per report whose results it checks.
#pragma once

#include <QString>

#include "desktop/reporttypes/surface_area/listing_reports.h"
#include "desktop/ui/editor.h"

enum EValidationEditorIds : unsigned {
    kCtlValidationFirst = 100,  // 100 + i: selection flag i (report code 100 + i)
    kCtlValidationLast = 122,
};

void RegisterValidationEditorTemplates();

class CValidationEditor : public CMMIEditor {
public:
    CValidationEditor(unsigned templateId, CContainer* container, CValidationReportType& type,
                      Hub* hub = nullptr, const QString& filePath = {});
    ~CValidationEditor() override;
};
