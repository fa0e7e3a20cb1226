// The one-dimensional statistics item over small recorded tables: the statistics and their
// texts, windows of the largest spread, durations, limits and the status they give, and the
// record read back.
#include "desktop/scripts/report/scr_rpt_1dstat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "desktop/report/report_model.h"
#include "desktop/report/report_table.h"
#include "desktop/scripts/report/scr_report_opt.h"
#include "desktop/scripts/sample/scr_collected_data.h"
#include "desktop/scripts/scr_anl_script.h"
#include "desktop/scripts/scr_library.h"

namespace {

// One block of (time in ms, value) points of one signal, as the analyzer sends it.
std::vector<uint8_t> Stat1DBlock(const std::vector<std::pair<uint32_t, float>>& points) {
    // The block is six 16-bit words followed by eight bytes for each point, a 32-bit time and a
    // 32-bit float. Only the fifth word varies: it carries the number of points, so the cast
    // limits a block to 65535 of them. Two points give 12 + 16 = 28 bytes.
    COutStream out;
    for (uint16_t w : {uint16_t{0}, uint16_t{1}, uint16_t{1}, uint16_t{0},
                       static_cast<uint16_t>(points.size()), uint16_t{0}})
        out.PutU16(w);
    for (const auto& [t, v] : points) {
        out.PutU32(t);
        out.PutF32(v);
    }
    return out.Take();
}

class ScrRpt1DStatTest : public ::testing::Test {
protected:
    // The script library with index 0 outlives a single test, so the signals are set only when it
    // holds none. The formatting and unit checks below depend on those signals being present.
    static void SetUpTestSuite() {
        SScrLibrary& library = GetScriptLibrary(0);
        if (library.GetSignalCount() == 0) SetAnalyzerSignals(library);
    }
    // Feeds the points through AddBlock and returns table 0 of the fixture's own data, so the
    // reference is good only while the fixture lives. A refused block is reported but does not
    // stop the test.
    CScrCollTableData& Record(const std::vector<std::pair<uint32_t, float>>& points) {
        const std::vector<uint8_t> block = Stat1DBlock(points);
        EXPECT_TRUE(data.AddBlock(block.data(), block.size()));
        return data.GetTable(0);
    }
    CScrCollectedData data{nullptr};
    CScrRecTable table{nullptr, 0, CStr(u"Continuous")};
    // Signal 1 is the one channel this table records. The tests select it to get results, and one
    // selects signal 7 to get the "not evaluated" case.
    void SetUp() override { table.Channels() = {1}; }
};

TEST_F(ScrRpt1DStatTest, StatisticsOfFourValues) {
    CScrCollTableData& points = Record({{0, 1}, {1000, 2}, {2000, 3}, {31000, 4}});
    CRunningStatistics stats;
    stats.Reset();
    double spread = 0;
    AccumulateTable1D(stats, 0, points, spread, 60);
    // In index order: mean 10 / 4; population standard deviation, as the squared deviations 2.25 +
    // 0.25 + 0.25 + 2.25 = 5 are divided by 4; their ratio; minimum; maximum; whole minutes, (31 +
    // 29) / 60 = 1; and the largest spread, 4 - 1. Other tests use the same indices into m_stats.
    const double expected[] = {2.5, std::sqrt(1.25), std::sqrt(1.25) / 2.5, 1, 4, 1, 3};
    for (uint16_t n = 0; n < 7; ++n) {
        // Starts false, so the check passes only if the call itself reports success.
        bool ok = false;
        EXPECT_NEAR(ComputeStatistic1D(n, stats, points, spread, ok), expected[n], 1e-12) << n;
        EXPECT_TRUE(ok);
    }
    // Starts true for the opposite reason: index 7 is one past the last statistic, and the call
    // must clear the flag as well as return 0.
    bool ok = true;
    EXPECT_EQ(ComputeStatistic1D(7, stats, points, spread, ok), 0);
    EXPECT_FALSE(ok);

    CScrRpt1DStat item(0);
    item.m_choice.signal = 1;
    EXPECT_EQ(item.FormatValue(std::sqrt(1.25) / 2.5, 2).ToUtf8(), "0.447214 (44.7214%)");
    EXPECT_EQ(item.FormatValue(2.5, 0).ToUtf8(),
              GetScriptLibrary(0).FormatSignalValue(1, 2.5).ToUtf8());
    struct SDecimals {
        const char* text;
        // Null means the decimals text is not accepted and the value falls back to the library's
        // own format for the signal.
        const char* shown;
    };
    // With "0" the value 2.5 is an exact tie and goes to the even digit, hence "2" and not "3".
    // Text that is not a number, and a count as large as 12, both take the fallback.
    for (const SDecimals& d : {SDecimals{"3", "2.500"}, SDecimals{"0", "2"},
                               SDecimals{"x", nullptr}, SDecimals{"12", nullptr}}) {
        item.m_stats[0].decimals = CStr::FromUtf8(d.text);
        const std::string shown =
            d.shown ? d.shown : GetScriptLibrary(0).FormatSignalValue(1, 2.5).ToUtf8();
        EXPECT_EQ(item.FormatValue(2.5, 0).ToUtf8(), shown) << d.text;
    }
}

TEST_F(ScrRpt1DStatTest, DurationRoundsFromTwentyNineSeconds) {
    struct SCase {
        // Milliseconds from the first point to the last, not a time stamp.
        uint32_t last;
        double minutes;
    };
    // 29 seconds are added and the rest of the division by 60 is dropped, so a minute counts once
    // 31 seconds of it have passed: 31.000 + 29 = 60 gives 1, 30.999 + 29 = 59.999 gives 0, and
    // 328.999 + 29 = 357.999 gives 5.
    for (const SCase& c : {SCase{31000, 1}, SCase{30999, 0}, SCase{60000 * 5 + 28999, 5}}) {
        CScrCollectedData recorded(nullptr);
        // The first point lies at 1000 ms, so a duration taken from the last time alone would be a
        // second too long and turn the 30999 case into 1.
        const std::vector<uint8_t> block = Stat1DBlock({{1000, 0}, {1000 + c.last, 0}});
        ASSERT_TRUE(recorded.AddBlock(block.data(), block.size()));
        EXPECT_EQ(GetTableMinutes(recorded.GetTable(0)), c.minutes) << c.last;
    }
}

TEST_F(ScrRpt1DStatTest, LargestSpreadOverConsecutiveWindows) {
    // Window 1 minute: {5, 9} and {1}.
    CScrCollTableData& points = Record({{0, 5}, {30000, 9}, {70000, 1}});
    CRunningStatistics stats;
    stats.Reset();
    double spread = 0;
    AccumulateTable1D(stats, 0, points, spread, 1);
    // The first window spans 9 - 5 = 4 and the second holds a single value, so its spread is 0.
    // The drop from 9 to 1 crosses the window border and does not count.
    EXPECT_EQ(spread, 4);
    // One long window holds them all.
    stats.Reset();
    // Cleared along with the statistics, so the 9 - 1 = 8 expected next owes nothing to the 4 of
    // the first pass.
    spread = 0;
    AccumulateTable1D(stats, 0, points, spread, 60);
    EXPECT_EQ(spread, 8);
}

TEST_F(ScrRpt1DStatTest, LimitsJudgeStrictlyFailBeforeInvestigate) {
    CScrRpt1DStat item(0);
    item.m_choice.signal = 1;
    // Status codes as used here: 0 within limits, 1 fail, 2 investigate, 3 nothing to judge
    // against.
    EXPECT_EQ(item.Evaluate(0, 5).status, 3);  // no limits
    item.m_stats[0].fail.highUsed = 1;
    item.m_stats[0].fail.high = 10;
    item.m_stats[0].investigate.highUsed = 1;
    item.m_stats[0].investigate.high = 8;
    item.m_stats[0].investigate.highMessage = CStr(u"Look at the seal");
    struct SCase {
        double value;
        int32_t status;
        const char* message;
    };
    // A value must exceed a high limit to break it. 10 is not above the fail limit of 10 but is
    // above 8, so it gives 2; 8 equals the investigate limit and gives 0; 11 breaks both, and fail
    // wins.
    for (const SCase& c :
         {SCase{10, 2, "Look at the seal"}, SCase{8, 0, nullptr}, SCase{9, 2, "Look at the seal"},
          SCase{11, 1, nullptr}, SCase{7, 0, nullptr}}) {
        const SScrStatResult r = item.Evaluate(0, c.value);
        EXPECT_EQ(r.status, c.status) << c.value;
        // The investigate message arrives in the second text; the first stays empty for every
        // value tried here.
        EXPECT_TRUE(r.first.IsEmpty());
        if (c.message) {
            EXPECT_NE(r.second.ToUtf8().find(c.message), std::string::npos);
        }
    }
    // A value equal to the fail limit passes it.
    item.m_stats[0].investigate.highUsed = 0;
    EXPECT_EQ(item.Evaluate(0, 10).status, 0);
    // The high fail limit of 10 stays on, so both sides are now active; 1.5 is under the low limit
    // of 2 and fails.
    item.m_stats[0].fail.lowUsed = 1;
    item.m_stats[0].fail.low = 2;
    EXPECT_EQ(item.Evaluate(0, 1.5).status, 1);
}

TEST_F(ScrRpt1DStatTest, ReportRowsAndStatusOverRecordedPoints) {
    CScrCollTableData& points = Record({{0, 1}, {1000, 2}, {2000, 3}, {3000, 4}});
    CScrRpt1DStat item(0);
    item.SetTitle(CStr(u"Pressure"));
    item.m_choice.signal = 1;
    item.m_stats[0].selected = 1;
    item.m_stats[0].decimals = CStr(u"2");
    item.m_stats[4].selected = 1;
    item.m_stats[4].fail.highUsed = 1;
    item.m_stats[4].fail.high = 3.5;
    CReportModel model;
    CReportTypeData* section = model.AddReportType(CStr(u"S"));
    // The cast yields null both when no item is returned and when it is of another kind, so the
    // assertion below covers either case.
    auto* result = dynamic_cast<CReportTableData*>(
        item.AddToReport(*section, model, nullptr, table, points, nullptr, CStr()));
    ASSERT_NE(result, nullptr);
    const auto& labels = result->GetColumn(0)->m_column->GetTexts();
    const auto& values = result->GetColumn(1)->m_column->GetTexts();
    // One leading row, then one row for each selected statistic in index order: the mean, then the
    // maximum.
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].ToUtf8(), CStr::CStrFromResource(30250).ToUtf8());
    EXPECT_EQ(labels[1].ToUtf8(), CStr::CStrFromResource(2111).ToUtf8() + ":");
    EXPECT_EQ(values[1].ToUtf8().substr(0, 4), "2.50");
    // The maximum is 4, above its fail limit of 3.5, so its text carries the fail wording.
    EXPECT_NE(values[2].ToUtf8().find(CStr::CStrFromResource(1487).ToUtf8()), std::string::npos);

    const SScrRptStatusEntry status = item.GetStatus(table, points);
    EXPECT_EQ(status.name.ToUtf8(), "Pressure");
    // The position of the set flag matches the status code, here 1 for fail. The mean has no
    // limits, yet it does not raise the last flag beside it.
    EXPECT_EQ(status.flags, (std::array<uint8_t, 4>{0, 1, 0, 0}));

    // A signal the table does not record: one row and "not evaluated".
    item.m_choice.signal = 7;
    EXPECT_EQ(item.GetStatus(table, points).flags, (std::array<uint8_t, 4>{0, 0, 0, 1}));
    CReportTypeData* other = model.AddReportType(CStr(u"T"));
    auto* missing = dynamic_cast<CReportTableData*>(
        item.AddToReport(*other, model, nullptr, table, points, nullptr, CStr()));
    ASSERT_NE(missing, nullptr);
    // Both statistics are still selected, but the single row replaces them all.
    ASSERT_EQ(missing->GetColumn(1)->m_column->GetTexts().size(), 1u);
    EXPECT_EQ(missing->GetColumn(1)->m_column->GetTexts()[0].ToUtf8(),
              CStr::CStrFromResource(2211).ToUtf8());
}

TEST_F(ScrRpt1DStatTest, TheRatioAndTheDurationKeepTheirUnitsInEveryPressureUnit) {
    // Signal 1 is a pressure in mmHg, also offered in umHg (factor 1000). Points 1, 2, 3, 4 mmHg
    // over 181 s: mean 2.5, population standard deviation sqrt(1.25) = 1.118034, relative
    // standard deviation 1.118034 / 2.5 = 0.447214 whatever the unit, and (181 + 29) / 60 = 3
    // whole minutes.
    CScrCollTableData& points = Record({{0, 1}, {1000, 2}, {2000, 3}, {181000, 4}});
    const std::string mmHg = CStr::CStrFromResource(1140).ToUtf8();
    const std::string umHg = CStr::CStrFromResource(1189).ToUtf8();
    const std::string minutes = CStr::CStrFromResource(1452).ToUtf8();
    struct SCase {
        uint16_t unit;
        std::string mean, ratio, duration;
    };
    // Only the mean follows the unit, 2.5 * 1000 = 2500.00. The ratio and the duration must read
    // the same in both cases.
    const SCase cases[] = {
        {0, "2.50 " + mmHg, "0.447214 (44.7214%) ", "3 " + minutes},
        {1, "2500.00 " + umHg, "0.447214 (44.7214%) ", "3 " + minutes},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.unit);
        CScrRpt1DStat item(0);
        item.m_choice.signal = 1;
        item.m_choice.unit = c.unit;
        // One statistic that scales with the unit and two that do not, which with the leading row
        // makes the four rows asserted below.
        for (uint16_t n : {0, 2, 5}) item.m_stats[n].selected = 1;
        item.m_stats[0].decimals = CStr(u"2");
        CReportModel model;
        CReportTypeData* section = model.AddReportType(CStr(u"S"));
        auto* result = dynamic_cast<CReportTableData*>(
            item.AddToReport(*section, model, nullptr, table, points, nullptr, CStr()));
        ASSERT_NE(result, nullptr);
        const auto& values = result->GetColumn(1)->m_column->GetTexts();
        ASSERT_EQ(values.size(), 4u);
        // A value without limits shows as its text, a blank and its unit (none for the ratio).
        EXPECT_EQ(values[1].ToUtf8(), c.mean);
        EXPECT_EQ(values[2].ToUtf8(), c.ratio);
        EXPECT_EQ(values[3].ToUtf8(), c.duration);
    }
    // Limits on the ratio and the duration are judged against the unscaled values and named in
    // their own units.
    CScrRpt1DStat item(0);
    item.m_choice.signal = 1;
    item.m_choice.unit = 1;
    item.m_stats[2].fail.highUsed = 1;
    // With the factor of 1000 applied by mistake, the ratio would be 447.214 and break this limit.
    item.m_stats[2].fail.high = 0.5;
    item.m_stats[5].fail.lowUsed = 1;
    item.m_stats[5].fail.low = 2;
    EXPECT_EQ(item.Evaluate(2, 0.447214).status, 0);
    EXPECT_EQ(item.Evaluate(5, 3).status, 0);
    // The second text is filled even when the value passes, so the unit named there can be
    // checked.
    const std::string duration = item.Evaluate(5, 3).second.ToUtf8();
    EXPECT_NE(duration.find("3 " + minutes), std::string::npos) << duration;
    EXPECT_EQ(duration.find(umHg), std::string::npos) << duration;
    EXPECT_EQ(item.Evaluate(2, 0.447214).second.ToUtf8().find(umHg), std::string::npos);
}

TEST_F(ScrRpt1DStatTest, RecordReadsBackAndOlderFormsConvert) {
    CScrRpt1DStat item(0);
    item.SetTitle(CStr(u"Leak"));
    item.m_choice = CScr1DComboBoxData();
    item.m_choice.signal = 3;
    item.m_choice.windowMinutes = 5;
    item.m_stats[6].selected = 1;
    item.m_stats[6].label = CStr(u"Spread");
    item.m_stats[6].investigate.lowUsed = 1;
    item.m_stats[6].investigate.low = -2.5;
    // Only the low limit is switched on, so this shows that a message is stored whether or not its
    // limit is in use.
    item.m_stats[6].investigate.highMessage = CStr(u"too wide");
    COutStream out;
    item.Write(out);
    std::vector<uint8_t> bytes = out.Take();
    // GetDataSize has to agree with what Write really produces. The first byte is the record
    // version.
    EXPECT_EQ(bytes.size(), item.GetDataSize());
    EXPECT_EQ(bytes[0], 8);

    CScrRpt1DStat back(0);
    CInStream in(bytes);
    ASSERT_NE(back.Read(in), 0);
    COutStream again;
    back.Write(again);
    // Comparing the rewritten bytes covers every stored field at once, without naming each one.
    EXPECT_EQ(again.Take(), bytes);
    EXPECT_EQ(back.m_stats[6].investigate.highMessage.ToUtf8(), "too wide");

    // Version 7: a condition number in place of the show-if record (0: shown always).
    std::vector<uint8_t> v7 = bytes;
    v7[0] = 7;
    // Bytes 1 to 3 hold the show-if record of this item; four zero bytes take their place, so the
    // version 7 form is one byte longer. What follows is unchanged and must still be read from the
    // right position.
    v7.erase(v7.begin() + 1, v7.begin() + 4);
    v7.insert(v7.begin() + 1, {0, 0, 0, 0});
    CScrRpt1DStat old(0);
    CInStream in7(v7);
    ASSERT_NE(old.Read(in7), 0);
    EXPECT_EQ(old.m_choice.windowMinutes, 5);
    EXPECT_EQ(old.m_stats[6].label.ToUtf8(), "Spread");
    EXPECT_EQ(old.ShowIf().m_always, 1);

    // A short record fails and leaves every text empty.
    bytes.resize(bytes.size() - 3);
    CInStream cut(bytes);
    // The object still holds the texts from the successful read above, so the empty texts checked
    // next show that a failed read clears old content too.
    EXPECT_EQ(back.Read(cut), 0);
    EXPECT_TRUE(back.m_stats[6].investigate.highMessage.IsEmpty());
    EXPECT_TRUE(back.m_stats[6].label.IsEmpty());
}

}  // namespace
