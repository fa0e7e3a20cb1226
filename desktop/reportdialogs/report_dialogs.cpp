/*
 * Hands the report model one callback that builds the pressures dialog when asked, runs it modally
 * and returns its result.
 */
#include "desktop/reportdialogs/report_dialogs.h"

#include "desktop/report/report_type.h"
#include "desktop/reportdialogs/report_pressures_dialog.h"

void RegisterReportDialogs() {
    RegisterPressuresDialog([](const SPressuresDialogRequest& r) {
        RegisterReportPressuresTemplates();
        // Both members must be set, as the table is dereferenced here; otherwise the plain form
        // runs.
        if (r.table && r.useTable) {
            CReportPressuresDialogBET dlg(r.parent, kReportPressuresBetTemplate, r.dataSet, r.code,
                                          r.title, r.range, *r.table, r.useTable);
            return dlg.RunModal();
        }
        CReportPressuresDialog dlg(r.parent, kReportPressuresTemplate, r.dataSet, r.code, r.title,
                                   r.range);
        return dlg.RunModal();
    });
}
