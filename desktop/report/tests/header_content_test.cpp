// The header's content of a sample, the Po and dosing tables and the free-space conversions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/core/app_paths.h"
#include "desktop/core/subset_options.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/report/header_content.h"
#include "desktop/report/report_gen.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_type.h"
#include "desktop/report/tests/report_test_support.h"
#include "desktop/sample/coll_freespace.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/degas_cond.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/sample_parts.h"
#include "desktop/sample/value_formats.h"

namespace {

CStr Msg(unsigned id) {
    return CStr::CStrFromResource(id);
}

TEST(FreeSpaceConversions, FormulasAndZeroDivisors) {
    const double k = static_cast<double>(273.15f);
    struct {
        int kind;
        double a, b, d, t;
        double warm, cold;
    } cases[] = {
        // A = 2, B = 3 at 77.35 K: warm (A + B) x 273.15 / 298.
        {1, 2, 3, 0, 77.35, 5 * k / 298, 3 * k / 77.35 + 2 * k / 298},
        {1, 2, 3, 0, 0, -1, -1},  // untouched
        {2, 2, 5, 1, 77.35, 4 * k / 298 + 2 * k / 298, 4 * k / 77.35 + 2 * k / 298},
        {2, 2, 5, 1, 0, -1, -1},
        {0, 6, 2, 10, 100, 0, 10 - 3 * k / 100},
        {0, 6, 0, 10, 100, 0, 10},  // b = 0: nothing subtracted
        {0, 6, 2, 10, 0, 0, 10},
    };
    for (const auto& c : cases) {
        double warm = -1, cold = -1;
        if (c.kind == 0) FreeSpaceFromDifference(c.a, c.b, c.t, c.d, warm, cold);
        if (c.kind == 1) FreeSpaceFromVolumes(c.a, c.b, c.t, warm, cold);
        if (c.kind == 2) FreeSpaceFromVolumeDifference(c.a, c.b, c.d, c.t, warm, cold);
        EXPECT_NEAR(warm, c.warm, 1e-9) << c.kind << " T=" << c.t;
        EXPECT_NEAR(cold, c.cold, 1e-9) << c.kind << " T=" << c.t;
    }
}

// The model letter is followed by what it stands for (the letters the analyzer reports: "a" no
// Po tube, "p" a Po tube, "t" a Po tube and the tall elevator).
TEST(HeaderContent, AnalyzerModelTexts) {
    EXPECT_EQ(AnalyzerModelText('a'), Utf("6573 a"));
    EXPECT_EQ(AnalyzerModelText('p'), Utf("6573 p (Po tube)"));
    EXPECT_EQ(AnalyzerModelText('t'), Utf("6573 t (Po tube, tall elevator)"));
    EXPECT_NE(AnalyzerModelText('L'), AnalyzerModelText('M'));
    EXPECT_NE(AnalyzerModelText('V'), Utf("INTERNAL: Not Kestrin"));
    EXPECT_EQ(AnalyzerModelText('x'), Utf("INTERNAL: Not Kestrin"));
    EXPECT_EQ(AnalyzerModelText('A'), Utf("INTERNAL: Not Kestrin"));
}

TEST(HeaderContent, PoTableRowsAndAlignment) {
    PoTable po;
    po.SetAt(1, 752.5, 40);  // grows the table; entry 0 keeps its defaults
    CReportModel model;
    CReportTypeData* s = model.AddReportType(Utf("s"));
    CReportDataItemBase* last = nullptr;
    CReportTableData* t = AddPoReportTable(po, s, model, last, true);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(last, t);
    EXPECT_EQ(t->GetTitle(), Msg(6370));
    ASSERT_EQ(t->GetColumnCount(), 3u);
    for (size_t c = 0; c < 3; ++c)
        EXPECT_EQ(t->GetColumn(c)->m_flags & STableColumnInfo::kAlignMask,
                  STableColumnInfo::kAlignRight);
    EXPECT_EQ(t->GetColumn(0)->m_column->GetTexts(), (std::vector<CStr>{Utf("1"), Utf("2")}));
    EXPECT_EQ(t->GetColumn(1)->m_column->GetTexts(), (std::vector<CStr>{Utf("0"), Utf("40")}));
    const auto& values = t->GetColumn(2)->m_column->GetTexts();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[1], DPoPress::Formatter().FormatEditText(752.5));
}

TEST(HeaderContent, DosingTableOnlyWhenThereAreEntries) {
    CReportModel model;
    CReportTypeData* s = model.AddReportType(Utf("s"));
    CReportDataItemBase* last = s->AddTable();
    CReportDataItemBase* before = last;
    CQuasiKestrinTable empty;
    EXPECT_EQ(AddDosingReportTable(empty, s, model, last, true), before);
    EXPECT_EQ(last, before);
    const size_t items = s->GetItemCount();

    CQuasiKestrinTable table;
    table.Resize(2);
    table.Items()[1].m_quantity = 3.5;
    table.Items()[1].m_pressure = 120.0;
    table.Items()[1].m_minutes = 9;
    auto* t = static_cast<CReportTableData*>(AddDosingReportTable(table, s, model, last, true));
    EXPECT_EQ(s->GetItemCount(), items + 1);
    EXPECT_EQ(t->GetTitle(), Msg(7129));
    ASSERT_EQ(t->GetColumnCount(), 4u);
    EXPECT_EQ(t->GetColumn(1)->m_column->GetNumbers(), (std::vector<double>{0, 9}));
    EXPECT_EQ(t->GetColumn(2)->m_column->GetTexts()[0],
              DPressureAbs::Formatter().FormatDisplayText(760.0));
    EXPECT_EQ(t->GetColumn(2)->m_column->GetTexts()[1],
              DPressureAbs::Formatter().FormatDisplayText(120.0));
    EXPECT_EQ(t->GetColumn(3)->m_column->GetTexts()[1],
              DQuantityDosed::Formatter().FormatDisplayText(3.5));
}

TEST(HeaderContent, LogoLookupAndProgramText) {
    rtest::CScratchDir dir;
    const std::string own = dir.File("own");
    const std::string folder = dir.File("logos");
    std::filesystem::create_directories(own);
    std::filesystem::create_directories(folder);
    std::ofstream(own + "/here.png") << "x";
    std::ofstream(folder + "/there.png") << "x";
    EXPECT_EQ(ReportHeaderFiller::FindLogoFile(rtest::S(own + "/here.png"), rtest::S(folder)),
              rtest::S(own + "/here.png"));
    EXPECT_EQ(ReportHeaderFiller::FindLogoFile(rtest::S(own + "/there.png"), rtest::S(folder)),
              rtest::S(folder + "/there.png"));
    EXPECT_TRUE(
        ReportHeaderFiller::FindLogoFile(rtest::S(own + "/none.png"), rtest::S(folder)).IsEmpty());
    EXPECT_TRUE(ReportHeaderFiller::FindLogoFile(CStr(), rtest::S(folder)).IsEmpty());

    const CStr suffix = Msg(2557);
    EXPECT_EQ(ReportHeaderFiller::ProgramText(Utf("6573") + suffix + suffix), Utf("6573") + suffix);
    EXPECT_EQ(ReportHeaderFiller::ProgramText(Utf("6573")), Utf("6573"));
}

// The (label, value) pairs of a header in the order they were added.
std::vector<std::pair<CStr, CStr>> InfoPairs(const CReportHeaderData& h) {
    std::vector<std::pair<CStr, CStr>> out;
    auto texts = [&](uint32_t id) {
        CDataSetColumn* c = h.GetHeaderColumn(id);
        return c ? c->GetTexts() : std::vector<CStr>{};
    };
    const auto l0 = texts(0xFF0007), v0 = texts(0xFF0008), l1 = texts(0xFF0009),
               v1 = texts(0xFF000A);
    for (size_t r = 0; r < l0.size(); ++r) {
        out.emplace_back(l0[r], r < v0.size() ? v0[r] : CStr());
        if (r < l1.size()) out.emplace_back(l1[r], r < v1.size() ? v1[r] : CStr());
    }
    return out;
}

class HeaderFillTest : public ::testing::Test {
protected:
    // The operators' pairs follow option flag 8, which the tests set as they need.
    void SetUp() override { CReportOptionFlags::Set(8, false); }
    void TearDown() override { CReportOptionFlags::Set(8, flag8); }
    const bool flag8 = CReportOptionFlags::IsSet(8);
    CFileSpec At(const std::string& name) { return CFileSpec(rtest::S(dir.File(name))); }
    rtest::CScratchDir dir;
    rtest::CRecordingSink sink;
    CFileManager manager{rtest::S("6573")};
};

// The test program registers no sample-information part: the pairs that need none.
TEST_F(HeaderFillTest, PairsInOrderForASampleWithoutTheAnalyzerHeader) {
    {
        CGasAdsSample s(&manager, At("h.smp"), kAccessExclusive);
        ASSERT_NE(s.Create(CFileSpec()), 0);
    }
    CGasAdsSample sample(&manager, At("h.smp"), kAccessSharedRead);
    CReportOptionsBase options;
    ReportHeaderFiller filler;
    filler.SetSample(&sample, &options);
    CReportModel model;
    CReportHeaderData* h = model.AddReportType(Utf("s"))->AddHeader();
    filler.FillHeader(*h);
    auto pairs = InfoPairs(*h);
    std::vector<CStr> labels;
    for (const auto& p : pairs) labels.push_back(p.first);
    EXPECT_EQ(labels, (std::vector<CStr>{Msg(6864), Msg(6865), Msg(6866), Msg(6867), Msg(6870),
                                         Msg(6871), Msg(6873), Msg(6874)}));
    EXPECT_TRUE(pairs[1].second.IsEmpty()) << "no conditions, no adsorptive";
    EXPECT_TRUE(pairs[2].second.IsEmpty()) << "an analysis that never ended";
    EXPECT_EQ(pairs[5].second, Msg(1481)) << "plain options know no correction";
    // A new sample's free space comes from its entered defaults: both values are shown.
    EXPECT_NE(pairs[6].second, Msg(6690));
    // The default logo shows when it lies beside the program, where the build puts it.
    const bool logoThere =
        CFileSpec(GetProgramFolder() + CStr(u"/") + CReportOptionsBase::GetDefaultLogoFile())
            .FileExists();
    EXPECT_EQ(h->m_showLogo, logoThere);
}

TEST(HeaderContent, EquilibrationRangeText) {
    const CStr s = Msg(1451);
    EXPECT_EQ(ReportHeaderFiller::IntervalRangeText(5, 5), Utf("5 ") + s);
    EXPECT_EQ(ReportHeaderFiller::IntervalRangeText(5, 20), Utf("5 to 20 ") + s);
}

TEST(HeaderContent, FreeSpaceMethodTextByType) {
    struct {
        uint16_t type;
        bool ambient, analysis;
        unsigned id;  // 0: no text
    } cases[] = {
        {CGasCollFreespace::kMeasured, true, true, 6934},
        {CGasCollFreespace::kMeasured, true, false, 8267},
        {CGasCollFreespace::kMeasuredSecond, false, false, 8267},
        {CGasCollFreespace::kMeasuredThird, true, true, 6934},
        {CGasCollFreespace::kEntered, true, true, 6935},
        {CGasCollFreespace::kQuasi, false, false, 6690},
        {CGasCollFreespace::kCalculated, false, false, 6936},
        {CGasCollFreespace::kFromReference, false, false, 6936},
        {CGasCollFreespace::kNone, false, false, 6701},
        {8, false, false, 0},
    };
    for (const auto& c : cases) {
        CGasCollFreespace fs;
        fs.m_type = c.type;
        fs.m_haveMeasuredAmbient = c.ambient ? 1 : 0;
        fs.m_haveMeasuredAnalysis = c.analysis ? 1 : 0;
        EXPECT_EQ(FreeSpaceMethodText(fs), c.id ? Msg(c.id) : CStr()) << "type " << c.type;
    }
}

// A sample with its information, conditions and degas parts, as the program makes them.
class HeaderPartsTest : public HeaderFillTest {
protected:
    void SetUp() override {
        HeaderFillTest::SetUp();
        RegisterSampleParts();
        RegisterAnalysisCondSamplePart();
        RegisterDegasCondPart();
        sample = std::make_unique<CGasAdsSample>(&manager, At("p.smp"), kAccessExclusive);
        ASSERT_NE(sample->Create(CFileSpec()), 0);
        info = dynamic_cast<CSampleInformationBase*>(sample->GetPart(kSubsetSampleInformation));
        conditions = dynamic_cast<CGasAdsAnalysisCond*>(sample->GetPart(kSubsetAnalysisConditions));
        ASSERT_NE(info, nullptr);
        ASSERT_NE(conditions, nullptr);
        // A sample not analysed follows its conditions' free space: entered here.
        conditions->FreeSpace.Type = CGasCollFreespace::kEntered;
        sample->GetCollectedData()->GetFreespace().m_type = CGasCollFreespace::kEntered;
    }
    void TearDown() override {
        sample.reset();
        ClearSamplePartFactories();
        HeaderFillTest::TearDown();
    }
    CReportHeaderData* Fill() {
        ReportHeaderFiller filler;
        filler.SetSample(sample.get(), &options);
        CReportHeaderData* h = model.AddReportType(Utf("s"))->AddHeader();
        filler.FillHeader(*h);
        return h;
    }
    static std::vector<CStr> Labels(const CReportHeaderData& h) {
        std::vector<CStr> out;
        for (const auto& p : InfoPairs(h)) out.push_back(p.first);
        return out;
    }
    static CStr ValueOf(const CReportHeaderData& h, unsigned label) {
        for (const auto& p : InfoPairs(h))
            if (p.first == Msg(label)) return p.second;
        return Utf("<none>");
    }
    std::unique_ptr<CGasAdsSample> sample;
    CSampleInformationBase* info = nullptr;
    CGasAdsAnalysisCond* conditions = nullptr;
    CReportOptionsBase options;
    CReportModel model;
};

TEST_F(HeaderPartsTest, PairsOfASampleWithoutTheAnalyzerHeader) {
    CReportOptionFlags::Set(8, true);
    sample->GetCollectedData()->m_userText = Utf("Ada");
    ReportHeaderFiller::SetUserNameSource([] { return Utf("Grace"); });
    conditions->Equilibration.Entries[0].interval = 7;
    CReportHeaderData* h = Fill();
    ReportHeaderFiller::SetUserNameSource({});
    EXPECT_EQ(Labels(*h), (std::vector<CStr>{Msg(6864), Msg(6865), Msg(6866), Msg(6867), Msg(3657),
                                             Msg(6870), Msg(3659), Msg(6871), Msg(6872), Msg(6873),
                                             Msg(6874), Msg(6876), Msg(6877), Msg(6901)}));
    EXPECT_EQ(ValueOf(*h, 3657), Utf("Ada"));
    EXPECT_EQ(ValueOf(*h, 3659), Utf("Grace"));
    EXPECT_EQ(ValueOf(*h, 6865), conditions->GetName());
    EXPECT_EQ(ValueOf(*h, 6876), Utf("7 ") + Msg(1451));
    EXPECT_EQ(ValueOf(*h, 6877), Msg(6890)) << "no low-pressure dose asked for";
    EXPECT_EQ(ValueOf(*h, 6901), Msg(1481));
    // The entered free space carries its method after the value.
    const CStr warm = ValueOf(*h, 6873);
    EXPECT_EQ(warm.Right(Msg(6935).GetLength()), Msg(6935));
    EXPECT_EQ(h->GetPrepColumnCount(), 0u) << "no degas steps for a sample not degassed";
}

// The identification line names the analyzer by the serial number it keeps in the collected data;
// the sample's own identification stays on its prompt's row.
TEST_F(HeaderPartsTest, TheIdentificationLineNamesTheAnalyzerNotTheSample) {
    StringTable::Set(2542, Utf("Analyzer %s"));
    info->SetDescription(1, Utf("MESO-01"));
    sample->GetCollectedData()->m_serialNumber = Utf("1042");
    CReportHeaderData* h = Fill();
    const CDataSetColumn* id = h->GetHeaderColumn(0xFF0002);
    ASSERT_NE(id, nullptr);
    const std::vector<CStr>& lines = id->GetTexts();
    ASSERT_EQ(lines.size(), 2u) << "the name, then the identification line";
    EXPECT_EQ(lines[1].ToUtf8(), "Analyzer 1042  ");
}

TEST_F(HeaderPartsTest, OperatorPairsOnlyWithTheirFlag) {
    CReportHeaderData* h = Fill();
    EXPECT_EQ(ValueOf(*h, 3657), Utf("<none>"));
    EXPECT_EQ(ValueOf(*h, 3659), Utf("<none>"));
}

TEST_F(HeaderPartsTest, AnalyzerHeaderPairsAndScanTime) {
    auto flags = std::make_shared<CSubsetOptions>();
    flags->SetFlag(1030, true);
    RegisterSubsetOptions(Utf("HeaderAnalyzerFamily"), flags);
    sample->SetOptionFlags(Utf("HeaderAnalyzerFamily"));
    conditions->Equilibration.SetScan(true);
    conditions->Equilibration.ScanTime = 12;
    CReportHeaderData* h = Fill();
    EXPECT_EQ(Labels(*h),
              (std::vector<CStr>{Msg(6864), Msg(6865), Msg(6866), Msg(6911), Msg(6870), Msg(6930),
                                 Msg(6872), Msg(6940), Msg(6937), Msg(6921), Msg(6942)}));
    EXPECT_EQ(ValueOf(*h, 6911), Utf("12 ") + Msg(1452));
    EXPECT_EQ(ValueOf(*h, 6937), Msg(6935));
}

// The sample density is printed only beside a free space worked out from it, with and without
// the analyzer header; a measured or entered one holds the sample's volume already.
TEST_F(HeaderPartsTest, TheDensityIsPrintedOnlyBesideAFreeSpaceWorkedOutFromIt) {
    const struct {
        uint16_t type;
        bool density;
    } cases[] = {
        {CGasCollFreespace::kMeasured, false},      {CGasCollFreespace::kMeasuredSecond, false},
        {CGasCollFreespace::kMeasuredThird, false}, {CGasCollFreespace::kEntered, false},
        {CGasCollFreespace::kNone, false},          {CGasCollFreespace::kCalculated, true},
        {CGasCollFreespace::kFromReference, true},  {CGasCollFreespace::kQuasi, true},
    };
    info->Mass.Density = 2.5;
    for (bool analyzerHeader : {false, true}) {
        if (analyzerHeader) {
            auto flags = std::make_shared<CSubsetOptions>();
            flags->SetFlag(1030, true);
            RegisterSubsetOptions(Utf("HeaderDensityFamily"), flags);
            sample->SetOptionFlags(Utf("HeaderDensityFamily"));
        }
        for (const auto& c : cases) {
            sample->GetCollectedData()->GetFreespace().m_type = c.type;
            CReportHeaderData* h = Fill();
            const CStr shown = ValueOf(*h, 6900);
            if (c.density)
                EXPECT_EQ(shown.ToUtf8().rfind("2.500", 0), 0u)
                    << "type " << c.type << " analyzer header " << analyzerHeader << ": "
                    << shown.ToUtf8();
            else
                EXPECT_EQ(shown, Utf("<none>"))
                    << "type " << c.type << " analyzer header " << analyzerHeader;
        }
    }
}

TEST_F(HeaderPartsTest, DegassedSampleGetsTheDegasSteps) {
    info->ReservedWord = 1;
    auto* degas = dynamic_cast<CDegasCond*>(sample->GetPart(kSubsetDegasConditions));
    ASSERT_NE(degas, nullptr);
    ASSERT_EQ(degas->DegasType, kDegasFlowing);
    const uint16_t rows = degas->DegasTable->GetCount();
    ASSERT_GT(rows, 0u);
    CReportHeaderData* h = Fill();
    EXPECT_EQ(ValueOf(*h, 6901), Msg(1480));
    ASSERT_EQ(h->GetPrepColumnCount(), 4u);
    EXPECT_EQ(h->GetPrepTable()->GetColumn(0)->m_title, Msg(8325));
    auto cells = [&](uint32_t i) {
        return h->GetHeaderColumn(CReportHeaderData::kPrepColumnId + i)->GetTexts();
    };
    EXPECT_EQ(cells(0).size(), rows);
    EXPECT_EQ(cells(0)[0], Utf("1"));
    EXPECT_EQ(cells(1)[0], degas->GetSoakTemperature(0).FormatDisplay());
    EXPECT_EQ(cells(3)[0], degas->GetSoakTime(0).FormatDisplay());

    // A vacuum unit without heating steps keeps no table of them.
    degas->DegasType = kDegasVacuumSingle;
    EXPECT_EQ(Fill()->GetPrepColumnCount(), 0u);
}

}  // namespace

// The analyzer keeps a measured free space per mmHg (cm3 STP/mmHg); the program keeps 760 times
// it, the gas the free volume holds at one atmosphere, and the header names that unit: a stored
// -0.000929 reads -0.000929 x 760 = -0.70604, to four decimals -0.7060 cm3 STP, the value the
// analyzer's own printed header gives (-0.71 cm3 STP).
TEST_F(HeaderPartsTest, TheMeasuredFreeSpaceReadsInTheUnitTheAnalyzerMeasuredItIn) {
    CGasAdsCollectedData& cd = *sample->GetCollectedData();
    cd.GetFreespace().m_type = CGasCollFreespace::kMeasured;
    cd.SetMeasuredAnalysisFreeSpace(-0.000929 * 760.0, 1);
    cd.SetMeasuredAmbientFreeSpace(0.0, 0);
    const CStr expected = Utf("-0.7060 ") + Msg(1163);
    // Without the analyzer header the method follows the value.
    EXPECT_EQ(ValueOf(*Fill(), 8150).Left(expected.GetLength()), expected);

    auto flags = std::make_shared<CSubsetOptions>();
    flags->SetFlag(1030, true);
    RegisterSubsetOptions(Utf("HeaderFreeSpaceFamily"), flags);
    sample->SetOptionFlags(Utf("HeaderFreeSpaceFamily"));
    EXPECT_EQ(ValueOf(*Fill(), 6940), expected);
}

// The header's notes say what a finished run left out of its conditions or took in place of
// what they name: the conditions' desorption points on an analyzer without the tall elevator
// ('p': Po tube only), and the entered free space of a quasi-equilibrium run without reference
// data. An analyzer with the tall elevator ('t') measured its desorption points: no note.
TEST_F(HeaderPartsTest, NotesSayWhatTheRunLeftOutOrTookInstead) {
    StringTable::Set(6976, Utf("quasi entered %s"));
    StringTable::Set(6977, Utf("%s desorption points left out"));
    conditions->PressureTable.AppendSegment(0.05, 0.30, 0.05);
    conditions->PressureTable.AppendSegment(0.30, 0.10, 0.10);
    CGasAdsCollectedData& cd = *sample->GetCollectedData();
    cd.AddPoint(0, 38.0, 10.0, 0, true);
    sample->SetSampleState(kStateComplete);
    auto notes = [this] {
        CReportHeaderData* h = Fill();
        const CDataSetColumn* column = h->GetHeaderColumn(CReportHeaderData::kNotesColumnId);
        std::string all;
        if (column)
            for (const CStr& t : column->GetTexts()) all += t.ToUtf8() + "\n";
        return all;
    };
    cd.SetInstrumentLetter('p');
    EXPECT_NE(notes().find("2 desorption points left out"), std::string::npos) << notes();
    cd.SetInstrumentLetter('t');
    EXPECT_EQ(notes().find("desorption"), std::string::npos) << notes();
    cd.GetFreespace().m_type = CGasCollFreespace::kQuasi;
    cd.GetFreespace().m_enteredAnalysis = 0.0;
    // In the unit the header's free space reads in: the gas it holds, cm3 STP.
    const std::string entered = "quasi entered 0.0000 " + Msg(1163).ToUtf8();
    EXPECT_NE(notes().find(entered), std::string::npos) << notes();
}
