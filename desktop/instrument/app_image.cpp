/*
 * Builds a 512-byte controller image around a version text and installs a shipped file by
 * comparing, writing a temporary and renaming it. Both files are read whole into memory, so the
 * comparison covers every byte and not just the version.
 */
#include "desktop/instrument/app_image.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {
constexpr uint32_t kVersionAt = 0x3E00100;
constexpr size_t kVersionOffset = 0x100;
constexpr size_t kVersionSize = 32;
constexpr size_t kImageSize = 512;

bool ReadAll(const std::string& path, std::vector<char>& bytes) {
    // A folder opens as a stream here, and reading it throws: only a plain file is read.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    try {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        return false;
    }
    return !in.bad();
}
}  // namespace

std::vector<char> MakeAppImage(const std::string& version) {
    std::vector<char> image(kImageSize);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    // Stored low byte first over the pattern: 0x3E00100 becomes 00 01 E0 03 at offsets 8 to 11.
    for (size_t i = 0; i < 4; ++i) image[8 + i] = static_cast<char>((kVersionAt >> (8 * i)) & 0xFF);
    std::fill_n(image.begin() + kVersionOffset, kVersionSize, '\0');
    // At most 31 characters are copied, so a longer version is cut and a zero byte still ends the
    // field.
    std::copy_n(version.begin(), std::min(version.size(), kVersionSize - 1),
                image.begin() + kVersionOffset);
    return image;
}

bool InstallShippedFile(const std::string& shipped, const std::string& installed) {
    std::vector<char> source;
    if (shipped.empty() || !ReadAll(shipped, source)) return false;
    std::vector<char> present;
    // An installed file that cannot be read counts as different and is replaced.
    if (ReadAll(installed, present) && present == source) return true;
    std::error_code ec;
    const std::filesystem::path target(installed);
    std::filesystem::create_directories(target.parent_path(), ec);
    // Written beside and renamed: a reader never sees half an image.
    const std::string temporary = installed + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(source.data(), static_cast<std::streamsize>(source.size()));
        // Flushing brings buffered write errors out before the rename can put a short file in
        // place.
        if (!out.flush()) {
            std::filesystem::remove(temporary, ec);
            return false;
        }
    }
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}
