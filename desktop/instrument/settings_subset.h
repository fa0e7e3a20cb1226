// A small state record kept as raw bytes under its own subset id in the instrument's settings
// file: the monitors and wizards save theirs here so that a restart picks up where they were.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads the record `subsetId`; false when the file or the record is not there.
bool LoadSettingsSubset(const std::string& settingsFile, uint16_t subsetId,
                        std::vector<uint8_t>& bytes);
// Writes and flushes the record; false when the file cannot be written.
bool SaveSettingsSubset(const std::string& settingsFile, uint16_t subsetId,
                        const std::vector<uint8_t>& bytes);
