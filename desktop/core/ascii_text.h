// Comparing the ASCII texts of stored files and property libraries (keys, fluid names, gas names,
// file extensions) without regard to case. Only A-Z and a-z fold; every other byte, UTF-8 included,
// must match exactly, whatever the process's locale.
#pragma once

#include <string_view>

namespace qvx {

constexpr char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool EqualNoCaseAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

}  // namespace qvx
