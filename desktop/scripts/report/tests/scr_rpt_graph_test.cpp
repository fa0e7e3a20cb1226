// The graph item over a small recorded table: the curves it builds, the points it plots through
// the point window, channels the table does not record, and its stored record.
#include "desktop/scripts/report/scr_rpt_graph.h"

#include <cmath>

#include <gtest/gtest.h>

#include "desktop/report/report_graph.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_table.h"
#include "desktop/scripts/report/scr_rpt_histogram.h"
#include "desktop/scripts/sample/scr_collected_data.h"
#include "desktop/scripts/sample/tests/scr_test_support.h"
#include "desktop/scripts/scr_anl_script.h"
#include "desktop/scripts/scr_library.h"

namespace {

// Feeds ten recorded points to the graph and histogram items and checks the number columns of the
// curves they put into a report. Generate opens a new section in the shared model and lets the
// graph add itself there, so one test can build several graphs from the same data. A curve's
// column 0 holds x and column 1 holds y, with times in minutes. Further tests write items to a
// stream and read them back, convert a record of version 1, and try the histogram's cells on their
// own.
class ScrRptGraphTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        SScrLibrary& library = GetScriptLibrary(0);
        if (library.GetSignalCount() == 0) SetAnalyzerSignals(library);
    }
    void SetUp() override {
        table.Channels() = {1, 3};
        // Ten points 100 ms apart from 5,000 ms on; point i holds i + 50 and i + 50.1.
        const std::vector<uint8_t> block = scrtest::MakeBlock(0, 2, true, 0, 10, 50);
        ASSERT_TRUE(data.AddBlock(block.data(), block.size()));
    }
    CReportGraphData* Generate(CScrRptGraph& graph) {
        section = model.AddReportType(CStr(u"S"));
        // Null if the graph added nothing or something other than a graph, which is what the
        // ASSERT_NE checks after the call are for.
        return dynamic_cast<CReportGraphData*>(
            graph.AddToReport(*section, model, nullptr, table, data.GetTable(0), nullptr, CStr()));
    }
    CScrCollectedData data{nullptr};
    CScrRecTable table{nullptr, 0, CStr(u"Continuous")};
    CReportModel model;
    CReportTypeData* section = nullptr;
};

TEST_F(ScrRptGraphTest, PlotsEveryNthPointOfTheEnabledCurves) {
    CScrRptGraph graph(0);
    graph.m_window.everyNth = 3;
    // Entry 1 is plotted without touching its enable word, whereas entries 2 and 4 have to be
    // switched on.
    graph.m_channels[1] = 3;
    graph.m_channels[2] = 1;
    graph.m_enabled[2] = 1;
    graph.m_channels[4] = 3;
    graph.m_enabled[4] = 1;
    CReportGraphData* item = Generate(graph);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetRect(), (SReportRect{75, 0, 775, 650}));
    // The graph has seven axes however many curves are on, here three.
    EXPECT_EQ(item->GetAxisCount(), 7u);
    ASSERT_EQ(item->GetCurveCount(), 3u);
    // Ten points every third: 0, 3 and 6 (the table would also take 9).
    EXPECT_EQ(item->GetCurve(0)->GetColumn(0)->GetNumbers(),
              (std::vector<double>{0.0, 300.0 / 60000, 600.0 / 60000}));
    const auto values = [&](size_t curve) {
        return item->GetCurve(curve)->GetColumn(1)->GetNumbers();
    };
    // Channel 3 is the second recorded value, i + 50.1, taken at points 0, 3 and 6. The f suffix
    // matters: the data are floats widened to double, and 50.1f is not equal to 50.1.
    EXPECT_EQ(values(0), (std::vector<double>{50.1f, 53.1f, 56.1f}));
    EXPECT_EQ(values(1), (std::vector<double>{50.0f, 53.0f, 56.0f}));
    // Curve 4 is the graph's third curve, on its own axis.
    EXPECT_EQ(values(2), values(0));
    // Entry 4 is expected on axis number 5, one above its index, although it is only the third
    // curve built.
    EXPECT_EQ(item->GetCurve(2)->GetAxis(1), 5);
    EXPECT_EQ(item->GetCurve(0)->m_color, 255);
    // Three curves colour their axes like the curves.
    EXPECT_FALSE(item->GetAxis(1)->m_titleFont.m_styleBits & SReportFont::kAutoColor);
}

TEST_F(ScrRptGraphTest, XModesAndChannelsNotRecorded) {
    CScrRptGraph graph(0);
    graph.m_channels[1] = 1;
    graph.m_xMode = CScrRptGraph::kRecordedTime;
    // Leaves points 8 and 9. Recorded time counts from the recording's own clock, so they are at
    // 5,000 + 800 and 5,000 + 900 ms, not at 800 and 900.
    graph.m_window.lastN = 2;
    CReportGraphData* item = Generate(graph);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetCurve(0)->GetColumn(0)->GetNumbers(),
              (std::vector<double>{5800.0 / 60000, 5900.0 / 60000}));
    // One or two curves leave the axes their own colours.
    EXPECT_TRUE(item->GetAxis(1)->m_titleFont.m_styleBits & SReportFont::kAutoColor);

    CScrRptGraph byChannel(0);
    byChannel.m_xMode = CScrRptGraph::kChannelX;
    // In this mode entry 0 supplies x. The last point is number 9, and channel 3 holds 9 + 50.1
    // there.
    byChannel.m_channels[0] = 3;
    byChannel.m_channels[1] = 1;
    byChannel.m_window.lastN = 1;
    CReportGraphData* xy = Generate(byChannel);
    EXPECT_EQ(xy->GetCurve(0)->GetColumn(0)->GetNumbers(), (std::vector<double>{59.1f}));

    // A curve of a channel the table does not record: axes and curves, no points.
    CScrRptGraph missing(0);
    missing.m_channels[1] = 1;
    // One unrecorded channel empties the whole graph: curve 0 has no points either, although its
    // channel 1 is recorded. Both curves still exist.
    missing.m_channels[3] = 9;
    missing.m_enabled[3] = 1;
    CReportGraphData* empty = Generate(missing);
    ASSERT_EQ(empty->GetCurveCount(), 2u);
    EXPECT_TRUE(empty->GetCurve(0)->GetColumn(0)->GetNumbers().empty());
    EXPECT_TRUE(empty->GetCurve(1)->GetColumn(1)->GetNumbers().empty());
}

TEST_F(ScrRptGraphTest, RecordReadsBackAndTheFirstVersionConverts) {
    CScrRptGraph graph(0);
    graph.SetTitle(CStr(u"Rise"));
    graph.m_enabled[5] = 1;
    graph.m_min[5] = -3;
    COutStream out;
    graph.Write(out);
    std::vector<uint8_t> bytes = out.Take();
    EXPECT_EQ(bytes.size(), graph.GetDataSize());
    EXPECT_EQ(bytes[0], 6);
    CScrRptGraph back(0);
    CInStream in(bytes);
    ASSERT_NE(back.Read(in), 0);
    COutStream again;
    back.Write(again);
    // Writing the item again and comparing all bytes covers the fields that are not checked by
    // name.
    EXPECT_EQ(again.Take(), bytes);

    // Version 1: three axes, the x word, one enable word, a 64-byte title.
    COutStream v1;
    // The old layout has no tags, so the reader relies on exactly this order and these widths.
    v1.PutU8(1);
    for (uint16_t w : {1, 0}) v1.PutU16(w);
    v1.PutF64(0);
    v1.PutU16(0);
    v1.PutF64(10000);
    for (uint16_t w : {1, 2000, 2000, 1, 1}) v1.PutU16(w);
    for (uint16_t w : {0xFFFF, 2, 5}) v1.PutU16(w);  // channels
    for (uint16_t w : {0, 1, 1}) v1.PutU16(w);       // scale
    for (uint16_t w : {1, 1, 0}) v1.PutU16(w);       // automatic range
    for (double x : {0.0, 0.0, 1.0}) v1.PutF64(x);   // minimum
    for (double x : {1.0, 1.0, 2.0}) v1.PutF64(x);   // maximum
    v1.PutU16(0);                                    // x word 0: x is channel [0]
    v1.PutU16(1);                                    // curve 2 on
    // A fixed field of 64 bytes padded with zeros; the title read from it must end at the first
    // zero.
    std::vector<uint8_t> title(64, 0);
    title[0] = 'O';
    title[1] = 'k';
    for (uint8_t b : title) v1.PutU8(b);
    const std::vector<uint8_t> v1Bytes = v1.Take();
    CScrRptGraph old(0);
    CInStream in1(v1Bytes);
    ASSERT_NE(old.Read(in1), 0);
    EXPECT_EQ(old.GetTitle().ToUtf8(), "Ok");
    EXPECT_EQ(old.m_xMode, CScrRptGraph::kChannelX);
    EXPECT_EQ(old.m_window.timeBase, 0);
    EXPECT_EQ(old.m_channels[2], 5);
    // A record of three axes has nothing for entry 3, so this value and the maximum of 0 below
    // come from the conversion, not from the bytes.
    EXPECT_EQ(old.m_channels[3], 1);
    EXPECT_EQ(old.m_scale[0], 0);
    EXPECT_EQ(old.m_max[3], 0);
    // Entry 2 is on because of the stored enable word. Entry 1 has no word of its own in the old
    // record and is on regardless.
    EXPECT_EQ(old.m_enabled, (std::array<uint16_t, 7>{1, 1, 1, 0, 0, 0, 0}));
}

}  // namespace

namespace {

TEST(ScrHistogramBins, LinearAndLogarithmicCells) {
    CHistogramBins bins;
    // The ends are put in order, giving four cells of width 0.5 from 0 to 2.
    bins.SetUp(4, 2, 0, false);  // ends swapped
    // FindCell returns the counter itself, so adding to the result does the counting, outside the
    // range as well. A cell includes its lower end and not its upper: 0.5 goes to the second cell,
    // and 2.0 counts as overflow along with 5.0.
    for (double x : {-1.0, 0.0, 0.49, 0.5, 1.99, 2.0, 5.0}) bins.FindCell(x) += 1;
    EXPECT_EQ(bins.GetBins(), (std::vector<double>{2, 1, 0, 1}));
    EXPECT_EQ(bins.GetUnderflow(), 1);
    EXPECT_EQ(bins.GetOverflow(), 2);
    EXPECT_EQ(bins.GetCentres(), (std::vector<double>{0.25, 0.75, 1.25, 1.75}));

    CHistogramBins log;
    // On a logarithmic scale two cells from 1 to 100 meet at 10, so 5 falls in the first and 50
    // and 10.0001 in the second.
    log.SetUp(2, 1, 100, true);
    log.FindCell(5) += 1;
    log.FindCell(50) += 1;
    log.FindCell(10.0001) += 1;
    EXPECT_EQ(log.GetBins(), (std::vector<double>{1, 2}));
    // The centre is the geometric one, the root of 1 * 10, about 3.16, and not the midpoint 5.5.
    EXPECT_NEAR(log.GetCentres()[0], std::sqrt(10.0), 1e-9);

    CHistogramBins none;
    // Equal ends leave no cells, but FindCell must still return a counter that can be written to;
    // the value goes to the overflow.
    none.SetUp(10, 3, 3, false);
    EXPECT_TRUE(none.GetBins().empty());
    none.FindCell(3) += 1;
    EXPECT_EQ(none.GetOverflow(), 1);
}

TEST_F(ScrRptGraphTest, HistogramCountsEveryRecordedPoint) {
    CScrRptHistogram histogram(0);
    histogram.m_channels[0] = 1;
    histogram.m_channels[2] = 3;
    histogram.m_enabled[2] = 1;
    histogram.m_min = 50;
    histogram.m_max = 60;
    // Two cells of width 5, with centres 52.5 and 57.5. Values 50 to 54 fall in the first and 55
    // to 59 in the second; the 0.1 added in channel 3 moves none of them across.
    histogram.m_binCount = 2;
    section = model.AddReportType(CStr(u"H"));
    auto* item = dynamic_cast<CReportGraphData*>(
        histogram.AddToReport(*section, model, nullptr, table, data.GetTable(0), nullptr, CStr()));
    ASSERT_NE(item, nullptr);
    // Series 0 needs no enabling here, and the series in entry 2 becomes curve 1 because entry 1
    // is off.
    ASSERT_EQ(item->GetCurveCount(), 2u);
    // Values 50..59 and 50.1..59.1: five in each half.
    EXPECT_EQ(item->GetCurve(0)->GetColumn(0)->GetNumbers(), (std::vector<double>{52.5, 57.5}));
    EXPECT_EQ(item->GetCurve(0)->GetColumn(1)->GetNumbers(), (std::vector<double>{5, 5}));
    EXPECT_EQ(item->GetCurve(1)->GetColumn(1)->GetNumbers(), (std::vector<double>{5, 5}));

    COutStream out;
    histogram.Write(out);
    const std::vector<uint8_t> bytes = out.Take();
    EXPECT_EQ(bytes.size(), histogram.GetDataSize());
    CScrRptHistogram back(0);
    CInStream in(bytes);
    ASSERT_NE(back.Read(in), 0);
    EXPECT_EQ(back.m_binCount, 2);
    EXPECT_EQ(back.m_channels[2], 3);
}

}  // namespace
