// The fixed-size records that travel on the init, manual and operation channels. The front ends
// copy them whole and never read them; the few fields the desktop reads are named below and read
// through the byte stream.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "linklib/bytestream.h"

// The u32 field at `offset` of a record of `size` bytes (0, or nothing written, where the field
// does not fit). One body for every record size, never inlined: GCC 12 at -O3 split the per-size
// copies of these accessors, merged the split-off parts of different sizes as alike, and then
// bounded a 192-byte record by a 152-byte one, so writes past byte 152 of the larger record
// were dropped (the degas unit's port heaters read garbage in the optimised build only).
[[gnu::noinline]] inline uint32_t WireU32At(const char* base, size_t size, size_t offset) {
    qvx::CByteReader reader(base + (offset < size ? offset : size), offset + 4 <= size ? 4 : 0);
    uint32_t value = 0;
    return reader.Get(value) ? value : 0;
}
[[gnu::noinline]] inline void WireSetU32At(char* base, size_t size, size_t offset, uint32_t value) {
    if (offset + 4 <= size)
        qvx::CByteWriter::Encode(value, reinterpret_cast<uint8_t*>(base + offset));
}

template <size_t N>
struct SWireRecord {
    static constexpr size_t kSize = N;
    std::array<char, N> bytes{};

    const char* data() const { return bytes.data(); }
    char* data() { return bytes.data(); }
    uint32_t U32At(size_t offset) const { return WireU32At(bytes.data(), N, offset); }
    void SetU32At(size_t offset, uint32_t value) { WireSetU32At(bytes.data(), N, offset, value); }
    // An 8-bit text of `width` bytes at `offset`, up to its first zero byte.
    std::string TextAt(size_t offset, size_t width) const {
        if (offset >= N) return {};
        if (width > N - offset) width = N - offset;
        size_t n = 0;
        while (n < width && bytes[offset + n] != 0) ++n;
        return std::string(bytes.data() + offset, n);
    }
};

class CComInitTypes {
public:
    // First u32 0: the controller is not ready yet. Model letters: 32 bytes at 68.
    struct SInstConfig : SWireRecord<100> {
        static constexpr size_t kModelLettersOffset = 68;
        static constexpr size_t kModelLettersWidth = 32;
    };
    struct SCalibration : SWireRecord<192> {};
};

class CComManualTypes {
public:
    struct SFullHardwareState : SWireRecord<116> {};
};

class CAnalysisDataTypes {
public:
    struct SStartAnalysis : SWireRecord<8128> {};
};

class CComOperTypes {
public:
    struct SOperationState : SWireRecord<100> {};
    struct SVolumeCalData : SWireRecord<168> {};
    struct SAnalysisData : SWireRecord<32012> {};
    struct SFreespaceData : SWireRecord<8> {};
    struct SPoOptions : SWireRecord<4> {};
    struct SScalePressure : SWireRecord<12> {};
    struct SZeroTransducerOptions : SWireRecord<16> {};
};
