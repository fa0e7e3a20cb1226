// The adsorptive files that come with the program: nitrogen at 77 K, argon at 87 K, carbon
// dioxide at 273 K and krypton at 77 K, written into the adsorptive folder at build time.
#pragma once

#include <string>
#include <vector>

namespace qvx {

struct SStandardAdsorptive {
    const char* fileName;
    const char* description;
    const char* name;
    double crossSectionalArea;  // nm2
    double molecularWeight;     // g/mol
    double hardSphereDiameter;  // angstrom
};

const std::vector<SStandardAdsorptive>& StandardAdsorptives();
// Writes every standard adsorptive file into the folder (which must exist); false when one
// could not be written.
bool WriteStandardAdsorptives(const std::string& folder);

}  // namespace qvx
