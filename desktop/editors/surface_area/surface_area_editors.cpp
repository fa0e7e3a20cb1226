/*
 * Connects the surface-area report types with their editors. RegisterSurfaceAreaEditors stores two
 * kinds of entry under the report codes: an opener for the options form and, for BET, Langmuir,
 * alpha-s and t-plot, a factory for the interactive window. Nothing is opened during registration;
 * the stored functions run later with a report type known only by its base class. Each therefore
 * casts to its own class first and returns false when the type is of another class.
 */
#include "desktop/editors/surface_area/surface_area_editors.h"

#include "desktop/editors/report_editors.h"
#include "desktop/editors/surface_area/acceptance_band_editor.h"
#include "desktop/editors/surface_area/alpha_s_editor.h"
#include "desktop/editors/surface_area/bet_editor.h"
#include "desktop/editors/surface_area/bet_interactive_editor.h"
#include "desktop/editors/surface_area/f_plot_editor.h"
#include "desktop/editors/surface_area/fit_range_editor.h"
#include "desktop/editors/surface_area/freundlich_editor.h"
#include "desktop/editors/surface_area/langmuir_editor.h"
#include "desktop/editors/surface_area/langmuir_interactive_editor.h"
#include "desktop/editors/surface_area/mp_editor.h"
#include "desktop/editors/surface_area/summary_editor.h"
#include "desktop/editors/surface_area/t_plot_editor.h"
#include "desktop/editors/surface_area/temkin_editor.h"
#include "desktop/editors/surface_area/validation_editor.h"
#include "desktop/records/file_spec.h"
#include "desktop/reporttypes/surface_area/alpha_s_report.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/f_plot_report.h"
#include "desktop/reporttypes/surface_area/freundlich_report.h"
#include "desktop/reporttypes/surface_area/langmuir_report.h"
#include "desktop/reporttypes/surface_area/listing_reports.h"
#include "desktop/reporttypes/surface_area/sa_values.h"
#include "desktop/reporttypes/surface_area/summary_report.h"
#include "desktop/reporttypes/surface_area/t_plot_report.h"
#include "desktop/reporttypes/surface_area/temkin_report.h"
#include "desktop/ui/container.h"

namespace {

// A window of its own, titled as the report, deleted when closed.
bool Show(QWidget* editor, const CReportType& type) {
    return CInteractiveReport::ShowEditorWindow(editor, type);
}

// The hub and file of the sample the report type belongs to, so the form follows its locks.
QString SaFileOf(const CReportTypeBase& type) {
    // A type without a root file gives an empty string, which OpenSaOptionsEditor takes as having
    // no sample file.
    return type.GetRootFile() ? type.GetFileSpec().GetFullPath().ToQString() : QString();
}

// The options form of a report type of class T: editor E on the type's own template.
template <class T, class E>
bool OpenSaOptionsEditor(CReportTypeBase& type, CContainer& container) {
    // The registry passes every type as the base class, so one registered under the wrong code
    // ends here with false and no form is created.
    auto* own = dynamic_cast<T*>(&type);
    if (!own) return false;
    const QString file = SaFileOf(type);
    // The form is given the container and is not kept here. It edits *own by reference, so the
    // type must outlive it. The hub is passed only together with a file: without one, the form
    // gets a null hub and an empty path.
    new E(static_cast<unsigned>(own->GetEditorTemplateId()), &container, *own,
          file.isEmpty() ? nullptr : UiHub(), file);
    return true;
}

}  // namespace

// To add a report type, register its templates and then its opener, with the report class and
// editor class that belong to its code. The compiler does not check that the code fits the pair; a
// mismatch shows only when the cast fails and the form does not open.
void RegisterSurfaceAreaEditors() {
    RegisterBETEditorTemplates();
    // Each instance of the template is a plain function with the same signature, which is why one
    // registration call serves editors of unrelated classes.
    RegisterReportOptionsEditor(kCodeBet, &OpenSaOptionsEditor<CBETReportType, CBETEditor>);
    RegisterLangmuirEditorTemplates();
    RegisterReportOptionsEditor(CLangmuirReportType::kCode,
                                &OpenSaOptionsEditor<CLangmuirReportType, CLangmuirEditor>);
    RegisterFreundlichEditorTemplates();
    RegisterReportOptionsEditor(CFreundlichReportType::kCode,
                                &OpenSaOptionsEditor<CFreundlichReportType, CFreundlichEditor>);
    RegisterTemkinEditorTemplates();
    RegisterReportOptionsEditor(CTemkinReportType::kCode,
                                &OpenSaOptionsEditor<CTemkinReportType, CTemkinEditor>);
    RegisterMPEditorTemplates();
    RegisterReportOptionsEditor(CMPMethodReportType::kCode,
                                &OpenSaOptionsEditor<CMPMethodReportType, CMPEditor>);
    RegisterTPlotEditorTemplates();
    RegisterReportOptionsEditor(CTPlotReportType::kCode,
                                &OpenSaOptionsEditor<CTPlotReportType, TPlotEditor>);
    RegisterAlphaSEditorTemplates();
    RegisterReportOptionsEditor(CAlphaSReportType::kCode,
                                &OpenSaOptionsEditor<CAlphaSReportType, CAlphaSEditor>);
    RegisterFPlotEditorTemplates();
    RegisterReportOptionsEditor(CFPlotReportType::kCode,
                                &OpenSaOptionsEditor<CFPlotReportType, CFPlotEditor>);
    RegisterManuIsothermEditorTemplates();
    RegisterReportOptionsEditor(CManuIsothermReport::kCode,
                                &OpenSaOptionsEditor<CManuIsothermReport, CManuIsothermEditor>);
    // The summary's options form is registered here; the template of its pass/fail dialog is not,
    // as that dialog registers its own when it is constructed.
    RegisterSummaryEditorTemplates();
    RegisterReportOptionsEditor(kCodeSummary,
                                &OpenSaOptionsEditor<CSummaryReportType, CSummaryEditor>);
    RegisterValidationEditorTemplates();
    RegisterReportOptionsEditor(CValidationReportType::kCode,
                                &OpenSaOptionsEditor<CValidationReportType, CValidationEditor>);
    // Interactive windows work on data sets as well as on the type. The shared pointer is moved
    // into the editor, and only after the cast has succeeded.
    sa::SetInteractiveEditorFactory(
        kCodeBet, [](CReportType& type, QWidget* parent, std::shared_ptr<GADList> sets) {
            auto* bet = dynamic_cast<CBETReportType*>(&type);
            if (!bet) return false;
            return Show(new CBETInteractiveEditor(parent, *bet, std::move(sets)), *bet);
        });
    sa::SetInteractiveEditorFactory(CLangmuirReportType::kCode, [](CReportType& type,
                                                                   QWidget* parent,
                                                                   std::shared_ptr<GADList> sets) {
        auto* langmuir = dynamic_cast<CLangmuirReportType*>(&type);
        // The && matters: when the cast gives null, the right side is not evaluated, so no window
        // is created and the null pointer is not dereferenced. The next two factories rely on the
        // same order.
        return langmuir &&
               Show(new CLangmuirInteractiveEditor(parent, *langmuir, std::move(sets)), *langmuir);
    });
    sa::SetInteractiveEditorFactory(CAlphaSReportType::kCode, [](CReportType& type, QWidget* parent,
                                                                 std::shared_ptr<GADList> sets) {
        auto* alphaS = dynamic_cast<CAlphaSReportType*>(&type);
        return alphaS &&
               Show(new CAlphaSInteractiveEditor(parent, *alphaS, std::move(sets)), *alphaS);
    });
    sa::SetInteractiveEditorFactory(CTPlotReportType::kCode, [](CReportType& type, QWidget* parent,
                                                                std::shared_ptr<GADList> sets) {
        auto* tplot = dynamic_cast<CTPlotReportType*>(&type);
        return tplot && Show(new CTPlotInteractiveEditor(parent, *tplot, std::move(sets)), *tplot);
    });
}
