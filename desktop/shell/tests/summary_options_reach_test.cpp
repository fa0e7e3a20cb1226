// The summary's options page as a user reaches it: 6573's own application object and main window
// started as main() starts them, a sample opened from its file, the summary picked on its report
// options page and edited: a result unticked, a pass/fail test switched on and its dialog run
// from the page; saved, the sample file holds the choices.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

#include "desktop/editors/surface_area/summary_editor.h"
#include "desktop/editors/surface_area/summary_pass_fail_editor.h"
#include "desktop/records/file_manager.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/surface_area/summary_report.h"
#include "desktop/sample/sample.h"
#include "desktop/ui/container.h"
#include "platform/desktop/windows.h"
#include "program_fixture.h"

namespace {

class SummaryOptionsReachTest : public ProgramTest {
protected:
    void SetUp() override { StartProgram(1400, 1000); }
    QString WriteSummarySample() {
        return WriteNewSample("summary.SMP", [](CGasAdsSample& sample) {
            auto* options = PartOf<CReportOptionsBase>(sample, kSubsetReportOptions);
            if (!options) return false;
            options->SelectReport(kCodeSummary);
            return true;
        });
    }
    // The summary record as the saved file holds it.
    static bool ReadSavedSummary(const QString& path, CSummaryReportType& out) {
        CGasAdsSample sample(GetProgramFileManager(), CFileSpec(CStr::FromQString(path)),
                             kAccessSharedRead);
        auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
        auto* summary =
            options ? dynamic_cast<CSummaryReportType*>(options->FindReportType(kCodeSummary))
                    : nullptr;
        if (!summary) return false;
        COutStream bytes;
        summary->Write(bytes);
        CInStream in(bytes.Bytes());
        return out.Read(in) != 0;
    }
};

TEST_F(SummaryOptionsReachTest, TheSummaryPageEditsItsItemsAndRunsAPassFailTest) {
    const QString path = WriteSummarySample();
    ASSERT_FALSE(path.isEmpty());
    CSummaryReportType names;
    CContainer* sample = nullptr;
    CContainer* child = nullptr;
    // The summary's own page in its window beside the sample's, drawn with its boxes.
    ASSERT_NO_FATAL_FAILURE(
        OpenOptionsForm(path, names.GetReportName().ToQString(), sample, child));
    auto* page = dynamic_cast<CSummaryEditor*>(child->ViewAt(0));
    ASSERT_NE(page, nullptr) << "the summary's options page opens";
    QWidget* form = page->GetWnd();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(child->Wnd()->windowTitle().contains(names.GetReportName().ToQString()) ||
                form->windowTitle().contains(names.GetReportName().ToQString()));
    auto* bet = Control<QAbstractButton>(form, 11502);
    ASSERT_NE(bet, nullptr);
    EXPECT_TRUE(bet->isChecked());
    EXPECT_FALSE(bet->text().isEmpty());
    EXPECT_GT(bet->width(), 0);
    EXPECT_GT(bet->height(), 0);
    // Clicked on its box, where the user clicks.
    QTest::mouseClick(bet, Qt::LeftButton, {}, QPoint(6, bet->height() / 2));
    Pump();
    EXPECT_FALSE(bet->isChecked());

    // Test 1 switched on; its Edit button opens the pass/fail dialog, where the desorption
    // total pore volume is picked.
    auto* test = Control<QAbstractButton>(form, kCtlSummaryTestCheck + 1);
    auto* testEdit = Control<QAbstractButton>(form, kCtlSummaryTestButton + 1);
    ASSERT_TRUE(test && testEdit);
    EXPECT_FALSE(testEdit->isEnabled());
    QTest::mouseClick(test, Qt::LeftButton, {}, QPoint(6, test->height() / 2));
    Pump();
    ASSERT_TRUE(testEdit->isEnabled());
    bool dialogSeen = false;
    OnNextWindow(
        [](QWidget* w) {
            auto* d = dynamic_cast<CDialogWindow*>(w);
            return d && d->TemplateId() == kSummaryPassFailTemplate;
        },
        [&](QWidget* w) {
            dialogSeen = true;
            EXPECT_TRUE(w->windowTitle().contains("2")) << "the test's number";
            auto* volume = Control<QAbstractButton>(
                w, kCtlPassFailTypeFirst + unsigned{CSummaryPassFail::kDesTotalPoreVolume});
            ASSERT_NE(volume, nullptr);
            QTest::mouseClick(volume, Qt::LeftButton);
            Control<QAbstractButton>(w, 1)->click();
        },
        [&] { QTest::mouseClick(testEdit, Qt::LeftButton); });
    EXPECT_TRUE(dialogSeen);
    CSummaryPassFail expected;
    expected.resultType = CSummaryPassFail::kDesTotalPoreVolume;
    EXPECT_EQ(test->text(), expected.GetResultTypeName().ToQString()) << "the box names the result";
    EXPECT_TRUE(sample->IsModified());

    // Saved, the sample file holds the page's choices.
    ASSERT_NO_FATAL_FAILURE(ClickSave(sample));
    sample->Close(true);
    Pump();
    CSummaryReportType saved;
    ASSERT_TRUE(ReadSavedSummary(path, saved));
    EXPECT_EQ(saved.betSurfaceArea, 0);
    EXPECT_EQ(saved.langmuirSurfaceArea, 1);
    EXPECT_EQ(saved.passFail[1].enabled, 1);
    EXPECT_EQ(saved.passFail[1].resultType, CSummaryPassFail::kDesTotalPoreVolume);
}

}  // namespace
