// Writes the seed corpora of the fuzz targets with the programs' own writers: records, subset
// files, tables, models and link frames as the programs produce them, wrapped in the small
// framing each target reads. Run by hand after a format changes:
//     fuzz_gen_corpus <source>/fuzz/corpus
// then commit the files. The seeds are kept small: a fuzzer grows them, a regression run only
// needs each path taken once.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "desktop/calc/dft_model.h"
#include "desktop/calc/num_matrix.h"
#include "desktop/core/profile.h"
#include "desktop/core/str.h"
#include "desktop/gas/gas_compressibility_table.h"
#include "desktop/records/file_attr.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/segment.h"
#include "desktop/records/subset_file.h"
#include "desktop/records/subset_format.h"
#include "desktop/report/report_model.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample_information.h"
#include "desktop/scripts/sample/scr_analysis_cond.h"
#include "desktop/scripts/sample/scr_sample_info.h"
#include "desktop/spc/spc_data.h"
#include "desktop/spc/spc_report.h"
#include "documents.h"
#include "fuzz_support.h"
#include "gen/gen_util.h"
#include "link_fakes.h"
#include "linklib/comcompress.h"
#include "linklib/numvector.h"
#include "linklib/scrdata.h"
#include "linklib/tmtimer.h"
#include "program_documents.h"
#include "records_fakes.h"
#include "sim/intel_hex.h"
#include "udr_state.h"

// The embedded interpreter the state file's writer starts is never finalised; what it keeps
// from its start-up is no leak of ours.
extern "C" const char* __lsan_default_suppressions();
// LeakSanitizer looks this function up by its unmangled name, so it needs C linkage. Under any
// other name the runtime would go on using its own empty default and the suppressions would have
// no effect.
extern "C" const char* __lsan_default_suppressions() {
    // The runtime reads one "leak:" pattern per line and matches it as a substring of the
    // function, source or module names in an allocation's stack, so each entry needs its own
    // newline.
    return "leak:libpython3\n"
           "leak:_multiarray_umath\n";
}

namespace {

using namespace qvxgen;

// ---- link -----------------------------------------------------------------------------------

void Compress() {
    // The inputs range from one long run of equal bytes, through text that repeats a short phrase,
    // to a 300-byte pattern and an empty packet. The seeds are numbered in this order (packet0 to
    // packet3), so a new input belongs at the end if the existing names are to stay.
    const std::vector<Bytes> inputs = {Bytes(40, 0x11), B("0STH1A2B3;0GTS;0GTS;0GTS;0GTS;0GTS;"),
                                       Pattern(300, 3), Bytes()};
    int n = 0;
    for (const Bytes& in : inputs) {
        // The copy below does not check bounds, so an input may be at most kCompressWorkSize bytes
        // long. The two work buffers get one byte more than that.
        std::vector<unsigned char> a(kCompressWorkSize + 1), b(kCompressWorkSize + 1),
            plain(kCompressWorkSize);
        std::copy(in.begin(), in.end(), plain.begin());
        unsigned char table[256] = {}, passes = 0;
        // The call sets this pointer and the size. The bytes are copied into the seed within the
        // same iteration, before the buffers declared above go out of scope, and the pass count is
        // stored in front of them.
        unsigned char* result = nullptr;
        unsigned short size = 0;
        s_CompressRep(plain.data(), static_cast<unsigned short>(in.size()), a.data(), b.data(),
                      table, &passes, &result, &size);
        Put("compress", "packet" + std::to_string(n++),
            Cat({U8(passes), Bytes(result, result + size)}));
    }
}

// Frames a data link sends for a few messages, captured off its physical layer.
std::vector<Bytes> LinkFrames(bool reliable) {
    class CCapture : public CCommPhysical {
    public:
        bool reliable = false;
        std::vector<Bytes> frames;
        bool IsReliable() const override { return reliable; }
        bool IsFast() const override { return reliable; }
        // A frame arrives in up to three parts. They are joined in order, and a null or empty part
        // adds nothing, so each call yields exactly one entry in frames.
        void Send(const char* p0, int s0, const char* p1, int s1, const char* p2, int s2) override {
            Bytes f;
            const char* parts[3] = {p0, p1, p2};
            const int sizes[3] = {s0, s1, s2};
            for (int i = 0; i < 3; ++i)
                if (parts[i] && sizes[i] > 0) f.insert(f.end(), parts[i], parts[i] + sizes[i]);
            // The frame is stored before completion is reported. Should the link answer the
            // notification by sending its next frame from inside this call, the frames still end
            // up in sending order.
            frames.push_back(f);
            NotifyDataSent();
        }
        void ResetSend() override {}
    };
    // The link runs on a clock that starts at 1000 and is set by hand, so the captured frames do
    // not depend on the real time of the run. The scoped guard is declared after the clock and
    // therefore ends before it.
    CTimeManualClock clock(1000);
    CTimeScopedClock scoped(clock);
    CCapture phys;
    phys.reliable = reliable;
    // The link keeps working through this pointer, so the capture has to be declared first: locals
    // are destroyed in reverse order, and the link must go before its physical layer.
    CCommDataLink link(&phys);
    link.SetSocketCom(reliable);
    qvxfuzz::CSinkTransport ch(&link, 1);
    ch.Send(7, 10);
    ch.Send(8, 1500);
    ch.Send(9, 0);
    return phys.frames;
}

void Datalink() {
    // The same messages are captured in both modes. The flag chooses the frames, the first byte
    // and the seed name together, so that a seed's frames match the mode its first byte names.
    for (bool reliable : {false, true}) {
        Bytes seed = U8(reliable ? 0x07 : 0x00);
        for (const Bytes& f : LinkFrames(reliable)) seed = Cat({seed, U8(0), Piece(f)});
        seed = Cat({seed, U8(3), U16(500), U8(4), U8(5), U16(40)});
        Put("datalink", reliable ? "reliable" : "lossy", seed);
    }
    // A control frame with the CRC left to the target.
    Put("datalink", "fixcrc",
        Cat({U8(8), U8(0), Piece(Bytes{0, 0, 0x1F, 0x00}), U8(3), U16(9000)}));
}

void TcpFraming() {
    Bytes stream;
    // The length prefix counts its own two bytes: a frame of 10 bytes is preceded by 12. A frame
    // may therefore be at most 65533 bytes long.
    for (const Bytes& f : LinkFrames(true))
        stream = Cat({stream, U16(static_cast<uint16_t>(f.size() + 2)), f});
    // Fed in pieces of 100 bytes.
    Bytes seed;
    // The cuts ignore the frame boundaries, so a frame or even its length prefix can be split
    // between two pieces. A stream of 250 bytes becomes pieces of 100, 100 and 50, each led by its
    // size in one byte, which is why a piece may not exceed 255.
    for (size_t i = 0; i < stream.size(); i += 100) {
        size_t n = std::min<size_t>(100, stream.size() - i);
        seed = Cat(
            {seed, U8(static_cast<uint8_t>(n)), Bytes(stream.begin() + i, stream.begin() + i + n)});
    }
    Put("tcp_framing", "frames", seed);
    // The leading 4 is the size of the piece. Within it come a length of 1, less than the two
    // bytes the prefix itself takes, and a length of 0.
    Put("tcp_framing", "badlength", Cat({U8(4), U16(1), U16(0)}));
}

void Blockset() {
    CScrRecBlockSet set(4);
    set.SetNumTables(2);
    set.Start();
    // The table is set up with 3 values per point, and the inner loop below has to write that
    // many.
    set.SetupTable(0, 3);
    for (int i = 0; i < 5; ++i) {
        // Each point is filled in place and then committed with StoreNextPoint. The three floats
        // go to byte offsets 4, 8 and 12, and the first four bytes of the point are not written
        // here. memcpy is used because a char pointer promises no alignment for a float.
        char* p = set.GetNextPoint(0);
        float v = static_cast<float>(i);
        for (int s = 1; s <= 3; ++s) std::memcpy(p + 4 * s, &v, 4);
        set.StoreNextPoint(0);
    }
    // CopyBlock hands back a buffer that this function must release with delete[]. The image is
    // taken from it first, n bytes long.
    char* copy = nullptr;
    uint16_t n = set.CopyBlock(0, set.GetMaxBlockNum(0), &copy);
    Bytes image(copy, copy + n);
    delete[] copy;
    // Then requests: tables, setup, points, copies.
    Bytes ops = Cat({U8(8),  U16(3), U16(0), U8(0),  U16(1), U16(2), U8(1),  U16(0),
                     U16(0), U8(2),  U16(1), U16(5), U8(3),  U16(1), U16(0), U8(4),
                     U16(1), U16(0), U8(5),  U16(0), U16(0), U8(6)});
    Put("blockset", "block", Cat({Piece(image), ops}));
}

// ---- controller and simulator -----------------------------------------------------------------

void Environment() {
    // Selector 0 comes with a whole number, a fraction and an exponent, so that the different
    // spellings of a number are all in the corpus. The order of the list gives the names env0 to
    // env5.
    const std::pair<uint8_t, std::string> cases[] = {{0, "60"},   {0, "0.5"}, {0, "1e3"},
                                                     {1, "1040"}, {5, "7"},   {2, "/tmp/qvx-root"}};
    int n = 0;
    for (const auto& [which, text] : cases)
        Put("environment", "env" + std::to_string(n++),
            Cat({U8(which), U32(1000000), U8(3), B(text)}));
}

void BoardFiles() {
    Bytes image = Pattern(200, 1);
    // The first byte has its four low bits set, and four pieces follow: a text of two lines, the
    // image, a single digit and another text of two lines.
    Put("board_files", "all",
        Cat({U8(0x0F), Piece(B("BOOT V2.01\nsecond line\n")), Piece(image), Piece(B("1")),
             Piece(B("6573\nS0042\n"))}));
    // The four pieces are still written when the first byte is 0, each of them empty, so the
    // framing is the same as in the other seed.
    Put("board_files", "none", Cat({U8(0), Piece({}), Piece({}), Piece({}), Piece({})}));
}

void IntelHex() {
    Put("intel_hex", "image", qvx::sim::MakeIntelHex(Pattern(64, 9), 0x0000));
    // Three bytes at a non-zero address give a data record much shorter than those of a longer
    // image.
    Put("intel_hex", "short", qvx::sim::MakeIntelHex(Bytes{1, 2, 3}, 0x8000));
}

void Scenario() {
    const std::string text =
        "# a sample with micropores\nsample_mass 0.5\nbet_area 250\nmicropore_volume 0.1\n"
        "seed 7\nleak 0.2\nstuck_valve 4 closed\n";
    // NUL characters divide the seed into three parts: the scenario, the commands sent to it, and
    // further scenario lines. They are built with std::string(1, '\0') because a "\0" literal
    // would be taken as an empty C string and the separator would vanish.
    Put("scenario", "micro",
        text + std::string(1, '\0') + "0QRY;0GCD;0STH1A2B3;0GTP;" + std::string(1, '\0') +
            "sample_tube off\nclear_faults\n");
    // A lone separator: the scenario before it is empty and no command follows.
    Put("scenario", "empty", std::string(1, '\0'));
}

// ---- desktop ---------------------------------------------------------------------------------

void Cstr() {
    // The text holds characters outside ASCII, so its UTF-8, UTF-16 and code page forms differ in
    // more than width.
    const CStr text(u"Gerät \u00B5m\u00B2 ok");
    Bytes utf16;
    for (char16_t c : text.Text()) utf16 = Cat({utf16, U16(c)});
    Put("cstr", "utf8", Cat({U8(0), B(text.ToUtf8())}));
    Put("cstr", "qt", Cat({U8(1), utf16}));
    Put("cstr", "codepage", Cat({U8(2), utf16}));
    Put("cstr", "stored", Cat({U8(3), Written([&](COutStream& o) { text.Write(o); })}));
    // The older stored form is built by hand: the marker, a length of 5, then five single-byte
    // characters without a terminator.
    Bytes legacy = Written([](COutStream& o) {
        o.PutU32(CStr::kLegacyMarker);
        o.PutU32(5);
        o.PutBytes("hello", 5);
    });
    Put("cstr", "legacy", Cat({U8(3), legacy}));
    // The length 11 is needed because the text contains NULs: 4 letters, 4 NULs and 3 more
    // letters. Without it the string would end after "NAME".
    Put("cstr", "fixed", Cat({U8(4), B(std::string("NAME\0\0\0\0pad", 11))}));
    Put("cstr", "edit", Cat({U8(5), utf16}));
}

void Texts(const std::string& source) {
    // A few lines of the program's own table, and one text with positional directives.
    std::string table =
        "1041\tnm\n1565\tThe file could not be read (%s).\n"
        "2000\tMeasured %1% of %2% points\n2001\t%d%% done\n";
    (void)source;
    Put("texts", "table", table);
}

void Expander() {
    auto seed = [](const std::vector<double>& numbers, const std::string& text) {
        // The first byte is twice the count of numbers, so two numbers give 4. It has to fit in a
        // byte, which limits a seed to 127 numbers.
        Bytes b = U8(static_cast<uint8_t>(numbers.size() * 2));
        for (double d : numbers) {
            uint64_t bits;
            // The bits of the double are copied, not converted, and then written as two 32-bit
            // halves, the low half first. Each number takes nine bytes: a 1 and the two halves.
            std::memcpy(&bits, &d, 8);
            b = Cat({b, U8(1), U32(static_cast<uint32_t>(bits)),
                     U32(static_cast<uint32_t>(bits >> 32))});
        }
        return Cat({b, B(text)});
    };
    // 3725 is a value with hours, minutes and seconds in it: 1 h, 2 min and 5 s.
    Put("expander", "seconds", seed({3725, 12.5}, "Waited [SEC], pressure [PR2] [PR-U]"));
    Put("expander", "numbers", seed({1, 2, 3}, "[0] of [2] at [TEMPC0] [TEMPC-U] [1]"));
}

void Profile() {
    const std::string path = qvxfuzz::CScratch::Get().File("seed.ini");
    // A file left by an earlier run would keep its old entries beside the new ones and make the
    // seed depend on that run.
    std::remove(path.c_str());
    {
        // The block ends the profile object before the file is read back, so whatever it writes on
        // destruction is already in the file.
        CProfileFile p(CStr::FromUtf8(path));
        p.WriteString(CStr(u"Private"), CStr(u"DataFolder"), CStr(u"/data/qvx"));
        p.WriteInt(CStr(u"Private"), CStr(u"Units"), 3);
        p.WriteString(CStr(u"Public"), CStr(u"Language"), CStr(u"en"));
    }
    Bytes content = qvxfuzz::ReadFile(path);
    // The three lines in front name a section and key that the written file also holds, but with
    // another value: /data/other against /data/qvx.
    Put("profile", "written", Cat({B("Private\nDataFolder\n/data/other\n"), content}));
}

void FileAttr() {
    CFAttrGroup g;
    g.SetAttribute(kAttrFamily, CStr(u"6573"));
    g.SetAttribute(kAttrFormatVersion, CStr(u"V01.00"));
    g.SetAttribute(kAttrState, CStr(u"16"));
    Put("file_attr", "current", Cat({U8(0), Written([&](COutStream& o) { g.Write(o); })}));
    // The older group form: 12 descriptors {number, length, offset}, a 128-byte pool, 2 unused
    // bytes, the count.
    Bytes older;
    const char* texts[] = {"6573", "V01.00"};
    Bytes pool(128, 0);
    // This is the running offset into the pool. "6573" is put at 0 with length 4 and "V01.00" at 4
    // with length 6, so the offset ends at 10. The texts carry no terminator; only the stored
    // lengths separate them.
    uint16_t off = 0;
    for (int i = 0; i < 12; ++i) {
        if (i < 2) {
            uint16_t len = static_cast<uint16_t>(std::strlen(texts[i]));
            older = Cat({older, U16(static_cast<uint16_t>(i)), U16(len), U16(off)});
            std::memcpy(pool.data() + off, texts[i], len);
            off = static_cast<uint16_t>(off + len);
        } else {
            // Unused descriptors are written as zeros because the table has a fixed size: 12
            // descriptors of 6 bytes make 72 bytes, and the pool has to start right after them.
            older = Cat({older, U16(0), U16(0), U16(0)});
        }
    }
    // After the two leading bytes the group is 204 bytes long: 72 of descriptors, 128 of pool, 2
    // unused and 2 for the count, which comes last and says that two descriptors are in use.
    Put("file_attr", "older_group", Cat({U8(0), U8(1), older, pool, U16(0), U16(2)}));
    // The older attribute subset: 12 descriptors and 32 UTF-16 units.
    Bytes sub;
    const std::u16string units = u"6573V01.00";
    // Offsets and lengths count UTF-16 units here, not bytes: 4 units at 0 and 6 units at 4.
    sub = Cat({U16(0), U16(4), U16(0), U16(1), U16(6), U16(4)});
    for (int i = 2; i < 12; ++i) sub = Cat({sub, U16(0), U16(0), U16(0)});
    // The ten units of text are padded with 22 zero units to the fixed 32, so the whole subset is
    // 72 + 64 = 136 bytes.
    for (int i = 0; i < 32; ++i)
        sub = Cat({sub, U16(i < static_cast<int>(units.size()) ? units[i] : 0)});
    Put("file_attr", "older_subset", Cat({U8(1), sub}));
    Put("file_attr", "desc",
        Cat({U8(2), Written([](COutStream& o) { CFAttrDesc(4, CStr(u"x")).Write(o); })}));
}

void Records() {
    SSubsetFileHeader h;
    h.Init();
    // Each seed of this target starts with a byte from 0 to 5 for the kind of record and a second
    // byte of 0; the record's own Write output follows.
    Put("records", "header", Cat({U8(0), U8(0), Written([&](COutStream& o) { h.Write(o); })}));
    SSubsetBlockHeader bh;
    bh.id = 500;
    bh.length = 40;
    Put("records", "block", Cat({U8(1), U8(0), Written([&](COutStream& o) { bh.Write(o); })}));
    CFreeList fl;
    // The two spans lie far apart, so they stay two entries and cannot be joined into one.
    fl.Free(1000, 200);
    fl.Free(5000, 18);
    Put("records", "freelist", Cat({U8(2), U8(0), Written([&](COutStream& o) { fl.Write(o); })}));
    CDirectoryData dir;
    // The entries do not overlap: 14558 + 40 is 14598, which is below 14616. The free span at
    // 20000 lies beyond both.
    dir.Set(500, 14558, 40);
    dir.Set(2000, 14616, 100);
    dir.GetFreeList().Free(20000, 64);
    Put("records", "directory",
        Cat({U8(3), U8(0), Written([&](COutStream& o) { dir.WriteBody(o); })}));
    TDynamicTable<double, 0> t;
    t.Resize(3);
    t.Items() = {1.5, -2, 1e300};
    Put("records", "table", Cat({U8(4), U8(0), Written([&](COutStream& o) { t.Write(o); })}));
    CFAttrTable at;
    at.Append(CFAttrDesc(1, CStr(u"a")));
    at.Append(CFAttrDesc(2, CStr(u"bc")));
    Put("records", "records_table",
        Cat({U8(5), U8(0), Written([&](COutStream& o) { at.Write(o); })}));
}

// A small subset file: attributes, two records and a segment, as the store writes it.
Bytes SubsetFile(bool withSegment) {
    qvxfuzz::CQuietSink sink;
    const std::string path = qvxfuzz::CScratch::Get().File(withSegment ? "seg.smp" : "plain.smp");
    // The file is opened with kOpenOrCreate, so one left by an earlier run would be reopened with
    // its old content instead of being started afresh.
    std::remove(path.c_str());
    // The file manager is declared before the owner that points to it, so it is also destroyed
    // after it.
    CFileManager hub{CStr(u"6573")};
    qvxfuzz::COwner owner(&hub);
    CSubsetFile* f = hub.OpenFile(&owner, CFileSpec(CStr::FromUtf8(path)), kAccessExclusive, false,
                                  kOpenOrCreate);
    if (!f) qvxfuzz::Fail("cannot create a subset file");
    f->SetAttribute(kAttrFamily, CStr(u"6573"));
    f->SetAttribute(kAttrFormatVersion, CStr(u"V01.00"));
    qvxfuzz::CBlobRecord a(nullptr, 10), b(nullptr, 11);
    a.data = Pattern(24, 1);
    b.data = Pattern(70, 2);
    f->WriteSubset(&a);
    f->WriteSubset(&b);
    if (withSegment) {
        // This record has no id of its own when it is built; WriteRecordToSegment reports one
        // through its last argument, which is not needed further.
        qvxfuzz::CBlobRecord s(nullptr, 0);
        s.data = Pattern(50, 3);
        uint16_t id = 0;
        if (!WriteRecordToSegment(*f, &owner, 0, s, id)) qvxfuzz::Fail("cannot write a segment");
    }
    // The seed is read back by path, past the file manager, so the changes must be committed,
    // flushed and the file closed before ReadFile sees the finished image.
    f->Commit();
    f->Flush();
    hub.CloseFile(&owner, f);
    return qvxfuzz::ReadFile(path);
}

void Subset() {
    Put("subset_file", "plain", SubsetFile(false));
    Put("subset_file", "segment", SubsetFile(true));
}

qvx::CGasCompressibilityTable GasTable() {
    qvx::CGasCompressibilityTable t;
    // The sizes belong together: three values in each of the first two lists, a grid of three by
    // three, and three values in each list after it. A value added to one of the first two needs a
    // matching row or column.
    t.SetData({10, 100, 760}, {70, 77.35, 90},
              {{0.999, 0.9995, 0.9998}, {0.99, 0.995, 0.998}, {0.96, 0.97, 0.98}}, {200, 760, 2700},
              {100, 400, 1500}, {0.1, 0.1, 0.1}, {34.6, 34.7, 35.0});
    return t;
}

void Gas() {
    qvx::CGasCompressibilityTable t = GasTable();
    // The same table is stored in both of its forms, as a binary stream behind a 1 and as text
    // behind a 0.
    Put("gas_table", "stream", Cat({U8(1), Written([&](COutStream& o) { t.WriteData(o); })}));
    Put("gas_table", "fpi", Cat({U8(0), B(t.SaveToText())}));
}

// ---- process control ------------------------------------------------------------------------

void Spc() {
    CGasLibSPCVarTable table;
    table.Append(new CGasLibSPCVariable(1, 760, 0));
    // The empty slot between two variables makes the written stream contain a missing entry that
    // is followed by a present one.
    table.Append(nullptr);
    table.Append(new CGasLibSPCVariable(143, 0.2, 0.3));
    Put("spc", "variables", Cat({U8(0), Written([&](COutStream& o) { table.WriteData(o); })}));
    Hub hub;
    CBaseSPCData cache(&hub, CFileSpec(), std::make_unique<CGasLibSPCVarTable>());
    // A fixed time, not the current one, keeps the seed's bytes the same from run to run.
    cache.SetAnalysisTime(1700000000);
    cache.AddValue(CGasLibSPCVariable(1, 760, 0), 123.4);
    cache.AddValue(CGasLibSPCVariable(2, 0, 0), 5.5);
    Put("spc", "cache", Cat({U8(1), Written([&](COutStream& o) { cache.WriteData(o); })}));
    CSPCSampleList samples(nullptr);
    samples.useAllSamples = 0;
    samples.files.Append(CFileSpec(CStr(u"/data/qvx/S0001.SMP")));
    samples.files.Append(CFileSpec(CStr(u"/data/qvx/S0002.SMP")));
    Put("spc", "sample_list", Cat({U8(2), Written([&](COutStream& o) { samples.Write(o); })}));
}

void Dft() {
    qvx::CNumMatrix<double> m(2, 3);
    for (unsigned r = 0; r < 2; ++r)
        for (unsigned c = 0; c < 3; ++c) m(r, c) = r + 0.5 * c;
    Put("dft_model", "matrix", Cat({U8(0), Written([&](COutStream& o) { m.Write(o); })}));
    CNumVector<double> v(3);
    v[0] = 1;
    v[1] = 2;
    v[2] = 3;
    Put("dft_model", "vector", Cat({U8(1), Written([&](COutStream& o) { v.Write(o); })}));
    CNumVector<float> fv(2);
    Put("dft_model", "vector_stream", Cat({U8(2), Written([&](COutStream& o) { fv.Write(o); })}));
    qvx::SDFTModelHeader h;
    h.Set(0, 0, 0, 77.35, "Nitrogen", "N2 slit");
    h.type = "DFT";
    h.description = "seed";
    // The matrix must have one row for each value of the first list and one column for each value
    // of the second: 3 by 4 here. Its entries run from 0.1 to 1.2.
    Bytes model = qvx::CDFTModel::WriteBytes(h, 0.01, {0.01, 0.1, 0.5}, {5, 10, 20, 40}, [] {
        qvx::CNumMatrix<double> k(3, 4);
        for (unsigned r = 0; r < 3; ++r)
            for (unsigned c = 0; c < 4; ++c) k(r, c) = 0.1 * (r + 1) * (c + 1);
        return k;
    }());
    Put("dft_model", "model", Cat({U8(3), model}));
    // The same bytes are stored under two selectors, so that both ways of reading a model start
    // from a well-formed one.
    Put("dft_model", "model_file", Cat({U8(4), model}));
}

// ---- documents ------------------------------------------------------------------------------

// One document of every kind the desktop program writes, saved by the program's own records with
// a few values of their own; the round-trip test and the document targets read them.
void Documents() {
    qvxfuzz::CQuietSink sink;
    const std::string folder = qvxfuzz::CScratch::Get().File("documents");
    // The loop further down turns the documents it finds in this folder into seeds, so files left
    // by an earlier run have to go first.
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Written as the program writes them: on its file manager, with its services and script
    // libraries, so that File > Open reads them as they are.
    qvxfuzz::StartProgramServices();
    // The manager is dereferenced unchecked, so the services must already be running at this
    // point.
    CFileManager& hub = *GetProgramFileManager();
    auto save = [&](const std::string& name, const auto& fill) {
        std::unique_ptr<CCoordSubset> doc = qvxfuzz::NewAsFileNew(folder + "/" + name);
        if (!doc || !doc->IsOpen()) qvxfuzz::Fail("cannot create a document");
        // A new document's file records the family it was first written by, as the program's
        // document factory marks it.
        doc->GetRootFile()->SetAttribute(kAttrOriginFamily, hub.GetFamilyName(doc->GetSubsetId()));
        // The values are filled in before CreateFile, which writes the document out. Its empty
        // file specification leaves the document at the path it was created with, where it is read
        // again below.
        fill(*doc);
        if (!doc->CreateFile(CFileSpec(), false)) qvxfuzz::Fail("cannot save a document");
    };
    // The document is cast without a check, so this may only be used for kinds built on
    // CGasAdsSample. The part itself is looked up with a checked cast, and a missing one stops the
    // run.
    auto sampleInfo = [](CCoordSubset& doc) {
        auto* info = dynamic_cast<CGasAdsSmpInfo*>(
            static_cast<CGasAdsSample&>(doc).GetPart(kSubsetSampleInformation));
        if (!info) qvxfuzz::Fail("a sample without information");
        info->SetDescription(1, CStr(u"Alumina batch 7"));
        info->Mass.SampleMass = 0.3125;
    };
    save("sample.SMP", [&](CCoordSubset& doc) {
        sampleInfo(doc);
        // An isotherm of a few points up and one down.
        auto* data = dynamic_cast<CGasAdsCollectedData*>(
            static_cast<CGasAdsSample&>(doc).GetPart(kSubsetCollectedData));
        if (!data) qvxfuzz::Fail("a sample without collected data");
        // Four pressures rise from 38 to 228 and the fifth falls back to 114; the last argument, i
        // < 4, is true for the rising ones. Quantities go on growing from 2.5 to 12.5, so the
        // point on the way down lies above the upward branch.
        const double pressures[] = {38, 76, 152, 228, 114};
        for (uint16_t i = 0; i < 5; ++i)
            data->AddPoint(i, pressures[i], 2.5 * (i + 1), static_cast<uint16_t>(i + 1), i < 4);
    });
    save("method.MTH", sampleInfo);
    save("conditions.ANC", [](CCoordSubset& doc) {
        auto& cond = static_cast<CGasAdsAnalysisCond&>(doc);
        cond.Description = CStr(u"Micropore argon");
        cond.Equilibration.SetSingleInterval(45);
        cond.AdsorptivePart(320).Data().adsorptiveName = CStr(u"Ar");
    });
    save("argon.ADP", [](CCoordSubset& doc) {
        auto& gas = static_cast<qvx::CGasAdsAdsorptiveData&>(doc);
        gas.SetAdsorptiveName(CStr(u"Ar"));
        gas.SetMolecularWeight(39.948);
    });
    auto service = [](CCoordSubset& doc) {
        auto& test = static_cast<CScrSample&>(doc);
        // Unlike in the sample documents, a part that is absent here is passed over and the
        // document is saved without that text.
        if (CScrSampleInfo* info = test.GetSampleInformation())
            info->SetDescription(1, CStr(u"Leak test"));
        if (CScrAnalysisCond* cond = test.GetAnalysisConditions())
            cond->SetDescription(CStr(u"Leak test conditions"));
    };
    save("leak.SVT", service);
    save("degas.SVT-941", service);
    // A user report file: two report slots running scripts of its script list.
    save("study.PYRPT", [](CCoordSubset& doc) {
        ZEveZad::CUDRType* type = UserReportTypeOf(doc);
        if (!type) qvxfuzz::Fail("a user report file without its report type");
        // The state is shared with the report type, so what is set through this pointer is what
        // the document saves.
        const std::shared_ptr<SUDRGasAdsState> state = type->GetGasAdsState();
        const uint32_t bet = state->Scripts->Add(
            CStr(u"bet.py"), CStr(u"import qvx\nqvx.summary('BET').add('c', ['c'], [100.0])\n"));
        // Add returns the id by which a slot refers to its script, so the scripts are added before
        // the slots are set up.
        const uint32_t pores = state->Scripts->Add(CStr(u"pores.py"), CStr(u"x = 1\n"));
        state->Configs[0]->Enabled = 1;
        state->Configs[0]->ScriptId = bet;
        state->Configs[0]->Title = CStr(u"Surface area study");
        state->Configs[1]->Enabled = 1;
        state->Configs[1]->UseOverlays = 1;
        state->Configs[1]->ScriptId = pores;
        state->Configs[1]->PressureRange.Set(0.05, 0.3, 1);
    });
    // This target takes the bare file as its input, whereas the documents target needs a byte for
    // the kind in front, so the same file is stored twice in different framing.
    Put("user_report_file", "study.PYRPT", qvxfuzz::ReadFile(folder + "/study.PYRPT"));
    // The folder is listed in no particular order. That does not matter, since each seed is named
    // after its file.
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string ext = qvxfuzz::UpperExtension(entry.path().string());
        if (qvxfuzz::IsDocumentKind(ext))
            Put("documents", entry.path().filename().string(),
                Cat({U8(qvxfuzz::DocumentKindByte(ext)),
                     qvxfuzz::ReadFile(entry.path().string())}));
    }

    // The report is not a subset document and is saved by its own model. It is written after the
    // loop has ended, so it gets its seed and kind byte separately here.
    CReportModel report;
    report.SetTitle(CStr(u"BET report"));
    const std::string rep = folder + "/report.REP";
    if (report.SaveToPath(rep) != EReportFileStatus::kOk) qvxfuzz::Fail("cannot save a report");
    Put("documents", "report.REP",
        Cat({U8(qvxfuzz::DocumentKindByte("REP")), qvxfuzz::ReadFile(rep)}));
}

// A user report script's state file as the script writes it: its declared values, and the
// values a user set in a session (an undefined and an infinite number among them).
void UdrState() {
    // The trailing slash is needed because file names are appended to this text directly.
    const std::string folder = qvxfuzz::CScratch::Get().File("state") + "/";
    fs::create_directories(folder);
    std::shared_ptr<qvxfuzz::CStateScript> job;
    if (!qvxfuzz::RunStateScript(folder, "study", false, nullptr, job))
        qvxfuzz::Fail(("the state script does not run: " + job->GetErrorText().ToUtf8()).c_str());
    // The sessions below run under the same script name and write the same file, so the declared
    // values have to be copied out before the first of them.
    Put("udr_state", "declared.pyrpt", qvxfuzz::ReadFile(folder + "study.pyrpt"));
    const auto session = [&](const char* seed, double number, double high) {
        // Each session sets the same five values again, so none of them depends on what the
        // session before it left. The names must be ones the script declares, because the result
        // of FindControl is used at once.
        CUDRControlSet set = job->GetFirstControlSet();
        set.FindControl(CStr(u"n"))->number = number;
        set.FindControl(CStr(u"b"))->checked = true;
        set.FindControl(CStr(u"t"))->value = CStr(u"Pore study \"7\"\nsecond line");
        set.FindControl(CStr(u"l"))->items[1].checked = true;
        set.FindControl(CStr(u"x"))->high = high;
        std::shared_ptr<qvxfuzz::CStateScript> run;
        if (!qvxfuzz::RunStateScript(folder, "study", false, &set, run))
            qvxfuzz::Fail("the state script does not run with a user's values");
        Put("udr_state", seed, qvxfuzz::ReadFile(folder + "study.pyrpt"));
    };
    // The number has 17 significant digits, as many as a double can need, so a writer that rounds
    // would change it.
    session("user_values.pyrpt", 12.345678901234567, 0.35);
    session("not_finite.pyrpt", std::nan(""), HUGE_VAL);
}

}  // namespace

namespace qvxgen {
// gen_options.cpp
void ReportOptions();
// These are defined in another source file, so they must stand in the named namespace: inside the
// unnamed one they would be separate functions local to this file, and the link would fail.
void PoreOptions();
void ReferenceTables();
void Degas();
void DegasCalibration();
void DegasStatus();
void EvacBackfillCond();
void FlowGas();
void HoaList();
}  // namespace qvxgen

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    // The root folder has to be set before the first generator runs, since the generators are
    // given no folder of their own to write to.
    qvxgen::g_root = argv[1];
    Compress();
    Datalink();
    TcpFraming();
    Blockset();
    Environment();
    BoardFiles();
    IntelHex();
    Scenario();
    Cstr();
    Texts(argv[1]);
    Expander();
    Profile();
    FileAttr();
    Records();
    Subset();
    Gas();
    Dft();
    Spc();
    Documents();
    // The unqualified name is found through the using directive in the unnamed namespace above,
    // which also reaches the code after it.
    ReportOptions();
    PoreOptions();
    ReferenceTables();
    Degas();
    DegasCalibration();
    DegasStatus();
    EvacBackfillCond();
    UdrState();
    FlowGas();
    HoaList();
    std::printf("corpus written to %s\n", argv[1]);
    return 0;
}
