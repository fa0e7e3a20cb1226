/*
 * Pins down how CFileSpec splits a path into directory, stem and extension, puts it back together
 * and answers questions about the disk. Some tests work on text alone; others create files in a
 * scratch folder and ask again after each change. The record test feeds both stored forms to Read
 * and saves the result again. Backslashes run through all of it: Windows forms are converted,
 * while elsewhere a backslash belongs to the name.
 */
#include "desktop/records/file_spec.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>

#include "test_support.h"

using namespace rtest;

namespace {

// A drive or a leading backslash marks a Windows path, and then the drive goes and backslashes
// turn into slashes: "C:\data\file.smp" gives "/data/" and "file". "sub\x.smp" has neither mark,
// so all of "sub\x" is the stem. Blanks around the path are cut off.
TEST(FileSpec, PartsOfPaths) {
    struct SCase {
        const char* path;
        const char* directory;
        const char* stem;
        const char* extension;
        const char* full;
    } cases[] = {
        {"/data/file.smp", "/data/", "file", ".smp", "/data/file.smp"},
        {"/data//sub/file.smp", "/data/sub/", "file", ".smp", "/data/sub/file.smp"},
        {"/", "/", "", "", "/"},
        {"file.smp", "", "file", ".smp", "file.smp"},
        {"  /a/.profile ", "/a/", "", ".profile", "/a/.profile"},
        {"/a/x.svt-941", "/a/", "x", ".svt-941", "/a/x.svt-941"},
        {"C:\\data\\file.smp", "/data/", "file", ".smp", "/data/file.smp"},
        {"\\\\server\\share\\x.smp", "/server/share/", "x", ".smp", "/server/share/x.smp"},
        // Elsewhere a backslash is a character of the name.
        {"sub\\x.smp", "", "sub\\x", ".smp", "sub\\x.smp"},
        {"/data/odd\\name.smp", "/data/", "odd\\name", ".smp", "/data/odd\\name.smp"},
        {"/da\\ta/x.smp", "/da\\ta/", "x", ".smp", "/da\\ta/x.smp"},
        {"/data/README", "/data/", "README", "", "/data/README"},
        // A name ending in a dot has no extension and keeps its dot.
        {"/data/ref .", "/data/", "ref .", "", "/data/ref ."},
        {"...", "", "...", "", "..."},
        {"./....", "./", "....", "", "./...."},
    };
    for (const auto& c : cases) {
        CFileSpec s(S(c.path));
        EXPECT_EQ(s.GetDirectory().ToUtf8(), c.directory) << c.path;
        EXPECT_EQ(s.GetStem().ToUtf8(), c.stem) << c.path;
        EXPECT_EQ(s.GetExtension().ToUtf8(), c.extension) << c.path;
        EXPECT_EQ(s.GetFullPath().ToUtf8(), c.full) << c.path;
        EXPECT_EQ(s.GetFolder().ToUtf8(), c.directory) << c.path;
        // Holds for the "C:" row too: the drive letter is dropped, not kept apart.
        EXPECT_TRUE(s.GetDrive().IsEmpty());
    }
}

TEST(FileSpec, SettersNormaliseTheirOwnText) {
    CFileSpec s(S("/data/x.smp"));
    for (const char* ext : {"smp", ".smp"}) {
        s.SetExtension(S(ext));
        EXPECT_EQ(s.GetExtension().ToUtf8(), ".smp");
    }
    s.SetExtension(S("."));
    EXPECT_TRUE(s.GetExtension().IsEmpty());
    s.SetFileName(S("y.mth"));
    EXPECT_EQ(s.GetFullPath().ToUtf8(), "/data/y.mth");
    // Only "/other/" is taken from the mask; were "*.smp" taken too, y.mth would be lost.
    s.SetDirectory(S("/other/*.smp"));
    EXPECT_EQ(s.GetFullPath().ToUtf8(), "/other/y.mth") << "a mask keeps the file name";
    CFileSpec mask(S("/data/*.smp"));
    EXPECT_TRUE(mask.HasWildcards());
    EXPECT_FALSE(mask.FileExists());
    EXPECT_FALSE(mask.IsFullPath());
    EXPECT_FALSE(CFileSpec(S("/data/README")).IsFullPath());
}

TEST(FileSpec, ResolveRelativeAgainstABase) {
    CFileSpec base(S("/a/b/c/y.smp"));
    struct SCase {
        const char* rel;
        const char* full;
    } cases[] = {
        {"../x.smp", "/a/b/x.smp"},
        {"../../x.smp", "/a/x.smp"},
        {"./sub/x.smp", "/a/b/c/sub/x.smp"},
        {"x.smp", "/a/b/c/x.smp"},
        {"", "/a/b/c/y.smp"},
        {"..\\x.smp", "/a/b/c/..\\x.smp"},
    };
    for (const auto& c : cases) {
        CFileSpec s(S(c.rel));
        // Each "../" takes one folder off the base's directory "/a/b/c/", so "../../x.smp" loses c
        // and b. An empty path takes over the whole base, file name included. In "..\x.smp" the
        // backslash is part of the name, so nothing is climbed.
        s.ResolveRelative(base);
        EXPECT_EQ(s.GetFullPath().ToUtf8(), c.full) << c.rel;
    }
}

// Which names pass FileExists: a file with or without an extension (the calibration's backup
// "<serial>LAST" has none), never a folder named without its trailing slash, a missing name or
// a mask.
TEST(FileSpec, FileExistsForNamesWithAndWithoutExtension) {
    CScratchDir dir;
    WriteAll(dir.File("DEMO1LAST"), {1});
    WriteAll(dir.File("x.cal"), {1});
    // Without a trailing slash "sub" parses as a file name, so only a look at the disk can tell
    // that it is a folder.
    std::filesystem::create_directories(dir.File("sub"));
    const struct {
        const char* name;
        bool exists;
    } cases[] = {
        {"DEMO1LAST", true}, {"x.cal", true}, {"sub", false}, {"MISSING", false}, {"DEMO1*", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFileSpec(S(dir.File(c.name))).FileExists(), c.exists) << c.name;
    CFileSpec backup(S(dir.File("DEMO1LAST")));
    EXPECT_TRUE(backup.RemoveFile()) << "a file that exists can be removed";
    EXPECT_FALSE(backup.FileExists());
}

TEST(FileSpec, ComparisonsAndPatterns) {
    EXPECT_FALSE(CFileSpec(S("/d/X.SMP")).IsEqual(CFileSpec(S("/d/x.smp")))) << "case-sensitive";
    EXPECT_TRUE(CFileSpec(S("/d/x.smp")).IsEqual(CFileSpec(S("/d//x.smp"))));
    EXPECT_TRUE(CFileSpec(S("/d/x.smp")).HasSameExtension(CFileSpec(S("*.SMP"))));
    EXPECT_TRUE(CFileSpec(S("/d/x.smp")).MatchesPattern(CFileSpec(S("*.SMP"))));
    // The comparison stops when the stem runs out: "A" agrees with the first letter of "AB*" and
    // passes, while "C" below differs at once and fails.
    EXPECT_TRUE(CFileSpec(S("/d/A.smp")).MatchesPattern(CFileSpec(S("AB*.smp"))))
        << "the text ends before the prefix does";
    EXPECT_FALSE(CFileSpec(S("/d/C.smp")).MatchesPattern(CFileSpec(S("AB*.smp"))));
    EXPECT_TRUE(CFileSpec(S("/d/x")).MatchesPattern(CFileSpec(S("*.smp")))) << "empty extension";
    EXPECT_TRUE(CFileSpec().IsEmpty());
}

TEST(FileSpec, FileSystemQueries) {
    CScratchDir dir;
    // The same spec is asked before and after the file appears, so its answers have to come from
    // the disk at each call.
    CFileSpec missing(S(dir.File("a.smp")));
    EXPECT_FALSE(missing.FileExists());
    EXPECT_TRUE(missing.DirectoryExists());
    EXPECT_TRUE(missing.CanWrite(false));
    WriteAll(dir.File("a.smp"), {1});
    EXPECT_TRUE(missing.FileExists());
    EXPECT_TRUE(missing.CanWrite(true));
    chmod(dir.File("a.smp").c_str(), 0444);
    EXPECT_FALSE(missing.CanWrite(false)) << "read-only file";
    SetWriteTime(dir.File("a.smp"), 1600000000);
    EXPECT_EQ(missing.GetLastWriteTime(), 1600000000);
    // The closing slash leaves the file name empty, which makes the query look through the folder;
    // a.smp is the only file there, so its time comes back.
    CFileSpec folderOnly(S(dir.Path() + "/"));
    EXPECT_EQ(folderOnly.GetLastWriteTime(), 1600000000) << "latest file of the folder";
    // Succeeds although the file is read-only: on POSIX systems deleting needs write permission on
    // the folder, not on the file.
    EXPECT_TRUE(missing.RemoveFile());
    EXPECT_FALSE(missing.RemoveFile());

    CRecordingSink sink;
    CFileSpec deep(S(dir.File("no/such/x.smp")));
    EXPECT_FALSE(deep.MakeDirectory()) << "one level only";
    EXPECT_FALSE(sink.logs.empty()) << "the failure is logged";
    CFileSpec one(S(dir.File("made/x.smp")));
    EXPECT_TRUE(one.MakeDirectory());
    EXPECT_TRUE(one.DirectoryExists());

    // A name with a backslash names one file in the folder, not a file in a folder "odd".
    CFileSpec odd(S(dir.File("odd\\name.smp")));
    EXPECT_EQ(odd.GetFileName().ToUtf8(), "odd\\name.smp");
    WriteAll(dir.File("odd\\name.smp"), {1});
    EXPECT_TRUE(odd.FileExists());
    EXPECT_TRUE(odd.MakeDirectory());
    EXPECT_FALSE(std::filesystem::exists(dir.File("odd")));

    CFileSpec temp;
    ASSERT_TRUE(temp.CreateTempFile(S(dir.Path()), CStr()));
    EXPECT_EQ(temp.GetStem().Left(3).ToUtf8(), "qvx");
}

TEST(FileSpec, RecordFormsAndStoredWindowsPaths) {
    CFileSpec s(S("/data/a.smp"));
    COutStream out;
    s.Write(out);
    // The record is a marker byte 0xE0, a 16-bit 1 and then the path text; GetDataSize must
    // predict that length exactly.
    EXPECT_EQ(out.Size(), s.GetDataSize());
    EXPECT_EQ(out.Bytes()[0], 0xE0);
    EXPECT_EQ(U16At(out.Bytes(), 1), 1);

    COutStream old;
    // The older form has no marker, just a fixed field of 80 bytes. Read must consume the padding
    // as well, or whatever follows would be read from the wrong place.
    old.PutFixedText("C:\\OLD\\A.SMP", 80);
    CFileSpec r;
    CInStream in(old.Bytes());
    ASSERT_NE(r.Read(in), 0);
    EXPECT_EQ(r.GetFullPath().ToUtf8(), "/OLD/A.SMP");
    EXPECT_EQ(in.Pos(), 80u);
    // Stored paths: Windows forms are converted, this program's own are kept as they are.
    struct SStored {
        const char* stored;
        const char* full;
    } stored[] = {{"..\\REF\\A.THK", "../REF/A.THK"},
                  {"\\DATA\\A.SMP", "/DATA/A.SMP"},
                  {"/data/odd\\name.smp", "/data/odd\\name.smp"},
                  // Names ending in dots or made of them read as they were stored.
                  {"ref .", "ref ."},
                  {"data/x.", "data/x."},
                  {"....", "...."},
                  {"./...", "./..."},
                  {"..", ".."}};
    for (const SStored& c : stored) {
        COutStream w;
        CFileSpec written;
        // The header is put together by hand so that the stored text reaches Read untouched; going
        // through a CFileSpec could normalise it first.
        w.PutU8(0xE0);
        w.PutU16(1);
        S(c.stored).Write(w);
        CInStream win(w.Bytes());
        ASSERT_NE(written.Read(win), 0) << c.stored;
        // Read converts more than the constructor does: a stored "..\REF\A.THK" gets slashes,
        // while "..\x.smp" passed to the constructor keeps its backslash.
        EXPECT_EQ(written.GetFullPath().ToUtf8(), c.full) << c.stored;
        // Saved and read again, the path stays what it is.
        COutStream again;
        written.Write(again);
        CFileSpec back;
        CInStream bin(again.Bytes());
        ASSERT_NE(back.Read(bin), 0) << c.stored;
        EXPECT_EQ(back.GetFullPath().ToUtf8(), c.full) << c.stored << ", saved again";
    }

    CScratchDir dir;
    WriteAll(dir.File("A.SMP"), {1});
    // r holds "/OLD/A.SMP"; its file name is looked for in the listed folders, and the scratch
    // folder, where it is found, becomes the directory.
    EXPECT_TRUE(r.ResolveStored({S("/nowhere"), S(dir.Path())}));
    EXPECT_EQ(r.GetFullPath().ToUtf8(), dir.File("A.SMP"));

    std::vector<uint8_t> truncated = {0xE0, 1, 0, 0xE0, 1};
    CInStream tin(truncated);
    // Starts with a path, so that an empty result shows the failed read cleared it rather than
    // left it alone.
    CFileSpec t(S("/keep/me.smp"));
    EXPECT_EQ(t.Read(tin), 0);
    EXPECT_TRUE(t.IsEmpty()) << "a failed read leaves the defaults";
}

}  // namespace
