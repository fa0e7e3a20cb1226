// The analysis pressure table as a user reaches it: 6573's own application object and main
// window started as main() starts them, a sample opened from its file, its analysis conditions
// page and the table page opened from it, a row appended with the table's button and one
// increment set in every row from the column's popup; saved, the sample file holds the table.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/conditions/analysis_cond_editor.h"
#include "desktop/conditions/p_table.h"
#include "desktop/conditions/pressure_table_editor.h"
#include "desktop/conditions/tests/p_table_test_support.h"
#include "desktop/instrument/dialogs/log_window.h"
#include "desktop/records/file_manager.h"
#include "desktop/sample/sample.h"
#include "desktop/shell/base_app.h"
#include "desktop/ui/container.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/grid_ctrl.h"
#include "platform/desktop/windows.h"
#include "program_fixture.h"

namespace {

class PressureTableReachTest : public ProgramTest {
protected:
    void SetUp() override { StartProgram(1400, 1000); }
    QString WriteTableSample() {
        return WriteNewSample("targets.SMP", [](CGasAdsSample& sample) {
            auto* cond = PartOf<CGasAdsAnalysisCond>(sample, kSubsetAnalysisConditions);
            if (!cond) return false;
            cond->AnalysisMode = 0;
            cond->AbsolutePressure = 0;
            cond->PressureTable.RemoveAll();
            cond->PressureTable.AppendSegment(0.05, 0.30, 0.05);
            return true;
        });
    }
    static std::vector<CPressureData> SavedTable(const QString& path) {
        CGasAdsSample sample(GetProgramFileManager(), CFileSpec(CStr::FromQString(path)),
                             kAccessSharedRead);
        auto* cond = dynamic_cast<CGasAdsAnalysisCond*>(sample.GetPart(kSubsetAnalysisConditions));
        return cond ? cond->PressureTable.Items() : std::vector<CPressureData>();
    }
};

TEST_F(PressureTableReachTest, TheTablePageAppendsARowAndSetsOneIncrementInEveryRow) {
    const QString path = WriteTableSample();
    ASSERT_FALSE(path.isEmpty());
    CContainer* sample = nullptr;
    CGasAdsAnalysisCondEditor* conditions = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenSamplePage(path, sample, conditions));
    auto* tableButton = Control<QAbstractButton>(conditions->GetWnd(), kCtlTableButton);
    ASSERT_NE(tableButton, nullptr);
    ASSERT_TRUE(tableButton->isEnabled());
    QTest::mouseClick(tableButton, Qt::LeftButton);
    Pump();
    auto* page = dynamic_cast<CGasAdsPressTableEditor*>(conditions->FindPage(kPressTableTemplate));
    ASSERT_NE(page, nullptr) << "the table page opens";
    CPTable* grid = page->Grid();
    CGridCtrl* ctrl = grid->Grid();
    ASSERT_NE(ctrl, nullptr);
    EXPECT_TRUE(ctrl->isVisible());
    EXPECT_EQ(ctrl->GetItemText(0, CPTable::kEnd + 1)
                  .contains(CStr::CStrFromResource(8625).ToQString().section(' ', 0, 0)),
              true)
        << "the end column is titled";

    auto* append = Control<QAbstractButton>(page->GetWnd(), 2160);
    ASSERT_NE(append, nullptr);
    // The buttons follow the grid's focus cell, as the user's click into it gives.
    QTest::mouseClick(ctrl->viewport(), Qt::LeftButton, {},
                      ctrl->visualRect(ctrl->model()->index(1, CPTable::kEnd + 1)).center());
    Pump();
    ASSERT_TRUE(append->isEnabled());
    QTest::mouseClick(append, Qt::LeftButton);
    Pump();
    ASSERT_EQ(grid->DataRowCount(), 2);

    // The increment column's popup: one value for all rows, typed in the column editor.
    ChooseFromTablePopup(*grid, 1, CPTable::kIncrement, kCmdColumnEditAll, "0.02");
    EXPECT_DOUBLE_EQ(grid->GetCellText(0, CPTable::kIncrement).trimmed().toDouble(), 0.02);
    EXPECT_DOUBLE_EQ(grid->GetCellText(1, CPTable::kIncrement).trimmed().toDouble(), 0.02);
    EXPECT_TRUE(sample->IsModified());

    ASSERT_NO_FATAL_FAILURE(ClickSave(sample));
    sample->Close(true);
    Pump();
    const std::vector<CPressureData> saved = SavedTable(path);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_DOUBLE_EQ(saved[0].ValueAt(1), 0.30);
    EXPECT_DOUBLE_EQ(saved[1].ValueAt(1), 0.60) << "the appended row doubles the first";
    EXPECT_DOUBLE_EQ(saved[1].GetStartPressure(), 0.30);
    for (const CPressureData& row : saved) EXPECT_DOUBLE_EQ(row.GetStep(), 0.02);
}

// The page's Clear, clicked as the user clicks it (the button takes the focus from the grid): a
// row refused in red before it leaves nothing red and no call to correct red entries, and the
// sample saves the cleared table; Clear on a table with no error, then Save, saves it too.
TEST_F(PressureTableReachTest, ClearLeavesNothingToCorrectAndTheSampleSaves) {
    for (const bool refusedFirst : {true, false}) {
        SCOPED_TRACE(refusedFirst ? "a refused row, then Clear" : "Clear, then Save");
        const QString path = WriteNewSample("cleared.SMP", [](CGasAdsSample& sample) {
            auto* cond = PartOf<CGasAdsAnalysisCond>(sample, kSubsetAnalysisConditions);
            if (!cond) return false;
            cond->AnalysisMode = 0;
            cond->AbsolutePressure = 0;
            cond->PressureTable.RemoveAll();
            cond->PressureTable.AppendSegment(0.3, 0.35, 0.05);
            cond->PressureTable.AppendSegment(0.35, 0.5, 0.05);
            return true;
        });
        ASSERT_FALSE(path.isEmpty());
        CContainer* sample = nullptr;
        CGasAdsAnalysisCondEditor* conditions = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenSamplePage(path, sample, conditions));
        const int before = sample->ChildCount();
        CContainer* window = nullptr;
        ASSERT_NO_FATAL_FAILURE(
            OpenChildByButton(sample, conditions->GetWnd(), kCtlTableButton, window));
        auto* page =
            dynamic_cast<CGasAdsPressTableEditor*>(conditions->FindPage(kPressTableTemplate));
        ASSERT_TRUE(window && page);
        auto* status = window->Wnd()->findChild<QStatusBar*>();
        ASSERT_NE(status, nullptr);
        CPTable* grid = page->Grid();
        CGridCtrl* ctrl = grid->Grid();
        if (refusedFirst) {
            // The first row's end typed below its start: a first row that falls, marked red.
            const QRect cell = ctrl->visualRect(ctrl->model()->index(1, CPTable::kEnd + 1));
            QTest::mouseClick(ctrl->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(ctrl->viewport(), Qt::LeftButton, {}, cell.center());
            Pump();
            auto* edit = ctrl->findChild<QLineEdit*>();
            ASSERT_NE(edit, nullptr) << "the cell opens for editing";
            edit->selectAll();
            QTest::keyClicks(edit, "0.05");
            QTest::keyClick(edit, Qt::Key_Return);
            Pump();
            ASSERT_TRUE(grid->GridField()->HasError()) << "the falling first row is refused";
        }
        // Clear, answered Yes.
        m_sink->Script({kAnsYes});
        auto* clear = Control<QAbstractButton>(page->GetWnd(), 2163);
        ASSERT_NE(clear, nullptr);
        ASSERT_TRUE(clear->isEnabled());
        // A user's click gives the button the focus (the test's click alone does not): with a
        // red row, the page then asks for the red entries to be corrected.
        clear->setFocus(Qt::MouseFocusReason);
        Pump();
        if (refusedFirst) {
            EXPECT_EQ(status->currentMessage(), UiText(1713));
        }
        QTest::mouseClick(clear, Qt::LeftButton);
        Pump();
        EXPECT_EQ(grid->DataRowCount(), 1);
        EXPECT_FALSE(grid->GridField()->HasError()) << "nothing is red after Clear";
        EXPECT_FALSE(sample->HasErrors());
        EXPECT_NE(status->currentMessage(), UiText(1713)) << "no call to correct red entries";
        // The page's Save takes the cleared table to the sample, the sample's Save to its file.
        m_sink->Script({});
        auto* pageSave = Control<QAbstractButton>(window->Wnd(), kSaveButtonId);
        ASSERT_NE(pageSave, nullptr);
        ASSERT_TRUE(pageSave->isEnabled());
        QTest::mouseClick(pageSave, Qt::LeftButton);
        Pump();
        EXPECT_EQ(sample->ChildCount(), before) << "the page closes on its Save";
        ASSERT_NO_FATAL_FAILURE(ClickSave(sample));
        sample->Close(true);
        Pump();
        EXPECT_EQ(SavedTable(path).size(), 1u) << "the file holds the cleared table's one row";
    }
}

// A new sample's table (File > New, the full form, its analysis conditions page, the table page),
// an entry refused in red, then Clear answered in the program's own question box, on a real
// display: the box takes the window's activation, so the grid is given the focus back in a window
// that is not yet active and says nothing. The status line then still asked for red entries to be
// corrected with nothing red; it must tell what the cleared table is.
TEST_F(PressureTableReachTest, ClearAnsweredInItsQuestionBoxLeavesNoCallToCorrectOnADisplay) {
    struct SCase {
        const char* typed;
        const char* why;
    };
    for (const SCase& c : {SCase{"5", "an end above its range"},
                           SCase{"0", "a first row that does not rise from its start"}}) {
        SCOPED_TRACE(c.why);
        CContainer* sample = NewSample();
        ASSERT_NE(sample, nullptr) << "File > New opens a sample";
        CGasAdsAnalysisCondEditor* conditions = nullptr;
        ASSERT_NO_FATAL_FAILURE(ShowFullFormPage(sample, conditions));
        CContainer* window = nullptr;
        ASSERT_NO_FATAL_FAILURE(
            OpenChildByButton(sample, conditions->GetWnd(), kCtlTableButton, window));
        auto* page =
            dynamic_cast<CGasAdsPressTableEditor*>(conditions->FindPage(kPressTableTemplate));
        ASSERT_TRUE(window && page);
        auto* status = window->Wnd()->findChild<QStatusBar*>();
        ASSERT_NE(status, nullptr);
        CPTable* grid = page->Grid();
        CGridCtrl* ctrl = grid->Grid();
        // Every shown header is drawn whole: its words wrap within the column and the header row.
        const QFontMetrics metrics(ctrl->font());
        for (int col = 1; col < ctrl->GetColumnCount(); ++col) {
            const int width = ctrl->columnWidth(col);
            if (width == 0) continue;  // a column this analyzer does not take
            const QString header = ctrl->GetCell(0, col)->text;
            const QRect drawn =
                metrics.boundingRect(QRect(0, 0, width - 6, 10000), Qt::TextWordWrap, header);
            EXPECT_LE(drawn.width(), width - 6) << header.toStdString();
            EXPECT_LE(drawn.height(), ctrl->rowHeight(0)) << header.toStdString();
        }
        const QRect cell = ctrl->visualRect(ctrl->model()->index(1, CPTable::kEnd + 1));
        QTest::mouseClick(ctrl->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(ctrl->viewport(), Qt::LeftButton, {}, cell.center());
        Pump();
        auto* edit = ctrl->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr) << "the cell opens for editing";
        edit->selectAll();
        QTest::keyClicks(edit, c.typed);
        QTest::keyClick(edit, Qt::Key_Return);
        Pump();
        ASSERT_TRUE(grid->GridField()->HasError()) << "the entry is marked red";
        // Why it was refused stands whole in the window's status line, not cut at its edge
        // (the line keeps room for its size grip).
        const QString said = status->currentMessage();
        EXPECT_FALSE(said.isEmpty()) << "the refusal is said";
        EXPECT_LE(QFontMetrics(status->font()).horizontalAdvance(said),
                  status->contentsRect().width() - 24)
            << said.toStdString() << " in a line " << status->width() << " wide";

        auto* clear = Control<QAbstractButton>(page->GetWnd(), 2163);
        ASSERT_NE(clear, nullptr);
        ASSERT_TRUE(clear->isEnabled());
        // The user's click gives the button the focus: with a red entry, the call to correct it.
        clear->setFocus(Qt::MouseFocusReason);
        Pump();
        EXPECT_EQ(status->currentMessage().toStdString(), UiText(1713).toStdString());
        // The program's own question box, answered Yes as the user answers it.
        SetMessageSink(MakeFrameMessageSink(*frame, true));
        bool answered = false;
        OnNextDialog(
            [&answered](QWidget* box) {
                for (auto* b : box->findChildren<QAbstractButton*>())
                    if (b->text().remove('&') == QLatin1String("Yes")) {
                        answered = true;
                        b->click();
                        return;
                    }
            },
            [clear] { QTest::mouseClick(clear, Qt::LeftButton); });
        SetMessageSink(m_sink);
        Pump();
        ASSERT_TRUE(answered) << "the question box is answered Yes";
        EXPECT_EQ(grid->DataRowCount(), 1);
        EXPECT_FALSE(grid->GridField()->HasError()) << "nothing is red after Clear";
        EXPECT_NE(status->currentMessage().toStdString(), UiText(1713).toStdString())
            << "no call to correct red entries";
        auto* pageSave = Control<QAbstractButton>(window->Wnd(), kSaveButtonId);
        ASSERT_NE(pageSave, nullptr);
        EXPECT_TRUE(pageSave->isEnabled()) << "the cleared table may be saved";
        m_sink->Script({kAnsNo});
        sample->Close(true);
        Pump();
    }
}

}  // namespace
