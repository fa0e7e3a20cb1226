// The Dubinin report's stored options: the record as it is written, the older records it still
// reads (its own versions 1 to 4 and the layout earlier builds of this program wrote), its
// options report and its reflected description.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "desktop/records/meta.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_table.h"
#include "desktop/reporttypes/pore_size/dubinin_report.h"
#include "desktop/reporttypes/surface_area/tests/sa_test_support.h"

namespace {

// Builds option records, through Write or byte by byte, reads them into a fresh CDubininReportType
// and checks the members that come out. DubOptChanged supplies values unlike the defaults, so a
// member that a read skipped would show its default. DubOlderRecord and the earlier-builds test
// spell out the old layouts by hand, because Write stores version 5 whatever was read. The later
// tests export the options report into one searchable string and walk the tree that
// NMeta::Describe returns. Labels are looked up by resource id, so the expectations do not depend
// on their wording.
CStr DubOptT(unsigned id) {
    return CStr::CStrFromResource(id);
}

// Copies the bytes instead of casting the pointer, because the doubles of the record start at odd
// offsets such as 15, 117 and 141. The caller must leave 8 bytes from `at` onwards inside the
// vector; nothing here checks it.
double DubOptF64At(const std::vector<uint8_t>& b, size_t at) {
    double v = 0;
    std::memcpy(&v, &b[at], 8);
    return v;
}

// The options of `dub` in an older version: what each version stores, in its order.
std::vector<uint8_t> DubOlderRecord(const CDubininReportType& dub, uint8_t version,
                                    uint8_t isoVersion = 2) {
    // The order of the Put and Write calls is the file format itself: the record has no member
    // names or offsets, so moving one line shifts whatever follows it.
    COutStream out;
    out.PutU8(version);
    if (version <= 4) {
        // The old report header: two 80-byte texts and 8 more bytes.
        for (int i = 0; i < 168; ++i) out.PutU8(0);
    }
    for (uint16_t f : dub.Flags) out.PutU16(f);
    for (uint16_t r : dub.Reports) out.PutU16(r);
    out.PutF64(dub.Doubles[DUB_EXPONENT]);
    // Version 1 has two more doubles after the exponent. They are written as 0 and the reader has
    // to step over them, or the plot's version byte would be taken from the middle of a double.
    if (version == 1) {
        out.PutF64(0);
        out.PutF64(0);
    }
    out.PutU8(qvx::CPlotData::kVersion);
    dub.PoreDistPlot.WriteData(out);
    // The transformed-isotherm plot exists from version 2 on, with a version byte of its own. Its
    // version 1 carries a fit range behind the plot data, here 0.002 to 0.3, values used nowhere
    // else so that the test can tell where a limit came from. For version 1 of the options
    // `isoVersion` is not used.
    if (version >= 2) {
        out.PutU8(isoVersion);
        dub.IsoPlot.WriteData(out);
        if (isoVersion == 1) {
            out.PutF64(0.002);
            out.PutF64(0.3);
        }
    }
    if (version >= 3) {
        out.PutF64(dub.RadushkevichLow);
        out.PutF64(dub.RadushkevichHigh);
    }
    if (version >= 4) {
        out.PutF64(dub.AstakhovLow);
        out.PutF64(dub.AstakhovHigh);
    }
    out.PutU16(0);
    dub.Columns.Write(out);
    dub.AdsParams.Write(out);
    if (version >= 3) dub.pressureRange.Write(out);
    return out.Take();
}

// Options that differ from the defaults in every member.
void DubOptChanged(CDubininReportType& dub) {
    // The two methods get different limits on purpose, 0.001 to 0.1 and 0.0002 to 0.08. With equal
    // ones, a version 3 read that copies the Radushkevich range to Astakhov would look the same as
    // a version 4 read that finds both stored.
    dub.Flags = {0, 1, 0};
    dub.Reports = {1, 1, 0, 1};
    dub.Doubles[DUB_EXPONENT] = 2.5;
    dub.PoreDistPlot.m_xAuto = 0;
    dub.PoreDistPlot.m_xMax = 25;
    dub.IsoPlot.m_fifth = 1;
    dub.IsoPlot.m_yMin = -2;
    dub.RadushkevichLow = 0.001;
    dub.RadushkevichHigh = 0.1;
    dub.AstakhovLow = 0.0002;
    dub.AstakhovHigh = 0.08;
    dub.Columns.codes = {7, 0, 3, 0, 5, 9};
    dub.AdsParams.SetEntry(CStr(u"Kr"), 0.37, 0);
    dub.pressureRange.Set(0.0, 0.2, 1);
}

// Each plot is sampled by the two members that DubOptChanged alters, and the pressure range by its
// upper end. The four fit limits are not part of this comparison, so the round-trip test checks
// the two lower ones itself.
void DubOptExpectSame(const CDubininReportType& a, const CDubininReportType& b) {
    EXPECT_EQ(a.Flags, b.Flags);
    EXPECT_EQ(a.Reports, b.Reports);
    EXPECT_EQ(a.Doubles, b.Doubles);
    EXPECT_EQ(a.PoreDistPlot.m_xAuto, b.PoreDistPlot.m_xAuto);
    EXPECT_EQ(a.PoreDistPlot.m_xMax, b.PoreDistPlot.m_xMax);
    EXPECT_EQ(a.IsoPlot.m_fifth, b.IsoPlot.m_fifth);
    EXPECT_EQ(a.IsoPlot.m_yMin, b.IsoPlot.m_yMin);
    EXPECT_EQ(a.Columns.codes, b.Columns.codes);
    EXPECT_EQ(a.AdsParams.Entries(), b.AdsParams.Entries());
    EXPECT_EQ(a.pressureRange.GetHigh(), b.pressureRange.GetHigh());
}

TEST(DubininOptions, TheDefaultsAreThoseOfANewReport) {
    const CDubininReportType dub;
    EXPECT_EQ(dub.Flags, (std::array<uint16_t, 3>{1, 0, 1}));
    EXPECT_EQ(dub.Reports, (std::array<uint16_t, 4>{1, 0, 0, 0}));
    EXPECT_EQ(dub.Doubles[DUB_EXPONENT], 2.0);
    EXPECT_EQ(dub.RadushkevichLow, 0.0001);
    EXPECT_EQ(dub.AstakhovHigh, 0.05);
    EXPECT_EQ(dub.Columns.codes, (std::array<uint16_t, 6>{2, 1, 3, 4, 5, 6}));
    EXPECT_EQ(dub.GetAffinity(CStr(u"co2")), 0.461);
    EXPECT_EQ(dub.GetAffinity(CStr(u"Ar")), 0.267);
    EXPECT_EQ(dub.GetAffinity(CStr(u"Kr")), 0.0) << "no entry: no coefficient";
    EXPECT_EQ(dub.GetClassName(), CStr(u"DubininReportType"));
    EXPECT_EQ(dub.GetReportName(0), DubOptT(kTxtDubRadushkevichName));
    EXPECT_EQ(dub.GetReportName(1), DubOptT(kTxtDubAstakhovName));
    EXPECT_TRUE(dub.GetReportName(2).IsEmpty());
}

// The expected size adds up from the layout. The fixed part is 1 version byte, 6 for the flags, 8
// for the outputs, 8 for the exponent, 32 for the four limits and a spare word of 2, together 57.
// Each plot takes 47 with its version byte, the column array 13 (a version byte and six words) and
// the pressure range 19.
TEST(DubininOptions, TheRecordIsWrittenInItsLayoutAndReadBack) {
    CDubininReportType dub;
    DubOptChanged(dub);
    COutStream out;
    ASSERT_NE(dub.Write(out), 0);
    const std::vector<uint8_t>& b = out.Bytes();
    ASSERT_EQ(b.size(), dub.GetDataSize());
    EXPECT_EQ(b.size(), 57u + 47 + 47 + 13 + dub.AdsParams.GetDataSize() + 19);
    // Version 5; the flags from byte 1; the distribution plot's own version byte at 23, the
    // transformed-isotherm plot's (2) after its 47 bytes; then the four range limits.
    EXPECT_EQ(b[0], 5);
    EXPECT_EQ(b[3], 1) << "the Radushkevich flag";
    EXPECT_EQ(DubOptF64At(b, 15), 2.5);
    EXPECT_EQ(b[23], 1);
    EXPECT_EQ(b[70], 2);
    // The limits follow the second plot: 23 + 47 + 47 = 117. Each takes 8 bytes, so the fourth,
    // AstakhovHigh, starts at 117 + 24 = 141 and ends at 148. The spare word fills 149 and 150,
    // which puts the column array at 151.
    EXPECT_EQ(DubOptF64At(b, 117), 0.001);
    EXPECT_EQ(DubOptF64At(b, 141), 0.08);
    EXPECT_EQ(b[151], 1) << "the column array's version byte";

    CDubininReportType back;
    CInStream in(b);
    ASSERT_NE(back.Read(in), 0);
    DubOptExpectSame(back, dub);
    EXPECT_EQ(back.RadushkevichLow, 0.001);
    EXPECT_EQ(back.AstakhovLow, 0.0002);

    // A record cut short fails and leaves the defaults, not half a record.
    std::vector<uint8_t> cut(b.begin(), b.end() - 5);
    // The five missing bytes belong to the last member, the pressure range, so the flags at bytes
    // 1 to 6 were still readable. That they nevertheless equal the defaults shows that a failed
    // read keeps none of what it had already decoded.
    CDubininReportType damaged;
    CInStream cutIn(cut);
    EXPECT_EQ(damaged.Read(cutIn), 0);
    EXPECT_EQ(damaged.Flags, CDubininReportType().Flags);
}

TEST(DubininOptions, OlderVersionsFillWhatTheyDoNotStore) {
    CDubininReportType source;
    DubOptChanged(source);
    const struct {
        uint8_t version, isoVersion;
        double radushkevichLow, astakhovLow, astakhovHigh, rangeHigh;
        int16_t isoFifth;  // -1: the plot's defaults
    } cases[] = {
        {4, 2, 0.001, 0.0002, 0.08, 0.2, 1},
        {3, 2, 0.001, 0.001, 0.1, 0.2, 1},      // the Astakhov range is the Radushkevich one
        {2, 1, 0.002, 0.002, 0.3, 1.0, 1},      // both from the old plot record's range
        {2, 2, 0.0001, 0.0001, 0.05, 1.0, 1},   // the values held since construction
        {1, 0, 0.0005, 0.0005, 0.07, 1.0, -1},  // ranges left as they were, plot defaults
    };
    for (const auto& c : cases) {
        CDubininReportType dub;
        // These limits match neither the source nor the defaults. So the result tells three
        // origins apart: 0.001 was stored, 0.0001 is a default put back by the read, and 0.0005
        // was left untouched, which happens only in the version 1 case.
        dub.RadushkevichLow = dub.AstakhovLow = 0.0005;
        dub.RadushkevichHigh = dub.AstakhovHigh = 0.07;
        const std::vector<uint8_t> bytes = DubOlderRecord(source, c.version, c.isoVersion);
        CInStream in(bytes);
        ASSERT_NE(dub.Read(in), 0) << int(c.version) << "/" << int(c.isoVersion);
        const std::string what = std::to_string(c.version) + "/" + std::to_string(c.isoVersion);
        EXPECT_EQ(dub.Flags, source.Flags) << what;
        EXPECT_EQ(dub.Columns.codes, source.Columns.codes) << what;
        EXPECT_EQ(dub.AdsParams.Entries(), source.AdsParams.Entries()) << what;
        EXPECT_EQ(dub.PoreDistPlot.m_xMax, 25) << what;
        EXPECT_EQ(dub.RadushkevichLow, c.radushkevichLow) << what;
        EXPECT_EQ(dub.AstakhovLow, c.astakhovLow) << what;
        EXPECT_EQ(dub.AstakhovHigh, c.astakhovHigh) << what;
        EXPECT_EQ(dub.pressureRange.GetHigh(), c.rangeHigh) << what;
        EXPECT_EQ(dub.IsoPlot.m_fifth, c.isoFifth < 0 ? 0 : c.isoFifth) << what;
        // Written again it is a version-5 record.
        COutStream again;
        dub.Write(again);
        EXPECT_EQ(again.Bytes()[0], 5);
    }
    // The record behind the version byte is a well-formed version 4 one, so the refusal can come
    // only from the number. 0 lies below the oldest version and 7 above the highest one that
    // earlier builds wrote.
    for (uint8_t version : {0, 7}) {
        std::vector<uint8_t> bytes = DubOlderRecord(source, 4);
        bytes[0] = version;
        CDubininReportType dub;
        CInStream in(bytes);
        EXPECT_EQ(dub.Read(in), 0) << int(version);
    }
}

// Version byte 5 stands for two different layouts, the current one and that of earlier builds, so
// Read cannot choose by this byte alone. The first 23 bytes agree in both; after them the current
// record has a plot's version byte and the older one its first limit. Whoever changes the start of
// the current layout must keep the two distinguishable.
TEST(DubininOptions, RecordsOfEarlierBuildsAreReadIntoTheMembers) {
    // The layout earlier builds of this program wrote, as version 5 and then as version 6 with
    // the plots: flags, outputs, exponent, both ranges, a spare word, the six codes, eight
    // adsorbates of 16 name bytes and their coefficient, the pressure range, then the
    // transformed-isotherm and distribution plots.
    CDubininReportType source;
    DubOptChanged(source);
    for (uint8_t version : {5, 6}) {
        COutStream out;
        out.PutU8(version);
        for (uint16_t f : source.Flags) out.PutU16(f);
        for (uint16_t r : source.Reports) out.PutU16(r);
        out.PutF64(2.5);
        for (double v : {0.001, 0.1, 0.0002, 0.08}) out.PutF64(v);
        out.PutU16(0);
        // The codes are written bare here, without the version byte that Columns.Write would put
        // before them.
        for (uint16_t c : source.Columns.codes) out.PutU16(c);
        for (size_t e = 0; e < AdsParameters::kEntryCount; ++e) {
            const std::string name = source.AdsParams.At(e).m_name.ToUtf8();
            // A shorter name is filled up with zeros and a longer one is cut at 16 bytes. A name
            // of exactly 16 bytes therefore has no terminating zero, and the reader has to stop at
            // the field's width.
            for (size_t i = 0; i < 16; ++i)
                out.PutU8(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
            out.PutF64(source.AdsParams.At(e).m_value0);
        }
        source.pressureRange.Write(out);
        // Here the transformed-isotherm plot comes first, the reverse of the current order. Its
        // version byte is 1, yet no pair of range limits follows it as in DubOlderRecord, since
        // this layout has already stored both ranges further up.
        if (version == 6) {
            out.PutU8(1);
            source.IsoPlot.WriteData(out);
            out.PutU8(1);
            source.PoreDistPlot.WriteData(out);
        }

        CDubininReportType dub;
        CInStream in(out.Bytes());
        ASSERT_NE(dub.Read(in), 0) << int(version);
        // Reaching the end exactly shows that the layout was recognised with its full length. A
        // misread field width could still give plausible values in the first members.
        EXPECT_TRUE(in.AtEnd()) << int(version);
        EXPECT_EQ(dub.Flags, source.Flags);
        EXPECT_EQ(dub.Reports, source.Reports);
        EXPECT_EQ(dub.Doubles[DUB_EXPONENT], 2.5);
        EXPECT_EQ(dub.Columns.codes, source.Columns.codes);
        EXPECT_EQ(dub.AdsParams.Entries(), source.AdsParams.Entries());
        EXPECT_EQ(dub.pressureRange.GetHigh(), 0.2);
        EXPECT_EQ(dub.RadushkevichHigh, 0.1);
        EXPECT_EQ(dub.AstakhovLow, 0.0002);
        const CDubininReportType fresh;
        // The version 5 record of earlier builds has no plots, so both must hold what a new report
        // holds, not remains of another layout.
        EXPECT_EQ(dub.PoreDistPlot.m_xMax, version == 6 ? 25 : fresh.PoreDistPlot.m_xMax);
        EXPECT_EQ(dub.IsoPlot.m_fifth, version == 6 ? 1 : 0);
        COutStream again;
        dub.Write(again);
        EXPECT_EQ(again.Bytes()[0], 5) << "saved in the current layout";
    }
}

TEST(DubininOptions, EveryReadTakesTheSummarySwitchOfTheOptions) {
    CDubininReportType dub;
    dub.Reports[DUB_SUMMARY] = 1;
    COutStream out;
    dub.Write(out);
    // The switches are static and shared by all Dubinin reports of the process, so a value from an
    // earlier test would still be there. They are cleared after Write and before Read, which
    // leaves Read as the only possible source of the 1.
    CDubininReportType::RadushkevichSummarySwitch = CDubininReportType::AstakhovSummarySwitch = 0;
    CDubininReportType back;
    CInStream in(out.Bytes());
    ASSERT_NE(back.Read(in), 0);
    EXPECT_EQ(CDubininReportType::RadushkevichSummarySwitch, 1);
    EXPECT_EQ(CDubininReportType::AstakhovSummarySwitch, 1);
    back.SetSummaryFlag(true);
    EXPECT_EQ(CDubininReportType::AstakhovSummarySelected, 1);
}

// ---- the options report

std::u16string DubOptReport(const CDubininReportType& dub) {
    CReportModel model;
    CReportTypeData* section = model.AddReportType(CStr(u"Dubinin"));
    dub.AddReportSection(*section, model, true, nullptr);
    // The cells end up in one string, so callers can ask whether a text occurs but not in which
    // cell. A short text such as N2 would also be found inside a longer one.
    satest::SCells cells;
    int rows = 0, columns = 0;
    section->ExportCells(cells, rows, columns);
    return cells.all;
}

TEST(DubininOptions, TheOptionsReportListsWhatTheSwitchesSelect) {
    CDubininReportType dub;
    dub.Flags = {0, 1, 0};
    dub.Reports = {1, 1, 1, 0};
    dub.IsoPlot.m_xAuto = 0;
    dub.IsoPlot.m_xMin = 1;
    dub.IsoPlot.m_xMax = 20;
    const std::u16string all = DubOptReport(dub);
    const auto has = [&all](const CStr& t) { return all.find(t.Text()) != std::u16string::npos; };
    EXPECT_TRUE(has(DubOptT(kTxtDubOptRadushkevich))) << CStr(all).ToUtf8();
    EXPECT_FALSE(has(DubOptT(kTxtDubOptFitExponent))) << "Astakhov's rows only with it";
    EXPECT_TRUE(has(CStr(u"N2"))) << "the adsorbates with their coefficients";
    EXPECT_TRUE(has(CStr(u"0.33000")));
    EXPECT_TRUE(has(DubOptT(kTxtDubOptColumns)));
    EXPECT_TRUE(has(DubOptT(kTxtDubOptColumnSlot + 5)));
    EXPECT_TRUE(has(DubOptT(kTxtDubOptIsoTitle)));
    EXPECT_TRUE(has(CStr(u"1.000000 to 20.000000"))) << "the fixed x range";
    // The distribution plot's options are listed while it is selected, though the method that
    // draws it is off; its own yes-or-no row is not.
    EXPECT_TRUE(has(DubOptT(kTxtDubOptFirstCurve)));
    // The title's resource text contains a placeholder, so only the part before the percent sign
    // can be searched for in the filled-in report. The switch row would begin with the same words,
    // so a count of 2 would mean that it was listed as well.
    const CStr distribution = DubOptT(kTxtDubOptDistPlot);
    const std::u16string prefix = distribution.Text().substr(0, distribution.Text().find(u'%'));
    size_t count = 0;
    for (size_t at = all.find(prefix); at != std::u16string::npos; at = all.find(prefix, at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << "the table's title, no switch row";

    dub.Reports = {0, 0, 0, 0};
    const std::u16string bare = DubOptReport(dub);
    EXPECT_EQ(bare.find(DubOptT(kTxtDubOptColumns).Text()), std::u16string::npos);
    EXPECT_EQ(bare.find(DubOptT(kTxtDubOptIsoTitle).Text()), std::u16string::npos);
}

// ---- reflection

const NMeta::STypeValue* DubOptChild(const NMeta::STypeValue& node, const CStr& name) {
    // Looks at the direct children in m_first only, neither deeper nor in m_second, and returns
    // the first match. The pointer belongs to the tree and is valid only as long as the tree is;
    // null means no such name, so callers assert before they use it.
    for (const auto& c : node.m_first)
        if (c->m_name == name) return c.get();
    return nullptr;
}

TEST(DubininOptions, TheReflectionNamesTheMembersAndTheirElements) {
    CDubininReportType dub;
    // Puts the distribution code into slot 1, where a new report has code 1, so that the display
    // text checked below must come from the object described and not from a fixed default.
    dub.Columns.codes[1] = DUB_COL_DISTRIBUTION;
    const NMeta::STypeValue tree = NMeta::Describe(&dub);
    ASSERT_EQ(tree.m_first.size(), 12u);
    EXPECT_EQ(tree.m_first[0]->m_name, DubOptT(3561));
    EXPECT_EQ(tree.m_first[3]->m_name,
              DubOptT(3569) + u" (" + DubOptT(8815) + u", " + DubOptT(3581) + u")");
    EXPECT_EQ(tree.m_first[5]->m_name,
              DubOptT(3514) + u" (" + DubOptT(3549) + u", " + DubOptT(8790) + u")");
    EXPECT_EQ(tree.m_first[11]->m_name, DubOptT(3566) + u" (" + DubOptT(3514) + u")");
    const NMeta::STypeValue* flags = DubOptChild(tree, DubOptT(3561));
    ASSERT_TRUE(flags && flags->m_first.size() == 3);
    EXPECT_EQ(flags->m_first[2]->m_name, DubOptT(8789) + u" (" + DubOptT(3637) + u")");
    EXPECT_EQ(flags->m_first[0]->m_display, DubOptT(1480));
    const NMeta::STypeValue* columns = DubOptChild(tree, DubOptT(3589));
    // The column codes lie deeper than the flags: the member has a single node in m_second, and
    // the first child of that node is the array with the six slots.
    ASSERT_TRUE(columns && columns->m_second.size() == 1);
    const NMeta::STypeValue& codes = *columns->m_second[0]->m_first[0];
    ASSERT_EQ(codes.m_first.size(), 6u);
    EXPECT_EQ(codes.m_first[1]->m_display, DubOptT(8777) + u" (" + DubOptT(3581) + u")");
    EXPECT_EQ(codes.m_first[0]->m_display, DubOptT(3514) + u" (" + DubOptT(3544) + u")");
}

}  // namespace
