// A report opened from the program's own main window, as main() starts it: the analyst opens a
// report file with File > Open Reports, makes a word of a text item bold, saves the report and
// opens it again; the word is still bold.
#include <gtest/gtest.h>

#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/report/report_header.h"
#include "desktop/report/report_model.h"
#include "desktop/shell/base_app.h"
#include "desktop/shell/main_frame.h"
#include "desktop/viewer/report_frame.h"
#include "desktop/viewer/report_type_win.h"
#include "program_fixture.h"

namespace {

// Writes a one-text report straight through the report model, then drives the main window's
// command, the text editor and the view's save to check that character formatting survives a round
// trip through the file. Each open goes through OpenReport, which answers the file selector
// itself; TextWindow then finds the text item in the opened frame and Weight reads the font weight
// of single characters. SetUp must have started the program first, since the helpers work on its
// main window.
class ReportTextReachTest : public ProgramTest {
protected:
    void SetUp() override { StartProgram(); }
    // File > Open Reports with the file chosen in its selector.
    CReportFrame* OpenReport(const QString& path) {
        // Set before the command runs, so the command gets its file from here. The path is
        // captured by value because the handler stays in the frame after this call returns.
        frame->selectFiles = [path](const QString&, const QString&, const QStringList&, bool) {
            return QStringList{path};
        };
        const size_t before = frame->ReportFrames().size();
        frame->OnCommand(kCmdOpenReports);
        Pump();
        // Exactly one more report frame must exist; otherwise the caller gets null instead of a
        // frame left from an earlier open.
        if (frame->ReportFrames().size() != before + 1) return nullptr;
        return dynamic_cast<CReportFrame*>(frame->ReportFrames().back());
    }
    static CReportTextWin* TextWindow(CReportFrame& report) {
        CReportTypeWin* body = report.View()->Splitter()->BodyPane();
        for (size_t i = 0; i < body->GetItemWindowCount(); ++i)
            if (auto* w = dynamic_cast<CReportTextWin*>(body->GetItemWindow(i))) return w;
        return nullptr;
    }
    static int Weight(QTextEdit* edit, int position) {
        QTextCursor c(edit->document());
        // A cursor's charFormat() describes the character before it, hence the + 1: position 12
        // puts the cursor at 13 and reads the character at index 12, the "e" of "overnight".
        c.setPosition(position + 1);
        return c.charFormat().fontWeight();
    }
};

}  // namespace

TEST_F(ReportTextReachTest, AWordMadeBoldInAnOpenReportIsBoldWhenTheReportIsOpenedAgain) {
    const QString path = home.File("remarks.REP");
    {
        CReportModel model;
        CReportTypeData* s = model.AddReportType(CStr(u"Remarks"));
        CReportHeaderData* h = s->AddHeader();
        h->SetTitle(CStr(u"Remarks"));
        h->m_showLogo = false;
        CReportTextData* text = s->AddText();
        text->SetText(CStr(u"Outgassed overnight"));
        text->SetRect({75, 10, 774, 80}, false);
        ASSERT_EQ(model.SaveToPath(path.toStdString()), EReportFileStatus::kOk);
    }
    CReportFrame* report = OpenReport(path);
    ASSERT_NE(report, nullptr) << "File > Open Reports opens the report in the main window";
    CReportTextWin* w = TextWindow(*report);
    ASSERT_NE(w, nullptr);
    QTextEdit* edit = w->Editor();
    ASSERT_EQ(edit->toPlainText(), "Outgassed overnight");
    // The analyst double-clicks "overnight" and presses Ctrl+B.
    QTextCursor word = edit->textCursor();
    // "Outgassed" fills indexes 0 to 8 and the space is 9, so anchoring at 10 and moving to 19
    // selects just "overnight".
    word.setPosition(10);
    word.setPosition(19, QTextCursor::KeepAnchor);
    edit->setTextCursor(word);
    QTest::keyClick(edit, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(Weight(edit, 12), QFont::Bold);
    // Returns the path the report was opened from, so SaveAs writes to the file that is opened
    // again below.
    report->View()->chooseFile = [&](const QString&, const QStringList&) { return path; };
    report->View()->SaveAs();
    report->close();
    Pump();

    CReportFrame* again = OpenReport(path);
    ASSERT_NE(again, nullptr);
    CReportTextWin* shown = TextWindow(*again);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Editor()->toPlainText(), "Outgassed overnight");
    EXPECT_EQ(Weight(shown->Editor(), 12), QFont::Bold) << "\"overnight\" was saved bold";
    // Index 2 lies outside the selection, so this fails if bold spread to the whole item.
    EXPECT_EQ(Weight(shown->Editor(), 2), QFont::Normal) << "\"Outgassed\" stays regular";
}
