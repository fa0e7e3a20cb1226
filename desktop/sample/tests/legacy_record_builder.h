// A fixed-size record of an older sample file, filled in field by field at byte offsets the way
// the older program wrote them (little-endian numbers, single-byte texts).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class CRecordBuilder {
public:
    explicit CRecordBuilder(size_t size) : r(size, 0) {}
    void F32(size_t at, float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        for (int i = 0; i < 4; ++i) r[at + i] = static_cast<uint8_t>(bits >> (8 * i));
    }
    void U16(size_t at, uint16_t v) {
        r[at] = static_cast<uint8_t>(v);
        r[at + 1] = static_cast<uint8_t>(v >> 8);
    }
    void Text(size_t at, const std::string& s) { std::memcpy(&r[at], s.data(), s.size()); }
    std::vector<uint8_t> r;
};
