// Cost of the simulated module: an hour of physics with the dosing servo working, and one
// status refresh (the twelve gets the controller's chain process sends per pass).
#include <benchmark/benchmark.h>

#include "sim/module_board.h"

namespace {

void BM_OneSimulatedHourOfDosing(benchmark::State& state) {
    for (auto _ : state) {
        qvx::sim::SScenario s;
        s.mesoporeVolumeCm3PerG = 0.4;
        qvx::sim::CModuleBoard board(s);
        board.Receive("0STH09D1C;", 0.0);  // reservoirs, ports, pump; then dose
        board.Receive("0STH0A118;0STT9000;", 60.0);
        board.AdvanceTo(3600.0);
        benchmark::DoNotOptimize(board.Model().AdsorbedCm3Stp());
    }
}
BENCHMARK(BM_OneSimulatedHourOfDosing)->Unit(benchmark::kMillisecond);

void BM_StatusRefresh(benchmark::State& state) {
    qvx::sim::CModuleBoard board{qvx::sim::SScenario()};
    double now = 0.0;
    for (auto _ : state) {
        now += 0.05;
        std::string out =
            board.Receive("0GSN;0GTS;0GTL;0GTH;0GSV;0GTP;0GTO;0GTD;0GRP;0GRT;0GTT;0GTB;", now);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_StatusRefresh);

}  // namespace
