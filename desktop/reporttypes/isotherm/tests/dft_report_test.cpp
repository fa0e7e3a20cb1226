// The DFT pore-size report type: an isotherm made from the shipped kernel gives its distribution
// on the pages; a sample of another gas or temperature gives only the error page, which names the
// mismatch, and no distribution.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/isotherm/dft_model_list.h"
#include "desktop/reporttypes/isotherm/dft_report.h"
#include "desktop/reporttypes/isotherm/slit_kernel.h"
#include "desktop/reporttypes/surface_area/tests/sa_test_support.h"

namespace {

using satest::SCells;

class DftReport : public ::testing::Test {
protected:
    DftReport() {
        const auto folder =
            std::filesystem::path(testing::TempDir()) / ("dftreport-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        const std::vector<uint8_t> bytes = qvx::SlitKernelFile();
        std::ofstream(folder / qvx::SlitKernelFileName(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        CDFTModelList::GetInstance().Clear();
        CDFTModelList::GetInstance().Load(folder.string());
        dft = static_cast<CDFTPoreSizeReportType*>(
            options.AddReportType(std::make_unique<CDFTPoreSizeReportType>(), true));
        auto set = std::make_unique<GAD>(nullptr, &options);
        data = set.get();
        list.InsertAt(0, std::move(set));
        // Nitrogen at 77.35 K; 200 m2/g in 12 A slits and 50 m2/g in 60 A slits, by the kernel.
        const qvx::SSlitKernel k = qvx::MakeSlitKernel();
        data->m_adsorptiveName = CStr(u"N2");
        data->m_analysisTemperatureK = 77.35;
        for (size_t i = 0; i < k.pressures.size(); ++i) {
            CPressureData row;
            row.ValueAt(GAD::kRelative) = k.pressures[i];
            row.ValueAt(GAD::kAbsolute) = k.pressures[i] * 760;
            row.ValueAt(GAD::kQuantity) = 200 * k.kernel(static_cast<unsigned>(i), 10) +
                                          50 * k.kernel(static_cast<unsigned>(i), 24);
            data->m_points.push_back(row);
        }
        data->SetCounts(static_cast<uint16_t>(k.pressures.size()), 0);
    }
    ~DftReport() override { CDFTModelList::GetInstance().Clear(); }

    SCells Page(int output) {
        CReportModel model;
        CReportTypeData* section = model.AddReportType(dft->GetDefaultTitle(output));
        dft->GenerateReport(output, model, *section, list, nullptr);
        SCells cells;
        int rows = 0, columns = 0;
        section->ExportCells(cells, rows, columns);
        return cells;
    }

    CReportOptionsBase options;
    CDFTPoreSizeReportType* dft = nullptr;
    GADList list;
    GAD* data = nullptr;
};

TEST_F(DftReport, TheDistributionOfTheSampleIsOnItsPages) {
    ASSERT_TRUE(dft->DoPlotReport(list, 1));
    ASSERT_TRUE(dft->calc);
    // The fit gives back the 250 m2/g that made the isotherm (within 0.1 %).
    EXPECT_NEAR(dft->calc->GetTotalArea(), 250, 0.25);
    ASSERT_EQ(dft->GetSelectedOutputCount(), 4);
    EXPECT_EQ(dft->GetDefaultTitle(0), CStr::CStrFromResource(kTxtDftPoreName) + CStr(u" ") +
                                           CStr::CStrFromResource(kTxtDftResultsTable));
    const SCells results = Page(0);
    EXPECT_TRUE(results.Has(CStr(u"250.0"))) << CStr(results.all).ToUtf8();
    EXPECT_TRUE(results.Has(CStr::FromUtf8(qvx::MakeSlitKernel().header.identifier)));
}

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
        EXPECT_FALSE(dft->DoPlotReport(list, 1));
        EXPECT_TRUE(dft->errorPage);
        ASSERT_EQ(dft->GetSelectedOutputCount(), 1) << "only the error page";
        EXPECT_EQ(dft->GetDefaultTitle(0), CStr::CStrFromResource(kTxtDftPoreName) + CStr(u"  ") +
                                               CStr::CStrFromResource(kTxtDftErrorTitle));
        const SCells page = Page(0);
        EXPECT_TRUE(page.Has(CStr(c.named))) << CStr(page.all).ToUtf8();
        EXPECT_FALSE(page.Has(CStr::CStrFromResource(kTxtDftResultsTable)));
    }
}

TEST_F(DftReport, WithoutAnyModelTheErrorPageSaysSo) {
    CDFTModelList::GetInstance().Clear();
    EXPECT_FALSE(dft->DoPlotReport(list, 1));
    const SCells page = Page(0);
    EXPECT_TRUE(page.Has(CStr::CStrFromResource(kTxtDftNoModels))) << CStr(page.all).ToUtf8();
}

}  // namespace
