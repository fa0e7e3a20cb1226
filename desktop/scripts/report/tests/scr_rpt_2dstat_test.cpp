// The two-dimensional statistics item over small recorded tables: the line fit and its values,
// the second fit between 10 % and 90 %, x kinds and ranges, the report rows, status and record.
#include "desktop/scripts/report/scr_rpt_2dstat.h"

#include <gtest/gtest.h>

#include <array>

#include "desktop/report/report_model.h"
#include "desktop/report/report_table.h"
#include "desktop/scripts/sample/scr_collected_data.h"
#include "desktop/scripts/scr_anl_script.h"
#include "desktop/scripts/scr_library.h"

namespace {

// Builds tiny in-memory recordings, fits a line through them and checks the figures, report rows,
// status flags and stored bytes that come of it. Record encodes points as a data block and lets
// the collected data parse it, so the fits run on a table filled through AddBlock. Fit then makes
// two passes in a fixed order, because the refit takes the line and the y statistics of the first.
// Value turns the outcome into one numbered figure. The shared choice, set in SetUp, says which
// signals are x and y; tests change it before fitting or copy it into an item.
struct SStat2DPoint {
    uint32_t t;
    float x;
    float y;
};

class ScrRpt2DStatTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        SScrLibrary& library = GetScriptLibrary(0);
        // The library outlives a single test, so the signals are set just once; a library that
        // already has some is left as it is.
        if (library.GetSignalCount() == 0) SetAnalyzerSignals(library);
    }
    void SetUp() override {
        // The order matters: the first value stored for a point belongs to signal 1 and the second
        // to signal 3, which the choice below names as x and y.
        table.Channels() = {1, 3};
        choice.xKind = 2;
        choice.xSignal = 1;
        choice.ySignal = 3;
    }
    // The returned table lives inside the fixture's data member, so the reference holds for the
    // length of the test. The block is checked with EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    CScrCollTableData& Record(const std::vector<SStat2DPoint>& points) {
        COutStream out;
        // The block header. The third-last word of the six would be easy to miscount: the fifth is
        // the number of points and must match what the loop below writes.
        for (uint16_t w : {uint16_t{0}, uint16_t{2}, uint16_t{1}, uint16_t{0},
                           static_cast<uint16_t>(points.size()), uint16_t{0}})
            out.PutU16(w);
        for (const auto& p : points) {
            out.PutU32(p.t);
            // Values are stored as 32-bit floats. The small whole numbers used in these tests
            // survive that exactly, which is why several checks can compare without a tolerance.
            out.PutF32(p.x);
            out.PutF32(p.y);
        }
        const std::vector<uint8_t> block = out.Take();
        EXPECT_TRUE(data.AddBlock(block.data(), block.size()));
        return data.GetTable(0);
    }
    struct SFitted {
        CNumLineFit first, second;
        CRunningStatistics xs, ys;
        SScrFitExtras extras;
    };
    SFitted Fit(CScrCollTableData& points) {
        SFitted f;
        f.xs.Reset();
        f.ys.Reset();
        FitTable2D(table, points, f.first, f.xs, f.ys, choice);
        // Must follow the first pass: it reads f.first and f.ys, and fills the second line and the
        // extras, among them the y10 and y90 bounds.
        RefitTable2D(table, points, f.first, f.ys, f.second, f.extras, choice);
        return f;
    }
    // The two flags are dropped on purpose; a figure that cannot be computed is recognised by the
    // kNotAvailable it returns.
    double Value(const SFitted& f, uint16_t n) {
        bool ok = false;
        bool needsFit = false;
        return ComputeFitValue(n, f.first, f.second, f.xs, f.ys, f.extras, ok, needsFit);
    }
    CScrCollectedData data{nullptr};
    CScrRecTable table{nullptr, 0, CStr(u"Continuous")};
    CScr2DComboBoxData choice;
};

// The points lie exactly on y = 2x + 1, so the slope is 2, the line meets the y axis at 1, and y
// is 0 at x = -0.5.
TEST_F(ScrRpt2DStatTest, LineThroughThreePoints) {
    CScrCollTableData& points = Record({{0, 0, 1}, {1000, 1, 3}, {2000, 2, 5}});
    const SFitted f = Fit(points);
    ASSERT_EQ(f.first.GetNumPoints(), 3u);
    EXPECT_DOUBLE_EQ(Value(f, 0), 2);
    EXPECT_DOUBLE_EQ(Value(f, 1), 1);
    EXPECT_DOUBLE_EQ(Value(f, 2), -0.5);
    EXPECT_DOUBLE_EQ(Value(f, 3), 1);
    EXPECT_EQ(Value(f, 7), 0);
    EXPECT_EQ(Value(f, 10), 5);
    EXPECT_DOUBLE_EQ(Value(f, 11), 0);
    // y10 = 1.4 and y90 = 4.6 admit only (1, 3): no second line.
    EXPECT_DOUBLE_EQ(f.extras.y10, 1.4);
    EXPECT_DOUBLE_EQ(f.extras.y90, 4.6);
    EXPECT_EQ(Value(f, 12), CScrRpt2DStat::kNotAvailable);
    EXPECT_EQ(Value(f, 13), CScrRpt2DStat::kNotAvailable);
    // The largest distance between x and y: the three points give 1, 2 and 3.
    EXPECT_DOUBLE_EQ(Value(f, 14), 3);

    CScrRpt2DStat item(0);
    item.m_choice = choice;
    item.m_values[0].selected = 1;
    // Value 12 is not available for these points, yet selecting it must still give a row, and that
    // row's text has to mention 1.4.
    item.m_values[12].selected = 1;
    CReportModel model;
    CReportTypeData* section = model.AddReportType(CStr(u"S"));
    // The cast gives null both for no item and for an item that is not a table, so the one
    // assertion below covers both.
    auto* result = dynamic_cast<CReportTableData*>(
        item.AddToReport(*section, model, nullptr, table, points, nullptr, CStr()));
    ASSERT_NE(result, nullptr);
    const auto& values = result->GetColumn(1)->m_column->GetTexts();
    ASSERT_EQ(values.size(), 3u);  // the signals, then the two values
    // Compared with the resource string itself, so a reworded resource does not break the test.
    EXPECT_EQ(values[0].ToUtf8(), CStr::CStrFromResource(30250).ToUtf8());
    EXPECT_EQ(values[1].ToUtf8().substr(0, 1), "2");
    EXPECT_NE(values[2].ToUtf8().find("1.4"), std::string::npos);
}

// Times are one, two and three minutes in milliseconds. Kind 0 gives 1, 2, 3, kind 1 counts from
// the first point and gives 0, 1, 2, and kind 2 takes the x signal, here 5, 1, 2.
TEST_F(ScrRpt2DStatTest, XKindsAndRanges) {
    CScrCollTableData& points = Record({{60000, 5, 3}, {120000, 1, 1}, {180000, 2, 2}});
    struct SCase {
        uint16_t kind;
        uint16_t rangeUsed;
        double low, high;
        // The x values expected to remain, in ascending order, since the first and last are
        // compared with the minimum and maximum.
        std::vector<double> xs;
    };
    const SCase cases[] = {
        {1, 0, 0, 0, {0, 1, 2}},
        {0, 0, 0, 0, {1, 2, 3}},
        {2, 1, 1, 2, {1, 2}},  // ends included
        {1, 1, 0.5, 1.5, {1}},
    };
    for (const auto& c : cases) {
        choice.xKind = c.kind;
        choice.xRangeUsed = c.rangeUsed;
        choice.xMin = c.low;
        choice.xMax = c.high;
        CNumLineFit fit;
        CRunningStatistics xs;
        CRunningStatistics ys;
        xs.Reset();
        ys.Reset();
        FitTable2D(table, points, fit, xs, ys, choice);
        EXPECT_EQ(fit.GetNumPoints(), c.xs.size()) << c.kind;
        EXPECT_EQ(xs.GetMinimum(), c.xs.front());
        EXPECT_EQ(xs.GetMaximum(), c.xs.back());
    }
    // |x - y| of the point (5, 3) is 2.
    choice.xKind = 2;
    // The last case left the range 0.5 to 1.5 switched on. With x from the signal it would keep
    // just the point (1, 1), whose distance is 0, and the check below would fail.
    choice.xRangeUsed = 0;
    EXPECT_GE(Value(Fit(points), 14), 2);
}

// Value 0 is 2 against a fail limit of 1.5, which sets the second flag; value 13 cannot be
// computed, which sets the fourth.
TEST_F(ScrRpt2DStatTest, StatusJudgesOnlyWhatCanBeComputed) {
    CScrCollTableData& points = Record({{0, 0, 1}, {1000, 1, 3}, {2000, 2, 5}});
    CScrRpt2DStat item(0);
    item.SetTitle(CStr(u"Rise"));
    item.m_choice = choice;
    EXPECT_FALSE(item.GetStatus(table, points).IsRaised());  // no limits
    item.m_values[0].selected = 1;
    item.m_values[0].fail.highUsed = 1;
    item.m_values[0].fail.high = 1.5;
    item.m_values[13].selected = 1;
    const SScrRptStatusEntry status = item.GetStatus(table, points);
    EXPECT_EQ(status.name.ToUtf8(), "Rise");
    // The slope breaks its limit; the rise span is not available.
    EXPECT_EQ(status.flags, (std::array<uint8_t, 4>{0, 1, 0, 1}));
    // A y signal the table does not record counts no point.
    item.m_choice.ySignal = 9;
    // Without points the slope is unavailable too, so its limit must not be judged: the second
    // flag clears and the fourth stays.
    EXPECT_EQ(item.GetStatus(table, points).flags, (std::array<uint8_t, 4>{0, 0, 0, 1}));
}

TEST_F(ScrRpt2DStatTest, RecordReadsBack) {
    CScrRpt2DStat item(0);
    item.m_choice = choice;
    item.m_choice.xMax = 7.5;
    item.m_values[14].selected = 1;
    item.m_values[14].investigate.highMessage = CStr(u"check");
    COutStream out;
    item.Write(out);
    std::vector<uint8_t> bytes = out.Take();
    EXPECT_EQ(bytes.size(), item.GetDataSize());
    EXPECT_EQ(bytes[0], 10);
    CScrRpt2DStat back(0);
    CInStream in(bytes);
    ASSERT_NE(back.Read(in), 0);
    EXPECT_EQ(back.m_choice.xMax, 7.5);
    EXPECT_EQ(back.m_values[14].investigate.highMessage.ToUtf8(), "check");
    // One byte short is enough to make the read fail. The item must then not keep what the earlier
    // good read gave it: the message is gone and the x kind is 1, not 2.
    bytes.resize(bytes.size() - 1);
    CInStream cut(bytes);
    EXPECT_EQ(back.Read(cut), 0);
    EXPECT_TRUE(back.m_values[14].investigate.highMessage.IsEmpty());
    EXPECT_EQ(back.m_choice.xKind, 1);
}

// A record of versions 5 and 6: the x word, the x fields, selections, a 64-byte name, both limit
// sets with the unit choices, narrow decimals and labels, and the messages.
std::vector<uint8_t> OldStat2DRecord(uint8_t version, uint16_t xWord) {
    // Fields carry no tags, so their order and widths are the format; moving or resizing one
    // shifts everything after it.
    COutStream out;
    out.PutU8(version);
    out.PutU16(xWord);
    out.PutU16(1);  // x signal
    out.PutU16(3);  // y signal
    out.PutU16(1);  // x range used
    out.PutF64(0.5);
    out.PutF64(2.5);
    for (int n = 0; n < 15; ++n) out.PutU16(n == 3 ? 1 : 0);
    std::vector<uint8_t> name(64, 0);
    name[0] = 'F';
    name[1] = 'i';
    name[2] = 't';
    for (uint8_t b : name) out.PutU8(b);
    const auto limits = [&out] {
        // Two words and two doubles for each of the 15 values, a low and a high limit. The lambda
        // runs twice, with the unit words in between.
        for (int n = 0; n < 30; ++n) out.PutU16(0);
        for (int n = 0; n < 30; ++n) out.PutF64(0);
    };
    limits();
    out.PutU16(0);  // x unit
    out.PutU16(0);  // y unit
    limits();
    for (int n = 0; n < 15; ++n) {
        out.PutU8(n == 3 ? '4' : 0);
        out.PutU8(0);
    }
    for (int n = 0; n < 15 * 16; ++n) out.PutU8(0);
    // 15 values times two limit sets times two limits makes 60 messages.
    for (int n = 0; n < 60; ++n) CStr().Write(out);
    return out.Take();
}

TEST_F(ScrRpt2DStatTest, OlderRecordsKeepOrConvertTheXKind) {
    struct SCase {
        uint8_t version;
        uint16_t xWord;
        uint16_t kind;
    };
    // Version 6 stores the kind as it is, while version 5 is converted: word 1 becomes kind 0 and
    // word 0 becomes kind 2.
    for (const SCase& c : {SCase{6, 1, 1}, SCase{6, 2, 2}, SCase{5, 1, 0}, SCase{5, 0, 2}}) {
        const std::vector<uint8_t> bytes = OldStat2DRecord(c.version, c.xWord);
        CScrRpt2DStat item(0);
        CInStream in(bytes);
        // The cast is needed because a uint8_t would be printed as a character.
        ASSERT_NE(item.Read(in), 0) << int(c.version);
        EXPECT_EQ(item.m_choice.xKind, c.kind);
        EXPECT_EQ(item.m_choice.ySignal, 3);
        EXPECT_EQ(item.m_choice.xMax, 2.5);
        // The title, selection and decimals sit further and further into the record, so they show
        // that the reader stayed aligned with the old layout.
        EXPECT_EQ(item.GetTitle().ToUtf8(), "Fit");
        EXPECT_EQ(item.m_values[3].selected, 1);
        EXPECT_EQ(item.m_values[3].decimals.ToUtf8(), "4");
    }
}

}  // namespace
