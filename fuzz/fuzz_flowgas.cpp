// The flowing-gas degas unit's status reply, as the desktop reads it off the unit's serial or TCP
// line (the text after the unit digit). The first byte picks the use of the rest: even, the rest
// is a reply as it came off the line; odd, the rest sets the six ports of a simulated unit, whose
// own status reply is then read.
//
// A reply the unit writes reads back to the values it was written from; a reply off the line
// either reads whole or not at all.
#include "desktop/prep/flowgas/brennix_com.h"
#include "fuzz_support.h"
#include "sim/flowgas/flowgas_unit.h"

namespace {

using qvx::sim::CFlowGasUnit;

void Written(qvxfuzz::CInput& in) {
    CFlowGasUnit unit;
    const char messages[] = {'0', 'S', 'C', 'K', 'F', 'E', 'T'};
    for (int p = 0; p < CFlowGasUnit::kPorts; ++p) {
        CFlowGasUnit::SPort& port = unit.MutablePort(p);
        port.readingC = in.U16();
        port.setPoint = in.U16();
        const uint8_t flags = in.U8();
        port.valveOpen = (flags & 1) != 0;
        port.phase = static_cast<CFlowGasUnit::EPhase>((flags >> 1) % 4);
        port.step = in.U16();
        port.message = messages[in.U8() % sizeof messages];
        for (int& n : port.messageNumbers) n = in.U16();
    }
    const std::string reply = unit.StatusPayload();
    const auto read = ParseBrennixStatus(reply);
    qvxfuzz::Check(read.has_value(), "a status reply the unit writes does not read");
    for (int p = 0; p < CFlowGasUnit::kPorts; ++p) {
        const CFlowGasUnit::SPort& port = unit.Port(p);
        const SBrennixPortStatus& got = (*read)[static_cast<size_t>(p)];
        qvxfuzz::Check(got.reading == port.readingC && got.setPoint == port.setPoint &&
                           (got.valveOpen != 0) == port.valveOpen,
                       "a port's reading, set point or valve reads back otherwise");
        const int phase = port.phase == CFlowGasUnit::EPhase::kIdle   ? 0
                          : port.phase == CFlowGasUnit::EPhase::kRamp ? 1
                          : port.phase == CFlowGasUnit::EPhase::kSoak ? 2
                                                                      : 3;
        qvxfuzz::Check(got.phase == phase, "a port's phase reads back otherwise");
        if (phase == 1 || phase == 2)
            qvxfuzz::Check(got.step == port.step, "a port's step reads back otherwise");
        qvxfuzz::Check(got.message == port.message, "a port's message reads back otherwise");
        const int count = port.message == 'T'                          ? 3
                          : port.message == 'F' || port.message == 'E' ? 1
                          : port.message == '0'                        ? 0
                                                                       : 2;
        for (int i = 0; i < count; ++i)
            qvxfuzz::Check(got.numbers[static_cast<size_t>(i)] == port.messageNumbers[i],
                           "a port's message numbers read back otherwise");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvxfuzz::CInput in(data, size);
    if (in.U8() % 2 == 0)
        ParseBrennixStatus(in.RestText());
    else
        Written(in);
    return 0;
}
