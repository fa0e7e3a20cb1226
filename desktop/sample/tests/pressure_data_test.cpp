/*
 * Checks how a pressure row is stored in its different layouts and how its report codes relate to
 * its flag mask. RowImage and Encode build rows field by field without calling the row's own
 * Write, so the read tests do not depend on the writer. The bytes go through a CInStream into a
 * fresh CPressureData, whose fields are compared with the image while the stream position shows
 * how much was consumed. The damage tests alter or shorten the same bytes, and the last tests work
 * on rows in memory alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "desktop/sample/pressure_data.h"

namespace {

// The values differ from what a row gives for a field its layout lacks, such as interval 12
// against 5, so a field the reader drops shows up.
struct RowImage {
    double v0 = 0.25, v1 = 0.5, v2 = 3.5;
    uint16_t time = 77;
    std::vector<uint16_t> codes = {103, 105};
    uint8_t preselect = 1;
    double start = 0.05, step = 0.01, dose = 2.5;
    uint16_t interval = 12;
};

// Builds one stored row in the given layout: 0 = headerless, 1..7 = the marked versions.
std::vector<uint8_t> Encode(const RowImage& r, int layout) {
    COutStream out;
    // Layout 1 has only the E0 byte and a 16-bit version, 3 bytes; from layout 2 on a NaN stands
    // between them, making 11.
    if (layout == 1) {
        out.PutU8(0xE0);
        out.PutU16(1);
    } else if (layout >= 2) {
        out.PutU8(0xE0);
        out.PutF64(std::numeric_limits<double>::quiet_NaN());
        out.PutU16(static_cast<uint16_t>(layout));
    }
    out.PutF64(r.v0);
    out.PutF64(r.v1);
    out.PutF64(r.v2);
    out.PutU16(r.time);
    if (layout == 0) {
        out.PutU8(static_cast<uint8_t>(r.codes.size()));
        out.PutU8(0);
    } else {
        // Layouts 1 to 3 carry a filler byte before the 16-bit count. Misjudging it would shift
        // the count and the fields behind it by one byte.
        if (layout < 4) out.PutU8(0);
        out.PutU16(static_cast<uint16_t>(r.codes.size()));
    }
    for (uint16_t c : r.codes) out.PutU16(c);
    if (layout >= 1) out.PutU8(r.preselect);
    // Start comes ahead of step in the stored order, although step, dose and interval exist from
    // layout 3 on and start only from 5.
    if (layout >= 5) out.PutF64(r.start);
    if (layout >= 3) {
        out.PutF64(r.step);
        out.PutF64(r.dose);
        out.PutU16(r.interval);
    }
    return out.Take();
}

TEST(PressureData, WritesVersionFiveAndReadsItBack) {
    // The third argument, 9.0, lands in value 4, which is not stored; the fourth, 3.5, is value 2,
    // which is.
    CPressureData row(0.25, 0.5, 9.0, 3.5, 77);
    row.SetReportCode(103, 1);
    row.SetReportCode(105, 1);
    row.SetPreselected(true);
    row.SetStartPressure(0.05);
    row.SetStep(0.01);
    row.SetDoseIncrement(2.5);
    row.SetEquilibrationInterval(12);
    row.SetFlag(3, true);
    COutStream out;
    row.Write(out);
    // 11 header bytes, 24 for three doubles, 2 for the time, 2 for the count, 4 for two codes, 1
    // for preselect, 24 for start, step and dose, 2 for the interval.
    EXPECT_EQ(out.Size(), 70u);
    EXPECT_EQ(row.GetDataSize(), 70u);
    // The marker, the NaN and the version open every row written today.
    const std::vector<uint8_t> head = {0xE0, 0, 0, 0, 0, 0, 0, 0xF8, 0x7F, 5, 0};
    EXPECT_EQ(std::vector<uint8_t>(out.Bytes().begin(), out.Bytes().begin() + 11), head);

    CPressureData back;
    CInStream in(out.Bytes());
    ASSERT_TRUE(back.Read(in));
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(back.GetTime(), 77);
    EXPECT_EQ(back.ValueAt(0), 0.25);
    EXPECT_EQ(back.ValueAt(1), 0.5);
    EXPECT_EQ(back.ValueAt(2), 3.5);
    EXPECT_EQ(back.ValueAt(3), 0.0) << "values 3 to 10 are not stored";
    EXPECT_EQ(back.ValueAt(4), 0.0);
    EXPECT_EQ(back.GetMask(), 0u) << "the mask is rebuilt by the table, not stored";
    EXPECT_EQ(back.GetCodeCount(), 2);
    EXPECT_EQ(back.GetCode(1), 105);
    EXPECT_TRUE(back.IsPreselected());
    EXPECT_EQ(back.GetStartPressure(), 0.05);
    EXPECT_EQ(back.GetStep(), 0.01);
    EXPECT_EQ(back.GetDoseIncrement(), 2.5);
    EXPECT_EQ(back.GetEquilibrationInterval(), 12);
}

TEST(PressureData, ReadsEveryStoredLayout) {
    struct Case {
        int layout;
        bool preselect, start, segment;
    };
    const Case cases[] = {
        {0, false, false, false}, {1, true, false, false}, {2, true, false, false},
        {3, true, false, true},   {4, true, false, true},  {5, true, true, true},
        {7, true, true, true},  // a newer version is read as version 5
    };
    RowImage image;
    for (const Case& c : cases) {
        SCOPED_TRACE("layout " + std::to_string(c.layout));
        std::vector<uint8_t> bytes = Encode(image, c.layout);
        bytes.push_back(0xAB);  // whatever follows must be left unread
        CInStream in(bytes);
        CPressureData row;
        ASSERT_TRUE(row.Read(in));
        // Rows lie back to back in a table, so consuming one byte too many or too few would spoil
        // the next row.
        EXPECT_EQ(in.Remaining(), 1u);
        EXPECT_EQ(row.ValueAt(0), image.v0);
        EXPECT_EQ(row.ValueAt(2), image.v2);
        EXPECT_EQ(row.GetTime(), image.time);
        ASSERT_EQ(row.GetCodeCount(), 2);
        EXPECT_EQ(row.GetCode(0), 103);
        EXPECT_EQ(row.IsPreselected(), c.preselect);
        EXPECT_EQ(row.GetStartPressure(), c.start ? image.start : 0.0);
        EXPECT_EQ(row.GetStep(), c.segment ? image.step : 0.0);
        EXPECT_EQ(row.GetEquilibrationInterval(), c.segment ? image.interval : 5);
    }
}

TEST(PressureData, ImplausibleVersionOneValuesAreReadAsAHeaderlessRow) {
    // A headerless row whose first double begins with E0 01 00: read as version 1 its value 0
    // would be 2e10, beyond any pressure, so the row is read again from its first byte.
    uint8_t big[8];
    const double twoE10 = 2e10;
    std::memcpy(big, &twoE10, 8);
    std::vector<uint8_t> bytes = {0xE0,   0x01,   0x00,   big[0], big[1], big[2], big[3], big[4],
                                  big[5], big[6], big[7], 0,      0,      0,      0,      0};
    bytes.resize(24, 0);                      // third double 0
    bytes.insert(bytes.end(), {9, 0, 0, 0});  // time 9, no codes, ignored byte
    double first, second;
    // The same 16 bytes seen as doubles: the first spans E0 01 00 and five bytes of 2e10, the
    // second the other three bytes and zeros.
    std::memcpy(&first, bytes.data(), 8);
    std::memcpy(&second, bytes.data() + 8, 8);
    bytes.push_back(0x55);
    CInStream in(bytes);
    CPressureData row;
    ASSERT_TRUE(row.Read(in));
    EXPECT_EQ(in.Pos(), 28u) << "headerless: 3 doubles, u16, count byte, one byte";
    EXPECT_EQ(row.ValueAt(0), first);
    EXPECT_EQ(row.ValueAt(1), second);
    EXPECT_EQ(row.GetTime(), 9);
}

TEST(PressureData, MoreThanThirtyOneCodesAreCutAndTheStreamStaysAligned) {
    RowImage image;
    image.codes.clear();
    for (uint16_t c = 0; c < 40; ++c) image.codes.push_back(static_cast<uint16_t>(200 + c));
    // Layout 0 ends with its codes, while layout 5 has 27 more bytes, which would be misread if
    // the nine surplus codes stayed in the stream.
    for (int layout : {0, 5}) {
        SCOPED_TRACE(layout);
        std::vector<uint8_t> bytes = Encode(image, layout);
        CInStream in(bytes);
        CPressureData row;
        ASSERT_TRUE(row.Read(in));
        EXPECT_TRUE(in.AtEnd());
        EXPECT_TRUE(row.WasCodeListCut());
        EXPECT_EQ(row.GetCodeCount(), 31);
        EXPECT_EQ(row.GetCode(30), 230);
        if (layout == 5) {
            EXPECT_EQ(row.GetEquilibrationInterval(), image.interval) << "fields after the codes";
            COutStream out;
            row.Write(out);
            EXPECT_EQ(out.Size(), row.GetDataSize());
        }
    }
}

TEST(PressureData, ACountBeyondTheDataFailsAndResets) {
    RowImage image;
    std::vector<uint8_t> bytes = Encode(image, 5);
    // Offset 37 follows 11 header bytes, 24 of doubles and 2 of time, and is the count's low byte.
    // 200 codes need 400 bytes and 31 remain.
    bytes[37] = 200;  // code count: far more than the bytes that follow
    CInStream in(bytes);
    CPressureData row;
    EXPECT_FALSE(row.Read(in));
    EXPECT_EQ(row.GetCodeCount(), 0);
    // Value 0 lies ahead of the bad count in the stream, so a zero here shows that a failed read
    // does not leave the row half filled.
    EXPECT_EQ(row.ValueAt(0), 0.0);
}

TEST(PressureData, EveryTruncationFailsCleanly) {
    std::vector<uint8_t> bytes = Encode(RowImage(), 5);
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        CInStream in(cut);
        CPressureData row;
        EXPECT_FALSE(row.Read(in)) << n;
    }
}

TEST(PressureData, CodesAndFlags) {
    CPressureData row;
    // Compares addresses: an index above 10 gives value 10 itself, so writing through it changes
    // that value.
    EXPECT_EQ(&row.ValueAt(11), &row.ValueAt(10));
    EXPECT_EQ(&row.ValueAt(1000), &row.ValueAt(10));
    row.SetFlag(31, true);
    EXPECT_EQ(row.GetMask(), 0u);
    row.SetAllFlags(true);
    EXPECT_TRUE(row.HasFlag(30));
    EXPECT_FALSE(row.HasFlag(31));

    for (uint16_t c = 0; c < 31; ++c) row.SetReportCode(static_cast<uint16_t>(100 + c), 1);
    row.SetReportCode(500, 1);
    row.SetReportCode(100, 1);
    EXPECT_EQ(row.GetCodeCount(), 31);
    row.SetReportCode(110, 0);
    EXPECT_EQ(row.GetCodeCount(), 30);
    EXPECT_EQ(row.GetCode(9), 109);
    EXPECT_EQ(row.GetCode(10), 111);

    CReportListBase list({103, 104, 105});
    CPressureData r2;
    r2.SetReportCode(105, 1);
    r2.SetReportCode(999, 1);
    // A bit is a position in the list: 105 is entry 2, giving 0b100, and 999 is not listed and
    // sets nothing.
    r2.FlagsFromReportCodes(list);
    EXPECT_EQ(r2.GetMask(), 0b100u);
    r2.SetFlag(0, true);
    r2.SetFlag(2, false);
    // Codes unknown to the list are kept: 105 goes because flag 2 is clear, 999 stays, and 103 is
    // appended for flag 0.
    r2.ReportCodesFromFlags(list);
    ASSERT_EQ(r2.GetCodeCount(), 2);
    EXPECT_EQ(r2.GetCode(0), 999);
    EXPECT_EQ(r2.GetCode(1), 103);
}

TEST(PressureData, ACopyKeepsItsOwnAssignmentBytes) {
    CPressureData a(1, 2, 3, 4, 5);
    a.m_currentReport = 7;
    a.SetStep(0.2);
    CPressureData b(a);
    EXPECT_EQ(b.m_currentReport, 0);
    EXPECT_EQ(b.GetStep(), 0.2);
    // The constructor also puts its first argument in value 3 and its third in value 4. A copy
    // carries them, though a stored row would lose them.
    EXPECT_EQ(b.ValueAt(3), 1.0);
    EXPECT_EQ(b.ValueAt(4), 3.0);
}

}  // namespace
