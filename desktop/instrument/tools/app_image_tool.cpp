// Writes the controller's application image that the program carries: app_image FILE VERSION.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "desktop/instrument/app_image.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: app_image FILE VERSION\n");
        return 2;
    }
    const std::filesystem::path out(argv[1]);
    std::error_code ec;
    // A bare file name has an empty parent path, so the error is not checked; a folder that could
    // not be made shows up as the failed write below.
    std::filesystem::create_directories(out.parent_path(), ec);
    const auto image = MakeAppImage(argv[2]);
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(image.data(), static_cast<std::streamsize>(image.size()));
    // Flushing before the test makes buffered bytes count too.
    if (!file.flush()) {
        std::fprintf(stderr, "app_image: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
