// The unit-configuration report: title block without a serial number, the dated header and one
// aligned line per entry.
#include "controller/unit_configuration_report.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sstream>

#include "controller/setup_options.h"

namespace {

// A closing line end adds no empty entry, but blank lines inside the text are kept, so an index
// here is the line's place in the report.
std::vector<std::string> ConfigLines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Centres on column 37, with half the length rounded down: "Unit Configuration" has 18 characters
// and gets 37 - 9 = 28 blanks. The text may have at most 75 characters, since the subtraction is
// unsigned.
std::string ConfigCentred(const std::string& t) {
    return std::string(37 - t.size() / 2, ' ') + t;
}

class UnitConfigurationReport : public ::testing::Test {
protected:
    void SetUp() override {
        // The report prints local time, so the zone must be fixed, and tzset() must make the C
        // library take it up, before anything is printed.
        setenv("TZ", "UTC", 1);
        tzset();
        SSetupOptions::ResetInstance();
        SSystemOptions::s_sGlobals.cInstrumentID.SetValue("LAB-7");
    }
    void TearDown() override { SSetupOptions::ResetInstance(); }
    // The time is passed in, so the dated line is the same on every run.
    std::string Print(const std::vector<SUnitConfigurationItem>& entries, bool continuous) {
        std::ostringstream os;
        // 1700000000 s is 22:13:20 on 14 November 2023, UTC.
        CUnitConfigurationReport(entries, 1700000000).Print(os, continuous);
        return os.str();
    }
};

TEST_F(UnitConfigurationReport, ValuesShareOneColumnAndATimeJoinsItsValue) {
    const std::vector<SUnitConfigurationItem> entries = {
        {NNamedValues::EValue(4600), "10.0.0.5"},
        {NNamedValues::EValue(4604), "0.12 mmHg\n12:00:00 01/02/24"},
        {NNamedValues::EValue(4605), "a\nb\nc"},
    };
    const std::string text = Print(entries, true);
    const std::vector<std::string> lines = ConfigLines(text);
    // Nine heading lines, one line each for the first two entries and two for the third. The
    // assertion stops the test before a missing line is indexed.
    ASSERT_EQ(lines.size(), 13u) << text;
    EXPECT_EQ(lines[0], ConfigCentred(NNamedValues::ProductString()));
    EXPECT_EQ(lines[1], ConfigCentred("Instrument ID: LAB-7"));
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], ConfigCentred("Unit Configuration"));
    EXPECT_EQ(lines[5], ConfigCentred("14/11/23  22:13:20"));
    for (int i : {4, 6, 7, 8}) EXPECT_EQ(lines[static_cast<size_t>(i)], "") << i;
    // Aligned on the label's colon (the longest, "Sample Offset:", ends in column 14); the
    // value column starts two columns later with the added ": ".
    EXPECT_EQ(lines[9], "IP Address:    : 10.0.0.5");
    EXPECT_EQ(lines[10], "Sample Offset: : 0.12 mmHg, 12:00:00 01/02/24");
    EXPECT_EQ(lines[11], "Sample Slope:  : a, b");
    // Only the first line end in a value becomes ", ". The next one starts a new line, indented to
    // the column of the added colon.
    EXPECT_EQ(lines[12], std::string(15, ' ') + "c");
    EXPECT_EQ(text.find('\f'), std::string::npos);
}

TEST_F(UnitConfigurationReport, EmptyListAndPagedLayout) {
    const std::vector<SUnitConfigurationItem> none;
    const std::string text = Print(none, true);
    const std::vector<std::string> lines = ConfigLines(text);
    ASSERT_EQ(lines.size(), 9u) << text;
    EXPECT_EQ(lines[3], ConfigCentred("Unit Configuration"));

    const std::string paged = Print(none, false);
    const std::vector<std::string> page = ConfigLines(paged);
    ASSERT_GT(page.size(), 5u);
    EXPECT_EQ(page[4], std::string(70, ' ') + "Page 1");
    EXPECT_EQ(page[5], ConfigCentred(NNamedValues::ProductString()));
    EXPECT_EQ(paged.back(), '\f');
    // Paging puts lines ahead of the title and a form feed at the end; from the title on, the text
    // equals the continuous one. The search includes the title's leading blanks, so the cut falls
    // at a line start.
    EXPECT_EQ(paged.substr(paged.find(page[5])), text + "\f");
}

}  // namespace
