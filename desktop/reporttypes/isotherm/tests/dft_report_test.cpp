// The DFT pore-size report type: an isotherm made from the shipped kernel gives its distribution
// on the pages; a sample of another gas or temperature gives only the error page, which names the
// mismatch, and no distribution.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "desktop/conditions/method_wizard.h"
#include "desktop/core/base_units.h"
#include "desktop/core/units.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/param_xml_doc.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_options.h"
#include "desktop/report/report_results.h"
#include "desktop/reporttypes/isotherm/dft_model_list.h"
#include "desktop/reporttypes/isotherm/dft_report.h"
#include "desktop/reporttypes/isotherm/slit_kernel.h"
#include "desktop/reporttypes/isotherm/tests/dft_test_support.h"
#include "desktop/reporttypes/surface_area/tests/sa_test_support.h"

namespace {

using satest::SCells;

// The fixture runs the report without a sample file: the isotherm is computed from the kernel and
// put straight into the data set. The options own the report type and the list owns the data set,
// while dft and data are borrowed pointers for the tests to change settings and points. Tests call
// DoPlotReport first and read pages afterwards, because the pages show what that run calculated.
class DftReport : public ::testing::Test {
protected:
    DftReport() {
        dft = static_cast<CDFTPoreSizeReportType*>(
            options.AddReportType(std::make_unique<CDFTPoreSizeReportType>(), true));
        auto set = std::make_unique<GAD>(nullptr, &options);
        // The raw pointer is taken before the move; moving the unique_ptr leaves the data set at
        // the same address, so data stays valid while the list holds it.
        data = set.get();
        list.InsertAt(0, std::move(set));
        // 200 m2/g in 12 A slits and 50 m2/g in 60 A slits, by the kernel.
        dfttest::FillSlitIsotherm(*data, 200, 50);
    }

    // Returns the text of one page as cells. The index counts the selected outputs of the last
    // run, not the entries of subReports. The cells are filled before the local model goes away,
    // so the result can be kept.
    SCells Page(int output) {
        CReportModel model;
        CReportTypeData* section = model.AddReportType(dft->GetDefaultTitle(output));
        dft->GenerateReport(output, model, *section, list, nullptr);
        SCells cells;
        int rows = 0, columns = 0;
        section->ExportCells(cells, rows, columns);
        return cells;
    }

    // The tables of output `output`, in the order they are drawn; the section stays in `model`.
    std::vector<const CReportTableData*> Tables(CReportModel& model, int output) {
        CReportTypeData* section = model.AddReportType(dft->GetDefaultTitle(output));
        dft->GenerateReport(output, model, *section, list, nullptr);
        std::vector<const CReportTableData*> tables;
        // Items that are not tables cast to null and are skipped. The pointers are borrowed from
        // the section, so the caller's model must outlive them.
        for (size_t i = 0; i < section->GetItemCount(); ++i)
            if (const auto* t = dynamic_cast<const CReportTableData*>(section->GetItem(i)))
                tables.push_back(t);
        return tables;
    }

    // Declared first so that the kernel model is installed before the constructor body adds the
    // report, and removed after the options and the list are destroyed.
    dfttest::CSlitKernelModels models{testing::TempDir(), "dftreport"};
    CReportOptionsBase options;
    CDFTPoreSizeReportType* dft = nullptr;
    GADList list;
    GAD* data = nullptr;
};

TEST_F(DftReport, TheDistributionOfTheSampleIsOnItsPages) {
    ASSERT_TRUE(dft->DoPlotReport(list, 1));
    // One data set was asked for, so there is one calculation.
    ASSERT_EQ(dft->calcs.size(), 1u);
    // The fit gives back the 250 m2/g that made the isotherm (within 0.1 %).
    EXPECT_NEAR(dft->calcs[0]->GetTotalArea(), 250, 0.25);
    ASSERT_EQ(dft->GetSelectedOutputCount(), 12) << "every page is selected at first";
    EXPECT_EQ(dft->GetDefaultTitle(0), CStr::CStrFromResource(kTxtDftPoreName) + CStr(u" ") +
                                           CStr::CStrFromResource(kTxtDftPoreResultTable));
    const SCells results = Page(0);
    EXPECT_TRUE(results.Has(CStr(u"250.0"))) << CStr(results.all).ToUtf8();
    EXPECT_TRUE(results.Has(CStr::FromUtf8(qvx::MakeSlitKernel().header.identifier)));
    // The options named no model: the shipped model of the sample's gas was used, and the
    // distribution is there as the result values.
    EXPECT_EQ(dft->usedModel.identifier, qvx::MakeSlitKernel().header.identifier);
    SReportResults values(CStr(u"x"));
    dft->GetResultValues(values, 0);
    EXPECT_EQ(values.name, CStr(u"incremental distribution"));
    EXPECT_EQ(values.x.size(), dft->calcs[0]->m_widths.size());
    // Output 1, the fit table, has no result values: the object must come back as it was passed
    // in, which the preset name shows.
    SReportResults none(CStr(u"untouched"));
    dft->GetResultValues(none, 1);
    EXPECT_EQ(none.name, CStr(u"untouched"));
}

TEST_F(DftReport, OnlyTheSelectedPagesAreOutputsInListOrder) {
    // Clearing every page first makes the numbering predictable: sub-report 1 becomes output 0 and
    // sub-report 6 becomes output 1.
    for (size_t i = 0; i < dft->subReports.GetCount(); ++i) dft->subReports.GetAt(i)->selected = 0;
    dft->subReports.GetAt(1)->selected = 1;  // the isotherm fit table
    dft->subReports.GetAt(6)->selected = 1;  // the cumulative pore volume graph
    auto* graph = static_cast<CDFTResultGraph*>(dft->subReports.GetAt(6));
    graph->secondCurve = CDFTResultGraph::kVolumePerWidth;
    // The selection is made before the run, and the output count and titles are checked after it.
    ASSERT_TRUE(dft->DoPlotReport(list, 1));
    ASSERT_EQ(dft->GetSelectedOutputCount(), 2);
    EXPECT_EQ(dft->GetDefaultTitle(1),
              CStr::CStrFromResource(kTxtDftPoreName) + CStr(u" ") + graph->GetTitle());
    CReportModel model;
    CReportTypeData* section = model.AddReportType(dft->GetDefaultTitle(1));
    // For a graph page GenerateReport returns the graph it drew, so the cast also proves that
    // output 1 is a graph and not a table.
    auto* drawn =
        dynamic_cast<CReportGraphData*>(dft->GenerateReport(1, model, *section, list, nullptr));
    ASSERT_TRUE(drawn);
    ASSERT_EQ(drawn->GetCurveCount(), 2u);
    // Axis 3 is the second y axis; without it the per-width curve would share the scale of the
    // cumulative volume.
    const CRSGraphAxisData* y2 = drawn->FindAxis(3);
    ASSERT_TRUE(y2) << "the second curve has its own axis";
    EXPECT_EQ(y2->m_title, CDFTResultGraph::GetYTitle(CDFTResultGraph::kVolumePerWidth, 0));
    EXPECT_EQ(drawn->GetCurve(1)->m_color, CReportType::GetCurveColor(1));
    // The cumulative curve ends at the total pore volume of the fit.
    const CDataSetColumn* cumulative = drawn->GetCurve(0)->GetColumn(1);
    ASSERT_TRUE(cumulative && !cumulative->GetNumbers().empty());
    EXPECT_DOUBLE_EQ(cumulative->GetNumbers().back(), dft->calcs[0]->GetTotalVolume());
    const SCells fit = Page(0);
    EXPECT_TRUE(fit.Has(CStr::CStrFromResource(7420))) << CStr(fit.all).ToUtf8();
}

// Both reports judge the first and last relative pressure, but with different limits. For the pore
// report a start at 0.1 / 760 = 0.00013158 with an end at 0.9 passes, whereas an end at 0.91 warns
// even from the lower start of 0.00001. The surface-energy report warns on that first range yet
// accepts 0.00001 to 0.6.
TEST_F(DftReport, ThePressureCoverageCheckWarnsAtTheEnds) {
    struct SCase {
        double first, last;
        bool poreWarns, energyWarns;
    } cases[] = {{0.1 / 760, 0.9, false, true},
                 {0.00014, 0.5, true, true},
                 {0.00001, 0.91, true, true},
                 {0.00001, 0.6, false, false}};
    CDFTSurfaceEnergyReportType energy;
    for (const SCase& c : cases) {
        // The fixture's isotherm is replaced by three points; the middle one at 0.3 is the same in
        // all cases, so the ends alone decide the outcome.
        data->m_points.clear();
        for (double x : {c.first, 0.3, c.last}) {
            CPressureData row;
            row.ValueAt(GAD::kRelative) = x;
            row.ValueAt(GAD::kQuantity) = 100 * x;
            data->m_points.push_back(row);
        }
        // The rows were pushed directly into m_points, so the counts have to be set by hand to
        // agree with them.
        data->SetCounts(3, 0);
        EXPECT_EQ(dft->CheckPressureCoverage(list, nullptr), c.poreWarns)
            << c.first << " " << c.last;
        EXPECT_EQ(energy.CheckPressureCoverage(list, nullptr), c.energyWarns)
            << c.first << " " << c.last;
    }
}

// A mismatch is not a failed run: DoPlotReport still returns true and the error page takes the
// place of the selected pages. The second case keeps the gas N2, so the temperature alone has to
// cause the error there.
TEST_F(DftReport, AModelOfAnotherGasOrTemperatureGivesANamedErrorAndNoDistribution) {
    struct SCase {
        const char16_t* gas;
        double temperature;
        const char16_t* named;
    } cases[] = {{u"Ar", 87.3, u"the sample was measured with Ar"},
                 {u"N2", 87.3, u"the sample was measured at 87.30 K"}};
    for (const SCase& c : cases) {
        data->m_adsorptiveName = CStr(c.gas);
        data->m_analysisTemperatureK = c.temperature;
        EXPECT_TRUE(dft->DoPlotReport(list, 1));
        EXPECT_TRUE(dft->errorPage);
        ASSERT_EQ(dft->GetSelectedOutputCount(), 1) << "only the error page";
        // The error title has two spaces after the report name, where the ordinary page titles
        // have one.
        EXPECT_EQ(dft->GetDefaultTitle(0), CStr::CStrFromResource(kTxtDftPoreName) + CStr(u"  ") +
                                               CStr::CStrFromResource(kTxtDftErrorTitle));
        const SCells page = Page(0);
        EXPECT_TRUE(page.Has(CStr(c.named))) << CStr(page.all).ToUtf8();
        EXPECT_FALSE(page.Has(CStr::CStrFromResource(kTxtDftPoreResultTable)));
    }
}

TEST_F(DftReport, WithoutAnyModelTheErrorPageSaysSo) {
    // The fixture installed a model, so the list is emptied before the run that looks for one. As
    // with a mismatch, the run succeeds and leaves a single page.
    CDFTModelList::GetInstance().Clear();
    EXPECT_TRUE(dft->DoPlotReport(list, 1));
    EXPECT_EQ(dft->GetSelectedOutputCount(), 1);
    const SCells page = Page(0);
    EXPECT_TRUE(page.Has(CStr::CStrFromResource(kTxtDftNoModels))) << CStr(page.all).ToUtf8();
}

// Decimals printed after the point of a cell.
int DftDecimals(const std::string& cell) {
    // For "-9.999900" the point is at index 2 of 9 characters, which gives 9 - 2 - 1 = 6.
    // Everything after the point counts, so a trailing space or a unit would be taken for
    // decimals.
    const size_t point = cell.find('.');
    return point == std::string::npos ? 0 : static_cast<int>(cell.size() - point - 1);
}

// Removes the leading spaces of a cell so that it can be compared as exact text. A cell of spaces
// alone becomes empty, because erase then runs to the end of the string.
std::string DftTrimmed(const CStr& cell) {
    std::string s = cell.ToUtf8();
    s.erase(0, s.find_first_not_of(' '));
    return s;
}

// Every cell of a column reads back to its value to the column's decimals: half a unit of the
// last printed digit.
void ExpectColumnReadsBack(const CReportTableData& table, size_t column,
                           const std::vector<double>& values, int decimals, const char* what) {
    // A failed ASSERT in this helper leaves the helper and not the calling test, so the remaining
    // columns are still checked.
    const STableColumnInfo* info = table.GetColumn(column);
    ASSERT_TRUE(info) << what;
    ASSERT_EQ(info->GetRowCount(), values.size()) << what;
    for (size_t r = 0; r < values.size(); ++r) {
        const std::string cell = info->GetCellText(r).ToUtf8();
        EXPECT_EQ(DftDecimals(cell), decimals) << what << " row " << r << ": " << cell;
        // The factor is slightly above one half so that a value lying on a rounding tie does not
        // fail through floating-point error. With 4 decimals the tolerance is 0.00005001. strtod
        // skips the spaces that pad the cell.
        EXPECT_NEAR(std::strtod(cell.c_str(), nullptr), values[r], 0.5001 * std::pow(10, -decimals))
            << what << " row " << r << ": " << cell;
    }
}

// The fit tables print each column in its value type's format, in the analyst's units and
// notation: relative pressures to 9 decimals, quantities to 4, relative errors to 6, pore
// volumes to 5, areas to 3, widths to 2 (one more decimal in mmol/g and nm). The expected values
// are the calculation's own, shown in the unit; mmol/g is cm3/g STP divided by 22.4141 cm3 STP per
// mmol.
TEST_F(DftReport, TheFitTablesPrintEachColumnToItsValueTypesPrecisionAndNotation) {
    CBaseUnits& units = CBaseUnits::Instance();
    // The units are shared by the whole program, so a change left behind would reach later tests.
    // The members read the current units when the object is made, which must therefore come before
    // the first SetUnit; the destructor puts them back on an early return too.
    struct SRestore {
        int16_t notation =
            CBaseUnits::Instance().GetSelectedUnit(GasRelativePressure_T::Instance());
        int16_t quantity = CBaseUnits::Instance().GetSelectedUnit(GasAmountAdsorbed_T::Instance());
        int16_t length = CBaseUnits::Instance().GetSelectedUnit(SmallLength_T::Instance());
        ~SRestore() {
            CBaseUnits::Instance().SetUnit(SmallLength_T::Instance(), length);
            CBaseUnits::Instance().SetUnit(GasRelativePressure_T::Instance(), notation);
            CBaseUnits::Instance().SetUnit(GasAmountAdsorbed_T::Instance(), quantity);
        }
    } restore;
    // A first point measured as almost nothing: its relative error reaches the limit 9.9999.
    data->m_points[0].ValueAt(GAD::kQuantity) = 1e-9;
    // One cm3/g STP is 1 / 22.4141 = 0.044615 mmol/g, so 100 cm3/g reads as about 4.4615 mmol/g,
    // and the extra decimal keeps a comparable resolution.
    struct SCase {
        int16_t notation;
        const char16_t* notationText;
        int16_t quantity;
        double perCm3Stp;      // the quantity unit per cm3/g STP
        int quantityDecimals;  // 4 in cm3/g STP, one more in mmol/g
        int16_t length;
        double perAngstrom;  // the length unit per angstrom
        int widthDecimals;   // 2 in angstrom, one more in nanometres
    } cases[] = {{38, u"P/Po", 27, 1.0, 4, 1, 1.0, 2},
                 {39, u"p/p°", 26, 1 / 22.4141, 5, 0, 0.1, 3}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(CStr(c.notationText).ToUtf8());
        // The units are switched before the run and before the tables are made, so titles and
        // cells both have to follow the case.
        units.SetUnit(GasRelativePressure_T::Instance(), c.notation);
        units.SetUnit(GasAmountAdsorbed_T::Instance(), c.quantity);
        units.SetUnit(SmallLength_T::Instance(), c.length);
        ASSERT_TRUE(dft->DoPlotReport(list, 1));
        // This refers to the calculation held in calcs; it is used within this pass and fetched
        // again after the next run.
        const qvx::CDFTCalc& calc = *dft->calcs.front();
        ASSERT_EQ(calc.m_error, qvx::CDFTCalc::eNoError);

        CReportModel fitModel;
        const auto fit = Tables(fitModel, 1);
        ASSERT_EQ(fit.size(), 2u) << "the model options and the fit";
        const CReportTableData& points = *fit[1];
        ASSERT_EQ(points.GetColumnCount(), 5u);
        EXPECT_EQ(points.GetColumn(0)->m_title,
                  CStr(u"Relative Pressure (") + CStr(c.notationText) + CStr(u")"));
        std::vector<double> measured, fitted, difference, error;
        // The calculation keeps its quantities in cm3/g STP whatever unit is selected, so the
        // three quantity columns are scaled here. The relative error is a ratio and is compared as
        // it is.
        for (size_t i = 0; i < calc.m_fitMeasured.size(); ++i) {
            measured.push_back(calc.m_fitMeasured[i] * c.perCm3Stp);
            fitted.push_back(calc.m_fitValues[i] * c.perCm3Stp);
            difference.push_back(calc.GetFitDifference(i) * c.perCm3Stp);
            error.push_back(calc.GetRelativeDeviation(i));
        }
        ExpectColumnReadsBack(points, 0, calc.m_fitPressures, 9, "p/p0");
        ExpectColumnReadsBack(points, 1, measured, c.quantityDecimals, "measured");
        ExpectColumnReadsBack(points, 2, fitted, c.quantityDecimals, "fitted");
        ExpectColumnReadsBack(points, 3, difference, c.quantityDecimals, "difference");
        ExpectColumnReadsBack(points, 4, error, 6, "relative error");
        // The kernel's 21st pressure, 10^(-7 + 6 * 20 / 36); the first point's error at its limit.
        ASSERT_GT(points.GetColumn(0)->GetRowCount(), 20u);
        // The exponent is -7 + 120 / 36 = -3.66667 and the pressure 2.15443e-4, which nine
        // decimals print as 0.000215443. The exact text also shows that the cell is not in
        // exponent form.
        EXPECT_EQ(DftTrimmed(points.GetColumn(0)->GetCellText(20)), "0.000215443");
        // The limit 9.9999 is filled up to the column's six decimals, and the sign is kept.
        EXPECT_EQ(DftTrimmed(points.GetColumn(4)->GetCellText(0)), "-9.999900");

        CReportModel poreModel;
        const auto pores = Tables(poreModel, 0);
        ASSERT_FALSE(pores.empty());
        // The result table is the last one drawn on the page, so it is taken from the back and not
        // by a fixed index.
        const CReportTableData& table = *pores.back();
        ASSERT_EQ(table.GetColumnCount(), 5u) << "the default columns";
        std::vector<double> widths;
        // Among the columns of this table the widths alone follow the length unit; volumes and
        // areas are expected unchanged in both cases.
        for (double w : calc.m_widths) widths.push_back(w * c.perAngstrom);
        ExpectColumnReadsBack(table, 0, widths, c.widthDecimals, "width");
        ExpectColumnReadsBack(table, 1, calc.m_volumeCumulative, 5, "cumulative volume");
        ExpectColumnReadsBack(table, 2, calc.m_volumeIncrements, 5, "incremental volume");
        ExpectColumnReadsBack(table, 3, calc.m_areaCumulative, 3, "cumulative area");
        ExpectColumnReadsBack(table, 4, calc.m_areaIncrements, 3, "incremental area");
    }
}

// The pore result table of the pore-size and the dual-model report gives the pore size as the
// analyst's pore dimension, as the BJH pages do: a radius is half the kernel's slit width and the
// volume per unit of radius twice that per unit of width (by hand: nm = A / 10).
TEST_F(DftReport, ThePoreTableFollowsThePoreDimension) {
    // Both units are saved before the first change below and restored at the end, also when an
    // ASSERT stops the test.
    struct SRestore {
        int16_t length = CBaseUnits::Instance().GetSelectedUnit(SmallLength_T::Instance());
        int16_t dimension = CBaseUnits::Instance().GetSelectedUnit(BJHPoreDim_T::Instance());
        ~SRestore() {
            CBaseUnits::Instance().SetUnit(SmallLength_T::Instance(), length);
            CBaseUnits::Instance().SetUnit(BJHPoreDim_T::Instance(), dimension);
        }
    } restore;
    CBaseUnits::Instance().SetUnit(SmallLength_T::Instance(), 0);  // nm
    // The dual-model report joins the same options, so both reports calculate from the same list
    // and data set.
    auto* dual = static_cast<CDFTDualModelReportType*>(
        options.AddReportType(std::make_unique<CDFTDualModelReportType>(), true));
    struct SCase {
        int16_t code;
        const char* word;
        double perWidth;  // the dimension per unit of slit width
    } cases[] = {{29, "Width", 1.0}, {30, "Radius", 0.5}, {31, "Diameter", 1.0}};
    for (CDFTReportType* report :
         {static_cast<CDFTReportType*>(dft), static_cast<CDFTReportType*>(dual)}) {
        // Sub-report 0 is the pore result table in both report types; the static_cast relies on
        // that order.
        auto* table = static_cast<CDFTPoreResultTable*>(report->subReports.GetAt(0));
        // The zeros are empty column slots, so two columns are drawn, as the column count below
        // confirms.
        table->columns.columns = {CPoreColumns::kWidth, CPoreColumns::kVolumePerWidth, 0, 0, 0, 0};
        for (const SCase& c : cases) {
            SCOPED_TRACE(std::string(c.word) + (report == dual ? " dual" : " single"));
            CBaseUnits::Instance().SetUnit(BJHPoreDim_T::Instance(), c.code);
            ASSERT_TRUE(report->DoPlotReport(list, 1));
            ASSERT_FALSE(report->calcs.empty());
            const qvx::CDFTCalc& calc = *report->calcs.front();
            ASSERT_EQ(calc.m_error, qvx::CDFTCalc::eNoError);
            CReportModel model;
            CReportTypeData* section = model.AddReportType(report->GetDefaultTitle(0));
            report->GenerateReport(0, model, *section, list, nullptr);
            const CReportTableData* pores = nullptr;
            // No break on a match: the last table of the section is kept, which is the result
            // table.
            for (size_t i = 0; i < section->GetItemCount(); ++i)
                if (const auto* t = dynamic_cast<const CReportTableData*>(section->GetItem(i)))
                    pores = t;
            ASSERT_NE(pores, nullptr);
            ASSERT_EQ(pores->GetColumnCount(), 2u);
            EXPECT_EQ(pores->GetColumn(0)->m_title.ToUtf8(),
                      std::string("Pore ") + c.word + " (nm)");
            // rfind with position 0 tests for a prefix, so the rest of the title, such as the
            // unit, is left open.
            EXPECT_EQ(pores->GetColumn(1)->m_title.ToUtf8().rfind(std::string("dV/d") + c.word, 0),
                      0u)
                << pores->GetColumn(1)->m_title.ToUtf8();
            const std::vector<double>& w = calc.m_widths;
            ASSERT_GT(w.size(), 2u);
            std::vector<double> sizes, perSize;
            for (size_t i = 0; i < w.size(); ++i) {
                // The calculation's widths are in angstrom: a slit of 12 A is 1.2 nm as a width or
                // diameter and 0.6 nm as a radius.
                sizes.push_back(w[i] / 10 * c.perWidth);
                // The width step at row i: half the span of its neighbours, the end steps
                // one-sided.
                const double step = i == 0              ? w[1] - w[0]
                                    : i + 1 == w.size() ? w[i] - w[i - 1]
                                                        : (w[i + 1] - w[i - 1]) / 2;
                // An increment of 0.01 over a step of 2 A, or 0.2 nm, gives 0.05 per nm of width.
                // As a radius the same step is 0.1 nm and the result 0.1, twice as much. The
                // increments themselves do not depend on the dimension.
                perSize.push_back(calc.m_volumeIncrements[i] / (step / 10 * c.perWidth));
            }
            ExpectColumnReadsBack(*pores, 0, sizes, 3, "size");
            ExpectColumnReadsBack(*pores, 1, perSize, 5, "dV per size");
        }
    }
}

// Under Width, Radius and Diameter the summary lines above the pore table and the result graph
// give their sizes as the pore dimension and say so, as the table does: the smallest width of
// the kernel's grid is half of it as a radius.
TEST_F(DftReport, TheSummaryLinesAndTheGraphFollowThePoreDimension) {
    // Length unit and pore dimension are both global, so both are saved here and put back when the
    // test ends.
    struct SRestore {
        int16_t length = CBaseUnits::Instance().GetSelectedUnit(SmallLength_T::Instance());
        int16_t dimension = CBaseUnits::Instance().GetSelectedUnit(BJHPoreDim_T::Instance());
        ~SRestore() {
            CBaseUnits::Instance().SetUnit(SmallLength_T::Instance(), length);
            CBaseUnits::Instance().SetUnit(BJHPoreDim_T::Instance(), dimension);
        }
    } restore;
    CBaseUnits::Instance().SetUnit(SmallLength_T::Instance(), 0);  // nm
    struct SCase {
        int16_t code;
        const char* word;
        double perWidth;
    } cases[] = {{29, "Width", 1.0}, {30, "Radius", 0.5}, {31, "Diameter", 1.0}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.word);
        CBaseUnits::Instance().SetUnit(BJHPoreDim_T::Instance(), c.code);
        ASSERT_TRUE(dft->DoPlotReport(list, 1));
        ASSERT_FALSE(dft->calcs.empty());
        const qvx::CDFTCalc& calc = *dft->calcs.front();
        ASSERT_EQ(calc.m_error, qvx::CDFTCalc::eNoError);
        // The summary line is checked against the largest size and the graph against the smallest,
        // so the two ends of the grid are both covered.
        const double smallest = calc.m_widths.front() / 10 * c.perWidth;
        const double largest = calc.m_widths.back() / 10 * c.perWidth;
        // The checks below run only on pages that hold a matching line or graph. These flags make
        // the test fail if no page has one, where the loops would otherwise pass without checking
        // anything.
        bool summary = false, graph = false;
        for (int output = 0; output < dft->GetSelectedOutputCount(); ++output) {
            CReportModel model;
            CReportTypeData* section = model.AddReportType(dft->GetDefaultTitle(output));
            dft->GenerateReport(output, model, *section, list, nullptr);
            SCells cells;
            int rows = 0, columns = 0;
            section->ExportCells(cells, rows, columns);
            // The value stands two texts after its label. The bound is written as i + 2 < size
            // because size - 2 would wrap round for a page with fewer than two texts.
            for (size_t i = 0; i + 2 < cells.texts.size(); ++i) {
                const std::string label = CStr(cells.texts[i]).ToUtf8();
                if (label.rfind("Total pore volume in pores", 0) != 0) continue;
                summary = true;
                EXPECT_NE(label.find(std::string("(") + c.word + ")"), std::string::npos) << label;
                const std::string size = CStr(cells.texts[i + 2]).ToUtf8();
                // atof reads the number and stops at the unit that follows it. The tolerance is a
                // little over half a unit of the second decimal, since the line shows a rounded
                // size.
                EXPECT_NEAR(std::atof(size.c_str()), largest, 0.006) << size;
                EXPECT_NE(size.find("nm"), std::string::npos) << size;
            }
            for (size_t i = 0; i < section->GetItemCount(); ++i) {
                const auto* g = dynamic_cast<const CReportGraphData*>(section->GetItem(i));
                if (!g || g->GetCurveCount() == 0) continue;
                const CRSGraphAxisData* x = g->FindAxis(1);
                ASSERT_NE(x, nullptr);
                // Graphs over another quantity, such as the isotherm's pressure, are passed over
                // by their x title.
                if (x->m_title.ToUtf8().find("Pore") != 0) continue;
                graph = true;
                EXPECT_EQ(x->m_title.ToUtf8(), std::string("Pore ") + c.word + " (nm)");
                const CDataSetColumn* xs = g->GetCurve(0)->GetColumn(0);
                ASSERT_NE(xs, nullptr);
                ASSERT_FALSE(xs->GetNumbers().empty());
                // The curve holds numbers and not printed text, so the match can be far tighter
                // than for the summary line.
                EXPECT_NEAR(xs->GetNumbers().front(), smallest, 1e-9);
            }
        }
        EXPECT_TRUE(summary) << "a page gives the total pore volume line";
        EXPECT_TRUE(graph) << "a page draws the distribution against the pore size";
    }
}

// The plan's text is searched for inside the names of the installed models, so a part of a name is
// enough. Text that no model holds leaves the options as they were, which is why the spec is
// copied before TakeMethodPlan and compared afterwards.
TEST(DftMethodPlan, TheFirstModelWhoseNameHoldsThePlansTextBecomesTheModel) {
    dfttest::CSlitKernelModels models{testing::TempDir(), "dftplan"};
    const std::string name = qvx::MakeSlitKernel().header.identifier;
    SMethodReportPlan plan;
    plan.dftModelName = "Tarazona";  // no installed model holds it
    CDFTPoreSizeReportType none;
    const CDFTModelSpec reset = none.modelSpec;
    none.TakeMethodPlan(plan);
    EXPECT_EQ(none.modelSpec.identifier, reset.identifier) << "the reset model stays";
    EXPECT_EQ(none.modelSpec.path, reset.path);

    plan.dftModelName = "Kelvin-BET";
    // Checks the test's own assumption first: if the kernel's name no longer held this text, the
    // checks below would fail for a misleading reason.
    ASSERT_NE(name.find(plan.dftModelName), std::string::npos) << name;
    CDFTPoreSizeReportType chosen;
    chosen.TakeMethodPlan(plan);
    EXPECT_EQ(chosen.modelSpec.identifier, name);
    EXPECT_FALSE(chosen.modelSpec.path.empty()) << "the installed model's file";
    // The spec taken from the plan must lead back to the entry it came from, the first in the
    // list.
    EXPECT_EQ(CDFTModelList::GetInstance().IndexOf(chosen.modelSpec), 0);
}

}  // namespace

// Writing the options does not need a run: the model is looked up from the gas passed in while the
// XML is written. With no model named the written identifier is that of the installed model, and a
// name set by the user takes precedence over this lookup.
TEST(DftOptionsXml, OptionsNamingNoModelWriteTheModelTheReportComputesWith) {
    dfttest::CSlitKernelModels models{testing::TempDir(), "dftxml"};
    const std::string shipped = qvx::MakeSlitKernel().header.identifier;
    // Each call starts from a new document, so nothing written by an earlier case can be read
    // back. The member name is a parameter because the single-model report stores its model under
    // modelSpec and the dual one under dualModelSpec.
    const auto written = [](const CDFTReportType& type, const char* member, const CStr& gas) {
        CParamXmlDoc doc("options", "1");
        doc.GetRoot().append_child("reportOptions");
        type.WriteSampleOptionsXml(doc, gas);
        return std::string(doc.GetRoot()
                               .child("reportOptions")
                               .child("report")
                               .child(member)
                               .child("dftModelSpec")
                               .child("identifier")
                               .child_value("value"));
    };
    CDFTPoreSizeReportType unnamed;
    ASSERT_TRUE(unnamed.modelSpec.identifier.empty());
    EXPECT_EQ(written(unnamed, "modelSpec", CStr(u"N2")), shipped) << "the fallback model";
    // With no gas to match, a model is still written and the identifier is not left empty.
    EXPECT_EQ(written(unnamed, "modelSpec", CStr()), shipped) << "the category's first";
    CDFTDualModelReportType dual;
    EXPECT_EQ(written(dual, "dualModelSpec", CStr(u"N2")), shipped);
    // A named model is written as it is named.
    CDFTPoreSizeReportType named;
    // This name belongs to no installed model, yet it must not be replaced by the fallback: that
    // applies to an empty identifier.
    named.modelSpec.identifier = "My own model";
    EXPECT_EQ(written(named, "modelSpec", CStr(u"N2")), "My own model");
}
