// The chain process's command pipe: messages (a u32 code and its payload) as the module
// processes send them, of any code and size, carried out against a module on the chain.
#include "chain_fakes.h"
#include "controller/am_chain.h"
#include "controller/am_control.h"
#include "controller/am_ipc_interface.h"
#include "controller/analysis_info.h"
#include "controller/msc1211.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static qvxfuzz::CPtyModule module;
    static CIOSerial port(module.SlavePath().c_str());
    static CMSC1211 programmer(port, "", 0);
    static CAMChain chain(programmer, 1);
    static SAMStatus status;
    static CAMIPCInterface* ipc = [] {
        // A module that answers its query, as at start-up; its other gets time out once.
        module.Reply("0QRY6573,1.0;");
        status.cSemaphore.Obtain();
        return new CAMIPCInterface(0, -1, status, chain);
    }();
    module.Clear();
    qvxfuzz::CInput in(data, size);
    for (int i = 0; i < 16 && !in.Empty(); ++i) {
        std::vector<uint8_t> message = in.Bytes(in.U8());
        // The module acknowledges nothing: set commands take no reply.
        ipc->HandleMessage(message.empty() ? nullptr : message.data(), message.size());
        module.Clear();
    }
    return 0;
}
