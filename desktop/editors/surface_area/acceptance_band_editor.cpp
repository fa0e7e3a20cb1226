/*
 * Registers the template of the options form and builds the form over one report. The check boxes
 * and the reference quantity field are bound to the addresses of the report's members, so an edit
 * goes into the record itself and the report has to outlive the editor. The template must be
 * registered before an editor is opened on it, because the fields find their controls by the ids
 * it lists.
 */
#include "desktop/editors/surface_area/acceptance_band_editor.h"

#include "desktop/core/units.h"
#include "desktop/editors/pore_size/psd_form_support.h"
#include "desktop/sample/editors/record_fields.h"
#include "desktop/ui/edit_field.h"
#include "platform/desktop/dialog_template.h"

void RegisterManuIsothermEditorTemplates() {
    const std::vector<SDlgItem> items = {
        DlgItem(kCtlBandPlot1, ECtlKind::Check, "Isotherm with its acceptance band", 0, 0, 3),
        DlgItem(kCtlBandPlot2, ECtlKind::Check, "Isotherm scaled to the reference quantity", 1, 0,
                3),
        DlgItem(kCtlBandReferenceLabel, ECtlKind::Static, "Reference quantity:", 2, 0),
        DlgItem(kCtlBandReference, ECtlKind::Edit, "", 2, 1),
        DlgItem(kCtlBandReferenceUnits, ECtlKind::Static, "", 2, 2),
        DlgItem(kCtlBandPlot3, ECtlKind::Check, "Low-pressure region", 3, 0, 3),
        DlgItem(kCtlBandPlot4, ECtlKind::Check, "High-pressure region", 4, 0, 3),
        DlgItem(kCtlBandOverlays, ECtlKind::Check, "Draw the overlay samples", 5, 0, 3),
    };
    RegisterDialogTemplate(
        {static_cast<int>(CManuIsothermReport::kEditorTemplate), 0, "%s options", items});
}

CManuIsothermEditor::CManuIsothermEditor(unsigned templateId, CContainer* container,
                                         CManuIsothermReport& type, Hub* hub,
                                         const QString& filePath)
    : CMMIEditor(templateId, container, &type, hub, filePath) {
    PushSnapshot();
    psdform::TitleAfterReport(*this, type.GetReportName());
    // Made ahead of the other fields because it is used twice: it is added in its place after the
    // first plot's check, and it then serves as the switch of the reference quantity, which can be
    // edited only while the second plot is chosen.
    auto* second = new CRecordCheck(kCtlBandPlot2, &type.plotSelected[1]);
    AddField(new CRecordCheck(kCtlBandPlot1, &type.plotSelected[0]));
    AddField(second);
    // A quantity adsorbed, typed and shown in the analyst's unit and named beside the field; the
    // record keeps it in the stored unit.
    auto* reference = new CMMNumericEditField<double>(
        kCtlBandReference, &type.referenceValue, kCtlBandReferenceLabel, kCtlBandReferenceUnits,
        FixedFormat(9, 4), kBandReferenceMin, kBandReferenceMax, &GasAmountAdsorbed_T::Instance());
    AddField(reference);
    second->EnableWhenChecked(reference);
    AddField(new CRecordCheck(kCtlBandPlot3, &type.plotSelected[2]));
    AddField(new CRecordCheck(kCtlBandPlot4, &type.plotSelected[3]));
    AddField(new CRecordCheck(kCtlBandOverlays, &type.drawOverlays));
    FinishConstruction();
    FitCaptions(GetWnd());
}

CManuIsothermEditor::~CManuIsothermEditor() = default;
