// Every pore-size report type of one 60-point sample with both branches, calculated and
// generated to all its pages: BJH and Dollimore-Heal adsorption and desorption, Horvath-Kawazoe
// and Dubinin.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/pore_size/bjh_report.h"
#include "desktop/reporttypes/pore_size/dubinin_report.h"
#include "desktop/reporttypes/pore_size/hk_report.h"
#include "desktop/reporttypes/pore_size/tests/psd_test_support.h"

namespace {

// The generated mesopores (psd_test_support.h) with a Langmuir micropore filling below them, so
// that the micropore methods have their low-pressure points: 30 points up, 30 down.
struct SPoreSizeSample {
    // Declared first and so destroyed last: the data set keeps a pointer to the options, and types
    // holds plain pointers to objects handed over to them.
    CReportOptionsBase options;
    GADList list;
    std::vector<CReportType*> types;

    SPoreSizeSample() {
        types.push_back(static_cast<CReportType*>(
            options.AddReportType(std::make_unique<CBJHAdReportType>(), true)));
        types.push_back(static_cast<CReportType*>(
            options.AddReportType(std::make_unique<CBJHDesReportType>(), true)));
        types.push_back(static_cast<CReportType*>(
            options.AddReportType(std::make_unique<CDHAdReportType>(), true)));
        types.push_back(static_cast<CReportType*>(
            options.AddReportType(std::make_unique<CDHDesReportType>(), true)));
        types.push_back(static_cast<CReportType*>(
            options.AddReportType(std::make_unique<CHKReportType>(), true)));
        types.push_back(static_cast<CReportType*>(
            options.AddReportType(std::make_unique<CDubininReportType>(), true)));
        // The casts by index rely on the order of the calls above: 0 to 3 are the BJH and
        // Dollimore-Heal types, which share a base class, 4 is Horvath-Kawazoe and 5 is Dubinin. A
        // type added in between would shift them.
        for (size_t i = 0; i < 4; ++i) static_cast<CBJHBaseReportType*>(types[i])->outputs.fill(1);
        static_cast<CHKReportType*>(types[4])->reportOutputs = {1, 1, 1, 0};
        static_cast<CDubininReportType*>(types[5])->Reports = {1, 1, 1, 0};

        const psdtest::SGenerated gen;
        // The Langmuir term is half filled at x = 0.002, where it adds 20 of its 40, and adds
        // about 39 at 0.08, so it is nearly flat where the mesopores begin.
        auto quantity = [&](double x) { return gen.Quantity(x) + 40 * x / (0.002 + x); };
        std::vector<double> up;
        up.reserve(40);
        // Ten pressures evenly spaced in log x, each about 2.71 times the one before: 1e-5,
        // 2.71e-5 and so on up to 0.08.
        for (int i = 0; i < 10; ++i) up.push_back(1e-5 * std::pow(0.08 / 1e-5, i / 9.0));
        const std::vector<double> mesopores = gen.Pressures(19, 2000, 15);  // falling
        // Walks the falling list backwards to get rising pressures, and skips those not above the
        // last one so that none overlap the low-pressure points. The test-then-decrement form lets
        // the unsigned index reach 0 without wrapping.
        for (size_t i = mesopores.size(); i-- > 0;)
            if (mesopores[i] > up.back()) up.push_back(mesopores[i]);
        // Brings the branch to exactly 30 points, as SetCounts expects below; a shorter list would
        // be filled up by repeating its last pressure.
        up.resize(30, up.back());
        auto set = std::make_unique<GAD>(nullptr, &options);
        GAD* data = set.get();
        list.InsertAt(0, std::move(set));
        data->m_densityConversionFactor = psdtest::kDensity;
        data->m_adsorptiveName = CStr(u"N2");
        data->m_analysisTemperatureK = 77.35;
        data->m_crossSectionNm2 = 0.162;
        auto add = [&](double x) {
            CPressureData row;
            row.ValueAt(GAD::kRelative) = x;
            // The saturation pressure is taken as 760, so x = 0.5 gives 380.
            row.ValueAt(GAD::kAbsolute) = x * 760;
            row.ValueAt(GAD::kQuantity) = quantity(x);
            data->m_points.push_back(row);
        };
        for (double x : up) add(x);
        // The desorption rows must follow the adsorption rows, because SetCounts divides the
        // points by position. Both branches use the same quantity function, so the sample has no
        // hysteresis.
        const std::vector<double> down = gen.Pressures(29, 2000, 15);
        for (double x : down) add(x);
        data->SetCounts(30, 30);
    }
};

void BM_AllPoreSizeTypesToTheirPages(benchmark::State& state) {
    // Built outside the timed loop, so only calculation and page generation are measured.
    SPoreSizeSample sample;
    // Every type calculates this sample: a failed run would time its error page instead.
    for (CReportType* type : sample.types)
        if (!type->DoPlotReport(sample.list, 1)) {
            state.SkipWithError("a pore-size type does not calculate the sample");
            return;
        }
    size_t sections = 0;
    for (auto _ : state) {
        CReportModel model;
        for (CReportType* type : sample.types) {
            type->DoPlotReport(sample.list, 1);
            CReportTypeData* section = model.AddReportType(type->GetReportName());
            // The item returned for one output is passed on to the next, and the chain starts
            // afresh with each type.
            CReportDataItemBase* last = nullptr;
            for (int k = 0; k < type->GetSelectedOutputCount(); ++k)
                last = type->GenerateReport(k, model, *section, sample.list, last);
        }
        sections = model.GetSectionCount();
        benchmark::DoNotOptimize(sections);
    }
    state.counters["sections"] = static_cast<double>(sections);
}
BENCHMARK(BM_AllPoreSizeTypesToTheirPages)->Unit(benchmark::kMillisecond);

}  // namespace
