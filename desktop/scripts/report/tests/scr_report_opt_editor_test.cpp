// The report-options editor and its report list: reports added at the selection (the blank last
// line appends; a log report without a dialog, a cancelled data report not at all), moves at the
// ends doing nothing, delete all asking first, check marks choosing the reports, and the file
// operations: import copies, load, a save that fails.
#include "desktop/scripts/report/scr_report_opt_editor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QTemporaryDir>

#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/scripts/report/scr_report_opt.h"
#include "desktop/scripts/report/scr_rpt_data_edit.h"
#include "desktop/scripts/report/scr_rpt_item_dlgs.h"
#include "desktop/scripts/report/tests/scr_report_dlg_support.h"

namespace {

using rtest::S;
using scrdlg::Click;
using scrdlg::Ctl;
using scrdlg::OnOpenDialog;

// Drives the report-options editor through its real controls and compares the lines of its list
// with the reports in the options object behind it. The fixture swaps program-wide state (program
// path, log, message sink, file manager) for scratch versions before a test and restores or clears
// it afterwards. Message boxes are answered by a scripted sink, file choices by a callback, and
// modal dialogs by a handler queued before the click that opens them. The list shows a blank line
// after the reports, so it has one line more than there are reports.
class ScrReportOptEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        scrdlg::SetUpLibrary();
        m_oldProgram = GetProgramFilePath();
        // The log is closed before the program path moves to the scratch folder and opened again
        // once the new path and the sink are in place.
        CLogger::Instance().Shutdown();
        SetProgramFilePath(CStr::FromQString(m_logDir.filePath("6573")));
        sink = std::make_shared<CScriptedMessageSink>();
        SetMessageSink(sink);
        CLogMessage::OpenLog();
        SetProgramFileManager(&manager);
    }
    void TearDown() override {
        // Windows closed by the test go now, as the program's event loop would take them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        // A chooser may capture locals of the test body by reference, and those are gone by now.
        SetScrReportFileChooser(nullptr);
        // The manager is a member of the fixture, so the program-wide pointer has to be cleared
        // before the fixture goes.
        SetProgramFileManager(nullptr);
        CLogger::Instance().Shutdown();
        SetMessageSink(nullptr);
        SetProgramFilePath(m_oldProgram);
    }
    CFileSpec At(const std::string& name) { return CFileSpec(S(dir.File(name))); }
    // The editor changes the caller's options directly, so they have to outlive it; the tests
    // declare them before the editor for that.
    std::unique_ptr<CScrReportOptEditor> Open(CScrReportOpt& options) {
        auto editor = std::make_unique<CScrReportOptEditor>(0, kScrReportOptTemplate, options);
        editor->GetWnd()->show();
        return editor;
    }
    static QListWidget* List(CScrReportOptEditor& ed) {
        return Ctl<QListWidget>(ed.GetWnd(), kScrCtlReportList);
    }
    static QStringList Lines(CScrReportOptEditor& ed) {
        QStringList lines;
        for (int i = 0; i < List(ed)->count(); ++i) lines << List(ed)->item(i)->text();
        return lines;
    }
    static void Select(CScrReportOptEditor& ed, int line) { List(ed)->setCurrentRow(line); }
    static std::unique_ptr<CScrRptLog> Log(const char16_t* title) {
        auto log = std::make_unique<CScrRptLog>();
        log->SetTitle(CStr(title));
        return log;
    }
    // A data report added through its dialog, closed with OK (titled) or Cancel.
    static void AddData(CScrReportOptEditor& ed, const char* title) {
        // Queued before the click below, because the click returns only when the dialog it opens
        // has closed. A null title stands for Cancel.
        OnOpenDialog([title](QWidget* dlg) {
            if (title) {
                scrdlg::Type(dlg, kScrCtlDataTitle, title);
                Click(dlg, IDOK);
            } else {
                Click(dlg, IDCANCEL);
            }
        });
        Click(ed.GetWnd(), kScrCtlAddData);
    }

    rtest::CScratchDir dir;
    // Declared after dir and therefore destroyed before it.
    CFileManager manager{S("6573")};
    std::shared_ptr<CScriptedMessageSink> sink;
    QTemporaryDir m_logDir;
    CStr m_oldProgram;
};

TEST_F(ScrReportOptEditorTest, AddsAtTheSelectionAndTheEndWithoutOne) {
    CScrReportOpt options(0, nullptr);
    auto ed = Open(options);
    EXPECT_EQ(Lines(*ed), QStringList{QString()});
    // The one line is the blank one, which stands for no report, so there is nothing to edit or
    // delete.
    EXPECT_FALSE(Ctl<QWidget>(ed->GetWnd(), kScrCtlEditReport)->isEnabled());
    EXPECT_FALSE(Ctl<QWidget>(ed->GetWnd(), kScrCtlDeleteReport)->isEnabled());

    Click(ed->GetWnd(), kScrCtlAddLog);  // no dialog, at the end
    EXPECT_EQ(List(*ed)->currentRow(), 0) << "the selected line stays: now the new report";
    Select(*ed, 1);
    AddData(*ed, "D1");
    AddData(*ed, nullptr);  // cancelled: nothing added
    Select(*ed, 0);
    EXPECT_FALSE(Ctl<QWidget>(ed->GetWnd(), kScrCtlEditReport)->isEnabled())
        << "log reports have no dialog";
    EXPECT_TRUE(Ctl<QWidget>(ed->GetWnd(), kScrCtlDeleteReport)->isEnabled());
    AddData(*ed, "D0");  // before the selected log report

    const QString logTitle = CStr::CStrFromResource(CScrRptLog::kMsgDefaultTitle).ToQString();
    EXPECT_EQ(Lines(*ed), (QStringList{"D0", logTitle, "D1", ""}));
    // Four lines but three reports, since the blank line has no entry in the options.
    ASSERT_EQ(options.GetList().GetCount(), 3);
    EXPECT_EQ(options.GetList().GetAt(1)->GetKind(), CScrRpt::kLog);
    EXPECT_EQ(options.GetList().GetAt(0)->GetTitle(), CStr(u"D0"));
    EXPECT_TRUE(options.GetList().GetAt(1)->IsSelected());
    EXPECT_TRUE(List(*ed)->item(1)->checkState() == Qt::Checked);
    EXPECT_TRUE(ed->IsModified());
}

TEST_F(ScrReportOptEditorTest, MovesDeletesAndChecks) {
    CScrReportOpt options(0, nullptr);
    for (const char16_t* t : {u"A", u"B", u"C"})
        options.GetList().InsertAt(Log(t), options.GetList().GetCount());
    auto ed = Open(options);
    Select(*ed, 0);
    ed->SetModified(false);
    Click(ed->GetWnd(), kScrCtlReportUp);  // the first cannot move up
    Select(*ed, 2);
    // Cleared once more, so the check after the next click speaks for that click alone.
    ed->SetModified(false);
    Click(ed->GetWnd(), kScrCtlReportDown);  // the last cannot move down
    EXPECT_EQ(Lines(*ed), (QStringList{"A", "B", "C", ""}));
    EXPECT_FALSE(ed->IsModified());
    Click(ed->GetWnd(), kScrCtlReportUp);
    EXPECT_EQ(Lines(*ed), (QStringList{"A", "C", "B", ""}));
    EXPECT_EQ(List(*ed)->currentRow(), 1) << "the moved report stays selected";
    Click(ed->GetWnd(), kScrCtlReportDown);
    EXPECT_EQ(Lines(*ed), (QStringList{"A", "B", "C", ""}));
    Select(*ed, 0);
    Click(ed->GetWnd(), kScrCtlReportDown);
    EXPECT_EQ(Lines(*ed), (QStringList{"B", "A", "C", ""}));

    Select(*ed, 1);
    Click(ed->GetWnd(), kScrCtlDeleteReport);
    EXPECT_EQ(Lines(*ed), (QStringList{"B", "C", ""}));
    EXPECT_EQ(options.GetList().GetAt(1)->GetTitle(), CStr(u"C"));

    // Unchecking a report deselects it for the service test's reports.
    List(*ed)->setCurrentRow(0);
    // Changing the check mark in the widget reaches the report's flag at once, with no apply step
    // in between.
    List(*ed)->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(options.GetList().GetAt(0)->IsSelected());
    EXPECT_TRUE(options.GetList().GetAt(1)->IsSelected());
    EXPECT_EQ(options.GetList().CountSelected(), 1);
}

TEST_F(ScrReportOptEditorTest, DeleteAllAsksFirst) {
    CScrReportOpt options(0, nullptr);
    options.GetList().InsertAt(Log(u"A"), 0);
    options.GetList().InsertAt(Log(u"B"), 1);
    auto ed = Open(options);
    sink->Script({kAnsNo});
    Click(ed->GetWnd(), kScrCtlDeleteAll);
    EXPECT_EQ(options.GetList().GetCount(), 2);
    ASSERT_EQ(sink->m_asked.size(), 1u);
    EXPECT_EQ(sink->m_asked[0].text.ToUtf8(), CStr::CStrFromResource(2388).ToUtf8());
    sink->Script({kAnsYes});
    Click(ed->GetWnd(), kScrCtlDeleteAll);
    EXPECT_EQ(options.GetList().GetCount(), 0);
    EXPECT_EQ(Lines(*ed), QStringList{QString()});
}

TEST_F(ScrReportOptEditorTest, ImportsCopiesAndLoadsFromAnotherFile) {
    const CFileSpec otherFile = At("other.sro");
    {
        // The block closes the other file, which is open for exclusive access, before the editor
        // has to read it.
        CScrReportOpt other(0, &manager, otherFile, kAccessExclusive);
        ASSERT_TRUE(other.IsOpen());
        other.SetTitle(CStr(u"Other"));
        other.GetList().InsertAt(Log(u"X"), 0);
        other.GetList().InsertAt(Log(u"Y"), 1);
        // An empty file spec saves to the file the options were opened with.
        ASSERT_NE(other.Create(CFileSpec()), 0);
    }
    CScrReportOpt options(0, &manager, At("own.sro"), kAccessExclusive);
    ASSERT_TRUE(options.IsOpen());
    options.GetList().InsertAt(Log(u"A"), 0);
    options.GetList().InsertAt(Log(u"B"), 1);
    auto ed = Open(options);
    QString askedPatterns;
    SetScrReportFileChooser([&](const QString&, const QString& patterns, bool mustExist) {
        EXPECT_TRUE(mustExist);
        askedPatterns = patterns;
        return otherFile.GetFullPath().ToQString();
    });
    Select(*ed, 1);
    Click(ed->GetWnd(), kScrCtlImport);
    EXPECT_EQ(Lines(*ed), (QStringList{"A", "X", "Y", "B", ""}));
    EXPECT_TRUE(askedPatterns.contains("*.SRO"));
    EXPECT_TRUE(askedPatterns.contains("*.SVT"));

    // Load replaces both title and list, where import added to the list, so A and B are gone
    // afterwards.
    Click(ed->GetWnd(), kScrCtlLoad);
    EXPECT_EQ(options.GetTitle(), CStr(u"Other"));
    EXPECT_EQ(Lines(*ed), (QStringList{"X", "Y", ""}));
    EXPECT_EQ(ed->FindField(kScrCtlOptTitle)->GetText(), "Other");

    // A file that does not open changes nothing and says why.
    SetScrReportFileChooser([&](const QString&, const QString&, bool) {
        return QString::fromStdString(dir.File("missing.sro"));
    });
    // Emptied first, so that a message found below can come only from this load.
    sink->m_asked.clear();
    Click(ed->GetWnd(), kScrCtlLoad);
    EXPECT_EQ(Lines(*ed), (QStringList{"X", "Y", ""}));
    EXPECT_FALSE(sink->m_asked.empty());
}

TEST_F(ScrReportOptEditorTest, SaveAsThatFailsWarns) {
    CScrReportOpt options(0, &manager, At("own.sro"), kAccessExclusive);
    ASSERT_TRUE(options.IsOpen());
    auto ed = Open(options);
    SetScrReportFileChooser([&](const QString&, const QString& patterns, bool mustExist) {
        // The target of a save may be a new file, and just the options format is offered, whereas
        // import also takes *.SVT.
        EXPECT_FALSE(mustExist);
        EXPECT_EQ(patterns, "*.SRO");
        // The folder does not exist, so the file cannot be created.
        return QString::fromStdString(dir.File("no/such/folder/x.sro"));
    });
    Click(ed->GetWnd(), kScrCtlSaveAs);
    ASSERT_FALSE(sink->m_asked.empty());
    EXPECT_EQ(sink->m_asked.back().text.ToUtf8(), CStr::CStrFromResource(2062).ToUtf8());
    EXPECT_TRUE(ed->IsModified());
}

}  // namespace

namespace {

TEST_F(ScrReportOptEditorTest, EditDialogOpensTheEditorInAWindowOfItsOwn) {
    CScrReportOpt options(0, &manager, At("own.sro"), kAccessExclusive);
    ASSERT_TRUE(options.IsOpen());
    options.SetTitle(CStr(u"Standard"));
    options.GetList().InsertAt(Log(u"A"), 0);
    // Taken before the editor opens, so that windows left by earlier tests can be told from the
    // new one.
    const QWidgetList before = QApplication::topLevelWidgets();
    ASSERT_EQ(options.EditDialog(nullptr), 1);
    // The editor's own window: a new one, shown (not a closed window still waiting to go).
    QWidget* frame = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (QWidget* list = FindControl(w, kScrCtlReportList);
            !before.contains(w) && w->isVisible() && list && list->window() == w)
            frame = w;
    ASSERT_NE(frame, nullptr);
    auto* title = Ctl<QLineEdit>(frame, kScrCtlOptTitle);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Standard");
    EXPECT_EQ(Ctl<QListWidget>(frame, kScrCtlReportList)->count(), 2);
    // The window works on the local options, so it is closed and its events are handled before
    // they go out of scope.
    frame->close();
    QApplication::processEvents();
}

}  // namespace

namespace {

// A view holding the short form, as the service-test editor holds it.
class NoviceHost : public CMessageFormDlg {
public:
    static constexpr unsigned kTemplate = 59120;
    explicit NoviceHost(CScrReportOpt& options)
        : CMessageFormDlg(nullptr, kTemplate), m_options(options) {
        // The template carries four controls, three of them under the ids the short form uses, and
        // is registered here because it has to exist before CreateModeless builds the window.
        SDlgItem combo;
        combo.id = kScrCtlOptFile;
        combo.kind = ECtlKind::Combo;
        SDlgItem list;
        list.id = kScrCtlReportList;
        list.kind = ECtlKind::CheckList;
        list.row = 1;
        SDlgItem add;
        add.id = kScrCtlAddLog;
        add.kind = ECtlKind::Button;
        add.row = 2;
        SDlgItem ok;
        ok.id = IDOK;
        ok.kind = ECtlKind::DefButton;
        ok.row = 3;
        RegisterDialogTemplate({static_cast<int>(kTemplate), 0, "", {combo, list, add, ok}});
    }
    CScrReportOptNoviceSubEditor* sub = nullptr;

protected:
    bool OnInitDialog() override {
        // Made while the dialog initialises, so sub stays null until CreateModeless has run.
        sub = static_cast<CScrReportOptNoviceSubEditor*>(m_options.CreateNoviceSubEditor(this));
        return CMessageFormDlg::OnInitDialog();
    }

private:
    CScrReportOpt& m_options;
};

TEST_F(ScrReportOptEditorTest, ShortFormOpensTheChosenOptionsFile) {
    const CFileSpec otherFile = At("other.sro");
    {
        CScrReportOpt other(0, &manager, otherFile, kAccessExclusive);
        ASSERT_TRUE(other.IsOpen());
        other.GetList().InsertAt(Log(u"X"), 0);
        ASSERT_NE(other.Create(CFileSpec()), 0);
    }
    CScrReportOpt options(0, &manager, At("own.sro"), kAccessExclusive);
    ASSERT_TRUE(options.IsOpen());
    // A modeless dialog deletes itself when it ends.
    auto* host = new NoviceHost(options);
    ASSERT_TRUE(host->CreateModeless(nullptr));
    ASSERT_NE(host->sub, nullptr);
    auto* list = Ctl<QListWidget>(host->GetWnd(), kScrCtlReportList);
    EXPECT_EQ(list->count(), 1);
    Click(host->GetWnd(), kScrCtlAddLog);
    EXPECT_EQ(list->count(), 2);

    EXPECT_FALSE(host->sub->OnFileChosen(QString::fromStdString(dir.File("missing.sro"))));
    EXPECT_FALSE(sink->m_asked.empty()) << "the file error is shown";
    // The log report added above is still there: a failed open leaves the options as they were.
    EXPECT_EQ(options.GetList().GetCount(), 1);

    // The chosen file's list takes the place of the one held, so the count is 1 again but the
    // report is X.
    EXPECT_TRUE(host->sub->OnFileChosen(otherFile.GetFullPath().ToQString()));
    ASSERT_EQ(options.GetList().GetCount(), 1);
    EXPECT_EQ(options.GetList().GetAt(0)->GetTitle(), CStr(u"X"));
    EXPECT_EQ(list->item(0)->text(), "X");
    EXPECT_TRUE(host->IsModified());
    // Ends the dialog, which deletes the host, so neither host nor list may be used after this.
    host->OnCancel();
}

}  // namespace
