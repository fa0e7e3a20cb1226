// The long crash-injection run of the record store (built, not run, by CI): long seeded
// histories, a kill before every write and sync, a torn write at every write, and hundreds of
// kills from the parent at seeded moments. Each file left behind must reopen, be consistent
// and hold every committed operation. A wrong file stops the run with the reason.
#include <benchmark/benchmark.h>

#include "desktop/records/tests/store_crash_harness.h"

using namespace storecrash;

namespace {

void Check(benchmark::State& state, const std::string& wrong, const std::string& where) {
    if (!wrong.empty()) state.SkipWithError((where + ": " + wrong).c_str());
}

void EveryStep(benchmark::State& state, EFault fault) {
    CCrashDir dir;
    for (auto _ : state) {
        for (uint32_t seed = 1; seed <= 3; ++seed) {
            auto ops = MakeHistory(seed, 60);
            auto states = StatesOf(ops);
            for (int64_t step = 1;; ++step) {
                dir.Clear();
                size_t committed = 0;
                std::string problem;
                int how = RunChild(dir.File("c.smp"), ops, fault, step, -1, committed, problem);
                std::string where =
                    "seed " + std::to_string(seed) + " step " + std::to_string(step);
                if (how < 0) return Check(state, problem, where);
                std::string wrong = CheckAfterCrash(dir.File("c.smp"), states, committed);
                if (!wrong.empty()) return Check(state, wrong, where);
                if (how == 0) break;
            }
        }
    }
}

void BM_StoreKillBeforeEveryWriteAndSync(benchmark::State& state) {
    EveryStep(state, EFault::KillBefore);
}
BENCHMARK(BM_StoreKillBeforeEveryWriteAndSync)->Iterations(1)->Unit(benchmark::kSecond);

void BM_StoreTornWriteAtEveryWrite(benchmark::State& state) {
    EveryStep(state, EFault::TearAtPage);
}
BENCHMARK(BM_StoreTornWriteAtEveryWrite)->Iterations(1)->Unit(benchmark::kSecond);

void BM_StoreEightHundredKillsAtSeededMoments(benchmark::State& state) {
    CCrashDir dir;
    for (auto _ : state) {
        std::mt19937 rng(24);
        for (int run = 0; run < 800; ++run) {
            uint32_t seed = 100 + static_cast<uint32_t>(run % 20);
            auto ops = MakeHistory(seed, 80);
            auto states = StatesOf(ops);
            dir.Clear();
            int after = static_cast<int>(rng() % ops.size());
            size_t committed = 0;
            std::string problem;
            int how = RunChild(dir.File("c.smp"), ops, EFault::None, 0, after, committed, problem);
            std::string where = "run " + std::to_string(run);
            if (how < 0) return Check(state, problem, where);
            std::string wrong = CheckAfterCrash(dir.File("c.smp"), states, committed);
            if (!wrong.empty()) return Check(state, wrong, where);
        }
    }
}
BENCHMARK(BM_StoreEightHundredKillsAtSeededMoments)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
