// Curve, overlay, legend, title and surface views on small hand-made graphs.
#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>
#include <memory>

#include "desktop/viewer/graph_views.h"
#include "desktop/viewer/tests/viewer_test_support.h"

namespace {

// Two axes over fixed ranges laid out on a 100..300 x 400..200 plot, and columns to plot.
struct SViewsFixture {
    // The second number is the axis number that curves name in SetDataColumn: 1 for x, 2 for y.
    // The views below keep pointers to these records, so the records are declared first and the
    // fixture must not be copied.
    CRSGraphAxisData xRecord{0, 1};
    CRSGraphAxisData yRecord{2, 2};
    CRSGraphAxisView x{&xRecord};
    CRSGraphAxisView y{&yRecord};
    SPlotRect plot{100, 400, 300, 200};
    std::vector<std::unique_ptr<CDataSetColumn>> columns;
    std::vector<std::unique_ptr<CRSGraphCurveData>> curves;

    // Over a 0..10 range the plot gives 20 pixels a unit on both axes, with y counted up from 400.
    // The point 5,5 therefore lands on pixel 200,300, and most expected pixels in these tests come
    // from that sum.
    SViewsFixture(double x0, double x1, double y0, double y1, bool yLog = false) {
        // Cleared, options 1 and 2 make the two ends of the axis come from the stored minimum and
        // maximum instead of from the data.
        for (CRSGraphAxisData* r : {&xRecord, &yRecord}) r->m_options[1] = r->m_options[2] = 0;
        xRecord.m_storedMin = x0;
        xRecord.m_storedMax = x1;
        yRecord.m_storedMin = y0;
        yRecord.m_storedMax = y1;
        // Option 0 at 0 is what makes the axis logarithmic.
        if (yLog) yRecord.m_options[0] = 0;
        x.SetPlotRect(plot.left, plot.bottom, plot.right, plot.top, false);
        y.SetPlotRect(plot.left, plot.bottom, plot.right, plot.top, false);
    }
    // The fixture owns the column through a unique_ptr, so the returned pointer stays good when
    // the vector grows.
    CDataSetColumn* Numbers(std::vector<double> v) {
        columns.push_back(std::make_unique<CDataSetColumn>(static_cast<uint32_t>(columns.size())));
        columns.back()->SetNumbers(v);
        return columns.back().get();
    }
    // Type 0 draws bars, 1 a line and 2 markers. Smoothing is switched off here, and a test that
    // wants it sets m_styleByte18 to 1 before it makes the view.
    CRSGraphCurveData* Curve(std::vector<double> xs, std::vector<double> ys, uint8_t type = 1) {
        curves.push_back(std::make_unique<CRSGraphCurveData>());
        CRSGraphCurveData* c = curves.back().get();
        c->SetDataColumn(0, Numbers(std::move(xs)), 1);
        c->SetDataColumn(1, Numbers(std::move(ys)), 2);
        c->m_graphType = type;
        c->m_styleByte18 = 0;
        return c;
    }
    // The view refers to the fixture's curve and axes, so it must not outlive the fixture.
    std::unique_ptr<CRSGraphCurveView> View(CRSGraphCurveData* c) {
        auto v = std::make_unique<CRSGraphCurveView>(c, &x, &y);
        v->SetPlotRect(plot);
        return v;
    }
};

// A step with move set starts a new piece of the path; otherwise a line is drawn from the step
// before to this point.
struct SPathStep {
    bool move;
    QPoint to;
};

// Rounding to whole pixels lets the tests compare points exactly although the path holds floating
// point values.
std::vector<SPathStep> Steps(const QPainterPath& path) {
    std::vector<SPathStep> steps;
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        steps.push_back({e.isMoveTo(), QPointF(e.x, e.y).toPoint()});
    }
    return steps;
}

}  // namespace

TEST(GraphCurveView, NonPositivePointsLeaveALogAxisWithTheirLabels) {
    SViewsFixture f(0, 10, 1, 1000, true);
    // On the log axis 10 and 100 become 1 and 2. The values 0 and -1 have no logarithm, so their
    // points go, and x and labels must shrink along with y.
    CRSGraphCurveData* c = f.Curve({1, 2, 3, 4}, {10, 0, 100, -1});
    auto labels = std::make_unique<CDataSetColumn>(99);
    for (const char16_t* t : {u"a", u"b", u"c", u"d"}) labels->AddString(CStr(t));
    // Slot 3 holds the point labels. They belong to no axis, hence the 0.
    c->SetDataColumn(3, labels.get(), 0);
    const auto v = f.View(c);
    EXPECT_EQ(v->X(), (std::vector<double>{1, 3}));
    ASSERT_EQ(v->Y().size(), 2u);
    EXPECT_DOUBLE_EQ(v->Y()[0], 1);
    EXPECT_DOUBLE_EQ(v->Y()[1], 2);
    ASSERT_EQ(v->Labels().size(), 2u);
    // The second label left is the third one given. If labels were not dropped with their points,
    // "b" would stand beside the value 100.
    EXPECT_EQ(v->Labels()[1], CStr(u"c"));
}

TEST(GraphCurveView, SmoothingRunsFollowTheDirectionOfX) {
    struct SCase {
        std::vector<double> xs;
        // Each pair is the first and last point index of a run, both included. A turning point
        // belongs to two runs: in the first case index 2 ends the rise and starts the fall, which
        // keeps the line joined.
        std::vector<std::pair<size_t, size_t>> runs;
    } cases[] = {
        {{1, 2, 3, 2, 1}, {{0, 2}, {2, 4}}},  // up, then down from the turning point
        {{1, 2, 3}, {{0, 2}}},
        {{1, 1, 2}, {{0, 0}, {1, 2}}},  // equal neighbours: a single point
        {{5}, {{0, 0}}},
    };
    for (const auto& c : cases) {
        SViewsFixture f(0, 10, 0, 10);
        // All y values are equal, so only the order of x can split the runs.
        CRSGraphCurveData* curve = f.Curve(c.xs, std::vector<double>(c.xs.size(), 1));
        curve->m_styleByte18 = 1;
        EXPECT_EQ(f.View(curve)->SmoothingRuns(), c.runs) << c.xs.size();
    }
    // A smoothed line stays inside the plot.
    SViewsFixture f(0, 10, 0, 10);
    // The zigzag in y invites a smooth curve to swing past its points, which makes the bounds
    // below a real check.
    CRSGraphCurveData* curve = f.Curve({1, 3, 5, 7, 9}, {1, 8, 2, 9, 3});
    curve->m_styleByte18 = 1;
    const QRectF bounds = f.View(curve)->LinePath(1).boundingRect();
    EXPECT_GE(bounds.left(), 100);
    EXPECT_LE(bounds.right(), 300);
    EXPECT_GE(bounds.top(), 200);
    EXPECT_LE(bounds.bottom(), 400);
}

TEST(GraphCurveView, LinesAreClippedInsideThePenWidthAndSkipWhatLiesOutside) {
    SViewsFixture f(0, 10, 0, 10);
    // 0,5 -> 10,5 runs along the whole width; then out to 20,20 and back in at 5,5.
    const auto v = f.View(f.Curve({0, 10, 20, 5}, {5, 5, 20, 5}));
    // The first segment gives a move to 101,300 and a line to 299,300. The second runs from the
    // right edge outwards. The third comes back along the diagonal through the top right corner
    // and ends at 5,5.
    const auto steps = Steps(v->LinePath(3));
    // Pen 3: 1 pixel inside the frame on both sides.
    ASSERT_GE(steps.size(), 2u);
    EXPECT_TRUE(steps[0].move);
    EXPECT_EQ(steps[0].to, QPoint(101, 300));
    EXPECT_FALSE(steps[1].move);
    EXPECT_EQ(steps[1].to, QPoint(299, 300));
    // The segment wholly outside draws nothing; the next starts at its clipped start.
    for (size_t i = 1; i < steps.size(); ++i)
        if (!steps[i].move) {
            EXPECT_GE(steps[i].to.x(), 101);
            EXPECT_LE(steps[i].to.x(), 299);
            EXPECT_GE(steps[i].to.y(), 201);
        }
    // The last point lies inside, so it is reached by a line and is not moved by clipping: 100 + 5
    // * 20 = 200 and 400 - 5 * 20 = 300.
    EXPECT_FALSE(steps.back().move);
    EXPECT_EQ(steps.back().to, QPoint(200, 300));
}

TEST(GraphCurveView, BarsMarkersAndDataText) {
    SViewsFixture f(0, 10, 0, 10);
    // One bar fills the whole x range.
    const auto single = f.View(f.Curve({4}, {5}, 0));
    const auto bars = single->BarRects();
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].left(), 100);
    EXPECT_EQ(bars[0].right(), 300);
    // The value 5 gives the top, 400 - 5 * 20 = 300, and the bar stands on the bottom of the plot.
    EXPECT_EQ(bars[0].top(), 300);
    EXPECT_EQ(bars[0].bottom(), 400);
    // Several bars meet halfway between their points.
    const auto three = f.View(f.Curve({2, 4, 6}, {1, 2, 3}, 0))->BarRects();
    ASSERT_EQ(three.size(), 3u);
    // The points lie at pixels 140, 180 and 220, so neighbours meet at 160 and 200. The outer bars
    // have a neighbour on one side only and repeat that half width on the other: 140 - 20 = 120
    // and 220 + 20 = 240.
    EXPECT_EQ(three[0].left(), 120);
    EXPECT_EQ(three[0].right(), 160);
    EXPECT_EQ(three[2].right(), 240);

    // A fill value of 0 gives a hollow marker; points outside the plot get none.
    CRSGraphCurveData* c = f.Curve({1, 2, 30}, {1, 2, 3}, 2);
    // Slot 4 holds the fill values. The third point is at x = 30, beyond the axis, so its fill
    // value of 1 is not used by any marker.
    c->SetDataColumn(4, f.Numbers({0, 2.5, 1}), 0);
    const auto markers = f.View(c)->Markers();
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_FALSE(markers[0].filled);
    EXPECT_TRUE(markers[1].filled);
    // Marker 9 means no marker, so its shape has no points. Shape 3 is a triangle with its tip up,
    // since pixel y grows downwards: the tip is at 10 - 2 = 8 and the base at 12.
    EXPECT_EQ(CRSGraphCurveView::MarkerShape(9, {0, 0}, 3).size(), 0);
    EXPECT_EQ(CRSGraphCurveView::MarkerShape(3, {10, 10}, 2),
              QPolygon({QPoint(8, 12), QPoint(10, 8), QPoint(12, 12)}));

    // Both the x value 1234567 and its row appear in the text although the point is far outside
    // the plot: the text lists the data, not what is drawn.
    CRSGraphCurveData* d = f.Curve({1.5, 1234567}, {2, 0.000125});
    d->SetTitle(CStr(u"Adsorption"));
    f.xRecord.m_title = CStr(u"P/Po");
    f.yRecord.m_title = CStr(u"Q");
    std::u16string text;
    f.View(d)->WriteDataText(text);
    // The x value is padded to 16 characters, 3 + 13 and 11 + 5, and numbers show six significant
    // digits.
    EXPECT_EQ(text, u"Adsorption\nP/Po\tQ\n1.5" + std::u16string(13, u' ') + u"\t 2\n" +
                        u"1.23457e+06" + std::u16string(5, u' ') + u"\t 0.000125\n");
}

TEST(GraphOverlayView, AFitLineThatLeavesThePlotResumesWhereItComesBack) {
    SViewsFixture f(0, 10, 0, 10);
    // y = 2 + 4x - 0.4x^2 rises above 10 between x = 2.76 and 7.24.
    CRSGraphOverlayData o;
    // Coefficients run from the constant term upwards. The peak is at x = 5, where y = 2 + 20 - 10
    // = 12, and at x = 10 the line is back at 2, inside the plot.
    o.m_curve = qvx::CNumPolyCurve(qvx::CNumPolynomial::CNumPolynomialFromCoefs({2, 4, -0.4}));
    CRSGraphOverlayView v(&o, &f.x, &f.y);
    v.SetPlotRect(f.plot);
    const auto steps = Steps(v.Path());
    ASSERT_FALSE(steps.empty());
    // Never a line drawn along the top edge between two clamped points.
    for (size_t i = 1; i < steps.size(); ++i)
        if (!steps[i].move) {
            EXPECT_FALSE(steps[i].to.y() == 200 && steps[i - 1].to.y() == 200) << i;
        }
    // One move starts the line; at least one more must start the piece after the gap.
    int moves = 0;
    for (const auto& s : steps) moves += s.move ? 1 : 0;
    EXPECT_GT(moves, 1) << "the pen moves while the line is above the plot";
    EXPECT_FALSE(steps.back().move) << "and draws again when it comes back";
    EXPECT_EQ(steps.back().to.x(), 300);

    // A vertical line at a value.
    CRSGraphOverlayData line;
    line.m_kind = CRSGraphOverlayData::kValue;
    line.m_value = 5;
    CRSGraphOverlayView lv(&line, &f.x, &f.y);
    lv.SetPlotRect(f.plot);
    const auto vs = Steps(lv.Path());
    // Two steps are enough for a straight line: up from the bottom edge to the top edge at pixel
    // 100 + 5 * 20 = 200.
    ASSERT_EQ(vs.size(), 2u);
    EXPECT_EQ(vs[0].to, QPoint(200, 400));
    EXPECT_EQ(vs[1].to, QPoint(200, 200));
}

TEST(GraphLegendView, RepeatedCurvesShowOnceAndGridsFillTheirRoom) {
    ViewerTestApp();
    SViewsFixture f(0, 10, 0, 10);
    std::vector<std::shared_ptr<CRSGraphCurveView>> views;
    // The second title repeats the first, and the last curve has no title. Neither gets an entry
    // of its own, which leaves two entries out of four curves.
    for (const char16_t* title : {u"Adsorption", u"Adsorption", u"Desorption", u""}) {
        CRSGraphCurveData* c = f.Curve({1, 2}, {1, 2});
        c->SetTitle(CStr(title));
        views.push_back(f.View(c));
    }
    views[2]->Curve()->m_color = 0xFF;
    CReportGraphData graph;
    graph.SetLegendMode(3);
    CRSGraphLegendView legend(&graph, &views);
    const auto entries = legend.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], views[0].get());
    EXPECT_EQ(entries[1], views[2].get());
    legend.Measure(96, 500);
    EXPECT_EQ(legend.Height(), views[0]->EntryHeight() + views[2]->EntryHeight());
    // The same title in another colour is another entry.
    views[1]->Curve()->m_color = 0xFF00;
    // Entries are worked out again on each call, so the new colour counts at once. The curve
    // without a title is still left out, hence 3 and not 4.
    EXPECT_EQ(legend.Entries().size(), 3u);

    struct SCase {
        int count, cell, available, columns, height, width;
    } cases[] = {{5, 100, 250, 2, 30, 200}, {5, 100, 50, 1, 50, 100}, {3, 0, 250, 1, 30, 0}};
    for (const auto& c : cases) {
        int columns = 0, height = 0, width = 0;
        CRSGraphLegendView::LayoutGrid(c.count, c.cell, 10, c.available, columns, height, width);
        EXPECT_EQ(columns, c.columns);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(width, c.width);
    }
}

TEST(GraphTitleView, EachLineOfTheSecondTitleIsCentredOnItsOwn) {
    ViewerTestApp();
    CReportTextData first, second;
    first.SetText(CStr(u"Isotherm Linear Plot"));
    second.SetText(CStr(u"Sample A\nA much longer second line"));
    CRSGraphTitleView view(&first, &second);
    // Measure comes before LinePositions, because the text is placed upwards from the plot by the
    // measured height.
    view.Measure(96);
    view.SetPlotRect({100, 400, 300, 200});
    const auto at = view.LinePositions(96, 10);
    ASSERT_EQ(at.size(), 3u);
    // The block ends 10 pixels, the gap passed in, above the top of the plot at 200.
    EXPECT_EQ(at[0].y(), 200 - view.Height() - 10);
    EXPECT_GT(at[1].x(), at[2].x()) << "the short line starts further in";
    EXPECT_LT(at[1].y(), at[2].y());
}

TEST(GraphSurfaceView, QuadsAreClampedColouredAndPlacedAtTheirDepth) {
    SViewsFixture f(0, 10, 0, 10);
    CRSGraphAxisData depthRecord(4, 3);
    // The fixed depth range 1..3 has one whole number for each of the three columns of the
    // surface.
    depthRecord.m_options[1] = depthRecord.m_options[2] = 0;
    depthRecord.m_storedMin = 1;
    depthRecord.m_storedMax = 3;
    CRSGraphAxisView depth(&depthRecord);
    ViewerTestApp();
    depth.Measure(96, 400, 400);  // depth extents 100 x 100
    depth.SetPlotRect(100, 400, 300, 200, false);
    CRSGraphSurfaceData s;
    s.m_xColumn = f.Numbers({0, 5, 10});
    s.m_columns = {f.Numbers({1, 2, 20}), f.Numbers({1, 3, 30}), f.Numbers({2, 2, 2})};
    CRSGraphSurfaceView v(&s, &f.x, &f.y, &depth);
    v.SetPlotRect(f.plot);
    const auto quads = v.Quads();
    // Pairs of columns (0,1) and (1,2), each over two x intervals.
    ASSERT_EQ(quads.size(), 4u);
    // Columns 0 and 1 sit at depths 1 and 2: no offset, then half the extent.
    EXPECT_EQ(quads[0].polygon[0], QPoint(100, 400 - 20));
    // Corner 3 is column 1 at the same x. Its depth 2 is (2 - 1) / (3 - 1) = half way, so the
    // point moves 50 pixels right and 50 up from where the axes alone would put it.
    EXPECT_EQ(quads[0].polygon[3], QPoint(100 + 50, 400 - 20 - 50));
    // The second interval rises above the range: clamped to the top, drawn red.
    EXPECT_EQ(quads[1].polygon[1].y(), 200);
    EXPECT_EQ(quads[1].colour, QColor(254, 0, 1));

    // Wholly above the range: not drawn.
    CRSGraphSurfaceData high;
    high.m_xColumn = f.Numbers({0, 5});
    high.m_columns = {f.Numbers({11, 12}), f.Numbers({13, 14})};
    CRSGraphSurfaceView hv(&high, &f.x, &f.y, &depth);
    EXPECT_TRUE(hv.Quads().empty());

    EXPECT_EQ(CRSGraphSurfaceView::Colour(0, 0, 10), QColor(0, 255, 0));
    EXPECT_EQ(CRSGraphSurfaceView::Colour(-5, 0, 10), QColor(0, 255, 0));
    // The colours run from green through blue to red. Half way, 127.5 is cut to 127, which leaves
    // 255 - 254 = 1 of green beside 254 of blue.
    EXPECT_EQ(CRSGraphSurfaceView::Colour(5, 0, 10), QColor(0, 1, 254)) << "t = 127: blue";

    std::u16string text;
    v.WriteText(text);
    // There is one row for each x, followed by the value of each column. The values 20 and 30 are
    // written as they are, not clamped as in the drawing.
    EXPECT_EQ(text, u"0\t1\t1\t2\n5\t2\t3\t2\n10\t20\t30\t2\n");
}
