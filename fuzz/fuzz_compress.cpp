// Packet decompression of the link: a received packet's pass count and data, undone into the two
// work buffers; and the round trip of the same bytes through compression.
#include <cstring>

#include "fuzz_support.h"
#include "linklib/comcompress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvxfuzz::CInput in(data, size);
    const unsigned char passes = in.U8();
    std::vector<uint8_t> payload = in.Bytes(kCompressWorkSize);

    // Buffers exactly as large as the link's, so an overrun shows.
    std::vector<unsigned char> a(kCompressWorkSize), b(kCompressWorkSize), src(payload.size() + 1);
    if (!payload.empty()) std::memcpy(src.data(), payload.data(), payload.size());
    unsigned char table[256] = {};
    unsigned char* result = nullptr;
    unsigned short resultSize = 0;
    if (s_UncompressRep(src.data(), static_cast<unsigned short>(payload.size()), a.data(), b.data(),
                        table, passes, &result, &resultSize)) {
        qvxfuzz::Check(resultSize <= kCompressWorkSize, "decompressed past a work buffer");
    }

    // Whatever the sender compresses comes back as it was (payloads are at most 1,029 bytes).
    if (payload.size() <= 1029) {
        std::vector<unsigned char> ca(kCompressWorkSize + 1), cb(kCompressWorkSize + 1);
        std::vector<unsigned char> plain(payload.begin(), payload.end());
        plain.resize(kCompressWorkSize);
        unsigned char ctable[256] = {};
        unsigned char kept = 0;
        unsigned char* packed = nullptr;
        unsigned short packedSize = 0;
        s_CompressRep(plain.data(), static_cast<unsigned short>(payload.size()), ca.data(),
                      cb.data(), ctable, &kept, &packed, &packedSize);
        std::vector<unsigned char> wire(packed, packed + packedSize);
        wire.resize(kCompressWorkSize);
        std::vector<unsigned char> ua(kCompressWorkSize), ub(kCompressWorkSize);
        unsigned char utable[256] = {};
        unsigned char* back = nullptr;
        unsigned short backSize = 0;
        qvxfuzz::Check(s_UncompressRep(wire.data(), packedSize, ua.data(), ub.data(), utable, kept,
                                       &back, &backSize),
                       "own compression not undone");
        qvxfuzz::Check(
            backSize == payload.size() && std::equal(payload.begin(), payload.end(), back),
            "compression round trip changed the data");
    }
    return 0;
}
