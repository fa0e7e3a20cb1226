/*
 * Checks CProfileFile against real INI files in a scratch folder, looking both at the values that
 * reads return and at the bytes that writes leave on disk. A test seeds the file as raw text or
 * bytes, or leaves it absent, works through a profile object, and then compares values read back
 * or the whole file. The fixture builds a new object on the same path for each request, so a test
 * can ask what has reached the disk and not just what one object remembers. The refusal tests take
 * a copy of the file first and compare it at the end, because a false result alone would not show
 * that nothing was written.
 */
#include "desktop/core/profile.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <QLocale>
#include <clocale>
#include <functional>

#include "test_support.h"

using coretest::S;

namespace {

struct ProfileFixture : ::testing::Test {
    // Must stay above the path: members are initialised in declaration order, and the path's
    // initialiser calls into this folder object.
    coretest::ScratchDir dir;
    std::string path = dir.File("6573.INI");
    CProfileFile Profile() { return CProfileFile(CStr::FromUtf8(path)); }
};

}  // namespace

TEST_F(ProfileFixture, MissingFileReadsDefaultsAndFirstWriteCreatesIt) {
    CProfileFile p = Profile();
    EXPECT_FALSE(p.Existed());
    // Starts at a value other than the default, so the 400 can only have come from the call.
    int32_t n = 1;
    p.ReadInt(S("public"), S("LogSize"), n, 400);
    EXPECT_EQ(n, 400);
    CStr s;
    p.ReadString(S("x"), S("y"), s, 10, S("dflt"));
    EXPECT_EQ(s.Text(), u"dflt");
    ASSERT_TRUE(p.WriteInt(S("private"), S("Value"), -12));
    EXPECT_NE(coretest::ReadText(path).find("Value=-12"), std::string::npos);
    // A new object is asked because p was made before the file existed.
    EXPECT_TRUE(Profile().Existed());
}

TEST_F(ProfileFixture, SectionsAndKeysIgnoreCase) {
    // The seed mixes both kinds of line break and puts blanks around the equals sign and after the
    // value; none of them may become part of the key or the number.
    coretest::WriteText(path, "[Private]\r\nGridMode = 2 \r\n[PUBLIC]\nLogSize=800\n");
    CProfileFile p = Profile();
    int32_t n = 0;
    p.ReadIntIn(CProfileFile::kPrivate, S("gridmode"), n, 3);
    EXPECT_EQ(n, 2);
    p.ReadIntIn(CProfileFile::kPublic, S("logsize"), n, 400);
    EXPECT_EQ(n, 800);
    // GridMode stands in the other section, so the lookup must not cross over, and n changes from
    // 800 to the default 3.
    p.ReadIntIn(CProfileFile::kPublic, S("GridMode"), n, 3);  // index 0 is "public"
    EXPECT_EQ(n, 3);
    // Writing through the other spelling changes the one key; no second section appears.
    ASSERT_TRUE(p.WriteStringIn(CProfileFile::kPrivate, S("GRIDMODE"), S("1")));
    std::string text = coretest::ReadText(path);
    EXPECT_EQ(text.find("[private]"), std::string::npos) << text;
    // The key keeps the spelling it had in the file although the write used capitals, while the
    // blanks around the equals sign are gone.
    EXPECT_NE(text.find("GridMode=1"), std::string::npos) << text;
    EXPECT_NE(text.find("LogSize=800"), std::string::npos) << text;
}

TEST_F(ProfileFixture, IntegerTexts) {
    coretest::WriteText(path,
                        "[s]\nplain=42\nneg=-7\nlead=12abc\nword=abc\nempty=\nhuge=99999999999\n"
                        "quoted=\"5\"\n");
    CProfileFile p = Profile();
    struct Case {
        const char* key;
        int32_t expected;
    };
    // Leading digits count and the rest is dropped, so "12abc" gives 12 and "abc", which has none,
    // gives 0. The default 99 is for a key that is absent or has an empty value. A number too
    // large for 32 bits stops at the largest int32_t instead of wrapping, and quotes are taken off
    // before the digits are read.
    const Case cases[] = {{"plain", 42}, {"neg", -7},          {"lead", 12},  {"word", 0},
                          {"empty", 99}, {"huge", 2147483647}, {"quoted", 5}, {"absent", 99}};
    for (const auto& c : cases) {
        // No case expects -1, so an output the call left untouched would fail.
        int32_t n = -1;
        p.ReadInt(S("s"), S(c.key), n, 99);
        EXPECT_EQ(n, c.expected) << c.key;
    }
}

TEST_F(ProfileFixture, StringsAreCutToTheBuffer) {
    coretest::WriteText(path, "[s]\nk=abcdef\n");
    CStr out;
    // The size counts the terminator as in a C buffer: 4 leaves room for three characters, so
    // "abcdef" becomes "abc".
    Profile().ReadString(S("s"), S("k"), out, 4, CStr());
    EXPECT_EQ(out.Text(), u"abc");
    // The string still holds "abc" here, so an empty result shows that a size of zero clears it.
    Profile().ReadString(S("s"), S("k"), out, 0, CStr());
    EXPECT_TRUE(out.IsEmpty());
}

TEST_F(ProfileFixture, DoublesUseThePointWhateverTheLocale) {
    // German writes the decimal sign as a comma; a parser that followed the default locale would
    // read "1,5" as 1.5 and stumble over "1.5".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    coretest::WriteText(path, "[s]\na=1.5\nb=1,5\nc=\nd=x2\ne=2.5e3 tail\n");
    CProfileFile p = Profile();
    double v = -1;
    p.ReadDouble(S("s"), S("a"), v, 9);
    EXPECT_DOUBLE_EQ(v, 1.5);
    // Parsing stops at the comma, which leaves 1.
    p.ReadDouble(S("s"), S("b"), v, 9);
    EXPECT_DOUBLE_EQ(v, 1.0);
    p.ReadDouble(S("s"), S("c"), v, 9);
    EXPECT_DOUBLE_EQ(v, 9.0);
    // Text without a number gives 0, not the default; the default went to the empty value above,
    // the same split as for integers.
    p.ReadDouble(S("s"), S("d"), v, 9);
    EXPECT_DOUBLE_EQ(v, 0.0);
    // The exponent is part of the number (2.5e3 is 2500) and the text after it is ignored.
    p.ReadDouble(S("s"), S("e"), v, 9);
    EXPECT_DOUBLE_EQ(v, 2500.0);
    // The default locale is process-wide and would reach later tests. The EXPECT checks above do
    // not leave the function when they fail, so this line still runs; an ASSERT among them could
    // skip it.
    QLocale::setDefault(QLocale::c());
}

TEST_F(ProfileFixture, MalformedLinesAreIgnoredAndKept) {
    coretest::WriteText(
        path, "orphan=1\n; comment=2\n[s\nno equals here\nk=v\n[]\n[t]\n=novalue\nk2=w\n");
    CProfileFile p = Profile();
    CStr out;
    // A line above the first header belongs to no section, and asking with an empty name does not
    // reach it either, even though the seed also has an empty header.
    p.ReadString(S(""), S("orphan"), out, 80, S("none"));
    EXPECT_EQ(out.Text(), u"none");
    p.ReadString(S("s"), S("k"), out, 80, S("none"));
    EXPECT_EQ(out.Text(), u"v");  // "[s" without its bracket still names the section
    p.ReadString(S("s"), S("; comment"), out, 80, S("none"));
    EXPECT_EQ(out.Text(), u"none");
    // This write forces the file to be stored again, which is when lines the reader skips could
    // get lost.
    ASSERT_TRUE(p.WriteString(S("t"), S("k3"), S("x")));
    std::string text = coretest::ReadText(path);
    EXPECT_NE(text.find("no equals here"), std::string::npos);
    EXPECT_NE(text.find("; comment=2"), std::string::npos);
    // The line without a key just before k2 does not end the section or hide what follows.
    p.ReadString(S("t"), S("k2"), out, 80, S("none"));
    EXPECT_EQ(out.Text(), u"w");
}

TEST_F(ProfileFixture, ValuesCannotInjectLinesAndBadNamesAreRefused) {
    CProfileFile p = Profile();
    ASSERT_TRUE(p.WriteString(S("s"), S("k"), S("before")));
    const std::string before = coretest::ReadText(path);
    // A line break cannot be stored in a value: the write is refused, the file unchanged.
    EXPECT_FALSE(p.WriteString(S("s"), S("k"), S("a\r\n[evil]\nStartServiceMode=1")));
    int32_t n = 0;
    p.ReadInt(S("evil"), S("StartServiceMode"), n, 0);
    EXPECT_EQ(n, 0);
    // Stored as it is, the line would be "a=b=1" and would read back as key "a" with the value
    // "b=1".
    EXPECT_FALSE(p.WriteString(S("s"), S("a=b"), S("1")));
    EXPECT_FALSE(p.WriteString(S("s\n[x]"), S("k"), S("1")));
    EXPECT_FALSE(p.WriteString(S(""), S("k"), S("1")));
    // One comparison covers all the refusals above: none of them may have touched the file.
    EXPECT_EQ(coretest::ReadText(path), before);
}

TEST_F(ProfileFixture, WhatIsWrittenReadsBack) {
    // Values that reading would trim or unquote are stored so that they come back whole.
    const char* values[] = {"/data/x ",
                            " lead",
                            "\t",
                            "  ",
                            "\"quoted\"",
                            "'single'",
                            "\"",
                            "a\"b\"",
                            "x=y",
                            ";not a comment",
                            "[not a section]",
                            "",
                            "\xC2\xB5m \xE2\x82\xAC"};
    CProfileFile p = Profile();
    for (const char* value : values) {
        ASSERT_TRUE(p.WriteString(S("s"), S("k"), S(value))) << value;
        CStr out;
        // The size is larger than any value here, so nothing is cut, and the default differs from
        // each value. The empty string must therefore come back as empty and not be mistaken for a
        // missing key.
        p.ReadString(S("s"), S("k"), out, 1000, S("absent"));
        EXPECT_EQ(out.ToUtf8(), value);
    }
    // Another key is added after the awkward values, to show that the last of them left the
    // section in a state that can still be extended and read.
    ASSERT_TRUE(p.WriteString(S("s"), S("after"), S("1")));
    CStr out;
    p.ReadString(S("s"), S("after"), out, 100, S("absent"));
    EXPECT_EQ(out.Text(), u"1");
}

TEST_F(ProfileFixture, NamesThatWouldNotReadBackAreRefused) {
    coretest::WriteText(path, "[s]\nk=1\n");
    const std::string before = coretest::ReadText(path);
    CProfileFile p = Profile();
    // Keys that reading takes for a section or a comment, or trims.
    for (const char* key : {"[x]", "[x", ";k", "#k", " k", "k ", "\tk", "a\rb"})
        EXPECT_FALSE(p.WriteString(S("s"), S(key), S("v"))) << key;
    // These names hold a closing bracket or an outer blank, so a header made from them would not
    // name the same section when read.
    for (const char* section : {"a]b", " s", "s ", "x]"})
        EXPECT_FALSE(p.WriteString(S(section), S("k"), S("v"))) << section;
    EXPECT_FALSE(p.WriteString(S("s"), S("k"), CStr(std::u16string(1, char16_t(0xD800)))))
        << "an unpaired surrogate has no UTF-8 form";
    // The first entry is valid, yet the whole call is refused: one bad entry must stop the write
    // before any of the section is stored.
    EXPECT_FALSE(p.WriteSection(S("s"), {S("a=1"), S("[t]")}));
    EXPECT_FALSE(p.WriteSection(S("s"), {S("; c")}));
    EXPECT_FALSE(p.WriteSection(S("s"), {S("a=1 ")}));
    EXPECT_EQ(coretest::ReadText(path), before);
    // A blank after the equals sign is allowed in a whole entry, unlike the trailing one refused
    // above, and it comes back unchanged. The old k=1 is gone, since the call replaces the
    // section's entries instead of adding to them.
    ASSERT_TRUE(p.WriteSection(S("s"), {S("a=1"), S("b= 2")}));
    std::vector<CStr> back = p.ReadSection(S("s"));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].Text(), u"a=1");
    EXPECT_EQ(back[1].Text(), u"b= 2");
}

TEST_F(ProfileFixture, WritesKeepTheBytesOfOtherEntries) {
    // An entry in an older code page and a damaged byte belong to someone else: a write of
    // another key leaves their bytes, the mark, the line breaks and a last line without one.
    const std::string head =
        "\xEF\xBB\xBF[old]\nname=Gr\xF6\xDF"
        "e\n; \xFF comment\n";
    // The last line has no line break and ends in a UTF-8 lead byte with nothing after it.
    const std::string tail = "[s]\nk=1\nlast=\xC3";
    coretest::WriteText(path, head + tail);
    CProfileFile p = Profile();
    ASSERT_TRUE(p.WriteString(S("s"), S("k"), S("2")));
    EXPECT_EQ(coretest::ReadText(path), head + "[s]\nk=2\nlast=\xC3");
    // A new key at the end first needs the line break that the damaged last line lacks; otherwise
    // the two would run together.
    ASSERT_TRUE(p.WriteString(S("s"), S("new"), S("3")));
    EXPECT_EQ(coretest::ReadText(path), head + "[s]\nk=2\nlast=\xC3\nnew=3\n");
    // A new section is set off by an empty line before its header.
    ASSERT_TRUE(p.WriteString(S("t"), S("x"), S("4")));
    EXPECT_EQ(coretest::ReadText(path), head + "[s]\nk=2\nlast=\xC3\nnew=3\n\n[t]\nx=4\n");
}

TEST_F(ProfileFixture, Utf16FilesStayUtf16) {
    // Builds the little-endian form with its mark, low byte first: U+00B5 becomes B5 00.
    auto utf16 = [](const std::u16string& text) {
        std::vector<uint8_t> bytes = {0xFF, 0xFE};
        for (char16_t c : text) {
            bytes.push_back(uint8_t(c & 0xFF));
            bytes.push_back(uint8_t(c >> 8));
        }
        return bytes;
    };
    // An unpaired surrogate in another entry is kept as it is.
    coretest::WriteBytes(path, utf16(u"[a]\r\nodd=\xDC00x\r\n[s]\r\nk=1\r\n"));
    CProfileFile p = Profile();
    ASSERT_TRUE(p.WriteString(S("s"), S("k"), S("\xC2\xB5")));
    // The value was given as two UTF-8 bytes but is stored as one UTF-16 unit, in the file's own
    // encoding.
    EXPECT_EQ(coretest::ReadBytes(path), utf16(u"[a]\r\nodd=\xDC00x\r\n[s]\r\nk=\u00B5\r\n"));
    CStr out;
    p.ReadString(S("s"), S("k"), out, 10, CStr());
    EXPECT_EQ(out.Text(), u"\u00B5");
}

TEST_F(ProfileFixture, Utf16FileOfOddLengthTakesNewValuesInStep) {
    // A UTF-16 file whose last line lost its high byte (a cut copy): a value written after it
    // must read back, and so must the entries before it.
    std::vector<uint8_t> bytes = {0xFF, 0xFE};
    for (char16_t c : std::u16string(u"[s]\r\nk=1\r\nx")) {
        bytes.push_back(uint8_t(c & 0xFF));
        bytes.push_back(uint8_t(c >> 8));
    }
    // The 11 characters and the mark make 24 bytes; dropping the last leaves 23. Text appended
    // straight after the stray byte would be paired one byte off and read as other characters.
    bytes.pop_back();
    coretest::WriteBytes(path, bytes);
    CProfileFile p = Profile();
    ASSERT_TRUE(p.WriteString(S("t"), S("new"), S("value")));
    CStr out;
    p.ReadString(S("t"), S("new"), out, 80, CStr());
    EXPECT_EQ(out.Text(), u"value");
    int32_t n = 0;
    p.ReadInt(S("s"), S("k"), n, -1);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(coretest::ReadBytes(path).size() % 2, 0u);
}

TEST_F(ProfileFixture, ClearAndSwapSections) {
    coretest::WriteText(path, "[a]\nonlyA=1\nshared=a\n\n[b]\nshared=b\n[c]\nk=1\n");
    CProfileFile p = Profile();
    // The second name differs in case from the header, so the swap has to match names as the reads
    // do.
    ASSERT_TRUE(p.SwapSections(S("a"), S("B")));
    int32_t n = 0;
    CStr s;
    p.ReadInt(S("b"), S("onlyA"), n, -1);
    EXPECT_EQ(n, 1);
    p.ReadInt(S("a"), S("onlyA"), n, -1);
    EXPECT_EQ(n, -1);
    p.ReadString(S("a"), S("shared"), s, 10, CStr());
    EXPECT_EQ(s.Text(), u"b");
    // Clearing drops the entries but leaves the header, as the last check of this test shows.
    ASSERT_TRUE(p.ClearSection(S("c")));
    p.ReadInt(S("c"), S("k"), n, -5);
    EXPECT_EQ(n, -5);
    EXPECT_NE(coretest::ReadText(path).find("[c]"), std::string::npos);
}

TEST_F(ProfileFixture, ASwapReplacesTheFileOnce) {
    // The file is replaced whole by each write; a swap written as two replacements would leave,
    // between them, a file with one section twice and the other lost.
    coretest::WriteText(path, "[a]\nk=A\n[b]\nk=B\n");
    // Non-blocking, so that the read loop below ends once the queued events are used up instead of
    // waiting for more.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The folder is watched, not the file, because a replacement arrives as a rename into the
    // folder. The watch has to exist before the swap, whose events then queue until they are read.
    ASSERT_GE(inotify_add_watch(watch, dir.Path().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
    ASSERT_TRUE(Profile().SwapSections(S("a"), S("b")));
    int replaced = 0;
    // Events are read in place through a cast pointer, so the buffer needs the alignment of the
    // event type.
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* p = buffer; p < buffer + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            if ((e->mask & IN_MOVED_TO) && e->len && std::string(e->name) == "6573.INI") ++replaced;
            // Records vary in size: the fixed header is followed by len bytes of name, padding
            // included.
            p += sizeof(inotify_event) + e->len;
        }
    }
    close(watch);
    EXPECT_EQ(replaced, 1);
    // The headers keep their places and the entries trade sides.
    EXPECT_EQ(coretest::ReadText(path), "[a]\nk=B\n[b]\nk=A\n");
}

TEST_F(ProfileFixture, ReadsUtf16FilesWithTheirMark) {
    std::u16string text = u"[s]\r\nname=\u00B5m\r\n";
    std::vector<uint8_t> bytes = {0xFF, 0xFE};
    for (char16_t c : text) {
        bytes.push_back(uint8_t(c & 0xFF));
        bytes.push_back(uint8_t(c >> 8));
    }
    coretest::WriteBytes(path, bytes);
    CStr out;
    // No encoding is passed in, so the two-byte mark has to be what selects UTF-16.
    Profile().ReadString(S("s"), S("name"), out, 80, CStr());
    EXPECT_EQ(out.Text(), u"\u00B5m");
}

TEST_F(ProfileFixture, WriteFailureIsReturned) {
    // The parent folders do not exist and are not created for the caller; the write reports false.
    CProfileFile p(CStr::FromUtf8(dir.File("no/such/folder/x.INI")));
    EXPECT_FALSE(p.WriteInt(S("s"), S("k"), 1));
}

// Something at the settings file's path that cannot be read is no settings file: every value has
// its default, nothing is thrown, and no write replaces it (with a single entry, losing the rest).
TEST_F(ProfileFixture, WhatCannotBeReadGivesDefaultsAndIsNeverWrittenOver) {
    struct SCase {
        const char* what;
        std::function<void()> make;
        bool unreadableAsRoot;  // the superuser reads a file whatever its permissions
    };
    const SCase cases[] = {
        {"a folder", [&] { std::filesystem::create_directory(path); }, true},
        {"a link to itself", [&] { std::filesystem::create_symlink(path, path); }, true},
        {"a file nobody may read",
         [&] {
             coretest::WriteText(path, "[public]\nLogSize=800\n");
             std::filesystem::permissions(path, std::filesystem::perms::none);
         },
         false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        // Clears what the previous case left, since a link cannot be created over an existing
        // entry. It removes a link itself without following it, and the error code form keeps the
        // first pass, with nothing there, from throwing.
        std::filesystem::remove(path, ec);
        c.make();
        if (!c.unreadableAsRoot && ::geteuid() == 0) continue;
        CProfileFile p = Profile();
        EXPECT_TRUE(p.IsUnreadable());
        int32_t n = 0;
        p.ReadInt(S("public"), S("LogSize"), n, 400);
        EXPECT_EQ(n, 400);
        CStr s;
        p.ReadString(S("private"), S("x"), s, 10, S("dflt"));
        EXPECT_EQ(s.Text(), u"dflt");
        EXPECT_TRUE(p.ReadSection(S("public")).empty());
        EXPECT_FALSE(p.WriteInt(S("public"), S("LogSize"), 1));
        EXPECT_FALSE(p.WriteSection(S("public"), {S("a=1")}));
        EXPECT_FALSE(p.SwapSections(S("public"), S("private")));
        // A refused write must not leave its temporary file beside the settings either.
        EXPECT_FALSE(std::filesystem::exists(path + ".tmp~"));
        // Access is given back so that the content can be compared. The link to itself cannot be
        // resolved, hence the error code instead of an exception.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
        // True for the last case alone: a folder is no regular file, and the looping link gives an
        // error and false.
        if (std::filesystem::is_regular_file(path, ec)) {
            EXPECT_EQ(coretest::ReadText(path), "[public]\nLogSize=800\n") << "kept as it was";
        }
    }
    std::error_code ec;
    std::filesystem::remove(path, ec);
    EXPECT_FALSE(Profile().IsUnreadable()) << "a missing file is only missing";
}
