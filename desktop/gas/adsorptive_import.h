// Rebuilding the adsorptive of a sample imported from an older or foreign file: from a few stored
// constants, a name or a small gas code, preferring the complete properties of an adsorptive file
// of the same name in the adsorptive folder, and otherwise marking the adsorptive as a placeholder
// with a note in the import's message text.
#pragma once

#include <cstdint>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/gas/adsorptive_data.h"

namespace qvx {

// The size of the older program's sample image.
constexpr size_t kOldSampleImageSize = 19604;

// What the import needs of a foreign instrument data file.
struct SForeignGasInfo {
    CStr gasName;
    double molarMass = 0;
    bool psatComputed = false;
};

// Non-ideality, area and density factor from the older sample image; false (record at its
// defaults) when the image is too short to hold them.
bool ImportAdsorptiveFactors(CStr& message, const std::vector<uint8_t>& image,
                             CAdsorptiveDataSubset& adsorptive);
void ImportAdsorptiveByName(CStr& message, const CStr& name, CAdsorptiveDataSubset& adsorptive);
void ImportAdsorptiveFromCodeA(CStr& message, uint16_t code, CAdsorptiveDataSubset& adsorptive);
void ImportAdsorptiveFromCodeB(CStr& message, uint16_t code, double hardSphereDiameter,
                               CAdsorptiveDataSubset& adsorptive);
void ImportAdsorptiveFromForeignFile(CStr& message, const SForeignGasInfo& foreign,
                                     CAdsorptiveDataSubset& adsorptive);

}  // namespace qvx
