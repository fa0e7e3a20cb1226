#include "desktop/reporttypes/isotherm/generated_model_file.h"

#include <filesystem>
#include <fstream>

namespace qvx {

bool WriteGeneratedModelFile(const std::string& folder, const char* fileName,
                             const std::vector<uint8_t>& bytes) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::ofstream out(std::filesystem::path(folder) / fileName, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A write that fails only when the file is closed (a full disk) is a failure too.
    out.close();
    return !out.fail();
}

}  // namespace qvx
