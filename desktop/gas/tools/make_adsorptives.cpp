// Writes the adsorptive files that come with the program into the folder given as argument.
#include <cstdio>
#include <filesystem>

#include "desktop/gas/standard_adsorptives.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(argv[1], ec);
    if (!qvx::WriteStandardAdsorptives(argv[1])) {
        std::fprintf(stderr, "could not write the adsorptive files into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
