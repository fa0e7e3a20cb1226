// The ".REP" file: byte layout, round trips of every item kind, and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "desktop/report/tests/report_test_support.h"

using qvx::CByteReader;
using qvx::CByteWriter;

namespace {

// Positions are measured from the start of the file, and offset points at the block's mark, not at
// its payload. length counts payload bytes only, so a block ends at offset + 16 + length.
struct SBlock {
    size_t offset;
    uint16_t kind;
    uint32_t length;
};

// Walks the blocks without the reader under test, so the damage tests know where to cut and patch.
// It takes 4 bytes of magic, then repeats a 16-byte header (mark, kind, length, 8 further bytes)
// and its payload. Neither mark nor kind is checked, so it suits only bytes that FileBytes has
// just written.
std::vector<SBlock> Blocks(const std::vector<uint8_t>& bytes) {
    std::vector<SBlock> out;
    CByteReader in(bytes);
    in.Skip(4);
    while (in.Has(16)) {
        size_t at = in.Pos();
        in.GetU16();
        uint16_t kind = in.GetU16();
        uint32_t len = in.GetU32();
        in.Skip(8);
        out.push_back({at, kind, len});
        in.Skip(len);
    }
    return out;
}

TEST(ReportFile, EmptyModelIsMagicAndOneTitleBlock) {
    CReportModel model;
    std::vector<uint8_t> b = FileBytes(model);
    // Magic, then mark 0x0367, kind 4, the empty text's length, 8 zero bytes, the empty text.
    CByteWriter title;
    CStr().Write(title);
    std::vector<uint8_t> expected = {0x0F, 0x07, 0x06, 0x03, 0x67, 0x03, 0x04, 0x00};
    // The length is a 32-bit field with its low byte first. The empty text is short enough for
    // that one byte, and the eleven zeros appended next are the three upper length bytes plus the
    // header's 8 zero bytes.
    expected.push_back(static_cast<uint8_t>(title.Size()));
    expected.insert(expected.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    expected.insert(expected.end(), title.Bytes().begin(), title.Bytes().end());
    EXPECT_EQ(b, expected);
}

TEST(ReportFile, FontRecordIs51BytesInItsLayout) {
    SReportFont f;
    f.m_faceName = CStr(u"A face name that is longer than thirty-two characters");
    f.m_size = 14;
    f.m_spare = 7;
    f.m_rotation = 900;
    f.m_red = 1;
    f.m_green = 2;
    f.m_blue = 3;
    f.m_styleBits = SReportFont::kBold | SReportFont::kAutoColor;
    f.m_usesDefaultStyle = false;
    f.m_defaultStyleSlot = 0x0102;
    CByteWriter w;
    f.Write(w);
    const auto& b = w.Bytes();
    // The total is 32 name bytes, three 4-byte fields at 32, 36 and 40, and 7 single bytes from
    // 44: 32 + 12 + 7 = 51.
    ASSERT_EQ(b.size(), 51u);
    // The text fills the whole 32-byte field, so a name of this length has no terminating zero in
    // the record and the reader must stop at the field's end.
    EXPECT_EQ(std::string(b.begin(), b.begin() + 32), "A face name that is longer than ");
    EXPECT_EQ(b[32], 14);
    EXPECT_EQ(b[36], 7);
    // 900 is 0x0384, stored low byte first as 84 03.
    EXPECT_EQ(b[40], 0x84);
    EXPECT_EQ(b[41], 0x03);
    // After the three colour bytes come the style bits (0x21 is bold plus automatic colour), the
    // default-style flag as 0, and slot 0x0102 with its low byte first.
    EXPECT_EQ((std::vector<uint8_t>(b.begin() + 44, b.end())),
              (std::vector<uint8_t>{1, 2, 3, 0x21, 0, 0x02, 0x01}));
    SReportFont back;
    CByteReader in(b);
    ASSERT_TRUE(back.Read(in));
    EXPECT_EQ(back.m_faceName, CStr(u"A face name that is longer than "));
    // The name is cut to 32 characters by the record, so it is the one field that cannot compare
    // equal. Taking over the shortened name lets the comparison cover the remaining fields.
    f.m_faceName = back.m_faceName;
    EXPECT_TRUE(back == f);
}

TEST(ReportFile, ItemRecordStartsWithOneThenTag) {
    CReportTextData t;
    CByteWriter w;
    t.WriteBinary(w);
    CByteReader in(w.Bytes());
    EXPECT_EQ(in.GetU16(), 1);
    EXPECT_EQ(in.GetU16(), 0x1D01);
}

TEST(ReportFile, RoundTripKeepsEveryItemKind) {
    CReportModel model;
    BuildFullModel(model);
    std::vector<uint8_t> bytes = FileBytes(model);

    CReportModel back;
    CByteReader in(bytes);
    ASSERT_EQ(back.ReadFile(in), EReportFileStatus::kOk);
    // Byte-exact: what was read writes the same file, and the same XML.
    EXPECT_EQ(FileBytes(back), bytes);
    EXPECT_EQ(XmlOf(back), XmlOf(model));

    ASSERT_EQ(back.GetSectionCount(), 2u);
    CReportTypeData* s = back.GetSection(0);
    EXPECT_EQ(s->GetCaption(), CStr(u"Isotherm Linear Plot"));
    ASSERT_EQ(s->GetItemCount(), 5u);
    ASSERT_NE(s->GetHeader(), nullptr);
    // The header is an ordinary item at index 0 as well as the section's header pointer. Both must
    // lead to the same object after reading, not to two copies.
    EXPECT_EQ(s->GetItem(0), s->GetHeader());
    EXPECT_FALSE(s->GetHeader()->m_showLogo);
    EXPECT_EQ(s->GetHeader()->GetPrepColumnCount(), 2u);

    auto* text = static_cast<CReportTextData*>(s->GetItem(1));
    EXPECT_EQ(text->GetText(), CStr(u"Text item"));
    // Attachments name their neighbour by item id, so the id in the read text must match the id of
    // the header read from the same file, or the layout would hang on nothing.
    EXPECT_EQ(text->GetAttachment(0).neighbourId, static_cast<int32_t>(s->GetHeader()->GetId()));

    auto* table = static_cast<CReportTableData*>(s->GetItem(2));
    ASSERT_EQ(table->GetColumnCount(), 3u);
    EXPECT_EQ(table->GetColumn(1)->m_numberFormat, STableColumnInfo::kAuto);
    EXPECT_EQ(table->GetColumn(1)->GetCellText(0), CStr(u"0.050"));
    EXPECT_EQ(table->GetColumn(0)->GetCellText(1), CStr(u"b\u00e9"));

    auto* graph = static_cast<CReportGraphData*>(s->GetItem(3));
    ASSERT_EQ(graph->GetCurveCount(), 1u);
    CRSGraphCurveData* c = graph->GetCurve(0);
    ASSERT_NE(c->GetLinked(), nullptr);
    ASSERT_NE(c->GetFitLine(), nullptr);
    // Evaluating the fit at 3 checks that the curve's coefficients came back, not merely that a
    // fit line exists.
    EXPECT_DOUBLE_EQ(c->GetFitLine()->m_curve.Evaluate(3), 7.0);
    ASSERT_NE(c->GetColumn(1), nullptr);
    EXPECT_EQ(c->GetColumn(1)->GetTitle(), CStr(u"y"));
    // This is a pointer comparison: the linked curve shares the column object that is the outer
    // curve's y column. Reading must restore the sharing, since two equal copies would drift apart
    // once one of them is edited.
    EXPECT_EQ(c->GetLinked()->GetColumn(0), c->GetColumn(1));
    ASSERT_NE(graph->GetSurface(), nullptr);
    EXPECT_NE(graph->GetSurface()->m_xColumn, nullptr);
    EXPECT_EQ(graph->GetLegendMode(), 2);

    auto* image = static_cast<CReportImageData*>(s->GetItem(4));
    EXPECT_EQ(image->GetData().size(), 3000u);
    EXPECT_EQ(back.GetTitle(), model.GetTitle());
}

TEST(ReportFile, SaveAndLoadThroughAFile) {
    CReportModel model;
    BuildFullModel(model);
    std::string path = testing::TempDir() + "/round_trip.REP";
    ASSERT_EQ(model.SaveToPath(path), EReportFileStatus::kOk);
    CReportModel back;
    ASSERT_EQ(back.LoadFromPath(path), EReportFileStatus::kOk);
    EXPECT_EQ(FileBytes(back), FileBytes(model));
    // A file that cannot be opened has its own status, distinct from kNoMagic and kDamaged, which
    // describe content that was read.
    EXPECT_EQ(back.LoadFromPath(path + ".missing"), EReportFileStatus::kIoError);
    std::remove(path.c_str());
}

// The magic alone is a valid file with no blocks. Sections and columns are replaced by the file's,
// here none, while the title changes only when a title block is present.
TEST(ReportFile, MagicOnlyFileEmptiesTheModelButKeepsItsTitle) {
    CReportModel model;
    BuildFullModel(model);
    const uint8_t magic[] = {0x0F, 0x07, 0x06, 0x03};
    CByteReader in(magic, sizeof magic);
    ASSERT_EQ(model.ReadFile(in), EReportFileStatus::kOk);
    EXPECT_EQ(model.GetSectionCount(), 0u);
    EXPECT_EQ(model.GetColumns().GetCount(), 0u);
    EXPECT_EQ(model.GetTitle(), CStr(u"Sample 1 \u00b5"));
}

TEST(ReportFile, ASectionReadAgainUnderItsNameReplacesTheEarlierOne) {
    CReportModel a;
    a.AddReportType(CStr(u"S"))->AddText()->SetText(CStr(u"first"));
    std::vector<uint8_t> first = FileBytes(a);
    CReportModel b;
    b.AddReportType(CStr(u"S"))->AddText()->SetText(CStr(u"second"));
    std::vector<uint8_t> second = FileBytes(b);
    // Both section blocks in one file, first then second.
    std::vector<uint8_t> joined(first.begin(), first.end());
    auto sb = Blocks(second);
    // In the file of a one-section model the section block comes first, so sb[0] is the section.
    // Its 16-byte header and payload are copied whole behind the complete first file, which puts a
    // second section named "S" after the first file's title block.
    joined.insert(joined.end(), second.begin() + static_cast<long>(sb[0].offset),
                  second.begin() + static_cast<long>(sb[0].offset + 16 + sb[0].length));
    CReportModel m;
    CByteReader in(joined);
    ASSERT_EQ(m.ReadFile(in), EReportFileStatus::kOk);
    ASSERT_EQ(m.GetSectionCount(), 1u);
    EXPECT_EQ(static_cast<CReportTextData*>(m.GetSection(0)->GetItem(0))->GetText(),
              CStr(u"second"));
}

// The magic is judged before anything in the model is cleared, so both a foreign file and a reader
// with zero bytes leave the two sections in place.
TEST(ReportFile, NotAReportFileLeavesTheModelAlone) {
    CReportModel model;
    BuildFullModel(model);
    const uint8_t junk[] = {'P', 'K', 3, 4, 0, 0, 0, 0};
    CByteReader in(junk, sizeof junk);
    EXPECT_EQ(model.ReadFile(in), EReportFileStatus::kNoMagic);
    EXPECT_EQ(model.GetSectionCount(), 2u);
    CByteReader empty(junk, 0);
    EXPECT_EQ(model.ReadFile(empty), EReportFileStatus::kNoMagic);
}

TEST(ReportFile, UnknownBlockKindsAreSteppedOver) {
    CReportModel model;
    BuildFullModel(model);
    std::vector<uint8_t> bytes = FileBytes(model);
    CByteWriter extra;
    extra.PutU16(0x0367);
    extra.PutU16(9);
    extra.PutU32(5);
    extra.PutZeros(8);
    extra.PutBytes("hello", 5);
    // The foreign block, 16 header bytes and 5 payload bytes, goes directly behind the magic. The
    // reader must use its length to get past it before it can find a single known block.
    bytes.insert(bytes.begin() + 4, extra.Bytes().begin(), extra.Bytes().end());
    CReportModel back;
    CByteReader in(bytes);
    ASSERT_EQ(back.ReadFile(in), EReportFileStatus::kOk);
    EXPECT_EQ(back.GetSectionCount(), 2u);
}

TEST(ReportFile, UnknownItemKindEndsItsSectionButNotTheFile) {
    CReportModel model;
    CReportTypeData* s = model.AddReportType(CStr(u"S"));
    s->AddText()->SetText(CStr(u"kept"));
    s->AddText()->SetText(CStr(u"lost"));
    std::vector<uint8_t> bytes = FileBytes(model);
    // The second item's kind (u32 0 after its key) becomes 7.
    CByteWriter key;
    s->GetItem(1)->GetName().Write(key);
    auto blocks = Blocks(bytes);
    ASSERT_EQ(blocks[0].kind, 3);
    // The key is the item's name in its written form, so the match plus key.Size() lands on the
    // low byte of the kind that follows it. Changing that byte turns kind 0 into 7 and leaves the
    // lengths as they were.
    auto at = std::search(bytes.begin() + static_cast<long>(blocks[0].offset) + 100, bytes.end(),
                          key.Bytes().begin(), key.Bytes().end());
    ASSERT_NE(at, bytes.end());
    *(at + static_cast<long>(key.Size())) = 7;
    CReportModel back;
    CByteReader in(bytes);
    ASSERT_EQ(back.ReadFile(in), EReportFileStatus::kOk);
    // Items read ahead of the unknown kind stay. An item of unknown kind gives no way to find the
    // next one, but the block's length still lets the reader go on behind the section.
    ASSERT_EQ(back.GetSection(0)->GetItemCount(), 1u);
    EXPECT_EQ(static_cast<CReportTextData*>(back.GetSection(0)->GetItem(0))->GetText(),
              CStr(u"kept"));
}

// Every cut of the file reads either as the blocks before the cut (a cut on a block boundary) or
// as damage, and a damaged read never changes the model it was given.
TEST(ReportFile, EveryTruncationLoadsAsAnErrorOrAWholeBlockPrefix) {
    CReportModel model;
    BuildFullModel(model);
    std::vector<uint8_t> bytes = FileBytes(model);
    // Offset 4 is the boundary behind the magic, a file with no blocks. The others are the block
    // ends, the last of which equals bytes.size() and is not reached by the loop.
    std::set<size_t> boundaries{4};
    for (const SBlock& b : Blocks(bytes)) boundaries.insert(b.offset + 16 + b.length);
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        // Inside the large image data every cut behaves alike: sample it.
        if (cut > 2000 && cut + 2000 < bytes.size() && cut % 97 != 0) continue;
        CReportModel target;
        // The title and the section "old" are the evidence: if either has changed after a failed
        // read, the reader wrote into the model before it knew that the file was whole.
        target.SetTitle(CStr(u"untouched"));
        target.AddReportType(CStr(u"old"));
        CByteReader in(bytes.data(), cut);
        EReportFileStatus st = target.ReadFile(in);
        if (boundaries.count(cut)) {
            EXPECT_EQ(st, EReportFileStatus::kOk) << "cut " << cut;
        } else {
            EXPECT_NE(st, EReportFileStatus::kOk) << "cut " << cut;
            EXPECT_EQ(target.GetTitle(), CStr(u"untouched"));
            ASSERT_EQ(target.GetSectionCount(), 1u) << "cut " << cut;
            EXPECT_EQ(target.GetSection(0)->GetName(), CStr(u"old"));
        }
    }
}

TEST(ReportFile, DamagedLengthsAndMarksAreReported) {
    CReportModel model;
    BuildFullModel(model);
    const std::vector<uint8_t> good = FileBytes(model);
    auto blocks = Blocks(good);
    struct SDamage {
        const char* what;
        size_t block;
        int field;  // 0 mark, 1 length
        uint32_t value;
    };
    std::vector<SDamage> damages;
    for (size_t i = 0; i < blocks.size(); ++i) {
        damages.push_back({"bad mark", i, 0, 0x0368});
        // Adding the 16 header bytes to 0xFFFFFFF0 gives 0 in 32-bit arithmetic, so a bounds check
        // that wraps would accept this length.
        damages.push_back({"length too long", i, 1, 0xFFFFFFF0u});
        // size - offset - 16 is the room left for the payload, and one more must fail. With a
        // block at 4 in a 100-byte file the room is 80 and the value written is 81.
        damages.push_back({"length one past the end", i, 1,
                           static_cast<uint32_t>(good.size() - blocks[i].offset - 16 + 1)});
        if (blocks[i].length > 0)
            damages.push_back({"length one short", i, 1, blocks[i].length - 1});
        damages.push_back({"length zero", i, 1, 0});
    }
    for (const SDamage& d : damages) {
        std::vector<uint8_t> bytes = good;
        // The header starts with the 2-byte mark and the 2-byte kind, so the mark is patched at 0
        // and the length at 4.
        uint8_t* header = bytes.data() + blocks[d.block].offset;
        if (d.field == 0)
            CByteWriter::Encode<uint16_t>(static_cast<uint16_t>(d.value), header);
        else
            CByteWriter::Encode<uint32_t>(d.value, header + 4);
        CReportModel target;
        CByteReader in(bytes);
        EReportFileStatus st = target.ReadFile(in);
        // A zero-length title block is an empty title that cannot be read: damage as well.
        EXPECT_EQ(st, EReportFileStatus::kDamaged) << d.what << " in block " << d.block;
        EXPECT_EQ(target.GetSectionCount(), 0u);
    }
}

// Bytes flipped one at a time (all bits or the high bit, every other byte, so the sweep stays
// short under the sanitizers): the reader reports damage or reads a model, never reads outside
// the buffer (the sanitizers watch) and never hangs.
TEST(ReportFile, FlippedBytesNeverCrashTheReader) {
    CReportModel model;
    BuildFullModel(model);
    const std::vector<uint8_t> good = FileBytes(model);
    ASSERT_LT(good.size(), 20000u) << "keep the fixture small: this test reads it once per byte";
    std::vector<uint8_t> bytes = good;
    for (size_t i = 0; i < good.size(); i += 2) {
        // The mask alternates with the tested position: i = 0 flips all bits, i = 2 the high bit,
        // i = 4 all bits again.
        bytes[i] ^= (i / 2) % 2 ? 0x80 : 0xFF;
        CReportModel target;
        CByteReader in(bytes);
        (void)target.ReadFile(in);
        // Restoring the byte keeps the damage to a single byte per read.
        bytes[i] = good[i];
    }
}

// Seeded random damage (several bytes at once, runs overwritten, bytes cut out or put in):
// the reader never crashes, and whatever it accepts is a model that writes a file it reads
// back the same, so nothing half-read can reach a later save.
TEST(ReportFile, RandomDamageLoadsAsAnErrorOrAModelThatSavesCleanly) {
    CReportModel model;
    BuildFullModel(model);
    const std::vector<uint8_t> good = FileBytes(model);
    // The fixed seed lets a failing round, named in the messages below, be run again.
    std::mt19937 random(18);
    int accepted = 0;
    for (int round = 0; round < 1500; ++round) {
        std::vector<uint8_t> bytes = good;
        const int edits = 1 + static_cast<int>(random() % 4);
        // Earlier edits can shorten the buffer, and an empty one would make the modulo below
        // divide by zero.
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            const size_t at = random() % bytes.size();
            switch (random() % 4) {
                case 0:
                    bytes[at] = static_cast<uint8_t>(random());
                    break;
                case 1:
                    for (size_t k = at; k < bytes.size() && k < at + 4; ++k) bytes[k] = 0xFF;
                    break;
                case 2:
                    // Cuts out 1 to 8 bytes, clamped to the end of the buffer.
                    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                bytes.begin() + static_cast<std::ptrdiff_t>(
                                                    std::min(bytes.size(), at + 1 + random() % 8)));
                    break;
                default:
                    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), 1 + random() % 8,
                                 static_cast<uint8_t>(random()));
                    break;
            }
        }
        CReportModel target;
        CByteReader in(bytes);
        if (target.ReadFile(in) != EReportFileStatus::kOk) continue;
        ++accepted;
        // The first save is the reference, not the damaged input: the input may hold bytes that
        // the reader passes over and the writer does not repeat.
        const std::vector<uint8_t> saved = FileBytes(target);
        CReportModel again;
        CByteReader in2(saved);
        ASSERT_EQ(again.ReadFile(in2), EReportFileStatus::kOk) << "round " << round;
        EXPECT_EQ(FileBytes(again), saved) << "round " << round;
    }
    // Damage inside text or numbers is still a report: some rounds must have been accepted,
    // or the check above checked nothing.
    EXPECT_GT(accepted, 0);
}

// The column record claims 2147483647 numbers and then ends. Held as doubles they would take about
// 16 GiB, so the count has to be checked against the bytes left before any storage is sized by it.
TEST(ReportFile, HugeCountsFailWithoutAllocating) {
    CByteWriter col;
    col.PutU16(0x1D07);
    col.PutU16(16);
    col.PutU32(0);
    CStr(u"t").Write(col);
    col.PutU32(2);
    col.PutU32(0x7FFFFFFF);  // numbers claimed, none present
    CDataSetColumn c;
    CByteReader in(col.Bytes());
    EXPECT_FALSE(c.Read(in));
    EXPECT_TRUE(c.GetNumbers().empty());
}

TEST(ReportFile, DeeplyNestedLinkedCurvesAreRefused) {
    // A curve whose linked curve holds a linked curve, and so on, far beyond any real chain.
    CRSGraphCurveData top;
    CRSGraphCurveData* last = &top;
    // Builds a chain of 100 links below top. Writing it succeeds, but Read must give up at some
    // depth, or the file would decide how deep the reader nests.
    for (int i = 0; i < 100; ++i) {
        last->LinkCurve(std::make_unique<CRSGraphCurveData>());
        last = last->GetLinked();
    }
    CByteWriter w;
    top.Write(w);
    CRSGraphCurveData back;
    CByteReader in(w.Bytes());
    EXPECT_FALSE(back.Read(in));
}

}  // namespace
