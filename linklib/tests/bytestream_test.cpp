/*
 * Checks the byte writer and reader against each other and against literal bytes, covering number
 * layout, fixed-width text, overwriting in place and reads past the end.
 */
#include "linklib/bytestream.h"

#include <gtest/gtest.h>

using qvx::CByteReader;
using qvx::CByteWriter;

TEST(ByteStream, WritesLittleEndianAndReadsItBack) {
    CByteWriter w;
    w.PutU8(0x12);
    w.PutU16(0x3456);
    w.PutU32(0x789ABCDEu);
    w.PutI16(-2);
    w.PutF64(1.5);
    // Low byte first: 0x3456 gives 56 34, and -2 is 0xFFFE, so FE FF. These nine bytes plus eight
    // for the double make 17.
    const std::vector<uint8_t> head = {0x12, 0x56, 0x34, 0xDE, 0xBC, 0x9A, 0x78, 0xFE, 0xFF};
    ASSERT_EQ(w.Size(), head.size() + 8);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), w.Bytes().begin()));

    CByteReader r(w.Bytes());
    EXPECT_EQ(r.GetU8(), 0x12);
    EXPECT_EQ(r.GetU16(), 0x3456);
    EXPECT_EQ(r.GetU32(), 0x789ABCDEu);
    EXPECT_EQ(r.GetI16(), -2);
    EXPECT_EQ(r.GetF64(), 1.5);
    EXPECT_TRUE(r.Ok());
    EXPECT_TRUE(r.AtEnd());
}

TEST(ByteStream, ShortInputFailsAndLatches) {
    const uint8_t bytes[3] = {1, 2, 3};
    CByteReader r(bytes, sizeof bytes);
    uint32_t v = 77;
    EXPECT_FALSE(r.Get(v));
    EXPECT_EQ(v, 77u) << "a failed read must leave the output untouched";
    EXPECT_FALSE(r.Ok());
    // One byte would fit in the three given, so it is the earlier failure that refuses, not the
    // length.
    EXPECT_FALSE(r.Has(1)) << "after a failure every further read fails";
    EXPECT_EQ(r.GetU8(), 0);
}

TEST(ByteStream, FixedTextIsCutPaddedAndStopsAtZero) {
    CByteWriter w;
    w.PutFixedText("ABCDEF", 4);
    w.PutFixedText("xy", 4);
    ASSERT_EQ(w.Size(), 8u);
    CByteReader r(w.Bytes());
    std::string a, b;
    ASSERT_TRUE(r.GetFixedText(a, 4));
    ASSERT_TRUE(r.GetFixedText(b, 4));
    EXPECT_EQ(a, "ABCD");
    EXPECT_EQ(b, "xy");
}

TEST(ByteStream, ZeroWidthTextFromAnEmptyReaderIsEmpty) {
    CByteReader r(nullptr, 0);
    std::string text = "old";
    // Succeeds without data, yet must still replace the old text.
    ASSERT_TRUE(r.GetFixedText(text, 0));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(r.GetFixedText(text, 1));
}

TEST(ByteStream, PutAtRefusesOutsideWhatIsWritten) {
    CByteWriter w;
    w.PutU16(0);
    EXPECT_TRUE(w.PutAt<uint16_t>(0, 0xBEEF));
    // Four bytes from offset 0 would pass the two written.
    EXPECT_FALSE(w.PutAt<uint32_t>(0, 1));
    // The low byte of 0xBEEF; 0x01 here would mean the refused write had left a trace.
    EXPECT_EQ(w.Bytes()[0], 0xEF);
}
