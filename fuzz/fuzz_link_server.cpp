// The controller's link server: every request the desktop program can send on the start-up (0),
// init (1), manual (2), operation (3) and script (4) channels goes through the controller's link
// layer to the channel that parses it; what a request puts on slot 0's key pipe is then read as
// the module process reads it. A start-analysis record that the module takes is applied to the
// data set, which must save and load back whole, every real to the bit (a record that cannot is
// refused); manual control is carried out into the command pipe.
//
// Input: up to 16 messages, each a channel (u8, taken modulo 5), a message id (u8) and a payload
// (u16 length, then the bytes).
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <memory>

#include "controller/am_control.h"
#include "controller/analysis_info.h"
#include "controller/analyzer.h"
#include "controller/cominitm.h"
#include "controller/comstrtm.h"
#include "controller/console_base.h"
#include "controller/physicalkeypad.h"
#include "controller/physicalscreen.h"
#include "controller/scrtrnsm.h"
#include "controller/virtualconsole.h"
#include "fuzz_support.h"
#include "linklib/comdtlnk.h"
#include "linklib/comlocal.h"
#include "linklib/comtrns.h"
#include "platform/board/clock.h"
#include "platform/board/paths.h"

namespace {

// The desktop program's end of one channel: sends what the input says, takes every reply.
class CDesktopEnd : public CCommTransport {
public:
    CDesktopEnd(CCommDataLink* link, int channel) : CCommTransport(link, channel) {}
    void Send(uint8_t id, std::vector<uint8_t> payload) {
        // The link keeps the pointer until the message has gone.
        if (m_out.size() > 32) m_out.pop_front();
        m_out.push_back(std::move(payload));
        std::vector<uint8_t>& b = m_out.back();
        SendMessage(id, b.empty() ? nullptr : reinterpret_cast<char*>(b.data()), b.size());
    }

protected:
    char* GetMemory(unsigned char, unsigned long size) override {
        m_in.assign(size, 0);
        return m_in.data();
    }
    void MessageRecieved(unsigned char, char*, unsigned long) override {}
    void DiscardMemory(unsigned char, char*, unsigned long) override {}

private:
    std::deque<std::vector<uint8_t>> m_out;
    std::vector<char> m_in;
};

void Drain(int fd) {
    char buf[4096];
    while (read(fd, buf, sizeof buf) > 0) {
    }
}

void NoReboot(bool) {}

// The same value, bit for bit: the data file keeps every digit of a real.
bool Same(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A data set loaded back holds the values that were saved: its texts, choices, times, reals and
// the values of its points as they were, and written again it is the file that was read.
void CheckSameValues(const CCollectedData& saved, const CCollectedData& loaded) {
    const SSampleInformation& a = saved.SampleInformation();
    const SSampleInformation& b = loaded.SampleInformation();
    qvxfuzz::Check(a.sSampleId == b.sSampleId && a.sGroupId == b.sGroupId,
                   "a saved data set loads another sample or group id");
    qvxfuzz::Check(a.eFreeSpace == b.eFreeSpace && a.ePoChoice == b.ePoChoice &&
                       a.iEvacuationTimeS == b.iEvacuationTimeS &&
                       a.eAnalysisMode == b.eAnalysisMode &&
                       a.iEquilibrationTimeS == b.iEquilibrationTimeS &&
                       a.iScanTimeMin == b.iScanTimeMin && a.iSetupGroup == b.iSetupGroup,
                   "a saved data set loads other analysis settings");
    qvxfuzz::Check(Same(a.dMassG, b.dMassG) && Same(a.dEmptyTubeMassG, b.dEmptyTubeMassG) &&
                       Same(a.dTubeAndSampleMassG, b.dTubeAndSampleMassG) &&
                       Same(a.dPoMmHg, b.dPoMmHg) &&
                       Same(a.dBathTemperatureK, b.dBathTemperatureK) &&
                       Same(a.dEvacuationRateMmHgPerMin, b.dEvacuationRateMmHgPerMin),
                   "a saved data set loads other masses, Po, bath temperature or evacuation rate");
    qvxfuzz::Check(Same(saved.FreeSpace(), loaded.FreeSpace()),
                   "a saved data set loads another free space");
    qvxfuzz::Check(saved.StartTime() == loaded.StartTime() && saved.Ended() == loaded.Ended(),
                   "a saved data set loads another start or end");
    qvxfuzz::Check(saved.NumberOfPoints() == loaded.NumberOfPoints(),
                   "a saved data set loads another number of points");
    for (size_t i = 0; i < saved.NumberOfPoints(); ++i) {
        const SDataPoint& p = saved.Points()[i];
        const SDataPoint& q = loaded.Points()[i];
        qvxfuzz::Check(
            p.ulElapsedMs == q.ulElapsedMs && p.ulAssignment == q.ulAssignment &&
                p.fDesorption == q.fDesorption && Same(p.dPressureMmHg, q.dPressureMmHg) &&
                Same(p.dQuantityCm3Stp, q.dQuantityCm3Stp) && Same(p.dPoMmHg, q.dPoMmHg) &&
                Same(p.dPortDifferential, q.dPortDifferential),
            "a saved data set loads a point with other values");
    }
    qvxfuzz::Check(loaded.FileText() == saved.FileText(),
                   "a saved data set loaded writes another file");
}

struct SServer {
    int keyPipe[2] = {-1, -1};
    int command[2] = {-1, -1};
    std::unique_ptr<STaskUIShared> shared = std::make_unique<STaskUIShared>();
    std::unique_ptr<SAMStatus> status[kModuleSlots];
    STaskUIData data[kModuleSlots];
    CPhysicalScreen screen{6, "/dev/null"};
    CPhysicalKeyPad keypad{screen, 6, "/dev/null"};
    CCommPhysicalLocal ctrlPhys, deskPhys;
    std::unique_ptr<CCommDataLink> ctrlLink, deskLink;
    std::unique_ptr<CCommStartupMass> startup;
    std::unique_ptr<CComInitBE> init;
    std::unique_ptr<CComManualBE> manual;
    std::unique_ptr<CComOperBE> oper;
    std::unique_ptr<CScrCommTransportMass> scripts;
    std::unique_ptr<CDesktopEnd> desk[5];
    // Slot 0's module process.
    std::unique_ptr<CAMControl> control;
    std::unique_ptr<CVirtualConsole> console;
    std::unique_ptr<CAnalyzer> analyzer;

    SServer() {
        qvx::board::SetClockScale(1000.0);
        qvx::board::SetRoot(qvxfuzz::CScratch::Get().Dir());
        if (pipe2(keyPipe, O_CLOEXEC | O_NONBLOCK) != 0 ||
            pipe2(command, O_CLOEXEC | O_NONBLOCK) != 0)
            qvxfuzz::Fail("pipe");
        for (auto& s : status) {
            s = std::make_unique<SAMStatus>();
            s->d.ulPresence = eAbsent;
        }
        status[0]->d.ulPresence = ePresent;
        std::memcpy(status[0]->d.szSerial, "1234", 4);
        for (int i = 0; i < kModuleSlots; ++i)
            data[i] = {shared.get(), keyPipe[1], status[i].get()};
        keypad.SetOutputPipe(0, keyPipe[1]);
        CCommPhysicalLocal::Join(ctrlPhys, deskPhys);
        ctrlLink = std::make_unique<CCommDataLink>(&ctrlPhys);
        deskLink = std::make_unique<CCommDataLink>(&deskPhys);
        // As the link process builds them: downloads disabled, restarts go nowhere here.
        startup = std::make_unique<CCommStartupMass>(ctrlLink.get(), false);
        startup->SetRebootHandler(NoReboot);
        init = std::make_unique<CComInitBE>(ctrlLink.get(), keypad, data, kModuleSlots);
        manual = std::make_unique<CComManualBE>(ctrlLink.get(), keypad, data, kModuleSlots);
        oper = std::make_unique<CComOperBE>(ctrlLink.get(), keypad, data, kModuleSlots);
        oper->SetLogMonitor(0, &shared->cModuleLog);
        scripts = std::make_unique<CScrCommTransportMass>(ctrlLink.get(), 4, shared->cScript,
                                                          char(129), keyPipe[1]);
        for (int c = 0; c < 5; ++c) desk[c] = std::make_unique<CDesktopEnd>(deskLink.get(), c);
        control = std::make_unique<CAMControl>(0, command[1], *status[0], *shared, false);
        console =
            std::make_unique<CVirtualConsole>(keyPipe[0], &shared->sScreen, nullptr, control.get());
        analyzer = std::make_unique<CAnalyzer>(nullptr, control.get(), &shared->sInfo, nullptr);
    }

    void Pump() {
        for (int i = 0; i < 64 && CCommPhysicalLocal::Pump(ctrlPhys, deskPhys) > 0; ++i) {
        }
    }

    // What the module process does with the requests waiting on its key pipe.
    void RunModule() {
        for (int i = 0; i < 64; ++i) {
            const int key = console->GetKey(0);
            if (key == KEY_NONE) break;
            if (key != Request::eStartAnalysis) continue;
            const std::vector<uint8_t>& bytes = console->GetFrontEndAnalysisParameters();
            SStartAnalysis record;
            std::string error;
            if (!SStartAnalysis::Parse(bytes.data(), bytes.size(), record, error)) continue;
            analyzer->SetFrontEndAnalysisParameters(record);
            CCollectedData& set = analyzer->CollectedData();
            set.SetStartOfAnalysis("1234");
            qvxfuzz::Check(analyzer->SaveData(true), "a taken start record could not be saved");
            CCollectedData back(set.Model(), set.Serial());
            qvxfuzz::Check(back.Load(), "a taken start record saved a data set that cannot load");
            CheckSameValues(set, back);
        }
        Drain(command[0]);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SServer* server = new SServer();
    qvxfuzz::CInput in(data, size);
    for (int i = 0; i < 16 && !in.Empty(); ++i) {
        const int channel = in.U8() % 5;
        const uint8_t id = in.U8();
        server->desk[channel]->Send(id, in.Piece());
        server->Pump();
        server->RunModule();
    }
    Drain(server->keyPipe[0]);
    return 0;
}
