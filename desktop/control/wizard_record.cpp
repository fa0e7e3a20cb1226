/*
 * Passes loading and saving of a wizard's record straight to the settings subset functions, adding
 * no checks and returning their result as it is.
 */
#include "desktop/control/wizard_record.h"

#include "desktop/instrument/settings_subset.h"

bool LoadWizardRecord(const std::string& settingsFile, uint16_t subsetId,
                      std::vector<uint8_t>& bytes) {
    return LoadSettingsSubset(settingsFile, subsetId, bytes);
}

bool SaveWizardRecord(const std::string& settingsFile, uint16_t subsetId,
                      const std::vector<uint8_t>& bytes) {
    return SaveSettingsSubset(settingsFile, subsetId, bytes);
}
