// A full reduction of one 60-point isotherm: BET, t-plot, BJH adsorption and desorption,
// Horvath-Kawazoe, DR/DA and a DFT fit with a kernel of 300 widths.
#include <benchmark/benchmark.h>

#include <cmath>

#include "desktop/calc/bet_calculation.h"
#include "desktop/calc/bjh_calc.h"
#include "desktop/calc/dft_calc.h"
#include "desktop/calc/dubinin_calc.h"
#include "desktop/calc/hk_calc.h"
#include "desktop/calc/thickness_function.h"

using namespace qvx;

namespace {

// Parallel vectors with x rising. The Run functions copy from them into each calculation's input,
// so one isotherm serves all the benchmarks unchanged.
struct Isotherm {
    std::vector<double> x, y;
};

// Micropores (Dubinin-Radushkevich), a BET multilayer and mesopores filling near x = 0.7.
Isotherm MakeIsotherm() {
    Isotherm iso;
    for (int i = 0; i < 60; ++i) {
        // Points are evenly spaced in log10, from 0.99e-6 at i = 0 to 0.99 at i = 59. The factor
        // 0.99 keeps x below 1, where the BET term would divide by zero.
        const double x = std::pow(10.0, -6 + 6 * i / 59.0) * 0.99;
        // The adsorption potential RT ln(1/x) in kJ/mol at 77.35 K. It falls to almost 0 near
        // saturation, where the micropore term comes close to its full 120.
        const double a = 8.31441e-3 * 77.35 * std::log(1 / x);
        const double micro = 120 * std::exp(-std::pow(a / 6.5, 2));
        // The BET equation with a monolayer of 40 and C = 60: x = 0.5 gives 1200 / (0.5 * 30.5),
        // about 78.7.
        const double bet = 40 * 60 * x / ((1 - x) * (1 + 59 * x));
        // A logistic step of height 150, half of it (75) reached at x = 0.7; 0.03 sets how steep
        // it is.
        const double meso = 150 / (1 + std::exp(-(x - 0.7) / 0.03));
        iso.x.push_back(x);
        iso.y.push_back(micro + bet + meso);
    }
    return iso;
}

struct Kernel {
    CDFTModel model;
    std::vector<double> pressures;
};

const Kernel& GetKernel() {
    // Built on the first call and shared afterwards. The DFT benchmarks call GetKernel before
    // their loop so that this work stays out of the timing.
    static const Kernel k = [] {
        Kernel out;
        const size_t p = 80, w = 300;
        std::vector<double> pressures, widths;
        for (size_t i = 0; i < p; ++i)
            pressures.push_back(std::pow(10.0, -6 + 6.0 * i / (p - 1)) * 0.995);
        // Log-spaced widths from 3.5 at j = 0 to 350 at j = 299.
        for (size_t j = 0; j < w; ++j)
            widths.push_back(3.5 * std::pow(100.0, static_cast<double>(j) / (w - 1)));
        CNumMatrix<double> m(static_cast<unsigned>(p), static_cast<unsigned>(w));
        for (size_t i = 0; i < p; ++i)
            for (size_t j = 0; j < w; ++j) {
                // Share of the pore that is filled, half of it at ln p = -40 / width. Width 10
                // fills around p = 0.018 and narrower pores at lower pressure.
                const double fill =
                    1 / (1 + std::exp(-(std::log(pressures[i]) + 40 / widths[j]) / 0.35));
                m(static_cast<unsigned>(i), static_cast<unsigned>(j)) =
                    1e-3 * (0.05 * std::pow(pressures[i], 0.3) + widths[j] * 0.02 * fill);
            }
        SDFTModelHeader h;
        h.Set(0, 0, 0, 77.35, "N2", "bench");
        // The model is filled by its own reader from serialised bytes, so the benchmark needs no
        // model file.
        out.model.ReadFromBytes(CDFTModel::WriteBytes(h, 1e-30, pressures, widths, m));
        out.pressures = pressures;
        return out;
    }();
    return k;
}

const Isotherm& GetIsotherm() {
    static const Isotherm iso = MakeIsotherm();
    return iso;
}

void RunBet(const Isotherm& iso) {
    SBETInput in;
    in.x = iso.x;
    in.y = iso.y;
    // 6 is kSelected plus kInFitRange, so points from 0.05 to 0.3 enter the line fit; 2 leaves the
    // others selected but outside it.
    for (double x : iso.x) in.flags.push_back(x >= 0.05 && x <= 0.3 ? 6 : 2);
    CNumBETCalculation bet(in);
    // Using the result keeps the compiler from dropping the calculation as dead code. The other
    // Run functions do the same.
    benchmark::DoNotOptimize(bet.m_surfaceAreaM2PerG);
}

void RunTPlot(const Isotherm& iso, const CThicknessFunction& t) {
    STPlotInput in;
    in.x = iso.x;
    in.y = iso.y;
    in.thickness = &t;
    in.thicknessLowAngstrom = 3.5;
    in.thicknessHighAngstrom = 5;
    in.referenceAreaM2PerG = 500;
    CTPlotCalc calc(in);
    benchmark::DoNotOptimize(calc.m_slope);
}

void RunBjh(const Isotherm& iso, const CThicknessFunction& t, bool adsorption) {
    SBJHInput in;
    in.thickness = &t;
    in.adsorption = adsorption;
    in.x = iso.x;
    in.y = iso.y;
    // CBJHCalc reverses adsorption input only, so a desorption branch must already run from high
    // to low pressure.
    if (!adsorption) {
        in.x.assign(iso.x.rbegin(), iso.x.rend());
        in.y.assign(iso.y.rbegin(), iso.y.rend());
    }
    CBJHCalc calc(in);
    benchmark::DoNotOptimize(calc.m_totalVolumeCm3PerG);
}

void RunHk(const Isotherm& iso) {
    SHKInput in;
    in.adsorbent = SHKParamValues(3.40, 2.92, 3.845e15, 1.02e-24, 1.35e-28);
    in.adsorptive = SHKParamValues(3.00, 2.57, 6.7e14, 1.46e-24, 2.0e-29);
    // The loop stops at the first x of 0.1 or more, which works because x rises. The points i = 0
    // to 49 pass, the last at about 0.095.
    for (size_t i = 0; i < iso.x.size() && iso.x[i] < 0.1; ++i) {
        in.x.push_back(iso.x[i]);
        in.y.push_back(iso.y[i]);
    }
    CHKCalc calc(in);
    benchmark::DoNotOptimize(calc.m_medianWidth);
}

void RunDubinin(const Isotherm& iso) {
    SDubininInput in;
    in.x1 = iso.x;
    in.y1 = iso.y;
    in.y3 = iso.y;
    // Both methods get the same pressure range, 1e-5 to 0.01.
    in.drLow = in.daLow = 1e-5;
    in.drHigh = in.daHigh = 0.01;
    CDubininCalc calc;
    SDubininResult r(iso.x.size());
    calc.CalcDataSet(in, r);
    benchmark::DoNotOptimize(r.daExponent);
}

void RunDft(const Isotherm& iso, double lambda) {
    SDFTInput in;
    in.first = {iso.x, iso.y, 0, "N2", 77.35};
    in.firstModel = {"", true, "", 0};
    in.lambda = lambda;
    // The constructor takes the first model by value, so each iteration also times a copy of the
    // kernel, and the shared one stays as built.
    CDFTCalc calc(in, GetKernel().model, nullptr);
    benchmark::DoNotOptimize(calc.GetTotalVolume());
}

void BM_Bet(benchmark::State& s) {
    for (auto _ : s) RunBet(GetIsotherm());
}
void BM_TPlot(benchmark::State& s) {
    const CThicknessFunction hj(CThicknessFunction::eHarkinsJura);
    for (auto _ : s) RunTPlot(GetIsotherm(), hj);
}
void BM_BjhAdsorption(benchmark::State& s) {
    const CThicknessFunction hj(CThicknessFunction::eHarkinsJura);
    for (auto _ : s) RunBjh(GetIsotherm(), hj, true);
}
void BM_BjhDesorption(benchmark::State& s) {
    const CThicknessFunction hj(CThicknessFunction::eHarkinsJura);
    for (auto _ : s) RunBjh(GetIsotherm(), hj, false);
}
void BM_HorvathKawazoe(benchmark::State& s) {
    for (auto _ : s) RunHk(GetIsotherm());
}
void BM_DubininDrDa(benchmark::State& s) {
    for (auto _ : s) RunDubinin(GetIsotherm());
}
void BM_DftFit300Widths(benchmark::State& s) {
    GetKernel();
    for (auto _ : s) RunDft(GetIsotherm(), 0);
}
void BM_DftFit300WidthsRegularised(benchmark::State& s) {
    // Lambda 1 adds the smoothing rows to the least-squares matrix, which makes this fit larger
    // than the one with lambda 0.
    GetKernel();
    for (auto _ : s) RunDft(GetIsotherm(), 1);
}
void BM_FullPass(benchmark::State& s) {
    const CThicknessFunction hj(CThicknessFunction::eHarkinsJura);
    GetKernel();
    // One iteration runs the whole reduction in sequence, so its time should be near the sum of
    // the single benchmarks, with the regularised DFT fit.
    for (auto _ : s) {
        const Isotherm& iso = GetIsotherm();
        RunBet(iso);
        RunTPlot(iso, hj);
        RunBjh(iso, hj, true);
        RunBjh(iso, hj, false);
        RunHk(iso);
        RunDubinin(iso);
        RunDft(iso, 1);
    }
}

BENCHMARK(BM_Bet)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TPlot)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BjhAdsorption)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BjhDesorption)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HorvathKawazoe)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DubininDrDa)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DftFit300Widths)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DftFit300WidthsRegularised)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullPass)->Unit(benchmark::kMillisecond);

}  // namespace
