// The free-space form of a sample's conditions in the program started as main() starts it, for
// the analyzer's own family: the analyzer is sent one evacuation time, the preparation's, which
// both measured forms take. The form offers the second measured form without an evacuation time
// or volumes of its own (the family's form has none), nothing on it is open to edit under that
// form, and the conditions' report, once the form is saved, names no second set either.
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

    auto* button = Control<QAbstractButton>(conditions->GetWnd(), kCtlFreeSpaceButton);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible() && button->isEnabled());
    const int before = sample->ChildCount();
    QTest::mouseClick(button, Qt::LeftButton);
    Pump();
    ASSERT_EQ(sample->ChildCount(), before + 1) << "Free space opens its page";
    CContainer* page = sample->GetChild(before);
    ASSERT_TRUE(page && page->Wnd());
    QWidget* form = page->Wnd();

    // The family's form: no second set (evacuation time, ambient and analysis volumes).
    for (unsigned id : {kCtlType1EvacTime, kCtlType1Ambient, kCtlType1Analysis})
        EXPECT_EQ(Control<QWidget>(form, id), nullptr) << "control " << id;
    // As it opens on the first measured form: its evacuation time is open, the entered value
    // is not.
    for (unsigned id : {kCtlFreeSpaceEvacTime, kCtlEnteredAnalysis}) {
        auto* edit = Control<QLineEdit>(form, id);
        ASSERT_NE(edit, nullptr) << id;
        EXPECT_EQ(edit->isEnabled(), id == kCtlFreeSpaceEvacTime) << id;
    }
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

    ASSERT_NE(page->SaveButton(), nullptr);
    QTest::mouseClick(page->SaveButton()->GetControl(), Qt::LeftButton);
    Pump();
    if (sample->IsModified() && sample->SaveButton()) {
        QTest::mouseClick(sample->SaveButton()->GetControl(), Qt::LeftButton);
        Pump();
    }
    EXPECT_FALSE(sample->IsModified());
    m_sink->Script({kAnsNo});
    Menu(kCmdClose);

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
}

}  // namespace
