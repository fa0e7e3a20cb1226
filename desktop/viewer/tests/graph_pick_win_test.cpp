// Picking on live graphs: dragging pick lines and range ends (also past the plot edges), the
// receivers' calls, edge markers, picks in autoscaling and toggling points with Ctrl + click.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <memory>

#include "desktop/viewer/graph_pick_win.h"
#include "desktop/viewer/tests/viewer_test_support.h"

namespace {

struct SPointCall {
    int index;
    bool final;
    double value;
};

// Serves both window kinds and only records. `ranges` and `finals` grow together, so equal indices
// belong to one call, while `flags` has one entry for each OnRangePicked call and drops the range
// that came with it.
struct SPickReceiver : CReportGraphPointWinNotify, CReportGraphRangeWinNotify {
    std::vector<SPointCall> points;
    std::vector<std::pair<double, double>> ranges;
    std::vector<bool> finals;
    std::vector<std::vector<uint16_t>> flags;
    void OnPointMoved(int index, bool final, double value) override {
        points.push_back({index, final, value});
    }
    void OnRangeChanged(int, bool final, double low, double high) override {
        ranges.emplace_back(low, high);
        finals.push_back(final);
    }
    void OnRangePicked(int, bool, double, double, const std::vector<uint16_t>& f) override {
        flags.push_back(f);
    }
};

// A graph over 0..10 on both axes (fixed), one curve, in a window of the given kind.
template <typename TWin>
struct SPickFixture {
    // Member order matters. The application must exist before the window, which is a widget.
    // Destruction runs backwards, so the window goes before the graph, and the graph before the
    // columns that its curve was given as raw pointers.
    QApplication& app = ViewerTestApp();
    std::vector<std::unique_ptr<CDataSetColumn>> columns;
    CReportGraphData graph;
    TWin window{CStr(u"pick"), nullptr};

    // Without a left axis the y axis goes to position 3 instead of 2 but keeps its id 2, so the
    // curve still refers to it.
    explicit SPickFixture(bool withLeftAxis = true, bool xLog = false) {
        CRSGraphAxisData* x = graph.AddAxis(0, 1, CStr(u"P/Po"));
        CRSGraphAxisData* y = graph.AddAxis(withLeftAxis ? 2 : 3, 2, CStr(u"Q"));
        for (CRSGraphAxisData* a : {x, y}) {
            // Options 1 and 2 switch autoscaling of the low and the high end. With both at 0 the
            // stored limits 0 and 10 apply, which keeps the pixel positions in the tests
            // predictable.
            a->m_options[1] = a->m_options[2] = 0;
            a->m_storedMin = 0;
            a->m_storedMax = 10;
        }
        if (xLog) {
            // Option 0 at 0 makes the axis logarithmic. The ends go back to autoscaling because
            // the stored minimum of 0 has no logarithm.
            x->m_options[0] = 0;
            x->m_options[1] = x->m_options[2] = 1;
        }
        // The points are (1, 1), (2, 3), (5, 5) and (8, 9); the 1 and 2 after the columns are the
        // axis ids given above.
        graph.AddCurve(CStr(u"A"), Numbers({1, 2, 5, 8}), 1, Numbers({1, 3, 5, 9}), 2);
    }
    CDataSetColumn* Numbers(std::vector<double> v) {
        columns.push_back(std::make_unique<CDataSetColumn>(static_cast<uint32_t>(columns.size())));
        columns.back()->SetNumbers(v);
        return columns.back().get();
    }
    // Lays the window out without putting it on screen. X(), Y() and At() read the axis views, so
    // they are usable only after this. Picks and ranges are set before it in the tests, so that
    // autoscaling can take them into account.
    void Show() {
        window.AttachItem(&graph);
        window.resize(400, 300);
        window.RebuildViews(true);
        window.Relayout();
    }
    CRSGraphAxisView* X() const {
        CRSGraphAxisView *x = nullptr, *y = nullptr;
        window.GetXYAxisViews(x, y);
        return x;
    }
    CRSGraphAxisView* Y() const {
        CRSGraphAxisView *x = nullptr, *y = nullptr;
        window.GetXYAxisViews(x, y);
        return y;
    }
    QPoint At(double x, double y) const { return {X()->ValueToPixel(x), Y()->ValueToPixel(y)}; }
    void Send(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton,
              Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // Only a press reports a held button. A move carries none, even in the middle of a drag,
        // so the window has to know from its own state that it is dragging. sendEvent() delivers
        // at once, and the result can be checked on the next line.
        QMouseEvent e(type, QPointF(at), window.mapToGlobal(QPointF(at)), button,
                      type == QEvent::MouseButtonPress ? button : Qt::NoButton, mods);
        QApplication::sendEvent(&window, &e);
    }
    void Hover(QPoint at) { Send(QEvent::MouseMove, at, Qt::NoButton); }
    // Detaches the graph while both it and the window are still whole; the members are destroyed
    // after this body.
    ~SPickFixture() { window.AttachItem(nullptr); }
};

}  // namespace

TEST(GraphPointPicks, LinesCycleTheirColoursAndNeedBothAxes) {
    SPickFixture<CReportGraphPointWin> f;
    // The count comes first, since SetPick() addresses the picks by index, here 0 to 3.
    f.window.SetPickCount(4);
    for (int i = 0; i < 4; ++i) f.window.SetPick(i, 1.0 + i, nullptr);
    f.Show();
    const auto lines = f.window.PickLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].colour, QColor(0, 0, 0xE1));
    EXPECT_EQ(lines[1].colour, QColor(0, 0x80, 0));
    EXPECT_EQ(lines[2].colour, QColor(0xE0, 0, 0));
    EXPECT_EQ(lines[3].colour, lines[0].colour) << "the fourth is blue again";
    EXPECT_EQ(lines[0].line.x1(), f.X()->ValueToPixel(1));
    EXPECT_EQ(lines[0].line.y1(), f.window.PlotRect().bottom);
    EXPECT_EQ(lines[0].line.y2(), f.window.PlotRect().top);

    // The same kind of pick, but with the y axis at position 3: no line is offered although the
    // pick has a value.
    SPickFixture<CReportGraphPointWin> noLeft(false);
    noLeft.window.SetPickCount(1);
    noLeft.window.SetPick(0, 5, nullptr);
    noLeft.Show();
    EXPECT_TRUE(noLeft.window.PickLines().empty());
}

TEST(GraphPointPicks, DraggingPastTheEdgePinsThePickAndTheReleaseIsFinal) {
    SPickFixture<CReportGraphPointWin> f;
    SPickReceiver receiver;
    f.window.SetPickCount(2);
    f.window.SetPick(0, 2, &receiver);
    f.window.SetPick(1, 6, &receiver);
    f.Show();
    // State 1 is hovering over a line, 2 is dragging it and 0 is idle. The hover comes before the
    // press, as it would with a real mouse.
    f.Hover(f.At(6, 5) + QPoint(1, 0));
    EXPECT_EQ(f.window.State(), 1) << "within a pixel of pick 1";
    f.Send(QEvent::MouseButtonPress, f.At(6, 5));
    EXPECT_EQ(f.window.State(), 2);
    f.Send(QEvent::MouseMove, QPoint(f.window.PlotRect().right + 40, f.At(6, 5).y()));
    // The mouse is 40 pixels past the edge, yet the pick gets the value of the edge pixel itself
    // and not one beyond the axis.
    EXPECT_DOUBLE_EQ(f.window.PickValue(1), f.X()->PixelToValue(f.window.PlotRect().right));
    // One call so far, from the move: neither the hover nor the press reports anything.
    ASSERT_EQ(receiver.points.size(), 1u);
    EXPECT_EQ(receiver.points[0].index, 1);
    EXPECT_FALSE(receiver.points[0].final);
    // Released outside the plot: the last value stays and the call is final.
    f.Send(QEvent::MouseButtonRelease, QPoint(f.window.width() - 1, 5));
    ASSERT_EQ(receiver.points.size(), 2u);
    EXPECT_TRUE(receiver.points[1].final);
    EXPECT_DOUBLE_EQ(receiver.points[1].value, f.window.PickValue(1));
    EXPECT_EQ(f.window.State(), 0);
    EXPECT_DOUBLE_EQ(f.window.PickValue(0), 2) << "the other pick did not move";
    // A hover away from every line is idle.
    f.Hover(f.At(4, 5));
    EXPECT_EQ(f.window.State(), 0);
}

TEST(GraphPointPicks, PicksTakePartInAutoscaling) {
    SPickFixture<CReportGraphPointWin> f;
    f.graph.GetAxis(0)->m_options[1] = f.graph.GetAxis(0)->m_options[2] = 1;
    f.window.SetPickCount(1);
    f.window.SetPick(0, 20, nullptr);
    f.Show();
    // The x values run from 1 to 8 and the pick is at 20, so the axis must span 1 to 20. Without
    // the pick the high end would be 8.
    EXPECT_EQ(f.X()->AutoLow(), 1);
    EXPECT_EQ(f.X()->AutoHigh(), 20);
}

TEST(GraphRangePicks, EndsCanBeCrossedAndReceiversGetTheSmallerFirst) {
    SPickFixture<CReportGraphRangeWin> f;
    SPickReceiver a, b;
    f.window.SetRange(2, 6, &a, 7);
    // Sets the same range again, this time with flags and the second receiver. Receiver A from the
    // line above stays registered, and both are told of the drag.
    f.window.SetRangeAndFlags(2, 6, {}, &b, 8);
    f.Show();
    f.Hover(f.At(2, 5));
    EXPECT_EQ(f.window.State(), 1);
    f.Send(QEvent::MouseButtonPress, f.At(2, 5));
    // In a range window state 1 is hovering over the low end and 3 is dragging it.
    EXPECT_EQ(f.window.State(), 3);
    f.Send(QEvent::MouseMove, f.At(8, 5));
    f.Send(QEvent::MouseButtonRelease, f.At(8, 5));
    ASSERT_EQ(a.ranges.size(), 2u);
    EXPECT_FALSE(a.finals[0]);
    EXPECT_TRUE(a.finals[1]);
    // The low end goes from 2 to 8, past the high end at 6, and the receiver gets (6, 8). The 6
    // was never converted to a pixel and is compared tightly. The 8 comes from a whole pixel, and
    // ten units over fewer than 400 pixels make each pixel worth more than 0.025.
    EXPECT_NEAR(a.ranges[1].first, 6, 1e-9);
    EXPECT_NEAR(a.ranges[1].second, 8, 0.05);
    EXPECT_EQ(b.flags.size(), 2u) << "receiver B hears of the range too";
    EXPECT_NEAR(f.window.Low(), 8, 0.05) << "the ends keep their own order";
}

TEST(GraphRangePicks, AnEndBeyondThePlotShowsAMarkerOnlyOverItsEdgeZone) {
    SPickFixture<CReportGraphRangeWin> f;
    SPickReceiver a;
    // The axis ends at 10, so the high end at 15 has no place inside the plot.
    f.window.SetRange(2, 15, &a, 0);
    f.Show();
    const SPlotRect plot = f.window.PlotRect();
    const int midY = (plot.top + plot.bottom) / 2;
    f.Hover(QPoint(plot.right - 50, midY));
    EXPECT_EQ(f.window.RangeLines().size(), 1u) << "only the low end inside";
    f.Hover(QPoint(plot.right + 4, midY));
    // State 2 is hovering over the high end, reached here through its zone beside the plot.
    EXPECT_EQ(f.window.State(), 2);
    const auto lines = f.window.RangeLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].line.x1(), plot.right + 3);
    // Dragged back in from the zone.
    f.Send(QEvent::MouseButtonPress, QPoint(plot.right + 4, midY));
    f.Send(QEvent::MouseMove, f.At(9, 5));
    f.Send(QEvent::MouseButtonRelease, f.At(9, 5));
    EXPECT_NEAR(f.window.High(), 9, 0.05);
    // The zone is 5 pixels wide, 2 to 6 pixels from the edge.
    f.window.SetRange(2, 15);
    // The pixels just outside the zone on either side: 1 is too close to the plot edge and 7 too
    // far from it.
    for (int dx : {1, 7}) {
        f.Hover(QPoint(plot.right + dx, midY));
        EXPECT_EQ(f.window.State(), 0) << dx;
    }
}

TEST(GraphRangePicks, ALowEndOfZeroOnALogAxisAutoscalesAroundTheHighEnd) {
    SPickFixture<CReportGraphRangeWin> f(true, true);
    f.columns[0]->SetNumbers(std::vector<double>{1, 2, 5, 8});
    f.window.SetRange(0, 0.5);
    f.Show();
    // A low end of 0 has no logarithm and is left out. The high end at 0.5 lies below the smallest
    // x value, 1, and so becomes the lower limit, while the data's 8 stays the upper one.
    EXPECT_DOUBLE_EQ(f.X()->AutoLow(), 0.5);
    EXPECT_DOUBLE_EQ(f.X()->AutoHigh(), 8);
}

TEST(GraphRangePicks, CtrlClickFlipsTheNearestPointsFlag) {
    SPickFixture<CReportGraphRangeWin> f;
    SPickReceiver b;
    // Two flags for a curve of four points, so the size does not match until a click hits a point.
    f.window.SetRangeAndFlags(0, 10, {1, 1}, &b, 3);
    f.Show();
    // More than 4 pixels away from every point: nothing.
    f.Send(QEvent::MouseButtonPress, f.At(5, 5) + QPoint(5, 0), Qt::LeftButton,
           Qt::ControlModifier);
    // The miss changes nothing at all: no call is made and the two old flags are not resized
    // either.
    EXPECT_TRUE(b.flags.empty());
    EXPECT_EQ(f.window.Flags(), (std::vector<uint16_t>{1, 1}));
    // On the point: the flags are first resized to the four points and cleared.
    f.Send(QEvent::MouseButtonPress, f.At(5, 5) + QPoint(2, -2), Qt::LeftButton,
           Qt::ControlModifier);
    // The point (5, 5) is index 2. The two old flags are dropped, four zeros take their place, and
    // then index 2 flips to 1.
    EXPECT_EQ(f.window.Flags(), (std::vector<uint16_t>{0, 0, 1, 0}));
    f.Send(QEvent::MouseButtonPress, f.At(5, 5), Qt::LeftButton, Qt::ControlModifier);
    // The size fits now, so nothing is cleared first and the same flag simply flips back.
    EXPECT_EQ(f.window.Flags(), (std::vector<uint16_t>{0, 0, 0, 0}));
    // Each hit reports once on the press alone, without a release; the miss before them added no
    // entry.
    ASSERT_EQ(b.flags.size(), 2u);
    EXPECT_EQ(b.flags[0], (std::vector<uint16_t>{0, 0, 1, 0}));
}
