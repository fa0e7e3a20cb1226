// A 2,000-point isotherm report: its header, collected-data table and isotherm graph, and the
// ".REP" file of it written and read back.
#include <benchmark/benchmark.h>

#include <cmath>

#include "desktop/report/report_model.h"
#include "desktop/report/table_builder.h"

namespace {

constexpr int kPoints = 2000;

void BuildIsothermReport(CReportModel& model) {
    std::vector<double> x(kPoints), y(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        // Dividing by kPoints - 1 makes the last point land exactly on the end of the range, so x
        // runs from 0.001 to 0.995.
        x[i] = 0.001 + 0.994 * i / (kPoints - 1);
        // The added 0.01 keeps the divisor well above zero as x nears 1: at 0.995 it is 0.015, and
        // y is about 6633.
        y[i] = 100 * x[i] / (1 - x[i] + 0.01);
    }
    CReportTypeData* s = model.AddReportType(CStr(u"Isotherm"));
    CReportHeaderData* h = s->AddHeader();
    h->SetIdentificationLine(CStr(u"Sample"), CStr(u"t"), CStr(), CStr());
    for (int i = 0; i < 10; ++i) h->AddInfoPair(CStr(u"Label:"), CStr(u"Value"));
    CTabularTableBuilder table(s, 2, CStr(u"Isotherm Tabular Report"), 75, 775, model);
    table.AddColumn(0, CStr(u"Relative Pressure"));
    table.AddColumn(1, CStr(u"Quantity Adsorbed"));
    // The columns are filled first because the curve below takes its points from them instead of
    // from x and y.
    table.GetColumn(0)->SetNumbers(x);
    table.GetColumn(1)->SetNumbers(y);
    CReportGraphData* g = s->AddGraph();
    g->AddAxis(0, 1, CStr(u"Relative Pressure"));
    g->AddAxis(2, 2, CStr(u"Quantity Adsorbed"));
    g->AddCurve(CStr(u"Adsorption"), table.GetColumn(0), 1, table.GetColumn(1), 2);
}

void BM_GenerateIsothermReport(benchmark::State& state) {
    // The model is created inside the loop, so its construction and destruction are timed along
    // with the building.
    for (auto _ : state) {
        CReportModel model;
        BuildIsothermReport(model);
        benchmark::DoNotOptimize(model.GetSectionCount());
    }
}
BENCHMARK(BM_GenerateIsothermReport)->Unit(benchmark::kMillisecond);

void BM_SaveAndLoadRep(benchmark::State& state) {
    CReportModel model;
    // Built once before the loop, so that only writing and reading back are measured.
    BuildIsothermReport(model);
    size_t bytes = 0;
    for (auto _ : state) {
        qvx::CByteWriter w;
        model.WriteFile(w);
        CReportModel back;
        qvx::CByteReader in(w.Bytes());
        benchmark::DoNotOptimize(back.ReadFile(in));
        // Each pass writes the same model, so the size from the last one serves for the counter.
        bytes = w.Size();
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveAndLoadRep)->Unit(benchmark::kMillisecond);

}  // namespace
