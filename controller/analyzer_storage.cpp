// The module's stored setups and data sets, loaded at the start of the module process and again
// when the desktop program has its data storage re-initialised.
#include "controller/analyzer.h"
#include "controller/named_values.h"
#include "controller/setup_options.h"

void CAnalyzer::LoadDataSetsFromDisk() {
    const std::string model = NNamedValues::ModelNumber(NNamedValues::kCurrentLanguage);
    SSetupOptions* setup = SSetupOptions::Instance();
    // Loaded and saved again at once, so that the file always exists in the current form (a
    // damaged one is kept aside by the load).
    setup->Load(model, GetSerialNumber());
    setup->Save(model, GetSerialNumber());
    setup->ApplyToRunSetup();
}
