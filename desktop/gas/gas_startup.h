// What the program does for the adsorptive and gas-property library at start-up and at exit, in
// one place: the user's data folder, the program's option switches, the adsorptive document type,
// the dialog templates of the adsorptive editors and the reflected descriptions.
#pragma once

#include <functional>

#include "desktop/core/str.h"

namespace qvx {

struct SGasStartup {
    // The folder of the user's own data ("MS-GAS.DAT"); empty keeps the XDG default.
    CStr userDataFolder;
    // Whether a switch of the program's option key is on; empty leaves every switch off.
    std::function<bool(int)> optionKeyCheck;
};

// Call once after the file subsystem exists and before the first document opens.
void StartGasLibrary(const SGasStartup& startup);
// Call at exit, before the file subsystem goes: drops the program-wide mass-spectrum table and
// the hooks that point into the program (option switches, report page factory).
void StopGasLibrary();

}  // namespace qvx
