/*
 * Shrinks and restores byte buffers by predicting each byte from the ones before it. Both
 * directions clear the table and rebuild it in the same order as they go, so it never travels with
 * the data. The repeated forms chain single passes between two buffers of the caller and return a
 * pointer to wherever the final bytes lie. The caller must keep the pass count, since the inverse
 * needs it.
 */
#include "linklib/comcompress.h"

#include <cstring>

namespace {

// Each step shifts two bits out, so only the last four bytes shape the hash. Hash 0x41 with byte
// 0x42 gives 0x104 ^ 0x42 = 0x146, cut to 0x46.
inline unsigned char NextHash(unsigned char hash, unsigned char c) {
    return static_cast<unsigned char>((hash << 2) ^ c);
}

}  // namespace

unsigned short s_Compress(const unsigned char* src, unsigned short size, unsigned char* dst,
                          unsigned char* table) {
    // A zeroed table predicts zeros from the start: eight zero bytes become the single flag byte
    // 0xFF.
    std::memset(table, 0, 256);
    unsigned char hash = 0;
    unsigned out = 0;
    unsigned in = 0;
    while (in < size) {
        const unsigned flagPos = out++;
        unsigned char flags = 0;
        for (unsigned bit = 0; bit < 8 && in < size; ++bit) {
            const unsigned char c = src[in++];
            if (table[hash] == c) {
                flags = static_cast<unsigned char>(flags | (1u << bit));
            } else {
                table[hash] = c;
                dst[out++] = c;
            }
            hash = NextHash(hash, c);
        }
        dst[flagPos] = flags;
    }
    return static_cast<unsigned short>(out);
}

bool s_Uncompress(const unsigned char* src, unsigned short size, unsigned char* dst,
                  unsigned short capacity, unsigned char* table, unsigned short* outSize) {
    std::memset(table, 0, 256);
    unsigned char hash = 0;
    unsigned out = 0;
    unsigned in = 0;
    // `remaining` counts the input bytes not yet used, the current flag byte included.
    unsigned remaining = size;
    while (remaining > 0) {
        const unsigned char flags = src[in++];
        for (unsigned bit = 0; bit < 8; ++bit) {
            unsigned char c;
            if (flags & (1u << bit)) {
                c = table[hash];
            } else {
                // Unused flag bits of a short last group are clear and end the data here. A zero
                // flag byte with three literals counts 4, 3, 2, 1 and reaches 0 on the fourth bit,
                // with three bytes written.
                if (--remaining == 0) {
                    *outSize = static_cast<unsigned short>(out);
                    return true;
                }
                c = src[in++];
                table[hash] = c;
            }
            // One flag byte alone can yield eight bytes, so the limit is checked before each
            // write.
            if (out >= capacity) return false;
            dst[out++] = c;
            hash = NextHash(hash, c);
        }
        --remaining;
    }
    *outSize = static_cast<unsigned short>(out);
    return true;
}

unsigned short s_CompressRep(unsigned char* src, unsigned short size, unsigned char* bufferA,
                             unsigned char* bufferB, unsigned char* table, unsigned char* passes,
                             unsigned char** result, unsigned short* resultSize) {
    unsigned char* input = src;
    unsigned short inputSize = size;
    unsigned char kept = 0;
    unsigned short lastSize = size;
    while (kept < kMaxCompressPasses) {
        // A pass cannot work in place: the flag byte puts its writes ahead of its reads.
        unsigned char* output = (input == bufferA) ? bufferB : bufferA;
        lastSize = s_Compress(input, inputSize, output, table);
        // The rejected output lies in the other buffer, so input still points at the kept data.
        // Sizes 1029, 400, 420 keep one pass, with result size 400 and return value 420.
        if (lastSize >= inputSize) break;
        ++kept;
        input = output;
        inputSize = lastSize;
    }
    *passes = kept;
    *result = input;
    *resultSize = inputSize;
    return lastSize;
}

bool s_UncompressRep(unsigned char* src, unsigned short size, unsigned char* bufferA,
                     unsigned char* bufferB, unsigned char* table, unsigned char passes,
                     unsigned char** result, unsigned short* resultSize) {
    if (passes > kMaxCompressPasses) return false;
    unsigned char* input = src;
    unsigned short inputSize = size;
    for (unsigned char pass = 0; pass < passes; ++pass) {
        unsigned char* output = (input == bufferA) ? bufferB : bufferA;
        unsigned short outputSize = 0;
        if (!s_Uncompress(input, inputSize, output, kCompressWorkSize, table, &outputSize))
            return false;
        input = output;
        inputSize = outputSize;
    }
    *result = input;
    *resultSize = inputSize;
    return true;
}
