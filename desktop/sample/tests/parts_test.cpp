// The sample's own parts: the sample information with every layout it reads, the ID generator,
// mass and user parameters, the log and the tube; and a sample holding them through a save.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "desktop/core/log.h"
#include "desktop/records/file_attr.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_id_control.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/sample_log.h"
#include "desktop/sample/sample_parts.h"
#include "desktop/sample/sample_tube.h"
#include "message_capture.h"
#include "sample_test_support.h"

using namespace rtest;
using namespace stest;

namespace {

// A subset written as given bytes behind a version byte.
class CStoredBytes : public CFileMMI {
public:
    // The bytes are taken by value and moved in, so the record owns them and a temporary built by
    // CBytes can be passed.
    CStoredBytes(uint16_t id, std::vector<uint8_t> bytes, uint8_t version)
        : CFileMMI(nullptr), m_id(id), m_bytes(std::move(bytes)), m_ownVersion(version) {}
    uint16_t GetSubsetId() const override { return m_id; }
    void SetDefaults() override {}
    // The version byte counts towards the size although WriteData does not put it out: a body of
    // two 16-bit words announces 1 + 4 = 5 bytes.
    uint32_t GetDataSize() const override { return static_cast<uint32_t>(1 + m_bytes.size()); }
    uint16_t ReadData(CInStream&) override { return 1; }
    uint16_t WriteData(COutStream& out) const override {
        out.PutBytes(m_bytes.data(), m_bytes.size());
        return 1;
    }
    // Returning the version given to the constructor is what lets a test store a record under an
    // old version number.
    uint8_t GetVersion() const override { return m_ownVersion; }

private:
    uint16_t m_id;
    std::vector<uint8_t> m_bytes;
    uint8_t m_ownVersion;
};

// Writes, reads into a fresh record, writes again: the same bytes, and the size it announced.
template <typename R>
void ExpectByteExact(const R& record) {
    // R must be default constructible, because the second record starts from its defaults.
    // Comparing bytes and not fields lets one helper serve every record type here; values that
    // matter are checked by name in the tests.
    const std::vector<uint8_t> first = WriteRecord(record);
    EXPECT_EQ(first.size(), record.GetDataSize()) << "GetDataSize differs from what is written";
    R again;
    size_t consumed = 0;
    ASSERT_NE(ReadRecord(again, first, &consumed), 0);
    EXPECT_EQ(consumed, first.size());
    EXPECT_EQ(WriteRecord(again), first);
}

// Sets values that differ from the defaults, so a field lost on the way through a stream shows up.
// FilledBytes and the save and reopen test both rely on it giving the same record each time.
void Fill(CGasAdsSmpInfo& info) {
    info.SetDescription(1, CStr(u"Alumina $"));
    info.SetDescription(4, CStr(u"fourth"));
    info.SetPromptUnused(4, 0);
    info.SetPrompt(2, CStr(u"Operator"));
    info.Comment = CStr(u"dried overnight");
    info.MethodText = CStr(u"BET 5 points");
    info.EnteredData = 1;
    info.ReservedWord = 7;
    info.Mass.MassType = CSampleMass::kMassByWeighing;
    info.Mass.EmptyTubeMass = 10.0;
    info.Mass.TubePlusSampleMass = 10.25;
    // Derives the sample mass from the two weighings, so it has to follow both: 10.25 - 10.0 =
    // 0.25. These numbers are exact in binary, which keeps the stored bytes stable.
    info.Mass.OnWeighingChanged();
    info.Mass.Density = 2.5;
    info.UserParameters.At(1).Unused = 0;
    info.UserParameters.At(1).Value = 3.5;
}

std::vector<uint8_t> FilledBytes() {
    CGasAdsSmpInfo info;
    Fill(info);
    return WriteRecord(info);
}

// The bytes of the texts and the date that versions before 19 carry and the reader drops.
void RetiredTexts(CBytes& b, int count) {
    // Empty and one-character texts alternate, so the fields differ in length and a reader that
    // skipped a fixed number of bytes for each would lose its place.
    for (int i = 0; i < count; ++i) b.Str(i % 2 ? u"x" : u"");
}

}  // namespace

TEST(SampleInformation, CurrentRecordIsByteExactWithItsSize) {
    CGasAdsSmpInfo filled;
    Fill(filled);
    ExpectByteExact(filled);
    const std::vector<uint8_t> bytes = FilledBytes();
    // The version is the first byte of a record; the tests for bad versions change just this byte.
    EXPECT_EQ(bytes[0], 19);
    CGasAdsSmpInfo back;
    ASSERT_NE(ReadRecord(back, bytes), 0);
    EXPECT_EQ(back.GetDescription(1).ToUtf8(), "Alumina $");
    EXPECT_EQ(back.GetPrompt(2).ToUtf8(), "Operator");
    EXPECT_DOUBLE_EQ(back.GetMass(), 0.25);
    EXPECT_EQ(back.Mass.MassType, CSampleMass::kMassByWeighing);
    EXPECT_EQ(back.UserParameters[1].Value, 3.5);
    EXPECT_EQ(back.UserParameters.GetCount(), 3u);
}

TEST(SampleInformation, Version17ReadsMassFirstDensityAfterTheCommentAndSkipsRetiredTexts) {
    CBytes b;
    b.U8(17).F64(0.125).U16(1);
    b.Str(u"d1").Str(u"d2").Str(u"d3").Str(u"d4");
    // The three words are the unused flags of prompts 2, 3 and 4. Prompt 1 has none, as it is
    // always in use.
    b.U16(0).U16(1).U16(1);
    b.Str(u"p1").Str(u"p2").Str(u"p3").Str(u"p4");
    b.Str(u"comment");
    // The density comes after the comment in this layout, apart from the mass at the front, and
    // the reserved word follows it.
    b.F64(3.25).U16(9);
    RetiredTexts(b, 676 + 4);
    b.Time();
    b.Str(u"abc").Str(u"Method A");
    // The gas-adsorption extension: byte 2, the user parameters, then a dropped word and the
    // three masses of that time.
    CUserParameterList params;
    // The nested list is written with its own version byte by the current writer. The 0.5 at the
    // start of the masses replaces the 0.125 that was read first, and the two tube masses follow.
    b.U8(2).Raw(WriteRecord(params)).U16(0).F64(0.5).F64(20.0).F64(20.5);
    CGasAdsSmpInfo info;
    size_t consumed = 0;
    ASSERT_NE(ReadRecord(info, b.Get(), &consumed), 0);
    // Having used up exactly all bytes shows that each retired text and the date were skipped at
    // their true length; one miscounted text would leave the stream in the wrong place.
    EXPECT_EQ(consumed, b.Size());
    EXPECT_EQ(info.EnteredData, 1);
    EXPECT_EQ(info.GetDescription(4).ToUtf8(), "d4");
    EXPECT_EQ(info.Comment.ToUtf8(), "comment");
    EXPECT_EQ(info.Mass.Density, 3.25);
    EXPECT_EQ(info.ReservedWord, 9);
    EXPECT_EQ(info.ReservedText.ToUtf8(), "abc");
    EXPECT_EQ(info.MethodText.ToUtf8(), "Method A");
    EXPECT_EQ(info.Mass.SampleMass, 0.5) << "the extension's masses replace the first one";
    EXPECT_EQ(info.Mass.EmptyTubeMass, 20.0);
    EXPECT_EQ(info.Mass.TubePlusSampleMass, 20.5);
    EXPECT_EQ(info.Mass.MassType, 0u);
}

TEST(SampleInformation, Version11ReadsCharacterFieldsAndKeepsTheMethodText) {
    CBytes b;
    b.U8(11).F64(0.75).U16(0);
    // Texts are character fields of fixed width here, padded to 51, 41, 21 or 512 bytes whatever
    // their content. There are three descriptions and three prompts, with flags for prompts 2 and
    // 3 only, so description 4 has to come out empty and prompt 4 unused.
    b.Ascii("first", 51).Ascii("second", 41).Ascii("third", 41);
    b.U16(1).U16(0);
    b.Ascii("P1", 21).Ascii("P2", 21).Ascii("P3", 21);
    b.Ascii("old comment", 512);
    b.F64(900.0).U16(3);  // an implausible density
    RetiredTexts(b, 676 + 2 + 2);
    b.Time();
    CGasAdsSmpInfo info;
    // This layout has no method text, so the value set before the read must still be there after
    // it. The user parameters are missing as well, but they are expected in their default state.
    info.MethodText = CStr(u"kept");
    size_t consumed = 0;
    ASSERT_NE(ReadRecord(info, b.Get(), &consumed), 0);
    EXPECT_EQ(consumed, b.Size()) << "no extension byte before version 13";
    EXPECT_EQ(info.GetDescription(1).ToUtf8(), "first");
    EXPECT_EQ(info.GetDescription(3).ToUtf8(), "third");
    EXPECT_EQ(info.GetPrompt(3).ToUtf8(), "P3");
    EXPECT_EQ(info.IsPromptUnused(2), 1);
    EXPECT_EQ(info.IsPromptUnused(4), 1);
    EXPECT_TRUE(info.GetDescription(4).IsEmpty());
    EXPECT_EQ(info.Comment.ToUtf8(), "old comment");
    // The stored 900.0 is not taken over: the reader puts the default density in its place and
    // still succeeds.
    EXPECT_EQ(info.Mass.Density, kSampleDensityDefault);
    EXPECT_EQ(info.Mass.SampleMass, 0.75);
    EXPECT_EQ(info.MethodText.ToUtf8(), "kept");
    EXPECT_EQ(info.UserParameters.GetCount(), 3u);
    EXPECT_EQ(info.UserParameters[0].Unused, 1);
}

TEST(SampleInformation, BadVersionsAndTruncationsGiveTheDefaults) {
    const std::vector<uint8_t> good = FilledBytes();
    // The current version is 19, so 0 and 20 lie just outside the accepted range on either side.
    for (uint8_t v : {0, 20}) {
        std::vector<uint8_t> bad = good;
        bad[0] = v;
        CGasAdsSmpInfo info;
        // The record is filled first to show that a failed read resets it: description 1 goes from
        // "Alumina $" to the default "$" and does not keep its earlier text.
        Fill(info);
        EXPECT_EQ(ReadRecord(info, bad), 0) << int(v);
        EXPECT_EQ(info.GetDescription(1).ToUtf8(), "$");
    }
    // Lengths of 1, 8, 15 and so on cut the record in many different fields. The loop stops below
    // the full size, so each part is incomplete and has to be refused.
    for (size_t cut = 1; cut < good.size(); cut += 7) {
        CGasAdsSmpInfo info;
        std::vector<uint8_t> part(good.begin(), good.begin() + static_cast<long>(cut));
        EXPECT_EQ(ReadRecord(info, part), 0) << cut;
        EXPECT_EQ(info.Comment.ToUtf8(), "") << "a failed read keeps nothing it read";
    }
}

TEST(SampleInformation, PromptAndDescriptionAccessorsAtTheirEdges) {
    CGasAdsSmpInfo info;
    // The three flags stand for prompts 2 to 4. Prompt 1 counts as used even with all of them set,
    // while the numbers 0 and 5, outside the range, report unused.
    info.PromptUnused = {1, 1, 1};
    EXPECT_EQ(info.IsPromptUnused(1), 0);
    EXPECT_EQ(info.IsPromptUnused(0), 1);
    EXPECT_EQ(info.IsPromptUnused(5), 1);
    EXPECT_TRUE(info.GetDescription(5).IsEmpty());
    // Setting a description outside 1 to 4 has to be harmless; reading number 5 gives an empty
    // text.
    info.SetDescription(5, CStr(u"x"));
    info.SetDescription(2, CStr(u"$-$"));
    // Each $ in the text is replaced, not just the first: "$-$" with "007" becomes "007-007".
    info.ReplaceInDescription(2, CStr(u"007"));
    EXPECT_EQ(info.GetDescription(2).ToUtf8(), "007-007");
    info.SetDescription(4, CStr(u"$"));
    info.ReplaceInDescription(4, CStr(u"007"));
    EXPECT_EQ(info.GetDescription(4).ToUtf8(), "$") << "only descriptions 1 to 3 take the ID";
}

TEST(SampleInformation, XmlPartHoldsOnlyThePromptsInUse) {
    CGasAdsSmpInfo info;
    info.PromptUnused = {1, 1, 1};
    pugi::xml_document doc;
    pugi::xml_node node = doc.append_child("sampleInformation");
    // The free spaces are not part of this record, so the caller passes them in: ambient first,
    // then analysis. The comparison of names below also fixes the order of the elements.
    info.WriteXmlPart(node, 1.5, 2.5);
    std::vector<std::string> names;
    for (pugi::xml_node child : node.children()) names.push_back(child.name());
    EXPECT_EQ(names,
              (std::vector<std::string>{"prompt1", "description1", "comment", "mass", "density",
                                        "blankAmbientFreeSpace", "blankAnalysisFreeSpace"}));
    EXPECT_STREQ(node.child("blankAnalysisFreeSpace").child_value("value"), "2.5");
}

TEST(UserParameters, DefaultsAndTheVersion1Prompt) {
    CUserParameterList list;
    ASSERT_EQ(list.GetCount(), 3u);
    // The expected prompt is built from the same resource text the list uses, so the test holds
    // whatever its wording is. The numbers shown to the user start at 1, the index at 0.
    const std::string base = CStr::CStrFromResource(1677).ToUtf8();
    for (uint16_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list[i].Unused, 1);
        EXPECT_EQ(list[i].Value, 0);
        EXPECT_EQ(list[i].Prompt.ToUtf8(), base + " " + std::to_string(i + 1));
    }
    ExpectByteExact(list);
    CUserParameter p;
    // In version 1 the prompt is a fixed field of 16 characters, followed by the value and the
    // unused flag. The flag is stored as 0 because the default is 1, so the check shows that it
    // was read.
    auto v1 = CBytes().U8(1).Ascii("Pressure", 16).F64(2.5).U16(0).Get();
    size_t consumed = 0;
    ASSERT_NE(ReadRecord(p, v1, &consumed), 0);
    EXPECT_EQ(consumed, v1.size());
    EXPECT_EQ(p.Prompt.ToUtf8(), "Pressure");
    EXPECT_EQ(p.Value, 2.5);
    EXPECT_EQ(p.Unused, 0);
}

TEST(SampleMass, StreamFormAndWeighing) {
    CSampleMass m;
    m.MassType = 1;
    m.EmptyTubeMass = 10.0;
    m.TubePlusSampleMass = 10.25;
    // The two callbacks work in opposite directions. This one computes the sample mass from the
    // weighings, 10.25 - 10.0 = 0.25; OnSampleMassChanged keeps the empty tube and computes the
    // total, 10.0 + 0.5 = 10.5.
    m.OnWeighingChanged();
    EXPECT_NEAR(m.SampleMass, 0.25, 1e-12);
    m.SampleMass = 0.5;
    m.OnSampleMassChanged();
    EXPECT_EQ(m.EmptyTubeMass, 10.0) << "a typed mass moves the tube plus sample, not the tube";
    EXPECT_EQ(m.TubePlusSampleMass, 10.5);
    const auto bytes = WriteRecord(m);
    ASSERT_EQ(bytes.size(), 37u);
    // The mass type is a 32-bit value directly behind the version byte, hence offset 1. Of the 37
    // bytes, 32 remain for the numbers.
    EXPECT_EQ(U32At(bytes, 1), 1u);
    ExpectByteExact(m);
    m.MassType = 7;
    EXPECT_EQ(m.GetModeTextId(), 3433u);
}

// ---- ID generation ----

TEST(SampleId, FillingTheTemplate) {
    // Digits fill the ~ places from the right and pass over other characters. With six places,
    // 91234567 loses its two highest digits and gives "234-567"; a short number gets leading
    // zeros, so 7 in "AB~~" gives "AB07".
    struct {
        const char16_t* tmpl;
        uint32_t seq;
        const char* id;
    } cases[] = {
        {u"~~~-~~~", 42, "000-042"}, {u"~~~-~~~", 91234567, "234-567"},  // only the lowest digits
        {u"AB~~", 7, "AB07"},        {u"fixed", 99, "fixed"},           {u"~", 0, "0"},
    };
    for (const auto& c : cases) {
        NewSampleIDControl g;
        g.IdTemplate = c.tmpl;
        g.Sequence = c.seq;
        EXPECT_EQ(g.FillIdTemplate().ToUtf8(), c.id) << CStr(c.tmpl).ToUtf8() << " " << c.seq;
    }
}

TEST(SampleId, AdvancingWarnsAndRestartsOnlyWhenTheSequenceNoLongerFits) {
    CMessageCapture capture;
    auto& sink = capture.sink;
    struct {
        const char16_t* tmpl;
        uint32_t seq;
        uint32_t after;
        bool warns;
    } cases[] = {
        {u"~~~-~~~", 999, 1000, false},
        {u"~~~", 998, 999, false},
        {u"~~~", 999, 0, true},
        {u"none", 0, 0, true},  // no digit places: every advance wraps
    };
    // The number of ~ places sets the limit: three hold up to 999, so 998 goes on to 999, but 999
    // + 1 no longer fits and the sequence returns to 0. AdvanceSequence returns true for such a
    // restart and asks exactly one question.
    for (const auto& c : cases) {
        // The sink is shared by all cases, so the questions of the case before must be dropped
        // before counting.
        sink->m_asked.clear();
        NewSampleIDControl g;
        g.IdTemplate = c.tmpl;
        g.Sequence = c.seq;
        EXPECT_EQ(g.AdvanceSequence(), c.warns);
        EXPECT_EQ(g.Sequence, c.after);
        EXPECT_EQ(sink->m_asked.size(), c.warns ? 1u : 0u) << CStr(c.tmpl).ToUtf8();
    }
}

TEST(SampleId, NameTemplatesAndIds) {
    NewSampleIDControl g;
    g.Sequence = 5;
    EXPECT_EQ(g.MakeName().ToUtf8(), "000-005");
    // A name template without a $ still gets the ID, added behind a space, so that names from one
    // template stay apart.
    g.NameTemplate = u"Sample";
    EXPECT_EQ(g.MakeName().ToUtf8(), "Sample 000-005");
    // The sequence advances once per call, not once per $, so both places take 000-006. MakeName
    // did not advance it: the 5 was still there.
    EXPECT_EQ(g.MakeId(true, CStr(u"$ and $")).ToUtf8(), "000-006 and 000-006");
    EXPECT_EQ(g.Sequence, 6u);
}

TEST(SampleId, TheSequenceFieldTurnsDigitsIntoTheTemplate) {
    // Two digits are refused and three accepted; the two texts differ in nothing else. A name
    // template is refused when it has no $ to take the ID.
    EXPECT_FALSE(NewSampleIDControl::IsValidIdText(CStr(u"AB-42")));
    EXPECT_TRUE(NewSampleIDControl::IsValidIdText(CStr(u"AB-042")));
    EXPECT_FALSE(NewSampleIDControl::IsValidNameTemplate(CStr(u"Sample")));
    NewSampleIDControl g;
    // Each digit becomes a ~, so leading zeros set the width while the value is kept as a number:
    // "0042" gives four places and 42. Filling the template brings back the text that was typed.
    g.CommitIdText(CStr(u"AB-0042"));
    EXPECT_EQ(g.IdTemplate.ToUtf8(), "AB-~~~~");
    EXPECT_EQ(g.Sequence, 42u);
    EXPECT_EQ(g.FillIdTemplate().ToUtf8(), "AB-0042");
}

TEST(SampleId, RecordVersions) {
    NewSampleIDControl g;
    g.Sequence = 77;
    g.IdTemplate = u"X~~";
    g.NameTemplate = u"N$";
    g.OwnSequence = 1;
    g.OwnIdSettings = 1;
    g.Folder = u"/data/samples";
    ExpectByteExact(g);
    // Version 1 has a fixed template field of 9 characters and 133 further bytes that the reader
    // must consume. The version byte is put in front afterwards, because the builder starts with
    // the sequence.
    auto v1 = CBytes().U32(12).Ascii("~~~~", 9).Zeros(51 + 41 + 41).Get();
    v1.insert(v1.begin(), 1);
    NewSampleIDControl old;
    // Version 1 holds no name template. The changed text must give way to the default "$" and not
    // survive from before the read.
    old.NameTemplate = u"changed";
    size_t consumed = 0;
    ASSERT_NE(ReadRecord(old, v1, &consumed), 0);
    EXPECT_EQ(consumed, v1.size());
    EXPECT_EQ(old.Sequence, 12u);
    EXPECT_EQ(old.IdTemplate.ToUtf8(), "~~~~");
    EXPECT_EQ(old.NameTemplate.ToUtf8(), "$");
    // Version 2 stores texts with their own length instead of fixed fields. Three more texts
    // follow the template, and the byte count shows that they are read past.
    auto v2 = CBytes().U8(2).U32(3).Str(u"~~").Str(u"a").Str(u"b").Str(u"c").Get();
    ASSERT_NE(ReadRecord(old, v2, &consumed), 0);
    EXPECT_EQ(consumed, v2.size());
    EXPECT_EQ(old.IdTemplate.ToUtf8(), "~~");
}

TEST(SampleId, RememberedSequencesPerBaseFile) {
    NewSampleIDControl g;
    const CFileSpec a(u"/m/a.MTH"), b(u"/m/b.MTH");
    // A file met for the first time takes the number passed with it. Going back to a brings its 10
    // again and ignores the 99, so changing between base files does not disturb either sequence.
    g.SetBaseSpec(a, 10);
    EXPECT_EQ(g.Sequence, 10u);
    g.SetBaseSpec(b, 20);
    g.SetBaseSpec(a, 99);
    EXPECT_EQ(g.Sequence, 10u) << "a specification met before keeps its number";
    EXPECT_TRUE(g.HasRememberedSequence(b));
}

// A new sample's file never takes the name of a file that is already there.
TEST(SampleId, ANewSampleFileNeverLandsOnAnExistingFile) {
    CScratchDir dir;
    NewSampleIDControl g;
    g.Sequence = 1;
    // The call only works out a name and creates no file, so the test writes one there itself. The
    // sequence stays at 1, and the second call finds "000-001" taken and adds " (2)" to the stem.
    const CFileSpec first = g.MakeNewSampleFileSpec(S(dir.Path()), CStr(u"SMP"));
    EXPECT_EQ(first.GetStem().ToUtf8(), "000-001");
    WriteAll(first.GetFullPath().ToUtf8(), {1, 2, 3});
    const CFileSpec second = g.MakeNewSampleFileSpec(S(dir.Path()), CStr(u"SMP"));
    EXPECT_EQ(second.GetStem().ToUtf8(), "000-001 (2)");
    EXPECT_FALSE(second.FileExists());
    EXPECT_EQ(ReadAll(first.GetFullPath().ToUtf8()), (std::vector<uint8_t>{1, 2, 3}));
}

// A sample whose ID starts with "." would be a hidden file that no file list shows: the file
// takes the ID without its leading dots (the ID itself is left as typed).
TEST(SampleId, AnIdStartingWithADotNamesAFileTheListsShow) {
    const struct {
        const char16_t* name;
        const char* stem;
    } cases[] = {
        {u".hidden-042", "hidden-042"}, {u"...x 001", "x 001"},    {u" .lot 7 ", "lot 7"},
        {u"lot.042", "lot.042"},        {u"lot-042.", "lot-042."}, {u"...", ""},
    };
    // Leading dots are dropped together with the spaces around the name, but a dot inside or at
    // the end stays. A name of dots alone leaves an empty stem.
    for (const auto& c : cases)
        EXPECT_EQ(SampleFileStem(CStr(c.name)).ToUtf8(), c.stem) << CStr(c.name).ToUtf8();

    CScratchDir dir;
    NewSampleIDControl g;
    g.CommitIdText(CStr(u".AB-0042"));
    // The dot is missing from the file name only; the ID and its template keep it.
    EXPECT_EQ(g.FillIdTemplate().ToUtf8(), ".AB-0042");
    const CFileSpec made = g.MakeNewSampleFileSpec(S(dir.Path()), CStr(u"SMP"));
    EXPECT_EQ(made.GetFileName().ToUtf8(), "AB-0042.SMP");
    g.CommitIdText(CStr(u"..."));
    g.NameTemplate = CStr(u"...");
    // An empty specification is the sign that no file name could be made, so callers have to test
    // for it before they create a file.
    EXPECT_TRUE(g.MakeNewSampleFileSpec(S(dir.Path()), CStr(u"SMP")).IsEmpty())
        << "no name is left: none is made";
}

// ---- sample log ----

TEST(SampleLog, VersionsOfTheRecordAndOfItsEntries) {
    CSampleLog log;
    CDateTime t;
    t.SetTime(1700000000);
    log.AddEntry(t, CStr(u"analysis started"));
    log.AddEntry(t, CStr());
    // A character outside ASCII makes sure that the round trip below covers more than single-byte
    // text.
    log.AddEntry(t, CStr(u"Ω done"));
    ASSERT_EQ(log.Entries().size(), 2u) << "an empty text is no entry";
    ExpectByteExact(log);

    // Version 1: u16 count; the first entry's text in the old length-prefixed form.
    auto v1 = CBytes().U8(1).U16(4).U16(2).Time().U16(5).Ascii("hello", 5).Time().Str(u"new").Get();
    CSampleLog old;
    size_t consumed = 0;
    ASSERT_NE(ReadRecord(old, v1, &consumed), 0);
    EXPECT_EQ(consumed, v1.size());
    ASSERT_EQ(old.Entries().size(), 2u);
    EXPECT_EQ(old.Entries()[0].Text.ToUtf8(), "hello");
    EXPECT_EQ(old.Entries()[1].Text.ToUtf8(), "new");
    EXPECT_EQ(old.KeptWord, 4);

    // A count the stream cannot hold is damage, not a reason to allocate.
    auto huge = CBytes().U8(3).U16(0).U32(0xFFFFFFFF).Get();
    // The read goes into a log that already holds two entries, so the empty list afterwards shows
    // that a refused record also clears what was there.
    EXPECT_EQ(ReadRecord(old, huge), 0);
    EXPECT_TRUE(old.Entries().empty());
}

TEST(SampleLog, RemovedObserversAreNoLongerToldEvenInTheMiddleOfARound) {
    CSampleLog log;
    CDateTime t;
    t.SetTime(1700000000);
    std::vector<std::string> told;
    // Both numbers are declared ahead of the observers because the first one captures them by
    // reference. It reads them when it is told, by which time AddObserver has returned both.
    uint32_t second = 0;
    // The first observer removes itself and the second while it is told.
    uint32_t first = 0;
    first = log.AddObserver([&](const CSampleLogItem& item) {
        told.push_back("1:" + item.Text.ToUtf8());
        log.RemoveObserver(first);
        log.RemoveObserver(second);
    });
    second = log.AddObserver([&](const CSampleLogItem&) { told.push_back("2"); });
    const uint32_t third = log.AddObserver(
        [&](const CSampleLogItem& item) { told.push_back("3:" + item.Text.ToUtf8()); });
    EXPECT_NE(first, second);
    // For "a" the first observer runs and removes itself and the second, which is then passed over
    // in the same round, while the third is still told. For "b" only the third is left.
    log.AddEntry(t, CStr(u"a"));
    log.AddEntry(t, CStr(u"b"));
    EXPECT_EQ(told, (std::vector<std::string>{"1:a", "3:a", "3:b"}));
    log.RemoveObserver(third);
    log.RemoveObserver(third);  // twice: nothing happens
    log.AddEntry(t, CStr(u"c"));
    EXPECT_EQ(told.size(), 3u);
}

TEST(SampleLog, ReportTableHoldsTheLast2000Entries) {
    CSampleLog log;
    CDateTime t;
    // All entries carry the same time, so their order in the table can come only from the order of
    // adding. Of 2500 entries the oldest 500, e0 to e499, are left out and e500 leads.
    for (int i = 0; i < 2500; ++i) log.AddEntry(t, S("e" + std::to_string(i)));
    const SSampleLogTable table = log.MakeSampleLogTable(false);
    ASSERT_EQ(table.rows.size(), 2000u);
    EXPECT_EQ(table.rows.front().text.ToUtf8(), "e500");
    EXPECT_EQ(table.rows.back().text.ToUtf8(), "e2499");
    EXPECT_EQ(table.titleId, 3313u);
    EXPECT_EQ(log.MakeSampleLogTable(true).titleId, 3724u);
}

// ---- sample tube ----

namespace {
// Builds the older tube layouts, which share all fields but one: the port volume is present in
// version 3 only. The 10.0 and 20.0 after the type are the ambient and analysis free spaces, and
// 1e-4 is the non-ideality factor.
std::vector<uint8_t> TubeV2To4(uint8_t version, uint16_t type, double portVolume) {
    CBytes b;
    b.U8(version).Ascii("tube", 51).U16(1).F64(2.0).U16(0).U16(0).U16(0);
    b.Raw(WriteRecord(CSampleTubeSystemData()));
    b.U16(type).F64(10.0).F64(20.0);
    if (version == 3) b.F64(portVolume);
    b.F64(1e-4).U16(1);
    return b.Get();
}
}  // namespace

TEST(SampleTube, DefaultsAndByteExactRecord) {
    CSampleTubeData t;
    EXPECT_EQ(t.m_tubeType, CSampleTubeData::kBlankTubeEntered);
    EXPECT_EQ(t.m_stemSize, 1);
    EXPECT_EQ(t.m_tubeVolume, 1.0);
    EXPECT_EQ(t.m_nonIdealityFactor, 6.2e-05);
    EXPECT_EQ(t.m_systemData.m_stems[2].immersedOption, 1.0);
    ExpectByteExact(t);
    // The size of the system record is pinned by itself because the older layouts built above
    // embed it as a whole.
    EXPECT_EQ(WriteRecord(CSampleTubeSystemData()).size(), 105u);
}

// The geometry type (0) that the editor and the conditions set is what a reopened sample has.
TEST(SampleTube, StoredTypeZeroSurvivesASaveAndLoad) {
    CSampleTubeData t;
    // The default type is kBlankTubeEntered, so getting kFromGeometry back proves that it came
    // from the stored bytes. In version 2 a stored 0 is read differently, as the next test shows.
    t.m_tubeType = CSampleTubeData::kFromGeometry;
    CSampleTubeData back;
    ASSERT_NE(ReadRecord(back, WriteRecord(t)), 0);
    EXPECT_EQ(back.m_tubeType, CSampleTubeData::kFromGeometry);
}

TEST(SampleTube, OlderTypeZeroFollowsTheFamilyOptions) {
    struct {
        int32_t option;
        uint16_t type;
    } cases[] = {{0, CSampleTubeData::kBlankTube},
                 {1041, CSampleTubeData::kBlankTubeEntered},
                 {7180, CSampleTubeData::kBlankTubeEntered}};
    for (const auto& c : cases) {
        CSubsetOptions options;
        // An option of 0 in the table means that no flag is set at all.
        if (c.option) options.SetFlag(c.option, true);
        CSampleTubeData t;
        // The options must be attached before the read, because the reader consults them to decide
        // what a stored type 0 becomes. They are declared before the tube and so outlive it.
        t.SetOptions(&options);
        size_t consumed = 0;
        const auto bytes = TubeV2To4(2, 0, 0);
        ASSERT_NE(ReadRecord(t, bytes, &consumed), 0);
        EXPECT_EQ(consumed, bytes.size());
        EXPECT_EQ(t.m_tubeType, c.type) << c.option;
        EXPECT_EQ(t.m_description.ToUtf8(), "tube");
    }
}

TEST(SampleTube, Version3PortVolumeExcessComesOffTheFreeSpacesWithOption7182) {
    struct {
        bool option;
        double port;
        double ambient;
    } cases[] = {
        {true, 3.0, 10.0 - 0.23}, {true, 0.0, 10.0}, {true, -1.0, 10.0}, {false, 3.0, 10.0}};
    for (const auto& c : cases) {
        CSubsetOptions options;
        options.SetFlag(7182, c.option);
        CSampleTubeData t;
        t.SetOptions(&options);
        // Type 2 keeps these cases clear of the special treatment of type 0. With option 7182 and
        // a port volume of 3.0, 0.23 comes off both free spaces, giving 9.77 and 19.77; volumes of
        // 0.0 and -1.0 take nothing off.
        const auto bytes = TubeV2To4(3, 2, c.port);
        size_t consumed = 0;
        ASSERT_NE(ReadRecord(t, bytes, &consumed), 0);
        EXPECT_EQ(consumed, bytes.size());
        EXPECT_NEAR(t.m_ambientFreeSpace, c.ambient, 1e-12) << c.option << " " << c.port;
        EXPECT_NEAR(t.m_analysisFreeSpace, c.ambient + 10.0, 1e-12);
        EXPECT_EQ(t.m_nonIdealityFactor, 1e-4);
    }
}

TEST(SampleTube, Version1AndKeptSystemVolumes) {
    CSubsetOptions options;
    options.SetFlag(7182, true);
    CBytes v1;
    v1.U8(1).Ascii("old", 51).U16(0).F64(3).U16(0).U16(0).U16(0).U8(1).F64(0.5);
    for (int s = 0; s < 3; ++s) v1.F64(1).F64(2).F64(3);
    CSampleTubeData t;
    t.SetOptions(&options);
    // The tube is marked as having system volumes before the read. The record brings volumes of
    // its own, but the 42 must stay, while the ambient free space of 5 is replaced.
    t.m_systemDataValid = 1;
    t.m_systemData.m_ambientBase = 42;
    t.m_ambientFreeSpace = 5;
    ASSERT_NE(ReadRecord(t, v1.Get()), 0);
    EXPECT_EQ(t.m_tubeType, CSampleTubeData::kBlankTubeEntered);
    EXPECT_EQ(t.m_ambientFreeSpace, 1.0);
    EXPECT_EQ(t.m_nonIdealityFactor, 6.2e-05);
    EXPECT_EQ(t.m_systemDataValid, 1) << "volumes once present are kept";
    EXPECT_EQ(t.m_systemData.m_ambientBase, 42);
}

TEST(SampleTube, ATubeFileNamesItselfATubeInASampleDoesNot) {
    CScratchDir dir;
    CRecordingSink sink;
    CFileManager manager{S("6573")};
    {
        // The block ends the exclusive access before the file's attributes are read and the tube
        // is opened again below.
        CSampleTube tube(&manager, CFileSpec(S(dir.File("narrow.STB"))), kAccessExclusive);
        ASSERT_TRUE(tube.IsOpen());
        tube.SetDescription(CStr(u"narrow stem"));
        tube.Data().m_tubeType = CSampleTubeData::kFromGeometry;
        ASSERT_NE(tube.Create(CFileSpec()), 0);
    }
    // The attributes are loaded from the file by themselves, without building a tube: 1 is the
    // format version, 2 the type name and 4 the description.
    SSubsetFileAttributes attrs(CFileSpec(S(dir.File("narrow.STB"))));
    ASSERT_NE(attrs.m_loaded, 0);
    EXPECT_EQ(attrs.m_group.GetAttribute(1).ToUtf8(), "V01.00");
    EXPECT_EQ(attrs.m_group.GetAttribute(2).ToUtf8(), "SampTube");
    EXPECT_EQ(attrs.m_group.GetAttribute(4).ToUtf8(), "narrow stem");
    CSampleTube again(&manager, CFileSpec(S(dir.File("narrow.STB"))), kAccessSharedRead);
    EXPECT_EQ(again.Data().m_tubeType, CSampleTubeData::kFromGeometry);
    EXPECT_EQ(again.GetEditorTemplateId(), 5240);
}

// ---- a sample holding its parts ----

class SamplePartsTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterSampleParts(); }
    void TearDown() override { ClearSamplePartFactories(); }
    CFileSpec At(const std::string& name) { return CFileSpec(S(dir.File(name))); }

    // The directory is declared first and so destroyed last, after the manager that works on its
    // files.
    CScratchDir dir;
    CRecordingSink sink;
    CFileManager manager{S("6573")};
};

TEST_F(SamplePartsTest, FilledPartsComeBackAfterSaveAndReopen) {
    {
        CGasAdsSample s(&manager, At("filled.smp"), kAccessExclusive);
        ASSERT_TRUE(s.IsComplete());
        auto* info = dynamic_cast<CGasAdsSmpInfo*>(s.GetPart(kSubsetSampleInformation));
        auto* tube = dynamic_cast<CSampleTube*>(s.GetPart(kSubsetSampleTube));
        auto* log = dynamic_cast<CSampleLog*>(s.GetPart(kSubsetSampleLog));
        ASSERT_TRUE(info && tube && log);
        // The parts of one sample are linked: the information part finds the log that belongs to
        // the same sample.
        EXPECT_EQ(info->GetSampleLog(), log);
        Fill(*info);
        tube->Data().m_analysisFreeSpace = 33.5;
        log->AddEntry(CDateTime(), CStr(u"weighed"));
        ASSERT_NE(s.Create(CFileSpec()), 0);
    }
    SSubsetFileAttributes attrs(At("filled.smp"));
    // Saving copies description 1 and the method text into the file's attributes, where they can
    // be read without opening the sample.
    EXPECT_EQ(attrs.m_group.GetAttribute(kAttrDescription).ToUtf8(), "Alumina $");
    EXPECT_EQ(attrs.m_group.GetAttribute(9).ToUtf8(), "BET 5 points");
    CGasAdsSample s(&manager, At("filled.smp"), kAccessSharedRead);
    ASSERT_TRUE(s.IsComplete());
    auto* info = dynamic_cast<CGasAdsSmpInfo*>(s.GetPart(kSubsetSampleInformation));
    ASSERT_NE(info, nullptr);
    // Comparing whole records covers each stored field of the information part at once, against a
    // filled record that never went through a file.
    EXPECT_EQ(WriteRecord(*info), FilledBytes());
    EXPECT_EQ(dynamic_cast<CSampleTube*>(s.GetPart(kSubsetSampleTube))->Data().m_analysisFreeSpace,
              33.5);
    // Exactly one entry also shows that neither saving nor reopening adds entries of its own.
    EXPECT_EQ(dynamic_cast<CSampleLog*>(s.GetPart(kSubsetSampleLog))->Entries().size(), 1u);
    std::ostringstream xml;
    ASSERT_TRUE(s.WriteXml(xml));
    EXPECT_NE(xml.str().find("<description1>"), std::string::npos);
    // The information part gets the free spaces only as arguments, so this element shows that the
    // sample hands them over when it writes XML.
    EXPECT_NE(xml.str().find("<blankAnalysisFreeSpace>"), std::string::npos);
}

TEST_F(SamplePartsTest, AVersion2LogReadsItsLegacyPartsInOrder) {
    {
        // The file is written through a bare hub, so the old records go in as given and no sample
        // adds parts in the current form.
        Hub plain;
        CSubsetFile f(&plain, At("old.smp"), SHubKey{}, kOpenOrCreate);
        CStoredBytes sample(kSubsetSample, {}, 1);
        ASSERT_NE(f.WriteSubset(&sample), 0);
        // The second word of the head, 2, agrees with the two subsets that follow. They hold two
        // entries and one entry, and the sample has to join them as "a", "b", "c".
        CStoredBytes head(kSubsetSampleLog, CBytes().U16(0).U16(2).Get(), 2);
        ASSERT_NE(f.WriteSubset(&head), 0);
        CStoredBytes p0(1100, CBytes().U16(2).Time().Str(u"a").Time().Str(u"b").Get(), 1);
        // The text in this subset uses the 16-bit length and plain characters, while the first
        // subset uses the newer text form, so both forms have to be read within one log.
        CStoredBytes p1(1101, CBytes().U16(1).Time().U16(1).Ascii("c", 1).Get(), 1);
        ASSERT_NE(f.WriteSubset(&p0), 0);
        ASSERT_NE(f.WriteSubset(&p1), 0);
        // The writes are committed and the file object is closed by the end of the block before
        // the sample opens the same file.
        f.Commit();
    }
    CGasAdsSample s(&manager, At("old.smp"), kAccessSharedRead);
    ASSERT_TRUE(s.IsComplete());
    auto* logPart = dynamic_cast<CSampleLog*>(s.GetPart(kSubsetSampleLog));
    ASSERT_NE(logPart, nullptr);
    const CSampleLog& log = *logPart;
    ASSERT_EQ(log.Entries().size(), 3u);
    EXPECT_EQ(log.Entries()[0].Text.ToUtf8(), "a");
    EXPECT_EQ(log.Entries()[2].Text.ToUtf8(), "c");
}
