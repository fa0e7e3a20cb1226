/*
 * Gives each of six pore-size report codes its own taker, which finds the computed report type in
 * the report set.
 */
#include "desktop/spc/pore_size_values.h"

#include <cstdint>

#include "desktop/report/report_type.h"
#include "desktop/reporttypes/pore_size/psd_spc_values.h"
#include "desktop/spc/spc_data.h"

void RegisterPoreSizeSPCValueTakers() {
    for (const uint16_t reportCode : {kCodeBjhAdsorption, kCodeBjhDesorption, kCodeDhAdsorption,
                                      kCodeDhDesorption, kCodeDubinin, kCodeHorvathKawazoe}) {
        // The code is captured by value because the taker outlives the loop variable.
        RegisterSPCValueTaker(
            reportCode, [reportCode](SSPCReportSet& reports, int16_t code, double& value) {
                const CReportType* type = reports.Find(reportCode);
                return type != nullptr && TakePoreSizeSPCValue(*type, code, value);
            });
    }
}
