// Writes the DFT model files that ship with the program into the folder given on the command
// line (the "models" folder beside the program). See README.md for the model.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "desktop/reporttypes/isotherm/slit_kernel.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_dft_models FOLDER\n");
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(argv[1], ec);
    const std::filesystem::path path = std::filesystem::path(argv[1]) / qvx::SlitKernelFileName();
    const std::vector<uint8_t> bytes = qvx::SlitKernelFile();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "make_dft_models: cannot write %s\n", path.string().c_str());
        return 1;
    }
    return 0;
}
