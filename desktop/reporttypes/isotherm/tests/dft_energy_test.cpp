// The shipped surface-energy model: its file is listed as the surface-energy model of nitrogen at
// 77 K, the surface-energy report with its default options picks it, and an isotherm made from a
// known energy distribution gives that distribution back on the report's pages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/isotherm/dft_energy_kernel.h"
#include "desktop/reporttypes/isotherm/dft_model_list.h"
#include "desktop/reporttypes/isotherm/dft_report.h"
#include "desktop/reporttypes/isotherm/slit_kernel.h"

namespace {

// Nitrogen on a surface of two kinds of patches, written out here from the BET equation rather
// than taken from the kernel: 150 m2/g binding the first layer with 8 kJ/mol and 50 m2/g with
// 12 kJ/mol. C = exp((E - 5.57 kJ/mol) / (R T)) at 77.35 K, a monolayer of 0.2297 cm3 STP/m2
// (22414 cm3/mol over 0.162 nm2 x Avogadro's number).
constexpr double kArea8 = 150, kArea12 = 50;

double KnownSurfaceUptake(double x) {
    const double rt = 8.314462618e-3 * 77.35;
    const double monolayer = 22414 / (0.162e-18 * 6.02214076e23);
    double q = 0;
    for (auto [area, energy] : {std::pair{kArea8, 8.0}, std::pair{kArea12, 12.0}}) {
        const double c = std::exp((energy - 5.57) / rt);
        q += area * monolayer * c * x / ((1 - x) * (1 - x + c * x));
    }
    return q;
}

class DftEnergy : public ::testing::Test {
protected:
    DftEnergy()
        : folder(std::filesystem::path(testing::TempDir()) /
                 ("dftenergy-" + std::to_string(getpid()))) {
        // Both shipped models, as in the program's models folder.
        qvx::WriteSlitKernelFile(folder.string());
        qvx::WriteEnergyKernelFile(folder.string());
        CDFTModelList::GetInstance().Clear();
        CDFTModelList::GetInstance().Load(folder.string());
        energy = static_cast<CDFTSurfaceEnergyReportType*>(
            options.AddReportType(std::make_unique<CDFTSurfaceEnergyReportType>(), true));
        auto set = std::make_unique<GAD>(nullptr, &options);
        GAD& data = *set;
        list.InsertAt(0, std::move(set));
        // Pressures as an analysis spaces them, none of them the kernel's own: 24 evenly in log x
        // from 2e-7 to 0.04, then every 0.025 from 0.05 to 0.55.
        data.m_adsorptiveName = CStr(u"N2");
        data.m_analysisTemperatureK = 77.35;
        std::vector<double> xs;
        for (int i = 0; i < 24; ++i) xs.push_back(2e-7 * std::pow(0.04 / 2e-7, i / 23.0));
        for (int i = 0; i <= 20; ++i) xs.push_back(0.05 + 0.025 * i);
        for (double x : xs) {
            CPressureData row;
            row.ValueAt(GAD::kRelative) = x;
            row.ValueAt(GAD::kAbsolute) = x * 760;
            row.ValueAt(GAD::kQuantity) = KnownSurfaceUptake(x);
            data.m_points.push_back(row);
        }
        data.SetCounts(static_cast<uint16_t>(xs.size()), 0);
    }
    ~DftEnergy() override { CDFTModelList::GetInstance().Clear(); }

    std::filesystem::path folder;
    CReportOptionsBase options;
    CDFTSurfaceEnergyReportType* energy = nullptr;
    GADList list;
};

}  // namespace

TEST_F(DftEnergy, TheShippedFileIsListedAsTheSurfaceEnergyModelOfNitrogenAt77K) {
    const std::vector<SDFTModelEntry> models = CDFTModelList::GetInstance().GetModels();
    ASSERT_EQ(models.size(), 2u);
    int found = 0;
    for (const SDFTModelEntry& e : models) {
        if (e.header.identifier != qvx::MakeEnergyKernel().header.identifier) continue;
        ++found;
        EXPECT_EQ(e.header.category, 1);
        EXPECT_TRUE(e.header.MatchesGas("n2"));
        EXPECT_TRUE(e.header.MatchesTemperature(77.3));
        EXPECT_EQ(e.kind, 1) << "a .DF2 file";
    }
    EXPECT_EQ(found, 1);
    // The file reads whole: 64 pressures up to 0.6 and 57 energies 6 to 20 kJ/mol.
    qvx::CDFTModel model((folder / qvx::EnergyKernelFileName()).string());
    ASSERT_TRUE(model.IsValid());
    EXPECT_EQ(model.GetCategory(), 1);
    ASSERT_EQ(model.m_pressures.size(), 64u);
    ASSERT_EQ(model.m_widths.size(), 57u);
    EXPECT_DOUBLE_EQ(model.m_widths.front(), 6.0);
    EXPECT_DOUBLE_EQ(model.m_widths.back(), 20.0);
    EXPECT_NEAR(model.m_pressures.back(), 0.6, 1e-12);
    // A patch at 12 kJ/mol at x = 0.01, by hand: R T = 0.643124 kJ/mol, C = exp(6.43 / 0.643124)
    // = 21984.1, q = 0.229749 x 219.841 / (0.99 x 220.831) = 0.231029 cm3 STP/m2.
    EXPECT_NEAR(qvx::EnergyPatchQuantity(0.01, 12), 0.231029, 2e-6);
}

// The report's default options name no model: it takes the surface-energy model of the sample's
// gas and gives back the known distribution: the areas near 8 and 12 kJ/mol and the total.
TEST_F(DftEnergy, TheDefaultOptionsFitTheKnownDistributionWithTheShippedModel) {
    EXPECT_TRUE(energy->modelSpec.identifier.empty());
    ASSERT_TRUE(energy->DoPlotReport(list, 1));
    EXPECT_FALSE(energy->errorPage);
    ASSERT_EQ(energy->calcs.size(), 1u);
    const qvx::CDFTCalc& calc = *energy->calcs.front();
    ASSERT_EQ(calc.m_error, qvx::CDFTCalc::eNoError);
    EXPECT_EQ(energy->usedModel.identifier, qvx::MakeEnergyKernel().header.identifier);
    EXPECT_NEAR(calc.GetTotalArea(), kArea8 + kArea12, 0.01 * (kArea8 + kArea12));
    double near8 = 0, near12 = 0;
    for (size_t i = 0; i < calc.m_widths.size(); ++i) {
        if (std::fabs(calc.m_widths[i] - 8) <= 1) near8 += calc.m_areaIncrements[i];
        if (std::fabs(calc.m_widths[i] - 12) <= 1) near12 += calc.m_areaIncrements[i];
    }
    EXPECT_NEAR(near8, kArea8, 0.02 * kArea8);
    EXPECT_NEAR(near12, kArea12, 0.03 * kArea12);
    // The largest class is the one at 8 kJ/mol.
    const size_t largest = static_cast<size_t>(
        std::max_element(calc.m_areaIncrements.begin(), calc.m_areaIncrements.end()) -
        calc.m_areaIncrements.begin());
    EXPECT_DOUBLE_EQ(calc.m_widths[largest], 8.0);

    // The result page: the distribution table, not the error page.
    ASSERT_GE(energy->GetSelectedOutputCount(), 2);
    CReportModel model;
    CReportTypeData* section = model.AddReportType(energy->GetDefaultTitle(0));
    energy->GenerateReport(0, model, *section, list, nullptr);
    const CReportTableData* table = nullptr;
    for (size_t i = 0; i < section->GetItemCount(); ++i)
        if (const auto* t = dynamic_cast<const CReportTableData*>(section->GetItem(i))) table = t;
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetTitle(), CStr::CStrFromResource(kTxtDftEnergyResultTable));
    ASSERT_EQ(table->GetColumnCount(), 3u);
    ASSERT_EQ(table->GetColumn(0)->GetRowCount(), calc.m_widths.size());
    std::string cell = table->GetColumn(0)->GetCellText(8).ToUtf8();
    cell.erase(0, cell.find_first_not_of(' '));
    EXPECT_EQ(cell, "8.00") << "the ninth energy of the grid";
    // The page opens with a title over its model lines, and the block the Summary shows has
    // one of its own.
    const CReportTableData* opening = nullptr;
    for (size_t i = 0; i < section->GetItemCount() && !opening; ++i)
        opening = dynamic_cast<const CReportTableData*>(section->GetItem(i));
    ASSERT_NE(opening, nullptr);
    EXPECT_EQ(opening->GetTitle(), energy->GetTitle());
    CReportModel summaryModel;
    CReportTypeData* summary = summaryModel.AddReportType(CStr(u"Summary"));
    const auto* block = dynamic_cast<const CReportTableData*>(
        energy->AddSummaryTable(*summary, summaryModel, nullptr));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetTitle(), energy->GetReportName());
}
