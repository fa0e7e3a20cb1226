#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "linklib/comcompress.h"
#include "linklib/comcrc.h"

namespace {

using Bytes = std::vector<unsigned char>;

TEST(Crc16, CheckValueAndContinuation) {
    CCommCRC crc;
    EXPECT_EQ(crc("123456789", 9, 0), 0x31C3);
    // Continuing over a second part gives the CRC of the whole.
    EXPECT_EQ(crc("6789", 4, crc("12345", 5, 0)), 0x31C3);
    EXPECT_EQ(crc("", 0, 0x1234), 0x1234);
    // The init request's CRC over its control word E0 03.
    const char control[2] = {'\xE0', '\x03'};
    EXPECT_EQ(crc(control, 2, 0), 0x20D1);
}

Bytes Compress(const Bytes& in) {
    Bytes out(in.size() + (in.size() + 7) / 8 + 1);
    unsigned char table[256];
    out.resize(s_Compress(in.data(), static_cast<unsigned short>(in.size()), out.data(), table));
    return out;
}

bool Uncompress(const Bytes& in, Bytes& out, unsigned short capacity = kCompressWorkSize) {
    out.assign(capacity, 0);
    unsigned char table[256];
    unsigned short size = 0;
    if (!s_Uncompress(in.data(), static_cast<unsigned short>(in.size()), out.data(), capacity,
                      table, &size))
        return false;
    out.resize(size);
    return true;
}

TEST(Compression, SixteenZeroBytesBecomeTwoFlagBytes) {
    EXPECT_EQ(Compress(Bytes(16, 0)), (Bytes{0xFF, 0xFF}));
    EXPECT_EQ(Compress(Bytes{}), Bytes{});
}

TEST(Compression, ThreePassExampleGivesTheDocumentedBytes) {
    Bytes in(201, 0);
    in[0] = 0x03;
    Bytes first = Compress(in);
    Bytes expectFirst = {0xDE, 0x03, 0x00};
    expectFirst.insert(expectFirst.end(), 24, 0xFF);
    expectFirst.push_back(0x01);
    EXPECT_EQ(first, expectFirst);

    unsigned char a[kCompressWorkSize + 1], b[kCompressWorkSize + 1], table[256];
    std::memcpy(a + 1, in.data(), in.size());
    unsigned char passes = 0;
    unsigned char* result = nullptr;
    unsigned short size = 0;
    s_CompressRep(a + 1, static_cast<unsigned short>(in.size()), a + 1, b + 1, table, &passes,
                  &result, &size);
    result[-1] = passes;
    Bytes payload(result - 1, result + size);
    EXPECT_EQ(payload,
              (Bytes{0x03, 0x80, 0x04, 0xDE, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0x03, 0x07, 0x01}));
}

TEST(Compression, RandomDataKeepsZeroPasses) {
    std::mt19937 rng(7);
    Bytes in(1029);
    for (auto& c : in) c = static_cast<unsigned char>(rng());
    unsigned char a[kCompressWorkSize + 1], b[kCompressWorkSize + 1], table[256];
    std::memcpy(a + 1, in.data(), in.size());
    unsigned char passes = 9;
    unsigned char* result = nullptr;
    unsigned short size = 0;
    unsigned short last = s_CompressRep(a + 1, static_cast<unsigned short>(in.size()), a + 1, b + 1,
                                        table, &passes, &result, &size);
    EXPECT_EQ(passes, 0);
    EXPECT_EQ(result, a + 1);
    EXPECT_EQ(size, in.size());
    EXPECT_GT(last, in.size());  // the pass that was tried and not kept
    EXPECT_LE(last, kCompressWorkSize);
}

TEST(Compression, ShortAndFullyPredictedLastGroupsRoundTrip) {
    const std::vector<Bytes> cases = {
        Bytes{5},
        Bytes{5, 6},
        Bytes(3, 0),                                         // last group all predicted, 3 bytes
        Bytes(8, 0),                                         // one full predicted group
        Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9},                    // 8 + 1
        Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 9, 9, 9},  // mixed, ends in a short group
    };
    for (const Bytes& in : cases) {
        Bytes back;
        ASSERT_TRUE(Uncompress(Compress(in), back));
        EXPECT_EQ(back, in) << "input of " << in.size() << " bytes";
    }
}

TEST(Compression, AnyNumberOfPassesUndoesExactly) {
    // Passes are applied by hand (even those that do not shrink) so that every count 0-15 is seen.
    Bytes in(700);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<unsigned char>((i * 7) % 13);
    for (unsigned char k = 0; k <= kMaxCompressPasses; ++k) {
        Bytes data = in;
        for (unsigned char p = 0; p < k; ++p) {
            data = Compress(data);
            ASSERT_LE(data.size(), kCompressWorkSize);
        }
        unsigned char a[kCompressWorkSize], b[kCompressWorkSize], table[256];
        unsigned char* result = nullptr;
        unsigned short size = 0;
        ASSERT_TRUE(s_UncompressRep(data.data(), static_cast<unsigned short>(data.size()), a, b,
                                    table, k, &result, &size))
            << int(k);
        EXPECT_EQ(Bytes(result, result + size), in) << int(k) << " passes";
    }
}

TEST(Compression, DecompressionThatWouldOverrunIsRefused) {
    // 200 flag bytes of all ones would expand to 1,600 bytes: more than a work buffer holds.
    Bytes hostile(200, 0xFF);
    Bytes out;
    EXPECT_FALSE(Uncompress(hostile, out));
    // The same input within a big enough buffer is well formed.
    EXPECT_TRUE(Uncompress(hostile, out, 1600));
    EXPECT_EQ(out.size(), 1600u);
    // A pass count above 15 is refused too.
    unsigned char a[kCompressWorkSize], b[kCompressWorkSize], table[256];
    unsigned char* result = nullptr;
    unsigned short size = 0;
    Bytes small{0x00, 0x41};
    EXPECT_FALSE(s_UncompressRep(small.data(), 2, a, b, table, 16, &result, &size));
}

}  // namespace
