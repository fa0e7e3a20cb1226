// The free-space form of a sample's conditions in the program started as main() starts it, for
// the analyzer's own family: the analyzer is sent one evacuation time, the preparation's, which
// both measured forms take, and runs no outgas test. The form offers neither measured form an
// evacuation time, switch, outgas test or volumes of its own (the family's form has none),
// nothing on it is open to edit under either, and the conditions' report, once the form is
// saved, names none of them either.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <string>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/conditions/analysis_cond_editor.h"
#include "desktop/conditions/free_space_editor.h"
#include "desktop/sample/sample.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/container.h"
#include "program_fixture.h"

namespace {

class FreeSpaceFormProgram : public ProgramTest {
protected:
    void SetUp() override { StartProgram(1280, 900); }
};

TEST_F(FreeSpaceFormProgram, TheSecondMeasuredFormTakesThePreparationsEvacuationAndNamesNoOther) {
    const QString path = WriteNewSample(QStringLiteral("second.SMP"), [](CGasAdsSample& sample) {
        auto* cond = PartOf<CGasAdsAnalysisCond>(sample, kSubsetAnalysisConditions);
        if (!cond) return false;
        cond->PressureTable.AppendSegment(0.05, 0.3, 0.05);
        cond->Preparation.EvacuationTime = 2.5;
        return true;
    });
    ASSERT_FALSE(path.isEmpty());
    CContainer* sample = nullptr;
    CGasAdsAnalysisCondEditor* conditions = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenSamplePage(path, sample, conditions));

    CContainer* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(
        OpenChildByButton(sample, conditions->GetWnd(), kCtlFreeSpaceButton, page));
    QWidget* form = page->Wnd();

    // The family's form: no second set (evacuation time, ambient and analysis volumes).
    for (unsigned id : {kCtlType1EvacTime, kCtlType1Ambient, kCtlType1Analysis})
        EXPECT_EQ(Control<QWidget>(form, id), nullptr) << "control " << id;
    // Nor settings of the first measured form: its analyzer measures the free space after the
    // preparation's evacuation and runs no outgas test, so the form offers no switch, evacuation
    // time or outgas test that the run would not take.
    for (unsigned id : {unsigned{kCtlMeasuredSwitch}, unsigned{kCtlFreeSpaceEvacTime},
                        unsigned{kCtlOutgasSwitch}, unsigned{kCtlOutgasDuration}, 11537u, 11542u})
        EXPECT_EQ(Control<QWidget>(form, id), nullptr) << "control " << id;
    // As it opens on the first measured form nothing is open to edit: the entered value is
    // greyed.
    auto* first = Control<QRadioButton>(form, kCtlFreeSpaceTypeFirst);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isChecked());
    for (QLineEdit* edit : form->findChildren<QLineEdit*>()) {
        if (!edit->isVisibleTo(form)) continue;
        EXPECT_FALSE(edit->isEnabled()) << edit->objectName().toStdString() << " is open";
    }
    auto* entered = Control<QLineEdit>(form, kCtlEnteredAnalysis);
    ASSERT_NE(entered, nullptr);
    EXPECT_TRUE(entered->isVisibleTo(form));
    auto* second = Control<QRadioButton>(form, kCtlFreeSpaceTypeFirst + 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->text().toStdString(), "Measured, type 1");
    ASSERT_TRUE(second->isVisible() && second->isEnabled());
    // On its round button, as the user clicks it (a radio button takes clicks on its button and
    // its text only).
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(6, second->height() / 2));
    Pump();
    EXPECT_TRUE(second->isChecked());
    // Under the second form no value of the page is open to edit: the first form's evacuation
    // time is greyed, and there is no other.
    for (QLineEdit* edit : form->findChildren<QLineEdit*>()) {
        if (!edit->isVisibleTo(form)) continue;
        EXPECT_FALSE(edit->isEnabled()) << edit->objectName().toStdString() << " is open";
    }

    ASSERT_NO_FATAL_FAILURE(SavePageAndCloseSample(page, sample));

    CGasAdsSample saved(GetProgramFileManager(), CFileSpec(CStr::FromQString(path)),
                        kAccessSharedRead);
    auto* cond = PartOf<CGasAdsAnalysisCond>(saved, kSubsetAnalysisConditions);
    ASSERT_NE(cond, nullptr);
    EXPECT_EQ(cond->FreeSpace.Type, 1) << "the form's choice was saved";
    // The report names the form and no second set; the preparation's evacuation time, which the
    // analyzer takes, is in the preparation's section.
    const auto freeSpace = cond->FreeSpaceTable(true);
    ASSERT_EQ(freeSpace.rows.size(), 1u);
    EXPECT_EQ(freeSpace.rows[0].first.ToUtf8(), CStr::CStrFromResource(8249).ToUtf8());
    // The first measured form, likewise, is reported by its name alone: no switch, evacuation
    // time or outgas test that the analyzer did not carry out.
    cond->FreeSpace.Type = 0;
    cond->FreeSpace.OutgasTest = 1;
    const auto measured = cond->FreeSpaceTable(true);
    ASSERT_EQ(measured.rows.size(), 1u);
    EXPECT_EQ(measured.rows[0].first.ToUtf8(), CStr::CStrFromResource(6687).ToUtf8());
}

}  // namespace
