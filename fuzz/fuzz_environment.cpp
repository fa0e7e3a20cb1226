// Values the programs take from their environment: the clock scale of a simulated analyzer, the
// link and discovery ports, and the board root; then what is computed from them.
#include <cstdlib>

#include "fuzz_support.h"
#include "platform/board/clock.h"
#include "platform/board/paths.h"
#include "platform/board/ports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvxfuzz::CInput in(data, size);
    const uint8_t which = in.U8();
    const int64_t scaled = static_cast<int64_t>(in.U32()) * (in.U8() + 1);
    // An environment value ends at its first zero byte.
    std::string value = in.RestText();
    value = value.substr(0, value.find('\0'));
    switch (which % 3) {
        case 0:
            setenv("QVX_CLOCK_SCALE", value.c_str(), 1);
            qvx::board::SetClockScale(1.0);
            if (qvx::board::InitClockFromEnvironment()) {
                qvx::board::ScaledNowUs();
                qvx::board::ScaledNowSeconds();
                qvx::board::RealUsForScaledUs(scaled);
                qvx::board::RealUsForScaledUs(-scaled);
            }
            qvx::board::SetClockScale(1.0);
            unsetenv("QVX_CLOCK_SCALE");
            break;
        case 1:
            setenv(which & 4 ? "QVX_TCP_PORT" : "QVX_UDP_PORT", value.c_str(), 1);
            qvx::board::InitPortsFromEnvironment();
            qvx::board::LinkTcpPort();
            qvx::board::DiscoveryUdpPort();
            unsetenv("QVX_TCP_PORT");
            unsetenv("QVX_UDP_PORT");
            break;
        case 2: {
            setenv("QVX_ROOT", value.c_str(), 1);
            qvx::board::InitRootFromEnvironment();
            qvx::board::BoardPath(qvx::board::kPathChainSerial);
            qvx::board::IsBoardRoot();
            unsetenv("QVX_ROOT");
            qvx::board::SetRoot("");
            break;
        }
    }
    return 0;
}
