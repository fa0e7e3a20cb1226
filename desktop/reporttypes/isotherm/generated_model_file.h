// The model files the program's generator computes (the slit-pore and the surface-energy
// kernels): each is its bytes under its own name in the models folder, written the same way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvx {

// Writes a generated model file's bytes as the named file in a folder (made when missing);
// false when the file cannot be written whole.
bool WriteGeneratedModelFile(const std::string& folder, const char* fileName,
                             const std::vector<uint8_t>& bytes);

}  // namespace qvx
