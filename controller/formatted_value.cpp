/*
 * Turns numbers and fixed-width text into display strings, limiting the requested widths first.
 */
#include "controller/formatted_value.h"

#include <cmath>
#include <cstdio>

std::string FormatFixed(double x, int width, int decimals, bool sign) {
    if (width < 0) width = 0;
    if (width > 64) width = 64;
    if (decimals < 0) decimals = 0;
    if (decimals > 30) decimals = 30;
    // The largest double needs 309 integer digits; with sign, point and 30 decimals that makes 341
    // characters, so 512 hold any result.
    char buf[512];
    std::snprintf(buf, sizeof buf, sign ? "%-+*.*f" : "%*.*f", width, decimals, x);
    return buf;
}

std::string TFormattedValue<std::string>::GetValueString(bool trimmed) const {
    if (trimmed) {
        size_t last = m_sText.find_last_not_of(' ');
        return last == std::string::npos ? m_sText : m_sText.substr(0, last + 1);
    }
    // A shorter text is returned unpadded.
    size_t w = m_sFormat.iWidth < 0 ? 0 : static_cast<size_t>(m_sFormat.iWidth);
    return m_sText.substr(0, w);
}
