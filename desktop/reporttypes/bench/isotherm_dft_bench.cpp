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
#include "desktop/reporttypes/isotherm/tests/dft_kernel_data_set.h"

namespace {

// The shipped slit kernel beside the bench, and a sample synthesised from it: 200 m2/g in 12 A
// slits and 50 m2/g in 60 A slits, at 60 of the kernel's pressures.
struct SFixture {
    SFixture() {
        const auto folder =
            std::filesystem::temp_directory_path() / ("dftbench-" + std::to_string(getpid()));
        qvx::WriteSlitKernelFile(folder.string());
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
        dfttest::FillFromSlitKernel(*d, {{200, 10}, {50, 24}}, 60);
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
