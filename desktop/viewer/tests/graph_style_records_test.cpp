// The axis, overlay, surface and legend records of a graph in their stream forms: laid out byte
// for byte, read back field for field, and the older versions still read.
#include <gtest/gtest.h>

#include <cstring>

#include "desktop/report/report_graph.h"
#include "linklib/bytestream.h"

using qvx::CByteReader;
using qvx::CByteWriter;

namespace {

// The values differ from one another and include a negative number, so that a field that is
// skipped, swapped or read without its sign shows up in the comparisons. PutFont() spells out the
// same font as bytes, and the two must be changed together.
SReportFont OwnFont(const char* face, uint8_t r, uint8_t g, uint8_t b) {
    SReportFont f;
    f.m_faceName = CStr::FromQString(QString::fromLatin1(face));
    f.m_size = 17;
    f.m_spare = -3;
    f.m_rotation = 450;
    f.m_red = r;
    f.m_green = g;
    f.m_blue = b;
    f.m_styleBits = SReportFont::kBold | SReportFont::kUnderline;
    f.m_usesDefaultStyle = false;
    f.m_defaultStyleSlot = 5;
    return f;
}

// The 51 bytes of a font as the file holds them.
void PutFont(CByteWriter& out, const char* face, uint8_t r, uint8_t g, uint8_t b) {
    // 32 bytes of face name, three 4-byte numbers, three colour bytes, the style bits, the
    // default-style flag and a 2-byte slot: 32 + 12 + 3 + 1 + 1 + 2 = 51.
    out.PutFixedText(face, 32);
    out.PutI32(17);
    out.PutI32(-3);
    out.PutI32(450);
    out.PutU8(r);
    out.PutU8(g);
    out.PutU8(b);
    // Bold and underline together, as OwnFont() sets them.
    out.PutU8(0x05);
    out.PutU8(0);
    out.PutU16(5);
}

CRSGraphAxisData SampleAxis() {
    // The id has four different bytes, so a wrong byte order cannot go unnoticed.
    // SampleAxisBytes() holds the same axis as bytes and has to follow any change here.
    CRSGraphAxisData a(3, 0x01020304);
    a.m_title = CStr(u"Pore Width");
    a.m_titleFont = OwnFont("Arial", 0x11, 0x22, 0x33);
    a.m_options[0] = 0;  // logarithmic
    a.m_options[1] = 1;
    a.m_options[2] = 0;
    a.m_storedMin = 0.25;
    a.m_storedMax = 750;
    a.m_tickFont = OwnFont("Courier New", 0xA1, 0xB2, 0xC3);
    a.m_furtherBytes[0] = 1;  // reversed
    a.m_furtherBytes[1] = 2;  // dotted major grid
    a.m_furtherBytes[2] = 1;  // solid minor grid
    a.m_furtherNumber = 0x00804020;
    a.m_furtherValue = 12.5;  // minimum span
    return a;
}

// The record's bytes from the given version on; older versions leave out later fields.
std::vector<uint8_t> SampleAxisBytes(uint8_t version) {
    CByteWriter out;
    out.PutU8(version);
    out.PutU8(3);
    out.PutU32(0x01020304);
    CStr(u"Pore Width").Write(out);
    PutFont(out, "Arial", 0x11, 0x22, 0x33);
    out.PutU8(0);
    out.PutU8(1);
    out.PutU8(0);
    out.PutF64(0.25);
    out.PutF64(750);
    PutFont(out, "Courier New", 0xA1, 0xB2, 0xC3);
    out.PutU8(1);
    out.PutU8(2);
    // The minor grid byte sits in the middle of the record, before the colour, so an older record
    // is not just a shorter copy of a newer one. Version 2 is 8 bytes longer than version 1
    // because of the span at the end, and version 3 adds this one byte.
    if (version >= 3) out.PutU8(1);
    out.PutU32(0x00804020);
    if (version >= 2) out.PutF64(12.5);
    return out.Bytes();
}

}  // namespace

TEST(GraphStyleRecords, AnAxisIsStoredByteForByteAndReadsBackWhole) {
    const CRSGraphAxisData a = SampleAxis();
    CByteWriter out;
    a.Write(out);
    // Compared with bytes put together by hand, not only read back: a mistake made alike in
    // Write() and Read() would survive a round trip. It also fixes 3 as the version that is
    // written.
    ASSERT_EQ(out.Bytes(), SampleAxisBytes(3));

    CRSGraphAxisData b;
    CByteReader in(out.Bytes());
    ASSERT_TRUE(b.Read(in));
    EXPECT_EQ(b.m_position, 3);
    EXPECT_EQ(b.m_id, 0x01020304);
    EXPECT_EQ(b.m_title, CStr(u"Pore Width"));
    EXPECT_EQ(b.m_titleFont, a.m_titleFont);
    EXPECT_EQ(b.m_tickFont.m_red, 0xA1);
    EXPECT_EQ(b.m_tickFont.m_green, 0xB2);
    EXPECT_EQ(b.m_tickFont.m_blue, 0xC3);
    EXPECT_EQ(b.m_tickFont, a.m_tickFont);
    EXPECT_EQ(std::memcmp(b.m_options, a.m_options, 3), 0);
    EXPECT_EQ(b.m_storedMin, 0.25);
    EXPECT_EQ(b.m_storedMax, 750);
    EXPECT_EQ(std::memcmp(b.m_furtherBytes, a.m_furtherBytes, 3), 0);
    EXPECT_EQ(b.m_furtherNumber, 0x00804020);
    EXPECT_EQ(b.m_furtherValue, 12.5);
    CByteWriter again;
    b.Write(again);
    EXPECT_EQ(again.Bytes(), out.Bytes());
}

TEST(GraphStyleRecords, OlderAxisVersionsReadWithoutTheFieldsTheyLack) {
    struct SCase {
        uint8_t version;
        uint8_t minorGrid;
        // What a reader must end up with. A field that the version lacks reads as 0: version 1 has
        // neither, version 2 has only the span.
        double span;
    } cases[] = {{1, 0, 0}, {2, 0, 12.5}, {3, 1, 12.5}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> bytes = SampleAxisBytes(c.version);
        CRSGraphAxisData b;
        CByteReader in(bytes);
        ASSERT_TRUE(b.Read(in)) << int(c.version);
        EXPECT_EQ(b.m_furtherBytes[1], 2) << int(c.version);
        EXPECT_EQ(b.m_furtherBytes[2], c.minorGrid) << int(c.version);
        EXPECT_EQ(b.m_furtherNumber, 0x00804020) << int(c.version);
        EXPECT_EQ(b.m_furtherValue, c.span) << int(c.version);
        EXPECT_FALSE(in.Has(1)) << "the whole record is read";
    }
    for (uint8_t bad : {0, 4, 255}) {
        std::vector<uint8_t> bytes = SampleAxisBytes(3);
        // Everything after the first byte remains a valid version 3 record, so the version alone
        // causes the refusal.
        bytes[0] = bad;
        CRSGraphAxisData b;
        CByteReader in(bytes);
        EXPECT_FALSE(b.Read(in)) << int(bad);
    }
    // Cut anywhere, the record does not read.
    const std::vector<uint8_t> whole = SampleAxisBytes(3);
    // Tries each length from 0 to one byte short of the whole, so the reader has to notice the end
    // inside every field, including the title and both fonts.
    for (size_t n = 0; n < whole.size(); ++n) {
        CRSGraphAxisData b;
        CByteReader in(whole.data(), n);
        EXPECT_FALSE(b.Read(in)) << n;
    }
}

TEST(GraphStyleRecords, OverlaysOfEveryVersionGiveTheirLine) {
    // Version 3: the polynomial curve in its own stream form.
    CRSGraphOverlayData o;
    o.m_kind = CRSGraphOverlayData::kValue;
    // The constant comes first, then the slope: 1 + 4x, which is 9 at x = 2 when the record has
    // been read back.
    o.m_curve = qvx::CNumPolyCurve(qvx::CNumPolynomial::CNumPolynomialLinear(1, 4));
    o.m_value = 0.35;
    o.m_shown = 0;
    o.m_color = 0x00FF00;
    o.m_styleNumber = 2;
    o.m_xAxis = 7;
    o.m_yAxis = 8;
    CByteWriter out;
    o.Write(out);
    CByteWriter want;
    want.PutU8(3);
    want.PutU16(1);
    // The curve writes itself into the expected bytes, so this checks its place in the record and
    // not its own layout. The Evaluate() call below covers its content.
    o.m_curve.Write(want);
    want.PutF64(0.35);
    want.PutU8(0);
    want.PutU32(0x00FF00);
    want.PutU32(2);
    want.PutU32(7);
    want.PutU32(8);
    EXPECT_EQ(out.Bytes(), want.Bytes());
    CRSGraphOverlayData back;
    CByteReader in(out.Bytes());
    ASSERT_TRUE(back.Read(in));
    EXPECT_EQ(back.m_kind, CRSGraphOverlayData::kValue);
    EXPECT_DOUBLE_EQ(back.m_curve.Evaluate(2), 9);
    EXPECT_EQ(back.m_value, 0.35);
    EXPECT_EQ(back.m_shown, 0);
    EXPECT_EQ(back.m_color, 0x00FF00);
    EXPECT_EQ(back.m_styleNumber, 2);
    EXPECT_EQ(back.m_xAxis, 7);
    EXPECT_EQ(back.m_yAxis, 8);

    // Versions 1 and 2 keep slope, then intercept: 2 and 3 draw 3 + 2x.
    for (uint8_t version : {1, 2}) {
        CByteWriter old;
        old.PutU8(version);
        // Version 1 has neither the kind nor the extra value further down, and reads as a plain
        // line.
        if (version == 2) old.PutU16(0);
        // The slope comes first here, the opposite of the constructor used above. With slope 2 and
        // intercept 3 the line gives 3 at x = 0 and 2 * 10 + 3 = 23 at x = 10; swapped, it would
        // give 2 and 32.
        old.PutF64(2);
        old.PutF64(3);
        if (version == 2) old.PutF64(0);
        old.PutU8(1);
        old.PutU32(0xFF);
        old.PutU32(0);
        old.PutU32(1);
        old.PutU32(2);
        CRSGraphOverlayData line;
        CByteReader r(old.Bytes());
        ASSERT_TRUE(line.Read(r)) << int(version);
        EXPECT_EQ(line.m_kind, CRSGraphOverlayData::kLine);
        EXPECT_DOUBLE_EQ(line.m_curve.Evaluate(0), 3) << int(version);
        EXPECT_DOUBLE_EQ(line.m_curve.Evaluate(10), 23) << int(version);
        EXPECT_EQ(line.m_yAxis, 2);
        EXPECT_FALSE(r.Has(1));
    }
    CByteWriter bad;
    bad.PutU8(4);
    bad.PutZeros(64);
    CRSGraphOverlayData line;
    CByteReader r(bad.Bytes());
    EXPECT_FALSE(line.Read(r));
}

TEST(GraphStyleRecords, SurfacesKeepTheirAxesColumnsAndDepthColumn) {
    CRSGraphSurfaceData s;
    s.m_settings[0] = 1;
    s.m_settings[1] = 2;
    s.m_settings[2] = 3;
    s.m_settings[3] = 40;  // x column
    s.m_furtherColumnId = 41;
    s.m_columnIds = {50, 51, 52};
    CByteWriter out;
    s.Write(out);
    CByteWriter want;
    want.PutU8(2);
    // The four settings are followed directly by the depth column 41, then by a 2-byte count and
    // the ids.
    for (uint32_t v : {1u, 2u, 3u, 40u, 41u}) want.PutU32(v);
    want.PutU16(3);
    for (uint32_t v : {50u, 51u, 52u}) want.PutU32(v);
    EXPECT_EQ(out.Bytes(), want.Bytes());

    // Count 0: no ids either way.
    CRSGraphSurfaceData none;
    CByteWriter empty;
    none.Write(empty);
    // One version byte, five 4-byte numbers and the 2-byte count: 23 bytes, with nothing after the
    // count.
    EXPECT_EQ(empty.Bytes().size(), 1u + 5 * 4 + 2);
    CRSGraphSurfaceData back;
    // Filled beforehand, so that Read() has to clear old ids and cannot pass by leaving the list
    // alone. The depth column of 99 further down does the same for version 1.
    back.m_columnIds = {9, 9};
    CByteReader in(empty.Bytes());
    ASSERT_TRUE(back.Read(in));
    EXPECT_TRUE(back.m_columnIds.empty());

    // Version 1 has no depth column.
    CByteWriter v1;
    v1.PutU8(1);
    for (uint32_t v : {1u, 2u, 3u, 40u}) v1.PutU32(v);
    v1.PutU16(1);
    v1.PutU32(50);
    CRSGraphSurfaceData old;
    old.m_furtherColumnId = 99;
    CByteReader r(v1.Bytes());
    ASSERT_TRUE(old.Read(r));
    EXPECT_EQ(old.m_furtherColumnId, 0);
    EXPECT_EQ(old.m_columnIds, std::vector<int32_t>{50});

    // A count larger than the bytes left does not read.
    CByteWriter cut;
    cut.PutU8(2);
    cut.PutZeros(20);
    // 1000 ids would need 4000 bytes, but only the 4 of a single id follow.
    cut.PutU16(1000);
    cut.PutU32(1);
    CRSGraphSurfaceData bad;
    CByteReader rc(cut.Bytes());
    EXPECT_FALSE(bad.Read(rc));
}

TEST(GraphStyleRecords, TheLegendTravelsWithItsGraph) {
    CReportGraphData g;
    g.AddAxis(0, 1, CStr(u"x"));
    g.SetLegendMode(4);
    g.m_legendFont = OwnFont("Tahoma", 1, 2, 3);
    CByteWriter out;
    g.WriteBinary(out);
    CReportGraphData back;
    CByteReader in(out.Bytes());
    ASSERT_TRUE(back.ReadBinary(in));
    EXPECT_EQ(back.GetLegendMode(), 4);
    EXPECT_EQ(back.m_legendFont, g.m_legendFont);
    // The legend record's version is its last 53 bytes' first.
    std::vector<uint8_t> bytes = out.Bytes();
    // Needed before the subtraction below, which would wrap around on a shorter buffer.
    ASSERT_GE(bytes.size(), 53u);
    EXPECT_EQ(bytes[bytes.size() - 53], 1);
    // Only the legend's version changes, from 1 to 2, yet the whole graph must be refused and not
    // just its legend.
    bytes[bytes.size() - 53] = 2;
    CReportGraphData refused;
    CByteReader bad(bytes);
    EXPECT_FALSE(refused.ReadBinary(bad));
}
