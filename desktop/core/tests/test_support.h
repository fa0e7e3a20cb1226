// Shared helpers of the core tests: a scratch folder per test and the language table.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "desktop/core/str.h"

namespace coretest {

// The language table from the source tree (tests may run before or without the copy in bin/).
void LoadTexts();

// A fresh folder under the system's temporary folder, removed at the end of the test.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::filesystem::path& Path() const { return m_path; }
    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::string ReadText(const std::string& path);
void WriteText(const std::string& path, const std::string& text);

inline CStr S(const char* utf8) {
    return CStr::FromUtf8(utf8);
}

}  // namespace coretest
