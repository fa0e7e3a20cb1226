/*
 * Converts between dotted text and four bytes, reading with one forward pass that stops at the
 * first mismatch.
 */
#include "desktop/instrument/ipv4.h"

#include <cstdio>

namespace qvx {

bool ParseIpv4(const std::string& text, Ipv4Bytes& out) {
    // Filled locally so that a rejected text leaves the caller's bytes unchanged.
    Ipv4Bytes bytes{};
    size_t pos = 0;
    for (int field = 0; field < 4; ++field) {
        if (field > 0) {
            if (pos >= text.size() || text[pos] != '.') return false;
            ++pos;
        }
        unsigned value = 0;
        int digits = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            // Stopping at a fourth digit keeps value at 999 or less, so it cannot overflow.
            if (++digits > 3) return false;
            value = value * 10 + static_cast<unsigned>(text[pos] - '0');
            ++pos;
        }
        if (digits == 0 || value > 255) return false;
        bytes[static_cast<size_t>(field)] = static_cast<uint8_t>(value);
    }
    if (pos != text.size()) return false;
    out = bytes;
    return true;
}

std::string FormatIpv4(const Ipv4Bytes& b) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return text;
}

}  // namespace qvx
