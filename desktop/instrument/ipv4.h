// Dotted IPv4 texts: strict parsing (four decimal fields of 0-255, nothing else) and formatting.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qvx {

using Ipv4Bytes = std::array<uint8_t, 4>;

// True when `text` is exactly "a.b.c.d" with each field 1-3 digits and at most 255; the bytes are
// in text order. Signs, spaces, empty fields, a fifth field or trailing text reject it.
bool ParseIpv4(const std::string& text, Ipv4Bytes& out);
std::string FormatIpv4(const Ipv4Bytes& bytes);
// The address as a number, first field in the top byte.
inline uint32_t Ipv4ToHost(const Ipv4Bytes& b) {
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

}  // namespace qvx
