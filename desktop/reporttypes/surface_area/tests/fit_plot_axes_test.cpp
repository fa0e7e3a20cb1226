// The fixed axes of the Freundlich and Temkin plots: an x range stored high end first is drawn in
// order on a reversed axis, equal ends are not reversed, and a y range is drawn as stored.
#include <gtest/gtest.h>

#include <cmath>

#include "desktop/report/report_graph.h"
#include "desktop/reporttypes/surface_area/freundlich_report.h"
#include "desktop/reporttypes/surface_area/temkin_report.h"
#include "desktop/reporttypes/surface_area/tests/sa_test_support.h"

namespace {

struct SAxisCase {
    double xLow, xHigh, yLow, yHigh;
    // The x axis as drawn.
    double xMin, xMax;
    bool reversed;
};

// The plot's first graph on a page of its own (the default units: mmHg and cm3/g STP, so the
// logarithms need no shift).
template <class T>
const CReportGraphData* PlotOf(T& type, GADList& list, CReportModel& model) {
    CReportTypeData* section = model.AddReportType(type.GetTitle());
    type.GenerateReport(0, model, *section, list, nullptr);
    for (size_t i = 0; i < section->GetItems().GetCount(); ++i)
        if (auto* graph = dynamic_cast<const CReportGraphData*>(section->GetItems().GetAt(i)))
            return graph;
    return nullptr;
}

// The plot's stored axes as the case has them: fixed, with its corners.
void StoreAxes(qvx::CPlotData& plot, const SAxisCase& c) {
    plot.m_xAuto = plot.m_yAuto = 0;
    plot.m_xMin = c.xLow;
    plot.m_xMax = c.xHigh;
    plot.m_yMin = c.yLow;
    plot.m_yMax = c.yHigh;
}

void ExpectAxes(const CReportGraphData* graph, const SAxisCase& c) {
    ASSERT_NE(graph, nullptr);
    ASSERT_GE(graph->GetAxisCount(), 2u);
    const CRSGraphAxisData& x = *graph->GetAxis(0);
    const CRSGraphAxisData& y = *graph->GetAxis(1);
    EXPECT_EQ(x.m_options[1], 0) << "fixed";
    EXPECT_NEAR(x.m_storedMin, c.xMin, 1e-9);
    EXPECT_NEAR(x.m_storedMax, c.xMax, 1e-9);
    EXPECT_EQ(x.m_furtherBytes[0] != 0, c.reversed);
    EXPECT_NEAR(y.m_storedMin, c.yLow, 1e-9);
    EXPECT_NEAR(y.m_storedMax, c.yHigh, 1e-9);
    EXPECT_EQ(y.m_furtherBytes[0], 0) << "a y range is never reversed";
}

class FreundlichAxes : public satest::TReportFixture<CFreundlichReportType> {};
class TemkinAxes : public satest::TReportFixture<CTemkinReportType> {};

TEST_F(FreundlichAxes, AnXRangeStoredHighEndFirstIsDrawnInOrderOnAReversedAxis) {
    SetPoints({{10, 2 * std::sqrt(10.0)}, {100, 20}, {400, 40}});
    const SAxisCase cases[] = {
        {1, -2, 2, -1, -2, 1, true},
        {-2, 1, -1, 2, -2, 1, false},
        {0.5, 0.5, -1, 2, 0.5, 0.5, false},
    };
    for (const SAxisCase& c : cases) {
        SCOPED_TRACE(c.xLow);
        report->tableSelected = 0;
        StoreAxes(report->logPlot, c);
        CReportModel model;
        ExpectAxes(PlotOf(*report, list, model), c);
    }
}

TEST_F(TemkinAxes, AnXRangeStoredHighEndFirstIsDrawnInOrderOnAReversedAxis) {
    SetPoints({{10, 3 * std::log(10.0) + 1}, {100, 3 * std::log(100.0) + 1}, {400, 19}});
    const SAxisCase cases[] = {
        {5, 1, 50, 10, 1, 5, true},
        {1, 5, 10, 50, 1, 5, false},
        {2, 2, 10, 50, 2, 2, false},
    };
    for (const SAxisCase& c : cases) {
        SCOPED_TRACE(c.xLow);
        report->resultsSelected = 0;
        StoreAxes(report->temkinPlot, c);
        CReportModel model;
        ExpectAxes(PlotOf(*report, list, model), c);
    }
}

}  // namespace
