#include "desktop/editors/surface_area/surface_area_editors.h"

#include "desktop/editors/surface_area/bet_interactive_editor.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/sa_values.h"

void RegisterSurfaceAreaEditors() {
    sa::SetInteractiveEditorFactory(
        kCodeBet, [](CReportType& type, QWidget* parent, std::shared_ptr<GADList> sets) {
            auto* bet = dynamic_cast<CBETReportType*>(&type);
            if (!bet) return false;
            auto* editor = new CBETInteractiveEditor(parent, *bet, std::move(sets));
            editor->setAttribute(Qt::WA_DeleteOnClose, true);
            editor->setWindowFlag(Qt::Window, true);
            editor->setWindowTitle(bet->GetTitle().ToQString());
            editor->show();
            return true;
        });
}
