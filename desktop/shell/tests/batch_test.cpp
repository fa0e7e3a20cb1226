/*
 * Checks batch file commands at two levels: first the free functions that join and create
 * directories, pair conversion targets and report conversions, then the frame commands that reach
 * the same kind of work from a menu. The frame tests share a fixture that registers a file manager
 * and a recording report side before the frame exists, and feeds file choices through a callback
 * instead of a file dialog. A test sets the next choice, sends a command, then reads what the
 * report side or the message sink recorded. The message counts are cumulative within a test, so a
 * later check includes the earlier messages.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "desktop/shell/batch_commands.h"
#include "shell_test_support.h"

namespace {

// The joined path ends in one separator whether or not the parent had one, and doubled separators
// inside the parent collapse: "/data//sub/" with "New" gives "/data/sub/New/".
TEST(CreateDirectory, JoinsTheNameAsAPathComponent) {
    struct SCase {
        const char* parent;
        const char* name;
        const char* joined;
    } cases[] = {{"/data/", "New", "/data/New/"},
                 {"/data", "New", "/data/New/"},
                 {"/data//sub/", "New", "/data/sub/New/"},
                 {"/", "New", "/New/"}};
    for (const auto& c : cases) {
        EXPECT_EQ(JoinDirectory(c.parent, c.name), c.joined) << c.parent;
    }
    CSinkScope sinks;
    CScratch dir;
    QString made;
    EXPECT_TRUE(CreateDirectoryCommand(dir.Path(), "New", &made));
    EXPECT_TRUE(QFileInfo(dir.File("New")).isDir());
    EXPECT_FALSE(QFileInfo::exists(dir.Path() + "New")) << "never glued to the parent's name";
    // Success is announced too, with the created path in the text; the failed attempt below adds
    // its own message, which brings the count to two.
    ASSERT_EQ(sinks.Sink().m_asked.size(), 1u);
    EXPECT_TRUE(sinks.Sink().m_asked[0].text.ToQString().contains(made));
    // Opening for writing creates the file on disk, which is what makes it an existing path that
    // cannot hold a subdirectory.
    QFile blocker(dir.File("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    EXPECT_FALSE(CreateDirectoryCommand(dir.File("file"), "x")) << "a file is no parent";
    EXPECT_EQ(sinks.Sink().m_asked.size(), 2u);
}

TEST(ConvertFiles, PairingAsksForExistingTargetsAndCancelKeepsEarlierPairs) {
    CScratch dir;
    QFile existing(dir.File("B.SMP"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    const QStringList sources = {"/old/A.MGD", "/old/B.MGD", "/old/C.MGD"};
    // The last callback answers for a target that already exists: 1 is Yes, 2 is No and 3 is
    // Cancel. B.SMP is the one existing target, so No leaves A and C. The null third argument
    // means no target counts as busy.
    auto pairs = PairConversions(sources, dir.Path(), nullptr, [](const QString&) { return 2; });
    ASSERT_EQ(pairs.size(), 2u) << "No skips B";
    EXPECT_EQ(pairs[0].target, dir.File("A.SMP"));
    pairs = PairConversions(sources, dir.Path(), nullptr, [](const QString&) { return 3; });
    ASSERT_EQ(pairs.size(), 1u) << "Cancel ends the pairing after A";
    // A is dropped as busy without ending the run, B is kept by the Yes answer and C has no
    // conflict, so two pairs remain.
    pairs = PairConversions(
        sources, dir.Path(), [&](const QString& t) { return t == dir.File("A.SMP"); },
        [](const QString&) { return 1; });
    ASSERT_EQ(pairs.size(), 2u) << "a busy target is skipped, Yes keeps B";
}

TEST(ConvertFiles, EveryFailedFileIsReported) {
    CSinkScope sinks;  // the texts
    const std::vector<SConvertPair> pairs = {
        {"/old/A.MGD", "/s/A.SMP"}, {"/old/B.MGD", "/s/B.SMP"}, {"/old/C.MGD", "/s/C.SMP"}};
    // The converter's return value and its error text are independent. B returns false and its
    // line says "not converted" with the reason; C returns true with a text, which still has to
    // appear on its line as a note.
    const QString text =
        ConvertFiles(pairs, 0, [](const QString& source, const QString&, int, QString& error) {
            if (source.contains("B")) {
                error = "damaged header";
                return false;
            }
            if (source.contains("C")) {
                error = "no description";
            }
            return true;
        });
    const QStringList lines = text.split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << text.toStdString();
    EXPECT_TRUE(lines[0].contains("/old/A.MGD") && lines[0].contains("/s/A.SMP"));
    EXPECT_TRUE(lines[1].contains("/old/B.MGD") && lines[1].contains("not converted") &&
                lines[1].contains("damaged header"))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains("no description"));
    // Without a converter every file is named as not converted.
    EXPECT_EQ(ConvertFiles(pairs, 0, nullptr).count("not converted"), 3);
}

}  // namespace

// ----- the frame's batch commands

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include "desktop/records/coord_subset.h"
#include "desktop/records/file_manager.h"
#include "desktop/shell/main_frame.h"
#include "desktop/shell/shell_document.h"
#include "desktop/ui/ui_env.h"
#include "linklib/bytestream.h"

namespace {

class CKindRecord : public CCoordSubset {
public:
    CKindRecord(Hub* hub, const CFileSpec& fileSpec) : CCoordSubset(hub, fileSpec, 4, false) {
        // Called from this constructor's body, where the base and value are already built, so
        // virtual calls it makes reach the overrides below.
        Initialize();
    }
    // The same id is registered with the frame in the fixture's SetUp, together with the *.SMP
    // pattern.
    uint16_t GetSubsetId() const override { return 300; }
    void SetDefaults() override { value = 1; }
    uint32_t GetDataSize() const override { return 5; }
    uint16_t ReadData(CInStream& in) override { return in.Get(value) ? 1 : 0; }
    uint16_t WriteData(COutStream& out) const override {
        out.PutI32(value);
        return 1;
    }
    int32_t value = 1;
};

// Report side stand-in that records what it was handed.
class CRecordingServices : public CBatchReportServices {
public:
    FileExporter MakeExporter(int textId) override {
        // The closure keeps a pointer to this object, so the services must outlive the exporter.
        // It reads goOn when it runs, so a test can change the answer after the exporter was made.
        return [this, textId](const QStringList& files, const SReportDestination&) {
            exports.push_back({textId, files});
            return goOn;
        };
    }
    bool OpenReportFile(const QString& path) override {
        opened << path;
        // The path is recorded before the file is judged, so refused files count in opened as
        // well. An empty or missing file has size 0 and yields false.
        return QFileInfo(path).size() > 0;
    }
    void GenerateSampleReports(const QString& file, const SReportDestination& d,
                               bool single) override {
        reports << file;
        lastDestination = d.file;
        lastSingle = single;
    }
    void ListFiles(const QString& title, const QStringList& files,
                   const SReportDestination& d) override {
        listTitle = title;
        listed = files;
        lastDestination = d.file;
    }
    void RunAuditTrail(const SReportDestination& d) override { lastDestination = d.file; }

    std::vector<std::pair<int, QStringList>> exports;
    QStringList opened, reports, listed;
    // Three of the calls overwrite lastDestination, so a test has to check it before sending the
    // next command that sets it.
    QString listTitle, lastDestination;
    bool lastSingle = false;
    bool goOn = true;
};

class BatchFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        SetProgramFileManager(&manager);
        SetBatchReportServices(&services);
        frame = std::make_unique<CMainFrameBase>(201, nullptr);
        frame->InitFrame();
        frame->m_documentFolder = CStr::FromQString(dir.Path());
        frame->RegisterFileType(300, 300, CStr(u"*.SMP"), true, true);
        // Stands in for the file dialog: it keeps the filters it was offered and returns
        // nextChoice, which stays in place for later commands until a test replaces it.
        frame->selectFiles = [this](const QString&, const QString&, const QStringList& f, bool) {
            filters = f;
            return nextChoice;
        };
    }
    void TearDown() override {
        // The frame goes first, while the manager and services it was built with are still
        // registered. The global pointers are then cleared before the members they point to are
        // destroyed.
        frame.reset();
        SetBatchReportServices(nullptr);
        SetProgramFileManager(nullptr);
    }
    // A record file whose family attribute is `family`.
    QString FileOfFamily(const QString& name, const QString& family) {
        const QString path = dir.File(name);
        // The file has to be created before the family can be committed to it. The record is
        // destroyed on return, so a test gets just the path.
        CKindRecord record(&manager, CFileSpec(CStr::FromQString(path)));
        EXPECT_NE(record.CreateFile(CFileSpec(), false), 0);
        CRecordDocument(&record).CommitFamily(CStr::FromQString(family));
        return path;
    }

    CScratch dir;
    CSinkScope sinks;
    CFileManager manager{CStr(u"6573")};
    CRecordingServices services;
    std::unique_ptr<CMainFrameBase> frame;
    QStringList nextChoice;
    QStringList filters;
};

TEST_F(BatchFrameTest, ExportHandsEachAcceptedKindItsFilesAndLeavesTheRestOut) {
    // Each filter ties a family name to a kind number, here 6573 to 2, Kin to 3 and Stranger to 5.
    // AddExporter then ties a kind to a text id, so a file finds its exporter in two steps.
    manager.SetFamilyFilters({SFileAttrFilter(0, u"6573", 2), SFileAttrFilter(0, u"Kin", 3),
                              SFileAttrFilter(0, u"Stranger", 5)});
    const QString a = FileOfFamily("a.SMP", "6573");
    const QString b = FileOfFamily("b.SMP", "Kin");
    const QString c = FileOfFamily("c.SMP", "6573");
    const QString d = FileOfFamily("d.SMP", "Unknown");
    const QString e = FileOfFamily("e.SMP", "Stranger");
    // Kind 3 is added first and b is chosen first, yet kind 2 must export first: the order follows
    // neither the additions nor the selection.
    frame->AddExporter(3, 5571);
    frame->AddExporter(2, 5570);
    nextChoice = {b, a, d, e, c};
    frame->OnCommand(kCmdExport);
    ASSERT_EQ(services.exports.size(), 2u) << "kind 5 has no exporter, the unknown family none";
    EXPECT_EQ(services.exports[0].first, 5570);
    EXPECT_EQ(services.exports[0].second, (QStringList{a, c})) << "in the order chosen";
    EXPECT_EQ(services.exports[1].second, QStringList{b});
    EXPECT_EQ(filters.front(), UiText(1331) + " (*.SMP)");
    // An exporter that answers false stops the ones after it.
    services.exports.clear();
    // The first exporter still runs and is recorded; its false answer keeps kind 3 from being
    // called.
    services.goOn = false;
    frame->OnCommand(kCmdExport);
    EXPECT_EQ(services.exports.size(), 1u);
}

TEST_F(BatchFrameTest, AnEmptyReportFileIsReportedAndOpensNothing) {
    QFile empty(dir.File("empty.REP"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    QFile full(dir.File("full.REP"));
    ASSERT_TRUE(full.open(QIODevice::WriteOnly));
    full.write("x");
    // Closing flushes the buffered byte, so the size check sees 1 instead of 0.
    full.close();
    nextChoice = {dir.File("empty.REP"), dir.File("full.REP")};
    frame->OnCommand(kCmdOpenReports);
    // Both paths were tried, so the refused empty file did not stop the one after it.
    EXPECT_EQ(services.opened.size(), 2);
    ASSERT_EQ(sinks.Sink().m_asked.size(), 1u);
    EXPECT_EQ(sinks.Sink().m_asked.front().text.ToQString(),
              UiFormat(1568, {dir.File("empty.REP")}));
    // Without the report side every report file is reported.
    SetBatchReportServices(nullptr);
    frame->OpenReportFile(dir.File("full.REP"));
    EXPECT_EQ(sinks.Sink().m_asked.size(), 2u);
}

TEST_F(BatchFrameTest, ReportsAndListingsGoToTheReportSide) {
    frame->SetFamilyStateBits(300, 7);
    frame->SetFamilyStateBits(501, 8);
    EXPECT_EQ(frame->GetFamilyStateBits(300), 7u);
    // A family whose bits were never set reads as 0.
    EXPECT_EQ(frame->GetFamilyStateBits(625), 0u);
    nextChoice = {dir.File("one.SMP")};
    frame->OnCommand(kCmdReports);
    EXPECT_EQ(services.reports, QStringList{dir.File("one.SMP")});
    EXPECT_TRUE(services.lastSingle);
    EXPECT_TRUE(services.lastDestination.endsWith("*.RPT"));
    nextChoice = {dir.File("one.SMP"), dir.File("two.SMP")};
    frame->OnCommand(kCmdListFiles);
    EXPECT_EQ(services.listTitle, "List Files");
    EXPECT_EQ(services.listed.size(), 2);
    EXPECT_EQ(services.lastDestination, dir.File("LIST.LST"));
    frame->OnCommand(kCmdAuditTrail);
    EXPECT_TRUE(services.lastDestination.endsWith("/audit-trail"));
}

TEST_F(BatchFrameTest, TheCreateDirectoryDialogMakesTheFolderInsideItsParent) {
    // The hook acts as the user: it fills both fields and accepts the dialog, so the command can
    // finish unattended.
    frame->onCreateDirectoryDialog = [this](CreateDirectoryDlg& dialog) {
        dialog.ParentField()->setText(dir.Path());  // no trailing separator
        dialog.NameField()->setText("New");
        const QString folder = QCoreApplication::applicationDirPath() + "/../screenshots";
        // Saving an image does not create missing folders, so the folder is made first.
        QDir().mkpath(folder);
        dialog.GetWnd()->grab().save(folder + "/create_directory.png");
        dialog.OnOK();
    };
    frame->OnCommand(kCmdCreateDirectory);
    EXPECT_TRUE(QFileInfo(dir.File("New")).isDir());
    ASSERT_EQ(sinks.Sink().m_asked.size(), 1u);
    EXPECT_EQ(sinks.Sink().m_asked.front().text.ToQString(), UiFormat(3660, {dir.File("New/")}));
}

TEST(LibraryManager, NoFileTypeUsesALibraryHere) {
    // This test has no fixture, so it sets up the application itself before building a widget.
    TestApp();
    CLibraryManagerDlg dialog;
    EXPECT_EQ(dialog.Libraries()->count(), 0);
    const QString folder = QCoreApplication::applicationDirPath() + "/../screenshots";
    QDir().mkpath(folder);
    EXPECT_TRUE(dialog.grab().save(folder + "/library_manager.png"));
}

}  // namespace
