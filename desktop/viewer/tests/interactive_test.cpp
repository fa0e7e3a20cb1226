// The interactive editor base: the split of the page area, what a layout moves, message pages
// standing in for graphs, range notifications of live and non-live graphs, point marking.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>

#include "desktop/ui/container.h"
#include "desktop/ui/editor.h"
#include "desktop/ui/ui_env.h"
#include "desktop/viewer/interactive.h"
#include "desktop/viewer/tests/viewer_test_support.h"
#include "platform/desktop/dialog_template.h"

namespace {

// Tests how an interactive editor divides its page area, moves its windows, puts messages in place
// of graphs and passes on picked ranges. A probe subclass counts the calls the base makes to its
// hooks and records the ranges applied, so a test sees when a hook runs without a real
// calculation. The last test instead opens a form through a container record, whose Edit makes the
// editor, so that the layout has a real frame to measure.
struct SRangeEditor : CInteractive {
    using CInteractive::CInteractive;
    std::vector<std::pair<double, double>> applied;
    int builds = 0;
    int results = 0;
    void FillResults(COptionTableBuilder& b) override {
        ++results;
        b.AddRow(CStr(u"Area"), CStr(u"12.5"));
    }
    // The graph index is dropped, so the size of this list runs over all graphs of a test
    // together.
    void ApplyRange(int, double low, double high) override { applied.emplace_back(low, high); }
    void BuildGraph(int, CReportModel&, CReportGraphData& g) override {
        ++builds;
        g.AddAxis(0, 1, CStr(u"x"));
        g.AddAxis(2, 2, CStr(u"y"));
    }
};

constexpr unsigned kLayoutProbeTemplate = 9310;

// An interactive editor form on a record of its own, opened in a container.
class CLayoutProbeEditor : public Editor, public CInteractive {
public:
    // Editor stands first among the bases and is therefore built first, so the reference handed to
    // CInteractive names a finished Editor. With the bases swapped it would name one not yet
    // constructed.
    explicit CLayoutProbeEditor(CContainer* c)
        : Editor(kLayoutProbeTemplate, c, nullptr), CInteractive(static_cast<Editor&>(*this)) {}
};

struct SLayoutProbeRecord : IContainerRecord {
    // Null until Edit has run, which happens inside CreateFrame; the test checks it before use.
    CLayoutProbeEditor* editor = nullptr;
    int GetSubsetId() const override { return 302; }
    QString GetFilePath() const override { return {}; }
    bool Edit(CContainer* c) override {
        editor = new CLayoutProbeEditor(c);
        return true;
    }
    bool Create() override { return true; }
};

}  // namespace

// The split takes 64% of the width but leaves at least 450 pixels on the right, and half of the
// height. For 2000 the share rules: 1280. For 1200 the share would be 768, leaving 432, so 1200 -
// 450 = 750 is used. A size of 100 x 100 is first raised to 1000 x 400, which gives 550 and 200.
TEST(InteractiveEditor, ThePageAreaSplitsByItsSharesKeepingRoomOnTheRight) {
    ViewerTestApp();
    QWidget form;
    struct SCase {
        int width, height, x, y;
    } cases[] = {{2000, 600, 1280, 300},
                 {1200, 600, 750, 300},
                 {1000, 600, 550, 300},
                 {100, 100, 550, 200}};  // never below the template's 1,000 x 400
    for (const auto& c : cases) {
        SRangeEditor editor(&form, QSize(1000, 400));
        editor.LayoutWindows(c.width, c.height);
        EXPECT_EQ(editor.Split(), QPoint(c.x, c.y)) << c.width;
    }
    SRangeEditor editor(&form, QSize(0, 0));
    // Page 3 is the lower right quarter and gets what the split leaves: 2000 - 1280 = 720 by 600 -
    // 300 = 300. Page 0 is the upper left, and a number outside the four quarters gives an empty
    // rectangle.
    EXPECT_EQ(editor.MapToWindow(3, 2000, 600, 1280, 300), QRect(1280, 300, 720, 300));
    EXPECT_EQ(editor.MapToWindow(0, 2000, 600, 1280, 300), QRect(0, 0, 1280, 300));
    EXPECT_EQ(editor.MapToWindow(7, 2000, 600, 1280, 300), QRect());
}

TEST(InteractiveEditor, OnlyAMovedSplitShiftsTheOtherControls) {
    ViewerTestApp();
    QWidget form;
    auto* field = new QPushButton(QStringLiteral("Calculate"), &form);
    field->setGeometry(1300, 20, 80, 24);
    SRangeEditor editor(&form, QSize(0, 0));
    editor.AddRangeGraph(0, true);
    editor.CreateDefaultResultsPage(2, 0.5);
    editor.LayoutWindows(2000, 600);
    EXPECT_EQ(field->geometry().topLeft(), QPoint(1300, 20)) << "the first layout moves no field";
    // The same size again leaves the split where it was, so the returned moves must not name the
    // button.
    const auto same = editor.LayoutWindows(2000, 600);
    for (const SWindowPos& m : same) EXPECT_NE(m.window, field) << "nothing else moves";
    EXPECT_EQ(field->geometry().topLeft(), QPoint(1300, 20));
    EXPECT_EQ(editor.GraphWindow(0)->geometry(), QRect(0, 0, 1280, 300));
    editor.LayoutWindows(2100, 600);  // split x 1,344: 64 further right
    // 2100 x 64% is 1344, so the button goes from 1300 to 1364 while its y stays, the height being
    // unchanged.
    EXPECT_EQ(field->geometry().topLeft(), QPoint(1364, 20));
    EXPECT_EQ(editor.GetPageWindow(2)->geometry(), QRect(0, 300, 1344, 300));
}

TEST(InteractiveEditor, AMessagePageStandsInForItsGraph) {
    ViewerTestApp();
    QWidget form;
    SRangeEditor editor(&form, QSize(0, 0));
    editor.AddRangeGraph(1, true);
    EXPECT_EQ(editor.builds, 1);
    // A child widget counts as visible only while its parents are shown, so without this the
    // visibility checks below would fail.
    form.show();
    editor.LayoutWindows(1200, 600);
    QWidget* graph = editor.GraphWindow(1);
    EXPECT_TRUE(graph->isVisible());
    // The result is 1 when a message page was put up or taken down and 0 when nothing changed, as
    // for the second hide or a page that has no graph.
    EXPECT_EQ(editor.ShowMessagePage(CStr(u"Too few points"), CStr(u"BET"), 1), 1);
    EXPECT_FALSE(graph->isVisible());
    editor.LayoutWindows(1200, 600);
    EXPECT_FALSE(graph->isVisible()) << "layouts keep the message in front";
    EXPECT_EQ(editor.HideMessagePage(1), 1);
    EXPECT_TRUE(graph->isVisible());
    EXPECT_EQ(editor.HideMessagePage(1), 0);
    EXPECT_EQ(editor.ShowMessagePage(CStr(u"x"), CStr(), 5), 0);
    EXPECT_EQ(editor.ShowMessagePage(CStr(u"x"), CStr(), 0), 0) << "no message page there";
}

TEST(InteractiveEditor, AChangeOfAllUnitsRefillsTheResults) {
    ViewerTestApp();
    QWidget form;
    SRangeEditor editor(&form, QSize(0, 0));
    editor.CreateDefaultResultsPage(2, 0.5);
    // Making the page and recalculating come to one fill together; the change of units must then
    // add exactly one more.
    editor.Recalculate();
    EXPECT_EQ(editor.results, 1);
    editor.OnUnitsChanged();
    EXPECT_EQ(editor.results, 2);
    ASSERT_NE(editor.ResultsBuilder(), nullptr);
    EXPECT_GT(editor.ResultsBuilder()->GetTable()->GetColumnCount(), 0u);
}

TEST(InteractiveEditor, NonLiveGraphsApplyTheRangeOnlyOnRelease) {
    ViewerTestApp();
    QWidget form;
    SRangeEditor editor(&form, QSize(0, 0));
    editor.AddRangeGraph(0, false);
    editor.AddRangeGraph(1, true);
    // The second argument tells a release from a drag still going on. Graph 0 is not live, so its
    // drag is ignored and its release makes the first entry; graph 1 is live and adds one for each
    // call, which makes three.
    editor.OnRangeChanged(0, false, 0.1, 0.2);
    editor.OnRangeChanged(0, true, 0.1, 0.25);
    EXPECT_EQ(editor.applied.size(), 1u);
    editor.OnRangeChanged(1, false, 0.1, 0.2);
    editor.OnRangeChanged(1, true, 0.1, 0.3);
    EXPECT_EQ(editor.applied.size(), 3u);
    // The range window reports to the editor once it has a range.
    editor.SetPickRange(1, 0.05, 0.3);
    auto* range = dynamic_cast<CReportGraphRangeWin*>(editor.GraphWindow(1));
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->High(), 0.3);
    EXPECT_EQ(editor.GraphWindow(1)->Contexts().size(), 1u);
}

TEST(InteractiveEditor, PointsInTheRangeAreMarkedAndRestrictedUsersOnlyLook) {
    ViewerTestApp();
    QWidget form;
    SRangeEditor editor(&form, QSize(0, 0));
    CDataSetColumn* x = editor.Model().NewColumn();
    x->SetNumbers(std::vector<double>{0.05, 0.1, 0.2, 0.3, 0.4});
    CRSGraphCurveData curve;
    curve.SetDataColumn(0, x, 1);
    // Both ends of the range count as inside: 0.1 and 0.3 are marked. The result is the number of
    // points looked at, 5, not the 3 marked, and the marks go to column 4 as 0 or 1.
    EXPECT_EQ(editor.MarkPointsInRange(curve, 0.1, 0.3), 5);
    ASSERT_NE(curve.GetColumn(4), nullptr);
    EXPECT_EQ(curve.GetColumn(4)->GetNumbers(), (std::vector<double>{0, 1, 1, 1, 0}));
    // The list holds a flag for each point, not point numbers: the third flag takes out 0.2.
    // Points past the end of the list are not excepted, so 0.3 keeps its mark.
    EXPECT_EQ(editor.MarkPointsInRangeExcept(curve, 0.1, 0.3, {0, 0, 1}), 5);
    EXPECT_EQ(curve.GetColumn(4)->GetNumbers(), (std::vector<double>{0, 1, 0, 1, 0}));
    CRSGraphCurveData empty;
    EXPECT_EQ(editor.MarkPointsInRange(empty, 0, 1), 0);

    // The setting is shared by the whole program and takes effect when a graph is added. It is put
    // back at once, yet graph 2 stays without interaction, while graph 3, added afterwards, has
    // it.
    UiSettings().restrictUser = true;
    editor.AddRangeGraph(2, true);
    UiSettings().restrictUser = false;
    EXPECT_FALSE(editor.GraphWindow(2)->IsInteractive());
    editor.AddRangeGraph(3, true);
    EXPECT_TRUE(editor.GraphWindow(3)->IsInteractive());
}

TEST(InteractiveEditor, InAContainerTheLayoutMeasuresTheFrameNotTheSizeGiven) {
    ViewerTestApp();
    // The template must be registered before CreateFrame, which builds the editor from this
    // number.
    RegisterDialogTemplate(
        {kLayoutProbeTemplate, 0, "Probe", {{201, ECtlKind::Edit, 0, "", 0, 0}}});
    SLayoutProbeRecord record;
    auto* c = new CContainer(&record, false);
    ASSERT_TRUE(c->CreateFrame(QRect(0, 0, 600, 400)));
    ASSERT_NE(record.editor, nullptr);
    ASSERT_NE(c->ButtonBar(), nullptr);
    const int bar = c->ButtonBar()->GetWnd()->height();
    ASSERT_GT(bar, 0);
    // Both widths exceed 1250, from where 36% of the width is at least the 450 pixels kept on the
    // right, so the 64% share alone decides x.
    for (const QSize size : {QSize(1400, 900), QSize(1700, 1100)}) {
        c->Wnd()->resize(size);
        // The size passed is deliberately far from the frame's; a layout that used it could not
        // meet the bounds below.
        record.editor->LayoutWindows(100, 100);
        // The frame's client area less the bar twice and a few pixels of edge.
        const QRect client = c->Wnd()->contentsRect();
        const int roomX = client.width();
        const int roomY = client.height() - 2 * bar;
        const QPoint split = record.editor->Split();
        EXPECT_LE(split.x(), 64 * roomX / 100) << size.width();
        // Up to 10 pixels of edge are allowed for: a client width of 1400 accepts a split from 889
        // to 896.
        EXPECT_GE(split.x(), 64 * (roomX - 10) / 100) << size.width();
        EXPECT_LE(split.y(), roomY / 2) << size.height();
        EXPECT_GE(split.y(), (roomY - 10) / 2) << size.height();
    }
    // Both modified flags are cleared so that the close meets no unsaved changes, and the events
    // it leaves behind run while the record on the stack still exists.
    c->SetModified(false);
    record.editor->SetModified(false);
    c->CloseFrame();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
