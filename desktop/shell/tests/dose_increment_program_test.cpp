// The dose increment of a dosing point as an analyst with mmol/g reaches it: 6573's own
// application object and main window, Options > Units set to mmol/g in its dialog, a sample in
// dosing mode opened, its analysis conditions' Dosing page and the Edit dialog of a point. The
// increment is shown and typed in mmol/g and stored in cm3/g STP; saved, the file holds what was
// typed, converted.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QListWidget>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/conditions/analysis_cond_editor.h"
#include "desktop/conditions/cond_forms.h"
#include "desktop/conditions/dose_opt_editor.h"
#include "desktop/core/base_units.h"
#include "desktop/core/subset_options.h"
#include "desktop/core/units.h"
#include "desktop/sample/sample.h"
#include "desktop/shell/main_frame.h"
#include "desktop/ui/container.h"
#include "platform/desktop/windows.h"
#include "program_fixture.h"

namespace {

// One mmol of an ideal gas is 22.4141 cm3 at STP.
constexpr double kDoseCm3PerMmol = 22.4141;

class DoseIncrementProgramTest : public ProgramTest {
protected:
    void SetUp() override {
        StartProgram(1400, 1000);
        // The Dosing page belongs to the families that offer the analysis mode; the program's own
        // analyzer runs target pressures only and is not offered it, so its family offers the
        // mode for this test.
        m_family = FindSubsetOptions(CStr(u"6573"));
        ASSERT_NE(m_family, nullptr);
        m_hadMode = m_family->IsEnabled(kOptModeShown);
        m_family->SetFlag(kOptModeShown, true);
    }
    void TearDown() override {
        if (m_family) m_family->SetFlag(kOptModeShown, m_hadMode);
        CBaseUnits::Instance().SetUnit(GasAmountAdsorbed_T::Instance(), 27);
        ProgramTest::TearDown();
    }
    CSubsetOptionsPtr m_family;
    bool m_hadMode = false;
    QString WriteDosingSample() {
        return WriteNewSample("dosing.SMP", [](CGasAdsSample& sample) {
            auto* cond = PartOf<CGasAdsAnalysisCond>(sample, kSubsetAnalysisConditions);
            if (!cond) return false;
            cond->AnalysisMode = 1;
            cond->AbsolutePressure = 0;
            cond->DoseOptions.Entries.clear();
            for (double p : {0.1, 0.3}) {
                CGasAdsDoseOptEntry e;
                e.RelativePressure = p;
                e.DoseIncrement = 2.0;  // cm3/g STP
                cond->DoseOptions.Entries.push_back(e);
            }
            return true;
        });
    }
    static double SavedIncrement(const QString& path) {
        CGasAdsSample sample(GetProgramFileManager(), CFileSpec(CStr::FromQString(path)),
                             kAccessSharedRead);
        auto* cond = dynamic_cast<CGasAdsAnalysisCond*>(sample.GetPart(kSubsetAnalysisConditions));
        return cond && !cond->DoseOptions.Entries.empty()
                   ? cond->DoseOptions.Entries[0].DoseIncrement
                   : -1;
    }
    // Options > Units, the quantity adsorbed set to mmol/g (the group's first button), OK.
    void ChooseMillimolesPerGram() {
        Menu(kCmdUnits);
        CDialogWindow* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = dynamic_cast<CDialogWindow*>(w);
            if (d && d->TemplateId() == CBaseUnits::kSelectionTemplateId && d->isVisible())
                dialog = d;
        }
        ASSERT_NE(dialog, nullptr) << "Options > Units opens its dialog";
        auto* mmol = Control<QAbstractButton>(dialog, 600);
        ASSERT_NE(mmol, nullptr);
        EXPECT_EQ(mmol->text(), QStringLiteral("mmol/g"));
        QTest::mouseClick(mmol, Qt::LeftButton);
        Pump();
        auto* ok = Control<QAbstractButton>(dialog, IDOK);
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
        Pump();
        ASSERT_EQ(CBaseUnits::Instance().GetSelectedUnit(GasAmountAdsorbed_T::Instance()), 26);
    }
    // The Edit dialog of the selected point: `use` gets it, then OK closes it. The dialog is
    // found by its form among the windows, the page's own window being modal as well.
    void EditPoint(CGasAdsDoseOptEditor& page, const std::function<void(QWidget*)>& use) {
        auto* edit = Control<QAbstractButton>(page.GetWnd(), kCtlDoseEdit);
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->isEnabled());
        bool seen = false;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* d = dynamic_cast<CDialogWindow*>(w);
                if (!d || d->TemplateId() != static_cast<int>(kDoseEntryTemplate) ||
                    !d->isVisible() || seen)
                    continue;
                seen = true;
                timer.stop();
                use(d);
                if (auto* ok = Control<QAbstractButton>(d, IDOK)) ok->click();
                // A dialog that refuses its OK is closed, so that the test goes on and fails.
                if (d->isVisible()) d->QDialog::done(QDialog::Rejected);
            }
        });
        timer.start(20);
        QTest::mouseClick(edit, Qt::LeftButton);
        Pump();
        timer.stop();
        ASSERT_TRUE(seen) << "Edit opens the point's dialog";
    }
};

TEST_F(DoseIncrementProgramTest, TheIncrementIsTypedAndShownInMillimolesPerGram) {
    const QString path = WriteDosingSample();
    ASSERT_FALSE(path.isEmpty());
    ASSERT_NO_FATAL_FAILURE(ChooseMillimolesPerGram());
    CContainer* sample = nullptr;
    CGasAdsAnalysisCondEditor* conditions = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenSamplePage(path, sample, conditions));
    auto* dosing = Control<QAbstractButton>(conditions->GetWnd(), kCtlDosingButton);
    ASSERT_NE(dosing, nullptr);
    ASSERT_TRUE(dosing->isEnabled()) << "the sample is in dosing mode";
    QTest::mouseClick(dosing, Qt::LeftButton);
    Pump();
    CGasAdsDoseOptEditor* page = nullptr;
    for (unsigned id : {kDosePageTemplate, kDoseLowDoseTemplate, kDoseTableTemplate})
        if (!page) page = dynamic_cast<CGasAdsDoseOptEditor*>(conditions->FindPage(id));
    ASSERT_NE(page, nullptr) << "the Dosing page opens";
    auto* list = Control<QListWidget>(page->GetWnd(), kCtlDoseList);
    ASSERT_NE(list, nullptr);
    auto* heading = Control<QLabel>(page->GetWnd(), kCtlDoseAmountUnit);
    ASSERT_NE(heading, nullptr);
    EXPECT_TRUE(heading->text().contains("mmol/g")) << heading->text().toStdString();
    // 2 cm3/g STP is 0.0892 mmol/g.
    EXPECT_NEAR(list->item(0)->text().section(' ', 1, 1).toDouble(), 2.0 / kDoseCm3PerMmol,
                0.00006);

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    Pump();
    const QString listedBefore = list->item(0)->text();
    QString shown, unit;
    ASSERT_NO_FATAL_FAILURE(EditPoint(*page, [&](QWidget* dialog) {
        auto* increment = Control<QLineEdit>(dialog, kCtlEntryIncrement);
        ASSERT_NE(increment, nullptr);
        shown = increment->text();
        if (auto* label = Control<QLabel>(dialog, kCtlEntryIncrementUnit)) unit = label->text();
    }));
    EXPECT_NEAR(shown.trimmed().toDouble(), 2.0 / kDoseCm3PerMmol, 0.00006);
    EXPECT_EQ(unit, QStringLiteral("mmol/g"));
    EXPECT_EQ(list->item(0)->text(), listedBefore) << "OK without a change changes nothing";

    // A value beyond the range is refused with a message the dialog's status line shows whole,
    // however narrow the dialog was.
    QString said;
    int needed = 0, room = 0;
    ASSERT_NO_FATAL_FAILURE(EditPoint(*page, [&](QWidget* dialog) {
        auto* increment = Control<QLineEdit>(dialog, kCtlEntryIncrement);
        ASSERT_NE(increment, nullptr);
        increment->setFocus();
        increment->selectAll();
        QTest::keyClicks(increment, "5000");
        Pump();
        auto* status = dialog->findChild<QStatusBar*>();
        ASSERT_NE(status, nullptr);
        said = status->currentMessage();
        needed = status->fontMetrics().horizontalAdvance(said);
        room = status->contentsRect().width();
    }));
    EXPECT_TRUE(said.endsWith(QLatin1Char('.')) && said.contains(QStringLiteral(" to ")))
        << said.toStdString();
    EXPECT_LE(needed, room) << said.toStdString();
    EXPECT_EQ(list->item(0)->text(), listedBefore) << "the refused value is not taken";

    ASSERT_NO_FATAL_FAILURE(EditPoint(*page, [&](QWidget* dialog) {
        auto* increment = Control<QLineEdit>(dialog, kCtlEntryIncrement);
        ASSERT_NE(increment, nullptr);
        increment->setFocus();
        increment->selectAll();
        QTest::keyClicks(increment, "0.05");
    }));
    EXPECT_NEAR(list->item(0)->text().section(' ', 1, 1).toDouble(), 0.05, 1e-9);
    ASSERT_NO_FATAL_FAILURE(ClickSave(sample));
    sample->Close(true);
    Pump();
    // 0.05 mmol/g is 1.1207 cm3/g STP, not 0.05 cm3/g STP (22.4 times too small a dose).
    EXPECT_NEAR(SavedIncrement(path), 0.05 * kDoseCm3PerMmol, 1e-9);
}

}  // namespace
