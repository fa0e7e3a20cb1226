// The BJH and Dollimore-Heal option forms as real windows driven through their controls: which
// controls each of the four reports shows, the outputs list and its ticks, the plot forms opened
// beside the options (one per plot), their overlay lists and a revert that puts the plot back.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "desktop/core/base_units.h"
#include "desktop/core/units.h"
#include "desktop/editors/pore_size/bjh_editor.h"
#include "desktop/editors/pore_size/pore_size_editors.h"
#include "desktop/editors/report_editors.h"
#include "desktop/ui/container.h"

namespace {

// The arguments are static because QApplication keeps referring to them for as long as it lives.
// The application is made once and shared by the tests, since a process can have only one.
void BjhEditorApp() {
    static int argc = 1;
    static char name[] = "desktop_editors_tests";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
    RegisterBJHEditorTemplates();
}

void Pump() {
    // Handling one event can post another, so the queue is run three times, each pass limited to
    // about 5 ms.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Looks a control up by its object name, "ctl" followed by the id. The result is null when the
// control is absent or is not a W, so callers check it before use.
template <typename W>
W* Control(const CMMBaseView& view, unsigned id) {
    return view.GetWnd()->findChild<W*>(QString("ctl%1").arg(id));
}

// A container whose own form is the options form of a report type.
struct SOptionsRecord : IContainerRecord {
    explicit SOptionsRecord(CBJHBaseReportType& t) : type(t) {}
    CBJHBaseReportType& type;
    CBJHEditor* editor = nullptr;
    int GetSubsetId() const override { return 316; }
    QString GetFilePath() const override { return {}; }
    // Called while the container builds its frame. The pointer is kept only so that the test can
    // reach the form; the record does not delete it.
    bool Edit(CContainer* c) override {
        editor = new CBJHEditor(static_cast<unsigned>(type.GetEditorTemplateId()), c, type);
        return true;
    }
    bool Create() override { return true; }
};

void CloseContainer(CContainer* c) {
    // Cleared first so that the frame closes with no unsaved change pending.
    c->SetModified(false);
    c->CloseFrame();
    Pump();
}

}  // namespace

// Runs one set of checks over the four reports, with a table saying which parts each should have.
TEST(BjhEditor, EachReportShowsItsOwnControls) {
    BjhEditorApp();
    CBJHAdReportType bjhAd;
    CBJHDesReportType bjhDes;
    CDHAdReportType dhAd;
    CDHDesReportType dhDes;
    struct SCase {
        CBJHBaseReportType* type;
        bool fraction;    // the pore fraction shown and bound
        bool correction;  // the BJH correction group
    } cases[] = {{&bjhAd, true, true},
                 {&bjhDes, false, true},
                 {&dhAd, false, false},
                 {&dhDes, false, false}};
    for (const SCase& c : cases) {
        const std::string name = c.type->GetReportName().ToUtf8();
        CBJHEditor ed(static_cast<unsigned>(c.type->GetEditorTemplateId()), nullptr, *c.type);
        // A widget counts as visible only when its window is shown, so without this the visibility
        // check below would fail for the adsorption report.
        ed.GetWnd()->show();
        Pump();
        auto* fraction = Control<QLineEdit>(ed, kCtlBjhFraction);
        // The widget and the bound field are checked apart: a control may exist in the template
        // but be hidden, and it must then have no field either.
        EXPECT_EQ(fraction != nullptr && fraction->isVisible(), c.fraction) << name;
        EXPECT_EQ(ed.FindField(kCtlBjhFraction) != nullptr, c.fraction) << name;
        EXPECT_EQ(ed.FindField(kCtlBjhCorrection) != nullptr, c.correction) << name;
        // The title names the report.
        EXPECT_TRUE(ed.GetTitle().contains(c.type->GetReportName().ToQString())) << name;
        // The outputs: the tabular report, then the six plots by what they show.
        auto* list = Control<QListWidget>(ed, kCtlBjhOutputs);
        ASSERT_NE(list, nullptr) << name;
        // One tabular report plus six plots. With the default options row n names code n + 1, so
        // row 1 shows code 2 and row 6 shows code 7.
        ASSERT_EQ(list->count(), 7) << name;
        EXPECT_EQ(list->item(1)->text(), CBJHBaseReportType::GetOverlayName(2).ToQString());
        EXPECT_EQ(list->item(6)->text(), CBJHBaseReportType::GetOverlayName(7).ToQString());
    }
}

TEST(BjhEditor, TheFormsControlsChangeTheReportsOptions) {
    BjhEditorApp();
    CBJHAdReportType type;
    // The outputs and the fraction are cleared before the form is made, so the values found later
    // can only come from the actions below.
    type.outputs = {};
    type.poreFraction = 0;
    CBJHEditor ed(kBjhAdTemplate, nullptr, type);
    ed.GetWnd()->show();
    Pump();
    auto* list = Control<QListWidget>(ed, kCtlBjhOutputs);
    ASSERT_NE(list, nullptr);
    list->setCurrentRow(3);
    // Rows and outputs share their index: ticking row 3 sets outputs[3], while outputs[0] staying
    // 0 shows that the tick did not reach the tabular report.
    list->item(3)->setCheckState(Qt::Checked);
    EXPECT_EQ(type.outputs[3], 1) << "ticking the third plot selects it";
    EXPECT_EQ(type.outputs[0], 0);
    EXPECT_TRUE(ed.IsModified());

    // Buttons of a group have consecutive ids, so the offset picks the choice: + 0 is the first
    // one, and + 1 on the cumulation group stores 1.
    Control<QAbstractButton>(ed, kCtlBjhCorrection + 0)->click();
    EXPECT_EQ(type.correction, qvx::CBJHCalc::eStandard);
    Control<QAbstractButton>(ed, kCtlBjhCumulation + 1)->click();
    EXPECT_EQ(type.cumulativeOrder, 1);
    Control<QAbstractButton>(ed, kCtlBjhThickness + 0)->click();
    EXPECT_EQ(type.thicknessCurve, qvx::CThicknessFunction::eHalsey);
    Control<QAbstractButton>(ed, kCtlBjhSmooth)->click();
    EXPECT_EQ(type.smooth, 1);

    // The pore fraction takes what is typed as it is typed; above 1 the field is in error.
    auto* fraction = Control<QLineEdit>(ed, kCtlBjhFraction);
    ASSERT_NE(fraction, nullptr);
    fraction->setFocus();
    // Selecting the text makes the typed characters replace it instead of being added to it.
    fraction->selectAll();
    QTest::keyClicks(fraction, "0.25");
    // Read while the field still has the focus, so the value must have been stored without leaving
    // the field or pressing Enter.
    EXPECT_DOUBLE_EQ(type.poreFraction, 0.25);
    EXPECT_FALSE(ed.HasErrorField());
    fraction->selectAll();
    QTest::keyClicks(fraction, "1.5");
    // Only the field's error state is checked for 1.5, not what the report then holds. Typing 0.25
    // again must clear the error.
    EXPECT_NE(ed.FindField(kCtlBjhFraction)->CheckValue(), 0) << "1.5 is out of range";
    fraction->selectAll();
    QTest::keyClicks(fraction, "0.25");
    EXPECT_EQ(ed.FindField(kCtlBjhFraction)->CheckValue(), 0);
}

TEST(BjhEditor, ThePoreRangeLabelFollowsThePoreDimensionUnit) {
    BjhEditorApp();
    CBaseUnits& units = CBaseUnits::Instance();
    // The chosen unit belongs to a shared singleton, so it is remembered here and put back at the
    // end for the tests that follow.
    const int16_t was = units.GetSelectedUnit(BJHPoreDim_T::Instance());
    CBJHDesReportType type;
    CBJHEditor ed(kBjhDesTemplate, nullptr, type);
    auto* label = Control<QLabel>(ed, kCtlBjhLowLabel);
    ASSERT_NE(label, nullptr);
    units.SetUnit(BJHPoreDim_T::Instance(), 30);
    // Checked without pumping events: the open form has to update its label during the SetUnit
    // call itself.
    EXPECT_EQ(label->text(), CStr::CStrFromResource(kTxtBjhLowRadius).ToQString());
    auto* list = Control<QListWidget>(ed, kCtlBjhOutputs);
    EXPECT_EQ(list->item(2)->text(), CBJHBaseReportType::GetOverlayName(3).ToQString())
        << "the plot names follow the unit";
    EXPECT_TRUE(list->item(2)->text().contains("Radius")) << list->item(2)->text().toStdString();
    // The second unit moves the label to the next text resource and turns the plot name from
    // Radius to Diameter.
    units.SetUnit(BJHPoreDim_T::Instance(), 31);
    EXPECT_EQ(label->text(), CStr::CStrFromResource(kTxtBjhLowRadius + 1).ToQString());
    EXPECT_TRUE(list->item(2)->text().contains("Diameter")) << list->item(2)->text().toStdString();
    units.SetUnit(BJHPoreDim_T::Instance(), was);
}

TEST(BjhEditor, TheOverlayListLeavesOutThePlottedVariableAndImportedDataForAreas) {
    // Each row gives a plotted code and the exact list expected, order included. The plotted code
    // is always missing, and code 8 comes right after 1 for plots 3 and 2 but is absent for 5 and
    // 7.
    struct SCase {
        uint16_t plotted;
        std::vector<uint16_t> offered;
    } cases[] = {
        {5, {0, 1, 2, 3, 4, 6, 7}},
        {3, {0, 1, 8, 2, 4, 5, 6, 7}},
        {2, {0, 1, 8, 3, 4, 5, 6, 7}},
        {7, {0, 1, 2, 3, 4, 5, 6}},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CBJHPlotEditor::OverlayCodes(c.plotted), c.offered) << c.plotted;
}

// Follows one plot form through opening, editing and reverting, and watches the report and the
// options list beside it.
TEST(BjhEditor, APlotFormOpensOnceAndItsChangesReachTheOptionsList) {
    BjhEditorApp();
    CBJHDesReportType type;
    type.plots[2].plotType = 4;
    type.plots[2].overlay = 4;  // an overlay equal to the plot shows as none
    SOptionsRecord record(type);
    auto* c = new CContainer(&record, false);
    ASSERT_TRUE(c->CreateFrame(QRect(0, 0, 900, 700)));
    // Set by the record's Edit during CreateFrame; it has to be checked before it is dereferenced
    // below.
    ASSERT_NE(record.editor, nullptr);
    CBJHEditor& ed = *record.editor;

    // Output 3 is the third plot, kept in plots[2], because output 0 is the tabular report.
    ASSERT_TRUE(ed.OpenOutputEditor(3));
    ASSERT_EQ(c->ChildCount(), 1);
    ASSERT_TRUE(ed.OpenOutputEditor(3));
    EXPECT_EQ(c->ChildCount(), 1) << "the open plot form comes to the top";
    // Valid outputs run from 0 to 6, so 7 and -1 lie just outside each end and must not add a
    // child.
    EXPECT_FALSE(ed.OpenOutputEditor(7));
    EXPECT_FALSE(ed.OpenOutputEditor(-1));
    EXPECT_EQ(c->ChildCount(), 1);

    CContainer* child = c->GetChild(0);
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(child->ViewCount(), 1);
    auto* plot = dynamic_cast<CBJHPlotEditor*>(child->ViewAt(0));
    ASSERT_NE(plot, nullptr);
    // Opening the form has already replaced the overlay 4 in the report, since the plot itself
    // shows code 4.
    EXPECT_EQ(type.plots[2].overlay, 0);
    auto* overlay = Control<QComboBox>(*plot, kCtlPlotOverlay);
    auto* variable = Control<QComboBox>(*plot, kCtlPlotVariable);
    ASSERT_NE(overlay, nullptr);
    ASSERT_NE(variable, nullptr);
    // Code 4 offers eight overlays. After the change to 5 below there are seven, as code 8 drops
    // out.
    EXPECT_EQ(overlay->count(), 8);
    EXPECT_EQ(variable->currentText(), CBJHBaseReportType::GetOverlayName(4).ToQString());

    // Plotting the cumulative area instead: the options list names it, the overlay list loses
    // the imported distributions.
    QTest::keyClick(variable, Qt::Key_Down);  // from code 4 to code 5
    Pump();
    EXPECT_EQ(type.plots[2].plotType, 5);
    EXPECT_EQ(overlay->count(), 7);
    auto* list = Control<QListWidget>(ed, kCtlBjhOutputs);
    EXPECT_EQ(list->item(3)->text(), CBJHBaseReportType::GetOverlayName(5).ToQString());
    // Starting from row 0 makes the key press land on row 1, which holds code 1, whatever was
    // selected before.
    overlay->setCurrentIndex(0);
    QTest::keyClick(overlay, Qt::Key_Down);
    EXPECT_EQ(type.plots[2].overlay, 1);

    // Autoscale off enables the range.
    auto* xLow = Control<QLineEdit>(*plot, kCtlPlotXLow);
    ASSERT_NE(xLow, nullptr);
    // Automatic scaling is on at first, which keeps the range field disabled until the check box
    // is cleared.
    EXPECT_FALSE(xLow->isEnabled());
    Control<QAbstractButton>(*plot, kCtlPlotXAuto)->click();
    EXPECT_TRUE(xLow->isEnabled());
    EXPECT_EQ(type.plots[2].xAuto, 0);

    // Revert puts this plot back and the list with it; the other plots are untouched.
    type.plots[0].yHigh = 7;
    // The first plot was changed after the form was opened, so its 7 would be lost if the revert
    // restored more than plots[2].
    plot->Revert();
    EXPECT_EQ(type.plots[2].plotType, 4);
    EXPECT_EQ(type.plots[2].xAuto, 1);
    EXPECT_EQ(type.plots[0].yHigh, 7);
    EXPECT_EQ(list->item(3)->text(), CBJHBaseReportType::GetOverlayName(4).ToQString());
    // The revert and the edits concern two forms, and both flags are cleared before the container
    // is closed.
    plot->SetModified(false);
    ed.SetModified(false);
    CloseContainer(c);
}

// Goes through the registry with the Dollimore-Heal adsorption report instead of building the form
// directly.
TEST(BjhEditor, TheEditorsAreRegisteredForTheFourReportCodes) {
    BjhEditorApp();
    // Must come before OpenOptionsEditor, which finds the form by the report's code.
    RegisterReportEditors();
    CDHAdReportType type;
    SOptionsRecord record(type);
    auto* c = new CContainer(&record, false);
    ASSERT_TRUE(c->CreateFrame(QRect(0, 0, 900, 700)));
    const int child = c->OpenChild(record.editor);
    // A negative index means no child was opened, and GetChild below relies on a valid one.
    ASSERT_GE(child, 0);
    EXPECT_TRUE(type.OpenOptionsEditor(*c->GetChild(child)))
        << "the report type opens the form registered for its code";
    ASSERT_EQ(c->GetChild(child)->ViewCount(), 1);
    // The registered opener must have made a CBJHEditor, not just some view in the child
    // container.
    EXPECT_NE(dynamic_cast<CBJHEditor*>(c->GetChild(child)->ViewAt(0)), nullptr);
    CloseContainer(c);
}
