/*
 * Pins down how CStr is stored, compared, searched, edited and formatted, and how the string table
 * feeds it with message texts. The stream tests build byte vectors by hand and check the text, the
 * success flag and the reader's position, because a wrong position would spoil whatever follows in
 * a stream. Many tests start from a string that already holds text, so that a failed read which
 * left old content behind would show. The string table and the collation locale are shared by the
 * whole process: a test that loads its own table finishes by loading the English one again, and
 * the collation test sets the locale it depends on.
 */
#include "desktop/core/str.h"

#include <QLocale>
#include <QString>
#include <sstream>

#include "linklib/bytestream.h"

#include "qvx_source_dir.h"
#include "test_support.h"

using coretest::S;

namespace {

std::vector<uint8_t> Bytes(const CStr& s) {
    qvx::CByteWriter w;
    s.Write(w);
    return w.Take();
}

}  // namespace

TEST(StrStream, TaggedFormBytes) {
    // Three header bytes are followed by a four-byte little-endian count of bytes, not characters.
    // An empty string has count 0 and no terminator, 7 bytes in all. For "ab" the count is 6, two
    // characters and a zero unit at two bytes each, so the size is 3 + 4 + 6 = 13.
    EXPECT_EQ(Bytes(CStr()), (std::vector<uint8_t>{0xE0, 0x01, 0x00, 0, 0, 0, 0}));
    EXPECT_EQ(CStr().GetStreamSize(), 7u);
    std::vector<uint8_t> ab = {0xE0, 0x01, 0x00, 0x06, 0, 0, 0, 0x61, 0, 0x62, 0, 0, 0};
    EXPECT_EQ(Bytes(CStr(u"ab")), ab);
    EXPECT_EQ(CStr(u"ab").GetStreamSize(), 13u);
}

TEST(StrStream, RoundTripsNonLatinText) {
    // The last character takes two UTF-16 units, so the text has 11 units and its tagged form 7 +
    // 22 + 2 = 31 bytes.
    CStr text(u"p/p\u00B0 \u03BC\u00B7m \U0001F600");
    auto bytes = Bytes(text);
    EXPECT_EQ(bytes.size(), text.GetStreamSize());
    qvx::CByteReader r(bytes);
    CStr back(u"old");
    ASSERT_TRUE(back.Read(r));
    EXPECT_EQ(back.Text(), text.Text());
    EXPECT_TRUE(r.AtEnd());
}

TEST(StrStream, ReadsAnyFormVersionAndStopsAtZeroUnit) {
    // The second byte is 7 here where the writer puts 1, and it is accepted. The count of 8 covers
    // x, a zero, y and a zero: the text ends at the first zero, but the reader still moves 7 + 8 =
    // 15 bytes and leaves 0xAA for the next field.
    std::vector<uint8_t> v7 = {0xE0, 0x07, 0x00, 0x08, 0, 0, 0, 'x', 0, 0, 0, 'y', 0, 0, 0, 0xAA};
    qvx::CByteReader r(v7);
    CStr s;
    ASSERT_TRUE(s.Read(r));
    EXPECT_EQ(s.Text(), u"x");
    EXPECT_EQ(r.Pos(), 15u);  // the whole counted block is consumed
}

TEST(StrStream, LegacyForm) {
    // In this form the length counts characters without the terminator, one byte each: 4 signature
    // bytes, 4 of length, 3 of text and a zero make 12, and 0x99 stays unread.
    std::vector<uint8_t> legacy = {0x68, 0x57, 0x76, 0x05, 3, 0, 0, 0, 'a', 'b', 'c', 0, 0x99};
    qvx::CByteReader r(legacy);
    // The test for this form only peeks; if it moved the reader, the Read below would miss the
    // signature.
    ASSERT_TRUE(IsLegacyStringNext(r));
    EXPECT_EQ(r.Pos(), 0u);
    CStr s;
    ASSERT_TRUE(s.Read(r));
    EXPECT_EQ(s.Text(), u"abc");
    EXPECT_EQ(r.Pos(), 12u);
}

TEST(StrStream, LegacyTextIsWindows1252) {
    std::vector<uint8_t> legacy = {0x68, 0x57, 0x76, 0x05, 3, 0, 0, 0, 0x80, 0xB0, 'C', 0};
    qvx::CByteReader r(legacy);
    CStr s;
    ASSERT_TRUE(s.Read(r));
    EXPECT_EQ(s.Text(), u"\u20AC\u00B0C");
    // Converting back gives the original bytes. The literal is split because C is a hex digit and
    // would otherwise be taken into the escape before it.
    EXPECT_STREQ(s.GetAsciiPtr(),
                 "\x80\xB0"
                 "C");
    // The Greek letter mu has no place in Windows-1252 and becomes a question mark.
    EXPECT_STREQ(CStr(u"\u03BC").GetAsciiPtr(), "?");
}

TEST(StrStream, NeitherFormConsumesFourBytes) {
    std::vector<uint8_t> junk = {1, 2, 3, 4, 5};
    qvx::CByteReader r(junk);
    CStr s(u"keep?");
    // An unknown start is a failure of the string but not of the reader: four bytes are gone, the
    // old text is cleared and the reader stays usable. Damaged data, in the next test, also puts
    // the reader in its failed state.
    EXPECT_FALSE(s.Read(r));
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(r.Pos(), 4u);
    EXPECT_TRUE(r.Ok());
}

TEST(StrStream, DamagedStreamsFailWithoutHugeAllocation) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Each case promises more than it holds; the second announces 6 bytes and has 2. The largest
    // counts have to be refused instead of becoming an allocation of that size.
    const Case cases[] = {
        {"tagged count beyond data", {0xE0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 0}},
        {"tagged count cut short", {0xE0, 1, 0, 6, 0, 0, 0, 'a', 0}},
        {"tagged header cut short", {0xE0, 1, 0, 6}},
        {"legacy length beyond data", {0x68, 0x57, 0x76, 0x05, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}},
        {"legacy length cut short", {0x68, 0x57, 0x76, 0x05, 9, 0, 0, 0, 'a', 'b', 0}},
        {"legacy header cut short", {0x68, 0x57, 0x76, 0x05, 9}},
        {"fewer than four bytes", {0x41, 0x42}},
    };
    for (const auto& c : cases) {
        qvx::CByteReader r(c.bytes);
        CStr s(u"old");
        EXPECT_FALSE(s.Read(r)) << c.what;
        EXPECT_TRUE(s.IsEmpty()) << c.what;
        EXPECT_FALSE(r.Ok()) << c.what;
    }
}

TEST(StrStream, ReadAsciiTakesUpToFirstZero) {
    std::vector<uint8_t> bytes = {'a', 'b', 0, 'c', 'd'};
    qvx::CByteReader r(bytes);
    CStr s(u"x");
    // The field is four bytes wide whatever it holds: the text stops at the zero, but the byte
    // after it is consumed too. A width of 0 succeeds and gives an empty string.
    ASSERT_TRUE(s.ReadAscii(r, 4));
    EXPECT_EQ(s.Text(), u"ab");
    EXPECT_EQ(r.Pos(), 4u);
    ASSERT_TRUE(s.ReadAscii(r, 0));
    EXPECT_TRUE(s.IsEmpty());
}

TEST(StrCompare, NullPointersAndCollation) {
    CStr s(u"abc");
    // Both operators are false for a null pointer, so != is not the opposite of == there, and code
    // must not replace one by the negation of the other.
    EXPECT_FALSE(s == static_cast<const char16_t*>(nullptr));
    EXPECT_FALSE(s != static_cast<const char16_t*>(nullptr));
    EXPECT_EQ(s.CompareText(nullptr), -1);
    EXPECT_EQ(s.CompareNoCaseText(nullptr), -1);
    EXPECT_TRUE(s == u"abc");
    EXPECT_TRUE(s != u"abd");
}

TEST(StrCompare, FollowsLocaleCollationNotCodeUnits) {
    // Set explicitly, since the order expected below depends on the language's rules and not on
    // the machine's settings.
    CStr::SetCollationLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    // Code units put every capital before every small letter; collation does not.
    EXPECT_LT(CStr(u"apple").Compare(CStr(u"Banana")), 0);
    // The accented letter sorts with e, although its code unit lies above that of f.
    EXPECT_LT(CStr(u"\u00E9clair").Compare(CStr(u"fig")), 0);
    EXPECT_NE(CStr(u"abc").Compare(CStr(u"ABC")), 0);
    EXPECT_EQ(CStr(u"abc").CompareNoCase(CStr(u"ABC")), 0);
    EXPECT_EQ(CStr(u"Stra\u00DFe").CompareNoCase(CStr(u"STRA\u00DFE")), 0);
    EXPECT_NE(CStr(u"abc").CompareNoCase(CStr(u"abd")), 0);
    EXPECT_TRUE(CStr(u"apple") < CStr(u"Banana"));
    EXPECT_TRUE(CStr(u"b") > CStr(u"A"));
}

TEST(StrConcat, NullOperandGivesEmpty) {
    // A null operand empties the whole result; it does not count as an empty text that leaves the
    // other side.
    EXPECT_TRUE((CStr(u"left") + static_cast<const char16_t*>(nullptr)).IsEmpty());
    EXPECT_TRUE((static_cast<const char16_t*>(nullptr) + CStr(u"right")).IsEmpty());
    EXPECT_EQ((CStr(u"a") + u"b").Text(), u"ab");
    EXPECT_EQ((u"a" + CStr(u"b")).Text(), u"ab");
}

TEST(StrAppend, BoundsAndSeparators) {
    CStr s;
    // The count is an upper limit: 10 takes the three characters there are, and the later 2 takes
    // "xy" of "xyz".
    s.AppendN(u"abc", 10);  // never past the terminator
    s.AppendN(nullptr, 2);
    s.AppendN(u"xyz", 2);
    EXPECT_EQ(s.Text(), u"abcxy");
    const char16_t* t = u"12345";
    CStr r;
    r.AppendRange(t + 1, t + 3);
    // A null end means up to the terminator, which adds "45" to "23"; a null start adds nothing.
    r.AppendRange(t + 3, nullptr);
    r.AppendRange(nullptr, t);
    EXPECT_EQ(r.Text(), u"2345");
    CStr list;
    // An empty item adds neither text nor separator, so the list does not begin with a comma.
    list.AppendWithSeparator(CStr(), CStr(u", "));
    list.AppendWithSeparator(CStr(u"a"), CStr(u", "));
    list.AppendWithSeparator(CStr(u"b"), CStr(u", "));
    EXPECT_EQ(list.Text(), u"a, b");
    CStr rep;
    rep.AppendRepeat(u'-', 3);
    rep.AppendRepeat(u'-', -1);
    EXPECT_EQ(rep.Text(), u"---");
}

TEST(StrSearch, ForwardAndReverse) {
    CStr banana(u"banana");
    // The second argument is the lowest index a match may have, not the place where the search
    // starts.
    EXPECT_EQ(banana.ReverseFindText(u"a", 0), 5);
    EXPECT_EQ(banana.ReverseFind(u'a', 6), -1);
    EXPECT_EQ(banana.ReverseFind(u'b', 1), -1);  // the last b lies before the minimum
    // A negative minimum finds nothing here, while the forward Find below treats a negative start
    // as the beginning.
    EXPECT_EQ(banana.ReverseFindText(u"an", -1), -1);
    EXPECT_EQ(banana.ReverseFindText(nullptr, 0), -1);
    EXPECT_EQ(banana.ReverseFindString(CStr(u"ana"), 2), 3);
    EXPECT_EQ(banana.Find(CStr(u"na"), 3), 4);
    EXPECT_EQ(banana.FindText(nullptr, 0), -1);
    EXPECT_EQ(banana.FindChar(u'n', 99), -1);
    EXPECT_EQ(banana.Find(CStr(u"a"), -5), 1);
}

TEST(StrEdit, MidLeftRightAndAt) {
    CStr s(u"abcdef");
    // Five characters do not fit from index 4 of six, and the result is the last five: the start
    // gives way, not the count.
    EXPECT_EQ(s.Mid(4, 5).Text(), u"bcdef");
    EXPECT_EQ(s.Mid(1, 2).Text(), u"bc");
    EXPECT_TRUE(s.Left(-1).IsEmpty());
    EXPECT_EQ(s.Right(99).Text(), u"abcdef");
    EXPECT_EQ(s.GetAt(-1), 0);
    EXPECT_EQ(s.GetAt(6), 0);
    // Writes outside the text are ignored, including the one at index 6, the terminator's place.
    s.SetAt(-1, u'x');
    s.SetAt(6, u'x');
    EXPECT_EQ(s.Text(), u"abcdef");
    s.SetAt(0, u'X');
    EXPECT_EQ(s.Text(), u"Xbcdef");
}

TEST(StrEdit, ReplaceRules) {
    struct Case {
        const char16_t* text;
        const char16_t* from;
        const char16_t* to;
        int start;
        int result;
        const char16_t* after;
    };
    // A result of -1 means that the text does not occur or that the replacement is empty, in which
    // case nothing is removed. Otherwise the result equals the text's length, not the number of
    // replacements: the first row changes two characters and gives 4. Start is an index below
    // which matches are kept.
    const Case cases[] = {
        {u"xxxx", u"x", u"y", 2, 4, u"xxyy"},  {u"xxxx", u"x", u"y", 0, 4, u"yyyy"},
        {u"abc", u"x", u"y", 0, -1, u"abc"},   {u"abc", u"x", u"y", 2, -1, u"abc"},
        {u"abc", u"b", u"", 0, -1, u"abc"},    {u"", u"b", u"c", 0, -1, u""},
        {u"abab", u"ab", u"X", 9, 4, u"abab"},  // start beyond the length keeps everything
        {u"abab", u"b", u"X", 3, 4, u"abaX"},
    };
    for (const auto& c : cases) {
        CStr s(c.text);
        EXPECT_EQ(s.Replace(CStr(c.from), CStr(c.to), c.start), c.result) << CStr(c.text).ToUtf8();
        EXPECT_EQ(s.Text(), c.after);
    }
    CStr chars(u"xxxx");
    EXPECT_EQ(chars.ReplaceChar(u'x', u'y', 2), 4);
    EXPECT_EQ(chars.Text(), u"xxyy");
    EXPECT_EQ(chars.ReplaceChar(u'q', u'y', 0), -1);
}

TEST(StrEdit, RepeatedReplaceEndsEvenForGrowingReplacements) {
    CStr path(u"a\\\\\\\\b");
    // Four backslashes become two in the first pass and one in the second, so the result matches
    // the passes, not the three single replacements.
    EXPECT_EQ(path.ReplaceRepeated(CStr(u"\\\\"), CStr(u"\\")), 2);
    EXPECT_EQ(path.Text(), u"a\\b");
    // A replacement holding the searched text would never end; it must.
    CStr grow(u"aXb");
    EXPECT_EQ(grow.ReplaceRepeated(CStr(u"X"), CStr(u"XX")), 1);
    EXPECT_EQ(grow.Text(), u"aXXb");
    // Here the replacement does not hold the searched text but makes new matches with its
    // neighbours: aab, abba, bbaba, bbbbaa. The checks ask only that it ends with a bounded
    // length.
    CStr swap(u"aab");
    EXPECT_GE(swap.ReplaceRepeated(CStr(u"ab"), CStr(u"bba")), 1);
    EXPECT_LT(swap.GetLength(), 100000);
    CStr same(u"aaa");
    EXPECT_EQ(same.ReplaceCharRepeated(u'a', u'a'), 3);
}

TEST(StrEdit, RemoveAndRemoveAll) {
    CStr s(u"aabb");
    // Taking out the inner "ab" joins the outer letters into another one, so removal has to look
    // again. Two are removed while the result is 1, so it is no count of removals.
    EXPECT_EQ(s.RemoveAll(CStr(u"ab")), 1);
    EXPECT_TRUE(s.IsEmpty());
    CStr t(u"abc");
    EXPECT_EQ(t.RemoveAll(CStr()), -1);
    // Remove reports 0 when nothing is found, where Replace reports -1; on success it gives the
    // new length, 2 for "ac".
    EXPECT_EQ(t.Remove(CStr(u"x"), 0), 0);
    EXPECT_EQ(t.Remove(CStr(u"b"), 0), 2);
    EXPECT_EQ(t.Text(), u"ac");
    EXPECT_EQ(t.Insert(1, nullptr), -1);
    EXPECT_EQ(t.Insert(1, u"XY"), 4);
    EXPECT_EQ(t.Text(), u"aXYc");
    // A count past the end is cut to what is there, which leaves "a" and its length 1.
    EXPECT_EQ(t.Delete(1, 100), 1);
}

TEST(StrEdit, TrimCaseAndCopy) {
    CStr s(u" \t Hello \u00E4 \n");
    EXPECT_FALSE(s.IsBlank());
    EXPECT_TRUE(CStr(u" \t\n").IsBlank());
    s.Trim();
    EXPECT_EQ(s.Text(), u"Hello \u00E4");
    s.MakeUpper();
    EXPECT_EQ(s.Text(), u"HELLO \u00C4");
    char16_t buf[16];
    // A limit of 0 means no limit, so the caller's buffer must hold the whole text and its
    // terminator.
    EXPECT_EQ(s.CopyToBuf(buf, 0), 7);
    EXPECT_EQ(std::u16string(buf), s.Text());
    // The buffer still holds the longer text, so reading "HE" from it shows that a terminator is
    // written after the limit: a limit of 2 needs room for three units.
    EXPECT_EQ(s.CopyToBuf(buf, 2), 2);
    EXPECT_EQ(std::u16string(buf), u"HE");
    EXPECT_EQ(s.CopyToBuf(nullptr, 2), 0);
}

TEST(StrFormat, ErrorsAreOffAndArgumentsFeed) {
    CStr made(MakeFormat(u"%s has %d points at %.2f") % CStr(u"Sample") % 12 % 3.14159);
    EXPECT_EQ(made.Text(), u"Sample has 12 points at 3.14");
    // A missing argument leaves its place empty and surplus ones are dropped, so a message with
    // the wrong number of arguments still shows.
    CStr tooFew(MakeFormat(u"[%s|%s]") % CStr(u"x"));
    EXPECT_EQ(tooFew.Text(), u"[x|]");
    CStr tooMany(MakeFormat(u"%1%") % 1 % 2 % 3);
    EXPECT_EQ(tooMany.Text(), u"1");
    // A malformed directive neither throws nor eats text: the text shows as it stands.
    CStr bad(MakeFormat(u"100%") % 5);
    EXPECT_EQ(bad.Text(), u"100%");
}

TEST(StrFormat, DirectivesMessagesUseAreSafe) {
    for (const char16_t* text :
         {u"", u"plain", u"50%% done", u"%1% of %2%", u"%12%", u"%s  %s", u"%d", u"%i %i", u"%.2f",
          u"%lf", u"%-10s|", u"%05d", u"%+.3e", u"%|-8s|", u"%|1$s|", u"%2$d %1$s",
          u"%hhd %lld %Lf", u"[%s|%s]", u"% FS"})
        EXPECT_TRUE(IsSafeFormatText(text)) << CStr(text).ToUtf8();
}

TEST(StrFormat, FaultingDirectivesShowAsText) {
    // Texts that crash, overflow or exhaust the format library's parser, and other directives
    // no message uses: each comes out as written, whatever is fed.
    for (const char16_t* text :
         {u"%|%%", u"%-%%", u"% %%", u"%7777777777", u"%333333333h", u"%333d", u"%.100f", u"%100%",
          u"%0%", u"%|1%|", u"%||", u"%|5", u"%/min", u"%1", u"%n", u"%*d", u"50%"}) {
        EXPECT_FALSE(IsSafeFormatText(text)) << CStr(text).ToUtf8();
        // Three arguments of different types are fed although the text takes none, and they must
        // not alter it.
        CStr shown(MakeFormat(text) % 12 % CStr(u"x") % 3.5);
        EXPECT_EQ(shown.Text(), std::u16string(text)) << CStr(text).ToUtf8();
    }
    // The language table is one way such texts arrive.
    coretest::ScratchDir dir;
    std::string path = dir.File("texts-xx.tsv");
    // Two faulty texts and a good one share the table, so the last check shows that refusal
    // applies to a single text and not to the whole table.
    coretest::WriteText(path, "20\t%|%%\n21\tsaved %333333333h\n22\t%1% of %2%\n");
    ASSERT_TRUE(StringTable::Load(path));
    EXPECT_EQ(CStr(LoadFormat(20) % 1).Text(), u"%|%%");
    EXPECT_EQ(CStr(LoadFormat(21) % 1).Text(), u"saved %333333333h");
    EXPECT_EQ(CStr(LoadFormat(22) % 3 % 7).Text(), u"3 of 7");
    ASSERT_TRUE(StringTable::Load(std::string(QVX_SOURCE_DIR) + "/desktop/resources/texts-en.tsv"));
}

TEST(StrConvert, ByteOrderMarksAreOrdinaryCharacters) {
    // U+FEFF and U+FFFE at the start of a text are characters, not byte-order marks.
    for (const char16_t* text : {u"\uFEFFab", u"\uFFFEab", u"\uFEFF", u"a\uFEFF"}) {
        CStr s(text);
        QString q = s.ToQString();
        // Both sides count UTF-16 units, so a mark swallowed by the conversion would show up as a
        // length one short.
        ASSERT_EQ(q.size(), s.GetLength()) << s.ToUtf8();
        EXPECT_EQ(CStr::FromQString(q).Text(), s.Text());
        EXPECT_EQ(CStr::FromUtf8(s.ToUtf8()).Text(), s.Text());
    }
}

TEST(StrResource, TableTextsAndMissingIds) {
    coretest::LoadTexts();
    EXPECT_FALSE(CStr::CStrFromResource(3151).IsEmpty());
    EXPECT_TRUE(CStr::CStrFromResource(64999).IsEmpty());
    // Message texts show the missing identifier instead of nothing.
    CStr shown(LoadFormat(64999));
    EXPECT_NE(shown.Find(CStr(u"64999")), -1);
    // The checks look for the two arguments and not for the wording, so the message can be
    // rephrased without breaking them.
    CStr filled(LoadFormat(3151) % 2 % CStr(u"No such file"));
    EXPECT_NE(filled.Find(CStr(u"No such file")), -1);
    EXPECT_NE(filled.Find(CStr(u"2")), -1);
}

TEST(StrResource, TableFileParsing) {
    coretest::ScratchDir dir;
    std::string path = dir.File("texts-xx.tsv");
    // The seed has a byte-order mark, a comment, both kinds of line break and three bad lines:
    // without a tab, without an identifier and with one that is no number. Bad lines are skipped
    // and the load still succeeds. The backslash and n in entry 10 are two characters in the file
    // and become one line break.
    coretest::WriteText(path,
                        "\xEF\xBB\xBF# comment\r\n10\tfirst\\nline\r\nbad line\n\t7\nabc\tnot\n"
                        "11\t\xC3\xA9t\xC3\xA9\n");
    ASSERT_TRUE(StringTable::Load(path));
    EXPECT_EQ(CStr::CStrFromResource(10).Text(), u"first\nline");
    EXPECT_EQ(CStr::CStrFromResource(11).Text(), u"\u00E9t\u00E9");
    EXPECT_FALSE(StringTable::Load(dir.File("missing.tsv")));
    EXPECT_EQ(CStr::CStrFromResource(10).Text(), u"first\nline");  // unchanged after a failure
    coretest::ScratchDir restore;
    ASSERT_TRUE(StringTable::Load(std::string(QVX_SOURCE_DIR) + "/desktop/resources/texts-en.tsv"));
}

TEST(StrStreamOut, WritesTextWithoutTerminator) {
    std::wostringstream out;
    out << CStr(u"ab\u00E9");
    // The whole stream content is compared, so a terminator written along with the text would make
    // it longer and fail.
    EXPECT_EQ(out.str(), L"ab\u00E9");
}

TEST(StrStream, FixedWidthAnsiFields) {
    qvx::CByteWriter w;
    // No length is stored, so reader and writer must agree on the width. Three characters take
    // three bytes and zeros fill the rest of the six, while a text that is too long is cut to its
    // field and has no terminator.
    WriteFixedAnsiText(w, CStr(u"\u00B0C\u20AC"), 6);
    WriteFixedAnsiText(w, CStr(u"toolong"), 4);
    EXPECT_EQ(w.Bytes(), (std::vector<uint8_t>{0xB0, 'C', 0x80, 0, 0, 0, 't', 'o', 'o', 'l'}));
    qvx::CByteReader r(w.Bytes());
    CStr a, b, c(u"x");
    ASSERT_TRUE(ReadFixedAnsiText(r, 6, a));
    ASSERT_TRUE(ReadFixedAnsiText(r, 4, b));
    EXPECT_EQ(a.Text(), u"\u00B0C\u20AC");
    EXPECT_EQ(b.Text(), u"tool");
    // The two fields used up all 10 bytes; a read past the end fails and clears the old text.
    EXPECT_FALSE(ReadFixedAnsiText(r, 1, c));
    EXPECT_TRUE(c.IsEmpty());
}
