/*
 * Checks how a numeric vector manages its storage and how it is written and read back. The count
 * and the capacity are followed separately through resizing, copying and assignment, because
 * shrinking lowers the count and leaves the storage in place. The serial form is a four-byte count
 * followed by the values, low byte first, and the stream and byte-buffer overloads must agree on
 * it. Damaged input has to fail and leave the vector empty, even if it held values before.
 */
#include "linklib/numvector.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The range ends at the count, not the capacity, so values left in storage beyond the count do not
// show up in comparisons.
std::vector<double> Values(const CNumVector<double>& v) {
    return {v.begin(), v.end()};
}

// Built byte by byte because the data contains zero bytes, at which a string made from a plain
// literal would end.
std::string ByteString(std::initializer_list<int> b) {
    std::string s;
    for (int x : b) s.push_back(static_cast<char>(x));
    return s;
}

TEST(NumVector, GrowingWithKeepKeepsOldValuesInFront) {
    CNumVector<double> v{1.0, 2.0, 3.0};
    // Two values are added beyond the old three, and with keep set they must read as 0.
    v.SetDim(5, true);
    ASSERT_EQ(v.GetDim(), 5u);
    EXPECT_EQ(Values(v), (std::vector<double>{1, 2, 3, 0, 0}));
}

TEST(NumVector, ShrinkingOnlyChangesTheCountSoValuesComeBack) {
    CNumVector<double> v{1.0, 2.0, 3.0, 4.0};
    v.SetDim(2, true);
    EXPECT_EQ(v.GetDim(), 2u);
    EXPECT_EQ(v.GetCapacity(), 4u);
    v.SetDim(4, true);  // within capacity: the storage is not replaced
    EXPECT_EQ(Values(v), (std::vector<double>{1, 2, 3, 4}));
    v.SetDim(3);  // without keep, and room enough: same storage, values not cleared
    EXPECT_EQ(Values(v), (std::vector<double>{1, 2, 3}));
}

TEST(NumVector, ResizeWithoutKeepBeyondCapacityAllocatesExactly) {
    CNumVector<double> v{7.0, 8.0};
    // Nothing is said about the values here: without keep, new storage carries no promise about
    // its contents, so just the sizes are compared.
    v.SetDim(6);
    EXPECT_EQ(v.GetDim(), 6u);
    EXPECT_EQ(v.GetCapacity(), 6u);
}

TEST(NumVector, ZeroCountFreesTheStorage) {
    for (bool keep : {false, true}) {
        CNumVector<double> v{1.0, 2.0};
        v.SetDim(0, keep);
        EXPECT_EQ(v.GetDim(), 0u);
        EXPECT_EQ(v.GetCapacity(), 0u);
        EXPECT_EQ(v.GetData(), nullptr);
    }
}

TEST(NumVector, CopyHoldsExactlyTheOthersValues) {
    CNumVector<double> big{1, 2, 3, 4, 5};
    big.SetDim(2, true);  // capacity 5, count 2
    // The copy takes its capacity from the other's count, 2, and not from its capacity of 5.
    CNumVector<double> copy(big);
    EXPECT_EQ(Values(copy), (std::vector<double>{1, 2}));
    EXPECT_EQ(copy.GetCapacity(), 2u);

    // Assignment reuses room that suffices and replaces storage that does not.
    CNumVector<double> target{9, 9, 9};
    target = copy;
    EXPECT_EQ(Values(target), (std::vector<double>{1, 2}));
    // Two values fit into the room for three, so the capacity stays at 3 and does not shrink to
    // match the source.
    EXPECT_EQ(target.GetCapacity(), 3u);
    target = CNumVector<double>{};
    EXPECT_EQ(target.GetDim(), 0u);
    CNumVector<double> small{4};
    small = CNumVector<double>{5, 6, 7, 8};
    EXPECT_EQ(Values(small), (std::vector<double>{5, 6, 7, 8}));
    small = small;  // self-assignment keeps the values
    EXPECT_EQ(Values(small), (std::vector<double>{5, 6, 7, 8}));
}

TEST(NumVector, MoveLeavesTheSourceEmpty) {
    CNumVector<double> a{1, 2};
    CNumVector<double> b(std::move(a));
    EXPECT_EQ(a.GetDim(), 0u);
    EXPECT_EQ(Values(b), (std::vector<double>{1, 2}));
}

TEST(NumVector, StreamFormIsCountThenLittleEndianValues) {
    std::ostringstream os;
    CNumVector<double>{1.0, -2.0}.Write(os);
    const std::string expected = ByteString({2, 0, 0, 0,                      // count
                                             0, 0, 0, 0, 0, 0, 0xF0, 0x3F,    // 1.0
                                             0, 0, 0, 0, 0, 0, 0x00, 0xC0});  // -2.0
    EXPECT_EQ(os.str(), expected);
    CNumVector<double> back;
    // An empty vector still takes four bytes, for the count. Two doubles make it 4 + 2 * 8 = 20.
    EXPECT_EQ(back.GetStreamSize(), 4u);
    std::istringstream is(expected);
    ASSERT_TRUE(back.Read(is));
    EXPECT_EQ(Values(back), (std::vector<double>{1.0, -2.0}));
    EXPECT_EQ(back.GetStreamSize(), expected.size());

    std::ostringstream shorts;
    CNumVector<short>{1, -2}.Write(shorts);
    // The values take the width of the element type, two bytes for a short, and -2 is 0xFFFE with
    // its low byte first.
    EXPECT_EQ(shorts.str(), ByteString({2, 0, 0, 0, 1, 0, 0xFE, 0xFF}));
}

TEST(NumVector, DamagedStreamsFailAndLeaveTheVectorEmpty) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The limit itself, 10,000,000 or 0x989680, is an accepted count, so the second case fails for
    // want of values and not because of its count.
    const Case cases[] = {
        {"count above the limit (10,000,001)", ByteString({0x81, 0x96, 0x98, 0x00})},
        {"largest count but no values", ByteString({0x80, 0x96, 0x98, 0x00})},
        {"value cut short", ByteString({1, 0, 0, 0, 0, 0, 0})},
        {"count cut short", ByteString({1, 0})},
    };
    for (const Case& c : cases) {
        // Starts with values in it, so that a count of 0 afterwards shows the failed read cleared
        // them.
        CNumVector<double> v{3.0, 4.0};
        std::istringstream is(c.bytes);
        EXPECT_FALSE(v.Read(is)) << c.what;
        EXPECT_TRUE(is.fail()) << c.what;
        EXPECT_EQ(v.GetDim(), 0u) << c.what;
    }
}

TEST(NumVector, EmptyStreamFormReadsBackEmpty) {
    std::ostringstream os;
    CNumVector<double>{}.Write(os);
    EXPECT_EQ(os.str(), ByteString({0, 0, 0, 0}));
    CNumVector<double> v{1.0};
    std::istringstream is(os.str());
    EXPECT_TRUE(v.Read(is));
    EXPECT_EQ(v.GetDim(), 0u);
}

TEST(NumVector, LongVectorRoundTripsAcrossReadSlices) {
    // Parentheses ask for 20000 elements, where the braces used elsewhere list values. At eight
    // bytes each the values take 160,000 bytes.
    CNumVector<double> v(20000);
    for (unsigned i = 0; i < v.GetDim(); ++i) v[i] = i * 0.5;
    std::stringstream ss;
    v.Write(ss);
    CNumVector<double> back;
    ASSERT_TRUE(back.Read(ss));
    EXPECT_EQ(Values(back), Values(v));
}

TEST(NumVector, ByteStreamFormMatchesTheStreamForm) {
    CNumVector<double> v{0.25, 8.0, -3.5};
    std::ostringstream os;
    v.Write(os);
    qvx::CByteWriter w;
    v.Write(w);
    EXPECT_EQ(std::string(w.Bytes().begin(), w.Bytes().end()), os.str());

    qvx::CByteReader r(w.Bytes());
    CNumVector<double> back;
    ASSERT_TRUE(back.Read(r));
    // The reader must stop right behind the last value, so that whatever follows a vector in a
    // larger message can be read next.
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(Values(back), Values(v));

    // A count that the data cannot hold fails before anything is allocated for it.
    for (std::string bad : {ByteString({0xFF, 0xFF, 0xFF, 0x00}), ByteString({3, 0, 0, 0, 1, 2, 3}),
                            ByteString({0x81, 0x96, 0x98, 0x00}), ByteString({1})}) {
        qvx::CByteReader br(bad.data(), bad.size());
        CNumVector<double> x{1.0};
        EXPECT_FALSE(x.Read(br));
        EXPECT_FALSE(br.Ok());
        EXPECT_EQ(x.GetDim(), 0u);
    }
}

}  // namespace
