#include "linklib/comcrc.h"

#include <array>
#include <cstdint>

namespace {

// The 256-entry table, built once at compile time (so no thread can see it half built).
constexpr std::array<uint16_t, 256> MakeTable() {
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = static_cast<uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
        table[i] = crc;
    }
    return table;
}

constexpr std::array<uint16_t, 256> kTable = MakeTable();

}  // namespace

unsigned short CCommCRC::operator()(const char* data, unsigned int size, unsigned short crc) const {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    uint16_t c = crc;
    for (unsigned int i = 0; i < size; ++i)
        c = static_cast<uint16_t>(kTable[((c >> 8) ^ p[i]) & 0xFF] ^ (c << 8));
    return c;
}
