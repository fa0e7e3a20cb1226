// The graph window: mouse gestures (zoom band, crosshair cursors), autoscale and restore, the
// context menu and its curve commands, layout of stacked axes and the legend, monochrome markers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <memory>

#include "desktop/viewer/graph_win.h"
#include "desktop/viewer/tests/viewer_test_support.h"

namespace {

// Drives a graph window through made-up mouse events and direct calls, and then checks the window,
// its views and the axis records. A test adds curves to the graph, calls Show to attach it and
// build and lay out the views, and only then picks points with Inside, which needs the finished
// plot rectangle. Zoom, restore and autoscale all work on the range and flags kept in the graph's
// axis records, so the tests read their results there. The fixture owns the columns and the graph,
// and detaches the graph from the window before they are destroyed.
struct SGraphWinFixture {
    // The application exists before the window does.
    QApplication& app = ViewerTestApp();
    // Members are destroyed in reverse order, so the window goes first, then the graph, and the
    // columns the curves point to go last.
    std::vector<std::unique_ptr<CDataSetColumn>> columns;
    CReportGraphData graph;
    CReportGraphWin window{CStr(u"g"), nullptr};

    // The first argument gives the kind of axis, 0 horizontal and 2 vertical, and the second the
    // number by which curves refer to it. GetAxis takes neither: it counts in order of adding, so
    // x is 0 and y is 1.
    SGraphWinFixture() {
        graph.AddAxis(0, 1, CStr(u"Relative Pressure"));
        graph.AddAxis(2, 2, CStr(u"Quantity"));
    }
    CDataSetColumn* Numbers(std::vector<double> v) {
        columns.push_back(std::make_unique<CDataSetColumn>(static_cast<uint32_t>(columns.size())));
        columns.back()->SetNumbers(v);
        return columns.back().get();
    }
    CRSGraphCurveData* Curve(const char16_t* title, std::vector<double> x, std::vector<double> y,
                             int32_t yAxis = 2) {
        return graph.AddCurve(CStr(title), Numbers(std::move(x)), 1, Numbers(std::move(y)), yAxis);
    }
    // The order matters: views are built from the attached graph, and the layout needs both the
    // window size and the views. Curves and axis settings belong before this call, or RebuildViews
    // must be called again.
    void Show(int w = 400, int h = 300) {
        window.AttachItem(&graph);
        window.resize(w, h);
        window.RebuildViews(true);
        window.Relayout();
    }
    // Fractions run from the left and from the top, so an fy of 0.8 is low in the plot and stands
    // for a small y value.
    QPoint Inside(double fx, double fy) const {
        const SPlotRect& p = window.PlotRect();
        return {p.left + static_cast<int>((p.right - p.left) * fx),
                p.top + static_cast<int>((p.bottom - p.top) * fy)};
    }
    // As Qt does, a release reports the button that changed but no longer lists it among those
    // held. sendEvent returns after the window has handled the event, so a test can check the
    // result on the next line.
    void Send(QEvent::Type type, QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier,
              Qt::MouseButton button = Qt::LeftButton) {
        QMouseEvent e(type, QPointF(at), window.mapToGlobal(QPointF(at)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, mods);
        QApplication::sendEvent(&window, &e);
    }
    // The keys are held through all three events. With from equal to to this is a plain click.
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Send(QEvent::MouseButtonPress, from, mods);
        Send(QEvent::MouseMove, to, mods);
        Send(QEvent::MouseButtonRelease, to, mods);
    }
    ~SGraphWinFixture() { window.AttachItem(nullptr); }
};

// The title must match in full, including the & that marks the shortcut letter. Without a match
// the result is null.
QMenu* SubMenu(QMenu& menu, const QString& title) {
    for (QAction* a : menu.actions())
        if (a->menu() && a->text() == title) return a->menu();
    return nullptr;
}

// Gives the command id and the tick of each entry in menu order, leaving separators out.
std::vector<std::pair<int, bool>> Items(QMenu* menu) {
    std::vector<std::pair<int, bool>> items;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) items.emplace_back(a->data().toInt(), a->isChecked());
    return items;
}

}  // namespace

TEST(GraphWindow, ClicksPlaceCursorsAndOnlyARealBandZooms) {
    SGraphWinFixture f;
    f.Curve(u"A", {0, 1}, {0, 10});
    f.Show();
    const QPoint c = f.Inside(0.5, 0.5);
    // A press and release within 4 pixels places cursor 0.
    f.Drag(c, c + QPoint(4, -4));
    EXPECT_FALSE(f.window.IsZoomed());
    EXPECT_TRUE(f.window.CursorShown(0));
    EXPECT_EQ(f.window.CursorAt(0), c + QPoint(4, -4));
    // Shift + click places cursor 1 and leaves cursor 0.
    const QPoint d = f.Inside(0.25, 0.25);
    // The release alone is enough to place a cursor; no press comes before it.
    f.Send(QEvent::MouseButtonRelease, d, Qt::ShiftModifier);
    EXPECT_TRUE(f.window.CursorShown(1));
    EXPECT_EQ(f.window.CursorAt(0), c + QPoint(4, -4));
    // A plain click places cursor 0 and hides cursor 1.
    f.Drag(d, d);
    EXPECT_EQ(f.window.CursorAt(0), d);
    EXPECT_FALSE(f.window.CursorShown(1));
    // Wide but only 4 pixels high: no zoom.
    f.Drag(f.Inside(0.1, 0.5), f.Inside(0.9, 0.5) + QPoint(0, 4));
    EXPECT_FALSE(f.window.IsZoomed());
    // Outside the plot no band starts, and the release hides both cursors.
    f.Drag(QPoint(1, 1), f.Inside(0.5, 0.5));
    EXPECT_FALSE(f.window.IsZoomed());
    EXPECT_FALSE(f.window.CursorShown(0));
    // A cursor outside the plot is hidden.
    f.window.PlaceCursor(0, true, 0, 0);
    EXPECT_FALSE(f.window.CursorShown(0));

    // A real band zooms both axes to the values under its corners.
    CRSGraphAxisView *x = nullptr, *y = nullptr;
    ASSERT_TRUE(f.window.GetXYAxisViews(x, y));
    const QPoint a = f.Inside(0.2, 0.8), b = f.Inside(0.6, 0.3);
    // These values must be read before the drag, since the zoom changes the scale that turns
    // pixels into values. Corner a is at the lower left and b at the upper right, so x0 and y0 are
    // the minimums.
    const double x0 = x->PixelToValue(a.x()), x1 = x->PixelToValue(b.x());
    const double y0 = y->PixelToValue(a.y()), y1 = y->PixelToValue(b.y());
    f.Drag(a, b);
    EXPECT_TRUE(f.window.IsZoomed());
    const CRSGraphAxisData& xr = *f.graph.GetAxis(0);
    // Both flags are cleared so that the stored ends count; left on, they would let the data set
    // the range again.
    EXPECT_EQ(xr.m_options[1], 0);
    EXPECT_EQ(xr.m_options[2], 0);
    EXPECT_DOUBLE_EQ(xr.m_storedMin, x0);
    EXPECT_DOUBLE_EQ(xr.m_storedMax, x1);
    EXPECT_DOUBLE_EQ(f.graph.GetAxis(1)->m_storedMin, y0);
    EXPECT_DOUBLE_EQ(f.graph.GetAxis(1)->m_storedMax, y1);

    // Restore returns to the saved ranges; autoscale switches the flags back on.
    axisrec::SaveGraphRanges(f.graph);
    f.Drag(f.Inside(0.3, 0.7), f.Inside(0.5, 0.4));
    f.window.RestoreRanges();
    EXPECT_FALSE(f.window.IsZoomed());
    EXPECT_DOUBLE_EQ(xr.m_storedMin, x0);
    f.window.AutoscaleAll();
    EXPECT_EQ(xr.m_options[1], 1);
    EXPECT_EQ(xr.m_options[2], 1);
}

TEST(GraphWindow, DepthAxesKeepTheirRangeThroughZoomAndAutoscale) {
    SGraphWinFixture f;
    f.Curve(u"A", {0, 1}, {0, 10});
    f.Curve(u"B", {0, 1}, {0, 5});
    CRSGraphAxisData* depth = f.graph.AddAxis(4, 3, CStr(u"Depth"));
    depth->m_options[1] = depth->m_options[2] = 0;
    depth->m_storedMin = 1;
    depth->m_storedMax = 2;
    auto surface = std::make_unique<CRSGraphSurfaceData>();
    // The settings name the axes of the surface by number: 1 for x, 2 for y and 3 for depth.
    surface->m_settings[0] = 1;
    surface->m_settings[1] = 2;
    surface->m_settings[2] = 3;
    surface->m_xColumn = f.Numbers({0, 1});
    surface->m_columns = {f.Numbers({1, 2}), f.Numbers({2, 3})};
    f.graph.SetSurface(std::move(surface));
    f.Show();
    ASSERT_NE(f.window.DepthAxis(), nullptr);
    // Zoom clears the flags of x and y and autoscale sets them, but the depth record must come
    // through both with its flags off and its range at 1..2.
    f.window.ZoomToBand(f.Inside(0.1, 0.9), f.Inside(0.5, 0.5));
    f.window.AutoscaleAll();
    EXPECT_EQ(depth->m_storedMin, 1);
    EXPECT_EQ(depth->m_storedMax, 2);
    EXPECT_EQ(depth->m_options[1], 0);
    EXPECT_EQ(depth->m_options[2], 0);
    // The depth extent is taken off the top and the right of the plot.
    EXPECT_GT(f.window.TopStack(), 0);
}

TEST(GraphWindow, AutoscaledYRangesCountOnlyPointsInsideTheXRange) {
    SGraphWinFixture f;
    CRSGraphAxisData& x = *f.graph.GetAxis(0);
    // The x range has to be fixed before Show, because it decides which points count when the y
    // range is worked out.
    x.m_options[1] = x.m_options[2] = 0;
    x.m_storedMin = 0;
    x.m_storedMax = 5;
    f.Curve(u"A", {1, 2, 8}, {1, 2, 100});
    // A horizontal fit line at 3 widens the range.
    f.graph.AddFitLine(0, 3, 1, 2);
    f.Show();
    CRSGraphAxisView *xv = nullptr, *yv = nullptr;
    ASSERT_TRUE(f.window.GetXYAxisViews(xv, yv));
    // The point at x = 8 lies beyond 5, so its 100 is ignored and the curve gives 1..2. The fit
    // line with slope 0 and constant 3 then lifts the top to 3.
    EXPECT_EQ(yv->AutoLow(), 1);
    EXPECT_EQ(yv->AutoHigh(), 3);
}

TEST(GraphWindow, TheMenuListsCurvesAndAxesAndItsCommandsAct) {
    SGraphWinFixture f;
    CRSGraphCurveData* a = f.Curve(u"A", {0, 1}, {0, 1});
    CRSGraphCurveData* b = f.Curve(u"B", {0, 1}, {0, 2});
    f.Curve(u"Empty", {}, {});
    b->Hide();
    f.Show();
    QMenu menu;
    f.window.BuildContextMenu(menu);
    QMenu* curves = SubMenu(menu, "&Curves");
    ASSERT_NE(curves, nullptr);
    // The hidden curve without a tick, the shown one with; the empty one nowhere.
    EXPECT_EQ(Items(curves), (std::vector<std::pair<int, bool>>{{34200, true}, {34100, false}}));
    EXPECT_EQ(Items(SubMenu(menu, "Curve &styles")),
              (std::vector<std::pair<int, bool>>{{34300, false}}));
    // Vertical axes first, then the horizontal ones.
    const auto axes = SubMenu(menu, "A&xes")->actions();
    std::vector<QString> titles;
    for (QAction* act : axes)
        if (!act->isSeparator()) titles.push_back(act->text());
    EXPECT_EQ(titles, (std::vector<QString>{"Quantity", "Relative Pressure"}));

    // The 0 here means the first hidden curve, which is B. Once B is shown, the 0 in the hide
    // command below means the first shown curve, which is A.
    EXPECT_TRUE(f.window.OnCommand(CReportGraphWin::kCmdShowCurve + 0));
    EXPECT_TRUE(b->m_shown);
    EXPECT_TRUE(std::any_of(f.window.CurveViews().begin(), f.window.CurveViews().end(),
                            [&](const auto& v) { return v->Curve() == b; }))
        << "a shown curve gets its view";
    EXPECT_TRUE(f.window.OnCommand(CReportGraphWin::kCmdHideCurve + 0));
    EXPECT_FALSE(a->m_shown);
    EXPECT_TRUE(b->m_shown);
    f.window.OnCommand(CReportGraphWin::kCmdHideCurve + 5);  // no such curve
    EXPECT_TRUE(b->m_shown);

    // A hidden axis is left out; with none left, one greyed entry.
    CRSGraphAxisView *xv = nullptr, *yv = nullptr;
    ASSERT_TRUE(f.window.GetXYAxisViews(xv, yv));
    yv->SetVisible(false);
    // Each check fills a new menu, so that entries from an earlier build are not counted.
    QMenu second;
    f.window.BuildContextMenu(second);
    ASSERT_EQ(Items(SubMenu(second, "A&xes")).size(), 1u);
    EXPECT_EQ(Items(SubMenu(second, "A&xes"))[0].first, 34400);
    // With no item flags the graph is for display only: the greyed entry keeps an id but cannot be
    // chosen, and the window turns the autoscale command down.
    f.graph.SetItemFlags(0);
    QMenu third;
    f.window.BuildContextMenu(third);
    const auto none = SubMenu(third, "A&xes")->actions();
    ASSERT_EQ(none.size(), 1);
    EXPECT_FALSE(none[0]->isEnabled());
    EXPECT_EQ(none[0]->data().toInt(), 34400);
    EXPECT_FALSE(f.window.OnCommand(CReportGraphWin::kCmdAutoscale)) << "not interactive";
}

TEST(GraphWindow, StackedAxesAndTheLegendSitOutsideThePlot) {
    SGraphWinFixture f;
    f.graph.AddAxis(2, 5, CStr(u"Second"));
    f.Curve(u"A", {0, 1}, {0, 1});
    // This curve is plotted against axis 5, so each of the two vertical axes has data of its own.
    f.Curve(u"B", {0, 1}, {0, 3}, 5);
    f.graph.SetLegendMode(4);
    f.Show(500, 300);
    CRSGraphAxisView* first = f.window.FindAxisView(2);
    CRSGraphAxisView* second = f.window.FindAxisView(5);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Offset(), 0);
    // The second axis starts where the band of the first one ends, and the left edge of the plot
    // must leave room for both.
    EXPECT_EQ(second->Offset(), first->Band());
    EXPECT_GE(f.window.PlotRect().left, first->Band() + second->Band());
    const CRSGraphLegendView* legend = f.window.LegendView();
    ASSERT_NE(legend, nullptr);
    EXPECT_GT(legend->Width(), 0);
    // The anchor is the top right corner of the legend, so its x is the right edge of the plot
    // plus the legend's width, and that must still fit into the window's 500 pixels.
    EXPECT_EQ(f.window.LegendAnchor(),
              QPoint(f.window.PlotRect().right + legend->Width(), f.window.PlotRect().top));
    EXPECT_LE(f.window.LegendAnchor().x(), 500);
}

TEST(GraphWindow, TwoColourPrintersGetDistinctMarkersForLineCurves) {
    SGraphWinFixture f;
    CRSGraphCurveData* none = f.Curve(u"A", {0, 1}, {0, 1});
    none->m_marker = 9;
    // B and C both ask for marker 0, so one of them has to change.
    f.Curve(u"B", {0, 1}, {0, 2})->m_marker = 0;
    f.Curve(u"C", {0, 1}, {0, 3})->m_marker = 0;
    CRSGraphCurveData* dots = f.Curve(u"D", {0, 1}, {0, 4});
    dots->m_graphType = 2;
    dots->m_marker = 1;
    f.Show();
    QImage image(400, 300, QImage::Format_RGB32);
    QPainter painter(&image);
    f.window.DrawGraph(painter, 96, true, true);
    const auto& v = f.window.CurveViews();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0]->SubstituteMarker(), 9) << "no marker stays no marker";
    EXPECT_EQ(v[2]->SubstituteMarker(), 0);
    // C keeps 0, so B takes the lowest number that is free: 0 and 1 are in use, which leaves 2. D
    // already draws markers and is not treated as a line to be told apart.
    EXPECT_EQ(v[1]->SubstituteMarker(), 2) << "0 is C's and 1 is D's";
    EXPECT_FALSE(v[3]->IsMonochrome());
    // Only one painter can be active on an image at a time, so this one ends before the next
    // begins.
    painter.end();
    // On a colour device nothing is substituted.
    QPainter again(&image);
    f.window.DrawGraph(again, 96, false, false);
    EXPECT_FALSE(v[1]->IsMonochrome());
}

TEST(GraphWindow, PictureAndTextForms) {
    SGraphWinFixture f;
    f.graph.SetTitle(CStr(u"Isotherm"));
    f.graph.SetSubtitle(CStr(u"Sample"));
    f.Curve(u"A", {0.5}, {2});
    f.Show(300, 150);
    // The picture is larger than the 300 x 150 window but has the same 2:1 shape.
    EXPECT_EQ(f.window.Picture().size(), QSize(400, 200));
    std::u16string text;
    f.window.WriteText(text);
    EXPECT_EQ(text, u"Isotherm\nSample\n\nA\nRelative Pressure\tQuantity\n0.5" +
                        std::u16string(13, u' ') + u"\t 2\n\n");
    // "Isotherm" and two line ends make exactly 10 characters, so the blank line follows the title
    // at once: this form leaves the subtitle out.
    EXPECT_EQ(f.window.DataText().substr(0, 10), u"Isotherm\n\n");
}

TEST(GraphWindow, ContextsAddTheirItemsFirstAndGetTheCommandsTheWindowLeaves) {
    // Records each command offered to it and accepts only its own and autoscale. It is declared
    // before the fixture, so it outlives the window that it is added to.
    struct SEditorContext : CContext {
        std::vector<int> seen;
        int AddContextMenuItems(QMenu& menu, int position) override {
            menu.addAction(QStringLiteral("Use this range"))->setData(50001);
            // Returning the position after its own entry makes the window's entries follow it,
            // which is why autoscale is found at index 1 below.
            return position + 1;
        }
        bool HandleCommand(int id, intptr_t) override {
            seen.push_back(id);
            return id == 50001 || id == CReportGraphWin::kCmdAutoscale;
        }
    } context;
    SGraphWinFixture f;
    f.Curve(u"A", {0, 1}, {0, 1});
    f.Show();
    f.window.AddContext(&context);
    QMenu menu;
    f.window.BuildContextMenu(menu);
    ASSERT_FALSE(menu.actions().isEmpty());
    EXPECT_EQ(menu.actions()[0]->data().toInt(), 50001);
    EXPECT_EQ(menu.actions()[1]->data().toInt(), CReportGraphWin::kCmdAutoscale);
    EXPECT_TRUE(f.window.OnCommand(50001));
    // Autoscale acts and is then offered to the contexts; Restore stays the window's.
    EXPECT_TRUE(f.window.OnCommand(CReportGraphWin::kCmdAutoscale));
    EXPECT_TRUE(f.window.OnCommand(CReportGraphWin::kCmdRestore));
    // Restore is missing from the list: the window handled it and did not pass it on.
    EXPECT_EQ(context.seen, (std::vector<int>{50001, CReportGraphWin::kCmdAutoscale}));
    EXPECT_FALSE(f.window.OnCommand(50002));
    // A display-only graph leaves everything to its contexts.
    f.graph.SetItemFlags(0);
    // The command now reaches the context, which does not accept it, so the result is false even
    // though the id was recorded.
    EXPECT_FALSE(f.window.OnCommand(CReportGraphWin::kCmdRestore));
    EXPECT_EQ(context.seen.back(), CReportGraphWin::kCmdRestore);
}

TEST(GraphWindow, PointLabelsWidenTheAutoscaledRangeTowardsTheirSide) {
    SGraphWinFixture f;
    CRSGraphCurveData* c = f.Curve(u"A", {10, 100}, {10, 100});
    auto labels = std::make_unique<CDataSetColumn>(77);
    labels->AddString(CStr(u"a"));
    labels->AddString(CStr(u"b"));
    // This column belongs to the test and not to the fixture, so it is destroyed before the
    // fixture is.
    c->SetDataColumn(3, labels.get(), 0);
    c->m_styleByte44 = 2;  // above right
    f.Show();
    CRSGraphAxisView *x = nullptr, *y = nullptr;
    ASSERT_TRUE(f.window.GetXYAxisViews(x, y));
    EXPECT_DOUBLE_EQ(x->AutoLow(), 10);
    // The range grows by 3 percent of the end value itself, not of the span: 100 + 3 = 103. Labels
    // above and to the right leave the low end at 10.
    EXPECT_DOUBLE_EQ(x->AutoHigh(), 103);
    EXPECT_DOUBLE_EQ(y->AutoHigh(), 103);
    c->m_styleByte44 = 6;  // below left
    // The new label side only reaches the ranges through a rebuild, and the axis views are then
    // fetched again instead of using the old pointers.
    f.window.RebuildViews(true);
    ASSERT_TRUE(f.window.GetXYAxisViews(x, y));
    // Now the low ends move, 10 - 0.3 = 9.7, and the high end of y is back at 100.
    EXPECT_DOUBLE_EQ(x->AutoLow(), 9.7);
    EXPECT_DOUBLE_EQ(y->AutoLow(), 9.7);
    EXPECT_DOUBLE_EQ(y->AutoHigh(), 100);
    // Detaches the graph while the label column still exists, since the fixture's own detach runs
    // only after the column is gone.
    f.window.AttachItem(nullptr);
}
