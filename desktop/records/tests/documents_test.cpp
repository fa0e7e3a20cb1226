/*
 * Checks how the file manager, the documents on it and the file subsystem work together on real
 * files. WriteValue puts small files on disk through a plain hub, so the manager first meets them
 * when a test opens them, either as a CSubsetFile or as a CDoc holding one integer. Tests then
 * look at the value, the access mode, the open-file count, the last error and the messages in the
 * sink. The later tests drive CFileSubsystem through CHost, with the user's settings in one file
 * and the access settings in system files. The document type registry, the program file manager
 * and the system folders are shared by the whole process, so a test that sets them resets them
 * before it ends.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "desktop/core/app_paths.h"
#include "desktop/records/coord_subset.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/file_subsystem.h"
#include "test_support.h"

using namespace rtest;

namespace {

// A document kind: a root subset holding one integer, stored under its id.
class CDoc : public CCoordSubset {
public:
    // Initialize() is called here and not left to the base class, because virtual calls made from
    // a base constructor would not reach CDoc's overrides. m_id is set before it, since
    // GetSubsetId() returns it.
    CDoc(Hub* hub, const CFileSpec& fileSpec, int32_t mode, uint16_t id = 300)
        : CCoordSubset(hub, fileSpec, mode, false), m_id(id) {
        Initialize();
    }
    // A child names no file of its own; it gets file, path and access mode from its parent.
    CDoc(CCoordSubset* parent, uint16_t id) : CCoordSubset(parent), m_id(id) { Initialize(); }
    uint16_t GetSubsetId() const override { return m_id; }
    // -1 is a value the tests do not write to a file, so it shows that a document is at its
    // defaults and was not loaded.
    void SetDefaults() override { value = -1; }
    // One version byte plus the four bytes of the integer; it must agree with what WriteData puts
    // out.
    uint32_t GetDataSize() const override { return 5; }
    // A result of 0 tells the caller that the integer could not be read in full.
    uint16_t ReadData(CInStream& in) override { return in.Get(value) ? 1 : 0; }
    uint16_t WriteData(COutStream& out) const override {
        out.PutI32(value);
        return 1;
    }
    void RegisterFileTypes() override { AddFileType(1, CStr(u"*.SMP")); }
    // Member initializers run before the constructor body, so this does not overwrite what
    // Initialize() loads.
    int32_t value = -1;

private:
    uint16_t m_id;
};

class DocumentsTest : public ::testing::Test {
protected:
    CFileSpec FileAt(const std::string& name) { return CFileSpec(S(dir.File(name))); }
    // Writes one record per id, with the same value in each. With the default {300} the file suits
    // a plain CDoc; {300, 338} gives a file that two document kinds could claim.
    void WriteValue(const std::string& name, int32_t value, std::vector<uint16_t> ids = {300}) {
        Hub plain;
        // An existing file is opened, not replaced, so calling this twice with one name writes the
        // record into the same file again.
        CSubsetFile f(&plain, FileAt(name), SHubKey{}, kOpenOrCreate);
        for (uint16_t id : ids) {
            CDocLike doc(value, id);
            ASSERT_NE(f.WriteSubset(&doc), 0);
        }
        // Without a record to write, nothing has created the file yet, so it is created explicitly
        // and holds no subset.
        if (ids.empty()) {
            ASSERT_TRUE(f.CreateFile());
        }
    }
    // Has the stored form of a CDoc but no hub, so it can be written without being announced to a
    // document. It serves for writing: ReadData reports success and takes nothing from the stream.
    struct CDocLike : public CFileMMI {
        CDocLike(int32_t v, uint16_t i) : CFileMMI(nullptr), value(v), id(i) {}
        uint16_t GetSubsetId() const override { return id; }
        void SetDefaults() override {}
        uint32_t GetDataSize() const override { return 5; }
        uint16_t ReadData(CInStream&) override { return 1; }
        uint16_t WriteData(COutStream& out) const override {
            out.PutI32(value);
            return 1;
        }
        int32_t value;
        uint16_t id;
    };

    // The manager is destroyed before the sink and the folder. Documents made inside a test are
    // locals and go earlier still, while the manager they refer to is alive.
    CScratchDir dir;
    CRecordingSink sink;
    CFileManager manager{S("6573")};
};

TEST_F(DocumentsTest, SameFileOpenedTwiceSharesOneObject) {
    WriteValue("a.smp", 5);
    CSubsetFile* one =
        manager.OpenFile(nullptr, FileAt("a.smp"), kAccessDocument, false, kOpenOrCreate);
    // Another spelling of the same path: files are matched by the place they name, not by the
    // text, so "/./a.smp" finds the open a.smp.
    CSubsetFile* two = manager.OpenFile(nullptr, CFileSpec(S(dir.Path() + "/./a.smp")),
                                        kAccessDocument, false, kOpenOrCreate);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one, two);
    EXPECT_EQ(one->GetUseCount(), 2);
    // The use count falls from 2 to 1, so the file stays open until the second user closes it too.
    manager.CloseFile(nullptr, one);
    EXPECT_EQ(manager.GetOpenFileCount(), 1u);
    manager.CloseFile(nullptr, two);
    EXPECT_EQ(manager.GetOpenFileCount(), 0u);
}

TEST_F(DocumentsTest, ReadOnlyOpensShareOnlyForReadingModes) {
    WriteValue("r.smp", 5);
    CSubsetFile* ro =
        manager.OpenFile(nullptr, FileAt("r.smp"), kAccessDocument, false, kOpenReadOnly);
    ASSERT_NE(ro, nullptr);
    // These modes get the object already open for reading, even though kOpenOrCreate is passed;
    // the exclusive mode below is refused because the shared object cannot be written.
    for (int32_t mode : {kAccessSharedRead, kAccessEditShared, kAccessNoCache})
        EXPECT_EQ(manager.OpenFile(nullptr, FileAt("r.smp"), mode, false, kOpenOrCreate), ro)
            << mode;
    EXPECT_EQ(manager.OpenFile(nullptr, FileAt("r.smp"), kAccessExclusive, false, kOpenOrCreate),
              nullptr);
    EXPECT_EQ(manager.GetLastError(), kFileErrReadOnly);

    chmod(dir.File("locked.smp").c_str(), 0644);
    WriteValue("locked.smp", 1);
    // Without write permission an ordinary open is refused with kFileErrReadOnly.
    // kOpenReadOnlyShared is the way in that accepts such a file, and the result reports itself as
    // read-only.
    chmod(dir.File("locked.smp").c_str(), 0444);
    EXPECT_EQ(
        manager.OpenFile(nullptr, FileAt("locked.smp"), kAccessDocument, false, kOpenOrCreate),
        nullptr);
    EXPECT_EQ(manager.GetLastError(), kFileErrReadOnly);
    CSubsetFile* shared = manager.OpenFile(nullptr, FileAt("locked.smp"), kAccessDocument, false,
                                           kOpenReadOnlyShared);
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(shared->IsReadOnly());
}

TEST_F(DocumentsTest, CacheFlagNeedsAUsableFolderCache) {
    CBlobRecord member(&manager, 0);
    // The folder "none" is not created, so there is no folder cache to satisfy the flag and the
    // open fails as a whole.
    CFileSpec missing(S(dir.Path() + "/none/a.smp"));
    EXPECT_EQ(manager.OpenFile(&member, missing, kAccessDocument, true, kOpenOrCreate), nullptr);
    EXPECT_TRUE(manager.GetEntries().empty()) << "the member was detached";
}

TEST_F(DocumentsTest, EditorsOfOneFileMeetInTheHub) {
    WriteValue("e.smp", 5);
    CDoc editor(&manager, FileAt("e.smp"), kAccessExclusive);
    ASSERT_TRUE(editor.IsOpen());
    EXPECT_EQ(editor.value, 5);
    EXPECT_TRUE(editor.IsEditable());
    editor.value = 77;  // unsaved

    // The refusal comes from the editor already attached to the manager, not from the file system;
    // the file itself could be opened.
    CDoc second(&manager, FileAt("e.smp"), kAccessExclusive);
    EXPECT_FALSE(second.IsOpen()) << "a second exclusive editor is refused";
    EXPECT_EQ(manager.GetLastError(), kFileErrRefused);

    // The doubled slash again names the same file. The value on disk is still 5, so 77 can come
    // from no other place than the open editor.
    CDoc reader(&manager, CFileSpec(S(dir.Path() + "//e.smp")), kAccessSharedRead);
    ASSERT_TRUE(reader.IsOpen());
    EXPECT_EQ(reader.value, 77) << "the reader gets the editor's unsaved data through the hub";
    EXPECT_FALSE(reader.IsEditable());
}

TEST_F(DocumentsTest, DamagedDocumentIsNotSavedOverItsFile) {
    WriteValue("dmg.smp", 5);
    WriteValue("default.smp", 42);
    // Gives the manager a default file with 42, so that a document wrongly filled from it could be
    // told from one left at -1.
    manager.SetDefaultFile(FileAt("default.smp"), 300);
    auto bytes = ReadAll(dir.File("dmg.smp"));
    // Offset of the record's header in the file. Its id is at +12 and its version byte at +18,
    // here 14570 and 14576; the id is checked first so that the patch cannot hit another byte if
    // the layout moves.
    uint32_t at = 14558;
    ASSERT_EQ(U16At(bytes, at + 12), 300);
    bytes[at + 18] = 0;  // version byte 0: the record cannot be read
    WriteAll(dir.File("dmg.smp"), bytes);

    CDoc doc(&manager, FileAt("dmg.smp"), kAccessExclusive);
    ASSERT_TRUE(doc.IsOpen());
    EXPECT_TRUE(doc.IsDamaged());
    EXPECT_EQ(doc.value, -1) << "at its defaults, not the default file's 42";
    EXPECT_TRUE(sink.HasFileError(kFileErrDamaged));
    doc.value = 1;
    // An empty spec means the document's own file. The byte comparison after it shows that the
    // refusal came before anything was written.
    EXPECT_EQ(doc.Create(CFileSpec()), 0) << "saving over the damaged file is refused";
    EXPECT_EQ(ReadAll(dir.File("dmg.smp")), bytes);
    EXPECT_NE(doc.Create(FileAt("rescued.smp")), 0) << "saving elsewhere is allowed";
}

TEST_F(DocumentsTest, ChildrenReachTheFileThroughTheirRoot) {
    // The file holds record 301 but none with the root's id 300; the root still opens and the
    // child finds its data.
    WriteValue("c.smp", 5, {301});
    CDoc root(&manager, FileAt("c.smp"), kAccessExclusive);
    // Declared after the root and so destroyed before it; a child must not outlive the parent it
    // asks for its file.
    CDoc child(&root, 301);
    EXPECT_EQ(child.GetRootFile(), root.GetRootFile());
    EXPECT_EQ(child.GetAccessMode(), kAccessExclusive);
    EXPECT_EQ(child.GetFileSpec().GetFullPath(), root.GetFileSpec().GetFullPath());
    EXPECT_EQ(root.FindChild(301), &child);
    EXPECT_EQ(root.FindChild(999), nullptr);
    EXPECT_TRUE(child.IsOpen());
}

TEST_F(DocumentsTest, CreateIntoNewFileKeepsModeRules) {
    WriteValue("src.smp", 5);
    {
        // The inner scopes close each document before the next one opens src.smp, so no editor is
        // left in the hub to refuse it.
        CDoc doc(&manager, FileAt("src.smp"), kAccessEditShared);
        doc.value = 9;
        EXPECT_NE(doc.Create(FileAt("new.smp")), 0);
        EXPECT_EQ(doc.GetAccessMode(), kAccessExclusive) << "mode 9 becomes 4 in the new file";
        EXPECT_TRUE(doc.GetFileSpec().IsEqual(FileAt("new.smp")));
    }
    {
        // The counterpart: this mode is kept when the document moves to a new file, and Flush()
        // then returns 0 without saving.
        CDoc doc(&manager, FileAt("src.smp"), kAccessEdit);
        EXPECT_NE(doc.Create(FileAt("new2.smp")), 0);
        EXPECT_EQ(doc.GetAccessMode(), kAccessEdit);
        EXPECT_EQ(doc.Flush(), 0) << "only mode 4 flushes";
    }
    // The document that wrote new.smp is gone, so the 9 is read from disk and not from an editor
    // in the hub.
    CDoc check(&manager, FileAt("new.smp"), kAccessSharedRead);
    EXPECT_EQ(check.value, 9);
}

// A record that names itself when it is saved, as conditions and adsorptives do: it writes its
// family and commits the file's attributes.
class CNamingDoc : public CDoc {
public:
    using CDoc::CDoc;
    // The record is written by the base class first and the attributes are committed after it.
    // Children share the root's file, so a document with a parent leaves the attributes alone, and
    // a null file is passed over. The result is that of the record.
    uint16_t SaveToFile(CSubsetFile* file) override {
        const uint16_t ok = CDoc::SaveToFile(file);
        if (file && !GetParent()) {
            file->SetAttribute(kAttrFamily, S("6573"));
            file->Commit();
        }
        return ok;
    }
};

TEST_F(DocumentsTest, SaveAsKeepsTheOriginFamilyOfARecordThatNamesItself) {
    WriteValue("first.anc", 3);
    {
        Hub plain;
        // The origin family is deliberately different from the family, and the block closes the
        // file before the manager opens it.
        CSubsetFile f(&plain, FileAt("first.anc"), SHubKey{}, kOpenOrCreate);
        f.SetAttribute(kAttrFamily, S("6573"));
        f.SetAttribute(kAttrOriginFamily, S("Tessaro"));
        f.Commit();
    }
    {
        CNamingDoc doc(&manager, FileAt("first.anc"), kAccessExclusive);
        ASSERT_TRUE(doc.IsOpen());
        // Saving the copy runs CNamingDoc::SaveToFile, which sets the family and commits. That
        // commit must not put 6573 in place of the origin family carried over from first.anc.
        ASSERT_NE(doc.CreateFile(FileAt("copy.anc"), false), 0);
    }
    // Read through a plain hub, so the attributes come from the file on disk and not from an
    // object the manager holds.
    Hub plain;
    CSubsetFile copy(&plain, FileAt("copy.anc"), SHubKey{}, kOpenReadOnly);
    EXPECT_EQ(copy.GetAttribute(kAttrOriginFamily).ToUtf8(), "Tessaro");
    EXPECT_EQ(copy.GetAttribute(kAttrFamily).ToUtf8(), "6573");
}

// A file that had no family (an older or damaged one) gets one from the record that names
// itself when it is written; what was written then opens and saves without a change to any
// attribute, whether it was written as a copy (Save As) or in place (Save).
TEST_F(DocumentsTest, AWrittenFileOpensAndSavesWithTheSameAttributes) {
    // Returns number and text pairs by value, because the attribute group belongs to the file that
    // closes on return. The order counts in the comparison as well.
    auto attributes = [&](const std::string& name) {
        Hub plain;
        CSubsetFile f(&plain, FileAt(name), SHubKey{}, kOpenReadOnly);
        std::vector<std::pair<uint16_t, std::string>> out;
        for (const SFileAttrFilter& a : f.GetAttributeGroup().GetAll())
            out.emplace_back(a.m_number, a.m_text.ToUtf8());
        return out;
    };
    // The copy comes first: it leaves bare.anc without a family, so the second round can start
    // from the same bare file. Saving in place gives bare.anc a family and would spoil the source
    // for a copy made afterwards.
    for (const bool asCopy : {true, false}) {
        SCOPED_TRACE(asCopy ? "saved as a copy" : "saved in place");
        WriteValue("bare.anc", 3);
        // There is no copy to remove in the first round, so the result is ignored.
        std::remove(dir.File("copy.anc").c_str());
        const std::string written = asCopy ? "copy.anc" : "bare.anc";
        {
            CNamingDoc doc(&manager, FileAt("bare.anc"), kAccessExclusive);
            ASSERT_TRUE(doc.IsOpen());
            ASSERT_NE(doc.CreateFile(asCopy ? FileAt("copy.anc") : CFileSpec(), false), 0);
        }
        // Taken after the document has closed, so that it includes whatever is written on closing.
        const auto before = attributes(written);
        {
            CNamingDoc doc(&manager, FileAt(written), kAccessExclusive);
            ASSERT_TRUE(doc.IsOpen());
            EXPECT_EQ(doc.value, 3);
            // Saves in place with nothing changed; the attributes must come out the same in
            // number, text and order.
            ASSERT_NE(doc.CreateFile(CFileSpec(), false), 0);
        }
        EXPECT_EQ(attributes(written), before);
    }
}

TEST_F(DocumentsTest, OpenFromAnotherFileKeepsOwnFamily) {
    WriteValue("own.smp", 1);
    WriteValue("other.smp", 2);
    CDoc doc(&manager, FileAt("own.smp"), kAccessExclusive);
    doc.GetRootFile()->SetAttribute(kAttrFamily, S("6573"));
    // Opening with another file's spec loads that file's record into the document but keeps the
    // document's own root file, so the family set above stays and a later save goes to own.smp.
    ASSERT_NE(doc.Open(FileAt("other.smp"), kAccessSharedRead), 0);
    EXPECT_EQ(doc.value, 2);
    EXPECT_EQ(doc.GetRootFile()->GetAttribute(kAttrFamily).ToUtf8(), "6573");
    EXPECT_EQ(manager.GetOpenFileCount(), 1u) << "the other file was closed again";
    doc.value = 50;
    // An empty spec reads the own file again, which throws away the unsaved 50 and brings back the
    // stored 1.
    ASSERT_NE(doc.Open(CFileSpec(), kAccessSharedRead), 0);
    EXPECT_EQ(doc.value, 1) << "the own file reloads";
}

TEST_F(DocumentsTest, DocumentTypeRegistryChoosesByRank) {
    ClearSubsetDocTypes();
    SetProgramFileManager(&manager);
    std::vector<uint16_t> made;
    auto factory = [&](uint16_t id) {
        // The id is captured by value because it is a parameter of the outer lambda and ends with
        // that call; the list and the manager are reached by reference.
        return [&, id](const CFileSpec& fileSpec, int32_t) -> CCoordSubset* {
            made.push_back(id);
            return new CDoc(&manager, fileSpec, kAccessSharedRead, id);
        };
    };
    // The last argument is the rank, and the highest rank among the ids in a file wins: {300, 338}
    // compares 3 with 4 and gives 338, while {302, 304} compares 2 with 1 and gives 302. A file
    // holding just 500 matches no registered kind and opens nothing.
    RegisterSubsetDocType(300, factory(300), 3);
    RegisterSubsetDocType(302, factory(302), 2);
    RegisterSubsetDocType(304, factory(304), 1);
    RegisterSubsetDocType(338, factory(338), 4);
    // The first registration of an id stands. If this one replaced it, the {300, 302} case would
    // record 999 or pick 302.
    RegisterSubsetDocType(300, factory(999), 1);  // ignored
    struct SCase {
        std::vector<uint16_t> ids;
        int chosen;
    } cases[] = {{{300, 338}, 338}, {{300, 302}, 300}, {{302, 304}, 302}, {{500}, -1}};
    int n = 0;
    for (const auto& c : cases) {
        std::string name = "t" + std::to_string(n++) + ".smp";
        WriteValue(name, 1, c.ids);
        made.clear();
        std::unique_ptr<CCoordSubset> doc(OpenSubsetDocument(FileAt(name), 0, true));
        if (c.chosen < 0) {
            EXPECT_EQ(doc, nullptr);
        } else {
            // One entry means that just the chosen factory ran, with no trial documents made for
            // the other ids.
            ASSERT_EQ(made.size(), 1u);
            EXPECT_EQ(made[0], c.chosen);
        }
    }
    manager.AddFamilyName(300, S("Sample family"));
    std::unique_ptr<CCoordSubset> fresh(CreateSubsetDocument(300, FileAt("fresh.smp"), 0, true));
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(fresh->GetRootFile(), nullptr);
    EXPECT_EQ(fresh->GetRootFile()->GetAttribute(kAttrOriginFamily).ToUtf8(), "Sample family")
        << "a new file records the family of its kind";
    // Ends the document and frees its file before the next case; the warnings are cleared so that
    // the count below covers that case alone.
    fresh.reset();
    sink.warnings.clear();
    // A failed creation still returns a document, which the caller owns; failure shows in IsOpen()
    // and not in a null pointer.
    std::unique_ptr<CCoordSubset> nowhere(
        CreateSubsetDocument(300, CFileSpec(S(dir.Path() + "/missing/x.smp")), 0, true));
    ASSERT_NE(nowhere, nullptr);
    EXPECT_FALSE(nowhere->IsOpen());
    EXPECT_EQ(sink.warnings.size(), 1u) << "the missing folder is reported";

    // t0.smp is the file with both 300 and 338. Compatibility runs one way: the 300 document
    // accepts 338, but the 338 document does not accept 300.
    CDoc sample(&manager, FileAt("t0.smp"), kAccessSharedRead, 300);
    EXPECT_TRUE(sample.IsCompatibleType(338));
    CDoc method(&manager, FileAt("t0.smp"), kAccessSharedRead, 338);
    EXPECT_FALSE(method.IsCompatibleType(300));
    // The registered factories refer to the local list and to this fixture's manager, so they must
    // be gone before either of them is.
    ClearSubsetDocTypes();
    SetProgramFileManager(nullptr);
}

TEST_F(DocumentsTest, FamilyNamesAndDefaultFiles) {
    // With no name registered for an id, the manager answers with the name it was constructed
    // with.
    EXPECT_EQ(manager.GetFamilyName(320).ToUtf8(), "6573");
    manager.AddFamilyName(320, S("Other"));
    manager.AddFamilyName(320, S("6573"));
    EXPECT_EQ(manager.GetFamilyName(320).ToUtf8(), "6573") << "the program's own name goes first";
    EXPECT_TRUE(manager.IsAcceptedFamily(S("Other")));
    EXPECT_FALSE(manager.IsAcceptedFamily(S("Unknown")));
    // Acceptance depends on the manager's own name: under this one even a family nobody registered
    // is accepted, while the fixture's manager refuses it.
    CFileManager platform(S("Tessaro"));
    EXPECT_TRUE(platform.IsAcceptedFamily(S("Unknown")));

    WriteValue("default.smp", 42);
    manager.SetDefaultFile(FileAt("default.smp"), 300);
    EXPECT_TRUE(manager.IsDefaultFile(FileAt("default.smp")));
    // Opening the default file again must not add a second open file, so the count stays at 1.
    manager.OpenDefaultFile(300);
    EXPECT_EQ(manager.GetOpenFileCount(), 1u) << "the first default file was closed";

    WriteValue("empty.smp", 1, {});
    // new-doc.smp does not exist yet, so there is no record to load and the default file supplies
    // 42 in place of -1.
    CDoc fromDefault(&manager, FileAt("new-doc.smp"), kAccessExclusive, 300);
    EXPECT_EQ(fromDefault.value, 42) << "a new file starts from the default file's data";
}

TEST_F(DocumentsTest, DefaultFileBecomesCurrentAfterAnEarlierRefusedOpen) {
    // An earlier open refused with 13 leaves that code behind (a success never clears it); the
    // default file that opens fine must still serve new documents.
    WriteValue("locked.smp", 1);
    chmod(dir.File("locked.smp").c_str(), 0444);
    EXPECT_EQ(
        manager.OpenFile(nullptr, FileAt("locked.smp"), kAccessDocument, false, kOpenReadOnly),
        nullptr);
    ASSERT_EQ(manager.GetLastError(), kFileErrReadOnly);

    WriteValue("default.smp", 42);
    // Success has to be judged by the open itself: the last error still holds the code of the
    // refused file at this point.
    manager.SetDefaultFile(FileAt("default.smp"), 300);
    CDoc fromDefault(&manager, FileAt("new-doc.smp"), kAccessExclusive, 300);
    EXPECT_EQ(fromDefault.value, 42) << "a new file starts from the default file's data";
    EXPECT_EQ(manager.GetLastError(), kFileErrReadOnly) << "a success leaves the last error";

    // A default file refused with 13 of its own does not become current.
    manager.SetDefaultFile(FileAt("locked.smp"), 300);
    CDoc withoutDefault(&manager, FileAt("other-doc.smp"), kAccessExclusive, 300);
    EXPECT_EQ(withoutDefault.value, -1) << "no default file: the document keeps its defaults";
}

// A host that plays the program around the subsystem. It notes the mode of each password dialog
// and answers with acceptPassword, which refuses until a test changes it.
class CHost : public CFileSubsystemHost {
public:
    explicit CHost(const std::string& folder) : folder(folder), settings(S(folder + "/6573.ini")) {}
    CProfileFile& GetSettings() override { return settings; }
    CStr GetProgramFolder() override { return S(folder); }
    CStr GetDefaultSampleSpec() override { return S(folder + "/data/default.smp"); }
    bool RunPasswordDialog(int mode) override {
        dialogs.push_back(mode);
        return acceptPassword;
    }
    CCoordSubset* CreateDefaultDocument(CFileManager& fm, const CFileSpec& fileSpec,
                                        int32_t mode) override {
        // Uses CDoc's default id, which is why the general default document is also found under
        // 300.
        return new CDoc(&fm, fileSpec, mode);
    }
    std::string folder;
    CProfileFile settings;
    std::vector<int> dialogs;
    bool acceptPassword = false;
};

// The system-wide settings file of a scratch configuration folder, searched instead of
// XDG_CONFIG_DIRS while the object lives.
class CSystemSettings {
public:
    // The file is <folder>/<program>/<program>.INI. The directory is created in the body, before
    // anything can be written to the file.
    explicit CSystemSettings(const std::string& folder)
        : m_file(S(folder + "/" + GetProgramName().ToUtf8() + "/" + GetProgramName().ToUtf8() +
                   ".INI")) {
        std::filesystem::create_directories(folder + "/" + GetProgramName().ToUtf8());
        SetSystemConfigFolders({folder});
    }
    // The reset covers the whole process, so two of these objects must not overlap: the first to
    // end would take away the folders of the other.
    ~CSystemSettings() { ResetSystemConfigFolders(); }
    CProfileFile& File() { return m_file; }

private:
    CProfileFile m_file;
};

TEST_F(DocumentsTest, FileSubsystemLocationsAndSettings) {
    std::filesystem::create_directories(dir.File("data"));
    CHost host(dir.Path());
    CSystemSettings system(dir.File("etc"));
    // These values test the reading rules: ExportDest 4 and UserType 2 are not accepted and become
    // 0, RestrictUser -1 counts as 1, and the sort column "3x" is read as 3.
    host.settings.WriteString(S("private"), S("ExportDest"), S("4"));
    system.File().WriteString(S("private"), S("UserType"), S("2"));
    system.File().WriteString(S("private"), S("RestrictUser"), S("-1"));
    host.settings.WriteString(S("MethodDirectoryInfo"), S("Directory"), S(dir.Path() + "/data"));
    host.settings.WriteString(S("MethodDirectoryInfo"), S("SortColumn"), S("3x"));
    {
        // The inner scope ends the subsystem, because its destructor writes the settings that are
        // checked afterwards.
        CFileSubsystem files(S("6573"), &host);
        files.BuildDirectoryTable();
        EXPECT_EQ(files.m_exportDest, 0);
        EXPECT_EQ(files.m_userType, 0);
        EXPECT_EQ(files.m_restricted, 1);
        // The location comes back with a closing slash, although the folder was written to the
        // settings without one.
        EXPECT_EQ(files.GetDirectoryInfo(1).GetBrowseLocation().ToUtf8(), dir.Path() + "/data/");
        EXPECT_EQ(files.GetDirectoryInfo(2).m_sortColumn, 3);
        EXPECT_EQ(files.GetDirectoryInfo(3).GetBrowseLocation().ToUtf8(), dir.Path() + "/")
            << "a missing folder falls back to the program folder";
        EXPECT_FALSE(sink.warnings.empty());
        // An index outside the table gives an entry with an empty key instead of failing, and so
        // does a type without a directory, such as 3 or 9 below. Callers can test the key.
        EXPECT_TRUE(files.GetDirectoryInfo(0).m_key.IsEmpty());
        EXPECT_TRUE(files.GetDirectoryInfo(21).m_key.IsEmpty());
        EXPECT_EQ(files.GetDirectoryInfoForType(52).m_key.ToUtf8(), "MassSpecDirectoryInfo");
        EXPECT_EQ(files.GetDirectoryInfoForType(25).m_key.ToUtf8(), "StartDirectoryInfo");
        EXPECT_TRUE(files.GetDirectoryInfoForType(3).m_key.IsEmpty());
        EXPECT_EQ(files.GetTypeDirectoryInfo(5).m_key.ToUtf8(), "SampleDirectoryInfo");
        EXPECT_TRUE(files.GetTypeDirectoryInfo(9).m_key.IsEmpty());
        EXPECT_EQ(files.GetDirectoryInfo(11).m_key.ToUtf8(), "ReferenceDirectoryInfo");

        // Restricted: commands that need the password change nothing without it.
        files.OnUserTypeCommand(1092);
        EXPECT_EQ(host.dialogs, std::vector<int>{1});
        EXPECT_EQ(files.m_userType, 0);
        files.OnUserTypeCommand(1093);
        EXPECT_EQ(host.dialogs.size(), 1u) << "already restricted: no dialog";
        host.acceptPassword = true;
        // With the password accepted, this one command both sets the user type to 1 and lifts the
        // restriction.
        files.OnUserTypeCommand(1095);
        EXPECT_EQ(files.m_userType, 1);
        EXPECT_EQ(files.m_restricted, 0);
        EXPECT_TRUE(files.IsMenuChecked(1095));

        // The data folder was made at the start of the test but default.smp was not, so loading
        // has to create it.
        ASSERT_TRUE(files.LoadDefaultDocuments());
        EXPECT_TRUE(std::filesystem::exists(dir.File("data/default.smp"))) << "created at start-up";
        CCoordSubset* def = files.GetDefaultDocument(0);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(files.GetDefaultDocument(300), def);
        // The lookup in the other direction, from a file to the id its default document is
        // registered under.
        EXPECT_EQ(files.FindDefaultDocumentId(CFileSpec(S(dir.File("data/default.smp")))), 300);
        EXPECT_TRUE(def->IsDefaultDocument());
    }
    int32_t v = 0;
    // -5 is returned when the entry is absent and is not a value in use here, so it tells a
    // missing entry from a stored 0 or 1.
    system.File().ReadInt(S("private"), S("UserType"), v, -5);
    EXPECT_EQ(v, 1) << "the administrator's settings are written back at exit";
    host.settings.ReadInt(S("private"), S("UserType"), v, -5);
    EXPECT_EQ(v, -5) << "the user's own file does not hold the access settings";
    CStr folder;
    host.settings.ReadString(S("SampleDirectoryInfo"), S("Directory"), folder, 1000, CStr());
    EXPECT_EQ(folder.ToUtf8(), dir.Path() + "/data/");
}

TEST_F(DocumentsTest, DefaultDocumentThatDoesNotOpenEndsStartUpWithoutLeaks) {
    // The second default document lies in a folder that does not exist: start-up fails, the
    // first stays registered, the second is deleted (the leak check of the test build sees it).
    class CFailingHost : public CHost {
    public:
        using CHost::CHost;
        CCoordSubset* CreateNextDefaultDocument(CFileManager& fm, const CFileSpec&,
                                                int32_t mode) override {
            // The first call finds made at 0 and returns a document whose folder does not exist;
            // later calls return null, which means there are no more default documents.
            if (made++) return nullptr;
            return new CDoc(&fm, CFileSpec(S(folder + "/missing/other.smp")), mode, 338);
        }
        int made = 0;
    };
    std::filesystem::create_directories(dir.File("data"));
    CFailingHost host(dir.Path());
    CFileSubsystem files(S("6573"), &host);
    files.BuildDirectoryTable();
    EXPECT_FALSE(files.LoadDefaultDocuments());
    CCoordSubset* first = files.GetDefaultDocument(300);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(files.GetDefaultDocument(0), first) << "the general default stays";
    // An id without a default document of its own gets the general one, so finding the first
    // document here shows that 338 was not registered.
    EXPECT_EQ(files.GetDefaultDocument(338), first) << "nothing registered for the failed one";
    // Keeps the destructor from writing the settings back.
    files.SetInitialised(false);
}

TEST_F(DocumentsTest, RestrictedModeComesFromTheSystemSettingsOnly) {
    CHost host(dir.Path());
    // The user's own file says unrestricted and advanced: it does not count.
    host.settings.WriteString(S("private"), S("RestrictUser"), S("0"));
    host.settings.WriteString(S("private"), S("UserType"), S("1"));
    {
        // Makes the folder but no settings file in it, so the access settings have no source other
        // than the built-in defaults.
        CSystemSettings none(dir.File("empty-etc"));
        CFileSubsystem files(S("6573"), &host);
        files.BuildDirectoryTable();
        EXPECT_EQ(files.m_restricted, 0) << "no system file: the defaults";
        EXPECT_EQ(files.m_userType, 0) << "the user's UserType is not read";
        files.SetInitialised(false);  // nothing written back
    }
    // Created after the previous object has ended; that object's reset would otherwise remove this
    // folder from the search.
    CSystemSettings system(dir.File("etc"));
    system.File().WriteInt(S("private"), S("RestrictUser"), 1);
    {
        CFileSubsystem files(S("6573"), &host);
        files.BuildDirectoryTable();
        EXPECT_EQ(files.m_restricted, 1);
        EXPECT_EQ(files.m_userType, 0);
        EXPECT_TRUE(files.IsMenuChecked(1093));
        // Lifting the restriction takes the password, and goes to the administrator's file.
        files.OnUserTypeCommand(1094);
        EXPECT_EQ(files.m_restricted, 1) << "password refused";
        host.acceptPassword = true;
        files.OnUserTypeCommand(1095);
        EXPECT_EQ(files.m_restricted, 0);
        int32_t v = -5;
        // Read while the subsystem still exists: the lifted restriction is written as soon as the
        // command succeeds, not at exit.
        system.File().ReadInt(S("private"), S("RestrictUser"), v, -5);
        EXPECT_EQ(v, 0);
        files.SetInitialised(false);
    }
    CStr text;
    // The fallback "absent" would show up if the entry had been removed from the user's file.
    host.settings.ReadString(S("private"), S("RestrictUser"), text, 10, S("absent"));
    EXPECT_EQ(text.ToUtf8(), "0") << "the user's file is left as it was";
}

TEST_F(DocumentsTest, AnySystemFileRestrictsAndTheFirstGivesTheUserType) {
    const std::string name = GetProgramName().ToUtf8();
    std::vector<std::string> folders;
    // Three folders in search order, of which c gets no settings file and must be passed over.
    for (const char* f : {"a", "b", "c"}) {
        folders.push_back(dir.File(f));
        std::filesystem::create_directories(dir.File(f) + "/" + name);
    }
    CProfileFile a(S(folders[0] + "/" + name + "/" + name + ".INI"));
    CProfileFile b(S(folders[1] + "/" + name + "/" + name + ".INI"));
    // The two settings combine differently. a holds UserType 1 and RestrictUser 0, b holds 0 and
    // 1: the user type comes from a, the first file, while the 1 in b is enough to restrict.
    a.WriteInt(S("private"), S("UserType"), 1);
    a.WriteInt(S("private"), S("RestrictUser"), 0);
    b.WriteInt(S("private"), S("UserType"), 0);
    b.WriteInt(S("private"), S("RestrictUser"), 1);
    SetSystemConfigFolders(folders);
    CHost host(dir.Path());
    {
        CFileSubsystem files(S("6573"), &host);
        // Reads just the access settings; no directory table is needed for this check.
        files.LoadAccessSettings();
        EXPECT_EQ(files.m_restricted, 1) << "a folder searched first cannot lift a restriction";
        EXPECT_EQ(files.m_userType, 1);
    }
    ResetSystemConfigFolders();
}

TEST(FileSubsystemPaths, OnlyAdministratorFilesCountOutsideTests) {
    CScratchDir dir;
    const std::string name = GetProgramName().ToUtf8();
    const std::string folder = dir.File("xdg");
    std::filesystem::create_directories(folder + "/" + name);
    const std::string path = folder + "/" + name + "/" + name + ".INI";
    { std::ofstream(path) << "[private]\nRestrictUser=0\n"; }
    // Drops folders set by a test, so that the search goes by XDG_CONFIG_DIRS again.
    ResetSystemConfigFolders();
    const char* old = std::getenv("XDG_CONFIG_DIRS");
    // Copied because setenv may invalidate the pointer from getenv; after that, old serves just to
    // tell whether the variable was set.
    const std::string saved = old ? old : "";
    // A relative entry stands in front of the real folder, so the search also has to get past it
    // to reach the absolute one.
    setenv("XDG_CONFIG_DIRS", ("relative:" + folder).c_str(), 1);
    auto found = [&]() {
        for (const CStr& f : GetSystemSettingsFiles())
            if (f.ToUtf8() == path) return true;
        return false;
    };
    // The mode is set explicitly because the one given at creation depends on the umask. Write
    // permission for others rules the file out whoever owns it.
    chmod(path.c_str(), 0666);
    EXPECT_FALSE(IsAdministratorFile(path)) << "others may write it";
    EXPECT_FALSE(found());
    chmod(path.c_str(), 0644);
    // A file this test made is the administrator's only when the test runs as the superuser.
    EXPECT_EQ(IsAdministratorFile(path), geteuid() == 0);
    EXPECT_EQ(found(), geteuid() == 0);
    // A variable that was not set is removed again, not left behind as an empty string.
    if (old)
        setenv("XDG_CONFIG_DIRS", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_DIRS");
}

}  // namespace
