// The summary's options page on the summary report type itself: each box switches its item of the
// record, the pressures follow their boxes, the installation's option flags shape the page, and
// each pass/fail test opens its dialog, whose Cancel leaves the record as it was.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "desktop/editors/surface_area/summary_editor.h"
#include "desktop/editors/surface_area/summary_pass_fail_editor.h"
#include "desktop/reporttypes/surface_area/summary_report.h"
#include "platform/desktop/windows.h"

namespace {

// QApplication keeps references to argc and argv, so both are static and outlive this call. A
// process may have only one application object; later tests find it through qApp and reuse it.
void SummaryEditorApp() {
    static int argc = 1;
    static char name[] = "desktop_editors_tests";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
    RegisterSummaryEditorTemplates();
}

// Controls are found by object name, "ctl" and the id: 11501 is "ctl11501". The result is null
// when there is no such child or it is not a W; the default QWidget is enough for asking whether a
// control is visible or enabled.
template <typename W = QWidget>
W* SummaryPageControl(const CMMBaseView& view, unsigned id) {
    return view.GetWnd()->findChild<W*>(QString("ctl%1").arg(id));
}

// The record in its stored form, so that one comparison covers every field it writes, including
// those the test does not name.
std::vector<uint8_t> SummaryBytes(const CSummaryReportType& type) {
    COutStream out;
    type.Write(out);
    return out.Bytes();
}

// The open pass/fail dialog, or null.
CDialogWindow* OpenPassFailDialog() {
    // The top-level widgets include hidden ones and the options page's own window, hence the tests
    // for visibility and for the template.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<CDialogWindow*>(w);
            d && d->isVisible() && d->TemplateId() == kSummaryPassFailTemplate)
            return d;
    return nullptr;
}

struct SSummaryFlags {
    bool singleValues, noDualModel;
};

// The option flags are shared by the whole process, so each test must leave them as it found them.
class SummaryEditorTest : public ::testing::Test {
protected:
    void SetUp() override { SummaryEditorApp(); }
    // GoogleTest calls this even after a failed assertion in the test body, so the flags are
    // restored in that case too.
    void TearDown() override {
        CReportOptionFlags::Set(1, m_flag1);
        CReportOptionFlags::Set(14, m_flag14);
    }
    // Read while the fixture is constructed, which is before the test body can change the flags.
    // GoogleTest makes a new fixture for each test.
    bool m_flag1 = CReportOptionFlags::IsSet(1);
    bool m_flag14 = CReportOptionFlags::IsSet(14);
};

TEST_F(SummaryEditorTest, TheInstallationsOptionFlagsShapeThePage) {
    // The two cases are opposite in both flags, so each flag is tried set and clear.
    for (SSummaryFlags c : {SSummaryFlags{true, false}, SSummaryFlags{false, true}}) {
        SCOPED_TRACE(testing::Message()
                     << "flag 1 " << c.singleValues << ", flag 14 " << c.noDualModel);
        // The flags are set before the record and the editor are made, and both are new in each
        // round, so the page is built under the flags it is checked against.
        CReportOptionFlags::Set(1, c.singleValues);
        CReportOptionFlags::Set(14, c.noDualModel);
        CSummaryReportType type;
        CSummaryEditor ed(kSummaryOptionsTemplate, nullptr, type);
        // A Qt widget counts as visible only when its window is shown too; without this the
        // dual-model check would see a hidden box in both rounds.
        ed.GetWnd()->window()->show();
        QApplication::processEvents();
        EXPECT_EQ(SummaryPageControl(ed, kCtlSummaryDualModel)->isVisible(), !c.noDualModel);
        for (unsigned id : {11524u, 11519u, 11517u, 11521u, 11523u, 11542u, 11546u})
            EXPECT_EQ(SummaryPageControl(ed, id)->isEnabled(), c.singleValues) << id;
        // This box does not depend on either flag, which shows that flag 1 disables particular
        // boxes and not the whole page.
        EXPECT_TRUE(SummaryPageControl(ed, 11510)->isEnabled());
        EXPECT_TRUE(ed.GetWnd()->windowTitle().contains(type.GetReportName().ToQString()));
    }
}

TEST_F(SummaryEditorTest, BoxesSwitchTheirItemsAndThePressuresFollowTheirBoxes) {
    CReportOptionFlags::Set(1, true);
    CReportOptionFlags::Set(14, false);
    CSummaryReportType type;
    // Starts with every item at 0, so that one click on a box must bring its item to 1.
    type.SelectAll(false);
    // Switched on only to show later that Clear all leaves the tests alone.
    type.passFail[1].enabled = 1;
    CSummaryEditor ed(kSummaryOptionsTemplate, nullptr, type);
    auto* pressure = SummaryPageControl<QLineEdit>(ed, kCtlSummaryDesPressure);
    ASSERT_NE(pressure, nullptr);
    EXPECT_FALSE(pressure->isEnabled());
    // One click must set the item and enable its pressure field, while the adsorption pair stays
    // off.
    SummaryPageControl<QAbstractButton>(ed, kCtlSummaryDesVolume)->click();
    EXPECT_EQ(type.desTotalPoreVolume, 1);
    EXPECT_EQ(type.adsTotalPoreVolume, 0);
    EXPECT_TRUE(pressure->isEnabled());
    EXPECT_FALSE(SummaryPageControl(ed, kCtlSummaryAdsPressure)->isEnabled());

    // A box of each part of the page and the item it stores.
    struct SCase {
        unsigned id;
        // Points into the record under test, so the value read after a click is the one the page
        // stored.
        const uint16_t* item;
    };
    const SCase cases[] = {{11501, &type.spSurfaceArea},    {11526, &type.dhAdsSurfaceArea},
                           {11529, &type.dhDesPoreVolume},  {11531, &type.dhDesPoreWidth},
                           {11649, &type.dftSurfaceEnergy}, {11516, &type.nanoparticleSize},
                           {11518, &type.daPoreVolume},     {11523, &type.mpHydraulicRadius},
                           {11556, &type.dftDualModel}};
    for (const SCase& c : cases) {
        SummaryPageControl<QAbstractButton>(ed, c.id)->click();
        EXPECT_EQ(*c.item, 1) << c.id;
    }
    EXPECT_EQ(type.dftPoreSize, 0) << "its neighbour on the page stays";
    EXPECT_EQ(type.daSurfaceArea, 0);
    EXPECT_TRUE(ed.IsModified());

    // Clear all clears every item, the newest ones too, and leaves the tests as they are.
    SummaryPageControl<QAbstractButton>(ed, kCtlSummaryClearAllItems)->click();
    // The same pointers now have to read 0, which takes back every click of the loop above.
    for (const SCase& c : cases) EXPECT_EQ(*c.item, 0) << c.id;
    EXPECT_EQ(type.desTotalPoreVolume, 0);
    EXPECT_FALSE(SummaryPageControl<QAbstractButton>(ed, 11501)->isChecked());
    EXPECT_EQ(type.passFail[1].enabled, 1);
    EXPECT_TRUE(SummaryPageControl<QAbstractButton>(ed, kCtlSummaryTestCheck + 1)->isChecked());
    SummaryPageControl<QAbstractButton>(ed, kCtlSummarySelectAllItems)->click();
    // These items are not among the cases, so they show that Select all reaches beyond the boxes
    // clicked by hand.
    EXPECT_EQ(type.mpSurfaceArea, 1);
    EXPECT_EQ(type.dhAdsPoreWidth, 1);
    EXPECT_TRUE(SummaryPageControl<QAbstractButton>(ed, 11527)->isChecked());
}

TEST_F(SummaryEditorTest, EachTestOpensItsDialogAndCancelLeavesTheRecordAsItWas) {
    CSummaryReportType type;
    type.passFail[2].enabled = 1;
    type.passFail[2].resultType = CSummaryPassFail::kBetArea;
    CSummaryEditor ed(kSummaryOptionsTemplate, nullptr, type);
    // Test controls are numbered from a base id: base + 2 belongs to passFail[2].
    auto* check = SummaryPageControl<QAbstractButton>(ed, kCtlSummaryTestCheck + 2);
    EXPECT_EQ(check->text(), type.passFail[2].GetResultTypeName().ToQString());
    EXPECT_FALSE(SummaryPageControl(ed, kCtlSummaryTestButton + 1)->isEnabled())
        << "a test that is not made cannot be edited";
    // Taken after the editor is built, so only what the dialog does can make a difference.
    const std::vector<uint8_t> before = SummaryBytes(type);

    // Cancel after choosing another result and typing a limit.
    QTimer::singleShot(0, qApp, [] {
        // Runs inside the dialog's own event loop. The click that opens the dialog returns only
        // once it is closed, so this step has to be queued before that click.
        CDialogWindow* dialog = OpenPassFailDialog();
        if (!dialog) {
            ADD_FAILURE() << "the pass/fail dialog is not open";
            return;
        }
        dialog->findChild<QAbstractButton*>(QString("ctl%1").arg(kCtlPassFailTypeFirst + 7))
            ->click();
        dialog->findChild<QAbstractButton*>(QString("ctl%1").arg(kCtlPassFailUseMinimum))->click();
        // Closes the dialog and so lets the click below return.
        dialog->onCancelCommand();
    });
    SummaryPageControl<QAbstractButton>(ed, kCtlSummaryTestButton + 2)->click();
    EXPECT_EQ(SummaryBytes(type), before) << "cancelled: the record as it was";
    EXPECT_EQ(check->text(), type.passFail[2].GetResultTypeName().ToQString());

    // OK with another result, a surface area whose values start above the limits' 0: the box
    // is named after it and the page is modified.
    QTimer::singleShot(0, qApp, [] {
        CDialogWindow* dialog = OpenPassFailDialog();
        if (!dialog) {
            ADD_FAILURE() << "the pass/fail dialog is not open";
            return;
        }
        dialog->findChild<QAbstractButton*>(QString("ctl%1").arg(kCtlPassFailTypeFirst + 2))
            ->click();
        // The OK button has the standard Windows id 1.
        dialog->findChild<QAbstractButton*>("ctl1")->click();
        // A dialog that refuses OK would stay open and the click below would never return;
        // cancelling it makes the test fail instead of hang.
        if (dialog->isVisible()) {
            ADD_FAILURE() << "OK did not close the dialog";
            dialog->onCancelCommand();
        }
    });
    SummaryPageControl<QAbstractButton>(ed, kCtlSummaryTestButton + 2)->click();
    EXPECT_EQ(type.passFail[2].resultType, CSummaryPassFail::kLangmuirArea);
    EXPECT_EQ(check->text(), type.passFail[2].GetResultTypeName().ToQString());
    // Without this, two empty texts would pass the comparison above.
    EXPECT_NE(check->text(), QString());
    EXPECT_TRUE(ed.IsModified());
}

}  // namespace
