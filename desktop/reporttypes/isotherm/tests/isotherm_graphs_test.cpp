// The isotherm graph of the interactive editors: which branches become curves, the axis titles
// and ranges by plot type (a range the user set survives a refresh), and one curve pair per
// cycle of a multi-cycle data set.
#include <gtest/gtest.h>

#include <QString>

#include "desktop/core/formatted_value.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/isotherm/isotherm_graphs.h"
#include "desktop/reporttypes/isotherm/isotherm_report.h"

namespace {

class IsothermGraphs : public ::testing::Test {
protected:
    IsothermGraphs() {
        iso = static_cast<CIsothermReportType*>(
            options.AddReportType(std::make_unique<CIsothermReportType>(), true));
        auto set = std::make_unique<GAD>(nullptr, &options);
        data = set.get();
        list.InsertAt(0, std::move(set));
    }
    // Rows of relative pressure (Po 760 mmHg) and quantity, the first `adsorption` rising.
    static std::vector<CPressureData> Rows(const std::vector<std::pair<double, double>>& points) {
        std::vector<CPressureData> rows;
        for (const auto& [x, q] : points) {
            CPressureData row;
            row.ValueAt(GAD::kRelative) = x;
            row.ValueAt(GAD::kAbsolute) = x * 760;
            row.ValueAt(GAD::kQuantity) = q;
            rows.push_back(row);
        }
        return rows;
    }
    void SetPoints(const std::vector<std::pair<double, double>>& points, uint16_t adsorption) {
        data->m_points = Rows(points);
        data->SetCounts(adsorption, static_cast<uint16_t>(points.size() - adsorption));
    }
    static std::vector<double> Xs(const CRSGraphCurveData* c) {
        return c && c->GetColumn(0) ? c->GetColumn(0)->GetNumbers() : std::vector<double>{};
    }

    CReportOptionsBase options;
    CIsothermReportType* iso = nullptr;
    GADList list;
    GAD* data = nullptr;
    CReportModel model;
    CReportGraphData graph;
};

}  // namespace

TEST_F(IsothermGraphs, ASingleDesorptionPointIsNoCurveButASingleAdsorptionPointIs) {
    struct SCase {
        std::vector<std::pair<double, double>> points;
        uint16_t adsorption;
        size_t adsorptionShown, desorptionShown;
    } cases[] = {
        {{{0.1, 10}, {0.5, 20}, {0.9, 40}, {0.5, 22}, {0.1, 11}}, 3, 3, 2},
        {{{0.1, 10}, {0.5, 20}, {0.9, 40}, {0.5, 22}}, 3, 3, 0},
        {{{0.2, 12}}, 1, 1, 0},
    };
    for (const SCase& c : cases) {
        SetPoints(c.points, c.adsorption);
        CReportGraphData g;
        CReportModel m;
        ASSERT_EQ(isograph::BuildIsothermGraph(*iso, g, m, list, true, true, true), 1);
        ASSERT_EQ(g.GetCurveCount(), 2u);
        EXPECT_EQ(Xs(g.GetCurve(0)).size(), c.adsorptionShown) << c.points.size();
        EXPECT_EQ(Xs(g.GetCurve(1)).size(), c.desorptionShown) << c.points.size();
    }
    // Absolute pressures in display units on the x axis; adsorption taken second when asked.
    SetPoints({{0.1, 10}, {0.5, 20}, {0.9, 40}, {0.5, 22}, {0.1, 11}}, 3);
    ASSERT_EQ(isograph::BuildIsothermGraph(*iso, graph, model, list, false, false, true), 1);
    const std::vector<double> xs = Xs(graph.GetCurve(1));
    ASSERT_EQ(xs.size(), 3u);
    EXPECT_DOUBLE_EQ(xs[2], DPressureAbs::Formatter().ToDisplayUnits(0.9 * 760));
    const QString title = isograph::FindGraphAxis(graph, isograph::kXAxisId)->m_title.ToQString();
    EXPECT_TRUE(title.contains(DPressureAbs::Formatter().GetUnitsText().ToQString()))
        << title.toStdString();
}

TEST_F(IsothermGraphs, TheAxesChangeOnlyWhenThePlotTypeDoes) {
    SetPoints({{0.1, 10}, {0.5, 20}, {0.9, 40}}, 3);
    isograph::BuildIsothermEditorGraph(*iso, model, graph, list, 0, true);
    CRSGraphAxisData* x = isograph::FindGraphAxis(graph, isograph::kXAxisId);
    ASSERT_NE(x, nullptr);
    EXPECT_FALSE(x->m_title.IsEmpty());
    const CStr relativeTitle = x->m_title;
    // The user fixes a range; a refresh with the same plot type keeps it.
    x->m_options[1] = x->m_options[2] = 0;
    x->m_storedMin = 0.2;
    x->m_storedMax = 0.6;
    isograph::RefreshIsothermEditorGraph(*iso, graph, list, 0, true);
    EXPECT_DOUBLE_EQ(x->m_storedMin, 0.2);
    EXPECT_DOUBLE_EQ(x->m_storedMax, 0.6);
    EXPECT_EQ(Xs(graph.GetCurve(0)).size(), 3u);

    // Absolute pressures: a new title, the minimum fixed at 0 and the maximum automatic.
    isograph::RefreshIsothermEditorGraph(*iso, graph, list, 1, true);
    EXPECT_NE(x->m_title, relativeTitle);
    EXPECT_EQ(x->m_options[1], 0);
    EXPECT_DOUBLE_EQ(x->m_storedMin, 0);
    EXPECT_EQ(x->m_options[2], 1);
    EXPECT_DOUBLE_EQ(Xs(graph.GetCurve(0)).back(), DPressureAbs::Formatter().ToDisplayUnits(684));

    // Logarithmic weight-percent plot type: no title, both ends automatic, relative curves.
    isograph::RefreshIsothermEditorGraph(*iso, graph, list, 2, false);
    EXPECT_TRUE(x->m_title.IsEmpty());
    EXPECT_EQ(x->m_options[0], 0) << "logarithmic";
    EXPECT_EQ(x->m_options[1] + x->m_options[2], 2);
    EXPECT_DOUBLE_EQ(Xs(graph.GetCurve(0)).back(), DPressureRel::Formatter().ToDisplayUnits(0.9));
}

TEST_F(IsothermGraphs, EachCycleOfAMultiCycleDataSetHasItsOwnPair) {
    // Three rises and falls; the first cycle is the data set's own branches.
    const std::vector<std::pair<double, double>> all = {
        {0.1, 10}, {0.5, 20}, {0.9, 40}, {0.5, 25}, {0.1, 12}, {0.5, 21}, {0.9, 41},
        {0.5, 26}, {0.1, 13}, {0.5, 22}, {0.9, 42}, {0.5, 27}, {0.1, 14}};
    data->SetCounts(3, 2);
    data->SetAllPoints(Rows(all));
    data->m_points = Rows({all.begin(), all.begin() + 5});
    ASSERT_EQ(data->GetCycleCount(), 3);
    isograph::BuildIsothermEditorGraph(*iso, model, graph, list, 0, true);
    ASSERT_EQ(graph.GetCurveCount(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        const QString title = graph.GetCurve(i)->GetTitle().ToQString();
        EXPECT_TRUE(title.endsWith(QStringLiteral(" - %1").arg(i / 2 + 1))) << title.toStdString();
    }
    isograph::RefreshIsothermEditorGraph(*iso, graph, list, 0, true);
    EXPECT_EQ(Xs(graph.GetCurve(0)).size(), 3u) << "cycle 1: the data set's adsorption branch";
    EXPECT_FALSE(Xs(graph.GetCurve(2)).empty()) << "cycle 2 rises";
    EXPECT_FALSE(Xs(graph.GetCurve(5)).empty()) << "cycle 3 falls";
}
