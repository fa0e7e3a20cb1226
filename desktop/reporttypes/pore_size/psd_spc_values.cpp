/*
 * Reads one number out of a pore-size report by its variable code. The entry point finds the
 * report's concrete type and passes the code to that family's reader, which first checks the state
 * of result 0 and then picks the getter. Callers must go by the return value alone, since a reader
 * can write the number and still return false.
 */
#include "desktop/reporttypes/pore_size/psd_spc_values.h"

#include "desktop/reporttypes/pore_size/bjh_report.h"
#include "desktop/reporttypes/pore_size/dubinin_report.h"
#include "desktop/reporttypes/pore_size/hk_report.h"

namespace {

bool TakeBJH(const CBJHBaseReportType& t, int16_t code, double& value) {
    if (t.GetResult(0).m_status != qvx::CBJHCalc::eComputed) return false;
    // Adsorption and desorption style codes share a getter: the report object already holds one
    // calculation, so the code selects only the quantity and is not checked against the kind of
    // report.
    switch (code) {
        case 112:  // BJH adsorption cumulative surface area
        case 113:
        case 147:  // Dollimore-Heal
        case 148:
            value = t.GetCumulativeSurfaceArea();
            return true;
        case 117:  // cumulative pore volume
        case 118:
        case 149:
        case 150:
            value = t.GetCumulativePoreVolume();
            return true;
        case 125:  // average pore size
        case 126:
        case 151:
        case 152:
            value = t.GetAveragePoreDiameter();
            return true;
        default:
            return false;
    }
}

bool TakeDubinin(const CDubininReportType& t, int16_t code, double& value) {
    if (!t.GetResult(0)) return false;
    const bool astakhov = t.Flags[DUB_ASTAKHOV] != 0;
    const bool radushkevich = t.Flags[DUB_RADUSHKEVICH] != 0;
    switch (code) {
        case 127:
            // The value is written before the flag decides, so an unselected Astakhov output
            // returns false with value already changed. The Radushkevich cases work the same way.
            value = t.GetAstakhovSurfaceArea();
            return astakhov;
        case 128:
            value = t.GetAstakhovPoreVolume();
            return astakhov;
        case 129:
            value = t.GetRadushkevichSurfaceArea();
            return radushkevich;
        case 130:
            value = t.GetRadushkevichPoreVolume();
            return radushkevich;
        default:
            return false;
    }
}

bool TakeHK(const CHKReportType& t, int16_t code, double& value) {
    const int status = t.GetCalc(0).m_status;
    // The test relies on the order of the status enumeration: eChenYangCapacityExceeded and
    // everything before it still yields values, and everything after it is refused. A new status
    // must be placed with that in mind.
    if (status > qvx::CHKCalc::eChenYangCapacityExceeded) return false;
    if (code == 141) value = t.GetPoreVolume();
    if (code == 142) value = t.GetPoreWidth();
    return code == 141 || code == 142;
}

}  // namespace

bool TakePoreSizeSPCValue(const CReportType& type, int16_t code, double& value) {
    if (const auto* bjh = dynamic_cast<const CBJHBaseReportType*>(&type))
        return TakeBJH(*bjh, code, value);
    if (const auto* dubinin = dynamic_cast<const CDubininReportType*>(&type))
        return TakeDubinin(*dubinin, code, value);
    if (const auto* hk = dynamic_cast<const CHKReportType*>(&type)) return TakeHK(*hk, code, value);
    return false;
}
