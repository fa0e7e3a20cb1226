/*
 * Checks that doubles written to XML parse back to the identical value, that four legacy record
 * layouts become lists of report codes, and that the report catalogue is complete whether or not
 * default sample files can be read. The record tests set bytes at fixed offsets in zeroed buffers
 * and compare whole lists, so the order of the codes counts as well. The catalogue tests pass a
 * fake maker that notes type names instead of building reports.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "desktop/conditions/report_options.h"
#include "desktop/sample/report_list.h"

namespace {

TEST(XmlFloat, WritesTheShortestTextThatReadsBackExactly) {
    const double values[] = {6.0, 1.0 / 3.0, 0.1, 1e-9, 123456789.123456789, -2.5e-300, 0.0};
    pugi::xml_document doc;
    for (double v : values) {
        pugi::xml_node n = WriteXmlFloat(doc, "insideDiameterOfTube", v);
        EXPECT_STREQ(n.attribute("type").value(), "float");
        const char* text = n.attribute("value").value();
        // Compared exactly, not within a tolerance: a text one digit too short could parse to a
        // neighbouring double.
        EXPECT_EQ(std::strtod(text, nullptr), v) << text;
    }
    EXPECT_EQ(FormatRoundTripFloat(6.0), "6");
    EXPECT_EQ(FormatRoundTripFloat(1.0 / 3.0), "0.3333333333333333");
}

// One selection object serves all four forms, so each call must replace what the last one left:
// form B sets the flag, and form C expects it false again.
TEST(LegacyReportSelection, FormsSelectTheirCodes) {
    SLegacyReportSelection s;
    std::vector<uint8_t> a(8400, 0);
    ASSERT_TRUE(SelectFromLegacyRecordA(a, s));
    EXPECT_EQ(s.codes, (std::vector<uint16_t>{102, 100}));
    // Three bytes are set but two codes join, 103 and 107, and both land between 102 and 100
    // rather than at the end.
    a[8296] = 1;
    a[8349] = 1;
    a[8372] = 2;
    ASSERT_TRUE(SelectFromLegacyRecordA(a, s));
    EXPECT_EQ(s.codes, (std::vector<uint16_t>{102, 103, 107, 100}));

    std::vector<uint8_t> b(100, 0);
    // The zero-filled buffer supplies the terminator after these nine characters.
    std::memcpy(b.data(), "Old title", 9);
    b[25] = 1;
    const float factor = 0.75f;
    std::memcpy(b.data() + 26, &factor, 4);
    b[37] = 1;
    b[38] = 1;
    b[90] = 1;  // Langmuir, not BET
    b[43] = 1;
    ASSERT_TRUE(SelectFromLegacyRecordB(b, s));
    EXPECT_EQ(s.codes, (std::vector<uint16_t>{102, 104, 100}));
    EXPECT_EQ(s.description, CStr(u"Old title"));
    EXPECT_TRUE(s.flag);
    // 0.75 has an exact binary form, so widening the float to double loses nothing and equality
    // holds.
    EXPECT_EQ(s.factor, 0.75);

    std::vector<uint8_t> c(80, 0);
    c[27] = 1;
    c[52] = 1;
    c[30] = 1;
    ASSERT_TRUE(SelectFromLegacyRecordC(c, s));
    EXPECT_EQ(s.codes, (std::vector<uint16_t>{103, 107}));
    EXPECT_FALSE(s.flag);

    std::vector<uint8_t> d(480, 0);
    ASSERT_TRUE(SelectFromLegacyRecordD(d, s));
    EXPECT_EQ(s.codes, (std::vector<uint16_t>{102, 104}));
}

TEST(LegacyReportSelection, ShortRecordsAreNotReadPastTheirEnd) {
    SLegacyReportSelection s;
    // The fill of ones would select options if a reader ignored the length. Size 8372 ends at
    // index 8371, one short of the byte at 8372 that form A uses; size 90 likewise just misses
    // offset 90 of form B.
    EXPECT_FALSE(SelectFromLegacyRecordA(std::vector<uint8_t>(8372, 1), s));
    EXPECT_FALSE(SelectFromLegacyRecordB(std::vector<uint8_t>(90, 1), s));
    EXPECT_FALSE(SelectFromLegacyRecordC(std::vector<uint8_t>(71, 1), s));
    EXPECT_FALSE(SelectFromLegacyRecordD(std::vector<uint8_t>(472, 1), s));
    EXPECT_TRUE(s.codes.empty());
}

class CFakeMaker : public IReportTypeMaker {
public:
    bool defaultFileReadable = true;
    std::vector<std::string> fromFile, fromDefaults;
    bool AppendFromDefaultSample(const SReportCatalogueEntry& e) override {
        if (defaultFileReadable) fromFile.push_back(e.typeName);
        // Returning false is what sends the builder on to AppendWithBuiltInDefaults for the same
        // entry.
        return defaultFileReadable;
    }
    void AppendWithBuiltInDefaults(const SReportCatalogueEntry& e) override {
        fromDefaults.push_back(e.typeName);
    }
};

TEST(ReportCatalogue, BuildsEveryTypeInOrder) {
    CFakeMaker maker;
    int warnings = 0;
    SReportCatalogueResult r =
        BuildSampleReportCatalogue(maker, false, [&](const CStr&) { ++warnings; });
    EXPECT_EQ(r.count, 24u);
    EXPECT_EQ(r.fromBuiltInDefaults, 0u);
    EXPECT_EQ(warnings, 0);
    EXPECT_EQ(maker.fromFile.front(), "CSummaryReportType");
    EXPECT_EQ(maker.fromFile.back(), "CManuIsothermReport");

    CFakeMaker without;
    r = BuildSampleReportCatalogue(without, true, nullptr);
    EXPECT_EQ(r.count, 23u) << "no user-defined report while option flag 14 is set";
    for (const auto& name : without.fromFile) EXPECT_NE(name, "CUDRType");
}

TEST(ReportCatalogue, AMissingDefaultSampleFileFallsBackToBuiltInDefaultsAndWarnsOnce) {
    CFakeMaker maker;
    maker.defaultFileReadable = false;
    int warnings = 0;
    SReportCatalogueResult r =
        BuildSampleReportCatalogue(maker, false, [&](const CStr&) { ++warnings; });
    EXPECT_EQ(r.count, 24u) << "start-up still has every report type";
    EXPECT_EQ(r.fromBuiltInDefaults, 24u);
    EXPECT_EQ(maker.fromDefaults.size(), 24u);
    EXPECT_EQ(warnings, 1);
}

}  // namespace
