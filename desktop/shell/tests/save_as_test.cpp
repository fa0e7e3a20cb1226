// Save As of records: the same file, another registered type written by a part, the record's own
// export, the refusals, the types offered, and the choice of a new document's kind.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QPushButton>
#include <QTimer>

#include "desktop/records/coord_subset.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/records/subset_file.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_id_control.h"
#include "desktop/sample/sample_parts.h"
#include "desktop/scripts/prob_diag_dlg.h"
#include "desktop/scripts/service_commands.h"
#include "desktop/shell/account_info.h"
#include "desktop/shell/file_selector.h"
#include "desktop/shell/main_frame.h"
#include "desktop/shell/new_sample_type_choice.h"
#include "desktop/shell/option_keys.h"
#include "desktop/shell/shell_container.h"
#include "desktop/shell/shell_document.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/coord_record.h"
#include "desktop/ui/editor.h"
#include "desktop/ui/ui_env.h"
#include "linklib/bytestream.h"
#include "platform/desktop/dialog_template.h"
#include "shell_test_support.h"

namespace {

// One integer under a subset id.
class CValueSubset : public CCoordSubset {
public:
    // Initialize is called in the body, after m_id has its value, so a virtual GetSubsetId reached
    // from it answers this id. Called from the base's constructor it could not reach this class's
    // overrides yet.
    CValueSubset(CCoordSubset* parent, uint16_t id) : CCoordSubset(parent), m_id(id) {
        Initialize();
    }
    // A record that is the root of its own file, where the constructor above makes a part inside a
    // parent. CSampleRecord uses both: this one for itself with 300, the other for its conditions
    // with 302.
    CValueSubset(Hub* hub, const CFileSpec& fileSpec, int32_t mode, uint16_t id)
        : CCoordSubset(hub, fileSpec, mode, false), m_id(id) {
        Initialize();
    }
    uint16_t GetSubsetId() const override { return m_id; }
    void SetDefaults() override { value = 7; }
    uint32_t GetDataSize() const override { return 5; }
    // Answers 1 when the stream gave the integer and 0 when it did not, in which case the caller
    // must not count on value. It has to read exactly what WriteData puts, one integer, so the two
    // change together.
    uint16_t ReadData(CInStream& in) override { return in.Get(value) ? 1 : 0; }
    uint16_t WriteData(COutStream& out) const override {
        out.PutI32(value);
        return 1;
    }
    int32_t value = 7;

private:
    uint16_t m_id;
};

// A sample: its analysis conditions (302) are a part of it, and it exports itself as XML (28).
class CSampleRecord : public CValueSubset {
public:
    // The base is built first, so the conditions get a parent that is already initialized.
    // AddFileType gives the record an output type of its own that no frame registered: this is why
    // the Save As offer ends with type 28 and why a chosen *.XML goes to the exporter and not to a
    // registered type.
    CSampleRecord(Hub* hub, const CFileSpec& fileSpec, int32_t mode)
        : CValueSubset(hub, fileSpec, mode, 300), conditions(this, 302) {
        AddFileType(28, CStr(u"*.XML"));
    }
    CValueSubset conditions;
};

// A form of the test's samples: one text.
constexpr int kSaveAsSampleForm = 59417;

class CSaveAsSampleView : public CMMIEditor {
public:
    // The form number must be the one SetUp registers a template for, and the static field uses
    // item 1 of that template. FinishConstruction comes after the fields are added.
    CSaveAsSampleView(CContainer* c, CCoordSubset& record)
        : CMMIEditor(kSaveAsSampleForm, c, &record, nullptr, QString()) {
        AddField(new CMMStaticField(1));
        FinishConstruction();
    }
    ~CSaveAsSampleView() override { DestroyParts(); }
};

// Samples and methods show as samples do: the simple form, the full form and three extra forms.
class CSaveAsSampleForms : public CCoordSubsetRecord {
public:
    // The same View serves as the simple and the full form, since the tests look at the number of
    // the selected form and not at what it shows. With the three extra forms, a record has five
    // forms to select from.
    explicit CSaveAsSampleForms(CCoordSubset& record)
        : CCoordSubsetRecord(record, &CSaveAsSampleForms::View, &CSaveAsSampleForms::View) {}
    bool IsSample() const override { return true; }
    int GetExtraFormCount() override { return 3; }
    QString GetExtraFormName(int index) override { return QStringLiteral("Extra %1").arg(index); }
    bool OpenExtraForm(CContainer* c, int) override { return View(Document(), c); }

private:
    // The view is created for the container and the pointer is not kept, so nothing here deletes
    // it. The answer is true in every case, as the forms of these tests cannot fail to open.
    static bool View(CCoordSubset& record, CContainer* c) {
        new CSaveAsSampleView(c, record);
        return true;
    }
};

// A frame with three registered types, doubles for the file choice, the messages and the exporter,
// and real files in a scratch folder. A test sets nextChoice, runs a command or SaveContainerAs,
// pumps, and then looks at the open containers, the files and the texts asked.
class SaveAsTest : public ::testing::Test {
protected:
    // The template, the forms maker, the file manager and the document types are all program-wide
    // and are in place before the frame exists, so the first document a test opens finds them.
    // What is set here for the whole program has to be taken back in TearDown.
    void SetUp() override {
        TestApp();
        RegisterDialogTemplate(
            {kSaveAsSampleForm, 0, "Sample", {{1, ECtlKind::Static, 0, "Sample", 0, 0}}});
        // Samples (300) and methods (338) get the test's forms. Every other id gets null, so the
        // conditions (302) that a Save As opens in a new window have none of these extra forms.
        SetContainerFormsMaker([](CCoordSubset& record) -> std::unique_ptr<IContainerRecord> {
            if (record.GetSubsetId() == 300 || record.GetSubsetId() == 338) {
                return std::make_unique<CSaveAsSampleForms>(record);
            }
            return nullptr;
        });
        SetProgramFileManager(&manager);
        ClearSubsetDocTypes();
        // The factories capture the fixture for its manager and would point to a destroyed object
        // if they stayed registered, which is why TearDown clears them. A test that needs another
        // kind of sample clears the table and registers its own factory for 300.
        RegisterSubsetDocType(
            300,
            [this](const CFileSpec& f, int32_t mode) -> CCoordSubset* {
                return new CSampleRecord(&manager, f, mode);
            },
            3);
        // The id is captured by value: the factory runs long after the loop variable is gone.
        // Opened from a file of their own, methods and conditions are plain one-value records,
        // without the part that a sample has.
        for (uint16_t id : {uint16_t(338), uint16_t(302)}) {
            RegisterSubsetDocType(
                id,
                [this, id](const CFileSpec& f, int32_t mode) -> CCoordSubset* {
                    return new CValueSubset(&manager, f, mode, id);
                },
                4);
        }
        // The exporter writes no file. It notes the path and answers exportWorks, so a test can
        // see that the export was reached and can make it fail.
        SetRecordExporter(300, [this](CCoordSubset&, const CStr& path) {
            exported << path.ToQString();
            return exportWorks;
        });
        // The document folder is the scratch folder, and the second number of each registration is
        // the subset id that FindFileTypeByExtension gives back. The type 725 (*.DEG) is left out
        // on purpose, as some tests need a type the frame does not know.
        frame = std::make_unique<CMainFrameBase>(201, nullptr);
        frame->InitFrame();
        frame->m_documentFolder = CStr::FromQString(dir.Path());
        frame->RegisterFileType(300, 300, CStr(u"*.SMP"), true, true);
        frame->RegisterFileType(300, 338, CStr(u"*.MTH"), false, true);
        frame->RegisterFileType(300, 302, CStr(u"*.ANC"), false, false);
        // Stands in for the file dialog. It keeps the filters and counts the call before it
        // answers, so offered and asked are valid even when nextChoice is empty, which the frame
        // takes as a cancelled dialog.
        frame->selectFiles = [this](const QString&, const QString&, const QStringList& filters,
                                    bool) {
            offered = filters;
            ++asked;
            return nextChoice;
        };
        frame->resize(900, 600);
        frame->show();
        Pump();
    }
    // The frame goes first, with its containers and records, while the manager and the hooks they
    // use are still there. Only then are the hooks removed. The account mode is cleared here too,
    // because a failed ASSERT leaves a test before its own clean-up, and the next test would start
    // with a restricted account.
    void TearDown() override {
        frame.reset();
        Pump();
        SetContainerFormsMaker(nullptr);
        ClearOptionKey(kOptionAccountMode);
        SetRecordExporter(300, nullptr);
        ClearSubsetDocTypes();
        SetProgramFileManager(nullptr);
    }
    // A sample saved under `name`, open in the one container.
    CContainer* SavedSample(const QString& name) {
        // Opening a name that does not exist gives a new document of the type of its extension,
        // without writing anything; the save then writes the file. This works for "m.MTH" as well
        // as for samples. nextChoice still holds this name afterwards, so a test must set its own
        // target before a Save As.
        nextChoice = {dir.File(name)};
        frame->OnCommand(kCmdOpen);
        Pump();
        frame->OnCommand(kCmdSave);
        Pump();
        EXPECT_TRUE(QFile::exists(dir.File(name)));
        return Only();
    }
    // Uses EXPECT because ASSERT cannot leave a function that returns a value. With no container
    // it answers null, which callers have to check; with several it reports the failure and still
    // answers the first.
    CContainer* Only() {
        EXPECT_EQ(frame->OpenContainers().size(), 1u);
        return frame->OpenContainers().empty() ? nullptr : frame->OpenContainers().front();
    }
    // An unchecked cast: the container must hold a sample made by SetUp's factory. It is wrong for
    // a method, and for the last test, which registers CGasAdsSample for 300 and casts
    // dynamically.
    CSampleRecord* SampleOf(CContainer* c) { return static_cast<CSampleRecord*>(StoreRecordOf(c)); }
    QString PathOf(CContainer* c) { return c->GetRecord()->GetFilePath(); }
    QStringList Warnings() {
        QStringList texts;
        for (const auto& a : sinks.Sink().m_asked) {
            texts << a.text.ToQString();
        }
        return texts;
    }

    CScratch dir;
    CSinkScope sinks;
    // The records are built with a pointer to this manager, so it is declared before the frame and
    // outlives it. The scratch folder is declared before both, and is therefore still there when
    // they go.
    CFileManager manager{CStr(u"6573")};
    std::unique_ptr<CMainFrameBase> frame;
    QStringList nextChoice;
    QStringList offered;
    QStringList exported;
    bool exportWorks = true;
    int asked = 0;
};

// The mark is set by hand with no change of the data, so what is tested is the answer and the
// state of the window, not the contents of the file. The direct call is used because OnCommand
// would not show which of the results was reached.
TEST_F(SaveAsTest, SavingUnderTheNameItHasOnlyClearsTheModifiedState) {
    CContainer* w = SavedSample("same.SMP");
    ASSERT_NE(w, nullptr);
    w->SetModified(true);
    nextChoice = {dir.File("same.SMP")};
    EXPECT_EQ(frame->SaveContainerAs(w, true), CMainFrameBase::kSaveAsSameFile);
    Pump();
    EXPECT_FALSE(w->IsModified());
    ASSERT_EQ(frame->OpenContainers().size(), 1u) << "no second window";
    EXPECT_EQ(frame->OpenContainers().front(), w);
}

TEST_F(SaveAsTest, ASampleSavedAsConditionsWritesItsPartAndTheNewFileTakesItsPlace) {
    CContainer* w = SavedSample("s.SMP");
    ASSERT_NE(w, nullptr);
    // 55 is neither the default 7 nor saved in s.SMP: it exists in the open record alone. Finding
    // it in cond.ANC shows that the part was written from memory, and the unchanged bytes of s.SMP
    // show that the sample was not saved on the way.
    SampleOf(w)->conditions.value = 55;
    // Moved by hand to a place of the test's choosing, so that a new window at the same position
    // has taken it from the old one.
    w->Wnd()->Outer()->move(40, 30);
    const QPoint place = w->Wnd()->Outer()->pos();
    QFile sample(dir.File("s.SMP"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QByteArray before = sample.readAll();
    sample.close();

    nextChoice = {dir.File("cond.ANC")};
    frame->OnCommand(kCmdSaveAs);
    Pump();
    ASSERT_TRUE(QFile::exists(dir.File("cond.ANC")));
    ASSERT_EQ(frame->OpenContainers().size(), 1u) << "the old window closed";
    CContainer* now = Only();
    EXPECT_NE(now, w);
    EXPECT_EQ(now->GetRecord()->GetSubsetId(), 302);
    EXPECT_EQ(PathOf(now), dir.File("cond.ANC"));
    EXPECT_EQ(static_cast<CValueSubset*>(StoreRecordOf(now))->value, 55)
        << "the part's data went into the file";
    EXPECT_EQ(now->Wnd()->Outer()->pos(), place);
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    EXPECT_EQ(sample.readAll(), before) << "the sample's own file is untouched";
}

TEST_F(SaveAsTest, ASavedRecordMovesToItsNewFileAndTheOldFileStays) {
    CContainer* w = SavedSample("a.SMP");
    ASSERT_NE(w, nullptr);
    // Not saved before the Save As, and different from the default 7, so a 9 in the new window
    // came through b.SMP from the open record and not from a.SMP.
    SampleOf(w)->value = 9;
    nextChoice = {dir.File("b.SMP")};
    frame->OnCommand(kCmdSaveAs);
    Pump();
    CContainer* now = Only();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(PathOf(now), dir.File("b.SMP"));
    EXPECT_EQ(SampleOf(now)->value, 9);
    EXPECT_FALSE(now->IsModified());
    EXPECT_TRUE(QFile::exists(dir.File("a.SMP")));
}

TEST_F(SaveAsTest, TheNewWindowKeepsItsFormAndAMethodShowsAtMostItsSecond) {
    struct SCase {
        const char* from;
        const char* to;
        int expected;
    };
    // Form 3 is one of the extra forms, counted from 0. The sample keeps it, 3 to 3, while the
    // method goes from 3 to 1, its second form, although its record offers the same five forms.
    for (const SCase& c : {SCase{"f.SMP", "g.SMP", 3}, SCase{"m.MTH", "n.MTH", 1}}) {
        CContainer* w = SavedSample(c.from);
        ASSERT_NE(w, nullptr);
        w->SetForm(3);
        ASSERT_EQ(w->SelectedForm(), 3);
        nextChoice = {dir.File(c.to)};
        frame->OnCommand(kCmdSaveAs);
        Pump();
        ASSERT_EQ(frame->OpenContainers().size(), 1u) << c.to;
        CContainer* now = frame->OpenContainers().front();
        ASSERT_NE(now, w) << c.to;
        EXPECT_EQ(now->SelectedForm(), c.expected) << c.to;
        // The next round calls SavedSample, which expects a single open container, so the windows
        // of this round have to be closed first.
        frame->CloseAllContainers();
        Pump();
    }
}

// Both halves call SaveContainerAs directly and get kSaveAsOther, but leave different windows
// behind: one after a new record, two after a saved one. A caller that closes the old container
// must therefore allow for its being gone already.
TEST_F(SaveAsTest, AReplacedNewRecordGoesAtOnceButASavedOneGoesBackToItsFile) {
    frame->OnCommand(kCmdNew);
    Pump();
    CContainer* fresh = Only();
    ASSERT_NE(fresh, nullptr);
    SampleOf(fresh)->value = 12;
    nextChoice = {dir.File("fresh.SMP")};
    ASSERT_EQ(frame->SaveContainerAs(fresh, true), CMainFrameBase::kSaveAsOther);
    Pump();
    // The new record had no file to go back to: its container gave the file to the new one.
    CContainer* now = Only();
    ASSERT_NE(now, nullptr);
    EXPECT_NE(now, fresh);
    EXPECT_EQ(PathOf(now), dir.File("fresh.SMP"));
    EXPECT_EQ(SampleOf(now)->value, 12);
    EXPECT_FALSE(now->IsNewRecord());
    frame->CloseAllContainers();
    Pump();

    CContainer* saved = SavedSample("kept.SMP");
    ASSERT_NE(saved, nullptr);
    nextChoice = {dir.File("other.SMP")};
    ASSERT_EQ(frame->SaveContainerAs(saved, true), CMainFrameBase::kSaveAsOther);
    Pump();
    ASSERT_EQ(frame->OpenContainers().size(), 2u) << "the caller closes the old container";
    EXPECT_EQ(PathOf(saved), dir.File("kept.SMP")) << "back on its own file";
    EXPECT_FALSE(saved->IsModified());
    // The container opened by the Save As is the last in the list, behind the one it was saved
    // from.
    EXPECT_EQ(PathOf(frame->OpenContainers().back()), dir.File("other.SMP"));
}

TEST_F(SaveAsTest, AnAdditionalOutputTypeIsTheRecordsOwnExport) {
    CContainer* w = SavedSample("x.SMP");
    ASSERT_NE(w, nullptr);
    w->SetModified(true);
    nextChoice = {dir.File("x.XML")};
    EXPECT_EQ(frame->SaveContainerAs(w, true), CMainFrameBase::kSaveAsExport);
    EXPECT_EQ(exported, QStringList{dir.File("x.XML")});
    Pump();
    ASSERT_EQ(frame->OpenContainers().size(), 1u);
    EXPECT_EQ(PathOf(w), dir.File("x.SMP"));
    EXPECT_TRUE(w->IsModified()) << "an export is not a save of the record";
    // The target is still x.XML, so the same route is taken again. An exporter that answers false
    // turns the result from kSaveAsExport into kSaveAsNothing.
    exportWorks = false;
    EXPECT_EQ(frame->SaveContainerAs(w, true), CMainFrameBase::kSaveAsNothing);
}

TEST_F(SaveAsTest, RefusedTargetsWriteNothingAndSayWhy) {
    struct SCase {
        const char* name;
        bool restricted;
        QString target;
        int message;
    };
    // The second case shows the order of the checks: with a restricted account an unknown
    // extension gives the message about rights (3661), and the one about the extension (1406)
    // comes only with full rights. The same target, m.XYZ, is used for both.
    const SCase cases[] = {
        {"no full rights, a method", true, "m.MTH", 3661},
        {"no full rights, an unknown extension", true, "m.XYZ", 3661},
        {"an unknown extension", false, "m.XYZ", 1406},
        {"a folder that does not exist", false, "none/m.SMP", 2647},
    };
    CContainer* w = SavedSample("r.SMP");
    ASSERT_NE(w, nullptr);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.restricted) {
            SetOptionKey(kOptionAccountMode);
        } else {
            ClearOptionKey(kOptionAccountMode);
        }
        // Emptied for each case, so that the count of one below means this refusal said exactly
        // one thing.
        sinks.Sink().m_asked.clear();
        nextChoice = {dir.File(c.target)};
        EXPECT_EQ(frame->SaveContainerAs(w, true), CMainFrameBase::kSaveAsNothing);
        EXPECT_FALSE(QFile::exists(dir.File(c.target)));
        ASSERT_EQ(sinks.Sink().m_asked.size(), 1u);
        const QString name = QFileInfo(c.target).fileName();
        // The texts are built from the same message numbers as the program's, so the test does not
        // depend on their wording. 2647 names the whole path, since the folder is what is wrong;
        // the others name the file alone, and 3661 adds the user.
        const QString expected =
            c.message == 2647 ? UiFormat(2647, {dir.File(c.target)})
            : c.message == 3661
                ? UiFormat(3661, {name, CAccountInfo::Instance().GetUserDisplayName()})
                : UiFormat(c.message, {name});
        EXPECT_EQ(sinks.Sink().m_asked.front().text.ToQString(), expected)
            << Warnings().join('|').toStdString();
    }
    ClearOptionKey(kOptionAccountMode);
    Pump();
    EXPECT_EQ(frame->OpenContainers().size(), 1u);
}

TEST_F(SaveAsTest, TheSelectorOffersEachTypeOnceInTypeOrder) {
    // Registered in another order: the offer follows the file-type numbers.
    CContainer* w = SavedSample("t.SMP");
    ASSERT_NE(w, nullptr);
    CMainFrameBase other(201, nullptr);
    other.InitFrame();
    other.RegisterFileType(300, 302, CStr(u"*.ANC"), false, false);
    other.RegisterFileType(300, 338, CStr(u"*.MTH"), false, true);
    other.RegisterFileType(300, 300, CStr(u"*.SMP"), true, true);
    other.RegisterFileType(300, 725, CStr(u"*.DEG"), false, false);
    SetContainerHost(frame.get());  // the second frame took the containers over
    // SMP 1, MTH 2, ANC 4, XML 28; DEG (8) is neither the sample's nor one of its parts.
    EXPECT_EQ(other.CollectSaveAsTypes(*ShellDocumentOf(w)), (std::vector<int32_t>{1, 2, 4, 28}));
    // An empty choice cancels the Save As, but the selector has received its filters by then. Only
    // their ends are compared, as the titles in front of the patterns are texts of the program.
    nextChoice.clear();
    EXPECT_EQ(frame->SaveContainerAs(w, true), CMainFrameBase::kSaveAsNothing);
    ASSERT_EQ(offered.size(), 4);
    EXPECT_TRUE(offered[0].endsWith("(*.SMP)"));
    EXPECT_TRUE(offered[3].endsWith("(*.XML)"));
}

// The document is built by hand because 725 has neither a factory nor a file type here.
// SaveAsRegistered has to refuse before it opens the selector, which is what the count of zero
// shows; a cancelled selector would have counted one.
TEST_F(SaveAsTest, AnUnregisteredKindIsNotSavedAsAndNothingIsAsked) {
    auto doc = std::make_unique<CRecordDocument>(std::unique_ptr<CCoordSubset>(
        new CValueSubset(&manager, CFileSpec(dir.FileSpec("k.DEG")), 4, 725)));
    CContainer* w = frame->OpenDocumentContainer(std::move(doc));
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(frame->SaveAsRegistered(w, true));
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(sinks.Sink().m_asked.empty());
}

TEST_F(SaveAsTest, FindsTheTypeByExtensionAndFit) {
    CContainer* w = SavedSample("f.SMP");
    ASSERT_NE(w, nullptr);
    const CShellDocument* doc = ShellDocumentOf(w);
    // The lower-case extension matches the registered *.ANC. It fits the sample because 302 is one
    // of its parts, whereas *.MTH below fits although the sample has no part 338.
    EXPECT_EQ(frame->FindFileTypeByExtension(CStr(u"/d/c.anc"), doc).subsetId, 302);
    EXPECT_EQ(frame->FindFileTypeByExtension(CStr(u"/d/c.MTH"), doc).subsetId, 338);
    EXPECT_FALSE(frame->FindFileTypeByExtension(CStr(u"/d/c.DEG"), nullptr).found);
    EXPECT_FALSE(frame->FindFileTypeByExtension(CStr(u"/d/noext"), nullptr).found);
    frame->RegisterFileType(300, 725, CStr(u"*.DEG"), false, false);
    // Without a document the extension alone decides; with one the type must also fit it. The same
    // registered *.DEG is therefore found here and not found for the sample in the next line.
    EXPECT_TRUE(frame->FindFileTypeByExtension(CStr(u"/d/c.DEG"), nullptr).found);
    EXPECT_FALSE(frame->FindFileTypeByExtension(CStr(u"/d/c.DEG"), doc).found)
        << "the sample has no degas part here";
}

// The program's file subsystem with a default sample in the scratch folder.
class CScratchDefaultsHost : public CFileSubsystemHost {
public:
    // Settings, program folder and default sample all lie in the test's scratch folder, so loading
    // the default documents does not touch the user's own files.
    explicit CScratchDefaultsHost(const QString& folder)
        : m_folder(folder), m_settings(CStr::FromQString(folder + "/6573.ini")) {}
    CProfileFile& GetSettings() override { return m_settings; }
    CStr GetProgramFolder() override { return CStr::FromQString(m_folder); }
    CStr GetDefaultSampleSpec() override { return CStr::FromQString(m_folder + "/default.SMP"); }
    // The default document belongs to the manager passed in, the one of the file subsystem, and
    // not to the fixture's manager. It is a CSampleRecord, which the cast in the test of the
    // write-back relies on.
    CCoordSubset* CreateDefaultDocument(CFileManager& fm, const CFileSpec& fileSpec,
                                        int32_t mode) override {
        return new CSampleRecord(&fm, fileSpec, mode);
    }

private:
    QString m_folder;
    CProfileFile m_settings;
};

TEST_F(SaveAsTest, EditDefaultDocumentShowsItOnceAndLeavesItToItsOwner) {
    // The subsystem keeps a pointer to the host, so the host is declared first and goes last. Both
    // are gone when the test body ends, before TearDown destroys the frame; the windows showing
    // the default document have to be closed by then, which the last Close All does.
    CScratchDefaultsHost host(dir.Path());
    CFileSubsystem files(CStr(u"6573"), &host);
    ASSERT_TRUE(files.LoadDefaultDocuments());
    CCoordSubset* def = files.GetDefaultDocument(300);
    ASSERT_NE(def, nullptr);
    frame->OnCommand(kCmdEditDefault);
    Pump();
    CContainer* w = Only();
    ASSERT_NE(w, nullptr);
    // The pointers are compared, not the contents: the window shows the subsystem's own object and
    // no copy. That is also why closing the window must leave the object open.
    EXPECT_EQ(StoreRecordOf(w), def);
    frame->OnCommand(kCmdEditDefault);
    Pump();
    EXPECT_EQ(frame->OpenContainers().size(), 1u) << "the window showing it comes forward";
    frame->OnCommand(kCmdCloseAll);
    Pump();
    EXPECT_TRUE(frame->OpenContainers().empty());
    EXPECT_EQ(files.GetDefaultDocument(300), def);
    EXPECT_TRUE(def->IsOpen()) << "the file subsystem still has its default document";
    // Opened by its name, the default sample's file shows the same default document.
    EXPECT_TRUE(frame->OpenFiles({dir.File("default.SMP")}));
    ASSERT_EQ(frame->OpenContainers().size(), 1u);
    EXPECT_EQ(StoreRecordOf(frame->OpenContainers().front()), def);
    EXPECT_TRUE(frame->IsFileOpen(dir.FileSpec("default.SMP")));
    frame->OnCommand(kCmdCloseAll);
    Pump();
    EXPECT_TRUE(def->IsOpen());
}

// When another window writes the default sample's file, the default document writes itself
// back into it; a save of any other file leaves it alone.
TEST_F(SaveAsTest, ASaveOfTheDefaultSamplesFileMakesTheDefaultDocumentWriteItselfBack) {
    CScratchDefaultsHost host(dir.Path());
    CFileSubsystem files(CStr(u"6573"), &host);
    ASSERT_TRUE(files.LoadDefaultDocuments());
    auto* def = static_cast<CSampleRecord*>(files.GetDefaultDocument(300));
    ASSERT_NE(def, nullptr);
    ASSERT_NE(def->Create(CFileSpec()), 0);
    const auto contents = [this]() {
        QFile f(dir.File("default.SMP"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = contents();
    ASSERT_FALSE(before.isEmpty());
    // Changed in memory alone, so the file can get this value only when the document writes
    // itself. All four bytes are equal, so the mark is found whatever the byte order in the file.
    def->value = 0x5A5A5A5A;
    const QByteArray mark(4, '\x5A');
    CBaseEvtNotify<CSampleBase>::NotifySaved(CFileSpec(dir.FileSpec("other.SMP")),
                                             CFileSpec(dir.FileSpec("other.SMP")));
    EXPECT_EQ(contents(), before) << "another file was saved";
    // Only the second name is the default sample's file here, and that is enough to cause the
    // write-back; the first is a file that does not matter to it. In the call above neither name
    // is, and the file stays as it was.
    CBaseEvtNotify<CSampleBase>::NotifySaved(CFileSpec(dir.FileSpec("copy.SMP")),
                                             CFileSpec(dir.FileSpec("default.SMP")));
    EXPECT_TRUE(contents().contains(mark)) << "written back with what it holds";
}

TEST(NewSampleTypeChoice, ButtonsFollowTheCandidatesAndAClickChooses) {
    TestApp();
    const std::vector<uint16_t> candidates = {300, 625};
    CNewSampleTypeChoice dialog(true, &candidates);
    EXPECT_EQ(dialog.windowTitle(), UiText(2923));
    EXPECT_EQ(dialog.Button(0)->text(), UiText(3104));
    EXPECT_EQ(dialog.Button(1)->text(), UiText(3106));
    EXPECT_TRUE(dialog.Button(2)->isHidden());
    EXPECT_TRUE(dialog.Button(3)->isHidden());
    // exec blocks until the dialog closes, so the click is queued beforehand and runs inside the
    // dialog's own event loop. Without it the test would hang. The picture is a by-product: the
    // test passes or fails without regard to whether it was saved.
    QTimer::singleShot(0, &dialog, [&dialog]() {
        const QString folder = QCoreApplication::applicationDirPath() + "/../screenshots";
        QDir().mkpath(folder);
        dialog.grab().save(folder + "/new_sample_type_choice.png");
        dialog.Button(1)->click();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetChosenFamily(), 625);

    // A dialog that is left without a choice answers family 0, so callers can tell it from a
    // chosen candidate.
    CNewSampleTypeChoice cancelled(false, &candidates);
    QTimer::singleShot(0, &cancelled, [&cancelled]() { cancelled.reject(); });
    EXPECT_EQ(cancelled.exec(), QDialog::Rejected);
    EXPECT_EQ(cancelled.GetChosenFamily(), 0);
}

TEST(NewSampleTypeChoice, MoreCandidatesThanPlacesGetButtonsOfTheirOwn) {
    TestApp();
    // The first four candidates take the places 0 to 3, so 1200, at index 4, is the first that
    // needs a button made for it. OnButton is called directly, without exec, as the choice alone
    // is of interest.
    const std::vector<uint16_t> candidates = {300, 501, 625, 901, 1200};
    CNewSampleTypeChoice dialog(false, &candidates);
    ASSERT_NE(dialog.Button(4), nullptr);
    EXPECT_FALSE(dialog.Button(4)->isHidden());
    dialog.OnButton(4);
    EXPECT_EQ(dialog.GetChosenFamily(), 1200);
}

}  // namespace

// ----- attributes of files not written yet

namespace {

TEST_F(SaveAsTest, ANewDocumentsAttributesAreAnsweredUntilItsFirstSave) {
    // New samples describe themselves in their file's attributes.
    ClearSubsetDocTypes();
    RegisterSubsetDocType(
        300,
        [this](const CFileSpec& f, int32_t mode) -> CCoordSubset* {
            auto* sample = new CSampleRecord(&manager, f, mode);
            // A sample without a root file has nowhere to keep attributes, hence the check. The
            // attribute is set while the document is created, so it is there before any file is.
            if (CSubsetFile* file = sample->GetRootFile()) {
                file->SetAttribute(kAttrDescription, CStr(u"fresh"));
            }
            return sample;
        },
        3);
    const QString path = dir.File("new.SMP");
    const CStr key = CStr::FromQString(path);
    nextChoice = {path};
    frame->OnCommand(kCmdOpen);
    Pump();
    ASSERT_EQ(frame->OpenContainers().size(), 1u);
    ASSERT_FALSE(QFile::exists(path)) << "opening a new name writes nothing";
    EXPECT_EQ(frame->GetNewFileAttribute(key, kAttrDescription).ToQString(), "fresh");
    EXPECT_EQ(manager.GetCachedAttribute(CFileSpec(key), kAttrDescription).ToQString(), "fresh")
        << "the folder's cache asks the frame";
    frame->OnCommand(kCmdSave);
    Pump();
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_TRUE(frame->GetNewFileAttribute(key, kAttrDescription).IsEmpty())
        << "forgotten once written";
}

// Of the two answers for later.SMP the first one stays: a second call for the same name changes
// nothing until the name is forgotten. there.SMP is refused because it exists on disk, even though
// it is empty.
TEST_F(SaveAsTest, PendingAttributesAreKeptOnceAndOnlyForFilesThatDoNotExist) {
    QFile existing(dir.File("there.SMP"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    CFAttrGroup first;
    first.SetAttribute(kAttrDescription, CStr(u"first"));
    CFAttrGroup second;
    second.SetAttribute(kAttrDescription, CStr(u"second"));
    const CStr there = CStr::FromQString(dir.File("there.SMP"));
    const CStr later = CStr::FromQString(dir.File("later.SMP"));
    frame->RememberNewFileAttributes(there, first);
    frame->RememberNewFileAttributes(later, first);
    frame->RememberNewFileAttributes(later, second);
    EXPECT_TRUE(frame->GetNewFileAttribute(there, kAttrDescription).IsEmpty());
    EXPECT_EQ(frame->GetNewFileAttribute(later, kAttrDescription).ToQString(), "first");
    EXPECT_EQ(manager.GetCachedAttribute(CFileSpec(later), kAttrDescription).ToQString(), "first")
        << "the folder's cache answers from the frame";
    frame->ForgetNewFileAttributes(later);
    EXPECT_TRUE(frame->GetNewFileAttribute(later, kAttrDescription).IsEmpty());
}

TEST_F(SaveAsTest, TheSavedFileIsListedUnderTheFamilyOfItsType) {
    CContainer* w = SavedSample("a.SMP");
    ASSERT_NE(w, nullptr);
    nextChoice = {dir.File("b.SMP")};
    EXPECT_EQ(frame->SaveContainerAs(w, false), CMainFrameBase::kSaveAsOther);
    EXPECT_EQ(
        manager.GetCachedAttribute(CFileSpec(CStr::FromQString(dir.File("b.SMP"))), kAttrFamily),
        manager.GetFamilyName(300));
}

}  // namespace

namespace {

// The frame's own document folder is the scratch folder itself, so the expected "data" below it
// can only come from the subsystem's directory table. The empty answer of the selector ends the
// command without opening anything. cleanPath makes the comparison independent of a trailing
// slash.
TEST_F(SaveAsTest, OpenStartsInTheSampleLocation) {
    QDir(dir.Path()).mkpath("data");
    CScratchDefaultsHost host(dir.Path());
    CFileSubsystem files(CStr(u"6573"), &host);
    files.BuildDirectoryTable();
    QString started;
    frame->selectFiles = [&started](const QString&, const QString& folder, const QStringList&,
                                    bool) {
        started = folder;
        return QStringList();
    };
    frame->OnCommand(kCmdOpen);
    EXPECT_EQ(QDir::cleanPath(started), dir.File("data"));
}

}  // namespace

namespace {

// The patterns of a dialog's filters ("Title (*.A *.B)" gives "*.A *.B").
QStringList PatternsOf(const QStringList& filters) {
    QStringList patterns;
    for (const QString& f : filters) {
        // Takes what follows the last opening bracket and drops the closing one: "Title (*.A *.B)"
        // gives "*.A *.B)" and then "*.A *.B". A title with brackets of its own does no harm, but
        // a filter has to end with its closing bracket.
        patterns << f.section(QLatin1Char('('), -1).chopped(1);
    }
    return patterns;
}

TEST_F(SaveAsTest, EveryRegisteredTypeIsOfferedInPlaceOfThePresetsFilter) {
    SFileSelectorSettings settings(3);
    // A pattern that no type has, so that it would be noticed if the preset stayed beside the
    // registered types.
    settings.filter = CStr(u"*.ZZQ");
    CFileSelector selector(settings, dir.Path());
    frame->AddFileTypesTo(selector);
    EXPECT_EQ(PatternsOf(selector.Filters().DialogFilters()),
              (QStringList{"*.SMP", "*.ANC", "*.MTH"}));
}

TEST_F(SaveAsTest, AProblemReportChoosesAmongAllTypesAndOtherServiceFilesByTheirPattern) {
    SServiceFileSelection report;
    report.title = CProblemDiagnosticDlg::kMsgAddFilesTitle;
    report.category = 1;
    report.pattern = CStr(u"*.SMP");
    report.allRegisteredTypes = true;
    nextChoice = {dir.File("a.SMP")};
    const std::vector<CStr> chosen = frame->SelectServiceFiles(report);
    ASSERT_EQ(chosen.size(), 1U);
    EXPECT_EQ(chosen.front().ToQString(), dir.File("a.SMP"));
    // With all types allowed, the first filter joins every registered pattern, then comes one
    // filter for each type, and "*.*" ends the list. The selection's own pattern, *.SMP, is not
    // repeated.
    EXPECT_EQ(PatternsOf(offered),
              (QStringList{"*.SMP *.ANC *.MTH", "*.SMP", "*.ANC", "*.MTH", "*.*"}))
        << offered.join(" | ").toStdString();

    SServiceFileSelection script;
    script.title = 1614;
    script.pattern = CStr(u"*.SCR");
    frame->SelectServiceFiles(script);
    EXPECT_EQ(PatternsOf(offered), QStringList{"*.SCR"});
    // Further patterns follow the selection's own, in order.
    script.morePatterns = {CStr(u"*.SAC"), CStr(u"*.SRO")};
    frame->SelectServiceFiles(script);
    EXPECT_EQ(PatternsOf(offered), (QStringList{"*.SCR", "*.SAC", "*.SRO"}));

    // The title alone does not widen a selection.
    report.allRegisteredTypes = false;
    // Title, category and pattern are those of the first call; only the flag differs, and the
    // offer shrinks to the selection's own pattern.
    frame->SelectServiceFiles(report);
    EXPECT_EQ(PatternsOf(offered), QStringList{"*.SMP"});
}

}  // namespace

namespace {

// A new sample is proposed under the name its sample ID makes, in its own folder when its
// settings keep one that exists; a sample that has a file keeps its name.
TEST_F(SaveAsTest, ANewSampleIsProposedUnderItsIdInItsOwnFolder) {
    // This test needs a sample with a real sample ID part, so it replaces the fixture's factory
    // for 300. The parts are registered before the first such sample is created.
    RegisterSampleParts();
    ClearSubsetDocTypes();
    RegisterSubsetDocType(
        300,
        [this](const CFileSpec& f, int32_t mode) -> CCoordSubset* {
            return new CGasAdsSample(&manager, f, mode);
        },
        3);
    QDir(dir.Path()).mkpath("own");
    struct SCase {
        bool isNew;
        uint16_t ownSettings;
        const char* folder;
        QString expected;
    };
    // The ID is made from "~~~" and sequence 7, which gives "007", and "Run $" then gives "Run
    // 007". The own folder counts when the own settings are on (1) and the folder exists;
    // "missing" is never created, so the second case falls back to the scratch folder. In the last
    // case the record has a file, and its name wins over the ID and the folder.
    const SCase cases[] = {
        {true, 1, "own", dir.File("own/Run 007.SMP")},
        {true, 1, "missing", dir.File("Run 007.SMP")},
        {true, 0, "own", dir.File("Run 007.SMP")},
        {false, 1, "own", dir.File("new.SMP")},
    };
    nextChoice = {dir.File("new.SMP")};
    frame->OnCommand(kCmdOpen);
    Pump();
    CContainer* c = Only();
    ASSERT_NE(c, nullptr);
    auto* sample = dynamic_cast<CGasAdsSample*>(StoreRecordOf(c));
    ASSERT_NE(sample, nullptr);
    auto* ids = dynamic_cast<NewSampleIDControl*>(sample->GetPart(kSubsetSampleIdControl));
    ASSERT_NE(ids, nullptr);
    ids->IdTemplate = CStr(u"~~~");
    ids->NameTemplate = CStr(u"Run $");
    ids->Sequence = 7;
    auto* record = dynamic_cast<CShellContainerRecord*>(c->GetRecord());
    ASSERT_NE(record, nullptr);
    for (const SCase& k : cases) {
        SCOPED_TRACE(k.expected.toStdString());
        // The flag is switched by hand, so one open sample serves all cases without being saved.
        // The sequence is set once, before the loop, and three cases expect 007: proposing a name
        // does not use up a number.
        c->SetNewRecord(k.isNew);
        ids->OwnIdSettings = k.ownSettings;
        ids->Folder = dir.FileSpec(k.folder);
        EXPECT_EQ(frame->ProposeSaveAsFile(record->Document()), k.expected);
    }
    c->SetNewRecord(false);
}

}  // namespace
