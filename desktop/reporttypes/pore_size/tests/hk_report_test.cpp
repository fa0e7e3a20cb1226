// The Horvath-Kawazoe report type: its widths against a hand-computed point, its pages, its
// failures and its stored options with the physical-parameter tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/conditions/method_wizard.h"
#include "desktop/core/base_units.h"
#include "desktop/core/formatted_value.h"
#include "desktop/core/units.h"
#include "desktop/report/export_options.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/imported_pore_data.h"
#include "desktop/report/param_xml_doc.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_options.h"
#include "desktop/report/report_results.h"
#include "desktop/report/report_table.h"
#include "desktop/reporttypes/pore_size/hk_report.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/tests/sa_test_support.h"
#include "desktop/sample/legacy_record.h"

namespace {

// By hand from the Horvath-Kawazoe slit equation for nitrogen (3.0 A, 2.574 A, 6.71e14 /cm2,
// 1.76e-24 cm3, 3.6e-29 cm3) in "Carbon-Graphite (HK)" (3.4 A, 2.918 A, 3.845e15 /cm2,
// 1.02e-24 cm3, 1.35e-28 cm3) at 77.35 K, with the Kirkwood-Muller constants
// As = 6 m c^2 aS aA / (aS/xS + aA/xA) and Aa = 3/2 m c^2 aA xA (CODATA m, c, NA, R):
// d0 = 3.2 A, sigma = 2.746 A, and at L = 12 A (nucleus to nucleus) ln(P/Po) = -9.094010,
// so P/Po = 1.1233668e-4. The report gives the effective width, L less the adsorbent's
// diameter: 12 - 3.4 = 8.6 A.
constexpr double kHandX = 1.1233667860338811e-4;
constexpr double kHandWidth = 8.6;

// Report options that keep imported pore distributions, as a sample's do.
struct SHkImportingOptions : CReportOptionsBase {
    // Both overloads hand out the same member, so a set that a test adds to imported is what a
    // const caller sees as well. The list belongs to this object and must not be freed through the
    // pointer.
    const CImportedPoreDataSetList* GetImportedPoreDataSets() const override { return &imported; }
    CImportedPoreDataSetList* GetImportedPoreDataSets() override { return &imported; }
    CImportedPoreDataSetList imported;
};

// The report type belongs to options and the sample to list; hk and data are plain pointers into
// them. The list is declared after the options and so destroyed before them, which matters because
// the sample was given the address of the options.
class HKReport : public ::testing::Test {
protected:
    HKReport() {
        // AddReportType takes ownership and returns a pointer that has to be narrowed to the
        // concrete type; the cast is sound because the object handed over was built as a
        // CHKReportType on this very line.
        hk = static_cast<CHKReportType*>(
            options.AddReportType(std::make_unique<CHKReportType>(), true));
        // Row 3 is "Carbon-Graphite (HK)", the adsorbent kHandX was worked out for. A new report
        // starts on the Ross/Olivier graphite, whose row is a different one, so without this line
        // the hand-computed width would be compared with a calculation for other constants.
        hk->physParams.selectedAdsorbent = 3;
        auto set = std::make_unique<GAD>(nullptr, &options);
        // The raw pointer is taken before the move below empties the unique_ptr; afterwards the
        // list owns the sample.
        data = set.get();
        list.InsertAt(0, std::move(set));
        // This factor turns a quantity in cm3/g STP into liquid volume in cm3/g. The volume checks
        // rest on it: 50 becomes 0.07734 and each further 20 adds 0.030936.
        data->m_densityConversionFactor = 0.0015468;
        // Written in lower case on purpose: the table row is named N2, and the lookup by
        // adsorptive name takes no notice of case.
        data->m_adsorptiveName = CStr(u"n2");
        data->m_analysisTemperatureK = 77.35;
    }
    // Replaces the sample's points. Quantities follow the position, not the pressure: 50, 70, 90
    // and so on, 20 more per point. The third point therefore holds 90 whatever its pressure, and
    // a test that needs another isotherm overwrites the quantities afterwards.
    void SetPoints(const std::vector<double>& xs) {
        data->m_points.clear();
        double q = 50;
        for (double x : xs) {
            CPressureData row;
            row.ValueAt(GAD::kRelative) = x;
            // The absolute pressure is kept in step with the relative one, as for a saturation
            // pressure of 760.
            row.ValueAt(GAD::kAbsolute) = x * 760;
            row.ValueAt(GAD::kQuantity) = q;
            q += 20;
            data->m_points.push_back(row);
        }
        // The count is kept apart from the vector, so it must be set again after each change of
        // the number of points; the tests that build a second sample by hand do the same.
        data->SetCounts(static_cast<uint16_t>(xs.size()), 0);
    }

    // The texts of one page of the report.
    satest::SCells PageCells(int output) {
        // The model owns the section and both end with this call, so the texts are copied into
        // cells before returning. The caller must have run DoPlotReport first, since the page is
        // drawn from its results.
        CReportModel model;
        CReportTypeData* section = model.AddReportType(CStr(u"HK"));
        hk->GenerateReport(output, model, *section, list, nullptr);
        satest::SCells cells;
        int rows = 0, columns = 0;
        section->ExportCells(cells, rows, columns);
        return cells;
    }

    SHkImportingOptions options;
    // Not owned: options deletes it.
    CHKReportType* hk = nullptr;
    GADList list;
    // Not owned: it points at the sample at index 0 of list, and stays valid when further samples
    // are inserted, because the list holds them through unique_ptr.
    GAD* data = nullptr;
};

// kHandX sits between other points because a single point gives no distribution. Its place in the
// list, the third, also fixes its quantity at 90.
TEST_F(HKReport, TheWidthAtAPointIsTheHandComputedOne) {
    SetPoints({1e-6, 1e-5, kHandX, 1e-3, 1e-2, 0.05});
    // The second argument is the number of data sets to calculate, counted from the start of the
    // list; the overlay tests pass 2.
    ASSERT_TRUE(hk->DoPlotReport(list, 1));
    std::vector<double> x, widths, volumes;
    // The last argument picks the data set, 0 being the primary sample. The three columns run in
    // parallel, so an index found in one is valid for the others.
    ASSERT_TRUE(hk->GetColumnValues(x, CHKReportType::kColRelative, 0));
    ASSERT_TRUE(hk->GetColumnValues(widths, CHKReportType::kColWidth, 0));
    ASSERT_TRUE(hk->GetColumnValues(volumes, CHKReportType::kColCumVolume, 0));
    // The search compares doubles exactly. That works because the pressure comes back as the same
    // value that was put in; a pressure recomputed from the absolute one could miss it.
    const size_t at = static_cast<size_t>(std::find(x.begin(), x.end(), kHandX) - x.begin());
    // A pressure that is not found gives an index one past the end, so the test stops here before
    // reading beyond the widths.
    ASSERT_LT(at, widths.size());
    // The 0.02 A margin leaves room for the report's numerical solution for the width; it is about
    // a quarter of a percent of 8.6 A.
    EXPECT_NEAR(widths[at], kHandWidth, 0.02);
    // A higher pressure must fill a wider pore. Two equal widths would fail too, which matters
    // because dV/dw divides by the difference of neighbouring widths.
    for (size_t i = 1; i < widths.size(); ++i) EXPECT_GT(widths[i], widths[i - 1]);
    // The cumulative volume is the liquid volume of the quantity: 90 x 0.0015468.
    EXPECT_NEAR(volumes[at], 90 * 0.0015468, 1e-6);
}

// The tables of a page in the order they are drawn.
std::vector<const CReportTableData*> HkTables(const CReportTypeData& section) {
    // The pointers lead into the section, so they are good only while the model that owns it
    // lives. Text lines and graphs are skipped by the cast.
    std::vector<const CReportTableData*> tables;
    for (size_t i = 0; i < section.GetItemCount(); ++i)
        if (const auto* t = dynamic_cast<const CReportTableData*>(section.GetItem(i)))
            tables.push_back(t);
    return tables;
}

// The texts of one column of a table, row by row.
std::vector<std::string> HkColumnTexts(const CReportTableData& table, size_t column) {
    std::vector<std::string> texts;
    const STableColumnInfo* info = table.GetColumn(column);
    // A null column, as for an index the table lacks, gives an empty list instead of a crash; the
    // loop condition tests it before each use.
    for (size_t r = 0; info && r < info->GetRowCount(); ++r)
        texts.push_back(info->GetCellText(r).ToUtf8());
    return texts;
}

// Expected texts are looked up by id, so the tests go on holding when the wording in the language
// table changes.
std::string HkText(unsigned id) {
    return CStr::CStrFromResource(id).ToUtf8();
}

// Decimals written after the point of a number cell.
int HkDecimals(const std::string& cell) {
    // "0.000001000" has 11 characters with the point at index 1, so 11 - 1 - 1 gives 9 decimals.
    // An exponent would be counted as decimals as well, so this suits fixed notation only.
    const size_t point = cell.find('.');
    return point == std::string::npos ? 0 : static_cast<int>(cell.size() - point - 1);
}

TEST_F(HKReport, TheTabularPageHasItsDescriptionResultsAndDataTables) {
    SetPoints({1e-6, 1e-5, kHandX, 1e-3, 1e-2, 0.05});
    // The slots are the tabular report, the first plot, the second plot and the summary. Page
    // numbers count the selected ones, so here 0 is the table and 1 and 2 are the plots.
    hk->reportOutputs = {1, 1, 1, 0};
    // The second place is deliberately left without a quantity: it has to keep its place in the
    // table as an empty column, not close up to five.
    hk->columns = {CHKReportType::kColRelative,  CHKReportType::kColNone,
                   CHKReportType::kColQuantity,  CHKReportType::kColWidth,
                   CHKReportType::kColCumVolume, CHKReportType::kColDvDw};
    ASSERT_TRUE(hk->DoPlotReport(list, 1));
    // Three pages and no error page in front: the heading that a run records in the error list
    // does not by itself make one.
    ASSERT_EQ(hk->GetSelectedOutputCount(), 3);
    EXPECT_EQ(hk->GetDefaultTitle(0), CStr::CStrFromResource(kTxtHkTabularTitle));
    CReportModel model;
    CReportTypeData* section = model.AddReportType(CStr(u"HK"));
    // The last argument is the item to continue after; null starts the page at the top.
    hk->GenerateReport(0, model, *section, list, nullptr);
    const std::vector<const CReportTableData*> tables = HkTables(*section);
    // An assertion that stops the test, because the tables are indexed directly below.
    ASSERT_EQ(tables.size(), 3u) << "a description, a results and a data table";

    // One row: no label in a sixteenth of the width, the pore model beside it.
    const CReportTableData& description = *tables[0];
    EXPECT_EQ(description.GetTitle(), CStr::CStrFromResource(kTxtHkTabularTitle));
    ASSERT_EQ(description.GetColumnCount(), 2u);
    // Integer division: 700 / 16 is 43, so the expected width must be computed with integers as
    // well.
    EXPECT_EQ(description.GetColumn(0)->m_width, 700 / 16);
    EXPECT_EQ(HkColumnTexts(description, 0), std::vector<std::string>{""});
    EXPECT_EQ(HkColumnTexts(description, 1), std::vector<std::string>{HkText(kTxtHkDescribeSlit)});

    // The results of the slit model with derived constants, in the order they are listed.
    const CReportTableData& results = *tables[1];
    // The results belong to the description above them, which already carries the page title; a
    // second title would repeat it.
    EXPECT_TRUE(results.GetTitle().IsEmpty());
    const std::vector<std::string> labels = HkColumnTexts(results, 0);
    const std::vector<std::string> expected = {HkText(kTxtHkResultVolume),
                                               HkText(kTxtHkResultVolumePressure),
                                               HkText(kTxtHkResultMedianWidth),
                                               HkText(kTxtHkPressureRange),
                                               "  ",
                                               HkText(kTxtHkAdsorptiveDiameter),
                                               HkText(kTxtHkAdsorptiveZeroDiameter),
                                               HkText(kTxtHkAdsorptiveDensity),
                                               HkText(kTxtHkAdsorptiveConstant),
                                               HkText(kTxtHkAdsorbentDiameter),
                                               HkText(kTxtHkAdsorbentZeroDiameter),
                                               HkText(kTxtHkAdsorbentDensity),
                                               HkText(kTxtHkAdsorbentConstant),
                                               "  ",
                                               HkText(kTxtHkDensityConversion)};
    // Compared as a whole, so an extra row, a missing one or a changed order fails. The two rows
    // of two blanks part the groups, and no interaction row appears because the parameter is
    // derived here, not entered.
    EXPECT_EQ(labels, expected);
    const std::vector<std::string> values = HkColumnTexts(results, 1);
    // Labels and values are separate columns matched by row number, so their lengths must agree
    // before single rows are read.
    ASSERT_EQ(values.size(), expected.size());
    // The largest volume is the last point's liquid volume: 150 x 0.0015468 = 0.23202 cm3/g.
    EXPECT_EQ(values[0], "0.232020 " + HkText(kTxtHkVolumeUnit));
    // The relative pressure of the largest volume, that of the last point, with nine decimals. The
    // trailing blank is the separator before a unit, and a relative pressure has none.
    EXPECT_EQ(values[1], "0.050000000 ");
    EXPECT_EQ(values[3], "1e-09 to 0.18") << "the stream's own number form";
    // The density of the N2 row, 6.71e14 per cm2, in scientific notation with three decimals.
    EXPECT_EQ(values[7], "6.710e+14 " + HkText(kTxtHkDensityUnit));
    // The conversion factor is written with the digits it has, not padded to a fixed number of
    // decimals; the blank again stands before an absent unit.
    EXPECT_EQ(values.back(), "0.0015468 ");

    // Six columns, an empty one included, each with the decimals of its code.
    const CReportTableData& data = *tables[2];
    ASSERT_EQ(data.GetColumnCount(), 6u);
    // The order repeats the one given to hk->columns above, since the loop matches table columns
    // to these rows by position.
    const struct {
        uint16_t code;
        int decimals;
    } columns[] = {{CHKReportType::kColRelative, 9},  {CHKReportType::kColNone, 6},
                   {CHKReportType::kColQuantity, 5},  {CHKReportType::kColWidth, 3},
                   {CHKReportType::kColCumVolume, 4}, {CHKReportType::kColDvDw, 4}};
    for (size_t k = 0; k < 6; ++k) {
        const STableColumnInfo& info = *data.GetColumn(k);
        EXPECT_EQ(info.m_title, hk->GetColumnTitle(columns[k].code)) << k;
        EXPECT_EQ(info.m_digits, columns[k].decimals) << k;
        EXPECT_EQ(info.m_numberFormat, STableColumnInfo::kFixed) << k;
        // The other flag bits are masked off, so the test does not depend on them.
        EXPECT_EQ(info.m_flags & STableColumnInfo::kAlignMask, STableColumnInfo::kAlignRight);
        const std::vector<std::string> cells = HkColumnTexts(data, k);
        // The empty column still has a format and a number of decimals, but no title and no rows,
        // so the cell checks below would fail for it.
        if (columns[k].code == CHKReportType::kColNone) {
            EXPECT_TRUE(info.m_title.IsEmpty());
            EXPECT_TRUE(cells.empty());
            continue;
        }
        ASSERT_EQ(cells.size(), 6u) << k;
        for (const std::string& cell : cells) EXPECT_EQ(HkDecimals(cell), columns[k].decimals);
    }
    // 1e-6 written with nine decimals; with fewer than six it would show as zero, which is why the
    // relative pressure gets so many.
    EXPECT_EQ(HkColumnTexts(data, 0)[0], "0.000001000");
    EXPECT_EQ(HkColumnTexts(data, 2)[1], "70.00000");
    // Widths in the user's length unit (nanometres unless chosen otherwise).
    const CUnitsTypeList lengths = CUnitsTypeList::CUnitsTypeListOf(SmallLength_T::Instance());
    // 8.6 A is 0.86 in nanometres. Converting the expected value keeps the check valid for
    // whichever length unit is selected.
    const double shownWidth = CBaseUnits::Instance().ConvertToDisplay(kHandWidth, lengths);
    // Row 2 is the point at kHandX. The margin is relative, 0.25 percent, so that it scales with
    // the unit: 0.0215 in angstroms, 0.00215 in nanometres, which also covers rounding to three
    // decimals.
    EXPECT_NEAR(std::stod(HkColumnTexts(data, 3)[2]), shownWidth, shownWidth * 0.0025);
    // The titles carry the units shown.
    EXPECT_NE(
        data.GetColumn(0)->m_title.ToUtf8().find(DPressureRel::Formatter().GetUnitsText().ToUtf8()),
        std::string::npos);

    // The plots follow on their own pages.
    CReportDataItemBase* last = nullptr;
    // Each page is given the last item of the one before, so the plots line up behind one another.
    // The first starts from null.
    for (int k = 1; k < 3; ++k) last = hk->GenerateReport(k, model, *section, list, last);
    EXPECT_NE(dynamic_cast<CReportGraphData*>(last), nullptr);
}

TEST_F(HKReport, TheResultsTableKeepsOnlyTheRowsOfTheModelAndTheParameter) {
    SetPoints({1e-6, 1e-5, kHandX, 1e-3, 1e-2, 0.05});
    hk->reportOutputs = {1, 0, 0, 0};
    // The rows expected for each model: the slit uses the zero-energy diameters, the other two do
    // not, and an entered parameter replaces the densities and constants it would otherwise be
    // derived from.
    const struct {
        uint16_t geometry, enteredIP;
        bool zeroEnergy, constants, entered;
    } cases[] = {
        {qvx::CHKCalc::eSlit, 0, true, true, false},
        {qvx::CHKCalc::eCylinder, 0, false, true, false},
        {qvx::CHKCalc::eSphere, 1, false, false, true},
    };
    for (const auto& c : cases) {
        hk->poreGeometry = c.geometry;
        hk->enteredIP = c.enteredIP;
        // Set in all three cases, also where enteredIP is 0: the value alone must not bring the
        // interaction row into the table.
        hk->enteredIPValue = 2.5e-43;
        // Geometry and parameter enter the calculation, so it has to be run again after each
        // change before the page is drawn.
        ASSERT_TRUE(hk->DoPlotReport(list, 1));
        CReportModel model;
        CReportTypeData* section = model.AddReportType(CStr(u"HK"));
        hk->GenerateReport(0, model, *section, list, nullptr);
        const std::vector<const CReportTableData*> tables = HkTables(*section);
        ASSERT_EQ(tables.size(), 3u);
        const std::vector<std::string> labels = HkColumnTexts(*tables[1], 0);
        const std::vector<std::string> values = HkColumnTexts(*tables[1], 1);
        // Finds a row by its label and returns the value at the same index, or "(none)" when the
        // table lacks the row. The marker cannot be mistaken for a shown value, so one helper
        // serves for presence and content.
        const auto row = [&](unsigned id) {
            const auto at = std::find(labels.begin(), labels.end(), HkText(id));
            return at == labels.end() ? std::string("(none)")
                                      : values[static_cast<size_t>(at - labels.begin())];
        };
        const std::string where = std::to_string(c.geometry);
        EXPECT_EQ(row(kTxtHkAdsorptiveZeroDiameter) != "(none)", c.zeroEnergy) << where;
        EXPECT_EQ(row(kTxtHkAdsorbentZeroDiameter) != "(none)", c.zeroEnergy) << where;
        for (unsigned id : {kTxtHkAdsorptiveDensity, kTxtHkAdsorptiveConstant,
                            kTxtHkAdsorbentDensity, kTxtHkAdsorbentConstant})
            EXPECT_EQ(row(id) != "(none)", c.constants) << where << " " << id;
        EXPECT_EQ(row(kTxtHkInteraction),
                  c.entered ? "2.50e-43 " + HkText(kTxtHkInteractionUnit) : "(none)")
            << where;
        // Indexed by the geometry code, so the order must follow it: 0 slit, 1 cylinder, 2 sphere.
        static const unsigned described[] = {kTxtHkDescribeSlit, kTxtHkDescribeCylinder,
                                             kTxtHkDescribeSphere};
        EXPECT_EQ(HkColumnTexts(*tables[0], 1)[0], HkText(described[c.geometry])) << where;
    }
}

// With one point the calculation fails; with an unknown code it succeeds but a column cannot be
// filled. Both must leave the description standing alone, not a table with gaps.
TEST_F(HKReport, ATabularPageEndsAfterItsDescriptionWithoutAFullColumnSet) {
    const struct {
        std::vector<double> xs;
        uint16_t lastColumn;
        const char* why;
    } cases[] = {
        {{1e-5}, CHKReportType::kColDvDw, "one point"},
        {{1e-6, 1e-5, 1e-4, 1e-3}, 7, "an unknown column code"},
    };
    for (const auto& c : cases) {
        SetPoints(c.xs);
        hk->reportOutputs = {1, 0, 0, 0};
        // Only the last column is varied; the other five keep the choice of a new report type, and
        // the first case's valid code shows that the lack of points is enough by itself.
        hk->columns[5] = c.lastColumn;
        // The result is not tested because the two cases differ in it: one point makes the run
        // fail.
        hk->DoPlotReport(list, 1);
        CReportModel model;
        CReportTypeData* section = model.AddReportType(CStr(u"HK"));
        // A failed run puts an error page in front, so the table is page 1 there and page 0
        // otherwise. As the only selected output it comes last in both cases.
        const int tabular = hk->GetSelectedOutputCount() - 1;
        ASSERT_EQ(hk->GetOutputKind(tabular), CHKReportType::kKindTabular) << c.why;
        CReportDataItemBase* last = hk->GenerateReport(tabular, model, *section, list, nullptr);
        const std::vector<const CReportTableData*> tables = HkTables(*section);
        ASSERT_EQ(tables.size(), 1u) << c.why;
        // The item returned is the one that the next page continues after, so it must be the
        // description when nothing follows it.
        EXPECT_EQ(last, tables[0]) << c.why;
    }
}

TEST_F(HKReport, NoTemperatureOrTooFewPointsGiveAnErrorPage) {
    SetPoints({1e-5});
    EXPECT_FALSE(hk->DoPlotReport(list, 1));
    EXPECT_EQ(hk->GetOutputKind(0), CHKReportType::kKindError);
    // A failed calculation reports no volume, not one left from an earlier run.
    EXPECT_EQ(hk->GetPoreVolume(), 0);
    // Three points are enough, so the zero temperature is what makes this run fail.
    SetPoints({1e-5, 1e-4, 1e-3});
    data->m_analysisTemperatureK = 0;
    // The error list grows from run to run; clearing it makes sure the text found below comes from
    // this run.
    hk->errors.clear();
    EXPECT_FALSE(hk->DoPlotReport(list, 1));
    EXPECT_TRUE(PageCells(0).Has(CStr::CStrFromResource(kTxtHkNoTemperature)));
}

TEST_F(HKReport, TheOptionsAndParameterTablesRoundTrip) {
    CHKReportType fresh;
    EXPECT_EQ(fresh.pressureRange.GetLow(), 1e-9);
    EXPECT_EQ(fresh.pressureRange.GetHigh(), 0.18) << "the micropore range";
    EXPECT_EQ(fresh.physParams.adsorbents[3].mnemonic, "Carbon-Graphite (HK)");
    // The index -1 asks for the adsorbent in use, not for a table row, so the selected one is read
    // without knowing its number.
    EXPECT_EQ(fresh.physParams.GetAdsorbent(-1).mnemonic, "Carbon-Graphite (Ross/Olivier)")
        << "a new report starts on graphite";
    EXPECT_EQ(fresh.physParams.FindAdsorptive(CStr(u"ar")).values.diameterAngstrom, 2.95);
    EXPECT_EQ(fresh.physParams.FindAdsorptive(CStr(u"Kr")).mnemonic, "N2") << "the fallback";
    fresh.poreGeometry = qvx::CHKCalc::eCylinder;
    fresh.physParams.selectedAdsorbent = 4;
    // Row 3 is the first one free in a new table, so this also shows that an added gas survives
    // storing.
    fresh.physParams.adsorptives[3] = {"Kr", {3.6, 3.1, 6e14, 2.5e-24, 4.5e-29}};
    fresh.columns = {4, 5, 0, 0, 1, 6};
    fresh.reportOutputs = {1, 0, 1, 1};
    fresh.enteredIP = 1;
    fresh.enteredIPValue = 2e-43;
    COutStream out;
    fresh.Write(out);
    // GetDataSize has to agree with what Write puts out. A field added to one but not to the other
    // fails here.
    EXPECT_EQ(out.Bytes().size(), fresh.GetDataSize());
    CHKReportType back;
    CInStream in(out.Bytes());
    // Read returns 0 on failure. It is given a new report type, so the values compared below can
    // come only from the stream or from the defaults, and those written differ from the defaults.
    ASSERT_NE(back.Read(in), 0);
    EXPECT_EQ(back.poreGeometry, qvx::CHKCalc::eCylinder);
    EXPECT_EQ(back.physParams.selectedAdsorbent, 4);
    EXPECT_EQ(back.physParams.adsorptives, fresh.physParams.adsorptives);
    EXPECT_EQ(back.columns, fresh.columns);
    EXPECT_EQ(back.reportOutputs, fresh.reportOutputs);
    EXPECT_EQ(back.enteredIPValue, 2e-43);

    // A damaged parameter set keeps the row's values: a zero diameter would divide by zero.
    CHKReportType damaged;
    damaged.physParams.adsorbents[0].values.diameterAngstrom = 0;
    damaged.poreGeometry = 7;
    COutStream bad;
    damaged.Write(bad);
    CHKReportType read;
    CInStream badIn(bad.Bytes());
    // Bad values do not make Read fail: it goes on and replaces them one by one. The 2.6 checked
    // below is what a new report type holds in row 0, and geometry 7 falls back to the slit.
    ASSERT_NE(read.Read(badIn), 0);
    EXPECT_EQ(read.physParams.adsorbents[0].values.diameterAngstrom, 2.6);
    EXPECT_EQ(read.poreGeometry, qvx::CHKCalc::eSlit);
}

TEST_F(HKReport, ThePlotOptionsAreKept) {
    CHKReportType fresh;
    // A new report plots {2, 3}; the values are exchanged so that a field that is not stored would
    // show up as the default.
    fresh.plotQuantity = {3, 2};
    fresh.plotOverlay = {5, 1};
    // The two plots get different changes, so options stored under the wrong plot would be
    // noticed.
    fresh.plotOptions[0].m_xAuto = 0;
    fresh.plotOptions[0].m_xMax = 12;
    fresh.plotOptions[1].m_showFirst = 0;
    fresh.smoothDerivative = 1;
    COutStream out;
    fresh.Write(out);
    EXPECT_EQ(out.Bytes().size(), fresh.GetDataSize());
    CHKReportType back;
    CInStream in(out.Bytes());
    ASSERT_NE(back.Read(in), 0);
    EXPECT_EQ(back.plotQuantity, fresh.plotQuantity);
    EXPECT_EQ(back.plotOverlay, fresh.plotOverlay);
    EXPECT_EQ(back.plotOptions[0].m_xAuto, 0);
    EXPECT_EQ(back.plotOptions[0].m_xMax, 12);
    EXPECT_EQ(back.plotOptions[1].m_showFirst, 0);

    // A stored overlay equal to the plotted quantity, or past the last code, shows nothing.
    CHKReportType odd;
    // This relies on the default plotted quantities {2, 3}: overlay 2 is the first plot's own
    // quantity, and 9 is no code at all. Both are turned into 0, no overlay, on reading.
    odd.plotOverlay = {2, 9};
    COutStream oddOut;
    odd.Write(oddOut);
    CHKReportType oddBack;
    CInStream oddIn(oddOut.Bytes());
    // As with the damaged parameters, the record itself is accepted; only the two overlay codes
    // are corrected.
    ASSERT_NE(oddBack.Read(oddIn), 0);
    EXPECT_EQ(oddBack.plotOverlay, (std::array<uint16_t, 2>{0, 0}));
}

}  // namespace

namespace {

// An old "SM" report-settings block with the Horvath-Kawazoe fields at their offsets.
CLegacyRecord OldHkBlock(float ip, std::array<int8_t, 6> columns) {
    // Fields not written stay zero, and the tests use that: the first plot's block is left empty
    // and must come out scaling itself.
    std::vector<uint8_t> bytes(223, 0);
    // Copied byte by byte because some offsets, 205 and 209 among them, are not aligned for a
    // float.
    auto f32 = [&](size_t at, float v) { std::memcpy(&bytes[at], &v, 4); };
    bytes[43] = 1;  // the summary
    // The four diameters in angstroms from here on: adsorptive and adsorptive at zero energy, then
    // adsorbent and adsorbent at zero energy.
    f32(156, 3.1f);
    f32(160, 2.7f);
    f32(164, 3.3f);
    f32(168, 2.9f);
    // Held in units of 1e-43, so 2.84 here becomes an entered parameter of 2.84e-43.
    f32(172, ip);
    bytes[176] = 1;  // the tabular report
    // One byte for each column, offsets 177 to 182, ending just before the first plot's switch at
    // 183.
    for (size_t k = 0; k < 6; ++k) bytes[177 + k] = static_cast<uint8_t>(columns[k]);
    bytes[183] = 0;  // first plot off
    bytes[203] = 1;  // second plot on
    // The second plot's fixed x axis from 2 to 15 and its y axis scaling itself; selector 1 draws
    // only the second curve.
    f32(205, 2.0f);
    f32(209, 15.0f);
    bytes[221] = 1;
    return CLegacyRecord(bytes);
}

}  // namespace

TEST(HKOldSettings, TheSecondLayoutGivesAnEnteredParameterAndTheOtherAdsorbent) {
    CHKReportType hk;
    // A copy taken before the conversion, to show afterwards that the adsorptive table was left as
    // it was.
    const CHKPhysicalParams before = hk.physParams;
    auto converter = hk.CreateOldConverter();
    ASSERT_NE(converter, nullptr);
    CStr messages;
    converter->ConvertLayout2(messages, OldHkBlock(2.84f, {1, 2, 3, 4, 5, 6}), CStr(u"N2"));
    EXPECT_EQ(hk.enteredIP, 1);
    // The old record holds a float, and 2.84 is not exact in one. The error is at most about
    // 1.2e-50 after scaling, well inside the margin of 1e-49.
    EXPECT_NEAR(hk.enteredIPValue, 2.84e-43, 1e-49);
    EXPECT_EQ(hk.poreGeometry, qvx::CHKCalc::eSlit);
    EXPECT_EQ(hk.columns, (std::array<uint16_t, 6>{2, 1, 3, 4, 5, 6}))
        << "relative and absolute pressure change codes";
    // In the order tabular, first plot, second plot, summary: bytes 176, 183, 203 and 43 of the
    // block, so the summary moves from the front to the end.
    EXPECT_EQ(hk.reportOutputs, (std::array<uint16_t, 4>{1, 0, 1, 1}));
    EXPECT_EQ(hk.physParams.selectedAdsorbent, 5) << "Other";
    // The old adsorbent diameters have no name to go with them, so they are put in the row for
    // other substances, and that row is selected above.
    EXPECT_NEAR(hk.physParams.adsorbents[5].values.diameterAngstrom, 3.3, 1e-6);
    EXPECT_NEAR(hk.physParams.adsorbents[5].values.zeroEnergyDiameterAngstrom, 2.9, 1e-6);
    EXPECT_EQ(hk.physParams.adsorptives, before.adsorptives) << "N2 is in the table already";
    // The old plot blocks bring their axes and curves; the plotted quantities stay.
    EXPECT_EQ(hk.plotOptions[1].m_xAuto, 0);
    EXPECT_EQ(hk.plotOptions[1].m_xMin, 2.0);
    EXPECT_EQ(hk.plotOptions[1].m_xMax, 15.0);
    EXPECT_EQ(hk.plotOptions[1].m_yAuto, 1);
    EXPECT_EQ(hk.plotOptions[1].m_showFirst, 0);
    EXPECT_EQ(hk.plotOptions[1].m_showSecond, 1);
    EXPECT_EQ(hk.plotOptions[0].m_xAuto, 1) << "an all-zero block scales itself";
    EXPECT_EQ(hk.plotQuantity, (std::array<uint16_t, 2>{2, 3}));

    // An adsorptive the table lacks gets the first free row: the old diameters, the default
    // row's other constants.
    CHKReportType kr;
    // Only the adsorptive matters here. The message string is shared with the first conversion and
    // is not examined.
    kr.CreateOldConverter()->ConvertLayout2(messages, OldHkBlock(3.0f, {0, 0, 0, 0, 0, 0}),
                                            CStr(u"Kr"));
    const int row = kr.physParams.FindAdsorptiveRow("Kr");
    ASSERT_EQ(row, 3);
    // Compare the two sources: 3.1 and 2.7 come from offsets 156 and 160 of the old block, while
    // the old format has no density, polarizability or susceptibility to offer.
    const SPhysParameter& set = kr.physParams.adsorptives[3];
    EXPECT_NEAR(set.values.diameterAngstrom, 3.1, 1e-6);
    EXPECT_NEAR(set.values.zeroEnergyDiameterAngstrom, 2.7, 1e-6);
    EXPECT_EQ(set.values.densityPerCm2, 1e14);
    EXPECT_EQ(set.values.polarizabilityCm3, 1e-24);
    EXPECT_EQ(set.values.susceptibilityCm3, 1e-29);

    // A block cut short changes nothing.
    CHKReportType cut;
    // 200 bytes are less than the full 223. They are all 1, so a converter that read the fields it
    // could reach would leave traces: an entered parameter and a new row for Kr.
    cut.CreateOldConverter()->ConvertLayout2(messages, CLegacyRecord(std::vector<uint8_t>(200, 1)),
                                             CStr(u"Kr"));
    EXPECT_EQ(cut.enteredIP, 0);
    EXPECT_EQ(cut.physParams.FindAdsorptiveRow("Kr"), -1);
}

TEST_F(HKReport, EachOverlayDrawsItsCurvesOverTheSamples) {
    SetPoints({1e-6, 1e-5, kHandX, 1e-3, 1e-2, 0.05});
    // A second sample: the same points, a tenth more adsorbed at each.
    auto second = std::make_unique<GAD>(nullptr, &options);
    second->m_points = data->m_points;
    for (CPressureData& row : second->m_points) row.ValueAt(GAD::kQuantity) *= 1.1;
    second->SetCounts(static_cast<uint16_t>(second->m_points.size()), 0);
    second->m_densityConversionFactor = 0.0015468;
    second->m_adsorptiveName = CStr(u"n2");
    second->m_analysisTemperatureK = 77.35;
    list.InsertAt(1, std::move(second));
    // Four widths bound three intervals, and the volumes belong to the intervals: 0.1 + 0.2 + 0.05
    // gives the total of 0.35 looked for below.
    ASSERT_TRUE(options.imported.Add(
        CImportedPoreDataSet(CStr(u"Reference carbon"), {20, 10, 6, 4}, {0.1, 0.2, 0.05}, 0, 0)));
    // Both samples are calculated once here. The overlays tried below draw on these results or on
    // the imported set, so changing the overlay afterwards needs no new run; a comparison with
    // another pore model would.
    ASSERT_TRUE(hk->DoPlotReport(list, 2));
    hk->reportOutputs = {0, 1, 0, 0};
    hk->plotQuantity[0] = 2;  // the cumulative volume
    // Two axes are the width and the first y axis. Only the differential volume adds a third,
    // since its unit differs from that of the cumulative volume.
    const struct {
        uint16_t overlay;
        size_t curves, axes;
    } cases[] = {
        {CHKReportType::NoOverlay, 1, 2},
        {CHKReportType::OverlaySamples, 2, 2},
        {CHKReportType::DifferentialVolume, 2, 3},
        {CHKReportType::ImportedData, 2, 2},
    };
    std::vector<double> volumes, derivative;
    ASSERT_TRUE(hk->GetColumnValues(volumes, CHKReportType::kColCumVolume, 0));
    ASSERT_TRUE(hk->GetColumnValues(derivative, CHKReportType::kColDvDw, 0));
    // dV/dw is drawn per the user's length unit.
    for (double& v : derivative)
        v = CBaseUnits::Instance().ConvertToDisplay(
            v, CUnitsTypeList::CUnitsTypeListOf(SmallLength_Inv_T::Instance()));
    for (const auto& c : cases) {
        hk->plotOverlay[0] = c.overlay;
        CReportModel model;
        CReportTypeData* section = model.AddReportType(CStr(u"HK"));
        auto* graph =
            dynamic_cast<CReportGraphData*>(hk->GenerateReport(0, model, *section, list, nullptr));
        ASSERT_NE(graph, nullptr) << c.overlay;
        ASSERT_EQ(graph->GetCurveCount(), c.curves) << c.overlay;
        EXPECT_EQ(graph->GetAxisCount(), c.axes) << c.overlay;
        // Curve 0 is the sample's own in each case: an overlay is added behind it and must not
        // change it.
        EXPECT_EQ(graph->GetCurve(0)->GetColumn(1)->GetNumbers(), volumes) << c.overlay;
        if (c.curves < 2) continue;
        const CRSGraphCurveData* over = graph->GetCurve(1);
        const std::vector<double>& y = over->GetColumn(1)->GetNumbers();
        switch (c.overlay) {
            case CHKReportType::OverlaySamples:
                // The widths depend on the pressures only: the second sample's volumes are a
                // tenth larger at each.
                ASSERT_EQ(y.size(), volumes.size());
                EXPECT_NEAR(y.back(), 1.1 * volumes.back(), 1e-9);
                break;
            case CHKReportType::DifferentialVolume:
                // Axis 3 is the second y axis; the curves on the first one name axis 2.
                EXPECT_EQ(over->GetAxis(1), 3);
                EXPECT_EQ(graph->FindAxis(3)->m_title, hk->GetVolumeAxisTitle(true));
                // Equal to the last bit, which holds because the expected values went through the
                // same unit conversion as the curve.
                EXPECT_EQ(y, derivative);
                break;
            default:
                EXPECT_EQ(over->GetTitle(), CStr(u"Reference carbon"));
                ASSERT_FALSE(y.empty());
                // The curve is cumulative, so its largest value is the sum of the set's interval
                // volumes.
                EXPECT_NEAR(*std::max_element(y.begin(), y.end()), 0.35, 1e-9);
                break;
        }
    }
}

namespace {

// By hand from the Saito-Foley equation for cylindrical pores (A. Saito, H. C. Foley, AIChE J. 37
// (1991) 429), N2 (3.0 A, 2.574 A, 6.71e14 /cm2, 1.76e-24 cm3, 3.6e-29 cm3) in "Zeolite" (3.04 A,
// 2.609 A, 3.75e15 /cm2, 8.5e-25 cm3, 1.94e-29 cm3) at 77.35 K, Kirkwood-Muller constants with
// CODATA m, c, NA, R and the series summed to convergence: d0 = 3.02 A, and at a pore diameter
// of 12 A between the nuclei of the wall atoms ln(P/Po) = -11.980246, so P/Po = 6.2667903e-6.
// The effective diameter is 12 A less the adsorbent's diameter: 8.96 A.
constexpr double kHandCylinderX = 6.2667902831130716e-6;
constexpr double kHandCylinderWidth = 8.96;

// The width a curve gives at the relative pressure, read through the sample's pressures.
double HkWidthAt(const CRSGraphCurveData& curve, const std::vector<double>& pressures, double x) {
    // Assumes that the curve has one point per pressure in the same order. A pressure not in the
    // list, or a curve that is too short, gives -1, which no check for a width accepts.
    const auto at =
        static_cast<size_t>(std::find(pressures.begin(), pressures.end(), x) - pressures.begin());
    const std::vector<double>& widths = curve.GetColumn(0)->GetNumbers();
    return at < widths.size() ? widths[at] : -1;
}

// The first graph among a section's items.
CReportGraphData* HkFirstGraph(CReportTypeData& section) {
    // Returns a pointer into the section, or null when there is no graph; the caller must keep the
    // model alive while using it.
    for (size_t i = 0; i < section.GetItemCount(); ++i)
        if (auto* graph = dynamic_cast<CReportGraphData*>(section.GetItem(i))) return graph;
    return nullptr;
}

}  // namespace

TEST_F(HKReport, ACylinderOverlayComparesTheSampleWithItsOwnOptionsAsACylinder) {
    SetPoints({1e-6, kHandCylinderX, 1e-4, 1e-3, 1e-2, 0.05});
    // The sample's own options: zeolite, slit. The report generated chooses another adsorbent,
    // which must not reach the comparison: only the data sets and pages are the report's.
    hk->physParams.selectedAdsorbent = 4;
    // Not added to the options, so it is a report in its own right that reaches hk's settings only
    // through the sample, which knows its options.
    CHKReportType report;
    report.physParams.selectedAdsorbent = 0;
    report.reportOutputs = {0, 1, 0, 0};
    // Set before DoPlotReport, because the run calculates just those comparison models that an
    // overlay asks for.
    report.plotOverlay = {CHKReportType::CylinderModel, CHKReportType::NoOverlay};
    ASSERT_TRUE(report.DoPlotReport(list, 1));
    // Neither of the other models was asked for, so neither was calculated; that the sample itself
    // is a slit makes no difference.
    EXPECT_EQ(report.GetComparisonCalc(qvx::CHKCalc::eSlit), nullptr);
    EXPECT_EQ(report.GetComparisonCalc(qvx::CHKCalc::eSphere), nullptr);
    const auto cylinder = report.GetComparisonCalc(qvx::CHKCalc::eCylinder);
    ASSERT_NE(cylinder, nullptr);
    EXPECT_EQ(cylinder->m_model, qvx::CHKCalc::eCylinder);

    CReportModel model;
    CReportTypeData* section = model.AddReportType(CStr(u"HK"));
    report.GenerateReport(0, model, *section, list, nullptr);
    CReportGraphData* graph = HkFirstGraph(*section);
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->GetCurveCount(), 2u);
    const CRSGraphCurveData* compared = graph->GetCurve(1);
    EXPECT_EQ(compared->GetTitle(), CStr::CStrFromResource(kTxtHkCylinder));
    // Must repeat the list given to SetPoints, for HkWidthAt finds a point by its place in it.
    const std::vector<double> pressures = {1e-6, kHandCylinderX, 1e-4, 1e-3, 1e-2, 0.05};
    // The curves show widths in the user's length unit.
    const double shownWidth = CBaseUnits::Instance().ConvertToDisplay(
        kHandCylinderWidth, CUnitsTypeList::CUnitsTypeListOf(SmallLength_T::Instance()));
    EXPECT_NEAR(HkWidthAt(*compared, pressures, kHandCylinderX), shownWidth, shownWidth * 0.0025);
    // The sample's own slit curve places the same point elsewhere, and both curves carry the
    // same liquid volumes: 70 cm3/g STP x 0.0015468 at the hand-computed point.
    EXPECT_GT(std::fabs(HkWidthAt(*graph->GetCurve(0), pressures, kHandCylinderX) - shownWidth),
              shownWidth * 0.05);
    // Needed before element 1 is read below; that is the point at kHandCylinderX, with the
    // quantity 70.
    ASSERT_GE(compared->GetColumn(1)->GetNumbers().size(), 2u);
    EXPECT_NEAR(compared->GetColumn(1)->GetNumbers()[1], 70 * 0.0015468, 1e-9);
    // The pore model moves the widths only; the volumes depend on the quantities and the
    // conversion factor.
    EXPECT_EQ(compared->GetColumn(1)->GetNumbers(), graph->GetCurve(0)->GetColumn(1)->GetNumbers());
}

TEST_F(HKReport, AComparisonNoPlotAsksForIsReleasedAndAHolderKeepsIt) {
    SetPoints({1e-6, 1e-5, kHandX, 1e-3, 1e-2, 0.05});
    // One comparison for each plot, so that two are held at the same time and the third model is
    // shown to be missing.
    hk->plotOverlay = {CHKReportType::SlitModel, CHKReportType::SphereModel};
    ASSERT_TRUE(hk->DoPlotReport(list, 1));
    // The pointer shares ownership with the report type, which is what lets the caller keep the
    // calculation over the next run.
    const auto slit = hk->GetComparisonCalc(qvx::CHKCalc::eSlit);
    ASSERT_NE(slit, nullptr);
    ASSERT_NE(hk->GetComparisonCalc(qvx::CHKCalc::eSphere), nullptr);
    EXPECT_EQ(hk->GetComparisonCalc(qvx::CHKCalc::eCylinder), nullptr);
    EXPECT_EQ(hk->GetComparisonCalc(qvx::CHKCalc::eSphere)->m_model, qvx::CHKCalc::eSphere);
    // A copy of the values, since comparing the held object with itself later would prove nothing.
    const std::vector<double> widths = slit->m_widths;
    ASSERT_FALSE(widths.empty());

    hk->plotOverlay = {CHKReportType::CylinderModel, CHKReportType::NoOverlay};
    // The next run releases what the overlays no longer name, not just adds what is new.
    ASSERT_TRUE(hk->DoPlotReport(list, 1));
    EXPECT_EQ(hk->GetComparisonCalc(qvx::CHKCalc::eSlit), nullptr);
    EXPECT_EQ(hk->GetComparisonCalc(qvx::CHKCalc::eSphere), nullptr);
    ASSERT_NE(hk->GetComparisonCalc(qvx::CHKCalc::eCylinder), nullptr);
    // The slit calculation of the run before lives on with whoever holds it.
    EXPECT_EQ(slit->m_model, qvx::CHKCalc::eSlit);
    EXPECT_EQ(slit->m_widths, widths);
    // A number that is no pore model gives null like a model that was not asked for, so callers
    // need a single test.
    EXPECT_EQ(hk->GetComparisonCalc(7), nullptr);
}

TEST_F(HKReport, AFailedOverlaySampleLeavesTheComparisonAndSecondAxisCurvesDrawn) {
    SetPoints({1e-6, 1e-5, kHandX, 1e-3, 1e-2, 0.05});
    // Points and name are good, so the temperature is the sole reason for the failure.
    auto broken = std::make_unique<GAD>(nullptr, &options);
    broken->m_points = data->m_points;
    broken->SetCounts(static_cast<uint16_t>(broken->m_points.size()), 0);
    broken->m_adsorptiveName = CStr(u"n2");
    broken->m_analysisTemperatureK = 0;  // its calculation fails
    list.InsertAt(1, std::move(broken));
    hk->reportOutputs = {0, 1, 0, 0};
    const struct {
        uint16_t overlay;
        CStr title;
    } cases[] = {
        {CHKReportType::CylinderModel, CStr::CStrFromResource(kTxtHkCylinder)},
        {CHKReportType::SphereModel, CStr::CStrFromResource(kTxtHkSphere)},
        {CHKReportType::DifferentialVolume, CStr::CStrFromResource(kTxtHkSecondDifferential)},
    };
    for (const auto& c : cases) {
        hk->plotOverlay[0] = c.overlay;
        // True although the second sample failed: the result stands on the primary sample.
        ASSERT_TRUE(hk->DoPlotReport(list, 2)) << c.overlay;
        EXPECT_EQ(hk->GetCalc(1).m_status, qvx::CHKCalc::eZeroTemperature);
        ASSERT_EQ(hk->GetOutputKind(1), CHKReportType::kKindCumulative) << "after the error page";
        CReportModel model;
        CReportTypeData* section = model.AddReportType(CStr(u"HK"));
        // Page 0 is the error page for the failed overlay sample, so the plot is number 1.
        hk->GenerateReport(1, model, *section, list, nullptr);
        CReportGraphData* graph = HkFirstGraph(*section);
        ASSERT_NE(graph, nullptr) << c.overlay;
        // The primary curve and its companion. The failed sample adds no curve and must not
        // suppress the second one.
        ASSERT_EQ(graph->GetCurveCount(), 2u) << c.overlay;
        EXPECT_EQ(graph->GetCurve(1)->GetTitle(), c.title);
        EXPECT_EQ(graph->GetCurve(1)->GetColumn(1)->GetNumbers().size(), 6u) << c.overlay;
    }
}

TEST_F(HKReport, TheChenYangFitReadsTheBranchPastTheDistributionsRange) {
    // A Langmuir isotherm, capacity 100 cm3/g STP and K = 1e4: x/q against x is a straight line
    // of slope 1/100. The distribution keeps the points up to 0.01, the fit takes 0.02 to 0.2.
    const std::vector<double> xs = {1e-6, 1e-5, 1e-4, 1e-3, 5e-3, 0.05, 0.1, 0.15};
    SetPoints(xs);
    // Replaces the quantities that SetPoints gave. At x = 0.05 this yields 100 x 500 / 501 = 99.8,
    // nearly the full capacity.
    for (size_t i = 0; i < xs.size(); ++i)
        data->m_points[i].ValueAt(GAD::kQuantity) = 100 * 1e4 * xs[i] / (1 + 1e4 * xs[i]);
    // Five of the eight points lie at or below 0.01 and go to the distribution; 0.05, 0.1 and 0.15
    // remain for the fit.
    hk->pressureRange.Set(1e-9, 0.01, 1);
    hk->applyChenYang = 1;
    ASSERT_TRUE(hk->DoPlotReport(list, 1));
    const qvx::CHKCalc& calc = hk->GetCalc(0);
    EXPECT_EQ(calc.m_status, qvx::CHKCalc::eComputed);
    EXPECT_TRUE(calc.IsChenYangActive());
    // For this isotherm x/q = 1e-6 + x/100, and the capacity is the inverse of the slope. The data
    // lie exactly on the line, so the margin can be narrow.
    EXPECT_NEAR(calc.m_vm, 100, 1e-6);
    EXPECT_EQ(calc.m_widths.size(), 5u) << "the distribution keeps its own range";
    // The note on the correction is appended to the description of the pore model, without a
    // separator from the caller.
    EXPECT_EQ(hk->GetCalcDescription(calc), CStr::CStrFromResource(kTxtHkDescribeSlit) +
                                                CStr::CStrFromResource(kTxtHkChenYangApplied));
}

TEST_F(HKReport, TheResultValuesAreTheIncrementalDistribution) {
    const std::vector<double> xs = {1e-6, 1e-5, kHandX, 1e-3, 1e-2};
    SetPoints(xs);  // 50, 70, 90, 110, 130 cm3/g STP
    ASSERT_TRUE(hk->DoPlotReport(list, 1));
    // Named beforehand to show that the name is replaced, not kept when there is one.
    SReportResults rising(CStr(u"before"));
    hk->GetResultValues(rising, 0);
    EXPECT_EQ(rising.name, CStr(u"incremental distribution"));
    std::vector<double> widths;
    ASSERT_TRUE(hk->GetColumnValues(widths, CHKReportType::kColWidth, 0));
    EXPECT_EQ(rising.x, widths);
    // The whole volume below the first width, then 20 cm3/g STP of liquid per interval.
    ASSERT_EQ(rising.y.size(), 5u);
    EXPECT_NEAR(rising.y[0], 50 * 0.0015468, 1e-12);
    // Each value is the rise from the point before, so the entries add up to the largest
    // cumulative volume: 0.07734 + 4 x 0.030936 = 0.201084.
    for (size_t i = 1; i < rising.y.size(); ++i) EXPECT_NEAR(rising.y[i], 20 * 0.0015468, 1e-12);

    // Past the data sets there can be, the record is not touched.
    SReportResults past(CStr(u"untouched"));
    past.x = {1};
    hk->GetResultValues(past, 26);
    EXPECT_EQ(past.name, CStr(u"untouched"));
    EXPECT_EQ(past.x, std::vector<double>{1});

    // Volumes that rise and then fall are no distribution: the record is named and empty.
    for (size_t i = 0; i < xs.size(); ++i)
        data->m_points[i].ValueAt(GAD::kQuantity) = std::vector<double>{50, 70, 90, 70, 50}[i];
    // The run itself succeeds; it is the request for an incremental distribution that finds
    // nothing usable in volumes that fall again.
    ASSERT_TRUE(hk->DoPlotReport(list, 1));
    SReportResults bent(CStr(u"before"));
    // Filled beforehand, so that empty vectors afterwards prove that old values are cleared and
    // not left in place.
    bent.x = {1};
    bent.y = {2};
    hk->GetResultValues(bent, 0);
    EXPECT_EQ(bent.name, CStr(u"incremental distribution"));
    EXPECT_TRUE(bent.x.empty());
    EXPECT_TRUE(bent.y.empty());
}

TEST_F(HKReport, APlotOfFewerThanTwoPointsIsALineAndAFailedOneAnEmptyGraph) {
    // Both cases fail, but for different reasons: one has too few points to plot, the other has
    // enough and lacks a temperature.
    const struct {
        std::vector<double> xs;
        double temperatureK;
        bool graph;
    } cases[] = {
        {{1e-5}, 77.35, false},
        {{1e-5, 1e-4, 1e-3}, 0, true},
    };
    hk->reportOutputs = {0, 1, 0, 0};
    for (const auto& c : cases) {
        SetPoints(c.xs);
        data->m_analysisTemperatureK = c.temperatureK;
        EXPECT_FALSE(hk->DoPlotReport(list, 1));
        // The failed run puts the error page at 0, which moves the only selected plot to 1.
        ASSERT_EQ(hk->GetOutputKind(1), CHKReportType::kKindCumulative);
        CReportModel model;
        CReportTypeData* section = model.AddReportType(CStr(u"HK"));
        CReportDataItemBase* item = hk->GenerateReport(1, model, *section, list, nullptr);
        auto* graph = dynamic_cast<CReportGraphData*>(item);
        EXPECT_EQ(graph != nullptr, c.graph) << c.xs.size();
        if (graph) {
            ASSERT_EQ(graph->GetCurveCount(), 1u);
            // The curve is still there, without points, so code that asks a graph for its first
            // curve finds one.
            EXPECT_TRUE(graph->GetCurve(0)->GetColumn(0)->GetNumbers().empty());
            continue;
        }
        auto* line = dynamic_cast<CReportTextData*>(item);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->GetText(), CStr::CStrFromResource(kTxtHkTooFewPoints));
        // The text line stands in place of the graph, not beside it.
        EXPECT_EQ(HkFirstGraph(*section), nullptr);
    }
}

TEST_F(HKReport, HeadingsAreRecordedOnceAndAgainAboveAFailure) {
    SetPoints({1e-6, 1e-5, kHandX, 1e-3, 1e-2, 0.05});
    const auto count = [&](const CStr& text) {
        return std::count(hk->errors.begin(), hk->errors.end(), text);
    };
    const CStr primary = CStr::CStrFromResource(kTxtPrimaryNote);
    // Two runs of the same report, because a heading recorded per run would show only from the
    // second one on.
    for (int run = 0; run < 2; ++run) ASSERT_TRUE(hk->DoPlotReport(list, 1));
    EXPECT_EQ(count(primary), 1) << "once in the life of the report type";
    EXPECT_EQ(hk->errors.size(), 1u) << "a calculation without problems records nothing";

    auto broken = std::make_unique<GAD>(nullptr, &options);
    broken->m_points = data->m_points;
    broken->SetCounts(static_cast<uint16_t>(broken->m_points.size()), 0);
    broken->m_analysisTemperatureK = 0;
    // Built while broken still holds the sample, since the insertion below moves it out. The
    // compact path is asked for with the same length, 54, as in the heading expected.
    const CStr heading =
        CStr::CStrFromResource(kTxtOverlayNote) + broken->GetSampleFileSpec().GetCompactPath(54);
    list.InsertAt(1, std::move(broken));
    const CStr failure = CStr::CStrFromResource(kTxtHkNoTemperature);
    ASSERT_TRUE(hk->DoPlotReport(list, 2));
    EXPECT_EQ(count(CStr::CStrFromResource(kTxtOverlayHeading)), 1);
    // The first run with this sample writes its heading twice: once when the sample is first noted
    // and once above the failure text.
    EXPECT_EQ(count(heading), 2) << "noted, then again above its failure";
    EXPECT_EQ(count(failure), 1);
    ASSERT_TRUE(hk->DoPlotReport(list, 2));
    EXPECT_EQ(count(CStr::CStrFromResource(kTxtOverlayHeading)), 1);
    // The second run adds one heading, the one above the repeated failure. The first note is not
    // made again, so the counts go from 2 and 1 to 3 and 2.
    EXPECT_EQ(count(heading), 3);
    EXPECT_EQ(count(failure), 2);
    EXPECT_EQ(count(primary), 1);
}

TEST_F(HKReport, ThePressureCheckFiresOnAPointAtOneTenthOrAbove) {
    const struct {
        std::vector<double> xs;
        bool fired;
    } cases[] = {
        {{0.001, 0.05, 0.12}, true},
        {{0.001, 0.05, 0.099}, false},
        {{0.001, 0.05, 0.1}, true},
    };
    for (const auto& c : cases) {
        SetPoints(c.xs);
        // True means that the check found something, not that the data passed. The case at exactly
        // 0.1 shows that the limit itself counts.
        EXPECT_EQ(hk->CalculateAndCheck(list), c.fired) << c.xs.back();
        CReportModel model;
        CReportTypeData* section = model.AddReportType(CStr(u"HK"));
        // Uses what CalculateAndCheck found, so that call has to come first. The line naming the
        // range stands in the table in either case, then follows the finding with its note or the
        // text that it passed.
        hk->AddValidationTable(*section, model, list, nullptr);
        satest::SCells cells;
        int rows = 0, columns = 0;
        section->ExportCells(cells, rows, columns);
        EXPECT_TRUE(cells.Has(CStr::CStrFromResource(kTxtHkCheckRange))) << c.xs.back();
        EXPECT_EQ(cells.Has(CStr::CStrFromResource(kTxtHkCheckAbove)), c.fired) << c.xs.back();
        EXPECT_EQ(cells.Has(CStr::CStrFromResource(kTxtHkCheckAboveNote)), c.fired);
        EXPECT_EQ(cells.Has(CStr::CStrFromResource(kTxtHkCheckPassed)), !c.fired) << c.xs.back();
    }
    // Points the report's range leaves out are not checked.
    SetPoints({0.001, 0.05, 0.12});
    // The range now ends at 0.08, so the point at 0.12 drops out and 0.05 is the highest one left
    // to check.
    hk->pressureRange.Set(1e-9, 0.08, 1);
    EXPECT_FALSE(hk->CalculateAndCheck(list));
}

TEST_F(HKReport, EachChenYangWarningSaysWhatBecameOfTheCorrection) {
    // The distribution takes the points up to 0.01 (quantities 10 to 60 cm3/g STP); the fit
    // takes those from 0.02 up, whose x/q decide its capacity.
    const std::vector<double> low = {1e-6, 1e-5, 1e-4, 1e-3, 5e-3};
    // x / q = 0.001 + x / 50 on a line: a capacity of 50, below the last quantity of 60.
    const auto line50 = [](double x) { return x / (0.001 + x / 50); };
    // In the first case no point reaches 0.02. In the second, x/q is 0.002, 0.001, 0.0075 and
    // 0.0025, far from a line. In the third the points give 25, 33.3 and 37.5, exactly on the line
    // for a capacity of 50.
    const struct {
        std::vector<double> fitX, fitQ;
        int status;
        unsigned first, second;
    } cases[] = {
        {{},
         {},
         qvx::CHKCalc::eChenYangTooFewPoints,
         kTxtHkChenYangFewPoints,
         kTxtHkChenYangUncorrected},
        {{0.05, 0.1, 0.15, 0.2},
         {25, 100, 20, 80},
         qvx::CHKCalc::eChenYangPoorFit,
         kTxtHkChenYangPoorFit,
         kTxtHkChenYangUncorrected},
        {{0.05, 0.1, 0.15},
         {line50(0.05), line50(0.1), line50(0.15)},
         qvx::CHKCalc::eChenYangCapacityExceeded,
         kTxtHkChenYangFull,
         kTxtHkChenYangHeld},
    };
    hk->pressureRange.Set(1e-9, 0.01, 1);
    hk->applyChenYang = 1;
    for (const auto& c : cases) {
        std::vector<double> xs = low;
        xs.insert(xs.end(), c.fitX.begin(), c.fitX.end());
        SetPoints(xs);
        // Gives 10, 22.5, 35, 47.5 and 60. The last must exceed 50 for the third case to report a
        // capacity below the adsorbed quantity.
        for (size_t i = 0; i < low.size(); ++i)
            data->m_points[i].ValueAt(GAD::kQuantity) = 10.0 + 12.5 * static_cast<double>(i);
        for (size_t i = 0; i < c.fitQ.size(); ++i)
            data->m_points[low.size() + i].ValueAt(GAD::kQuantity) = c.fitQ[i];
        hk->errors.clear();
        // The run counts as successful with each of these: the distribution is there, and the
        // status only tells what became of the correction. An error page is made all the same.
        ASSERT_TRUE(hk->DoPlotReport(list, 1)) << c.status;
        EXPECT_EQ(hk->GetCalc(0).m_status, c.status);
        EXPECT_EQ(hk->GetOutputKind(0), CHKReportType::kKindError) << c.status;
        // The heading again, then the two lines.
        const std::vector<CStr> expected = {CStr::CStrFromResource(kTxtPrimaryNote),
                                            CStr::CStrFromResource(c.first),
                                            CStr::CStrFromResource(c.second)};
        ASSERT_GE(hk->errors.size(), 3u) << c.status;
        // The last three entries are compared, not the whole list: the very first run also notes
        // the primary heading once, and this gives it one entry more than the later runs.
        EXPECT_EQ(std::vector<CStr>(hk->errors.end() - 3, hk->errors.end()), expected) << c.status;
    }
}

namespace {

// Neutral constants for both substances: the slit model then reaches no micropore pressure.
void HkUseNeutralConstants(CHKReportType& hk) {
    // Replaces the row in use, so the adsorbent must be selected before this is called.
    hk.physParams.adsorbents[hk.physParams.selectedAdsorbent] =
        CHKPhysicalParams::DefaultSet("neutral");
    // Stored under the name N2, because the sample's adsorptive is looked up by name; another name
    // would leave the real nitrogen constants in use.
    hk.physParams.StoreAdsorptive(CHKPhysicalParams::DefaultSet("N2"));
}

}  // namespace

TEST_F(HKReport, EachFailureOfTheCalculationIsNamedOnTheErrorPage) {
    // The language table's ids of the failures; the last is the calculation's own extra code.
    const struct {
        const char* what;
        std::vector<double> xs;
        double temperatureK;
        bool neutral;
        int status;
        unsigned text;
    } cases[] = {
        {"one point", {1e-5}, 77.35, false, qvx::CHKCalc::eTooFewPoints, 5930},
        {"no temperature", {1e-5, 1e-4, 1e-3}, 0, false, qvx::CHKCalc::eZeroTemperature, 5938},
        {"no point the model reaches",
         {1e-6, 1e-5, 1e-4, 1e-3},
         77.35,
         true,
         qvx::CHKCalc::eNoPointInModelRange,
         kTxtHkNoPointInRange},
    };
    for (const auto& c : cases) {
        SetPoints(c.xs);
        data->m_analysisTemperatureK = c.temperatureK;
        // Undoes the neutral constants of an earlier case. It also resets the selection, so row 3
        // has to be chosen again after it and not before.
        hk->physParams.SetDefaults();
        hk->physParams.selectedAdsorbent = 3;
        if (c.neutral) HkUseNeutralConstants(*hk);
        hk->errors.clear();
        // The result is not looked at; the status and the error list say what happened.
        hk->DoPlotReport(list, 1);
        ASSERT_EQ(hk->GetCalc(0).m_status, c.status) << c.what;
        // The heading again, then the one line that names the failure.
        const std::vector<CStr> expected = {CStr::CStrFromResource(kTxtPrimaryNote),
                                            CStr::CStrFromResource(c.text)};
        ASSERT_GE(hk->errors.size(), 2u) << c.what;
        // Only the end of the list is compared, for the first run also carries the one-time
        // heading in front.
        EXPECT_EQ(std::vector<CStr>(hk->errors.end() - 2, hk->errors.end()), expected) << c.what;
        EXPECT_EQ(hk->GetOutputKind(0), CHKReportType::kKindError) << c.what;
        // The title is put together from two texts, so the expected one is joined in the same
        // order.
        CStr errorTitle = CStr::CStrFromResource(5791);
        errorTitle += CStr::CStrFromResource(3070);
        EXPECT_EQ(hk->GetDefaultTitle(0), errorTitle) << c.what;
        EXPECT_TRUE(PageCells(0).Has(CStr::CStrFromResource(c.text))) << c.what;
    }
}

TEST_F(HKReport, TheSecondAxisCurveIsTitledByItsQuantity) {
    SetPoints({1e-6, 1e-5, kHandX, 1e-3, 1e-2, 0.05});
    hk->reportOutputs = {0, 1, 0, 0};
    const CStr lengthUnit = CBaseUnits::Instance().GetUnitsText(
        CUnitsTypeList::CUnitsTypeListOf(SmallLength_T::Instance()), true);
    // The language table's ids of the titles of the second axis and of its curve.
    const struct {
        // The overlay is the other quantity in each case: the cumulative volume over the
        // derivative, or the derivative over the cumulative volume. The smoothed derivative
        // changes the curve's title but not the axis title.
        uint16_t quantity, overlay, smooth;
        unsigned axis, curve;
        bool derivative;
    } cases[] = {
        {3, CHKReportType::CumulativeVolume, 0, 5922, 5822, false},
        {2, CHKReportType::DifferentialVolume, 0, 5923, 5823, true},
        {2, CHKReportType::DifferentialVolume, 1, 5923, 5867, true},
    };
    for (const auto& c : cases) {
        hk->plotQuantity[0] = c.quantity;
        hk->plotOverlay[0] = c.overlay;
        hk->smoothDerivative = c.smooth;
        // Run again for each case, since the smoothing setting bears on the derivative; the
        // expected values below are read from that same run.
        ASSERT_TRUE(hk->DoPlotReport(list, 1));
        std::vector<double> expected;
        ASSERT_TRUE(hk->GetColumnValues(
            expected, c.derivative ? CHKReportType::kColDvDw : CHKReportType::kColCumVolume, 0));
        // The column gives dV/dw per angstrom as stored while the curve shows it per display unit:
        // for nanometres, ten times as much. The cumulative volume needs no such step.
        if (c.derivative)
            for (double& v : expected)
                v = CBaseUnits::Instance().ConvertToDisplay(
                    v, CUnitsTypeList::CUnitsTypeListOf(SmallLength_Inv_T::Instance()));
        CReportModel model;
        CReportTypeData* section = model.AddReportType(CStr(u"HK"));
        auto* graph =
            dynamic_cast<CReportGraphData*>(hk->GenerateReport(0, model, *section, list, nullptr));
        const std::string where = std::to_string(c.curve);
        ASSERT_NE(graph, nullptr) << where;
        ASSERT_EQ(graph->GetCurveCount(), 2u) << where;
        const CRSGraphAxisData* second = graph->FindAxis(3);
        ASSERT_NE(second, nullptr) << where;
        const CStr axisText = CStr::CStrFromResource(c.axis);
        EXPECT_EQ(second->m_title, c.derivative ? sa::Label(c.axis, lengthUnit) : axisText)
            << where;
        // The unit stands in parentheses, so this catches a title that lost it.
        EXPECT_NE(second->m_title.ToUtf8().find('('), std::string::npos) << where;
        const CRSGraphCurveData* curve = graph->GetCurve(1);
        EXPECT_EQ(curve->GetTitle(), CStr::CStrFromResource(c.curve)) << where;
        // Two ids missing from the language table could both give an empty text and compare equal;
        // this rules that out.
        EXPECT_FALSE(curve->GetTitle().IsEmpty()) << where;
        EXPECT_EQ(curve->GetAxis(1), 3) << where;
        const std::vector<double>& ys = curve->GetColumn(1)->GetNumbers();
        ASSERT_EQ(ys.size(), expected.size()) << where;
        for (size_t i = 0; i < ys.size(); ++i) EXPECT_NEAR(ys[i], expected[i], 1e-12) << where;
    }
}

TEST_F(HKReport, TheEditorGraphDrawsImportedDistributionsOnlyWhileTheEditorWorksWithThem) {
    SetPoints({1e-6, 1e-5, kHandX, 1e-3, 1e-2, 0.05});
    ASSERT_TRUE(options.imported.Add(
        CImportedPoreDataSet(CStr(u"Reference carbon"), {20, 10, 6, 4}, {0.1, 0.2, 0.05}, 0, 0)));
    ASSERT_TRUE(hk->DoPlotReport(list, 1));
    const struct {
        uint8_t interactive, imported;
        size_t curves;
    } cases[] = {{0, 1, 2}, {1, 0, 2}, {1, 1, 4}};
    // The two switches work together: either one alone leaves the sample's two curves, the
    // cumulative and the differential one. With both on, the imported set adds its own pair.
    for (const auto& c : cases) {
        hk->interactive = c.interactive;
        hk->EnableImportedData(c.imported != 0);
        CReportModel model;
        CReportGraphData graph;
        hk->BuildEditorGraph(model, graph, list);
        // Follows BuildEditorGraph, which lays out the curves; the refresh must keep their number
        // and works on the same graph object.
        hk->RefreshEditorGraph(graph, list);
        const std::string where = std::to_string(c.interactive) + "/" + std::to_string(c.imported);
        ASSERT_EQ(graph.GetCurveCount(), c.curves) << where;
        // The imported pair uses the two y axes already there, so the number of axes is the same
        // in the three cases.
        EXPECT_EQ(graph.GetAxisCount(), 3u) << where;
        EXPECT_EQ(graph.GetCurve(0)->GetColumn(0)->GetValueCount(), 6u) << where;
        if (c.curves < 4) continue;
        // The distribution's pair: its cumulative volume (0.35 cm3/g in all) on the first y axis,
        // its density on the second, named after it.
        const CRSGraphCurveData* cumulative = graph.GetCurve(2);
        const CRSGraphCurveData* density = graph.GetCurve(3);
        // Searching backwards from position 0 is a test for a prefix: the result is 0 only when
        // the title begins with the name.
        EXPECT_EQ(cumulative->GetTitle().Text().rfind(u"Reference carbon : ", 0), 0u);
        EXPECT_EQ(cumulative->GetAxis(1), 2);
        EXPECT_EQ(density->GetAxis(1), 3);
        const std::vector<double>& volumes = cumulative->GetColumn(1)->GetNumbers();
        ASSERT_FALSE(volumes.empty());
        EXPECT_NEAR(*std::max_element(volumes.begin(), volumes.end()), 0.35, 1e-9);
        EXPECT_FALSE(density->GetColumn(1)->GetNumbers().empty());
    }
    hk->interactive = 0;
}

TEST_F(HKReport, TheEditorGraphsDifferentialLegendFollowsTheLengthUnit) {
    // The graph is built in angstroms; the length unit then changes to nanometres and the graph
    // is refreshed, as the interactive editor does: the dV/dw legends name nm, not A.
    SetPoints({1e-6, 1e-5, kHandX, 1e-3, 1e-2, 0.05});
    ASSERT_TRUE(hk->DoPlotReport(list, 1));
    CBaseUnits& units = CBaseUnits::Instance();
    // The selected unit is shared by the whole program and outlasts this test, so the old one is
    // kept to be set again below. The options listing test, for one, expects the default
    // nanometres.
    const int16_t was = units.GetSelectedUnit(SmallLength_T::Instance());
    // Unit 1 is the angstrom and 0 the nanometre, as the legends checked below show.
    units.SetUnit(SmallLength_T::Instance(), 1);
    CReportModel model;
    CReportGraphData graph;
    hk->BuildEditorGraph(model, graph, list);
    ASSERT_GE(graph.GetCurveCount(), 2u);
    const std::u16string before = graph.GetCurve(1)->GetTitle().Text();
    EXPECT_NE(before.find(u"\u00c5"), std::u16string::npos);
    units.SetUnit(SmallLength_T::Instance(), 0);
    // Only the refresh is called after the change of unit; the legend text has to be made anew
    // there and not just when the graph is built.
    hk->RefreshEditorGraph(graph, list);
    const std::u16string after = graph.GetCurve(1)->GetTitle().Text();
    units.SetUnit(SmallLength_T::Instance(), was);
    EXPECT_EQ(after.find(u"\u00c5"), std::u16string::npos);
    EXPECT_NE(after.find(u"nm"), std::u16string::npos);
}

TEST(HKAdsorptive, TheRunsAdsorptiveGetsASetAndBecomesTheListedOne) {
    CHKReportType hk;
    hk.ApplyAdsorptive(CStr(u"ar"));
    // The name is kept as given, in lower case, although the row it matches is written "Ar".
    EXPECT_EQ(hk.physParams.adsorptiveName, "ar");
    EXPECT_EQ(hk.physParams.FindAdsorptiveRow("Kr"), -1);
    EXPECT_EQ(hk.physParams.adsorptives[3].mnemonic, "") << "Ar has its row: nothing added";

    hk.ApplyAdsorptive(CStr(u"Kr"));
    // A gas without a row gets one, so that its values can be edited and stored; they start out
    // neutral and have to be filled in.
    ASSERT_EQ(hk.physParams.FindAdsorptiveRow("Kr"), 3) << "the first free row";
    EXPECT_EQ(hk.physParams.adsorptives[3].values.densityPerCm2, 1e14) << "neutral values";
    EXPECT_EQ(hk.physParams.adsorptiveName, "Kr");

    // A full table keeps its rows; the name is still the one listed.
    for (size_t i = 4; i < 8; ++i)
        hk.physParams.adsorptives[i] = CHKPhysicalParams::DefaultSet("G" + std::to_string(i));
    hk.ApplyAdsorptive(CStr(u"Xe"));
    EXPECT_EQ(hk.physParams.FindAdsorptiveRow("Xe"), -1);
    EXPECT_EQ(hk.physParams.adsorptiveName, "Xe");
}

// Geometry and set are judged separately. Set 8 leaves the default row 2 but geometry 1 is still
// taken, and geometry 9 leaves the slit. A new report type for each case makes sure that what
// remains is the default and not the case before.
TEST(HKMethodPlan, TheWizardsGeometryAndAdsorbentSetReachTheOptions) {
    struct SCase {
        uint16_t geometry;
        int set;
        uint16_t wantGeometry, wantSet;
    };
    // A set the table does not have leaves the chosen one.
    const SCase cases[] = {{1, 1, 1, 1}, {0, 2, 0, 2}, {2, 4, 2, 4}, {1, 8, 1, 2}, {9, -1, 0, 2}};
    for (const SCase& c : cases) {
        CHKReportType hk;
        SMethodReportPlan plan;
        plan.hkGeometry = c.geometry;
        plan.hkParameterSet = c.set;
        hk.TakeMethodPlan(plan);
        EXPECT_EQ(hk.poreGeometry, c.wantGeometry) << c.geometry;
        EXPECT_EQ(hk.physParams.selectedAdsorbent, c.wantSet) << c.set;
    }
}

TEST(HKOptionsXml, ANewRecordWritesItsRangeModelAndBothParameterSets) {
    CHKReportType hk;
    CParamXmlDoc doc("options", "1");
    // The document has only its root element here. The writer looks for reportOptions and does not
    // create it, so the caller has to add it first.
    hk.WriteOptionsXml(doc, CStr(u"ar"));
    EXPECT_FALSE(doc.GetRoot().child("report")) << "nothing without a reportOptions element";
    doc.GetRoot().append_child("reportOptions");
    hk.WriteOptionsXml(doc, CStr(u"ar"));
    pugi::xml_node report = doc.GetRoot().child("reportOptions").child("report");
    ASSERT_TRUE(report);
    EXPECT_STREQ(report.attribute("id").value(), "hk");
    // A lookup that fails gives an empty node, and searching in that gives another, so the chain
    // can be written without checks and tested once at its end.
    pugi::xml_node slit =
        report.find_child_by_attribute("id", "poreGeometry").find_child_by_attribute("id", "slit");
    ASSERT_TRUE(slit);
    EXPECT_STREQ(
        report.find_child_by_attribute("paramBool", "id", "enteredIP").attribute("value").value(),
        "false");
    pugi::xml_node adsorbent =
        report.find_child_by_attribute("physicalParameters", "id", "adsorbent");
    pugi::xml_node adsorptive =
        report.find_child_by_attribute("physicalParameters", "id", "adsorptive");
    ASSERT_TRUE(adsorbent && adsorptive);
    std::ostringstream text;
    // Searched as text, because what matters is that the values are in the record, not in which
    // element they stand.
    report.print(text);
    EXPECT_NE(text.str().find("Carbon-Graphite (Ross/Olivier)"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("0.18"), std::string::npos) << "the range's high end";
    // The adsorptive named, found without regard to case: argon's diameter.
    std::ostringstream gas;
    // Only this element is printed, so the name and the diameter cannot be found elsewhere in the
    // report by accident.
    adsorptive.print(gas);
    EXPECT_NE(gas.str().find("Ar"), std::string::npos) << gas.str();
    EXPECT_NE(gas.str().find("2.95"), std::string::npos) << gas.str();
}

namespace {

// The cells of the report's options section as the program lists them.
satest::SCells OptionsCells(CHKReportType& hk) {
    // No calculation is run: the listing is made from the stored options alone, so a report type
    // without any sample will do.
    CReportModel model;
    CReportTypeData* section = model.AddReportType(CStr(u"Options"));
    hk.AddOptionsSection(*section, model, CExportOptions(), nullptr);
    satest::SCells cells;
    int rows = 0, columns = 0;
    section->ExportCells(cells, rows, columns);
    return cells;
}

// The options listing gives a plot's fixed y range in the unit the plot draws it in: the
// cumulative volume in cm3/g as stored, dV/dw converted from per angstrom (as stored) to per nm,
// the program's default length: 0.02 cm3/g/A is 10 times as much per nm, 0.2.
TEST(HKOptionsListing, APlotsFixedYRangeCarriesItsUnit) {
    CHKReportType hk;
    // Both plots are switched on, so that the listing has a range for each of them; the test
    // expects exactly two.
    hk.reportOutputs[1] = hk.reportOutputs[2] = 1;
    hk.plotQuantity[0] = 2;
    hk.plotQuantity[1] = 3;
    // The bounds count only while the axis does not scale itself.
    hk.plotOptions[0].m_yAuto = hk.plotOptions[1].m_yAuto = 0;
    hk.plotOptions[0].m_yMin = hk.plotOptions[1].m_yMin = 0;
    hk.plotOptions[0].m_yMax = 0.5;
    hk.plotOptions[1].m_yMax = 0.02;
    const satest::SCells cells = OptionsCells(hk);
    std::vector<std::u16string> ranges;
    const std::u16string label = CStr::CStrFromResource(kTxtOptRangeY).Text();
    // The value is the cell that follows its label. The loop stops one short of the end, so a
    // label in the last cell cannot lead past it.
    for (size_t i = 0; i + 1 < cells.texts.size(); ++i)
        if (cells.texts[i] == label) ranges.push_back(cells.texts[i + 1]);
    ASSERT_EQ(ranges.size(), 2u) << CStr(cells.all).ToUtf8();
    EXPECT_NE(ranges[0].find(u"0.5"), std::u16string::npos) << CStr(ranges[0]).ToUtf8();
    // The unit is matched at the end of the text, so a unit with something behind it, such as the
    // second plot's per length, does not pass here.
    EXPECT_TRUE(ranges[0].ends_with(u" cm³/g")) << CStr(ranges[0]).ToUtf8();
    EXPECT_NE(ranges[1].find(u"0.2"), std::u16string::npos) << CStr(ranges[1]).ToUtf8();
    EXPECT_TRUE(ranges[1].ends_with(u" cm³/g·nm")) << CStr(ranges[1]).ToUtf8();
}

// An entered interaction parameter is listed in scientific notation with three decimals, with
// its unit, like the value the options form edits.
TEST(HKOptionsListing, TheEnteredInteractionParameterShowsThreeDecimals) {
    CHKReportType hk;
    // The value is listed as entered only with this switch on; otherwise the parameter would be
    // derived from the constants.
    hk.enteredIP = 1;
    hk.enteredIPValue = 2.84e-43;
    const satest::SCells cells = OptionsCells(hk);
    const std::u16string label = CStr::CStrFromResource(kTxtHkOptInteraction).Text();
    const auto at = std::find(cells.texts.begin(), cells.texts.end(), label);
    // Both the label and the cell after it must exist before the latter is read.
    ASSERT_TRUE(at != cells.texts.end() && at + 1 != cells.texts.end()) << CStr(cells.all).ToUtf8();
    // Right-aligned in a field of 10 characters.
    const std::u16string expected =
        u" 2.840e-43 " + CStr::CStrFromResource(kTxtHkInteractionUnit).Text();
    // "2.840e-43" has nine characters, so the field of ten puts one blank in front of it. The
    // texts are compared as UTF-8 to be readable when they differ.
    EXPECT_EQ(CStr(*(at + 1)).ToUtf8(), CStr(expected).ToUtf8());
}

}  // namespace
