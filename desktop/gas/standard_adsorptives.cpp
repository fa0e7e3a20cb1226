/*
 * Keeps the built-in gases as one table of constants and turns each row into a saved adsorptive
 * record. The writer walks that table, opens one file per row for exclusive access, resets the
 * record, puts the row's values over the defaults and saves.
 */
#include "desktop/gas/standard_adsorptives.h"

#include "desktop/gas/adsorptive_data.h"
#include "desktop/records/file_manager.h"

namespace qvx {

const std::vector<SStandardAdsorptive>& StandardAdsorptives() {
    // Everything not listed keeps the record's defaults (non-ideality and density factors,
    // manifold pressure, saturation table of nitrogen near 77 K, dosing mode).
    static const std::vector<SStandardAdsorptive> gases = {
        {"N2-77K.ADP", "Nitrogen at 77 K", "N2", 0.162, 28.0134, 3.86},
        {"Ar-87K.ADP", "Argon at 87 K", "Ar", 0.142, 39.948, 3.40},
        {"CO2-273K.ADP", "Carbon dioxide at 273 K", "CO2", 0.170, 44.0095, 3.30},
        {"Kr-77K.ADP", "Krypton at 77 K", "Kr", 0.210, 83.798, 3.60},
    };
    return gases;
}

bool WriteStandardAdsorptives(const std::string& folder) {
    CFileManager manager(CStr(u"6573"));
    bool ok = true;
    for (const SStandardAdsorptive& gas : StandardAdsorptives()) {
        const CFileSpec fileSpec(CStr::FromUtf8(folder + "/" + gas.fileName));
        CAdsorptiveDataSubset record(&manager, fileSpec, kAccessExclusive,
                                     CAdsorptiveDataSubset::kSubsetId, CStr::FromUtf8(gas.name));
        // A file that cannot be opened only turns the result to false; the loop goes on, so the
        // gases after it are still written.
        if (!record.IsOpen()) {
            ok = false;
            continue;
        }
        // Has to come before the setters, whose values it would otherwise undo.
        record.SetDefaults();
        record.SetDescription(CStr::FromUtf8(gas.description));
        record.SetAdsorptiveName(CStr::FromUtf8(gas.name));
        auto& d = record.Data();
        d.crossSectionalArea = gas.crossSectionalArea;
        d.molecularWeight = gas.molecularWeight;
        d.hardSphereDiameter = gas.hardSphereDiameter;
        if (record.SaveToFile(record.GetRootFile()) == 0) ok = false;
    }
    return ok;
}

}  // namespace qvx
