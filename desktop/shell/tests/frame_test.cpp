// The main frame: menu routing and greying, the Window menu, the file-type table and the
// document commands over record files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <stdexcept>

#include "desktop/core/subset_options.h"
#include "desktop/instrument/dialogs/log_window.h"
#include "desktop/records/coord_subset.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/records/subset_file.h"
#include "desktop/shell/base_app.h"
#include "desktop/shell/end_request.h"
#include "desktop/shell/main_frame.h"
#include "desktop/shell/port_sample_host.h"
#include "desktop/shell/shell_container.h"
#include "desktop/shell/shell_document.h"
#include "desktop/ui/ui_env.h"
#include "linklib/bytestream.h"
#include "platform/desktop/windows.h"
#include "shell_test_support.h"

namespace {

// A record kind: one integer under its subset id.
class CTestRecord : public CCoordSubset {
public:
    CTestRecord(Hub* hub, const CFileSpec& fileSpec, int32_t mode, uint16_t id)
        : CCoordSubset(hub, fileSpec, mode, false), m_id(id) {
        // Called from this constructor's body, not from the base's, so m_id is already set and
        // virtual calls reach the overrides below. Inside the base constructor they would still
        // resolve to the base class.
        Initialize();
    }
    uint16_t GetSubsetId() const override { return m_id; }
    // The tests write other numbers, such as 41 and 99, so a value read back from a file cannot be
    // mistaken for this default.
    void SetDefaults() override { value = 7; }
    uint32_t GetDataSize() const override { return 5; }
    // A stream that cannot supply the integer gives 0, the failure result; success is 1, as in
    // WriteData.
    uint16_t ReadData(CInStream& in) override { return in.Get(value) ? 1 : 0; }
    uint16_t WriteData(COutStream& out) const override {
        out.PutI32(value);
        return 1;
    }
    int32_t value = 7;

private:
    // Held per object so that one class can serve both registered kinds, 300 and 338.
    uint16_t m_id;
};

// Gives each test a fresh frame over its own scratch folder, with two record kinds registered. No
// real dialog is needed: nextChoice stands for the user's answer in the file selector, and the
// scripted sink answers the questions. Tests drive the frame through Command() and look at the
// result through Only(), RecordOf() and PathOf().
class FrameTest : public ::testing::Test {
protected:
    // The order matters: the application has to exist before a widget is made, and the file
    // manager and record kinds are in place before the frame that opens documents through them.
    void SetUp() override {
        TestApp();
        SetProgramFileManager(&manager);
        ClearSubsetDocTypes();
        // The factory captures id by value because the loop variable is gone by the time a
        // document is opened. It captures this for the manager, so it must not be called after the
        // fixture ends; TearDown clears the table.
        for (uint16_t id : {uint16_t(300), uint16_t(338)}) {
            RegisterSubsetDocType(
                id,
                [this, id](const CFileSpec& fileSpec, int32_t mode) -> CCoordSubset* {
                    return new CTestRecord(&manager, fileSpec, mode, id);
                },
                id == 300 ? 3 : 4);
        }
        frame = std::make_unique<CMainFrameBase>(201, nullptr);
        frame->InitFrame();
        // Keeps new samples inside the scratch folder; the port sample host reports this same
        // folder as the one for new samples.
        frame->m_documentFolder = CStr::FromQString(dir.Path());
        // Both patterns belong to family 300: "*.SMP" stands for type 300 and "*.MTH" for type
        // 338. FileTypeTableAndChoice adds further families to this table.
        frame->RegisterFileType(300, 300, CStr(u"*.SMP"), true, true);
        frame->RegisterFileType(300, 338, CStr(u"*.MTH"), false, true);
        // Ignores title, folder, filters and the save flag, and hands back whatever the test put
        // into nextChoice. An empty list stands for a cancelled selector.
        frame->selectFiles = [this](const QString&, const QString&, const QStringList&, bool) {
            return nextChoice;
        };
        frame->resize(900, 600);
        frame->show();
        Pump();
    }
    // Takes things down in reverse: the frame goes first, then the event loop runs so that
    // remaining containers release their records, and only then do the kinds and the manager
    // disappear. The records hold a pointer to the manager, so it must outlast them.
    void TearDown() override {
        frame.reset();
        Pump();  // the containers left open go with their records
        ClearSubsetDocTypes();
        SetProgramFileManager(nullptr);
    }
    // Runs the command and then the event loop, so work the command leaves for later, such as the
    // removal of a closed container, is done before the test checks.
    void Command(int id) {
        frame->OnCommand(id);
        Pump();
    }
    // The cast is unchecked. It holds because both factories registered in SetUp make a
    // CTestRecord.
    CTestRecord* RecordOf(CContainer* c) { return static_cast<CTestRecord*>(StoreRecordOf(c)); }
    // The one container open.
    CContainer* Only() {
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. A wrong count is reported and the caller still gets the first container, or null
        // when none is open, so callers that depend on it check for null.
        EXPECT_EQ(frame->OpenContainers().size(), 1u);
        return frame->OpenContainers().empty() ? nullptr : frame->OpenContainers().front();
    }
    QString PathOf(CContainer* c) { return c->GetRecord()->GetFilePath(); }

    CScratch dir;
    CSinkScope sinks;
    // Declared before the frame, so it is built earlier and destroyed later than the frame that
    // works with it.
    CFileManager manager{CStr(u"6573")};
    std::unique_ptr<CMainFrameBase> frame;
    // Stays set until a test changes it: two Open commands in a row choose the same file, which
    // the test for reopening a file relies on.
    QStringList nextChoice;
};

TEST_F(FrameTest, MenuStateFollowsTheOpenDocuments) {
    // The greying is worked out when the menu is about to show, so the test repeats this call
    // after each change before it looks at the actions.
    frame->OnMenuAboutToShow(frame->FileMenu());
    for (int id : {kCmdSave, kCmdClose, kCmdSaveAll, kCmdCloseAll, kCmdSaveAs}) {
        EXPECT_FALSE(frame->Action(id)->isEnabled()) << id << " with nothing open";
    }
    nextChoice = {dir.File("one.SMP")};
    Command(kCmdOpen);  // a name that does not exist yet: a new sample
    ASSERT_EQ(frame->OpenContainers().size(), 1u);
    frame->OnMenuAboutToShow(frame->FileMenu());
    for (int id : {kCmdSave, kCmdClose, kCmdSaveAll, kCmdCloseAll, kCmdSaveAs}) {
        EXPECT_TRUE(frame->Action(id)->isEnabled()) << id;
    }
}

TEST_F(FrameTest, RestrictedUserGreysTheGuardedCommands) {
    // The user's own settings file says "not restricted": only the administrator's setting,
    // which the framework's settings carry, counts.
    const CStr ini = dir.FileSpec("f.INI");
    CProfileFile(ini).WriteString(CStr(u"private"), CStr(u"RestrictUser"), CStr(u"0"));
    // The two sources now contradict each other: the file says 0 and the framework's settings say
    // true. Greyed items therefore show which of them was followed.
    frame->m_settingsFile = ini;
    UiSettings().restrictUser = true;
    frame->OnMenuAboutToShow(frame->FileMenu());
    for (int id : {kCmdUnits, kCmdVideos, kCmdDefaults, kCmdServiceMode}) {
        EXPECT_FALSE(frame->Action(id)->isEnabled()) << id;
    }
    // Besides testing the way back, this restores a setting that lives outside the fixture and
    // would otherwise carry over into later tests.
    UiSettings().restrictUser = false;
    frame->OnMenuAboutToShow(frame->FileMenu());
    EXPECT_TRUE(frame->Action(kCmdDefaults)->isEnabled());
}

TEST_F(FrameTest, SaveAsIsSubscribedOnceHoweverOftenMenusOpen) {
    // Opening the menu runs its preparation each time. If that added a subscription per opening,
    // the count would be 5 here and one Save As would be handled five times.
    for (int i = 0; i < 5; ++i) {
        frame->OnMenuAboutToShow(frame->FileMenu());
    }
    EXPECT_EQ(frame->SaveAsSubscriptionCount(), 1);
}

TEST_F(FrameTest, CommandsStopOnceTheCloseSequenceBegins) {
    int fired = 0;
    // The address of fired serves as the subscriber's key, and 4242 as both bounds limits the
    // handler to that one command.
    frame->MenuEvents().Subscribe(
        kEvMenuCommand, &fired, [&](zEvent*) { return ++fired; }, 4242, 4242);
    Command(4242);
    EXPECT_EQ(fired, 1);
    // Nothing is open, so nothing can refuse and the sequence succeeds. The frame object still
    // exists afterwards, which is why the next command can be sent at all and has to be ignored by
    // the frame itself.
    ASSERT_TRUE(frame->RunCloseSequence());
    Command(4242);
    EXPECT_EQ(fired, 1);
}

TEST_F(FrameTest, WindowMenuOrderKeepsTheActiveWindowInView) {
    CWindowMenuOrder order;
    // Only the addresses of these integers matter: they act as twelve distinct windows. The vector
    // is not resized, so the addresses stay valid.
    std::vector<int> windows(12);
    std::vector<void*> z;
    for (int& w : windows) {
        z.push_back(&w);
    }
    // Twelve windows, the twelfth active.
    std::vector<void*> visible = {z[11]};
    // Gives the order z[11], z[0], z[1] and so on to z[10]: the active window in front, the others
    // behind it as before.
    for (int i = 0; i < 11; ++i) {
        visible.push_back(z[static_cast<size_t>(i)]);
    }
    int checked = -1;
    // The windows became visible in their order; then the twelfth is brought to the front.
    std::vector<void*> first(z.begin(), z.end());
    // The object remembers the order between calls. This first call establishes z[0] to z[11],
    // with z[11] beyond the nine places the menu has for windows.
    order.Update(first, checked);
    for (int opening = 1; opening <= 4; ++opening) {
        // The same input is passed four times, but the outcome changes at the fourth, because
        // Update builds on the order left by the previous call. For three openings the checked
        // index is 9, the entry after the nine windows; then z[11] has reached index 8, the last
        // window place.
        auto items = order.Update(visible, checked);
        ASSERT_EQ(items.size(), 10u) << "nine windows and More Windows";
        EXPECT_EQ(items.back().command, kCmdMoreWindows);
        if (opening <= 3) {
            EXPECT_EQ(checked, 9) << "More Windows checked at opening " << opening;
        } else {
            EXPECT_EQ(checked, 8) << "the active window's own item";
            EXPECT_EQ(items[8].window, z[11]);
        }
    }
    // Exactly nine: nine items and no More Windows.
    CWindowMenuOrder nine;
    // A separate order object, so the twelve windows above have no influence. The front window
    // z[0] is also first in the list, hence checked is 0.
    std::vector<void*> v9(z.begin(), z.begin() + 9);
    auto items = nine.Update(v9, checked);
    EXPECT_EQ(items.size(), 9u);
    EXPECT_EQ(checked, 0);
    // A window that went leaves the list.
    v9.erase(v9.begin() + 4);
    // Eight windows are passed and eight items come back, so the remembered order drops a window
    // that is no longer visible instead of keeping a dead pointer.
    items = nine.Update(v9, checked);
    EXPECT_EQ(items.size(), 8u);
}

TEST_F(FrameTest, FileTypeTableAndChoice) {
    // The file has the extension in lower case and the table has "*.SMP": the comparison ignores
    // case.
    EXPECT_TRUE(frame->IsSampleNamedFile(CStr(u"/x/a.smp")));
    EXPECT_FALSE(frame->IsSampleNamedFile(CStr(u"/x/a.MTH")));
    bool chosen = false;
    // One type matches this pattern, so it is returned directly; no family chooser has been
    // installed at this point.
    EXPECT_EQ(frame->ChooseFileType(CStr(u"*.MTH"), false, chosen), 338);
    EXPECT_TRUE(chosen);
    // An unknown pattern gives type 0 and clears the chosen flag, which was still true from the
    // call before.
    EXPECT_EQ(frame->ChooseFileType(CStr(u"*.XYZ"), false, chosen), 0);
    EXPECT_FALSE(chosen);
    // A second family that also makes "*.SMP": the choice goes to the user.
    frame->RegisterFileType(501, 501, CStr(u"*.SMP"), true, false);
    frame->RegisterFileType(1050, 1050, CStr(u"*.SMP"), false, false);  // never creatable
    // The two are 300 and 501; the family 1050 just added does not count.
    EXPECT_EQ(frame->CreatableKinds().size(), 2u);
    std::vector<uint16_t> offered;
    frame->chooseFamily = [&](const std::vector<uint16_t>& c, bool) {
        offered = c;
        return uint16_t(501);
    };
    EXPECT_EQ(frame->ChooseFileType(CStr(u"*.SMP"), false, chosen), 501);
    // 1050 is registered for "*.SMP" as well, yet it is not offered.
    EXPECT_EQ(offered, (std::vector<uint16_t>{300, 501}));
    // Zero from the chooser means the user cancelled. It must not be taken for a type, so the
    // result is 0 and chosen becomes false even though two families would fit.
    frame->chooseFamily = [](const std::vector<uint16_t>&, bool) { return uint16_t(0); };
    EXPECT_EQ(frame->ChooseFileType(CStr(u"*.SMP"), false, chosen), 0) << "cancelled";
    EXPECT_FALSE(chosen);
}

TEST_F(FrameTest, OpenOffersAllDocumentsTheDocumentTypesAndAllFiles) {
    QString title;
    QStringList filters;
    // Records what the frame asks the selector for and then returns an empty list, so the one
    // command checks both the request and the cancelled case.
    frame->selectFiles = [&](const QString& t, const QString&, const QStringList& f, bool save) {
        title = t;
        filters = f;
        EXPECT_FALSE(save);
        return QStringList();
    };
    Command(kCmdOpen);
    EXPECT_EQ(title, UiText(1613));
    // One entry for all documents, one for each of the two registered patterns and one for all
    // files: 1 + 2 + 1. The checks below index into the list, so a wrong size has to stop the test
    // here.
    ASSERT_EQ(filters.size(), 4) << filters.join(" | ").toStdString();
    // All documents together comes first, the way the selector shows it.
    EXPECT_TRUE(filters[0].startsWith(UiText(1330))) << filters[0].toStdString();
    EXPECT_TRUE(filters[0].contains("*.SMP") && filters[0].contains("*.MTH"));
    EXPECT_TRUE(filters[1].contains("*.SMP")) << filters[1].toStdString();
    EXPECT_TRUE(filters[2].contains("*.MTH")) << filters[2].toStdString();
    EXPECT_TRUE(filters[3].contains("*.*")) << filters[3].toStdString();
    EXPECT_TRUE(frame->OpenContainers().empty()) << "cancelled: nothing opens";
}

TEST_F(FrameTest, NewSaveCloseAndOpenARecordFile) {
    Command(kCmdNew);
    ASSERT_EQ(frame->OpenContainers().size(), 1u);
    CContainer* w = Only();
    EXPECT_TRUE(w->IsNewRecord());
    EXPECT_TRUE(w->IsModified()) << "a new record is not written yet";
    // Differs from the default 7, so finding 41 after reopening proves that the value went to disk
    // and came back.
    RecordOf(w)->value = 41;
    // Save of a new record asks where (Save As); the saved file opens in its place.
    const QString path = dir.File("first.SMP");
    nextChoice = {path};  // as the file dialog gives a name typed without its extension
    Command(kCmdSave);
    // The pointer is fetched again because saving under a new name puts another container in place
    // of the old one; the earlier w must not be used past this point.
    w = Only();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->IsModified());
    EXPECT_FALSE(w->IsNewRecord());
    EXPECT_EQ(PathOf(w), path);
    ASSERT_TRUE(QFile::exists(path));
    Command(kCmdClose);
    EXPECT_TRUE(frame->OpenContainers().empty());

    nextChoice = {path};
    Command(kCmdOpen);
    ASSERT_EQ(frame->OpenContainers().size(), 1u);
    EXPECT_EQ(RecordOf(frame->OpenContainers().front())->value, 41);
    // Opening the same file again activates the open window.
    Command(kCmdOpen);
    EXPECT_EQ(frame->OpenContainers().size(), 1u);
    // Save As to another name.
    nextChoice = {dir.File("copy.SMP")};
    Command(kCmdSaveAs);
    EXPECT_TRUE(QFile::exists(dir.File("copy.SMP")));
    // Only() also checks that a single container is open: the copy has taken the place of
    // first.SMP and does not stand beside it.
    EXPECT_EQ(PathOf(Only()), dir.File("copy.SMP"));
    Command(kCmdCloseAll);
    EXPECT_TRUE(frame->OpenContainers().empty());
}

TEST_F(FrameTest, OpeningAFileNeverWritesIt) {
    Command(kCmdNew);
    nextChoice = {dir.File("kept.MTH")};
    ASSERT_TRUE(frame->SaveAsRegistered(Only(), false));
    Pump();
    Command(kCmdCloseAll);
    QFile f(dir.File("kept.MTH"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Content and modification time are both kept. A rewrite with identical bytes would leave the
    // content equal and show up only in the time.
    const QByteArray before = f.readAll();
    f.close();
    struct stat st {};
    ASSERT_EQ(stat(dir.File("kept.MTH").toLocal8Bit().constData(), &st), 0);
    const auto mtime = st.st_mtim;

    nextChoice = {dir.File("kept.MTH")};
    Command(kCmdOpen);
    ASSERT_EQ(frame->OpenContainers().size(), 1u);
    // No answer is scripted for the close that follows, so the document has to be unmodified here
    // for it to close silently.
    EXPECT_FALSE(Only()->IsModified());
    Command(kCmdCloseAll);
    EXPECT_TRUE(frame->OpenContainers().empty()) << "an unchanged document closes without asking";
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    ASSERT_EQ(stat(dir.File("kept.MTH").toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, mtime.tv_sec);
    // The seconds alone could miss a rewrite, because the test may save, reopen and close within
    // one second.
    EXPECT_EQ(st.st_mtim.tv_nsec, mtime.tv_nsec);
}

// The document's folder turned into a plain file: nothing can be written there, whoever runs the
// test (a read-only folder does not stop the superuser). The folder itself is kept aside and comes
// back with Mend().
class CFolderBlocked {
public:
    // The folder must exist. It is renamed first because its name has to be free before the plain
    // file can take it; for "ro" the contents wait in "ro-aside". The file object closes when the
    // constructor ends, leaving an empty file under the folder's name.
    explicit CFolderBlocked(const QString& folder) : m_folder(folder), m_aside(folder + "-aside") {
        EXPECT_TRUE(QDir().rename(m_folder, m_aside)) << "the folder is put aside";
        QFile plain(m_folder);
        EXPECT_TRUE(plain.open(QIODevice::WriteOnly)) << "a plain file takes its name";
    }
    // Brings the folder back even when a failed ASSERT leaves the test early.
    ~CFolderBlocked() { Mend(); }
    void Mend() {
        // Mend() may be called by the test and then again by the destructor. Without this check
        // the second call would try to delete the restored folder as a file and report failures.
        if (m_mended) return;
        m_mended = true;
        // The plain file has to go first, since it occupies the name the folder returns to.
        EXPECT_TRUE(QFile::remove(m_folder));
        EXPECT_TRUE(QDir().rename(m_aside, m_folder)) << "the folder is back";
    }

private:
    QString m_folder, m_aside;
    bool m_mended = false;
};

TEST_F(FrameTest, AFailedSaveKeepsTheDocumentModifiedAndCloseAsksAgain) {
    // The folder has to exist before CFolderBlocked can move it aside.
    QDir().mkpath(dir.File("ro"));
    nextChoice = {dir.File("ro/doc.SMP")};
    Command(kCmdOpen);
    CContainer* w = Only();
    ASSERT_NE(w, nullptr);
    CFolderBlocked blocked(dir.File("ro"));
    Command(kCmdSave);
    EXPECT_TRUE(w->IsModified()) << "nothing was written";
    sinks.Sink().Script({kAnsYes});  // save? yes - and it fails again
    // Zero means the container refuses to close. The user said yes to saving and the save failed,
    // so closing now would lose the changes.
    EXPECT_EQ(w->QueryClose(), 0);
    EXPECT_TRUE(w->IsModified());
    EXPECT_EQ(Only(), w);
    // The folder is back, but the answer is No: the document closes because the user gives up the
    // changes, not because a save succeeded.
    blocked.Mend();
    sinks.Sink().Script({kAnsNo});
    Command(kCmdCloseAll);
    EXPECT_TRUE(frame->OpenContainers().empty());
}

TEST_F(FrameTest, AWindowMarkedToCloseAfterSaveClosesOnlyWhenTheSaveWorked) {
    QDir().mkpath(dir.File("ro"));
    nextChoice = {dir.File("ro/doc.SMP")};
    Command(kCmdOpen);
    // The name did not exist, so the document is new and its first Save may ask for a name.
    // Afterwards the record has its file, and the later saves write there without a choice.
    nextChoice = {dir.File("ro/doc.SMP")};
    Command(kCmdSave);
    CContainer* w = Only();
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(w->IsNewRecord());
    // The mark is set once. It survives the failed save below, since the second save closes the
    // window without setting it again.
    w->SetCloseAfterSave();
    w->SetModified(true);
    {
        // The inner scope decides when the folder returns: the destructor runs at its end, so the
        // first save fails and the next one can work.
        CFolderBlocked blocked(dir.File("ro"));
        Command(kCmdSave);
        EXPECT_EQ(frame->OpenContainers().size(), 1u) << "not saved: the window stays";
    }
    Command(kCmdSave);
    EXPECT_TRUE(frame->OpenContainers().empty());
    EXPECT_TRUE(sinks.Sink().m_asked.size() == 1u) << "only the failed save was reported";
}

TEST_F(FrameTest, AFailedSaveAsKeepsTheDocumentModified) {
    Command(kCmdNew);
    CContainer* w = Only();
    // The analyst changes it (a new document nobody changed closes without a question).
    RecordOf(w)->value = 41;
    w->SetModified(true);
    // A folder that does not exist: nothing can be written there, whoever runs the test.
    nextChoice = {dir.File("missing/folder/doc.SMP")};
    Command(kCmdSave);
    ASSERT_EQ(Only(), w);
    EXPECT_TRUE(w->IsModified());
    EXPECT_TRUE(w->IsNewRecord());
    // The failed save may already have left messages in the sink, so the test compares with this
    // count instead of expecting a fixed number.
    const size_t asked = sinks.Sink().m_asked.size();
    sinks.Sink().Script({kAnsCancel});
    Command(kCmdCloseAll);
    EXPECT_GT(sinks.Sink().m_asked.size(), asked) << "the close asks about the unsaved document";
    EXPECT_EQ(frame->OpenContainers().size(), 1u) << "cancel keeps it open";
    sinks.Sink().Script({kAnsNo});
    Command(kCmdCloseAll);
    EXPECT_TRUE(frame->OpenContainers().empty());
}

// The value a closed record file holds.
int32_t ValueIn(const QString& path) {
    // Opens the file through the factories registered in SetUp, so it works only while the
    // fixture's record kinds are registered. Callers let the frame and its records go first, so
    // that what is read is the state on disk and no container still holds the file.
    std::unique_ptr<CCoordSubset> record(
        OpenSubsetDocument(CFileSpec(CStr::FromQString(path)), kAccessSharedRead, false));
    // A cast of null gives null, so a file that does not open and a record of another class both
    // end up as -1, a value the tests never store.
    auto* test = dynamic_cast<CTestRecord*>(record.get());
    return test ? test->value : -1;
}

// An end request in a run without dialogs: the only answer to "save?" is Cancel.
class EndRequestTest : public FrameTest {
protected:
    // Leaves a document whose file holds 41 while the open record holds 99 and is marked modified.
    // The container is fetched again after the save because Save As replaces it. Tests can tell
    // from the two numbers which state reached which file.
    CContainer* OpenChanged() {
        Command(kCmdNew);
        RecordOf(Only())->value = 41;
        nextChoice = {dir.File("doc.SMP")};
        Command(kCmdSave);
        CContainer* w = Only();
        RecordOf(w)->value = 99;
        w->SetModified(true);
        return w;
    }
    // Scripts more than one Cancel in case the sequence asks again. The result is true only if no
    // document needed to ask, because a Cancel keeps its container open and stops the close.
    bool CloseWithCancelOnly() {
        sinks.Sink().Script({kAnsCancel, kAnsCancel});
        return frame->RunCloseSequence();
    }
};

TEST_F(EndRequestTest, UnsavedChangesGoToARecoveryCopyAndTheCloseGoesOn) {
    CContainer* w = OpenChanged();
    QDir().mkpath(dir.File("Recovery"));
    // An empty file already has the name the copy would get, so the copy must move on to
    // doc-1.SMP.
    QFile taken(dir.File("Recovery/doc.SMP"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    const SUnsavedOutcome outcome = KeepUnsavedDocuments(*frame, dir.File("Recovery"), false);
    EXPECT_EQ(outcome.kept, QStringList{dir.File("Recovery/doc-1.SMP")})
        << "an earlier copy is not overwritten";
    EXPECT_TRUE(outcome.notKept.isEmpty());
    EXPECT_FALSE(w->IsModified());
    EXPECT_TRUE(CloseWithCancelOnly()) << "nothing is left to ask about";
    // The containers and their records have to be gone before ValueIn() opens the files.
    frame.reset();
    Pump();
    EXPECT_EQ(ValueIn(dir.File("doc.SMP")), 41) << "the document's own file is left as it was";
    EXPECT_EQ(ValueIn(dir.File("Recovery/doc-1.SMP")), 99) << "the changes are in the copy";
}

TEST_F(EndRequestTest, ACopyThatFailsRefusesTheEndOnceThenTheSecondRequestEnds) {
    CContainer* w = OpenChanged();
    // A file where the folder should be: no copy can be written, whoever runs the test.
    QFile blocker(dir.File("Recovery"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // With the last argument false, a copy that fails is listed in notKept and the document stays
    // modified, so the close sequence still asks and is refused.
    SUnsavedOutcome outcome = KeepUnsavedDocuments(*frame, dir.File("Recovery"), false);
    EXPECT_EQ(outcome.notKept, QStringList{dir.File("doc.SMP")});
    EXPECT_TRUE(w->IsModified());
    EXPECT_FALSE(CloseWithCancelOnly()) << "the changes are not silently lost";
    // The same call with true accepts the loss: the document moves to the dropped list and no
    // longer holds up the close, although no copy was written.
    outcome = KeepUnsavedDocuments(*frame, dir.File("Recovery"), true);
    EXPECT_EQ(outcome.dropped, QStringList{dir.File("doc.SMP")});
    EXPECT_TRUE(CloseWithCancelOnly());
    frame.reset();
    Pump();  // the closed containers go with their records
    EXPECT_EQ(ValueIn(dir.File("doc.SMP")), 41);
}

TEST(RecoveryPath, TakesAFreeName) {
    CScratch dir;
    // Opening for writing creates the file, and the temporary object closes it at the end of the
    // statement. Only the names matter, so the files stay empty.
    QFile(dir.File("a.SMP")).open(QIODevice::WriteOnly);
    QFile(dir.File("a-1.SMP")).open(QIODevice::WriteOnly);
    // With a.SMP and a-1.SMP present, a.SMP becomes a-2.SMP: the number goes before the extension
    // and counts up to the first free name. A free name is kept whole, x.tar.MTH included, and an
    // empty one becomes Untitled.
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"b.SMP", "b.SMP"},
        {"a.SMP", "a-2.SMP"},
        {"", "Untitled"},
        {"x.tar.MTH", "x.tar.MTH"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RecoveryPath(dir.Path(), QString::fromUtf8(c.name)),
                  dir.Path() + '/' + QString::fromUtf8(c.expected))
            << c.name;
    }
}

TEST_F(FrameTest, ScreenshotOfTheMainWindowWithItsMenus) {
    nextChoice = {dir.File("shown.SMP")};
    Command(kCmdOpen);
    frame->FileMenu()->popup(frame->mapToGlobal(QPoint(10, 30)));
    Pump();
    QImage shot = frame->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QString folder = QCoreApplication::applicationDirPath() + "/../screenshots";
    QDir().mkpath(folder);
    ASSERT_TRUE(shot.save(folder + "/main_window.png"));
    // The menu is a popup window of its own and does not appear in the picture of the frame, so it
    // is captured separately.
    QImage menu = frame->FileMenu()->grab().toImage();
    ASSERT_FALSE(menu.isNull());
    ASSERT_TRUE(menu.save(folder + "/main_window_file_menu.png"));
    frame->FileMenu()->hide();
    // The menu bar holds the program's menus, in order.
    QStringList titles;
    for (QAction* a : frame->menuBar()->actions()) {
        titles << a->text();
    }
    EXPECT_EQ(titles, (QStringList{"&File", "&Options", "&Window", "&Help"}));
    // The menu bar is drawn: dark text pixels in its strip.
    const QRect bar = frame->menuBar()->geometry();
    // Counts pixels instead of comparing pictures, so the check does not depend on a particular
    // font. The bar's geometry is in the frame's coordinates, which are also those of the picture;
    // only the first 200 columns, where the titles begin, are scanned.
    int dark = 0;
    for (int y = bar.top(); y < bar.bottom(); ++y) {
        for (int x = bar.left(); x < qMin(bar.right(), 200); ++x) {
            if (qGray(shot.pixel(x, y)) < 100) {
                ++dark;
            }
        }
    }
    EXPECT_GT(dark, 20) << "menu titles drawn";
}

TEST_F(FrameTest, UserMenuItemsOpenTheirFiles) {
    QDir().mkpath(dir.File("docs"));
    for (const char* name : {"docs/cal.pdf", "flyer_a.pdf"}) {
        QFile f(dir.File(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QFile menu(dir.File("menu.txt"));
    ASSERT_TRUE(menu.open(QIODevice::WriteOnly));
    // A line starting with # is skipped, "text,file" makes an item, and a line without a comma
    // opens a sub-menu for the items after it. That gives one item and one sub-menu with Flyer A
    // in it; the two separators make it four new actions.
    menu.write("# site\r\nCalibration Guide,docs\\cal.pdf\r\nBrochures\r\nFlyer A,flyer_a.pdf\r\n");
    menu.close();
    const int before = frame->HelpMenu()->actions().size();
    frame->LoadUserMenu(dir.Path());
    EXPECT_EQ(frame->HelpMenu()->actions().size(), before + 4)
        << "two separators, an item, a sub-menu";
    EXPECT_EQ(frame->HelpMenu()->actions().last()->text(), "&About 6573...") << "About stays last";
    QStringList opened;
    // Reports success for cal.pdf only, so opening the flyer fails and causes the single message
    // expected below.
    frame->openTarget = [&](const QString& target, bool) {
        opened << target;
        return target.endsWith("cal.pdf");
    };
    // Command numbers follow the order of the items in the file, across the sub-menu: 1400 is the
    // guide and 1401 the flyer. The paths are resolved against the folder given to LoadUserMenu,
    // and the backslash in docs\cal.pdf becomes a slash.
    Command(1401);
    Command(1400);
    Command(1402);  // no such entry
    EXPECT_EQ(opened, (QStringList{dir.File("flyer_a.pdf"), dir.File("docs/cal.pdf")}));
    EXPECT_EQ(sinks.Sink().m_asked.size(), 1u) << "the one that failed is reported";
}

TEST_F(FrameTest, WindowListsAndBarSize) {
    nextChoice = {dir.File("w.SMP")};
    Command(kCmdOpen);
    CContainer* w = Only();
    frame->RegisterWindow(w);
    frame->RegisterWindow(static_cast<CContainer*>(nullptr));
    EXPECT_EQ(frame->OpenContainers().size(), 1u) << "listed once";
    QWidget reportA;
    QWidget reportB;
    frame->AddReportFrame(&reportA);
    frame->AddReportFrame(&reportA);
    frame->AddReportFrame(&reportB);
    frame->RemoveReportFrame(&reportA);
    // A was added twice and removed once, so one entry of it is left. Additions are counted here,
    // unlike in the container list above, where a second registration changes nothing.
    EXPECT_EQ(frame->ReportFrames(), (std::vector<QWidget*>{&reportA, &reportB}))
        << "added twice, removed twice";
    reportA.show();
    reportB.show();
    Command(kCmdCloseReports);
    EXPECT_FALSE(reportA.isVisible());
    EXPECT_FALSE(reportB.isVisible());
    frame->resize(700, 500);
    Pump();
    EXPECT_EQ(frame->GetBarSize(), QSize(frame->Client()->width(), 23));
    sinks.Sink().Script({kAnsNo});
    Command(kCmdCloseAll);
    frame->UnregisterWindow(w);  // gone already: nothing changes
    EXPECT_TRUE(frame->OpenContainers().empty());
}

TEST_F(FrameTest, OpenTellsTheSampleModelWhichFileIsTheProposedNewOne) {
    const QString proposed = dir.File("S-0001.SMP");
    const QString other = dir.File("other.SMP");
    std::vector<std::pair<QString, bool>> prepared;
    bool change = false;
    // Stands in for the sample model: it notes each opened sample with its fresh flag, and its
    // return value tells the frame whether it changed the document. That stays false until the
    // last part of the test.
    frame->prepareOpenedSample = [&](CShellDocument& document, bool fresh) {
        prepared.emplace_back(QFileInfo(document.GetFilePath().ToQString()).fileName(), fresh);
        return change;
    };
    struct SCase {
        QStringList chosen;
        std::vector<std::pair<QString, bool>> expected;
    };
    // The proposed name counts as fresh only when it is the sole file chosen. Chosen together with
    // other.SMP it gets false, as does any other name.
    const SCase cases[] = {
        {{proposed}, {{"S-0001.SMP", true}}},
        {{other}, {{"other.SMP", false}}},
        {{proposed, other}, {{"S-0001.SMP", false}, {"other.SMP", false}}},
    };
    for (const SCase& c : cases) {
        prepared.clear();
        frame->OpenFiles(c.chosen, proposed);
        EXPECT_EQ(prepared, c.expected) << c.chosen.join(' ').toStdString();
        // Two answers because the third case opens two new documents, and each may ask before it
        // closes.
        sinks.Sink().Script({kAnsNo, kAnsNo});
        frame->CloseAllContainers();
        Pump();
    }
    // What the sample does on opening an existing file is no change of the user's: neither
    // marked nor written.
    {
        // Written in a scope of its own so that the exclusive hold on the file ends before the
        // frame opens it.
        CTestRecord saved(&manager, CFileSpec(CStr::FromQString(other)), kAccessExclusive, 300);
        ASSERT_NE(saved.Create(CFileSpec()), 0);
    }
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // From here the hook claims to have changed the document. Since other.SMP now exists on disk,
    // the container must still come up unmodified and the bytes must stay the same.
    change = true;
    prepared.clear();
    frame->OpenFiles({other}, proposed);
    ASSERT_EQ(frame->OpenContainers().size(), 1u);
    EXPECT_FALSE(Only()->IsModified());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST_F(FrameTest, AFileThatDoesNotOpenIsReportedByItsMessageAndOpensNothing) {
    QFile junk(dir.File("junk.SMP"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a record file at all");
    junk.close();
    EXPECT_FALSE(frame->OpenFiles({dir.File("junk.SMP")}));
    EXPECT_TRUE(frame->OpenContainers().empty());
    // Exactly one message is expected, and it has to exist before front() may be used.
    ASSERT_EQ(sinks.Sink().m_asked.size(), 1u);
    // The message says why: the file holds no record this program can read.
    EXPECT_EQ(
        sinks.Sink().m_asked.front().text.ToQString(),
        UiFormat(39005, {CFileSpec(dir.FileSpec("junk.SMP")).GetCompactPath(54).ToQString()}));
}

TEST_F(FrameTest, ThePortRowsChooseOpenFindAndCloseTheirSamplesAmongTheFramesWindows) {
    // The host keeps no windows of its own: what it opens shows up in the frame's container list,
    // which is why Only() can be used below.
    CFramePortSampleHost host(*frame);
    nextChoice = {dir.File("a.SMP"), dir.File("b.SMP")};
    std::vector<CFileSpec> chosen;
    ASSERT_TRUE(host.ChooseSampleFiles(0, true, chosen));
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[1].GetFullPath().ToQString(), dir.File("b.SMP"));
    nextChoice.clear();
    chosen.clear();
    EXPECT_FALSE(host.ChooseSampleFiles(0, false, chosen)) << "cancelled";

    // A new sample is named by the sample model in the folder of new samples.
    EXPECT_EQ(host.NewSampleFolder().ToQString(), dir.Path());
    // Supplies the name a new sample gets; the host passes the folder and returns the finished
    // file specification, which then identifies the editor in the later calls.
    frame->proposeNewSampleFile = [](const QString& folder) { return folder + "/S-0007.SMP"; };
    const CFileSpec made = host.OpenNewSampleEditor(2);
    EXPECT_EQ(made.GetFullPath().ToQString(), dir.File("S-0007.SMP"));
    ASSERT_TRUE(host.IsEditorOpen(made));
    EXPECT_EQ(Only()->GetRecord()->GetSubsetId(), 300);
    // Its window asks about its changes: cancelled, it stays.
    sinks.Sink().Script({kAnsCancel});
    // False means the editor is still open. A caller must not treat the sample as released until
    // this returns true.
    EXPECT_FALSE(host.CloseEditor(made));
    EXPECT_TRUE(host.IsEditorOpen(made));
    sinks.Sink().Script({kAnsNo});
    EXPECT_TRUE(host.CloseEditor(made));
    Pump();
    EXPECT_FALSE(host.IsEditorOpen(made));
    EXPECT_TRUE(host.CloseEditor(made)) << "nothing open: nothing refuses";
    EXPECT_EQ(host.SampleIdGenerator(), nullptr);

    int told = 0;
    frame->FrameEvents().Subscribe(
        kEvFrameNotify, this,
        [&told](zEvent*) {
            ++told;
            return 1;
        },
        CFramePortSampleHost::kPortSelectionMessage, CFramePortSampleHost::kPortSelectionMessage);
    // The count is taken after the event loop has run, so a notice that is posted and not sent
    // directly is counted too; it must arrive exactly once.
    host.PortSelectionChanged();
    Pump();
    EXPECT_EQ(told, 1);
    // The handler refers to the local variable told, while the frame lives on until TearDown. The
    // subscription therefore ends before the variable does.
    frame->FrameEvents().Unsubscribe(this, kEvFrameNotify);
}

TEST_F(FrameTest, AnUnusedMethodIsMarkedUsedOnlyWhenSavedAndASampleIsLeftAlone) {
    // Makes a record file whose state attribute is "0" and returns its bytes. The commit comes
    // before the read because the attribute would otherwise not have to be on disk yet.
    auto fileOfState = [this](const QString& name, uint16_t id) {
        CTestRecord record(&manager, CFileSpec(dir.FileSpec(name)), kAccessExclusive, id);
        EXPECT_NE(record.Create(CFileSpec()), 0);
        record.GetRootFile()->SetAttribute(kAttrState, CStr(u"0"));
        record.GetRootFile()->Commit();
        QFile f(dir.File(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    };
    // Reads the attribute from the file through a separate record, so the answer shows what was
    // saved and not what an open container holds.
    auto stateOnDisk = [this](const QString& name, uint16_t id) {
        CTestRecord record(&manager, CFileSpec(dir.FileSpec(name)), kAccessSharedRead, id);
        return record.GetRootFile()->GetAttribute(kAttrState).ToQString();
    };
    const QByteArray method = fileOfState("m.MTH", 338);
    const QByteArray sample = fileOfState("s.SMP", 300);
    ASSERT_TRUE(frame->OpenFiles({dir.File("m.MTH"), dir.File("s.SMP")}));
    ASSERT_EQ(frame->OpenContainers().size(), 2u);
    CContainer* m = frame->FindOpenContainer(dir.FileSpec("m.MTH"));
    CContainer* s = frame->FindOpenContainer(dir.FileSpec("s.SMP"));
    ASSERT_TRUE(m && s);
    // Both files carry state "0" and are opened together, yet only the method is marked modified.
    // The change waits in memory, as the unchanged bytes below confirm.
    EXPECT_TRUE(m->IsModified());
    EXPECT_FALSE(s->IsModified());
    QFile f(dir.File("m.MTH"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), method) << "opening wrote nothing";
    f.close();
    // The explicit save is what takes the method's state from "0" to "8" on disk; the sample,
    // never modified, keeps "0" and its exact bytes.
    ASSERT_EQ(m->Save(true), 1);
    Command(kCmdCloseAll);
    EXPECT_EQ(stateOnDisk("m.MTH", 338), "8");
    EXPECT_EQ(stateOnDisk("s.SMP", 300), "0");
    QFile sampleFile(dir.File("s.SMP"));
    ASSERT_TRUE(sampleFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(sampleFile.readAll(), sample);
}

TEST_F(FrameTest, TheLibrariesWindowsOpenInTheMainWindowsArea) {
    // Wizards, calibrations and editors of the libraries add their frames to the one main
    // window: that is this frame, and they come up in its client area and its Window menu.
    ASSERT_EQ(CMdiMainWindow::Instance(), frame.get());
    auto* child = new CMdiChildFrame();
    child->setWindowTitle(QStringLiteral("Library Window"));
    QMdiSubWindow* sub = CMdiMainWindow::Instance()->AddChild(child);
    sub->show();
    Pump();
    EXPECT_TRUE(frame->Client()->subWindowList().contains(sub));
    frame->OnMenuAboutToShow(frame->WindowMenu());
    bool listed = false;
    for (QAction* a : frame->WindowMenu()->actions()) {
        // Compared by its end, because the menu may put something in front of the title, such as a
        // number.
        listed = listed || a->text().endsWith(QStringLiteral("Library Window"));
    }
    EXPECT_TRUE(listed);
    delete sub;
}

TEST_F(FrameTest, NewMethodOpensTheMethodOnceItsMakerLetsGoOfIt) {
    // The wizard stand-in holds its method exclusively until its window goes, as the real
    // one does; the frame must neither open it meanwhile nor report a failure.
    const QString path = dir.File("M1.MTH");
    std::unique_ptr<CTestRecord> held;
    int runs = 0;
    frame->SetNewMethodWizard([&]() {
        ++runs;
        held = std::make_unique<CTestRecord>(&manager, CFileSpec(CStr::FromQString(path)),
                                             kAccessExclusive, 338);
        // A failing ASSERT returns from this lambda only, not from the test; the checks after the
        // trigger still run.
        ASSERT_NE(held->Create(CFileSpec()), 0);
        // Asked for while held still owns the file, so the frame has to wait and try again at its
        // polling interval.
        frame->OpenWhenReleased(CStr::FromQString(path), true);
    });
    QAction* item = frame->Action(kCmdNewMethod);
    ASSERT_NE(item, nullptr) << "the command is on the File menu";
    item->trigger();
    EXPECT_EQ(runs, 1);
    // Lets ten polling intervals pass, so the frame has had repeated chances to open the file or
    // to complain wrongly.
    for (int i = 0; i < 10; ++i) {
        QTest::qWait(CMainFrameBase::kReleasePollMs);
    }
    EXPECT_TRUE(frame->OpenContainers().empty()) << "not while the wizard holds the method";
    EXPECT_TRUE(sinks.Sink().m_asked.empty());
    // Releases the file. The loop after it ends as soon as the container appears and gives up
    // after 100 intervals, so a fault fails the test instead of hanging it.
    held.reset();
    for (int i = 0; i < 100 && frame->OpenContainers().empty(); ++i) {
        QTest::qWait(CMainFrameBase::kReleasePollMs);
    }
    CContainer* method = Only();
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(PathOf(method), path);
    EXPECT_EQ(method->GetRecord()->GetSubsetId(), 338);
    EXPECT_TRUE(method->IsNewRecord());
    // The text after << is evaluated only when the check fails, that is, when the list has a
    // message; front() is not called on an empty list.
    EXPECT_TRUE(sinks.Sink().m_asked.empty()) << sinks.Sink().m_asked.front().text.ToUtf8();
}

TEST_F(FrameTest, TheLogWindowSinkShowsTheLogInsideTheFrame) {
    // The message sink is shared by the whole program, so the current one is kept and put back at
    // the end, before TearDown destroys the frame that the new sink shows its window in.
    const std::shared_ptr<CMessageSink> before = GetMessageSink();
    const auto sink = MakeFrameMessageSink(*frame, false);
    SetMessageSink(sink);
    CLogMessage().Log(CStr(u"first line"));
    EXPECT_EQ(sink->LogWindow(), nullptr) << "the window opens when asked for";
    Command(kCmdShowLog);
    ASSERT_NE(sink->LogWindow(), nullptr);
    bool inside = false;
    for (QMdiSubWindow* sub : frame->Client()->subWindowList()) {
        inside = inside || sub->widget() == sink->LogWindow();
    }
    EXPECT_TRUE(inside) << "an MDI child of the main window";
    EXPECT_TRUE(sink->LogWindow()->isVisible());
    // The line was logged before the window existed, so the sink must have kept it and filled the
    // list on opening.
    ASSERT_EQ(sink->LogList()->count(), 1);
    EXPECT_TRUE(sink->LogList()->item(0)->text().endsWith("first line"));
    // Without dialogs nobody is asked: a question takes its safe answer at once.
    CLogMessage ask;
    ask.AskYesNo(CStr(u"Go on?"));
    EXPECT_TRUE(ask.IsNo());
    SetMessageSink(before);
}

TEST(RunLoop, AnExceptionInAHandlerEndsTheLoopWithANonZeroCode) {
    TestApp();
    // Null if the test application is of another class; the check for escaped exceptions below
    // needs this one.
    auto* app = dynamic_cast<CShellApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    // Queued now but run from inside exec(), so the exception is thrown in an event handler, where
    // the application has to catch it and end the loop.
    QTimer::singleShot(0, app, []() { throw std::runtime_error("handler fault"); });
    // A bound on the loop that goes with the test: a pending one-shot would end the next test's
    // dialog loop instead.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, []() { QCoreApplication::exit(0); });
    guard.start(2000);  // never reached
    // The two ways out give different codes: 1 comes from the caught exception, while the guard
    // would end the loop with 0 and fail the test.
    EXPECT_EQ(QCoreApplication::exec(), 1);
    EXPECT_TRUE(app->ExceptionEscaped());
}

}  // namespace
