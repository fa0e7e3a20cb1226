// The saved records of the wizards: one subset per wizard in the instrument's settings file,
// rewritten on every change of state so that a running function is picked up after a restart.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads the record `subsetId`; false when the file or the record is not there.
bool LoadWizardRecord(const std::string& settingsFile, uint16_t subsetId,
                      std::vector<uint8_t>& bytes);
// Writes and flushes the record; false when the file cannot be written.
bool SaveWizardRecord(const std::string& settingsFile, uint16_t subsetId,
                      const std::vector<uint8_t>& bytes);
