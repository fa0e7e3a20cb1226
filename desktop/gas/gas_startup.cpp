/*
 * Hands the host program's settings to the gas library and registers its types; at exit it clears
 * the hooks and the shared table.
 */
#include "desktop/gas/gas_startup.h"

#include "desktop/gas/adsorptive_editor.h"
#include "desktop/gas/gas_ads_adsorptive.h"
#include "desktop/gas/gas_meta.h"
#include "desktop/gas/gas_report.h"
#include "desktop/gas/mass_spec.h"

namespace qvx {

void StartGasLibrary(const SGasStartup& startup) {
    // Passing on an empty folder would clear an override that was set earlier.
    if (!startup.userDataFolder.IsEmpty()) SetUserDataFolder(startup.userDataFolder);
    SetProgramOptionKeyCheck(startup.optionKeyCheck);
    CGasAdsAdsorptiveData::RegisterDocumentType();
    RegisterAdsorptiveTemplates();
    RegisterGasDescriptions();
}

void StopGasLibrary() {
    CMassSpecTable::ResetInstance();
    SetProgramOptionKeyCheck({});
    SetGasReportPageFactory({});
    SetGasReportLengthFormatter(nullptr);
}

}  // namespace qvx
