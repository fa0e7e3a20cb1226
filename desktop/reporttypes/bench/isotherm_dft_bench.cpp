// One 60-point sample through the isotherm report type and the DFT pore-size report type with
// smoothing, from its data set to every selected page of the report model.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/isotherm/dft_model_list.h"
#include "desktop/reporttypes/isotherm/dft_report.h"
#include "desktop/reporttypes/isotherm/isotherm_report.h"
#include "desktop/reporttypes/isotherm/slit_kernel.h"

namespace {

// The shipped slit kernel beside the bench, and a sample synthesised from it: 200 m2/g in 12 A
// slits and 50 m2/g in 60 A slits, at 60 of the kernel's pressures.
struct SFixture {
    SFixture() {
        const auto folder =
            std::filesystem::temp_directory_path() / ("dftbench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        const std::vector<uint8_t> bytes = qvx::SlitKernelFile();
        std::ofstream(folder / qvx::SlitKernelFileName(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        CDFTModelList::GetInstance().Clear();
        CDFTModelList::GetInstance().Load(folder.string());
        iso = static_cast<CIsothermReportType*>(
            options.AddReportType(std::make_unique<CIsothermReportType>(), true));
        dft = static_cast<CDFTPoreSizeReportType*>(
            options.AddReportType(std::make_unique<CDFTPoreSizeReportType>(), true));
        dft->regularization = CDFTRegularization(0.01);
        auto set = std::make_unique<GAD>(nullptr, &options);
        GAD* d = set.get();
        list.InsertAt(0, std::move(set));
        const qvx::SSlitKernel k = qvx::MakeSlitKernel();
        d->m_adsorptiveName = CStr(u"N2");
        d->m_analysisTemperatureK = 77.35;
        const size_t step = k.pressures.size() / 60;
        for (size_t n = 0; n < 60; ++n) {
            const size_t i = n * step;
            CPressureData row;
            row.ValueAt(GAD::kRelative) = k.pressures[i];
            row.ValueAt(GAD::kAbsolute) = k.pressures[i] * 760;
            row.ValueAt(GAD::kQuantity) = 200 * k.kernel(static_cast<unsigned>(i), 10) +
                                          50 * k.kernel(static_cast<unsigned>(i), 24);
            d->m_points.push_back(row);
        }
        d->SetCounts(60, 0);
    }
    CReportOptionsBase options;
    CIsothermReportType* iso = nullptr;
    CDFTPoreSizeReportType* dft = nullptr;
    GADList list;
};

SFixture& Fixture() {
    static SFixture f;
    return f;
}

size_t AllPages(CReportType& type, GADList& list) {
    CReportModel model;
    type.DoPlotReport(list, 1);
    for (int o = 0; o < type.GetSelectedOutputCount(); ++o) {
        CReportTypeData* section = model.AddReportType(type.GetDefaultTitle(o));
        type.GenerateReport(o, model, *section, list, nullptr);
    }
    return model.GetSectionCount();
}

void BM_IsothermReportPages(benchmark::State& state) {
    SFixture& f = Fixture();
    for (auto _ : state) benchmark::DoNotOptimize(AllPages(*f.iso, f.list));
}
BENCHMARK(BM_IsothermReportPages)->Unit(benchmark::kMillisecond);

void BM_DftReportWithSmoothingPages(benchmark::State& state) {
    SFixture& f = Fixture();
    for (auto _ : state) benchmark::DoNotOptimize(AllPages(*f.dft, f.list));
    state.counters["pages"] = static_cast<double>(AllPages(*f.dft, f.list));
}
BENCHMARK(BM_DftReportWithSmoothingPages)->Unit(benchmark::kMillisecond);

}  // namespace
