// The user-defined report type: its stored options and script list, the points and values a
// slot's script is given, a run through report generation into report items, and the section
// titles of its outputs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "desktop/python/udr_file.h"
#include "desktop/python/udr_output.h"
#include "desktop/python/udr_type.h"
#include "desktop/records/meta.h"
#include "desktop/report/export_options.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/imported_pore_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_options.h"
#include "desktop/report/report_table.h"

using ZEveZad::CPyScript;
using ZEveZad::CUDRType;

namespace {

// Serialises a record into a stream constructed with the record's own GetDataSize. Tests that
// compare the returned length with GetDataSize therefore check that the announced size and the
// bytes really written agree.
std::vector<uint8_t> Bytes(const CDataContainer& record) {
    COutStream out(record.GetDataSize());
    record.Write(out);
    return out.Bytes();
}

TEST(UDRScripts, IdentifiersOnlyGrowAndSurviveSavingAndLoading) {
    // The argument is the list's capacity, as the eleventh Add further down shows.
    CUDRScripts list(10);
    EXPECT_EQ(list.Add(CStr(u"a"), CStr(u"1")), 1u);
    EXPECT_EQ(list.Add(CStr(u"b"), CStr(u"2")), 2u);
    EXPECT_EQ(list.Add(CStr(u"c"), CStr(u"3")), 3u);
    // Removing entry 2 leaves a gap: the next Add must return 4, not 2, because a slot refers to
    // its script by identifier and a reused number would silently point it at another script. Zero
    // is never handed out, so removing it fails.
    EXPECT_TRUE(list.Remove(2));
    EXPECT_FALSE(list.Remove(0));
    EXPECT_EQ(list.Add(CStr(u"d"), CStr(u"4")), 4u);
    const std::vector<uint8_t> bytes = Bytes(list);
    EXPECT_EQ(bytes.size(), list.GetDataSize());
    CUDRScripts back(10);
    CInStream in(bytes.data(), bytes.size());
    // Read returns zero on failure and nonzero on success. The three entries left are 1, 3 and 4.
    ASSERT_NE(back.Read(in), 0);
    ASSERT_EQ(back.GetCount(), 3u);
    EXPECT_EQ(back.GetName(4), u"d");
    // The loaded list carries on numbering after the highest identifier it holds, 4, and so gives
    // 5.
    EXPECT_EQ(back.Add(CStr(u"e"), CStr()), 5u);

    CUDRScripts full(10);
    for (int i = 0; i < 10; ++i) full.Add(CStr(u"s"), CStr());
    // With ten entries present the list is full, and Add reports this by returning 0, the value no
    // entry can have.
    EXPECT_EQ(full.Add(CStr(u"eleventh"), CStr()), 0u);
    // An empty list: version, count, next identifier.
    EXPECT_EQ(Bytes(CUDRScripts(10)).size(), 9u);
}

TEST(UDRScripts, VersionOneEntriesReadWithKindOneAndAreWrittenAsVersionTwo) {
    // A version 1 record built by hand: the version byte, the count, the next identifier, then for
    // each entry its identifier, name and text, with no kind field.
    COutStream out(64);
    out.PutU8(1);
    out.PutU32(2);
    // The next identifier has to lie above the ones stored, here 3 and 6, and must come back
    // unchanged.
    out.PutU32(7);
    for (uint32_t id : {3u, 6u}) {
        out.PutU32(id);
        CStr(u"n").Write(out);
        CStr(u"t").Write(out);
    }
    CUDRScripts list(10);
    CInStream in(out.Bytes().data(), out.Bytes().size());
    ASSERT_NE(list.Read(in), 0);
    ASSERT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list.Scripts()[1].kind, 1u);
    EXPECT_EQ(list.GetNextId(), 7u);
    const auto bytes = Bytes(list);
    // Writing uses the current version whatever version was read.
    EXPECT_EQ(bytes[0], 2);
    // Version 2 adds a four-byte kind to each entry, so two entries make the record 2 * 4 = 8
    // bytes longer.
    EXPECT_EQ(bytes.size(), out.Bytes().size() + 8);
}

TEST(UDRScripts, ACountTheDataCannotHoldIsRefused) {
    COutStream out(16);
    out.PutU8(2);
    // The header claims 0x40000000 entries, but the data ends right after its 9 bytes. The count
    // has to be checked against what is left in the stream before it is used to reserve or loop.
    out.PutU32(0x40000000);
    out.PutU32(2);
    CUDRScripts list(10);
    // An entry put in beforehand shows what a refused read does to existing contents: the list
    // ends up empty, neither keeping the old entry nor holding half of a new one.
    list.Add(CStr(u"kept?"), CStr());
    CInStream in(out.Bytes().data(), out.Bytes().size());
    EXPECT_EQ(list.Read(in), 0);
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST(UDRScripts, KeysAreFoundOnlyBetweenTheirMarksAndTheCrcFollowsTheText) {
    CUDRScripts list(10);
    const uint32_t a = list.Add(CStr(u"a"), CStr(u"x = report('bet', 'area')"));
    // Neither key counts as mentioned here: bet has no quotation marks round it, and bjhads has
    // only the closing one. In the first script 'bet' is quoted on both sides.
    const uint32_t b = list.Add(CStr(u"b"), CStr(u"# about bet and bjhads'"));
    EXPECT_TRUE(list.TextMentionsKey(a, CStr(u"bet")));
    EXPECT_FALSE(list.TextMentionsKey(b, CStr(u"bet")));
    EXPECT_FALSE(list.TextMentionsKey(b, CStr(u"bjhads")));
    // An identifier that is not in the list gives false rather than an error.
    EXPECT_FALSE(list.TextMentionsKey(99, CStr(u"bet")));
    EXPECT_EQ(CUDRScripts::TextCrc(CStr(u"same")), CUDRScripts::TextCrc(CStr(u"same")));
    EXPECT_NE(CUDRScripts::TextCrc(CStr(u"same")), CUDRScripts::TextCrc(CStr(u"sane")));
}

// Every leaf of the reflected tree, depth first.
void Collect(const NMeta::STypeValue& node, std::vector<CStr>& out) {
    // A node with children can carry a value too, so the value is taken before both child lists
    // are walked, the first list ahead of the second.
    if (!node.m_value.IsEmpty()) out.push_back(node.m_value);
    for (const auto& c : node.m_first) Collect(*c, out);
    for (const auto& c : node.m_second) Collect(*c, out);
}

// A new user report file starts from the default document, a sample: its record must read the
// report type's record as the sample holds it (an extra byte of its own made that read fail).
TEST(UDRType, AUserReportFileHoldsTheRecordAsASampleDoes) {
    CUDRType type;
    // The title is set to a recognisable text so that the check after reading cannot be met by a
    // freshly constructed type.
    type.GetGasAdsState()->Configs[0]->Title = CStr(u"From the default sample");
    const auto bytes = Bytes(type);
    CUDRFile file(nullptr, CFileSpec(), 0);
    CInStream in(bytes.data(), bytes.size());
    ASSERT_NE(file.Read(in), 0);
    EXPECT_EQ(file.Type().GetGasAdsState()->Configs[0]->Title, u"From the default sample");
    // Equality in the other direction: the file writes exactly the bytes of the type's record,
    // with nothing added before or after.
    EXPECT_EQ(Bytes(file), bytes);
}

TEST(UDRType, TheReflectedDescriptionListsTheScriptsWithTheirCheckSums) {
    CUDRType type;
    auto scripts = type.GetGasAdsState()->Scripts;
    // Both scripts have the same text and so the same checksum; only the identifier and the name
    // tell their two lines apart.
    scripts->Add(CStr(u"Pores"), CStr(u"pass"));
    scripts->Add(CStr(u"Twin"), CStr(u"pass"));
    std::vector<CStr> leaves;
    Collect(NMeta::Describe(&type), leaves);
    const CStr crc = CStr::FromUtf8([] {
        char b[8];
        std::snprintf(b, sizeof b, "%X", CUDRScripts::TextCrc(CStr(u"pass")));
        return std::string(b);
    }());
    // The expected line is the identifier in brackets, the name, then the checksum of the text in
    // upper-case hexadecimal in parentheses.
    EXPECT_NE(std::find(leaves.begin(), leaves.end(), CStr(u"[1] Pores (") + crc + u")"),
              leaves.end());
    EXPECT_NE(std::find(leaves.begin(), leaves.end(), CStr(u"[2] Twin (") + crc + u")"),
              leaves.end());
}

TEST(UDRType, OptionsRecordRoundTripsAndAVersionOneConfigurationResetsOnlyItself) {
    CUDRType type;
    auto state = type.GetGasAdsState();
    state->Configs[1]->Enabled = 1;
    // Add returns the new identifier, 1 for the first script, and the slot stores that number
    // rather than the text. The text travels in the script list of the same record.
    state->Configs[1]->ScriptId = state->Scripts->Add(CStr(u"Pores"), CStr(u"pass"));
    state->Configs[1]->Title = CStr(u"Pores");
    state->Configs[1]->PressureRange.Set(0.05, 0.3, 1);
    const auto bytes = Bytes(type);
    // GetDataSize must match what Write produces, nested slots and scripts included.
    EXPECT_EQ(bytes.size(), type.GetDataSize());
    CUDRType back;
    CInStream in(bytes.data(), bytes.size());
    ASSERT_NE(back.Read(in), 0);
    const auto& c = *back.GetGasAdsState()->Configs[1];
    EXPECT_EQ(c.ScriptId, 1u);
    EXPECT_EQ(c.Title, u"Pores");
    EXPECT_DOUBLE_EQ(c.PressureRange.GetHigh(), 0.3);
    // The slot's ScriptId of 1 still resolves to its text after loading, so slots and script list
    // stay consistent.
    EXPECT_EQ(back.GetGasAdsState()->Scripts->GetText(1), u"pass");
    EXPECT_EQ(back.GetSubsetId(), 339);
    EXPECT_EQ(back.GetReportTypeCode(), 124);
}

TEST(UDRType, SectionTitlesTellOutputsOfOneTitleApart) {
    struct SCase {
        std::vector<std::pair<CStr, int>> entries;
        std::vector<std::u16string> expected;
    };
    const CStr graph = GetUDROutputKindName(1), table = GetUDROutputKindName(2);
    // Three situations: equal title and kind need the kind name and a running number; equal titles
    // of different kinds need only the kind name; titles that already differ stay as they are.
    const SCase cases[] = {
        {{{CStr(u"Plot"), 1}, {CStr(u"Plot"), 1}},
         {u"Plot (" + graph.Text() + u" 1)", u"Plot (" + graph.Text() + u" 2)"}},
        {{{CStr(u"Plot"), 1}, {CStr(u"Plot"), 2}},
         {u"Plot (" + graph.Text() + u")", u"Plot (" + table.Text() + u")"}},
        {{{CStr(u"A"), 1}, {CStr(u"B"), 1}}, {u"A", u"B"}},
    };
    // Each title is worked out from the whole list of entries plus an index, since whether it
    // needs a suffix depends on the other entries.
    for (const SCase& c : cases)
        for (size_t i = 0; i < c.entries.size(); ++i)
            EXPECT_EQ(MakeUniqueOutputTitle(c.entries, static_cast<int>(i)).Text(), c.expected[i]);
}

// Report options that keep imported pore distributions, as a sample's do.
struct SOptionsWithImports : CReportOptionsBase {
    // Held by value, so the pointers returned by both overrides stay valid for as long as the
    // options object exists.
    CImportedPoreDataSetList imported;
    CImportedPoreDataSetList* GetImportedPoreDataSets() override { return &imported; }
    const CImportedPoreDataSetList* GetImportedPoreDataSets() const override { return &imported; }
};

// Five adsorption points, the top one shared with four desorption points.
struct SFixture {
    // Declared before the sets because members are destroyed in reverse order: the data set is
    // built with a pointer to these options and so must go first.
    SOptionsWithImports options;
    // Not owned here. The options take over the unique_ptr in AddReportType, and this pointer is
    // kept for access to the type's own methods.
    CUDRType* type;
    GADList sets;
    SFixture() {
        type = static_cast<CUDRType*>(options.AddReportType(std::make_unique<CUDRType>(), true));
        auto set = std::make_unique<GAD>(nullptr, &options);
        // Relative pressures rise over the first five rows to 0.95 and then fall over the last
        // four. 0.5 and 0.1 occur on both branches, so a point is identified by its index and not
        // by its pressure.
        const double rel[] = {0.05, 0.1, 0.2, 0.5, 0.95, 0.8, 0.5, 0.3, 0.1};
        std::vector<CPressureData> rows;
        for (size_t i = 0; i < std::size(rel); ++i) {
            CPressureData r;
            r.ValueAt(GAD::kRelative) = rel[i];
            r.ValueAt(GAD::kAbsolute) = rel[i] * 750;
            // Quantities run from 10 to 18, one per row, which lets a test see from the value
            // which row was passed on.
            r.ValueAt(GAD::kQuantity) = 10 + i;
            rows.push_back(r);
        }
        set->AssignPoints(rows);
        // The counts add up to 10 for 9 rows because the top point at 0.95 belongs to both
        // branches.
        set->SetCounts(5, 5);
        set->m_analysisTemperatureK = 77.35;
        sets.InsertAt(0, std::move(set));
    }
    GAD& Set() { return *sets.GetAt(0); }
};

TEST(UDRType, ScriptsAreGivenThePointsOfTheirRangeThatAreNotExcluded) {
    SFixture f;
    // The position of the report type among the options' types is also the number of the flag bit
    // that excludes a point from that type, so it must be looked up and not assumed.
    const int bit = f.options.IndexOfCode(CUDRType::kCode);
    ASSERT_GE(bit, 0);
    f.Set().m_points[1].SetFlag(static_cast<uint16_t>(bit), true);
    // 0.3 to 0.05 is the same range as 0.05 to 0.3.
    auto data = CPyScript::MakeData(f.Set(), CPressureRange(0.3, 0.05, 1));
    // Within 0.05 to 0.3, limits included, adsorption offers 0.05, 0.1 and 0.2, and the excluded
    // 0.1 drops out. Desorption offers 0.3 and 0.1; its 0.1 is a different row and stays.
    EXPECT_EQ(data->RelPressures, (std::vector<double>{0.05, 0.2, 0.3, 0.1}));
    EXPECT_EQ(data->AdsorptionCount, 2u);
    // Rows 0, 2, 7 and 8 give 10, 12, 17 and 18, so quantities stay aligned with their pressures
    // after filtering.
    EXPECT_EQ(data->Quantities, (std::vector<double>{10, 12, 17, 18}));
    // The shared top point is taken once, among the adsorption points.
    auto all = CPyScript::MakeData(f.Set(), CPressureRange(0, 1, 1));
    // Nine rows less the excluded one leave eight, of which 5 - 1 = 4 are adsorption points.
    // Scripts split the arrays at this count.
    EXPECT_EQ(all->RelPressures.size(), 8u);
    EXPECT_EQ(all->AdsorptionCount, 4u);
    EXPECT_EQ(all->Numbers["analysis temperature"], 77.35);
}

TEST(UDRType, AScriptsTableGraphAndSummaryBecomeItemsOfTheReport) {
    SFixture f;
    auto state = f.type->GetGasAdsState();
    state->Configs[0]->Enabled = 1;
    state->Configs[0]->Title = CStr(u"Pores");
    // Calls made on graph or summary without parentheses go to the object created last, so addyy
    // adds to the Isotherm graph and the second summary.add to Results. That is why the script
    // yields three outputs and not more.
    state->Configs[0]->ScriptId = state->Scripts->Add(
        CStr(u"Basic"),
        CStr(
            u"p, q, n, w, c, m, d = isotherm()\n"
            "graph('Isotherm', 'P/Po', 'Q').add('ads', p[:n], q[:n])\n"
            "graph.addyy('des', p[n:], q[n:])\n"
            "table('Points').addtable('All').addcolumn('P/Po', p).addcolumn('Q', q)\n"
            "summary('Results').add('Counts', ['adsorption'], [n])\n"
            "summary.add('Gas', ['temperature'], [sample_information('analysis temperature')])\n"));
    // The scripts run here. GenerateReport afterwards only turns one of the collected outputs,
    // chosen by index, into report items, so this call has to come first.
    ASSERT_TRUE(f.type->DoPlotReport(f.sets, 1));
    ASSERT_EQ(f.type->GetSelectedOutputCount(), 3);
    // A default title joins the slot's title and the output's own title, with outputs numbered
    // from 0 in the order graph, table, summary.
    EXPECT_EQ(f.type->GetDefaultTitle(0), u"Pores : Isotherm");
    EXPECT_EQ(f.type->GetDefaultTitle(2), u"Pores : Results");

    CReportModel model;
    CReportTypeData* section = model.AddReportType(f.type->GetDefaultTitle(0));
    CReportDataItemBase* last = f.type->GenerateReport(0, model, *section, f.sets, nullptr);
    auto* graph = dynamic_cast<CReportGraphData*>(last);
    ASSERT_TRUE(graph);
    EXPECT_EQ(graph->GetRect().bottom, 650);
    ASSERT_EQ(graph->GetCurveCount(), 2u);
    // One curve on the second y axis adds that axis.
    EXPECT_EQ(graph->GetAxisCount(), 3u);
    // With the slot's default range all nine points reach the script: p[:n] holds the five
    // adsorption points and p[n:] the remaining four.
    EXPECT_EQ(graph->GetCurve(0)->GetColumn(0)->GetNumbers().size(), 5u);
    EXPECT_EQ(graph->GetCurve(1)->GetColumn(1)->GetNumbers().size(), 4u);
    EXPECT_EQ(graph->GetCurve(0)->GetColumn(1)->GetNumbers()[0], 10);

    CReportTypeData* tables = model.AddReportType(f.type->GetDefaultTitle(1));
    auto* table =
        dynamic_cast<CReportTableData*>(f.type->GenerateReport(1, model, *tables, f.sets, nullptr));
    ASSERT_TRUE(table);
    // The item carries the title of the inner table made by addtable, not that of the enclosing
    // Points output.
    EXPECT_EQ(table->GetTitle(), u"All");
    ASSERT_EQ(table->GetColumnCount(), 2u);
    EXPECT_EQ(table->GetColumn(1)->m_title, u"Q");

    CReportTypeData* summaries = model.AddReportType(f.type->GetDefaultTitle(2));
    auto* gas = dynamic_cast<CReportTableData*>(
        f.type->GenerateReport(2, model, *summaries, f.sets, nullptr));
    ASSERT_TRUE(gas);
    // Each section of a summary becomes a table of its own and the last one is returned, hence Gas
    // and not Counts.
    EXPECT_EQ(gas->GetTitle(), u"Gas");
}

// The options report's table of the user reports follows the caller's show flag: its title and
// labels are shown only when the caller shows them.
TEST(UDRType, TheOptionsTableFollowsTheCallersShowFlag) {
    // Collects the text cells of an export in one string, ending each with a bar so that a search
    // for "Pores|" matches only at the end of a cell. Numbers are dropped.
    struct SCells : CReportSheet {
        std::u16string all;
        void SetCellText(int, int, const CStr& text) override { all += text.Text() + u"|"; }
        void SetCellNumber(int, int, double) override {}
    };
    // The same slot is exported with headings on and off; a fresh fixture for each pass keeps the
    // two independent.
    for (const uint8_t headings : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(testing::Message() << "headings " << int(headings));
        SFixture f;
        auto state = f.type->GetGasAdsState();
        state->Configs[0]->Enabled = 1;
        state->Configs[0]->Title = CStr(u"Pores");
        CReportModel model;
        CReportTypeData* page = model.AddReportType(CStr(u"Options"));
        CExportOptions options;
        options.headings = headings;
        auto* table = dynamic_cast<CReportTableData*>(
            f.type->AddOptionsSection(*page, model, options, nullptr));
        ASSERT_NE(table, nullptr);
        EXPECT_EQ((table->GetTableFlags() & CReportTableData::kShowTitle) != 0, headings != 0);
        SCells cells;
        int rows = 0, columns = 0;
        page->ExportCells(cells, rows, columns);
        const CStr all(cells.all);
        EXPECT_NE(all.ToUtf8().find("Pores|"), std::string::npos) << "the values are always there";
        // The label must appear exactly when headings are shown, so one comparison covers both
        // passes: found with 1, absent with 0.
        EXPECT_EQ(all.ToUtf8().find(CStr::CStrFromResource(1896).ToUtf8()) != std::string::npos,
                  headings != 0)
            << all.ToUtf8();
    }
}

TEST(UDRType, ImportedPoreDistributionsReachTheScriptInTheirOrder) {
    SFixture f;
    CImportedPoreDataSetList* imported = f.options.GetImportedPoreDataSets();
    ASSERT_NE(imported, nullptr);
    // Four boundaries enclose three values. The script receives arrays of equal length, so a
    // leading 0 is put before the values.
    ASSERT_TRUE(imported->Add(
        CImportedPoreDataSet(CStr(u"Intrusion"), {10, 20, 40, 80}, {0.1, 0.05, 0.02}, 0, 0)));
    ASSERT_TRUE(imported->Add(CImportedPoreDataSet(CStr(u"Micro"), {1, 2, 3}, {0.5, 0.25}, 0, 0)));
    auto state = f.type->GetGasAdsState();
    state->Configs[0]->Enabled = 1;
    // Data sets are numbered from 1 in the script. Number 3 does not exist, and the call must then
    // give an empty name and empty arrays rather than raise, or the summary would never be made.
    state->Configs[0]->ScriptId = state->Scripts->Add(
        CStr(u"Imports"), CStr(u"rows = []\n"
                               "for k in (1, 2, 3):\n"
                               "    w, v, name = imported_pore_data(k)\n"
                               "    rows.append('%s %s %s' % (name, list(w), list(v)))\n"
                               "summary('Imported').add('All', ['1', '2', '3'], rows)\n"));
    ASSERT_TRUE(f.type->DoPlotReport(f.sets, 1));
    const auto summary = f.type->GetGasAdsState()->SubReports[0]->GetSummary(0);
    ASSERT_TRUE(summary);
    const auto& rows = summary->sections[0].rows;
    ASSERT_EQ(rows.size(), 3u);
    // Boundaries, and the values with the first boundary's value (0) in front.
    EXPECT_EQ(rows[0].second, u"Intrusion [10.0, 20.0, 40.0, 80.0] [0.0, 0.1, 0.05, 0.02]");
    EXPECT_EQ(rows[1].second, u"Micro [1.0, 2.0, 3.0] [0.0, 0.5, 0.25]");
    EXPECT_EQ(rows[2].second, u" [] []");
}

TEST(UDRType, AFailedScriptGivesTheErrorPageWithItsTraceback) {
    SFixture f;
    auto state = f.type->GetGasAdsState();
    state->Configs[2]->Enabled = 1;
    // This script cannot even be compiled, since its bracket is never closed, whereas the next one
    // fails while running. Both kinds of failure must end in an output.
    state->Configs[2]->ScriptId = state->Scripts->Add(CStr(u"Broken"), CStr(u"graph(\n1/0\n"));
    state->Configs[3]->Enabled = 1;
    state->Configs[3]->ScriptId = state->Scripts->Add(CStr(u"Zero"), CStr(u"x = 1/0\n"));
    // A failing script does not make the run itself fail, and it does not stop the slots after it:
    // each of the two slots contributes one error page.
    ASSERT_TRUE(f.type->DoPlotReport(f.sets, 1));
    ASSERT_EQ(f.type->GetSelectedOutputCount(), 2);
    CReportModel model;
    // Output 1 belongs to slot 3, because slots that are not enabled take up no output numbers.
    CReportTypeData* section = model.AddReportType(f.type->GetDefaultTitle(1));
    auto* page = dynamic_cast<CReportTableData*>(
        f.type->GenerateReport(1, model, *section, f.sets, nullptr));
    ASSERT_TRUE(page);
    const auto* column = page->GetColumn(0);
    ASSERT_TRUE(column && column->m_column);
    // The traceback is the last text of the column. It names the script where Python would
    // normally give a file name, so the user can tell which script and line failed.
    const std::string text = column->m_column->GetTexts().back().ToUtf8();
    EXPECT_NE(text.find("File \"Zero\", line 1"), std::string::npos) << text;
    EXPECT_NE(text.find("ZeroDivisionError"), std::string::npos) << text;
}

// With no report in use running a script the type's one output is the page that says what is
// missing (not an empty report that only has "no outputs"); a slot in use then runs alone.
TEST(UDRType, ASlotThatIsNotInUseHasNoOutputsAndTheOthersKeepRunning) {
    SFixture f;
    auto state = f.type->GetGasAdsState();
    EXPECT_FALSE(f.type->DoPlotReport(f.sets, 1));
    // The run reports false, yet one output remains so that the message page can be generated.
    ASSERT_EQ(f.type->GetSelectedOutputCount(), 1);
    {
        CReportModel model;
        CReportTypeData* section = model.AddReportType(CStr(u"x"));
        auto* page = dynamic_cast<CReportTableData*>(
            f.type->GenerateReport(0, model, *section, f.sets, nullptr));
        ASSERT_TRUE(page);
        EXPECT_EQ(page->GetColumn(0)->m_column->GetTexts().back(),
                  CStr::CStrFromResource(kMsgUDRNoScriptInUse));
    }
    state->Configs[4]->Enabled = 1;
    state->Configs[4]->ScriptId =
        state->Scripts->Add(CStr(u"s"), CStr(u"summary().add('a', ['x'], [1])"));
    ASSERT_TRUE(f.type->DoPlotReport(f.sets, 1));
    // The second run replaces the earlier message page, so the count is still 1.
    ASSERT_EQ(f.type->GetSelectedOutputCount(), 1);
    // The untitled slot's prefix numbers the slot.
    EXPECT_NE(f.type->GetDefaultTitle(0).ToUtf8().find("5"), std::string::npos);
}

TEST(UDRType, MissingScientificPackagesGiveMessage1770OnEveryOutput) {
    SFixture f;
    auto state = f.type->GetGasAdsState();
    state->Configs[0]->Enabled = 1;
    state->Configs[0]->ScriptId =
        state->Scripts->Add(CStr(u"s"), CStr(u"summary().add('a', ['x'], [1])"));
    SetRequiredPythonPackages({"no_such_package_qvx"});
    const bool ran = f.type->DoPlotReport(f.sets, 1);
    // The package list is not part of the fixture, so it is put back straight after the run and
    // before any check that could leave the test early; later tests need the usual packages.
    SetRequiredPythonPackages({"scipy", "numpy"});
    EXPECT_FALSE(ran);
    CReportModel model;
    CReportTypeData* section = model.AddReportType(CStr(u"x"));
    // The page is built with the normal package list in place again, so the message has to come
    // from the result of the run.
    auto* page = dynamic_cast<CReportTableData*>(
        f.type->GenerateReport(0, model, *section, f.sets, nullptr));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->GetColumn(0)->m_column->GetTexts().back(), CStr::CStrFromResource(1770));
}

TEST(UDRType, TheFirstReportsScriptKeepsItsStateBesideTheFileButNeverOverIt) {
    namespace fs = std::filesystem;
    // The process number keeps test processes running at the same time out of each other's
    // directory.
    const fs::path dir =
        fs::temp_directory_path() / ("udr_type_state_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The control supplies the value for the summary but is not an output itself, which is why the
    // count expected below is 1.
    const std::string script =
        "control('s').add_numeric(id='n', value=1.0, label='N')\n"
        "control.done()\n"
        "summary('S').add('v', ['n'], [control.getvalue('n')])\n";
    struct SCase {
        const char* file;
        const char* stateFile;  // where the state is kept, empty for none
    };
    // State goes into a file with the lower-case extension. For other.pyrpt that name is the
    // report file itself, so it must stay untouched; study.PYRPT differs from study.pyrpt by case
    // alone, which needs a file system that distinguishes case.
    const SCase cases[] = {{"other.pyrpt", ""}, {"study.PYRPT", "study.pyrpt"}};
    for (const SCase& c : cases) {
        SFixture f;
        auto state = f.type->GetGasAdsState();
        state->Configs[0]->Enabled = 1;
        state->Configs[0]->ScriptId = state->Scripts->Add(CStr(u"s"), CStr::FromUtf8(script));
        const fs::path file = dir / c.file;
        // The temporary stream closes at the end of the statement, so the marker text is on disk
        // before the script runs.
        std::ofstream(file) << "record";
        f.type->SetStateFile(CFileSpec(CStr::FromUtf8(file.string())));
        ASSERT_TRUE(f.type->DoPlotReport(f.sets, 1));
        ASSERT_EQ(f.type->GetSelectedOutputCount(), 1) << c.file;
        std::ifstream kept(file);
        const std::string text((std::istreambuf_iterator<char>(kept)), {});
        EXPECT_EQ(text, "record") << "the file itself was written over: " << c.file;
        if (*c.stateFile != 0) {
            EXPECT_TRUE(fs::exists(dir / c.stateFile)) << c.file;
        }
    }
    fs::remove_all(dir);
}

}  // namespace
