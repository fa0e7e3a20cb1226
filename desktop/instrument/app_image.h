// The controller's application image that the program carries: the start-up exchange compares its
// check value (or its version text) with what the analyzer runs. The build writes it beside the
// program ("Hardware/6573.BIN"); each start copies it into the program's own hardware folder, as an
// installer would.
#pragma once

#include <string>
#include <vector>

// An image holding `version` as its version text: the u32 at offset 8, less 0x3E00000, is the
// offset of the 32-byte text (here 0x100); the rest of the 512 bytes is a fixed pattern.
std::vector<char> MakeAppImage(const std::string& version);

// Copies the shipped file to `installed` when that is missing or differs from it (a newer
// program brings a newer image); creates the folder. True when `installed` holds the shipped
// file afterwards; false when there is nothing shipped or it could not be copied (a file that
// was there stays as it was).
bool InstallShippedFile(const std::string& shipped, const std::string& installed);
