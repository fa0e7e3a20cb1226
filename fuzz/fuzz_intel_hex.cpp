// Intel HEX as the simulated module's boot loader takes it off the chain: record by record,
// character by character; and the whole loader dialogue fed the same text.
#include "fuzz_support.h"
#include "sim/intel_hex.h"
#include "sim/module_board.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    qvx::sim::CHexRecordReader reader;
    for (char c : text) {
        qvx::sim::EHexRecord kind = reader.Add(c);
        if (kind == qvx::sim::EHexRecord::Data)
            qvxfuzz::Check(reader.Data().size() <= 255, "a record longer than its count allows");
        if (kind != qvx::sim::EHexRecord::Incomplete) reader.Reset();
    }
    qvx::sim::SScenario scenario;
    qvx::sim::CModuleBoard board(scenario);
    board.ResetIntoLoader(0.0);
    board.Receive(text, 0.5);
    return 0;
}
