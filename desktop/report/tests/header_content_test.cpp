// The header's content of a sample, the Po and dosing tables and the free-space conversions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "desktop/core/app_paths.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/report/header_content.h"
#include "desktop/report/report_gen.h"
#include "desktop/report/report_model.h"
#include "desktop/sample/coll_freespace.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/value_formats.h"

namespace {

CStr Utf(const char* s) {
    return CStr::FromUtf8(s);
}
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

TEST(HeaderContent, AnalyzerModelTexts) {
    EXPECT_EQ(AnalyzerModelText('a'), Utf("6573 a"));
    EXPECT_EQ(AnalyzerModelText('t'), Utf("6573 t"));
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
    EXPECT_EQ(labels, (std::vector<CStr>{Msg(6864), Msg(6867), Msg(6870), Msg(6871), Msg(6873),
                                         Msg(6874)}));
    EXPECT_EQ(pairs[3].second, Msg(1481)) << "plain options know no correction";
    // A new sample's free space comes from its entered defaults: both values are shown.
    EXPECT_NE(pairs[4].second, Msg(6690));
    EXPECT_FALSE(h->m_showLogo);  // the default logo is nowhere
}

}  // namespace
