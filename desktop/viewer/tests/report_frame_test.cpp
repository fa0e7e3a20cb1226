// The report frame over a model of three sections: tabs, the selector's commands, the splitter's
// bar, and the report sent to the screen, the printer and files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPdfWriter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/core/profile.h"
#include "desktop/report/report_dest.h"
#include "desktop/viewer/report_export.h"
#include "desktop/viewer/report_frame.h"
#include "desktop/viewer/report_print_dlg.h"
#include "desktop/viewer/report_type_win.h"
#include "desktop/viewer/tests/viewer_test_support.h"

namespace {

class CRecordingOwner : public IReportFrameOwner {
public:
    QWidget* ReportFrameParent() override { return nullptr; }
    void AddReportFrame(QWidget* frame) override { frames.push_back(frame); }
    // Erases every entry equal to the frame and does nothing for one not listed, so a test that
    // wants to catch a double registration has to look at the size before the close.
    void RemoveReportFrame(QWidget* frame) override { std::erase(frames, frame); }
    void ShowReportFrame(QWidget* frame) override { shown.push_back(frame); }
    std::vector<QWidget*> frames;
    std::vector<QWidget*> shown;
};

// Keeps each message's text and kind and returns at once, so a warning raised in the middle of a
// test can be checked afterwards and never waits for a user.
class CViewerMessages : public CMessageSink {
public:
    int32_t ShowMessage(const CStr& text, int32_t kind, void*, bool) override {
        shown.push_back({text, kind});
        return 0;
    }
    std::vector<std::pair<CStr, int32_t>> shown;
};

// The tests index these sections by position: 0 is BET, 1 Isotherm, 2 t-Plot. Each one prints on a
// single page, which the page counts of the printing tests rely on.
std::shared_ptr<CReportModel> ThreeSections() {
    auto model = std::make_shared<CReportModel>();
    model->SetTitle(CStr(u"Sample S1"));
    AddTableSection(*model, u"BET", 2, 3);
    AddTableSection(*model, u"Isotherm", 2, 4);
    AddTableSection(*model, u"t-Plot", 3, 2);
    return model;
}

// A file that cannot be opened gives the same empty array as an empty file, so a check on the
// first bytes simply fails. Where absence itself is the point, the tests ask QFile::exists
// instead.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// No event loop runs in these tests, so queued work has to be delivered by hand. The general call
// comes first because the work it runs may itself ask for a deleteLater, which the second call
// then carries out.
void RunPending() {
    QCoreApplication::sendPostedEvents();
    // Qt keeps deferred deletions back for an event loop to deliver; outside one they go only when
    // asked for by their type, as here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class ReportFrameTest : public ::testing::Test {
protected:
    // The sink is installed before the log opens, so that messages still waiting from earlier
    // tests land in this sink and can be thrown away; otherwise the tests that count messages
    // would start from a wrong number.
    void SetUp() override {
        ViewerTestApp();
        ASSERT_TRUE(dir.isValid());
        saved = GetProgramFilePath();
        SetProgramFilePath(CStr::FromQString(dir.filePath("6573")));
        SetMessageSink(messages);
        CLogMessage::OpenLog();
        messages->shown.clear();  // what earlier tests left waiting for a log window
    }
    // Frames closed at the end of a test are deleted first, while the owner, the log and the sink
    // still exist. The printer factory and the program path are global, so both are put back
    // before the next test.
    void TearDown() override {
        RunPending();
        CLogger::Instance().Shutdown();
        SetMessageSink(nullptr);
        SetReportPrinterFactory(nullptr);
        SetProgramFilePath(saved);
    }
    // Reads the labels from left to right, so comparing the whole vector checks the number, the
    // names and the order of the tabs at once.
    std::vector<CStr> TabNames(CRSysView& view) {
        std::vector<CStr> names;
        for (int i = 0; i < view.Tabs()->count(); ++i)
            names.push_back(CStr::FromQString(view.Tabs()->tabText(i)));
        return names;
    }
    // Takes the section of the header pane as the displayed one. Null means there is no splitter,
    // no header pane, or a pane without a section, which is what the tests expect while the
    // overview is up.
    CReportTypeData* Displayed(CRSysView& view) {
        return view.Splitter() && view.Splitter()->HeaderPane()
                   ? view.Splitter()->HeaderPane()->GetSection()
                   : nullptr;
    }
    // Clears first, so exactly this row is selected whatever was selected before. It sets the
    // selection directly rather than clicking, and the row must exist because item() returns null
    // past the end.
    void SelectRow(CTBRptSel& sel, int row) {
        sel.List()->clearSelection();
        sel.List()->item(row)->setSelected(true);
    }

    QTemporaryDir dir;
    CStr saved;
    std::shared_ptr<CViewerMessages> messages = std::make_shared<CViewerMessages>();
    CRecordingOwner owner;
};

}  // namespace

TEST_F(ReportFrameTest, OpensOneTabPerSectionAndLeavesTheOwnerWhenClosed) {
    auto model = ThreeSections();
    // The test never deletes the frame: a frame opened on the heap goes away by itself once it is
    // closed and the pending events have run. After that the pointer and the view taken from it
    // must not be used.
    auto* frame = new CReportFrame;
    ASSERT_TRUE(frame->OpenReport(&owner, model, false));
    ASSERT_EQ(owner.frames, std::vector<QWidget*>{frame});
    CRSysView& view = *frame->View();
    EXPECT_EQ(TabNames(view),
              (std::vector<CStr>{CStr(u"BET"), CStr(u"Isotherm"), CStr(u"t-Plot")}));
    EXPECT_EQ(Displayed(view), model->GetSection(0));
    // The header pane shows only the header, the body pane everything else.
    EXPECT_EQ(view.Splitter()->HeaderPane()->GetItemWindowCount(), 1u);
    // One window in each pane: the section has a header and a table, and each pane leaves out the
    // item that belongs to the other.
    EXPECT_EQ(view.Splitter()->BodyPane()->GetItemWindowCount(), 1u);
    EXPECT_EQ(view.Splitter()->BodyPane()->GetHeaderWindow(), nullptr);
    ASSERT_NE(frame->Selector(), nullptr);
    EXPECT_EQ(frame->Selector()->List()->count(), 3);
    EXPECT_TRUE(frame->Selector()->Button(kCtlSelectorSaveAs)->isEnabled());

    frame->Selector()->Button(kCtlSelectorClose)->click();
    RunPending();
    EXPECT_TRUE(owner.frames.empty()) << "a closed frame leaves the owner's list";
    // Only the local pointer is left. A frame, view or selector still holding the model would
    // raise the count above 1.
    EXPECT_EQ(model.use_count(), 1) << "and lets go of the model";
}

// A click on a page in the page list shows that page, as the user clicks it; a Ctrl-click only
// adds it to the selection.
TEST_F(ReportFrameTest, AClickInThePageListShowsThePage) {
    auto model = ThreeSections();
    auto* frame = new CReportFrame;
    ASSERT_TRUE(frame->OpenReport(&owner, model, false));
    frame->resize(900, 700);
    frame->show();
    // Showing and resizing post layout work. It must be done before the first click, or the row
    // rectangles used for aiming could be out of date.
    RunPending();
    CRSysView& view = *frame->View();
    QListWidget* list = frame->Selector()->List();
    // Sends real mouse events to the viewport, the widget that receives them in an item view;
    // visualItemRect answers in the viewport's coordinates, so the centre of the row needs no
    // conversion.
    auto click = [&](int row, Qt::KeyboardModifiers keys) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, keys,
                          list->visualItemRect(list->item(row)).center());
        RunPending();
    };
    EXPECT_EQ(Displayed(view), model->GetSection(0));
    click(2, Qt::NoModifier);
    EXPECT_EQ(Displayed(view), model->GetSection(2)) << "the clicked page shows";
    click(1, Qt::ControlModifier);
    EXPECT_EQ(Displayed(view), model->GetSection(2)) << "a Ctrl-click only selects";
    frame->close();
}

// The text export of a page with a graph (whose title, subtitle and curves are lines of their
// own) ends every line in CR LF, as the other items' lines: a file of mixed line ends shows broken
// in editors.
TEST_F(ReportFrameTest, TheTextExportEndsEveryLineAlike) {
    auto model = std::make_shared<CReportModel>();
    model->SetTitle(CStr(u"Sample S1"));
    // A plain table page goes in front of the graph page, so the file mixes lines written by
    // different kinds of items.
    AddTableSection(*model, u"BET", 2, 3);
    CReportTypeData* graphPage = model->AddReportType(CStr(u"Graph"));
    graphPage->AddHeader()->m_showLogo = false;
    graphPage->AddGraph()->SetRect({75, 130, 774, 600}, false);
    CReportDest dest;
    dest.kind = CReportDest::kFile;
    // Format 4 is the text export. The name has no star, so it stays G.TXT although the sample's
    // file is left empty.
    dest.fileFormat = 4;
    dest.SetFilePath(CStr::FromQString(dir.path()) + u"/G.TXT");
    SendReportToDestination(&owner, model, dest, CFileSpec());
    RunPending();
    const QByteArray text = FileBytes(dir.filePath("G.TXT"));
    // Two bytes of mark and at least one character. This must stop the test, since the decoding
    // below skips two bytes and would otherwise work out a negative length.
    ASSERT_GE(text.size(), 4);
    EXPECT_TRUE(text.startsWith("\xFF\xFE")) << "UTF-16LE with its mark, as the format has it";
    // Skips the mark and halves the remaining bytes: a file of 12 bytes gives (12 - 2) / 2 = 5
    // code units. Without a mark fromUtf16 takes the host's byte order, so this reads the file
    // rightly on a little-endian machine.
    const QString decoded = QString::fromUtf16(
        reinterpret_cast<const char16_t*>(text.constData() + 2), (text.size() - 2) / 2);
    // Without a minimum, the two comparisons that follow would also hold for a text with no line
    // ends at all, as 0 equals 0.
    EXPECT_GT(decoded.count(QStringLiteral("\r\n")), 4);
    // Each CR LF pair holds exactly one LF, so the counts differ as soon as one LF stands alone:
    // "a\r\nb\n" has two LFs but one pair. The same reasoning serves for CR.
    EXPECT_EQ(decoded.count(QLatin1Char('\n')), decoded.count(QStringLiteral("\r\n")))
        << "a line ends in a bare LF";
    EXPECT_EQ(decoded.count(QLatin1Char('\r')), decoded.count(QStringLiteral("\r\n")))
        << "a line ends in a bare CR";
}

// A run whose first page lists what could not be reported opens on its first page of results;
// a report of nothing but that page opens on it.
TEST_F(ReportFrameTest, TheWindowOpensOnTheFirstPageWithResults) {
    auto model = std::make_shared<CReportModel>();
    AddTableSection(*model, u"Error Report", 1, 1);
    // The page is flagged before the report is opened, because the choice of the first page to
    // show is made while opening.
    model->GetSection(0)->MarkErrorPage();
    AddTableSection(*model, u"BET", 2, 3);
    auto* frame = new CReportFrame;
    ASSERT_TRUE(frame->OpenReport(&owner, model, false));
    CRSysView& view = *frame->View();
    EXPECT_EQ(TabNames(view), (std::vector<CStr>{CStr(u"Error Report"), CStr(u"BET")}))
        << "the error page keeps its tab";
    EXPECT_EQ(Displayed(view), model->GetSection(1));
    EXPECT_EQ(view.Tabs()->currentIndex(), 1);
    frame->Selector()->Button(kCtlSelectorClose)->click();
    RunPending();

    // With no page of results to prefer, the choice falls back to the flagged page rather than to
    // the overview.
    auto only = std::make_shared<CReportModel>();
    AddTableSection(*only, u"Error Report", 1, 1);
    only->GetSection(0)->MarkErrorPage();
    auto* second = new CReportFrame;
    ASSERT_TRUE(second->OpenReport(&owner, only, false));
    EXPECT_EQ(Displayed(*second->View()), only->GetSection(0));
    second->Selector()->Button(kCtlSelectorClose)->click();
    RunPending();
}

TEST_F(ReportFrameTest, EmptyAndRestrictedModels) {
    auto* empty = new CReportFrame;
    // A model without sections is a valid report and opens on the overview; only a null model is
    // refused, as the last check of this test shows.
    ASSERT_TRUE(empty->OpenReport(&owner, std::make_shared<CReportModel>(), false));
    EXPECT_EQ(empty->View()->GetTabMode(), CRSysView::kOverview);
    EXPECT_EQ(empty->View()->Tabs()->count(), 1) << "only the overview tab";
    EXPECT_EQ(Displayed(*empty->View()), nullptr);
    EXPECT_FALSE(empty->Selector()->Button(kCtlSelectorSaveAs)->isEnabled());
    empty->close();

    auto model = ThreeSections();
    // Restricted before opening. Saving and printing are then disabled although there are sections
    // to send, unlike in the empty report, where there is nothing to save.
    model->SetRestricted();
    auto* frame = new CReportFrame;
    ASSERT_TRUE(frame->OpenReport(&owner, model, false));
    CTBRptSel& sel = *frame->Selector();
    EXPECT_FALSE(sel.Button(kCtlSelectorSaveAs)->isEnabled());
    EXPECT_FALSE(sel.Button(kCtlSelectorPrint)->isEnabled());
    // Replaces the question to the user with a plain yes, so that no dialog comes up.
    sel.confirmRemove = [] { return true; };
    SelectRow(sel, 1);
    // Removing Isotherm leaves two rows. A removal must not bring the buttons back just because
    // sections remain.
    sel.OnRemove();
    EXPECT_EQ(sel.List()->count(), 2);
    EXPECT_FALSE(sel.Button(kCtlSelectorSaveAs)->isEnabled()) << "also after a removal";
    EXPECT_FALSE(sel.Button(kCtlSelectorPrint)->isEnabled());
    frame->close();

    EXPECT_FALSE(CReportFrame().OpenReport(&owner, nullptr, false)) << "no model, no frame";
}

TEST_F(ReportFrameTest, HideShowAndRemoveChooseTheTabToShow) {
    auto model = ThreeSections();
    auto* frame = new CReportFrame;
    ASSERT_TRUE(frame->OpenReport(&owner, model, false));
    CRSysView& view = *frame->View();
    CReportTypeData* first = model->GetSection(0);
    CReportTypeData* third = model->GetSection(2);

    // Hiding the first of three while it is displayed shows the last one not displayed.
    frame->HideSection(first);
    EXPECT_EQ(frame->IsSectionShown(first), 0);
    EXPECT_EQ(TabNames(view), (std::vector<CStr>{CStr(u"Isotherm"), CStr(u"t-Plot")}));
    // The last section takes over, not Isotherm, the neighbour of the hidden one.
    EXPECT_EQ(Displayed(view), third);

    // Selecting a section whose tab is gone appends a tab for it.
    view.SelectSectionTab(first);
    EXPECT_EQ(TabNames(view),
              (std::vector<CStr>{CStr(u"Isotherm"), CStr(u"t-Plot"), CStr(u"BET")}));
    EXPECT_EQ(Displayed(view), first);

    frame->ShowSection(first);
    EXPECT_EQ(TabNames(view), (std::vector<CStr>{CStr(u"BET"), CStr(u"Isotherm"), CStr(u"t-Plot")}))
        << "tabs follow the model's order";

    // Remove through the selector: cancelled removes nothing, no selection asks nothing.
    CTBRptSel& sel = *frame->Selector();
    int asked = 0;
    // Counts the questions and answers no. This tells "never asked" (an empty selection) apart
    // from "asked and declined": both leave the model at three sections, but only the second
    // raises the count.
    sel.confirmRemove = [&] {
        ++asked;
        return false;
    };
    sel.List()->clearSelection();
    sel.OnRemove();
    EXPECT_EQ(asked, 0);
    SelectRow(sel, 0);
    sel.OnRemove();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(model->GetSectionCount(), 3u);

    sel.confirmRemove = [] { return true; };
    // Row 0 each time, because the list closes up after a removal: the loop takes BET, then
    // Isotherm, then t-Plot. Counting the row upwards would run past the end in the third round.
    for (int i = 0; i < 3; ++i) {
        SelectRow(sel, 0);
        sel.OnRemove();
    }
    EXPECT_EQ(model->GetSectionCount(), 0u);
    EXPECT_EQ(sel.List()->count(), 0);
    EXPECT_FALSE(sel.Button(kCtlSelectorSaveAs)->isEnabled());
    // Removing the last section leads back to the state in which an empty report opens.
    EXPECT_EQ(view.GetTabMode(), CRSysView::kOverview);
    frame->close();
}

TEST_F(ReportFrameTest, HidingTheOnlySectionSelectsNothing) {
    auto model = std::make_shared<CReportModel>();
    CReportTypeData* only = AddTableSection(*model, u"Only", 1, 1);
    auto* frame = new CReportFrame;
    ASSERT_TRUE(frame->OpenReport(&owner, model, false));
    // The section stays in the model and only its tab goes. With no other section to move to, the
    // view must fall back to the overview and the panes must let go of the hidden section.
    frame->HideSection(only);
    EXPECT_EQ(frame->View()->GetTabMode(), CRSysView::kOverview);
    EXPECT_EQ(Displayed(*frame->View()), nullptr);
    frame->close();
}

TEST_F(ReportFrameTest, SplitterBarFollowsTheStoredFractionAndClampsADrag) {
    // Written before the splitter is made, since a splitter takes its starting fraction from the
    // profile.
    CProfileFile(CRSysSplitterWnd::ProfilePath())
        .WriteString(CStr(u"Settings"), CStr(u"SplitLoc"), CStr(u"0.25"));
    QWidget host;
    auto* splitter = new CRSysSplitterWnd(&host);
    splitter->resize(300, 405);
    splitter->ShowSection(nullptr);
    // The fraction applies to the height without the bar. The body starts at 104, so the bar is 4
    // high: (405 - 4) * 0.25 = 100.25, cut to 100, and the body gets 405 - 104 = 301. Taking a
    // quarter of the full 405 would give 101.
    EXPECT_EQ(splitter->BarTop(), 100);
    EXPECT_EQ(splitter->HeaderPane()->geometry(), QRect(0, 0, 300, 100));
    EXPECT_EQ(splitter->BodyPane()->geometry(), QRect(0, 104, 300, 301));

    // A drag far above the top stops at fraction 0, which closes the header pane, and is stored at
    // once with four decimals. The drag of 5000 below stops at the other end, 1.
    splitter->DragBar(100, -500);
    EXPECT_EQ(splitter->Fraction(), 0.0);
    EXPECT_EQ(splitter->HeaderPane()->height(), 0);
    CStr stored;
    CProfileFile(CRSysSplitterWnd::ProfilePath())
        .ReadString(CStr(u"Settings"), CStr(u"SplitLoc"), stored, 64, CStr());
    EXPECT_EQ(stored, CStr(u"0.0000"));
    splitter->DragBar(0, 5000);
    EXPECT_EQ(splitter->Fraction(), 1.0);

    // A new splitter starts where the last drag left the bar.
    CRSysSplitterWnd again(&host);
    EXPECT_EQ(again.Fraction(), 1.0);
    // Too low to divide: a drag changes nothing.
    again.resize(100, 5);
    again.DragBar(0, 3);
    EXPECT_EQ(again.Fraction(), 1.0);
}

TEST_F(ReportFrameTest, OutputFileNamesFollowTheDestination) {
    const QString folder = dir.path();
    // A star in the name gives way to the sample's base name, and the extension to that of the
    // format: "X*.REP" with S1.SMP and format 3 becomes XS1.PDF. A name without a star keeps its
    // stem, and with format 5 the name's own extension stands.
    struct SCase {
        const char16_t* name;
        uint16_t format;
        const char16_t* expected;
    } cases[] = {
        {u"X*.REP", 3, u"XS1.PDF"},      {u"Rpt*.TXT", 0, u"RptS1.REP"},
        {u"Plain.REP", 4, u"Plain.TXT"}, {u"Own.ECD", 5, u"Own.ECD"},
        {u"T*.REP", 6, u"TS1.ECD"},
    };
    for (const SCase& c : cases) {
        CReportDest dest;
        dest.kind = CReportDest::kFile;
        dest.fileFormat = c.format;
        dest.SetFilePath(CStr::FromQString(folder) + u"/" + c.name);
        const CFileSpec out =
            ReportOutputFile(dest, CFileSpec(CStr::FromQString(folder) + u"/S1.SMP"));
        EXPECT_EQ(out.GetFileName(), CStr(c.expected)) << CStr(c.name).ToUtf8();
        EXPECT_EQ(out.GetFullPath(), CStr::FromQString(folder) + u"/" + c.expected);
    }
}

TEST_F(ReportFrameTest, FileDestinationsWriteTheirFormatAndCloseTheFrame) {
    auto model = ThreeSections();
    const CFileSpec sample(CStr::FromQString(dir.filePath("S1.SMP")));
    // Sends the same model in one format and checks the life of the hidden frame on the way. The
    // owner lists exactly one frame until the pending events run, so no file is looked at before
    // the frame of that output has gone.
    auto send = [&](uint16_t format, const char16_t* name) {
        CReportDest dest;
        dest.kind = CReportDest::kFile;
        dest.fileFormat = format;
        dest.SetFilePath(CStr::FromQString(dir.path()) + u"/" + name);
        SendReportToDestination(&owner, model, dest, sample);
        EXPECT_EQ(owner.frames.size(), 1u) << "the hidden frame is open until its output ends";
        RunPending();
        EXPECT_TRUE(owner.frames.empty()) << "and closes itself after it";
        EXPECT_TRUE(owner.shown.empty()) << "never shown";
    };

    send(4, u"R*.TXT");
    const QByteArray text = FileBytes(dir.filePath("RS1.TXT"));
    ASSERT_GE(text.size(), 4);
    EXPECT_TRUE(text.startsWith("\xFF\xFE"));
    // CR and LF as two bytes each. The length is given because the bytes contain zeros, and
    // without it the array would end at the first of them.
    EXPECT_TRUE(text.endsWith(QByteArray("\r\0\n\0", 4)));
    const QString decoded = QString::fromUtf16(
        reinterpret_cast<const char16_t*>(text.constData() + 2), (text.size() - 2) / 2);
    // Every line ends in CR LF, the lines of the headers' own texts too: no lone LF or CR.
    EXPECT_EQ(decoded.count(QLatin1Char('\n')), decoded.count(QStringLiteral("\r\n")));
    EXPECT_EQ(decoded.count(QLatin1Char('\r')), decoded.count(QStringLiteral("\r\n")));
    // Each section: its header, then its table.
    EXPECT_LT(decoded.indexOf("BET"), decoded.indexOf("Isotherm"));
    EXPECT_LT(decoded.indexOf("Isotherm"), decoded.indexOf("t-Plot"));

    send(2, u"R.XML");
    // The UTF-8 mark has to be the very first thing in the file, directly before the XML
    // declaration.
    EXPECT_TRUE(FileBytes(dir.filePath("R.XML")).startsWith("\xEF\xBB\xBF<?xml"));

    send(0, u"R.REP");
    // Read back into a fresh model, so the file itself has to carry all three sections.
    CReportModel back;
    ASSERT_EQ(back.LoadFromPath(dir.filePath("R.REP").toStdString()), EReportFileStatus::kOk);
    EXPECT_EQ(back.GetSectionCount(), 3u);

    send(6, u"R.ECD");
    // Unlike the text export, this file holds one byte per character, so tabs and line ends can be
    // counted in the raw bytes.
    const QByteArray tabbed = FileBytes(dir.filePath("R.ECD"));
    EXPECT_TRUE(tabbed.contains('\t')) << "the tables' tabbed data";
    EXPECT_FALSE(tabbed.contains("Sample S1")) << "headers are not part of it";
    EXPECT_EQ(tabbed.count("\r\n"), tabbed.count('\n')) << "every line ends in CR LF";
    EXPECT_GT(tabbed.count("\r\n"), 0);

    send(3, u"R.PDF");
    EXPECT_TRUE(FileBytes(dir.filePath("R.PDF")).startsWith("%PDF"));

    // Format 5 goes by the name's own extension, as the Own.ECD case of the file names does. FOO
    // belongs to no format, so nothing is written, yet the frame still has to close, which send
    // checks.
    send(5, u"R.FOO");
    EXPECT_FALSE(QFile::exists(dir.filePath("R.FOO"))) << "an extension of no format";
}

// A file that cannot be written is said to the user in every format, and the sender learns it.
// The folder is a regular file: that stops the superuser too, as a read-only folder would not.
TEST_F(ReportFrameTest, AFileThatCannotBeWrittenIsSaidInEveryFormat) {
    auto model = ThreeSections();
    QFile notAFolder(dir.filePath("plain"));
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    const CFileSpec sample(CStr::FromQString(dir.filePath("S1.SMP")));
    // The column "written" is the name after the format has replaced the extension. Every case
    // asks for R.REP, but the message must name the file actually tried, R.XLS for format 1 for
    // instance.
    struct SCase {
        uint16_t format;
        const char16_t* written;
    } cases[] = {{0, u"R.REP"}, {1, u"R.XLS"}, {2, u"R.XML"},
                 {3, u"R.PDF"}, {4, u"R.TXT"}, {6, u"R.ECD"}};
    for (const SCase& c : cases) {
        // Emptied for each format, so that the size of 1 below means one message for this output
        // and not a sum over the loop.
        messages->shown.clear();
        CReportDest dest;
        dest.kind = CReportDest::kFile;
        dest.fileFormat = c.format;
        dest.SetFilePath(CStr::FromQString(dir.filePath("plain")) + u"/R.REP");
        EXPECT_FALSE(SendReportToDestination(&owner, model, dest, sample)) << c.format;
        RunPending();
        const CStr path = CStr::FromQString(dir.filePath("plain")) + u"/" + c.written;
        // Must stop the test when it fails, because the next lines read the first message.
        ASSERT_EQ(messages->shown.size(), 1u) << "format " << c.format;
        EXPECT_EQ(messages->shown[0].second, kMsgWarning);
        // The message that the file cannot be written, naming it.
        EXPECT_EQ(messages->shown[0].first, FormatMessage(kMsgReportNotWritten, path))
            << messages->shown[0].first.ToUtf8();
    }
    // A name that is a folder of its own is no file either.
    ASSERT_TRUE(QDir(dir.path()).mkdir("R.TXT"));
    messages->shown.clear();
    CReportDest dest;
    dest.kind = CReportDest::kFile;
    dest.fileFormat = 4;
    dest.SetFilePath(CStr::FromQString(dir.filePath("R.TXT")));
    EXPECT_FALSE(SendReportToDestination(&owner, model, dest, sample));
    RunPending();
    EXPECT_EQ(messages->shown.size(), 1u);
    // A file written is no news.
    messages->shown.clear();
    // The opposite case, with the same model and format in a place that can be written: true comes
    // back and nothing is said.
    dest.SetFilePath(CStr::FromQString(dir.filePath("Good.TXT")));
    EXPECT_TRUE(SendReportToDestination(&owner, model, dest, sample));
    RunPending();
    EXPECT_TRUE(messages->shown.empty());
}

TEST_F(ReportFrameTest, AScreenDestinationShowsTheFrameWithItsReportPath) {
    CReportDest dest;
    dest.kind = CReportDest::kScreen;
    dest.SetFilePath(CStr::FromQString(dir.path()) + u"/Out*.TXT");
    SendReportToDestination(&owner, ThreeSections(), dest,
                            CFileSpec(CStr::FromQString(dir.filePath("B12.SMP"))));
    ASSERT_EQ(owner.shown.size(), 1u);
    // The owner records plain widgets. The cast holds because the only thing shown here is the
    // frame made for this report.
    auto* frame = static_cast<CReportFrame*>(owner.shown.front());
    // The star becomes B12 and the extension REP, although the destination names a TXT file: a
    // report on the screen carries the path it would be saved under as a report.
    EXPECT_EQ(frame->GetReportPath(), CStr::FromQString(dir.path()) + u"/OutB12.REP");
    frame->close();
}

TEST_F(ReportFrameTest, PrinterCopiesAreAllPrintedWithPagesNumberedPerCopy) {
    const QString pdf = dir.filePath("printed.pdf");
    // The path is captured by value, because the factory stays installed after the body of the
    // test has ended, until TearDown resets it.
    SetReportPrinterFactory([pdf] {
        auto printer = std::make_unique<QPrinter>();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return printer;
    });
    CReportDest dest;
    dest.kind = CReportDest::kPrinter;
    dest.copies = 3;
    SendReportToDestination(&owner, ThreeSections(), dest, CFileSpec());
    RunPending();
    EXPECT_TRUE(owner.frames.empty());
    const QByteArray bytes = FileBytes(pdf);
    // The line end in the pattern matters: it keeps the PDF's "/Type /Pages" node, the root of the
    // page tree, out of the count. Three pages in three copies make 9.
    EXPECT_EQ(bytes.count("/Type /Page\n"), 9) << "three sections of one page, three times";

    // Removed so that a file found after the second run could only come from that run.
    QFile::remove(pdf);
    dest.copies = 0;
    SendReportToDestination(&owner, ThreeSections(), dest, CFileSpec());
    RunPending();
    EXPECT_FALSE(QFile::exists(pdf)) << "no copies, nothing printed";
}

TEST_F(ReportFrameTest, PagesAreNumberedAcrossSectionsAndAHeaderWithAGraphFitsOnePage) {
    auto model = std::make_shared<CReportModel>();
    // A table far down its page is moved to a second page.
    CReportTypeData* twoPages = AddTableSection(*model, u"Long", 1, 2);
    // The attachments are cleared before the new rectangle is set, so that the table stands where
    // the rectangle says and not relative to another item.
    twoPages->GetItem(1)->ClearAttachments();
    // Rectangles are in hundredths of an inch, so the table starts at 12 inches, below the end of
    // an A4 sheet at about 11.7. The header stays on the first page and the table goes to the
    // second.
    twoPages->GetItem(1)->SetRect({75, 1200, 774, 1300}, false);
    CReportTypeData* graphPage = model->AddReportType(CStr(u"Graph"));
    graphPage->AddHeader()->m_showLogo = false;
    CReportGraphData* g = graphPage->AddGraph();
    g->SetRect({75, 130, 774, 3000}, false);  // taller than any page
    // This frame is on the stack and has no owner, so it joins no list and ends with the test. It
    // serves only to reach the view's output functions.
    CReportFrame frame;
    ASSERT_TRUE(frame.OpenReport(nullptr, model, true));
    QPdfWriter writer(dir.filePath("pages.pdf"));
    writer.setResolution(96);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF());
    // Two pages for Long and one for Graph. The graph is about 29 inches tall and must still not
    // spill onto further pages.
    EXPECT_EQ(frame.View()->PrintSections(writer, {CStr(u"Long"), CStr(u"Graph")}), 3);
    EXPECT_EQ(frame.View()->PrintSections(writer, {CStr(u"Missing")}), 0)
        << "a name no section has is skipped";
}

TEST_F(ReportFrameTest, SpreadsheetSectionsSitSideBySideWithASeparatorColumn) {
    auto model = std::make_shared<CReportModel>();
    CReportTypeData* a = AddTableSection(*model, u"A", 3, 10);
    CReportTypeData* b = AddTableSection(*model, u"B", 2, 14);
    int ra = 0, ca = 0, rb = 0, cb = 0;
    {
        // Only the extents matter here: each call returns the rows and columns its section takes.
        // Both sections go to the same cells, which does no harm as this workbook is not looked
        // at.
        CSpreadsheetWriter probe(dir.filePath("probe.xls"));
        a->ExportCells(probe, ra, ca);
        b->ExportCells(probe, rb, cb);
    }
    // B has to be the taller one; otherwise the test could not tell a separator as long as the
    // first section from one as long as the tallest.
    ASSERT_GT(rb, ra);
    CReportFrame frame;
    ASSERT_TRUE(frame.OpenReport(nullptr, model, true));
    CSpreadsheetWriter writer(dir.filePath("two.xls"));
    frame.View()->WriteSpreadsheet(writer, {CStr(u"A"), CStr(u"B")});
    // A fills columns 0 to ca - 1, so the bar stands in column ca, in every row of the taller
    // section and not one row further.
    for (int r = 0; r < rb; ++r) EXPECT_EQ(writer.CellText(r, ca), "|") << r;
    EXPECT_EQ(writer.CellText(rb, ca), "");
    // B starts right of the separator, from row 0.
    CSpreadsheetWriter alone(dir.filePath("b.xls"));
    // B written by itself gives the expected cells. Side by side they sit ca + 1 columns further
    // right: if A took 3 columns, the bar would be in column 3 and B's first column in column 4.
    b->ExportCells(alone, rb, cb);
    for (int r = 0; r < rb; ++r)
        for (int c = 0; c < cb; ++c)
            EXPECT_EQ(writer.CellText(r, ca + 1 + c), alone.CellText(r, c)) << r << "," << c;
    QString warning;
    EXPECT_TRUE(writer.Finish(&warning));
    EXPECT_TRUE(warning.isEmpty());
    // The workbook is a stream of a compound file, its name stored in UTF-16.
    EXPECT_TRUE(
        FileBytes(dir.filePath("two.xls")).contains(QByteArray("W\0o\0r\0k\0b\0o\0o\0k\0", 16)));
}

TEST_F(ReportFrameTest, SpreadsheetPastItsColumnsWarnsAndNotesItBelowTheData) {
    CSpreadsheetWriter writer(dir.filePath("wide.xls"));
    // An XLS sheet has 256 columns, 0 to 255, so the last 44 of these 300 cells have no place.
    // They are dropped without stopping the writer.
    for (int c = 0; c < 300; ++c) writer.SetCellNumber(4, c, c);
    EXPECT_EQ(writer.CellText(4, 255), "255");
    EXPECT_EQ(writer.CellText(4, 256), "") << "no cell past the last column";
    QString warning;
    EXPECT_TRUE(writer.Finish(&warning));
    EXPECT_TRUE(warning.contains("255"));
    // The data is in row 4, so the note stands in row 6. Finish adds it, which is why it can only
    // be checked afterwards.
    EXPECT_EQ(writer.CellText(6, 0), warning) << "two rows below the last row used";
    // One message for the whole workbook, not one for each of the dropped cells.
    ASSERT_EQ(messages->shown.size(), 1u);
}

TEST_F(ReportFrameTest, ThePrintDialogChoosesSectionsAndRefusesNone) {
    auto model = ThreeSections();
    auto* frame = new CReportFrame;
    ASSERT_TRUE(frame->OpenReport(&owner, model, false));
    frame->HideSection(model->GetSection(1));
    const QString pdf = dir.filePath("chosen.pdf");
    SetReportPrinterFactory([pdf] {
        auto printer = std::make_unique<QPrinter>();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return printer;
    });
    bool stayedOpen = false;
    // Runs in place of showing the dialog and drives it as a user would. Its return value tells
    // the view whether to print.
    frame->View()->runPrintDialog = [&](CRSPrintDlg& dlg) {
        // The shown sections come chosen.
        EXPECT_FALSE(dlg.List()->item(1)->isSelected());
        EXPECT_TRUE(dlg.List()->item(0)->isSelected());
        dlg.SelectNone();
        // Accepting with nothing chosen has to warn and leave the dialog open, so its result is
        // not yet Accepted. The same dialog is then used again for a valid choice.
        dlg.accept();
        stayedOpen = dlg.result() != QDialog::Accepted;
        dlg.SelectDisplayed();
        // One section is on display, so this choice is narrower than the two shown sections that
        // came chosen. SelectAll takes in the hidden one as well, hence three pages in the file.
        EXPECT_EQ(dlg.List()->selectedItems().size(), 1);
        dlg.SelectAll();
        dlg.accept();
        EXPECT_EQ(dlg.Chosen().size(), 3u);
        return dlg.result() == QDialog::Accepted;
    };
    frame->Selector()->Button(kCtlSelectorPrint)->click();
    EXPECT_TRUE(stayedOpen) << "OK with nothing chosen";
    ASSERT_EQ(messages->shown.size(), 2u) << "the warning, then where the pages went";
    EXPECT_TRUE(messages->shown[1].first.ToQString().contains(pdf));
    EXPECT_EQ(FileBytes(pdf).count("/Type /Page\n"), 3);
    frame->close();
}

// The print dialog is the system's, with printer, copies and page range; the sections page is
// one of its pages. Pages 2 to 2 in two copies give two pages, and a file written instead of a
// printer is named to the user.
TEST_F(ReportFrameTest, ThePrintDialogsCopiesAndPageRangeAreKept) {
    auto model = ThreeSections();
    auto* frame = new CReportFrame;
    ASSERT_TRUE(frame->OpenReport(&owner, model, false));
    const QString pdf = dir.filePath("range.pdf");
    SetReportPrinterFactory([pdf] {
        auto printer = std::make_unique<QPrinter>();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return printer;
    });
    frame->View()->runPrintDialog = [&](CRSPrintDlg& dlg) {
        EXPECT_TRUE(dlg.testOption(QAbstractPrintDialog::PrintPageRange));
        EXPECT_NE(dlg.SectionsPage()->findChild<QListWidget*>(), nullptr);
        // The user's choices in the dialog's own fields.
        auto* range = dlg.findChild<QRadioButton*>("printRange");
        auto* from = dlg.findChild<QSpinBox*>("from");
        auto* to = dlg.findChild<QSpinBox*>("to");
        auto* copies = dlg.findChild<QSpinBox*>("copies");
        EXPECT_TRUE(range && from && to && copies);
        if (!range || !from || !to || !copies) return false;
        range->setChecked(true);
        from->setValue(2);
        to->setValue(2);
        copies->setValue(2);
        dlg.SelectAll();
        dlg.accept();
        return dlg.result() == QDialog::Accepted;
    };
    frame->View()->Print();
    // Three pages are chosen, the range keeps only the second, and two copies make 2. Applying the
    // range after the copies had been laid out would leave a single page.
    EXPECT_EQ(FileBytes(pdf).count("/Type /Page\n"), 2) << "page 2, twice";
    bool named = false;
    // Looks through all the messages, so the test depends neither on their number nor on their
    // order.
    for (const auto& [text, kind] : messages->shown)
        named = named || text.ToQString().contains(pdf);
    EXPECT_TRUE(named) << "the file's path is posted";
    frame->close();
}

// Without a printer a report is printed to a PDF beside its sample, under its name; a PDF printed
// before is kept (the new one takes a dated name); with no file to go by, the temporary folder.
TEST(ReportPdfPlace, APrintedReportGoesBesideItsSampleAndKeepsAnEarlierOne) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString sample = dir.filePath(QStringLiteral("AUD-0001.SMP"));
    // Only a path is worked out: no file is created, and the sample itself need not exist. The
    // test therefore has to create the PDF before the same question can get another answer.
    EXPECT_EQ(ReportPdfPath(sample), dir.filePath(QStringLiteral("AUD-0001.pdf")));
    QFile earlier(dir.filePath(QStringLiteral("AUD-0001.pdf")));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.close();
    const QString next = ReportPdfPath(sample);
    // Only the start and the extension are compared, because the part between them changes with
    // the time of the run.
    EXPECT_TRUE(next.startsWith(dir.filePath(QStringLiteral("AUD-0001-")))) << next.toStdString();
    EXPECT_TRUE(next.endsWith(QStringLiteral(".pdf")));
    EXPECT_TRUE(ReportPdfPath(QString()).startsWith(QDir::tempPath()));
}
