// The isotherm report's settings taken from old sample layouts and from an older instrument
// family's record: which outputs, branches, curve styles and axis ranges each byte gives, and
// what the converters leave alone.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "desktop/report/report_options.h"
#include "desktop/reporttypes/isotherm/isotherm_report.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/langmuir_report.h"
#include "desktop/sample/legacy_record.h"

namespace {

// A zeroed old record of `size` bytes with the given bytes set.
CLegacyRecord OldIsoRecord(size_t size, std::initializer_list<std::pair<size_t, uint8_t>> bytes) {
    std::vector<uint8_t> b(size, 0);
    // The bounds-checked at() throws when an offset lies past `size`, so a wrong offset in a test
    // ends it instead of writing outside the buffer.
    for (const auto& [at, v] : bytes) b.at(at) = v;
    return CLegacyRecord(std::move(b));
}

// Writes the x pair and then the y pair as four consecutive 32-bit floats, 16 bytes in all from
// `at`. A caller must leave those bytes free of other settings: from 48 they run to 63, from 34 to
// 49.
void PutOldIsoRanges(CLegacyRecord& r, size_t at, float x0, float x1, float y0, float y1) {
    r.SetF32(at, x0);
    r.SetF32(at + 4, x1);
    r.SetF32(at + 8, y0);
    r.SetF32(at + 12, y1);
}

}  // namespace

TEST(IsothermOldSettings, TheFirstLayoutDrawsTheTableAndTheLinearPlotByItsWord) {
    // 0x100 has a zero low byte, so it tells a test of the whole 16-bit word from a test of its
    // first byte alone.
    for (uint16_t word : {0, 1, 0x100}) {
        CIsothermReportType iso;
        // The table, the logarithmic plot, the branches and the plot flags set below start
        // opposite to the values expected, so they pass only if the converter writes them. The
        // linear absolute plot starts at 1 and must stay there.
        iso.reportOutputs = {0, 0, 1, 1, 1, 1};
        iso.plotOptions[0].m_xAuto = 0;
        iso.plotOptions[0].m_showFirst = 0;
        iso.plotOptions[0].m_fifth = 1;
        iso.isothermBranches = {0, 0};
        CLegacyRecord r = OldIsoRecord(9000, {});
        r.SetU16(8464, word);
        CStr messages;
        iso.CreateOldConverter()->ConvertLayout1(messages, r);
        EXPECT_EQ(iso.reportOutputs[CIsothermReportType::kTabular], 1);
        EXPECT_EQ(iso.reportOutputs[CIsothermReportType::kLinearRelative], word != 0 ? 1 : 0)
            << word;
        EXPECT_EQ(iso.reportOutputs[CIsothermReportType::kLogRelative], 0);
        EXPECT_EQ(iso.reportOutputs[CIsothermReportType::kLinearAbsolute], 1)
            << "outputs the layout does not name keep their values";
        EXPECT_EQ(iso.isothermBranches[0], 1);
        EXPECT_EQ(iso.isothermBranches[1], 1);
        const qvx::CPlotData& p = iso.plotOptions[0];
        // With flags of 0 or 1 the sum is 4 only when all four are set.
        EXPECT_EQ(p.m_showFirst + p.m_showSecond + p.m_xAuto + p.m_yAuto, 4);
        EXPECT_EQ(p.m_fifth, 0);
    }
}

TEST(IsothermOldSettings, TheSecondLayoutGivesBothRelativePlotsTheSameRanges) {
    CIsothermReportType iso;
    // Each of the six outputs starts opposite to its expected value, so the converter has to write
    // the whole array.
    iso.reportOutputs = {0, 0, 0, 1, 1, 1};
    // Byte 47 of 0: the logarithmic plot too; plot style 1: the second curve style only.
    CLegacyRecord r = OldIsoRecord(200, {{36, 1}, {37, 1}, {47, 0}, {64, 1}});
    // The four floats fill bytes 48 to 63, just short of the style byte at 64. The x pair is a
    // real range, while the y pair is zero and so leaves that axis automatic.
    PutOldIsoRanges(r, 48, 0.05f, 0.35f, 0, 0);
    CStr messages;
    iso.CreateOldConverter()->ConvertLayout2(messages, r, CStr(u"N2"));
    const std::array<uint16_t, 6> expected{1, 1, 1, 0, 0, 0};
    EXPECT_EQ(iso.reportOutputs, expected);
    EXPECT_EQ(iso.isothermBranches[0], 1);
    EXPECT_EQ(iso.isothermBranches[1], 0);
    for (size_t i : {0u, 1u}) {
        const qvx::CPlotData& p = iso.plotOptions[i];
        EXPECT_EQ(p.m_xAuto, 0) << i;
        // The record holds single precision, and 0.05f widened to double is not 0.05, so the
        // limits are compared as floats.
        EXPECT_FLOAT_EQ(static_cast<float>(p.m_xMin), 0.05f) << i;
        EXPECT_FLOAT_EQ(static_cast<float>(p.m_xMax), 0.35f) << i;
        EXPECT_EQ(p.m_yAuto, 1) << "a zero pair scales the axis itself";
    }
    EXPECT_EQ(iso.plotOptions[0].m_showFirst, 0);
    EXPECT_EQ(iso.plotOptions[0].m_showSecond, 1);

    // A byte 47 that is set leaves the logarithmic plot out; a signed byte of -1 is a set flag.
    r = OldIsoRecord(200, {{36, 0xFF}, {37, 1}, {47, 1}, {64, 1}});
    // Converts into the same report, where the logarithmic plot is still on from the first record,
    // so the 0 below shows that the converter turns it off.
    iso.CreateOldConverter()->ConvertLayout2(messages, r, CStr(u"N2"));
    EXPECT_EQ(iso.reportOutputs[CIsothermReportType::kLogRelative], 0);
    EXPECT_NE(iso.reportOutputs[CIsothermReportType::kTabular], 0);
}

// The two bytes are coded differently. Branch 0 is adsorption only, 1 desorption only and 2 both;
// style 0 is both curve styles, 1 the second only and 2 the first only. With 3 or 0xFF neither
// member of the pair is on.
TEST(IsothermOldSettings, TheThirdLayoutsBranchAndStyleBytes) {
    struct SCase {
        uint8_t branch, style;
        uint16_t adsorption, desorption, first, second;
    } cases[] = {
        {0, 0, 1, 0, 1, 1}, {1, 1, 0, 1, 0, 1},       {2, 2, 1, 1, 1, 0},
        {3, 3, 0, 0, 0, 0}, {0xFF, 0xFF, 0, 0, 0, 0},
    };
    for (const SCase& c : cases) {
        CIsothermReportType iso;
        CLegacyRecord r = OldIsoRecord(120, {{25, 1}, {26, 0}, {50, c.branch}, {51, c.style}});
        // The ranges take bytes 34 to 49, right before the branch byte at 50. Here x is the zero
        // pair and stays automatic, while y is fixed at 10 to 250.
        PutOldIsoRanges(r, 34, 0, 0, 10, 250);
        CStr messages;
        iso.CreateOldConverter()->ConvertLayout3(messages, r, CStr(u"N2"));
        EXPECT_EQ(iso.isothermBranches[0], c.adsorption) << int(c.branch);
        EXPECT_EQ(iso.isothermBranches[1], c.desorption) << int(c.branch);
        EXPECT_EQ(iso.plotOptions[0].m_showFirst, c.first) << int(c.style);
        EXPECT_EQ(iso.plotOptions[0].m_showSecond, c.second) << int(c.style);
        const std::array<uint16_t, 6> outputs{1, 0, 0, 0, 0, 0};
        EXPECT_EQ(iso.reportOutputs, outputs);
        EXPECT_EQ(iso.plotOptions[0].m_xAuto, 1);
        EXPECT_EQ(iso.plotOptions[0].m_yAuto, 0);
        EXPECT_DOUBLE_EQ(iso.plotOptions[0].m_yMax, 250);
        EXPECT_EQ(iso.plotOptions[1].m_yAuto, 1) << "the third layout ranges the linear plot only";
    }
}

TEST(IsothermOldSettings, AnOlderFamilyWithoutRelativePressuresShowsAbsolutePressures) {
    CIsothermReportType iso;
    iso.tabularOptions = {1, 1, 1};
    // The reverse of the outputs expected for 0, so each entry has to change.
    iso.reportOutputs = {0, 1, 1, 0, 0, 1};
    iso.ApplyOldFamilyDefaults(0);
    const std::array<uint16_t, 6> outputs{1, 0, 0, 1, 1, 0};
    EXPECT_EQ(iso.reportOutputs, outputs);
    const std::array<uint16_t, 3> noColumns{0, 0, 0};
    EXPECT_EQ(iso.tabularOptions, noColumns);
    EXPECT_EQ(iso.interactivePlotType, CIsothermReportType::kAbsolutePressure);
    // The second call works on the result of the first: the two relative plots go from 0 back to 1
    // and the other outputs stay as they were.
    iso.ApplyOldFamilyDefaults(1);
    const std::array<uint16_t, 6> relative{1, 1, 1, 1, 1, 0};
    EXPECT_EQ(iso.reportOutputs, relative);
    EXPECT_EQ(iso.interactivePlotType, CIsothermReportType::kRelativePressure);
}

TEST(IsothermOldSettings, TheReportOptionsImportReachesTheIsothermReport) {
    CReportOptionsBase options;
    // The options own the report; `iso` only points to it and is valid as long as `options` lives.
    auto* iso = static_cast<CIsothermReportType*>(
        options.AddReportType(std::make_unique<CIsothermReportType>(), true));
    iso->reportOutputs = {0, 0, 0, 0, 0, 0};
    // The same offsets as in the third layout's test: 25 the table, 26 the linear plot, and 50
    // with value 1 for desorption only.
    const CLegacyRecord r =
        OldIsoRecord(CReportOptionsBase::kOldLayout3Size, {{25, 1}, {26, 1}, {50, 1}});
    CStr messages;
    ASSERT_TRUE(options.ImportOldLayout3(messages, CStr(u"old"), r, CStr(u"N2")));
    EXPECT_TRUE(options.IsSelected(kCodeIsotherm));
    EXPECT_EQ(iso->reportOutputs[CIsothermReportType::kLinearRelative], 1);
    EXPECT_EQ(iso->isothermBranches[0], 0);
    EXPECT_EQ(iso->isothermBranches[1], 1);
}

TEST(IsothermOldSettings, AForeignFilesRecordSelectsTheIsothermBetAndLangmuirByItsRelativeByte) {
    // byte 472: whether the older family measured relative pressures; a record too short to hold
    // it counts as 0.
    const struct {
        size_t size;
        uint8_t relative;
        std::vector<uint16_t> selected;
        std::array<uint16_t, 6> outputs;
    } cases[] = {
        {473, 0, {102, 104}, {1, 0, 0, 1, 1, 0}},
        {473, 1, {102, 103, 104}, {1, 1, 1, 1, 1, 0}},
        {472, 1, {102, 104}, {1, 0, 0, 1, 1, 0}},
    };
    for (const auto& c : cases) {
        CReportOptionsBase options;
        auto* iso = static_cast<CIsothermReportType*>(
            options.AddReportType(std::make_unique<CIsothermReportType>(), false));
        options.AddReportType(std::make_unique<CBETReportType>(), false);
        options.AddReportType(std::make_unique<CLangmuirReportType>(), false);
        iso->reportOutputs = {0, 1, 1, 0, 0, 1};
        std::vector<uint8_t> bytes(c.size, 0);
        // A 472-byte record ends at byte 471, so the flag is written only into the 473-byte ones.
        // The last case's 1 therefore never reaches its record, and it expects the same result as
        // a flag of 0.
        if (c.size > CReportOptionsBase::kOldFamilyRelativeAt)
            bytes[CReportOptionsBase::kOldFamilyRelativeAt] = c.relative;
        options.ImportOldIsothermSettings(CLegacyRecord(std::move(bytes)));
        std::vector<uint16_t> selected;
        for (int i = 0; i < options.GetSelectedCount(); ++i)
            selected.push_back(options.GetSelectedCode(i));
        // Comparing the lists checks the order of the selected reports as well as their codes.
        EXPECT_EQ(selected, c.selected) << c.size << " " << int(c.relative);
        EXPECT_EQ(iso->reportOutputs, c.outputs) << c.size << " " << int(c.relative);
        // The number of selected reports stands for the flag as the import saw it. `c.relative`
        // would not do, being 1 in the short record's case, which must still give absolute
        // pressures.
        EXPECT_EQ(iso->interactivePlotType, c.selected.size() == 3
                                                ? CIsothermReportType::kRelativePressure
                                                : CIsothermReportType::kAbsolutePressure);
    }
}
