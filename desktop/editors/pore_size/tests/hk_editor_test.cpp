// The Horvath-Kawazoe options form and its physical-parameter dialog as real windows: the
// calculated interaction parameter against a hand calculation, the geometry and choice rules,
// the entered parameter's range, the outputs list, and the dialog's OK and Cancel.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include "desktop/core/base_units.h"
#include "desktop/core/units.h"
#include "desktop/editors/pore_size/hk_editor.h"
#include "desktop/editors/pore_size/hk_plot_editor.h"
#include "desktop/ui/container.h"

namespace {

// Qt keeps references to argc and argv for as long as the application lives, so both are static.
// The application is created by the first test that needs it and is left in place for the later
// ones. The templates have to be registered before a form is built from kHkOptionsTemplate.
void HkEditorApp() {
    static int argc = 1;
    static char name[] = "desktop_editors_tests";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
    RegisterHKEditorTemplates();
}

// Controls carry the object name "ctl" followed by their decimal id. The result is null when no
// child has that name or when the child is not a W, so a wrong widget type looks the same as a
// missing control.
template <typename W>
W* HkControl(const CMMBaseView& view, unsigned id) {
    return view.GetWnd()->findChild<W*>(QString("ctl%1").arg(id));
}

// Selecting the old text first makes the first key replace it. Real key events pass through the
// line edit's input handling, which setText would bypass.
void HkType(QLineEdit* edit, const char* text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// A container whose own form is the Horvath-Kawazoe options form.
struct SHkOptionsRecord : IContainerRecord {
    explicit SHkOptionsRecord(CHKReportType& t) : type(t) {}
    CHKReportType& type;
    // Set by Edit, so it stays null until the container has asked for its form.
    CHKEditor* editor = nullptr;
    int GetSubsetId() const override { return 317; }
    QString GetFilePath() const override { return {}; }
    bool Edit(CContainer* c) override {
        editor = new CHKEditor(kHkOptionsTemplate, c, type);
        return true;
    }
    bool Create() override { return true; }
};

}  // namespace

TEST(HkEditor, TheCalculatedInteractionParameterIsTheKirkwoodMullerSum) {
    HkEditorApp();
    CHKReportType type;
    type.physParams.selectedAdsorbent = 3;  // Carbon-Graphite (HK)
    type.physParams.adsorptiveName = "N2";
    CHKEditor ed(kHkOptionsTemplate, nullptr, type);
    auto* shown = HkControl<QLabel>(ed, kCtlHkComputedValue);
    ASSERT_NE(shown, nullptr);
    // By hand, Horvath and Kawazoe's Kirkwood-Muller constants with mc2 = 8.187e-7 erg:
    // A_a = 6 mc2 a_a a_A / (a_a/x_a + a_A/x_A) with graphite a_a 1.02e-24, x_a 1.35e-28 and
    // nitrogen a_A 1.76e-24, x_A 3.6e-29 gives 1.562e-58; N_a A_a = 3.845e15 x 1.562e-58 =
    // 6.007e-43. A_A = 3/2 mc2 a_A x_A = 7.781e-59; N_A A_A = 6.71e14 x 7.781e-59 = 5.22e-44.
    // The sum: 6.53e-43 erg cm4.
    EXPECT_EQ(shown->text().trimmed(), QStringLiteral("6.53e-43"));

    // The dialog closed with OK on another adsorbent: the value follows; Cancel changes nothing.
    ed.editPhysicalParameters = [](CHKPhysicalParams& p, bool editable) {
        EXPECT_TRUE(editable) << "the parameter is calculated: the constants are editable";
        p.selectedAdsorbent = 2;  // Ross/Olivier graphite: susceptibility 1.05e-29
        return true;
    };
    // The click runs the callback set above in place of a real modal dialog, which would block the
    // test.
    HkControl<QAbstractButton>(ed, kCtlHkParams)->click();
    EXPECT_NE(shown->text().trimmed(), QStringLiteral("6.53e-43"));
    EXPECT_TRUE(ed.IsModified());
    // This callback changes its argument before it refuses. A form that let the change through
    // would end on row 0 instead of keeping row 2 from the accepted dialog.
    ed.editPhysicalParameters = [](CHKPhysicalParams& p, bool) {
        p.selectedAdsorbent = 0;
        return false;
    };
    HkControl<QAbstractButton>(ed, kCtlHkParams)->click();
    EXPECT_EQ(type.physParams.selectedAdsorbent, 2) << "a cancelled dialog leaves the tables";
}

TEST(HkEditor, TheSphereHasNoChoiceOfParameterAndTheEnteredOneKeepsItsRange) {
    HkEditorApp();
    CHKReportType type;
    type.enteredIP = 0;
    CHKEditor ed(kHkOptionsTemplate, nullptr, type);
    ed.GetWnd()->show();
    auto* calculated = HkControl<QAbstractButton>(ed, kCtlHkCalculated);
    auto* entered = HkControl<QAbstractButton>(ed, kCtlHkEntered);
    auto* value = HkControl<QLineEdit>(ed, kCtlHkEnteredValue);
    ASSERT_TRUE(calculated && entered && value);
    EXPECT_FALSE(value->isEnabled()) << "a calculated parameter is not typed";
    // The sphere disables both choice buttons, and going back to another geometry has to enable
    // them again.
    HkControl<QAbstractButton>(ed, kCtlHkSphere)->click();
    EXPECT_EQ(type.poreGeometry, qvx::CHKCalc::eSphere);
    EXPECT_FALSE(calculated->isEnabled());
    EXPECT_FALSE(entered->isEnabled());
    // The id after the slit's belongs to the cylinder button.
    HkControl<QAbstractButton>(ed, kCtlHkSlit + 1)->click();
    EXPECT_EQ(type.poreGeometry, qvx::CHKCalc::eCylinder);
    EXPECT_TRUE(entered->isEnabled());
    entered->click();
    EXPECT_EQ(type.enteredIP, 1);
    EXPECT_TRUE(value->isEnabled());

    // CheckValue returns 0 for an accepted text. The cases bracket the limits without fixing them:
    // the upper one lies between 1e-40 and 1e-39, the lower one between 1e-47 and 3.2e-43.
    CMMField* field = ed.FindField(kCtlHkEnteredValue);
    struct SCase {
        const char* text;
        bool accepted;
    } cases[] = {{"1e-40", true}, {"1e-39", false}, {"1e-47", false}, {"3.2e-43", true}};
    // The order matters, because every text goes into the same field and the check after the loop
    // reads the value of the last case.
    for (const SCase& c : cases) {
        HkType(value, c.text);
        EXPECT_EQ(field->CheckValue() == 0, c.accepted) << c.text;
    }
    // This comparison is relative. An absolute tolerance such as 1e-12 would accept any value of
    // this size, even zero.
    EXPECT_DOUBLE_EQ(type.enteredIPValue, 3.2e-43);
}

TEST(HkEditor, TheOutputsListNamesThePlotsByWhatTheyShow) {
    HkEditorApp();
    CHKReportType type;
    // Entry 0 is the tabular report and the entries after it are the plots, so the list starts
    // with row 0 checked and row 1 unchecked.
    type.reportOutputs = {1, 0, 0, 0};
    type.plotQuantity = {3, 5};  // the second plot shows no distribution: no entry
    CHKEditor ed(kHkOptionsTemplate, nullptr, type);
    auto* list = HkControl<QListWidget>(ed, kCtlHkOutputs);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(1)->text(), CStr::CStrFromResource(kTxtHkDifferentialPlot).ToQString());
    list->setCurrentRow(1);
    list->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(type.reportOutputs[1], 1);
    list->setCurrentRow(0);
    list->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(type.reportOutputs[0], 0);
    EXPECT_TRUE(ed.IsModified());
}

TEST(HkEditor, AnAdsorptiveIsStoredInItsOwnRowOrTheFirstFreeOne) {
    CHKPhysicalParams p;
    // Despite its name, this holds the result of a search by name: -1 says that no row is called
    // Kr yet, not which row is free.
    const int free = p.FindAdsorptiveRow("Kr");
    EXPECT_EQ(free, -1);
    SPhysParameter kr = CHKPhysicalParams::DefaultSet("Kr");
    EXPECT_EQ(kr.values.diameterAngstrom, 2.0);
    EXPECT_EQ(kr.values.densityPerCm2, 1e14);
    EXPECT_EQ(p.StoreAdsorptive(kr), 3) << "after N2, Ar and CO2";
    // The changed diameter shows that the second store overwrites row 3. Without it, a store that
    // only found the row and wrote nothing would pass too.
    kr.values.diameterAngstrom = 3.6;
    EXPECT_EQ(p.StoreAdsorptive(kr), 3) << "its own row again";
    EXPECT_EQ(p.adsorptives[3].values.diameterAngstrom, 3.6);
    EXPECT_EQ(p.FindAdsorptiveRow("kr"), 3) << "names compare without case";
    // Every row after Kr gets a name of its own, so Xe finds neither its own row nor a free one.
    // The refused store must leave no trace in the table.
    for (size_t i = 4; i < p.adsorptives.size(); ++i)
        p.adsorptives[i].mnemonic = "X" + std::to_string(i);
    EXPECT_EQ(p.StoreAdsorptive(CHKPhysicalParams::DefaultSet("Xe")), -1) << "no room";
    EXPECT_EQ(p.FindAdsorptiveRow("Xe"), -1);
}

TEST(HkEditor, TheDialogWritesTheChosenRowsOnOkAndPutsThemBackOnCancel) {
    HkEditorApp();
    // Diameters are typed in the user's small-length unit: angstrom here.
    CBaseUnits& units = CBaseUnits::Instance();
    // The selected unit is shared by the whole process, so it is saved here and put back at the
    // end for the tests that follow.
    const int16_t was = units.GetSelectedUnit(SmallLength_T::Instance());
    units.SetUnit(SmallLength_T::Instance(), 1);
    CHKPhysicalParams params;
    params.selectedAdsorbent = 0;  // start on the first row (a new report starts on graphite)
    const CHKPhysicalParams original = params;
    {
        // With the parameter entered, only the diameters can be edited.
        CHKAdsOptionsEditor dialog(nullptr, params, false);
        // RunModal does not return until the dialog is closed, so the steps are queued beforehand
        // and run from its event loop.
        QTimer::singleShot(0, qApp, [&] {
            EXPECT_TRUE(HkControl<QLineEdit>(dialog, kCtlHkAdsorbentDiameter)->isEnabled());
            EXPECT_TRUE(HkControl<QLineEdit>(dialog, kCtlHkAdsorptiveZero)->isEnabled());
            EXPECT_FALSE(HkControl<QLineEdit>(dialog, kCtlHkAdsorbentDensity)->isEnabled());
            EXPECT_FALSE(HkControl<QLineEdit>(dialog, kCtlHkAdsorptivePolarizability)->isEnabled());
            auto* adsorbent = HkControl<QComboBox>(dialog, kCtlHkAdsorbent);
            ASSERT_NE(adsorbent, nullptr);
            EXPECT_EQ(adsorbent->count(), 6);
            // The key moves the choice from row 0 to row 1, so the diameter typed next belongs to
            // row 1. This is why the test starts on row 0.
            QTest::keyClick(adsorbent, Qt::Key_Down);  // Aluminosilicate
            HkType(HkControl<QLineEdit>(dialog, kCtlHkAdsorbentDiameter), "2.9");
            dialog.OnOK();
        });
        ASSERT_TRUE(dialog.RunModal());
    }
    EXPECT_EQ(params.selectedAdsorbent, 1);
    EXPECT_DOUBLE_EQ(params.adsorbents[1].values.diameterAngstrom, 2.9);
    // Row 0 was shown and then left, which must not alter its values.
    EXPECT_EQ(params.adsorbents[0], original.adsorbents[0]);
    const CHKPhysicalParams afterOk = params;
    {
        // The dialog opens on row 1 again, now holding 2.9, so 3.3 is typed over that row before
        // the key moves on to row 2.
        CHKAdsOptionsEditor dialog(nullptr, params, true);
        QTimer::singleShot(0, qApp, [&] {
            auto* adsorbent = HkControl<QComboBox>(dialog, kCtlHkAdsorbent);
            HkType(HkControl<QLineEdit>(dialog, kCtlHkAdsorbentDiameter), "3.3");
            QTest::keyClick(adsorbent, Qt::Key_Down);  // writes row 1 back, shows row 2
            dialog.OnCancel();
        });
        EXPECT_FALSE(dialog.RunModal());
    }
    // Row 1 must be back at 2.9, although 3.3 was written to it when the choice moved on.
    EXPECT_EQ(params.adsorbents, afterOk.adsorbents) << "Cancel undoes the rows written back";
    EXPECT_EQ(params.selectedAdsorbent, 1);
    units.SetUnit(SmallLength_T::Instance(), was);
}

TEST(HkEditor, TheOverlaysOfferedLeaveOutThePlottedQuantity) {
    using V = std::vector<uint16_t>;
    // The order is fixed, with 7 coming straight after 1, and only the plotted quantity drops out:
    // 2 from the first list, 3 from the second.
    EXPECT_EQ(HKPlotEditor::XVariables(2), (V{0, 1, 7, 3, 4, 5, 6}));
    EXPECT_EQ(HKPlotEditor::XVariables(3), (V{0, 1, 7, 2, 4, 5, 6}));
}

TEST(HkEditor, APlotFormChangesItsPlotAndTheOutputsList) {
    HkEditorApp();
    CHKReportType type;
    // The second plot starts with quantity 3 and overlay 2, so changing its quantity to 2 makes
    // the two collide.
    type.plotQuantity = {2, 3};
    type.plotOverlay = {0, 2};
    SHkOptionsRecord record(type);
    auto* c = new CContainer(&record, false);
    ASSERT_TRUE(c->CreateFrame(QRect(0, 0, 900, 700)));
    CHKEditor& ed = *record.editor;
    auto* list = HkControl<QListWidget>(ed, kCtlHkOutputs);
    auto* edit = HkControl<QAbstractButton>(ed, kCtlHkEditOutput);
    ASSERT_TRUE(list && edit);
    ASSERT_EQ(list->count(), 3);
    // The table takes row 0, so row 2 is the second plot, index 1 in the plot arrays.
    list->setCurrentRow(2);
    edit->click();
    ASSERT_EQ(c->ChildCount(), 1);
    auto* plot = dynamic_cast<HKPlotEditor*>(c->GetChild(0)->ViewAt(0));
    ASSERT_NE(plot, nullptr);
    edit->click();
    EXPECT_EQ(c->ChildCount(), 1) << "the open plot form comes to the top";

    auto* y = HkControl<QComboBox>(*plot, kCtlHkPlotYVariable);
    auto* x = HkControl<QComboBox>(*plot, kCtlHkPlotXVariable);
    ASSERT_TRUE(x && y);
    EXPECT_EQ(y->currentText(), CStr::CStrFromResource(kTxtHkVariable0 + 3).ToQString());
    EXPECT_EQ(x->count(), 7);
    EXPECT_EQ(x->currentText(), CStr::CStrFromResource(kTxtHkVariable0 + 2).ToQString());
    EXPECT_TRUE(plot->GetTitle().contains(
        CStr::CStrFromResource(kTxtHkDifferentialCaption).ToQString().left(12)));

    // Showing the cumulative volume instead: the overlay of that quantity falls back to none
    // and the outputs list names the plot anew.
    y->setCurrentIndex(1);
    // The key moves from the second entry, quantity 3, to the first, quantity 2. It counts as a
    // user's choice and emits activated, which setCurrentIndex alone does not.
    QTest::keyClick(y, Qt::Key_Up);
    EXPECT_EQ(type.plotQuantity[1], 2);
    EXPECT_EQ(type.plotOverlay[1], 0);
    EXPECT_EQ(list->item(2)->text(), CStr::CStrFromResource(kTxtHkCumulativePlot).ToQString());

    // One curve stays shown.
    auto* first = HkControl<QAbstractButton>(*plot, kCtlHkPlotFirst);
    auto* second = HkControl<QAbstractButton>(*plot, kCtlHkPlotSecond);
    second->click();
    first->click();
    EXPECT_EQ(type.plotOptions[1].m_showFirst, 0);
    EXPECT_EQ(type.plotOptions[1].m_showSecond, 1);
    // The button has to agree with the stored option, not just the option itself.
    EXPECT_TRUE(second->isChecked());

    // Revert goes back to the state in which the form was opened, undoing quantity, overlay and
    // curve choice together, and the outputs list must follow.
    plot->Revert();
    EXPECT_EQ(type.plotQuantity[1], 3);
    EXPECT_EQ(type.plotOverlay[1], 2);
    EXPECT_EQ(type.plotOptions[1].m_showFirst, 1);
    EXPECT_EQ(list->item(2)->text(), CStr::CStrFromResource(kTxtHkDifferentialPlot).ToQString());
    plot->SetModified(false);
    ed.SetModified(false);
    c->SetModified(false);
    c->CloseFrame();
    // Events queued by the closing get a chance to run while record and type, which live on this
    // stack, still exist.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST(HkEditor, TheTabularEntryOpensTheColumnChooserAndOnlyOkKeepsAChoice) {
    HkEditorApp();
    CHKReportType type;
    CHKEditor ed(kHkOptionsTemplate, nullptr, type);
    auto* list = HkControl<QListWidget>(ed, kCtlHkOutputs);
    auto* edit = HkControl<QAbstractButton>(ed, kCtlHkEditOutput);
    ASSERT_TRUE(list && edit);
    // This is a copy, so it keeps the original columns. The cancelled case has to come first,
    // since the accepted one changes column 5 for good.
    const auto before = type.columns;
    struct SCase {
        bool ok;
        bool kept;
    } cases[] = {{false, false}, {true, true}};
    for (const SCase& c : cases) {
        // Cleared on each pass, so that the last check sees only what this pass did.
        ed.SetModified(false);
        int asked = 0;
        // The column is changed whatever the answer, so only the returned value decides whether
        // the change is kept.
        ed.editColumns = [&](std::array<uint16_t, 6>& columns) {
            ++asked;
            columns[5] = CHKReportType::kColNone;
            return c.ok;
        };
        list->setCurrentRow(0);
        edit->click();
        EXPECT_EQ(asked, 1);
        const uint16_t expected = c.kept ? uint16_t{CHKReportType::kColNone} : before[5];
        EXPECT_EQ(type.columns[5], expected);
        EXPECT_EQ(ed.IsModified(), c.kept);
    }
    ed.SetModified(false);
}
