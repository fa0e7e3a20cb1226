#include "desktop/editors/surface_area/surface_area_editors.h"

#include "desktop/editors/surface_area/bet_interactive_editor.h"
#include "desktop/editors/surface_area/fit_range_editor.h"
#include "desktop/reporttypes/surface_area/alpha_s_report.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/sa_values.h"
#include "desktop/reporttypes/surface_area/t_plot_report.h"

namespace {

// A window of its own, titled as the report, deleted when closed.
bool Show(QWidget* editor, const CReportType& type) {
    editor->setAttribute(Qt::WA_DeleteOnClose, true);
    editor->setWindowFlag(Qt::Window, true);
    editor->setWindowTitle(type.GetTitle().ToQString());
    editor->show();
    return true;
}

}  // namespace

void RegisterSurfaceAreaEditors() {
    sa::SetInteractiveEditorFactory(
        kCodeBet, [](CReportType& type, QWidget* parent, std::shared_ptr<GADList> sets) {
            auto* bet = dynamic_cast<CBETReportType*>(&type);
            if (!bet) return false;
            return Show(new CBETInteractiveEditor(parent, *bet, std::move(sets)), *bet);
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
