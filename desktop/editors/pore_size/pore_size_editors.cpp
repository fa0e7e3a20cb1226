/*
 * Connects the pore-size report codes with the functions that open their options forms. At
 * start-up RegisterPoreSizeEditors registers the dialog templates, the openers and the interactive
 * editors. Later an opener receives a report and a container, checks the report's class and builds
 * the matching form in that container.
 */
#include "desktop/editors/pore_size/pore_size_editors.h"

#include "desktop/editors/pore_size/bjh_editor.h"
#include "desktop/editors/pore_size/bjh_interactive_editor.h"
#include "desktop/editors/pore_size/bjh_pore_table_editor.h"
#include "desktop/editors/pore_size/bjh_tabular_editor.h"
#include "desktop/editors/pore_size/dubinin_editor.h"
#include "desktop/editors/pore_size/dubinin_interactive_editor.h"
#include "desktop/editors/pore_size/hk_editor.h"
#include "desktop/editors/pore_size/hk_interactive_editor.h"
#include "desktop/editors/report_editors.h"
#include "desktop/records/coord_subset.h"
#include "desktop/records/file_spec.h"
#include "desktop/ui/container.h"

namespace {

// The hub and file of the sample the report type belongs to, so the form follows its locks.
QString FileOf(const CReportTypeBase& type) {
    // An empty string means the report has no root file. The openers then pass a null hub, so such
    // a form is opened without hub and file.
    return type.GetRootFile() ? type.GetFileSpec().GetFullPath().ToQString() : QString();
}

bool OpenBJHEditor(CReportTypeBase& type, CContainer& container) {
    auto* bjh = dynamic_cast<CBJHBaseReportType*>(&type);
    // A report of another class is refused before a form is built, so the container stays
    // unchanged.
    if (!bjh) return false;
    const QString file = FileOf(type);
    // The template is asked of the report itself, which lets one opener serve four report codes.
    new CBJHEditor(static_cast<unsigned>(bjh->GetEditorTemplateId()), &container, *bjh,
                   file.isEmpty() ? nullptr : UiHub(), file);
    return true;
}

bool OpenHKEditor(CReportTypeBase& type, CContainer& container) {
    auto* hk = dynamic_cast<CHKReportType*>(&type);
    if (!hk) return false;
    const QString file = FileOf(type);
    new CHKEditor(kHkOptionsTemplate, &container, *hk, file.isEmpty() ? nullptr : UiHub(), file);
    return true;
}

bool OpenDubininEditor(CReportTypeBase& type, CContainer& container) {
    auto* dubinin = dynamic_cast<CDubininReportType*>(&type);
    if (!dubinin) return false;
    const QString file = FileOf(type);
    new DubininEditor(kDubOptionsTemplate, &container, *dubinin, file.isEmpty() ? nullptr : UiHub(),
                      file);
    return true;
}

}  // namespace

void RegisterPoreSizeEditors() {
    RegisterDubininEditorTemplates();
    RegisterReportOptionsEditor(kCodeDubinin, &OpenDubininEditor);
    RegisterDubininInteractiveEditor();
    RegisterBJHEditorTemplates();
    RegisterBJHInteractiveEditors();
    RegisterBJHTabularTemplates();
    RegisterBJHPoreTableTemplates();
    RegisterHKEditorTemplates();
    RegisterReportOptionsEditor(kCodeHorvathKawazoe, &OpenHKEditor);
    RegisterHKInteractiveEditor();
    // Adsorption and desorption of both methods share OpenBJHEditor. A code missing from this list
    // would have no options form registered by this function.
    for (uint16_t code :
         {kCodeBjhAdsorption, kCodeBjhDesorption, kCodeDhAdsorption, kCodeDhDesorption})
        RegisterReportOptionsEditor(code, &OpenBJHEditor);
}
