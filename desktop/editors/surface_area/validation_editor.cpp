#include "desktop/editors/surface_area/validation_editor.h"

#include "desktop/editors/pore_size/psd_form_support.h"
#include "desktop/sample/editors/record_fields.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"

void RegisterValidationEditorTemplates() {
    // One box per report that can be validated, in the order the options list them, each
    // named as its report.
    std::vector<SDlgItem> items;
    int row = 0;
    for (uint16_t code : CValidationReportType::ValidatableCodes()) {
        SDlgItem box = DlgItem(static_cast<int>(code), ECtlKind::Check, "", row % 8, row / 8);
        box.textId = static_cast<int>(CValidationReportType::ValidatableNameId(code));
        items.push_back(box);
        ++row;
    }
    RegisterDialogTemplate(
        {static_cast<int>(CValidationReportType::kEditorTemplate), 0, "%s options", items});
}

CValidationEditor::CValidationEditor(unsigned templateId, CContainer* container,
                                     CValidationReportType& type, Hub* hub, const QString& filePath)
    : CMMIEditor(templateId, container, &type, hub, filePath) {
    PushSnapshot();
    psdform::TitleAfterReport(*this, type.GetReportName());
    // A box the form lacks leaves its flag as stored.
    for (unsigned id = kCtlValidationFirst; id <= kCtlValidationLast; ++id) {
        const size_t flag = id - kCtlValidationFirst;
        if (flag >= type.flags.size() || !psdform::Control(this, id)) continue;
        AddField(new CRecordCheck(id, &type.flags[flag]));
    }
    FinishConstruction();
    FitCaptions(GetWnd());
}

CValidationEditor::~CValidationEditor() = default;
