// Every surface-area report type of one 60-point nitrogen isotherm, calculated and generated to
// its pages: BET, Langmuir, Freundlich, Temkin, t-plot, alpha-S, f-plot and the summary.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/surface_area/alpha_s_report.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/f_plot_report.h"
#include "desktop/reporttypes/surface_area/freundlich_report.h"
#include "desktop/reporttypes/surface_area/langmuir_report.h"
#include "desktop/reporttypes/surface_area/summary_report.h"
#include "desktop/reporttypes/surface_area/t_plot_report.h"
#include "desktop/reporttypes/surface_area/temkin_report.h"

namespace {

constexpr int kPoints = 60;

struct SSample {
    // Must outlive the data set, which points to it, and the plain pointers in types, so it is
    // declared first and destroyed last.
    CReportOptionsBase options;
    GADList sets;
    std::vector<CReportType*> types;

    SSample() {
        // The plain pointer is taken before the move, after which t is empty. Ownership goes to
        // the options, while types keeps the order in which the benchmark runs the reports.
        auto add = [this](std::unique_ptr<CReportType> t) {
            CReportType* raw = t.get();
            options.AddReportType(std::move(t), true);
            types.push_back(raw);
            return raw;
        };
        // Added first, so in every pass the summary is calculated before the reports whose items
        // it selects.
        auto* summary =
            static_cast<CSummaryReportType*>(add(std::make_unique<CSummaryReportType>()));
        add(std::make_unique<CBETReportType>());
        add(std::make_unique<CLangmuirReportType>());
        add(std::make_unique<CFreundlichReportType>());
        add(std::make_unique<CTemkinReportType>());
        auto* tplot = static_cast<CTPlotReportType*>(add(std::make_unique<CTPlotReportType>()));
        tplot->areaSource = CTPlotReportType::kSourceBet;
        auto* alphaS = static_cast<CAlphaSReportType*>(add(std::make_unique<CAlphaSReportType>()));
        auto* fplot = static_cast<CFPlotReportType*>(add(std::make_unique<CFPlotReportType>()));
        alphaS->reference.clear();
        fplot->reference.clear();
        // Both reference curves are straight lines over 19 pressures from 0.05 to 0.95. The
        // alpha-S values are scaled to be 1 at x = 0.4, reached at i = 8, where the f-plot
        // reference holds a quantity of 40.
        for (int i = 1; i <= 19; ++i) {
            const double x = 0.05 * i;
            alphaS->reference.emplace_back(x, x / 0.4);
            fplot->reference.emplace_back(x, 100 * x);
        }
        fplot->referenceSample = CFileSpec(CStr(u"/data/reference.smp"));
        for (uint16_t code : {uint16_t{103}, uint16_t{104}, uint16_t{105}, uint16_t{113},
                              uint16_t{114}, uint16_t{116}})
            summary->SelectItemsOfReport(code);
        auto set = std::make_unique<GAD>(nullptr, &options);
        set->m_crossSectionNm2 = 0.162;
        set->m_densityConversionFactor = 0.0015468;
        set->m_analysisTemperatureK = 77.35;
        // A BET isotherm (Qm 100 cm3/g STP, C 100) from P/Po 0.01 to 0.95.
        for (int i = 0; i < kPoints; ++i) {
            // Dividing by kPoints - 1 puts the last point exactly on the upper end: i = 0 gives
            // 0.01 and i = 59 gives 0.95. The product with 0.94 comes first, so the division is
            // not an integer one.
            const double x = 0.01 + 0.94 * i / (kPoints - 1);
            CPressureData row;
            row.ValueAt(GAD::kRelative) = x;
            row.ValueAt(GAD::kAbsolute) = 760 * x;
            // At x = 0.01 this gives 100 / (0.99 * 1.99), about 50.8, and at 0.95 about 1999. The
            // pressure must stay below 1, where the factor 1 - x becomes zero.
            row.ValueAt(GAD::kQuantity) = 100 * 100 * x / ((1 - x) * (1 - x + 100 * x));
            set->m_points.push_back(row);
        }
        // All 60 points are adsorption; there is no desorption branch.
        set->SetCounts(kPoints, 0);
        sets.InsertAt(0, std::move(set));
        for (CReportType* t : types) t->collectErrors = 0;
    }
};

void BM_SurfaceAreaReports(benchmark::State& state) {
    // Setup happens once, outside the timed loop, and the same sample serves every pass.
    SSample sample;
    size_t items = 0;
    for (auto _ : state) {
        // A new model for each pass keeps the sections from piling up, so each pass does the same
        // work; building and destroying it is part of the measured time.
        CReportModel model;
        for (CReportType* t : sample.types) {
            // Each type is asked how many of the data sets it takes, and it must calculate before
            // its outputs can be generated.
            t->DoPlotReport(sample.sets, t->GetDataSetCount(sample.sets));
            CReportTypeData* section = model.AddReportType(t->GetTitle());
            // Links the outputs of one type: each call receives the item the previous one
            // returned, and the first receives null.
            CReportDataItemBase* last = nullptr;
            for (int o = 0; o < t->GetSelectedOutputCount(); ++o)
                last = t->GenerateReport(o, model, *section, sample.sets, last);
        }
        items = model.GetSectionCount();
        benchmark::DoNotOptimize(items);
    }
    state.counters["types"] = static_cast<double>(sample.types.size());
}
BENCHMARK(BM_SurfaceAreaReports)->Unit(benchmark::kMillisecond);

}  // namespace
