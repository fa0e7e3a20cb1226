#include <signal.h>
#include <sys/select.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "controller/am_chain.h"
#include "controller/am_ipc_interface.h"
#include "controller/io_serial.h"
#include "controller/msc1211.h"
#include "controller/tasks.h"
#include "controller/timer.h"
#include "controller/virtualconsole.h"
#include "platform/board/clock.h"
#include "platform/board/paths.h"

namespace {
void Show(CVirtualConsole& console, const char* title, const char* l0, const char* l1,
          const char* l2) {
    console.SetTopLine(title);
    console.SetLine(0, l0);
    console.SetLine(1, l1);
    console.SetLine(2, l2);
}
}  // namespace

SChainStart BringUpChain(CAMChain& chain, CVirtualConsole& console) {
    SChainStart r;
    chain.AppMode(0);
    if (chain.Query(0)) {
        r.iDevices = 1;
        r.fSuccess = true;
        return r;
    }
    const std::string model = chain.ModelName();
    if (!model.empty() && model != "6573") {
        // Another instrument's module: it is not ours to reprogram.
        std::string reload = "Reload the " + model;
        Show(console, "Instrument has 6573", "software.           ", reload.c_str(),
             "application.        ");
        while (true) CTimer::SleepFor(1.0);
    }
    bool flash = chain.FlashMode(0);
    if (chain.NoReply() && !flash) {
        r.fSuccess = true;  // no module on the chain
        return r;
    }
    Show(console, "Updating Analyzer   ", "with new software...", "", "");
    if (flash && chain.Program(0)) {
        r.iDevices = 1;
        Show(console, "Update successful.  ", "", "", "");
        r.fSuccess = true;
        return r;
    }
    Show(console, "Updating Analyzer   ", "failed: Press[CLEAR]", "", "");
    while (console.GetKey() != 24) CTimer::SleepFor(1.0);
    Show(console, "Shut down the       ", "controller and      ", "replace the Analyzer",
         "Then, turn power on.");
    r.fSuccess = false;
    return r;
}

void TaskChain(const STaskChainModule* modules, const STaskControlData& slot0, int count,
               int mainPid, int /*uiPid*/) {
    ResetChildSignals();
    auto console = std::make_unique<CVirtualConsole>(slot0.iKeyPipeRead, &slot0.pShared->sScreen,
                                                     nullptr, nullptr);
    CMSC1211 programmer(CIOSerial::GetDevice(1), g_ab6573AMApp, g_u6573AMAppLength);
    CAMChain chain(programmer, 0);

    SChainStart start = BringUpChain(chain, *console);
    chain.SetNumDevices(start.iDevices);
    // Only chain position 0 is ever served: the bring-up of position 1 through position 0 (and
    // its reprogramming at every start) is left out.
    chain.SetLEDOn();

    // "No A.C. Found" only when there is no module: after a failed update the operator must go
    // on seeing that the module has to be replaced.
    if (start.iDevices == 0 && start.fSuccess) {
        // A title of blanks: the front panel shows a module screen once its title is not empty.
        Show(*console, "                    ", "No A.C. Found       ", "", "");
    }
    console.reset();
    if (start.iDevices > 0 && start.fSuccess) kill(mainPid, SIGUSR1);

    std::vector<std::unique_ptr<CAMIPCInterface>> served;
    for (int i = 0; i < start.iDevices && i < count; ++i) {
        auto ipc = std::make_unique<CAMIPCInterface>(i, modules[i].iCommandPipeRead,
                                                     *modules[i].pStatus, chain);
        bool present = ipc->IsPresent();
        served.push_back(std::move(ipc));
        if (!present) break;
    }
    for (int i = start.iDevices; i < count; ++i) modules[i].pStatus->d.ulPresence = eAbsent;

    // A pseudo-terminal has no line speed: off the board the idle refresh is paced by the time its
    // twelve exchanges take on the 19,200-baud chain (about 0.1 s), so the chain process and the
    // simulated module do not spin. Commands are still served as soon as they arrive.
    const long idleWaitUs =
        qvx::board::IsBoardRoot() ? 0 : static_cast<long>(qvx::board::RealUsForScaledUs(100000));
    size_t next = 0;
    while (true) {
        std::vector<CAMIPCInterface*> present;
        for (auto& s : served) {
            if (s->IsPresent()) present.push_back(s.get());
        }
        if (present.empty()) {
            CTimer::SleepFor(1.0);
            continue;
        }
        fd_set r, w, e;
        FD_ZERO(&r);
        FD_ZERO(&w);
        FD_ZERO(&e);
        int maxfd = -1;
        for (auto* s : present) {
            s->InitFDSet(&r, &w, &e);
            maxfd = s->MaxFD(maxfd);
        }
        timeval tv{idleWaitUs / 1000000, idleWaitUs % 1000000};
        int rc = select(maxfd + 1, &r, &w, &e, &tv);
        if (rc <= 0) {
            present[next % present.size()]->UpdateSHM();
            ++next;
        } else {
            for (auto* s : present) s->CheckFDActivity(&r, &w, &e);
        }
    }
}
