// The isotherm options form as real windows: which controls the drawn graphs enable, the overlay
// switch that reaches all five graphs, the entered surface area, the plot-option forms opened
// once beside it, and a revert that puts every option back.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "desktop/editors/isotherm/isotherm_editor.h"
#include "desktop/ui/container.h"
#include "desktop/ui/edit_field.h"

namespace {

// Later calls reuse the one application the process may have, so each test can start with this
// call in whatever order the tests run. The arguments are static because QApplication keeps
// references to them for as long as it lives.
void IsoEditorApp() {
    static int argc = 1;
    static char name[] = "desktop_editors_tests";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
    RegisterIsothermEditorTemplates();
}

// Three rounds, so that events posted while earlier ones are handled get their turn too; each
// round stops after about 5 ms, so a busy queue cannot hang a test.
void IsoPump() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Finds a control by its object name, "ctl" and the id, at any depth of the form. The result is
// null both when no control has that name and when the one that has it is not a W, so callers
// check it.
template <typename W>
W* IsoControl(const CMMBaseView& view, unsigned id) {
    return view.GetWnd()->findChild<W*>(QString("ctl%1").arg(id));
}

// Clicks a box or button of the form as the user does.
void IsoClick(const CMMBaseView& view, unsigned id) {
    auto* b = IsoControl<QAbstractButton>(view, id);
    // A failed ASSERT leaves only this helper: the calling test goes on, with the failure recorded
    // and the click not made.
    ASSERT_NE(b, nullptr) << id;
    ASSERT_TRUE(b->isEnabled()) << id;
    b->click();
    IsoPump();
}

// A container whose own form is the isotherm options form.
struct SIsoOptionsRecord : IContainerRecord {
    // The report type is held by reference and has to outlive the record and its form. The editor
    // pointer stays null until the container calls Edit, which is how a test gets hold of the
    // form.
    explicit SIsoOptionsRecord(CIsothermReportType& t) : type(t) {}
    CIsothermReportType& type;
    IsothermEditor* editor = nullptr;
    int GetSubsetId() const override { return CIsothermReportType::kSubsetId; }
    QString GetFilePath() const override { return {}; }
    bool Edit(CContainer* c) override {
        editor = new IsothermEditor(CIsothermReportType::kEditorTemplate, c, type);
        return true;
    }
    bool Create() override { return true; }
};

// The modified mark is cleared first, so the frame closes as one without changes. The pump lets
// the events of closing run while the record and the report type, locals of the test, still exist.
void CloseIsoContainer(CContainer* c) {
    c->SetModified(false);
    c->CloseFrame();
    IsoPump();
}

}  // namespace

TEST(IsothermEditor, TheDrawnGraphsEnableTheirButtonsAndTheBranchSwitches) {
    IsoEditorApp();
    CIsothermReportType type;
    // Output 0 is not a graph: with it alone switched on, all the graph controls below have to
    // stay disabled.
    type.reportOutputs = {1, 0, 0, 0, 0, 0};
    IsothermEditor ed(CIsothermReportType::kEditorTemplate, nullptr, type);
    // A missing control is recorded as a failure and then counts as disabled, so the lambda can
    // still return a value.
    const auto enabled = [&ed](unsigned id) {
        auto* w = IsoControl<QWidget>(ed, id);
        EXPECT_NE(w, nullptr) << id;
        return w && w->isEnabled();
    };
    for (unsigned id : {kCtlIsoAdsorption, kCtlIsoDesorption, kCtlIsoOverlays})
        EXPECT_FALSE(enabled(id)) << "no graph drawn: " << id;
    for (unsigned i = 0; i < 5; ++i) EXPECT_FALSE(enabled(kCtlIsoPlotButton + i)) << i;

    // Only the logarithmic graph: the switches and its own button, no other button.
    IsoClick(ed, kCtlIsoLog);
    EXPECT_EQ(type.reportOutputs[CIsothermReportType::kLogRelative], 1);
    for (unsigned id : {kCtlIsoAdsorption, kCtlIsoDesorption, kCtlIsoOverlays})
        EXPECT_TRUE(enabled(id)) << id;
    // Button i belongs to output i + 1, since output 0 is no graph; the logarithmic graph
    // therefore enables button 1 and no other.
    for (unsigned i = 0; i < 5; ++i) EXPECT_EQ(enabled(kCtlIsoPlotButton + i), i == 1) << i;

    // Each draw flag is its own output, in the order of the plot options.
    struct SCase {
        unsigned control;
        int output;
    } cases[] = {{kCtlIsoLinear, CIsothermReportType::kLinearRelative},
                 {kCtlIsoAbsLinear, CIsothermReportType::kLinearAbsolute},
                 {kCtlIsoAbsLog, CIsothermReportType::kLogAbsolute},
                 {kCtlIsoComposition, CIsothermReportType::kPressureComposition}};
    for (const SCase& c : cases) {
        IsoClick(ed, c.control);
        EXPECT_EQ(type.reportOutputs[static_cast<size_t>(c.output)], 1) << c.control;
        EXPECT_TRUE(enabled(kCtlIsoPlotButton + static_cast<unsigned>(c.output) - 1)) << c.control;
    }
    // The second click on the same box unticks it. Its button goes off, while the branch switches
    // stay on for the four graphs ticked in the loop.
    IsoClick(ed, kCtlIsoLog);
    EXPECT_FALSE(enabled(kCtlIsoPlotButton + 1)) << "the graph no longer drawn";
    EXPECT_TRUE(enabled(kCtlIsoAdsorption)) << "other graphs still drawn";
}

TEST(IsothermEditor, TheOverlaySwitchReachesAllFiveGraphs) {
    IsoEditorApp();
    CIsothermReportType type;
    // All five start at 0, so the first click on the overlay box has to tick it and the second to
    // clear it.
    for (qvx::CPlotData& p : type.plotOptions) p.m_fifth = 0;
    IsothermEditor ed(CIsothermReportType::kEditorTemplate, nullptr, type);
    IsoClick(ed, kCtlIsoOverlays);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(type.plotOptions[i].m_fifth, 1) << "graph " << i;
    EXPECT_TRUE(type.IsAnyGraphSelected()) << "the report now draws overlays";
    IsoClick(ed, kCtlIsoOverlays);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(type.plotOptions[i].m_fifth, 0) << "graph " << i;
}

TEST(IsothermEditor, TheEnteredAreaIsTypedOnlyForItsBasisAndRevertPutsAllBack) {
    IsoEditorApp();
    CIsothermReportType type;
    type.quantityBasis = CIsothermReportType::kPerMass;
    type.enteredSurfaceArea = 12.5;
    IsothermEditor ed(CIsothermReportType::kEditorTemplate, nullptr, type);
    // The form is shown because the area field takes keyboard focus and typed keys further down.
    ed.GetWnd()->show();
    auto* area = IsoControl<QLineEdit>(ed, kCtlIsoArea);
    ASSERT_NE(area, nullptr);
    EXPECT_FALSE(area->isEnabled()) << "per mass: no area to type";
    IsoClick(ed, kCtlIsoPerMass + 1);
    EXPECT_EQ(type.quantityBasis, CIsothermReportType::kPerBETArea);
    EXPECT_FALSE(area->isEnabled());
    IsoClick(ed, kCtlIsoPerEntered);
    EXPECT_EQ(type.quantityBasis, CIsothermReportType::kPerEnteredArea);
    ASSERT_TRUE(area->isEnabled());
    EXPECT_DOUBLE_EQ(area->text().trimmed().toDouble(), 12.5);
    area->setFocus();
    // With the old text selected, the typed digits replace it; otherwise they would be added to
    // the 12.5 already there.
    area->selectAll();
    QTest::keyClicks(area, "250");
    IsoPump();
    EXPECT_DOUBLE_EQ(type.enteredSurfaceArea, 250) << "the area is taken as it is typed";
    // A third change, in another group of options, so that the revert is checked on more than the
    // basis and the area.
    IsoClick(ed, kCtlIsoWeight);
    EXPECT_EQ(type.tabularOptions[CIsothermReportType::kWeightPercent], 1);

    // Revert has to restore the record and the form alike: the field would otherwise go on showing
    // 250 over a stored 12.5.
    ed.Revert();
    EXPECT_EQ(type.quantityBasis, CIsothermReportType::kPerMass);
    EXPECT_DOUBLE_EQ(type.enteredSurfaceArea, 12.5);
    EXPECT_EQ(type.tabularOptions[CIsothermReportType::kWeightPercent], 0);
    EXPECT_DOUBLE_EQ(area->text().trimmed().toDouble(), 12.5) << "the form shows the old area";
    EXPECT_FALSE(area->isEnabled());
}

TEST(IsothermEditor, APlotButtonOpensThatGraphsOptionsOnce) {
    IsoEditorApp();
    CIsothermReportType type;
    // All graphs are drawn, because a plot button is enabled only for a drawn graph and IsoClick
    // fails on a disabled one.
    type.reportOutputs = {1, 1, 1, 1, 1, 1};
    SIsoOptionsRecord record(type);
    auto* c = new CContainer(&record, false);
    ASSERT_TRUE(c->CreateFrame(QRect(0, 0, 900, 700)));
    ASSERT_NE(record.editor, nullptr);
    IsothermEditor& ed = *record.editor;

    // Offset 3 is the fourth graph, whose options are plotOptions[3].
    IsoClick(ed, kCtlIsoPlotButton + 3);
    ASSERT_EQ(c->ChildCount(), 1);
    IsoClick(ed, kCtlIsoPlotButton + 3);
    EXPECT_EQ(c->ChildCount(), 1) << "the open plot form comes forward instead";
    CContainer* child = c->GetChild(0);
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(child->ViewCount(), 1);
    auto* plot = dynamic_cast<CAbsLogPlotOptionsEditor*>(child->ViewAt(0));
    ASSERT_NE(plot, nullptr) << "the fourth button opens the absolute logarithmic graph's options";

    // Its changes land in that graph's options only.
    type.plotOptions[3].m_xAuto = 1;
    auto* xAuto = qobject_cast<QAbstractButton*>(plot->Field(plot->Form().xAuto)->GetControl());
    ASSERT_NE(xAuto, nullptr);
    xAuto->click();
    IsoPump();
    EXPECT_EQ(type.plotOptions[3].m_xAuto, 0);
    // The neighbouring graph keeps its 1, so the form is bound to its own element and not to a
    // shared one.
    EXPECT_EQ(type.plotOptions[2].m_xAuto, 1);

    IsoClick(ed, kCtlIsoPlotButton + 4);
    ASSERT_EQ(c->ChildCount(), 2);
    // The forms are children in the order they were opened, so the second one is child 1.
    EXPECT_NE(dynamic_cast<CPressCompPlotOptionsEditor*>(c->GetChild(1)->ViewAt(0)), nullptr);
    // The graphs are numbered 0 to 4; an index on either side of that range is refused.
    EXPECT_FALSE(ed.OpenPlotOptions(5));
    EXPECT_FALSE(ed.OpenPlotOptions(-1));
    CloseIsoContainer(c);
}
