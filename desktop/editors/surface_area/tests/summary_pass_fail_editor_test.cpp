// The summary's pass/fail dialog: the tested result chooses which pressure can be typed and the
// format of both limits; OK writes the test, Cancel leaves it as it was.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "desktop/editors/surface_area/summary_pass_fail_editor.h"
#include "desktop/reporttypes/surface_area/summary_report.h"
#include "platform/desktop/windows.h"

namespace {

// Both tests call this first, because widgets can't be built before a QApplication exists. The
// first call creates it and later calls find qApp set. argc and argv are static because
// QApplication keeps referring to them for as long as it lives.
void PassFailApp() {
    static int argc = 1;
    static char name[] = "desktop_editors_tests";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
}

// Looks a control up by object name, "ctl" plus the decimal id. The result is null both when no
// such control exists and when it isn't a W.
template <typename W>
W* PassFailControl(const CMMBaseView& view, unsigned id) {
    return view.GetWnd()->findChild<W*>(QString("ctl%1").arg(id));
}

// Focus takes effect only in an active window, so the window is activated and events are pumped
// before setFocus. Selecting everything makes the keystrokes replace the old text instead of
// adding to it.
void PassFailType(QLineEdit* edit, const char* text) {
    edit->window()->activateWindow();
    QApplication::processEvents();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Takes the expected caption from a scratch test, so the check follows the program's own result
// names rather than a copied string.
QString ResultName(uint16_t type) {
    CSummaryPassFail t;
    t.resultType = type;
    return t.GetResultTypeName().ToQString();
}

TEST(SummaryPassFailEditor, TheResultChoosesThePressureAndTheLimitsAndOkWritesTheTest) {
    PassFailApp();
    CSummaryPassFail test;
    test.resultType = CSummaryPassFail::kBetArea;
    // The last argument is a zero-based index: 2 here appears as "3" in the title.
    CSummaryPassFailEditor dialog(nullptr, test, 2);
    // RunModal blocks in its own event loop, so the steps are queued beforehand and run once that
    // loop starts.
    QTimer::singleShot(0, qApp, [&] {
        EXPECT_TRUE(dialog.GetWnd()->windowTitle().contains("3")) << "the test's number";
        // The result buttons have consecutive ids, offset by the result type: +1 is the BET area
        // and +8 the desorption total pore volume.
        auto* bet = PassFailControl<QAbstractButton>(dialog, kCtlPassFailTypeFirst + 1);
        auto* desorption = PassFailControl<QAbstractButton>(dialog, kCtlPassFailTypeFirst + 8);
        ASSERT_TRUE(bet && desorption);
        EXPECT_TRUE(bet->isChecked());
        EXPECT_EQ(desorption->text(), ResultName(8));
        // Without this, the caption check above would also pass if every result had the same name.
        EXPECT_NE(ResultName(8), ResultName(1));
        auto* adsPressure = PassFailControl<QLineEdit>(dialog, kCtlPassFailAdsPressure);
        auto* desPressure = PassFailControl<QLineEdit>(dialog, kCtlPassFailDesPressure);
        EXPECT_FALSE(adsPressure->isEnabled());
        EXPECT_FALSE(desPressure->isEnabled());
        auto* maximum = PassFailControl<QLineEdit>(dialog, kCtlPassFailMaximum);
        auto* aboveText = PassFailControl<QLineEdit>(dialog, kCtlPassFailAboveText);
        EXPECT_FALSE(maximum->isEnabled()) << "no maximum is used yet";
        EXPECT_FALSE(aboveText->isEnabled());
        // Kept from while an area is selected, to compare with the unit shown after the switch to
        // a volume.
        const QString areaUnit =
            PassFailControl<QLabel>(dialog, kCtlPassFailMaximumUnits)->text().trimmed();

        QTest::mouseClick(desorption, Qt::LeftButton);
        EXPECT_TRUE(desPressure->isEnabled()) << "the desorption volume is taken at a pressure";
        EXPECT_FALSE(adsPressure->isEnabled());
        const QString volumeUnit =
            PassFailControl<QLabel>(dialog, kCtlPassFailMaximumUnits)->text().trimmed();
        EXPECT_NE(volumeUnit, areaUnit) << "the limits follow the tested result's format";
        EXPECT_EQ(volumeUnit,
                  PassFailControl<QLabel>(dialog, kCtlPassFailMinimumUnits)->text().trimmed());

        auto* useMax = PassFailControl<QAbstractButton>(dialog, kCtlPassFailUseMaximum);
        useMax->click();
        EXPECT_TRUE(maximum->isEnabled());
        // Typing comes after the clicks that enable these fields, since a disabled widget ignores
        // key events.
        PassFailType(desPressure, "0.9");
        PassFailType(maximum, "0.5");
        PassFailType(aboveText, "too porous");
        dialog.OnOK();
    });
    ASSERT_TRUE(dialog.RunModal());
    EXPECT_EQ(test.resultType, CSummaryPassFail::kDesTotalPoreVolume);
    EXPECT_DOUBLE_EQ(test.desPressure, 0.9);
    EXPECT_EQ(test.useMaximum, 1);
    EXPECT_DOUBLE_EQ(test.maximum, 0.5);
    EXPECT_EQ(test.aboveMaximumText.ToQString(), QStringLiteral("too porous"));
    // The minimum's box was never clicked, so its flag keeps the default.
    EXPECT_EQ(test.useMinimum, 0);
}

// EditSummaryPassFail builds the dialog itself, so the queued steps have to find it among the open
// windows instead of holding a reference to it.
TEST(SummaryPassFailEditor, CancelLeavesTheTestAsItWas) {
    PassFailApp();
    CSummaryPassFail test;
    test.resultType = CSummaryPassFail::kLangmuirArea;
    test.useMinimum = 1;
    test.minimum = 10;
    test.belowMinimumText = CStr(u"small");
    bool changed = false;
    QTimer::singleShot(0, qApp, [&] {
        CDialogWindow* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<CDialogWindow*>(w);
                d && d->isVisible() && d->TemplateId() == kSummaryPassFailTemplate)
                dialog = d;
        // Closing whatever modal window is open lets the blocked call below return, so the test
        // fails instead of hanging.
        if (!dialog) {
            ADD_FAILURE() << "the pass/fail dialog is not open";
            if (QWidget* open = QApplication::activeModalWidget()) open->close();
            return;
        }
        auto control = [dialog](unsigned id) {
            return dialog->findChild<QWidget*>(QString("ctl%1").arg(id));
        };
        static_cast<QAbstractButton*>(control(kCtlPassFailTypeFirst + 7))->click();
        // Both minimum fields are filled while useMinimum is still 1; the click after them toggles
        // it to 0.
        PassFailType(static_cast<QLineEdit*>(control(kCtlPassFailMinimum)), "0.2");
        PassFailType(static_cast<QLineEdit*>(control(kCtlPassFailBelowText)), "other");
        static_cast<QAbstractButton*>(control(kCtlPassFailUseMinimum))->click();
        // Sampled before Cancel: if the dialog never wrote to the test, the unchanged values at
        // the end would prove nothing about restoring them.
        changed = test.resultType == CSummaryPassFail::kAdsTotalPoreVolume && test.useMinimum == 0;
        dialog->onCancelCommand();
    });
    EXPECT_FALSE(EditSummaryPassFail(nullptr, test, 0));
    EXPECT_TRUE(changed) << "the dialog wrote into the test while it was open";
    EXPECT_EQ(test.resultType, CSummaryPassFail::kLangmuirArea);
    EXPECT_EQ(test.useMinimum, 1);
    EXPECT_DOUBLE_EQ(test.minimum, 10);
    EXPECT_EQ(test.belowMinimumText.ToQString(), QStringLiteral("small"));
}

}  // namespace
