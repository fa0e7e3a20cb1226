// Simulator scenario files, then the simulated module built from one taking chain commands and
// control lines: the text up to the first zero byte is the scenario, the rest goes to the chain.
#include "fuzz_support.h"
#include "sim/module_board.h"
#include "sim/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvxfuzz::CInput in(data, size);
    const std::string text = in.UpTo('\0');
    qvx::sim::SScenario scenario;
    std::string error;
    if (!qvx::sim::ParseScenario(text, scenario, error)) {
        qvxfuzz::Check(!error.empty(), "a refused scenario without a message");
        return 0;
    }
    qvx::sim::CModuleBoard board(scenario);
    const std::string chain = in.UpTo('\0');
    board.Receive(chain, 1.0);
    while (!in.Empty()) {
        std::string line = in.UpTo('\n');
        board.Control(line, 2.0, error);
    }
    return 0;
}
