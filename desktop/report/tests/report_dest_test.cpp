// Report destinations and the export options and command.
#include <gtest/gtest.h>

#include "desktop/records/tests/test_support.h"
#include "desktop/report/export_options.h"
#include "desktop/report/tests/report_test_support.h"

namespace {

// Gives the stored form of a destination as plain bytes, which the tests can then alter or cut.
std::vector<uint8_t> DestBytes(const CReportDest& d) {
    qvx::CByteWriter w;
    d.Write(w);
    return w.Take();
}

// Writes a destination and reads it back, then feeds Read records built by hand in older layouts,
// one with an unknown version and one that is cut short. Anyone changing the layout must keep the
// older ones readable.
TEST(ReportDest, RoundTripAndOlderVersions) {
    CReportDest d;
    d.CReportDestInit(CReportDest::kFile, CFileSpec(Utf("/tmp/out/rep.pdf")), true, 3,
                      CReportDest::kPdf, true);
    d.exportVariant = 2;
    std::vector<uint8_t> b = DestBytes(d);
    EXPECT_EQ(b.size(), d.GetDataSize());
    CReportDest back;
    qvx::CByteReader in(b);
    ASSERT_NE(back.Read(in), 0);
    EXPECT_EQ(back.copies, 3);
    EXPECT_EQ(back.fileFormat, CReportDest::kPdf);
    EXPECT_EQ(back.exportVariant, 2);
    EXPECT_EQ(back.GetFile().GetFullPath(), d.GetFile().GetFullPath());

    // Version 1 (and 0): one dropped byte, the kind, the file.
    for (uint8_t version : {uint8_t{1}, uint8_t{0}}) {
        qvx::CByteWriter w;
        w.PutU8(version);
        // An arbitrary value for the byte that is dropped; it must not turn up in a field.
        w.PutU8(9);
        w.PutU16(CReportDest::kPrinter);
        d.GetFile().Write(w);
        CReportDest v1;
        // Values other than the defaults, set before the read, show that Read resets the fields
        // this layout does not carry: copies returns to 1 and reportOutput to 0.
        v1.copies = 7;
        v1.reportOutput = 1;
        qvx::CByteReader in1(w.Bytes());
        ASSERT_NE(v1.Read(in1), 0) << int(version);
        EXPECT_EQ(v1.kind, CReportDest::kPrinter);
        EXPECT_EQ(v1.reportOutput, 0);
        EXPECT_EQ(v1.copies, 1);
        // Leftover bytes would mean that a field was read with the wrong width, and in a larger
        // stream everything after it would be misread.
        EXPECT_TRUE(in1.AtEnd());
    }
    // Version 3 carries a text after the file.
    qvx::CByteWriter w3;
    w3.PutU8(3);
    w3.PutU16(1);
    w3.PutU16(CReportDest::kFile);
    // This is the number of copies, checked below.
    w3.PutU16(2);
    d.GetFile().Write(w3);
    CStr(u"old").Write(w3);
    CReportDest v3;
    qvx::CByteReader in3(w3.Bytes());
    ASSERT_NE(v3.Read(in3), 0);
    EXPECT_TRUE(in3.AtEnd());
    EXPECT_EQ(v3.copies, 2);
    // A later version, or a cut record, gives the defaults.
    b[0] = 7;
    CReportDest v7;
    // Must be gone after the failed read, which puts back the default of 1 and does not leave the
    // object as it was.
    v7.copies = 5;
    qvx::CByteReader in7(b);
    EXPECT_EQ(v7.Read(in7), 0);
    EXPECT_EQ(v7.copies, 1);
    std::vector<uint8_t> cut = DestBytes(d);
    // With only the last byte missing, the kind kFile is still present in the record, yet the
    // result must be the default kScreen and not a half-read destination.
    cut.resize(cut.size() - 1);
    qvx::CByteReader inCut(cut);
    CReportDest vc;
    EXPECT_EQ(vc.Read(inCut), 0);
    EXPECT_EQ(vc.kind, CReportDest::kScreen);
}

TEST(ReportDest, FormatSetsTheExtensionAndTypedExtensionsAreDropped) {
    rtest::CScratchDir dir;
    CReportDest d;
    d.CReportDestInit(CReportDest::kFile, CFileSpec(rtest::S(dir.File("a.rep"))), true, 1, 0,
                      false);
    d.OnFormatChanged(CReportDest::kPdf);
    EXPECT_EQ(d.GetFile().GetExtension(), Utf(".pdf"));
    CStr name = Utf("Report.PDF");
    // The typed ".PDF" is dropped and the extension of the current format put in its place, so
    // "Report.PDF" becomes "Report.pdf". A wildcard in the name or a folder that does not exist
    // gives kNameError instead.
    EXPECT_EQ(d.OnFileNameChanged(rtest::S(dir.File("")), &name, false), 0);
    EXPECT_EQ(d.GetFile().GetFileName(), Utf("Report.pdf"));
    CStr wild = Utf("a*");
    EXPECT_EQ(d.OnFileNameChanged(rtest::S(dir.File("")), &wild, false), CReportDest::kNameError);
    EXPECT_EQ(d.OnFileNameChanged(rtest::S(dir.File("missing/")), &name, false),
              CReportDest::kNameError);
}

TEST(ExportOptions, SettingsInThePrivateSection) {
    rtest::CScratchDir dir;
    CProfileFile ini(rtest::S(dir.File("6573.ini")));
    CExportOptions o(&ini);
    o.reservedValue = 0x1234;
    o.sampleLog = 1;
    CReportDest d;
    d.kind = CReportDest::kPrinter;
    d.copies = 10;
    d.fileFormat = CReportDest::kXml;
    o.SaveSettings(d);
    // Both the start value and the fallback are -1, so a missing entry would fail the two checks
    // below.
    int32_t flags = -1;
    ini.ReadIntIn(CProfileFile::kPrivate, Utf("ExportFlags"), flags, -1);
    EXPECT_EQ(flags & ~0xFFFF, 0) << "reserved bits are cleared before a save";
    EXPECT_EQ(flags, 0x1F);

    CExportOptions back(&ini);
    // Cleared first, so that the 1 expected after loading can only come from the file.
    back.sampleLog = 0;
    CReportDest r;
    EXPECT_EQ(back.LoadSettings(r), 10);
    EXPECT_EQ(r.copies, 10);  // ten copies are remembered too
    EXPECT_EQ(r.kind, CReportDest::kPrinter);
    EXPECT_EQ(r.fileFormat, CReportDest::kXml);
    EXPECT_EQ(back.sampleLog, 1);

    // Kind 4 is accepted on reading but never written; out-of-range values are ignored.
    ini.WriteIntIn(CProfileFile::kPrivate, Utf("ExportDest"), 4);
    // One more than the ten copies accepted above, so loading must leave the 2 set below
    // untouched.
    ini.WriteIntIn(CProfileFile::kPrivate, Utf("ExportCopies"), 11);
    CReportDest r4;
    r4.copies = 2;
    back.LoadSettings(r4);
    EXPECT_EQ(r4.kind, 4);
    EXPECT_EQ(r4.copies, 2);
    r4.kind = 4;
    back.SaveSettings(r4);
    int32_t kind = -1;
    ini.ReadIntIn(CProfileFile::kPrivate, Utf("ExportDest"), kind, -1);
    EXPECT_EQ(kind, 4);  // the earlier value stays: kind 4 is not written
}

TEST(ExportOptions, ClassifyAndFixedSwitches) {
    auto c = ClassifyExportFiles({CFileSpec(Utf("/d/a.ANC")), CFileSpec(Utf("/d/b.MTH"))});
    EXPECT_TRUE(c.anyKnown);
    EXPECT_FALSE(c.sampleOrMethod);  // only the sample test runs after the first .ANC
    // A method file in first place does not end the search: the sample after it is still
    // recognised.
    c = ClassifyExportFiles({CFileSpec(Utf("/d/b.MTH")), CFileSpec(Utf("/d/s.SMP"))});
    EXPECT_TRUE(c.sample);
    CExportOptions o;
    // Set beforehand so that the 0 expected below is seen to come from the fixed switches.
    o.dataTablesA = 1;
    ApplyFixedExportSwitches(o, ClassifyExportFiles({CFileSpec(Utf("/d/a.ANC"))}));
    EXPECT_EQ(o.dataTablesA, 0);
    EXPECT_EQ(o.parameterOption, 1);
}

TEST(ExportOptions, ExportListsTheFilesThatWereSkipped) {
    std::vector<CFileSpec> files = {CFileSpec(Utf("/d/a.SMP")), CFileSpec(Utf("/d/bad.SMP")),
                                    CFileSpec(Utf("/d/c.ANC"))};
    std::vector<std::u16string> sent;
    SExportServices services;
    // Takes the place of the real section reader: it refuses the file whose stem is "bad" and
    // gives the others one line of text.
    services.addFileSections = [](const CFileSpec& f, CReportModel&, CReportTypeData& page,
                                  const CExportOptions&) {
        if (f.GetStem() == CStr(u"bad")) return false;
        page.AddText()->SetText(f.GetFileName());
        return true;
    };
    services.send = [&](std::shared_ptr<CReportModel> m, const CReportDest&, const CFileSpec& f) {
        // Each file is sent in a model with a single section, so nothing of an earlier file may be
        // carried into the next.
        EXPECT_EQ(m->GetSectionCount(), 1u);
        sent.push_back(f.GetFileName().Text());
    };
    std::vector<CFileSpec> skipped;
    // A skipped file does not make the export fail. The remaining files are sent in their given
    // order, and the skipped one is returned by name.
    EXPECT_TRUE(ExportFiles(files, CReportDest(), CExportOptions(), services, &skipped));
    EXPECT_EQ(sent, (std::vector<std::u16string>{u"a.SMP", u"c.ANC"}));
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0].GetFileName(), Utf("bad.SMP"));
}

}  // namespace
