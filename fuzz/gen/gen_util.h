// Helpers of the seed writers: a file per seed under the corpus folder, and little-endian pieces
// joined into the framing each target reads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "linklib/bytestream.h"

namespace qvxgen {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// Prefix of each path Put builds, so set it before the first seed is written; left empty, paths
// would start at the filesystem root.
inline std::string g_root;

inline void Put(const std::string& target, const std::string& name, const Bytes& bytes) {
    fs::create_directories(g_root + "/" + target);
    qvxfuzz::WriteFile(g_root + "/" + target + "/" + name, bytes.data(), bytes.size());
}
inline void Put(const std::string& target, const std::string& name, const std::string& text) {
    Put(target, name, Bytes(text.begin(), text.end()));
}
inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
inline Bytes B(const std::string& s) {
    return Bytes(s.begin(), s.end());
}
inline Bytes U8(uint8_t v) {
    return Bytes{v};
}
// Low byte first whatever the host's byte order: 300 gives 2C 01.
inline Bytes U16(uint16_t v) {
    return Bytes{static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8)};
}
inline Bytes U32(uint32_t v) {
    return Cat({U16(static_cast<uint16_t>(v)), U16(static_cast<uint16_t>(v >> 16))});
}
// Puts a 16-bit byte count before the body; keep bodies to 65535 bytes, since the cast drops
// higher bits of the size.
inline Bytes Piece(const Bytes& b) {
    return Cat({U16(static_cast<uint16_t>(b.size())), b});
}
// Repeatable filler that wraps at 256: Pattern(40, 9) runs 9, 16, 23 and ends at 282 - 256 = 26.
inline Bytes Pattern(size_t n, uint8_t seed) {
    Bytes v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7);
    return v;
}
// Lets a record's own Write fill a memory buffer, so seeds follow its current layout.
template <typename W>
inline Bytes Written(const W& writeInto) {
    qvx::CByteWriter out;
    writeInto(out);
    return out.Take();
}

}  // namespace qvxgen
