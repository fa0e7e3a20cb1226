// Summary reports: the stored record and a report list holding one read back byte for byte, deep
// copies, generation into a report model (directly and through the service test's reports),
// status lines and the options listing of a summary and its sub-reports.
#include "desktop/scripts/report/scr_rpt_summary.h"

#include <gtest/gtest.h>

#include "desktop/records/file_manager.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/report/report_item.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_table.h"
#include "desktop/scripts/report/scr_report_opt.h"
#include "desktop/scripts/sample/scr_collected_data.h"
#include "desktop/scripts/sample/tests/scr_test_support.h"
#include "desktop/scripts/scr_library.h"

using namespace rtest;

namespace {

std::vector<uint8_t> SummaryBytes(const CBaseDataContainer& record) {
    COutStream out;
    record.Write(out);
    return out.Take();
}

std::string SummaryRes(unsigned id) {
    return CStr::CStrFromResource(id).ToUtf8();
}

std::vector<std::string> SummaryCells(const CReportTableData& table, size_t column) {
    std::vector<std::string> out;
    for (const CStr& t : table.GetColumn(column)->m_column->GetTexts()) out.push_back(t.ToUtf8());
    return out;
}

// A summary of two variables (the mean of channel 1, 54.5 in the run below, and its maximum, 59)
// and sub-reports "Level" (a, limit set 1 up to 50: violated) and "Span" (b - a, no limits).
void FillSummary(CScrRptSummary& summary) {
    summary.SetTitle(CStr(u"Pump check"));
    CScrRptSummaryVar& a = summary.AddVariable();
    a.m_name = CStr(u"a");
    a.m_1d.signal = 1;
    CScrRptSummaryVar& b = summary.AddVariable();
    b.m_name = CStr(u"b");
    b.m_1d.signal = 1;
    b.m_stat1D = 4;
    b.m_copyCounter = 3;
    CScrSummarySubRpt& level = summary.AddSubReport();
    level.SetTitle(CStr(u"Level"));
    level.m_formula = CStr(u"a");
    level.m_limitUsed[CScrSummarySubRpt::kHigh1] = 1;
    level.m_limit[CScrSummarySubRpt::kHigh1] = 50;
    CScrSummarySubRpt& span = summary.AddSubReport();
    span.SetTitle(CStr(u"Span"));
    span.m_formula = CStr(u"b - a");
    span.m_decimals = 1;
}

class ScrRptSummaryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scrtest::EnsureTestLibrary();
        SScrLibrary& library = GetScriptLibrary(0);
        if (library.GetSignalCount() == 0) SetAnalyzerSignals(library);
        RegisterScriptReports();
    }
    // A service test recording channels 1 and 3 into "Continuous": ten points, channel 1 holding
    // 50 to 59.
    std::unique_ptr<CScrSample> MakeRun(const std::string& name) {
        auto s = std::make_unique<CScrSample>(0, &manager, CFileSpec(S(dir.File(name))),
                                              kAccessExclusive, 0);
        EXPECT_TRUE(s->IsComplete());
        CScrRecTableList& tables = s->GetAnalysisConditions()->GetScript().GetRecTables();
        tables.Add(CStr(u"Continuous"))->Channels() = {1, 3};
        const std::vector<uint8_t> block = scrtest::MakeBlock(0, 2, true, 0, 10, 50);
        EXPECT_TRUE(s->GetCollectedData()->AddBlock(block.data(), block.size()));
        return s;
    }
    static CScrRecTableList* Tables(CScrSample& s) {
        return &s.GetAnalysisConditions()->GetScript().GetRecTables();
    }

    CScratchDir dir;
    CFileManager manager{S("6573")};
};

TEST_F(ScrRptSummaryTest, NewSummaryStoresItsDefaultLayout) {
    CScrRptSummary summary(0);
    std::vector<uint8_t> expected = {1};
    COutStream title;
    CStr::CStrFromResource(2667).Write(title);
    const std::vector<uint8_t> titleBytes = title.Take();
    expected.insert(expected.end(), titleBytes.begin(), titleBytes.end());
    expected.insert(expected.end(), {1, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(SummaryBytes(summary), expected);
    EXPECT_EQ(summary.GetDataSize(), expected.size());
    EXPECT_TRUE(summary.IsEditable());
    EXPECT_EQ(summary.GetKind(), 2);
    EXPECT_TRUE(summary.IsSelected());
}

TEST_F(ScrRptSummaryTest, ListHoldingASummaryReadsBackByteForByte) {
    CScrRptList list(0);
    list.InsertAt(std::make_unique<CScrRptLog>(), 0);
    auto summary = std::make_unique<CScrRptSummary>(0);
    FillSummary(*summary);
    summary->SetSelected(false);
    list.InsertAt(std::move(summary), 1);
    const std::vector<uint8_t> bytes = SummaryBytes(list);
    EXPECT_EQ(list.GetDataSize(), bytes.size());

    CScrRptList back(0);
    CInStream in(bytes);
    ASSERT_NE(back.Read(in), 0);
    ASSERT_EQ(back.GetCount(), 2);
    auto* read = dynamic_cast<CScrRptSummary*>(back.GetAt(1));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetTitle().ToUtf8(), "Pump check");
    EXPECT_FALSE(read->IsSelected());
    ASSERT_EQ(read->GetVariables().size(), 2u);
    ASSERT_EQ(read->GetSubReports().size(), 2u);
    EXPECT_EQ(read->GetVariables()[1]->m_copyCounter, 3u);
    EXPECT_EQ(read->GetSubReports()[1]->GetOwner(), read);
    EXPECT_EQ(SummaryBytes(back), bytes);

    // The copy of a summary keeps every name and counter and belongs to itself.
    const std::unique_ptr<CScrRpt> copy = read->Clone();
    EXPECT_EQ(SummaryBytes(*copy), SummaryBytes(*read));
    auto* copied = dynamic_cast<CScrRptSummary*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetSubReports()[0]->GetOwner(), copied);
    EXPECT_EQ(copied->GetVariables()[0]->GetName().ToUtf8(), "a");
}

TEST_F(ScrRptSummaryTest, DamagedRecordsKeepWhatWasRead) {
    CScrRptSummary summary(0);
    FillSummary(summary);
    std::vector<uint8_t> bytes = SummaryBytes(summary);

    // A newer version is refused: flag and title reset, the lists stay.
    std::vector<uint8_t> newer = bytes;
    newer[0] = 2;
    CScrRptSummary other(0);
    FillSummary(other);
    CInStream newerIn(newer);
    EXPECT_EQ(other.Read(newerIn), 0);
    EXPECT_EQ(other.GetTitle().ToUtf8(), SummaryRes(2667));
    EXPECT_EQ(other.GetVariables().size(), 2u);

    // A record cut inside its second sub-report keeps what came before it, that one with its
    // defaults, and fails.
    bytes.resize(bytes.size() - 3);
    CScrRptSummary cut(0);
    CInStream cutIn(bytes);
    EXPECT_EQ(cut.Read(cutIn), 0);
    ASSERT_EQ(cut.GetSubReports().size(), 2u);
    EXPECT_EQ(cut.GetSubReports()[0]->GetName().ToUtf8(), "Level");
    EXPECT_EQ(cut.GetSubReports()[1]->GetName().ToUtf8(), "Title");

    // A damaged count stops at the end of the stream instead of making elements without end.
    CScrRptSummary empty(0);
    std::vector<uint8_t> huge = SummaryBytes(empty);
    huge[huge.size() - 8] = 0xFF;
    huge[huge.size() - 5] = 0x7F;
    CInStream hugeIn(huge);
    EXPECT_EQ(empty.Read(hugeIn), 0);
    EXPECT_LE(empty.GetVariables().size(), 1u);
}

TEST_F(ScrRptSummaryTest, GeneratedReportHasTheTitleAndOneTablePerShownSubReport) {
    auto s = MakeRun("summary.svt");
    CScrRptSummary summary(0);
    FillSummary(summary);
    // The second sub-report is shown only while condition 0 holds, which the run does not say.
    CScrShowIfData::SetVersionTable(0, {0, 1});
    summary.GetSubReports().push_back(std::make_unique<CScrSummarySubRpt>(0, &summary, nullptr));
    summary.GetSubReports().back()->ShowIf().ConvertLegacy(1);
    CScrShowIfData::SetVersionTable(0, {0, 0});

    CReportModel model;
    CReportTypeData* section = model.AddReportType(CStr(u"S"));
    CReportDataItemBase* last = summary.GenerateReport(*section, model, nullptr, Tables(*s),
                                                       s->GetCollectedData(), nullptr);
    ASSERT_EQ(section->GetItemCount(), 3u);
    auto* heading = dynamic_cast<CReportTextData*>(section->GetItem(0));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->GetText().ToUtf8(), "Pump check");
    EXPECT_EQ(heading->GetFont().m_size, 18);
    EXPECT_EQ(heading->GetRect(), (SReportRect{30, 0, 775, 20}));
    auto* level = dynamic_cast<CReportTableData*>(section->GetItem(1));
    auto* span = dynamic_cast<CReportTableData*>(section->GetItem(2));
    ASSERT_NE(level, nullptr);
    ASSERT_NE(span, nullptr);
    EXPECT_EQ(last, span);
    EXPECT_EQ(level->GetTitle().ToUtf8(), "Level");
    EXPECT_EQ(level->GetAttachMode(), CReportDataItemBase::kModeBelow);
    EXPECT_EQ(SummaryCells(*span, 1)[1], ",\n" + SummaryRes(2675) + " = 4.5");

    // The status: "Level" over its limit, "Span" without limits dropped.
    const SScrRptStatus status = summary.GetStatus(Tables(*s), s->GetCollectedData());
    EXPECT_EQ(status.title.ToUtf8(), "Pump check");
    ASSERT_EQ(status.entries.size(), 1u);
    EXPECT_EQ(status.entries[0].name.ToUtf8(), "Level");
    EXPECT_EQ(status.entries[0].flags, (std::array<uint8_t, 4>{0, 1, 0, 0}));

    // Without a recording table nothing is added and the status says no result.
    CScrRecTableList none(0);
    CReportTypeData* other = model.AddReportType(CStr(u"T"));
    EXPECT_EQ(summary.GenerateReport(*other, model, nullptr, &none, s->GetCollectedData(), nullptr),
              nullptr);
    EXPECT_EQ(other->GetItemCount(), 0u);
    const SScrRptStatus missing = summary.GetStatus(&none, s->GetCollectedData());
    ASSERT_EQ(missing.entries.size(), 1u);
    EXPECT_EQ(missing.entries[0].name.ToUtf8(), "Pump check");
    EXPECT_EQ(missing.entries[0].flags, (std::array<uint8_t, 4>{0, 0, 0, 1}));

    // A summary without sub-reports shows only its title and has nothing to report.
    CScrRptSummary bare(0);
    EXPECT_FALSE(bare.IsApplicable(s->GetCollectedData()));
    EXPECT_TRUE(bare.GetStatus(Tables(*s), s->GetCollectedData()).entries.empty());
}

TEST_F(ScrRptSummaryTest, ServiceTestReportsIncludeTheSummaryAndItKeepsInTheFile) {
    std::vector<uint8_t> stored;
    {
        auto s = MakeRun("stored.svt");
        auto summary = std::make_unique<CScrRptSummary>(0);
        FillSummary(*summary);
        stored = SummaryBytes(*summary);
        auto* options = dynamic_cast<CScrReportOpt*>(s->GetReportOptions());
        ASSERT_NE(options, nullptr);
        options->GetList().InsertAt(std::move(summary), 0);

        CReportModel model;
        s->GenerateReports(model);
        ASSERT_EQ(model.GetSectionCount(), 2u);
        EXPECT_EQ(model.GetSection(0)->GetName().ToUtf8(), SummaryRes(2710));
        EXPECT_EQ(model.GetSection(1)->GetName().ToUtf8(), "Pump check - 1");
        // The results name the violated sub-report as failed.
        bool failedLevel = false;
        CReportTypeData* results = model.GetSection(0);
        for (size_t n = 0; n < results->GetItemCount(); ++n) {
            auto* table = dynamic_cast<CReportTableData*>(results->GetItem(n));
            if (!table || table->GetColumnCount() < 2) continue;
            const auto labels = SummaryCells(*table, 0);
            const auto values = SummaryCells(*table, 1);
            for (size_t r = 0; r < labels.size(); ++r)
                failedLevel =
                    failedLevel || (labels[r] == "Level:" && values[r] == SummaryRes(2714));
        }
        EXPECT_TRUE(failedLevel);
        ASSERT_NE(s->Create(CFileSpec()), 0);
    }
    CScrSample again(0, &manager, CFileSpec(S(dir.File("stored.svt"))), kAccessExclusive, 0);
    ASSERT_TRUE(again.IsComplete());
    auto* options = dynamic_cast<CScrReportOpt*>(again.GetReportOptions());
    ASSERT_NE(options, nullptr);
    ASSERT_EQ(options->GetList().GetCount(), 1);
    EXPECT_EQ(options->GetList().GetAt(0)->GetKind(), CScrRpt::kSummary);
    EXPECT_EQ(SummaryBytes(*options->GetList().GetAt(0)), stored);
}

TEST_F(ScrRptSummaryTest, OptionsListingShowsEverySubReportAndTheVariablesItUses) {
    CScrRptSummary summary(0);
    FillSummary(summary);
    CScrSummarySubRpt& twice = *summary.GetSubReports()[1];
    twice.m_formula = CStr(u"a + a");
    twice.m_units = CStr(u"mbar");
    CReportModel model;
    CReportTypeData* section = model.AddReportType(CStr(u"O"));
    CReportDataItemBase* last = summary.AddOptionSection(*section, model, nullptr);
    ASSERT_EQ(section->GetItemCount(), 3u);
    auto* head = dynamic_cast<CReportTableData*>(section->GetItem(0));
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->GetTitle().ToUtf8(), "Name: Pump check");
    EXPECT_EQ(SummaryCells(*head, 0), (std::vector<std::string>{SummaryRes(2098)}));
    EXPECT_EQ(last, section->GetItem(2));

    // Only the upper limit of set 1: its row is 1485 around 1542 with the value and units.
    auto* level = dynamic_cast<CReportTableData*>(section->GetItem(1));
    ASSERT_NE(level, nullptr);
    const auto levelValues = SummaryCells(*level, 1);
    ASSERT_GE(levelValues.size(), 6u);
    const std::string firstLimit = levelValues[4];
    EXPECT_NE(firstLimit.find("50"), std::string::npos) << firstLimit;
    EXPECT_EQ(firstLimit.rfind(SummaryRes(1485).substr(0, SummaryRes(1485).find('%')), 0), 0u);
    EXPECT_TRUE(levelValues[5].empty());

    // a + a lists a's settings twice.
    auto* listing = dynamic_cast<CReportTableData*>(last);
    ASSERT_NE(listing, nullptr);
    size_t tableRows = 0;
    for (const auto& label : SummaryCells(*listing, 0)) tableRows += label == SummaryRes(2693);
    EXPECT_EQ(tableRows, 2u);

    // A formula that does not parse ends the listing with its messages.
    twice.m_formula = CStr(u"a +");
    CReportTypeData* broken = model.AddReportType(CStr(u"B"));
    auto* table = dynamic_cast<CReportTableData*>(twice.AddOptionSection(*broken, model, nullptr));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(SummaryCells(*table, 0).back(), SummaryRes(2691));
}

}  // namespace
