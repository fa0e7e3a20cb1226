// The isotherm report's options taken over from the report settings of earlier programs' files:
// which outputs, branches and curves an old file selected, and its fixed axis ranges.
#include <gtest/gtest.h>

#include <cstring>

#include "desktop/report/report_options.h"
#include "desktop/reporttypes/isotherm/isotherm_report.h"
#include "desktop/sample/legacy_record.h"

namespace {

class OldIsoBytes {
public:
    // All bytes start as zero, so a test sets just the bytes it cares about and every other
    // setting reads as 0. The setters index the vector directly, so an offset must lie inside the
    // given size.
    explicit OldIsoBytes(size_t size) : m_bytes(size, 0) {}
    OldIsoBytes& U8(size_t at, uint8_t v) {
        m_bytes[at] = v;
        return *this;
    }
    // The low byte goes first: 0x100 at offset 8464 stores 0 there and 1 at 8465, which tells a
    // converter that reads the whole word from one that reads a single byte.
    OldIsoBytes& U16(size_t at, uint16_t v) {
        m_bytes[at] = static_cast<uint8_t>(v);
        m_bytes[at + 1] = static_cast<uint8_t>(v >> 8);
        return *this;
    }
    // Writes 16 bytes from the offset, in the order x low, x high, y low, y high. Ranges(48, ...)
    // therefore fills bytes 48 to 63 and leaves byte 64 to the next setter.
    OldIsoBytes& Ranges(size_t at, float x0, float x1, float y0, float y1) {
        const float v[] = {x0, x1, y0, y1};
        std::memcpy(&m_bytes[at], v, sizeof v);
        return *this;
    }
    CLegacyRecord Record() const { return CLegacyRecord(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

using OldIsoType = CIsothermReportType;

// Every output and both curve flags set, so a conversion shows what it clears.
void SetEverything(CIsothermReportType& iso) {
    // Outputs and the fifth plot flag start at 1, while branches, curve flags and automatic axes
    // start at 0. A conversion thus has to change a value in either direction before a test can
    // see it.
    iso.reportOutputs = {1, 1, 1, 1, 1, 1};
    iso.isothermBranches = {0, 0};
    for (qvx::CPlotData& p : iso.plotOptions) {
        p.m_showFirst = p.m_showSecond = 0;
        p.m_xAuto = p.m_yAuto = 0;
        p.m_fifth = 1;
    }
}

TEST(OldIsoSettings, TheFirstLayoutSelectsTheTableAndTheLinearPlotByItsWord) {
    for (uint16_t word : {0, 1, 0x100}) {
        CIsothermReportType iso;
        SetEverything(iso);
        CStr messages;
        iso.CreateOldConverter()->ConvertLayout1(messages,
                                                 OldIsoBytes(19604).U16(8464, word).Record());
        // Slot 0 is expected on even for word 0 and slot 2 off for every word. Slots 3 to 5 still
        // hold the ones from SetEverything, so this layout must leave them alone.
        EXPECT_EQ(iso.reportOutputs, (std::array<uint16_t, 6>{1, word != 0, 0, 1, 1, 1}))
            << "word " << word;
        EXPECT_EQ(iso.isothermBranches, (std::array<uint16_t, 2>{1, 1}));
        const qvx::CPlotData& p = iso.plotOptions[0];
        // The four flags were zeroed beforehand and count as 0 or 1, so a sum of 4 means that each
        // one was switched on.
        EXPECT_EQ(p.m_showFirst + p.m_showSecond + p.m_xAuto + p.m_yAuto, 4);
        EXPECT_EQ(p.m_fifth, 0) << "the overlay flag is cleared";
        EXPECT_EQ(iso.plotOptions[1].m_fifth, 1) << "the other plots keep theirs";
        EXPECT_TRUE(messages.IsEmpty());
    }
}

TEST(OldIsoSettings, TheSecondLayoutGivesBothRelativePlotsTheSameAxes) {
    CIsothermReportType iso;
    SetEverything(iso);
    CStr messages;
    iso.CreateOldConverter()->ConvertLayout2(messages,
                                             OldIsoBytes(91)
                                                 .U8(36, 0xFF)  // signed: widened to 0xFFFF
                                                 .U8(37, 1)
                                                 .U8(47, 0)
                                                 .Ranges(48, 0.05f, 0.3f, 0, 0)
                                                 .U8(64, 1)
                                                 .Record(),
                                             CStr(u"N2"));
    // Slot 2 is on because byte 47 is zero, and slots 3 to 5 are cleared here, unlike in the first
    // layout.
    EXPECT_EQ(iso.reportOutputs, (std::array<uint16_t, 6>{0xFFFF, 1, 1, 0, 0, 0}));
    EXPECT_EQ(iso.isothermBranches, (std::array<uint16_t, 2>{1, 0}));
    for (size_t i : {0u, 1u}) {
        const qvx::CPlotData& p = iso.plotOptions[i];
        EXPECT_EQ(p.m_xAuto, 0) << "plot " << i;
        // The record holds floats, so the expected value is the float literal widened to double;
        // 0.05 written as a double would differ from it in the later digits.
        EXPECT_DOUBLE_EQ(p.m_xMin, 0.05f);
        EXPECT_DOUBLE_EQ(p.m_xMax, 0.3f);
        EXPECT_EQ(p.m_yAuto, 1) << "a pair of zeros scales the axis";
    }
    EXPECT_EQ(iso.plotOptions[0].m_showFirst, 0);
    EXPECT_EQ(iso.plotOptions[0].m_showSecond, 1);
    EXPECT_EQ(iso.plotOptions[0].m_fifth, 0);

    // The same report is converted again from a record that is zero except for byte 47, so slot 2,
    // set by the first conversion, has to be cleared by this one.
    iso.CreateOldConverter()->ConvertLayout2(messages, OldIsoBytes(91).U8(47, 3).Record(),
                                             CStr(u"N2"));
    EXPECT_EQ(iso.reportOutputs[OldIsoType::kLogRelative], 0)
        << "a nonzero byte 47 drops the log plot";
}

TEST(OldIsoSettings, TheThirdLayoutTakesBranchesAndCurvesFromTheirBytes) {
    struct SCase {
        uint8_t byte;
        uint16_t first, second;
    };
    // The branch byte (adsorption, desorption) and the plot-style byte (first, second curve)
    // share their coding, mirrored.
    const SCase branches[] = {{0, 1, 0}, {1, 0, 1}, {2, 1, 1}, {3, 0, 0}, {200, 0, 0}};
    // Byte 0 means both curves here but adsorption alone in the branch byte, and 2 means the first
    // curve here but both branches there. Values past the coding, such as 200 and 255, select
    // neither.
    const SCase styles[] = {{0, 1, 1}, {1, 0, 1}, {2, 1, 0}, {3, 0, 0}, {255, 0, 0}};
    for (const SCase& c : branches) {
        CIsothermReportType iso;
        SetEverything(iso);
        CStr messages;
        iso.CreateOldConverter()->ConvertLayout3(
            messages, OldIsoBytes(72).U8(25, 1).U8(50, c.byte).Record(), CStr(u"N2"));
        EXPECT_EQ(iso.isothermBranches, (std::array<uint16_t, 2>{c.first, c.second}))
            << "branch byte " << int(c.byte);
        EXPECT_EQ(iso.reportOutputs, (std::array<uint16_t, 6>{1, 0, 0, 0, 0, 0}));
    }
    for (const SCase& c : styles) {
        CIsothermReportType iso;
        CStr messages;
        // The x pair is 0 and 0, which asks for an automatic axis, while 2 to 9 fixes the y axis.
        iso.CreateOldConverter()->ConvertLayout3(
            messages, OldIsoBytes(72).U8(51, c.byte).Ranges(34, 0, 0, 2, 9).Record(), CStr(u"N2"));
        EXPECT_EQ(iso.plotOptions[0].m_showFirst, c.first) << "style byte " << int(c.byte);
        EXPECT_EQ(iso.plotOptions[0].m_showSecond, c.second) << "style byte " << int(c.byte);
        EXPECT_EQ(iso.plotOptions[0].m_xAuto, 1);
        EXPECT_EQ(iso.plotOptions[0].m_yAuto, 0);
        EXPECT_DOUBLE_EQ(iso.plotOptions[0].m_yMax, 9);
    }
}

TEST(OldIsoSettings, AnImportedFileReachesTheIsothermReportThroughTheReportOptions) {
    CReportOptionsBase options;
    // The report moves into the options, so the test goes on looking at it through the returned
    // pointer.
    auto* iso = static_cast<CIsothermReportType*>(
        options.AddReportType(std::make_unique<CIsothermReportType>(), false));
    SetEverything(*iso);
    CStr messages;
    ASSERT_TRUE(options.ImportOldLayout3(
        messages, CStr(u"Old"), OldIsoBytes(72).U8(25, 1).U8(50, 2).Record(), CStr(u"N2")));
    EXPECT_TRUE(options.IsSelected(kCodeIsotherm)) << "byte 25 selects the isotherm report";
    EXPECT_EQ(iso->isothermBranches, (std::array<uint16_t, 2>{1, 1}));
    EXPECT_EQ(iso->reportOutputs[OldIsoType::kLinearAbsolute], 0);
}

}  // namespace
