// The link process's channel ends in one process: a desktop-side transport on the other end of the
// in-process layer, slot 0's segments on the heap and its key pipe a real pipe, so that the bytes
// each request puts on the pipe and the replies built from the segments can be checked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <tuple>
#include <vector>

#include "controller/am_control.h"
#include "controller/analysis_setup.h"
#include "controller/bootctrl.h"
#include "controller/cominitm.h"
#include "controller/comstrtm.h"
#include "controller/named_values.h"
#include "controller/physicalkeypad.h"
#include "controller/physicalscreen.h"
#include "controller/scr6573m.h"
#include "controller/scrtrnsm.h"
#include "controller/wire_records.h"
#include "fakes.h"
#include "linklib/bytestream.h"
#include "linklib/comdtlnk.h"
#include "linklib/comlocal.h"
#include "linklib/tmtimer.h"
#include "platform/board/command_runner.h"
#include "platform/board/paths.h"
#include "scripted_module.h"

namespace {

using Bytes = std::vector<uint8_t>;

class CDesktopEnd : public CCommTransport {
public:
    CDesktopEnd(CCommDataLink* link, int channel) : CCommTransport(link, channel) {}
    std::vector<std::pair<uint8_t, Bytes>> received;
    void Send(uint8_t id, Bytes b) {
        m_out.push_back(std::move(b));
        SendMessage(id,
                    m_out.back().empty() ? nullptr : reinterpret_cast<char*>(m_out.back().data()),
                    m_out.back().size());
    }

protected:
    char* GetMemory(unsigned char, unsigned long size) override { return new char[size]; }
    void MessageRecieved(unsigned char id, char* data, unsigned long size) override {
        received.push_back({id, data ? Bytes(data, data + size) : Bytes()});
        delete[] data;
    }
    void DiscardMemory(unsigned char, char* data, unsigned long) override { delete[] data; }

private:
    std::deque<Bytes> m_out;
};

class LinkChannels : public ::testing::Test {
protected:
    LinkChannels() {
        EXPECT_EQ(pipe2(keyPipe, O_CLOEXEC | O_NONBLOCK), 0);
        shared = std::make_unique<STaskUIShared>();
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
    }
    ~LinkChannels() override {
        close(keyPipe[0]);
        close(keyPipe[1]);
    }
    void Pump() {
        for (int i = 0; i < 50 && CCommPhysicalLocal::Pump(ctrlPhys, deskPhys) > 0; ++i) {
        }
    }
    // Sends a request and returns the replies that came back for it.
    std::vector<std::pair<uint8_t, Bytes>> Ask(CDesktopEnd& end, uint8_t id, Bytes payload = {}) {
        size_t before = end.received.size();
        end.Send(id, std::move(payload));
        Pump();
        return {end.received.begin() + static_cast<long>(before), end.received.end()};
    }
    Bytes PipeBytes() {
        Bytes out;
        uint8_t buf[65536];
        ssize_t n;
        while ((n = read(keyPipe[0], buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
        return out;
    }

    CTempRoot root;
    int keyPipe[2] = {-1, -1};
    std::unique_ptr<STaskUIShared> shared;
    std::unique_ptr<SAMStatus> status[kModuleSlots];
    STaskUIData data[kModuleSlots];
    CPhysicalScreen screen{6};
    CPhysicalKeyPad keypad{screen, 6};
    CCommPhysicalLocal ctrlPhys, deskPhys;
    CCommDataLink ctrlLink{&ctrlPhys}, deskLink{&deskPhys};
    CComInitBE init{&ctrlLink, keypad, data, kModuleSlots};
    CComManualBE manual{&ctrlLink, keypad, data, kModuleSlots};
    CComOperBE oper{&ctrlLink, keypad, data, kModuleSlots};
    CDesktopEnd deskInit{&deskLink, 1}, deskManual{&deskLink, 2}, deskOper{&deskLink, 3};
};

TEST_F(LinkChannels, OperationRequestsBecomeRequestCodesAndKeysOnSlotZerosPipe) {
    struct SCase {
        uint8_t id;
        Bytes payload;
        Bytes pipe;  // what slot 0's key pipe receives
    } cases[] = {
        {2, {}, {13}},
        {9, {}, {13}},
        {3, {}, {27, 13}},
        {10, {1, 0, 0, 0}, {14, 13}},
        {10, {0, 0, 0, 0}, {13}},
        {6, {1, 0, 0, 0}, {131, 1, 0, 0, 0}},
        {12, {}, {135}},
        {16, {}, {132}},
        {6, {1, 0, 0}, {}},  // wrong size: dropped
        {40, {}, {}},        // beyond the table: ignored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.id));
        auto replies = Ask(deskOper, c.id, c.payload);
        EXPECT_TRUE(replies.empty());
        EXPECT_EQ(PipeBytes(), c.pipe);
    }
    Bytes start(8128, 0x42);
    Ask(deskOper, 5, Bytes(8127, 0));
    EXPECT_TRUE(PipeBytes().empty());
    Ask(deskOper, 5, start);
    Bytes got = PipeBytes();
    ASSERT_EQ(got.size(), 8129u);
    EXPECT_EQ(got[0], 128);
    EXPECT_EQ(shared->sInfo.ulCurrentOperation, 3404u);
}

// Valve numbers outside the valve enumeration never reach the module's pipe.
TEST_F(LinkChannels, ManualValveRequestsNamingNoValveAreRefused) {
    struct SCase {
        uint8_t id;
        uint32_t valve;
        bool forwarded;
    } cases[] = {{1, 9, true}, {1, 10, false}, {2, 0xFFFFFFFFu, false},
                 {3, 7, true}, {3, 16, false}, {2, 0x80000000u, false},
                 {1, 0, true}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + std::to_string(c.valve));
        Bytes payload(8, 0);
        WireRecords::PutU32(payload.data(), 0, c.valve);
        WireRecords::PutU32(payload.data(), 4, 1);
        Ask(deskManual, c.id, payload);
        Bytes got = PipeBytes();
        EXPECT_EQ(!got.empty(), c.forwarded);
        if (c.forwarded && got.size() >= 6) {
            EXPECT_EQ(got[0], 130);
            EXPECT_EQ(WireRecords::GetU32(got.data(), 2), c.valve);
        }
    }
}

TEST_F(LinkChannels, OperationStatusFollowsTheRunTheCancelAndTheAcknowledgement) {
    auto state = [&] {
        auto r = Ask(deskOper, 0);
        EXPECT_EQ(r.size(), 1u);
        return r.empty() ? Bytes() : r[0].second;
    };
    // Idle and acknowledged.
    EXPECT_EQ(WireRecords::GetU32(state().data(), 8), 0u);
    Ask(deskOper, 6, {0, 0, 0, 0});  // Po started
    EXPECT_EQ(WireRecords::GetU32(state().data(), 8), 1u);
    EXPECT_EQ(WireRecords::GetU32(state().data(), 24), 0u) << "the link's own operation";
    Ask(deskOper, 3);  // cancel; then the module goes idle
    shared->sInfo.ulCurrentOperation = kOperationIdle;
    EXPECT_EQ(WireRecords::GetU32(state().data(), 8), 3u);
    EXPECT_EQ(WireRecords::GetU32(state().data(), 8), 3u);
    // The module had stored a Po; acknowledged, the shared state is cleared (Po back to 760).
    WireRecords::PutU32(shared->sInfo.abOperationState, 92, 0x42C80000);  // 100.0
    Ask(deskOper, 4);
    Bytes s = state();
    EXPECT_EQ(WireRecords::GetU32(s.data(), 8), 0u);
    EXPECT_FLOAT_EQ(WireRecords::GetF32(s.data(), 92), 760.0f);
    EXPECT_FLOAT_EQ(WireRecords::GetF32(shared->sInfo.abOperationState, 92), 760.0f);
    // Reply sizes of the data requests.
    for (auto [id, reply, size] : {std::tuple{17, 102, 168}, std::tuple{18, 103, 32012},
                                   std::tuple{19, 104, 8}, std::tuple{20, 105, 4}}) {
        auto r = Ask(deskOper, static_cast<uint8_t>(id));
        ASSERT_EQ(r.size(), 1u) << id;
        EXPECT_EQ(r[0].first, reply);
        EXPECT_EQ(r[0].second.size(), static_cast<size_t>(size));
    }
}

// An operation the module runs without the link having started it (begun at the front panel, or
// before the desktop program linked) reads as running, with the module's own stage, and never
// as idle; when the module goes back to idle the record does too.
TEST_F(LinkChannels, AnOperationBegunAtThePanelReadsAsRunning) {
    auto state = [&] {
        auto r = Ask(deskOper, 0);
        EXPECT_EQ(r.size(), 1u);
        return r.empty() ? Bytes(100, 0) : r[0].second;
    };
    shared->sInfo.ulCurrentOperation = 3404;                              // the module's analysis
    WireRecords::PutU32(shared->sInfo.abOperationState, 32, 2);           // stage: analysis
    WireRecords::PutU32(shared->sInfo.abOperationState, 64, 0x00060003);  // point 3 of 6
    for (int poll = 0; poll < 2; ++poll) {
        const Bytes s = state();
        EXPECT_EQ(WireRecords::GetU32(s.data(), 8), 1u) << "poll " << poll;
        EXPECT_EQ(WireRecords::GetU32(s.data(), 32), 2u) << "poll " << poll;
        EXPECT_EQ(WireRecords::GetU32(s.data(), 64), 0x00060003u) << "poll " << poll;
        // Named for the desktop program, which did not start it.
        EXPECT_EQ(WireRecords::GetU32(s.data(), 24), 3404u) << "poll " << poll;
    }
    shared->sInfo.ulCurrentOperation = kOperationIdle;  // the run ends at the panel
    const Bytes s = state();
    EXPECT_EQ(WireRecords::GetU32(s.data(), 8), 0u);
    EXPECT_EQ(WireRecords::GetU32(s.data(), 32), 0u);
    EXPECT_EQ(WireRecords::GetU32(s.data(), 24), 0u);
    // An operation the link started and the desktop program acknowledged before the module went
    // idle is the link's own: it reads as done, as before.
    Ask(deskOper, 6, {0, 0, 0, 0});  // Po started
    EXPECT_EQ(WireRecords::GetU32(state().data(), 8), 1u);
    EXPECT_EQ(WireRecords::GetU32(state().data(), 24), 0u) << "the link's own operation";
    Ask(deskOper, 4);
    EXPECT_EQ(WireRecords::GetU32(state().data(), 8), 0u);
    // Once the module is idle again, a panel operation reads as running once more.
    shared->sInfo.ulCurrentOperation = kOperationIdle;
    state();
    shared->sInfo.ulCurrentOperation = 3403;
    EXPECT_EQ(WireRecords::GetU32(state().data(), 8), 1u);
}

// A start that cannot reach the module (its process not up yet) leaves the module's operation as
// it was and reads as cancelled until the desktop program acknowledges it: never as a run that
// started and waits for ever.
TEST_F(LinkChannels, AStartTheModuleNeverGetsEndsAsCancelled) {
    auto status = [&] {
        auto r = Ask(deskOper, 0);
        EXPECT_EQ(r.size(), 1u);
        return r.empty() ? 0xFFFFu : WireRecords::GetU32(r[0].second.data(), 8);
    };
    keypad.SetOutputPipe(0, 0);  // slot 0's pipe not known yet
    Ask(deskOper, 5, Bytes(8128, 0));
    EXPECT_EQ(shared->sInfo.ulCurrentOperation, static_cast<uint32_t>(kOperationIdle));
    EXPECT_EQ(status(), 3u);
    EXPECT_EQ(status(), 3u);
    Ask(deskOper, 4);  // acknowledged
    EXPECT_EQ(status(), 0u);
    // With the pipe there the same start runs.
    keypad.SetOutputPipe(0, keyPipe[1]);
    Ask(deskOper, 5, Bytes(8128, 0));
    EXPECT_EQ(PipeBytes().size(), 8129u);
    EXPECT_EQ(status(), 1u);
}

// A module that does not answer its chain: the operation state says so (byte 98, bit 0), every
// start asked meanwhile is refused without reaching the module and reads as cancelled, and the
// flag goes once the module answers again.
TEST_F(LinkChannels, AModuleThatDoesNotAnswerIsSaidAndItsStartsAreRefused) {
    auto state = [&] {
        auto r = Ask(deskOper, 0);
        EXPECT_EQ(r.size(), 1u);
        return r.empty() ? Bytes(100, 0xFF) : r[0].second;
    };
    status[0]->d.ulSilent = 1;
    EXPECT_EQ(WireRecords::GetU16(state().data(), 98), 1u);
    struct {
        uint8_t request;
        Bytes body;
    } const starts[] = {{5, Bytes(8128, 0)},
                        {6, Bytes(4, 0)},
                        {7, Bytes(12, 0)},
                        {8, Bytes(16, 0)},
                        {12, {}},
                        {13, {}},
                        {14, {}},
                        {15, Bytes(8, 0)}};
    for (const auto& start : starts) {
        SCOPED_TRACE(static_cast<int>(start.request));
        Ask(deskOper, start.request, start.body);
        EXPECT_TRUE(PipeBytes().empty()) << "the request reached the module";
        EXPECT_EQ(shared->sInfo.ulCurrentOperation, static_cast<uint32_t>(kOperationIdle));
        EXPECT_EQ(WireRecords::GetU32(state().data(), 8), 3u);
        Ask(deskOper, 4);  // acknowledged
        EXPECT_EQ(WireRecords::GetU32(state().data(), 8), 0u);
    }
    status[0]->d.ulSilent = 0;
    EXPECT_EQ(WireRecords::GetU16(state().data(), 98), 0u);
    Ask(deskOper, 5, Bytes(8128, 0));
    EXPECT_EQ(PipeBytes().size(), 8129u);
}

// The module's records go out as they lie in the module block; in the operation state the link
// fills only the log numbers, the status, the elapsed minutes and the module flags.
TEST_F(LinkChannels, ModuleRecordsGoOutByteForByte) {
    auto pattern = [](uint8_t* at, size_t n, uint8_t seed) {
        for (size_t i = 0; i < n; ++i) at[i] = static_cast<uint8_t>(seed + 7 * i);
    };
    SSharedAnalysisInfo& info = shared->sInfo;
    Ask(deskOper, 6, {0, 0, 0, 0});  // a Po measurement runs
    pattern(info.abOperationState, 100, 1);
    pattern(info.abAnalysisData, 32012, 2);
    pattern(info.abFreespace, 8, 3);
    pattern(info.abVolumeCal, 168, 4);
    const Bytes state(info.abOperationState, info.abOperationState + 100);
    oper.SetLogMonitor(0, &shared->cModuleLog);
    for (uint16_t i = 0; i < 3; ++i) shared->cModuleLog.AddLog(20, 7, 0, 0, nullptr, 0);
    shared->cModuleLog.ClearAllMessages();
    shared->cModuleLog.AddLog(20, 7, 0, 0, nullptr, 0);

    auto r = Ask(deskOper, 0);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].first, 100);
    const Bytes& got = r[0].second;
    ASSERT_EQ(got.size(), 100u);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 8), Bytes({3, 0, 0, 0, 4, 0, 0, 0}));
    EXPECT_EQ(WireRecords::GetU32(got.data(), 8), 1u);  // running
    EXPECT_EQ(WireRecords::GetU32(got.data(), 60), 0u);
    for (size_t i = 12; i < 98; ++i) {
        if (i >= 60 && i < 64) continue;  // the elapsed minutes
        EXPECT_EQ(got[i], state[i]) << i;
    }
    EXPECT_EQ(WireRecords::GetU16(got.data(), 98), 0u) << "the module answers";
    struct {
        uint8_t request, reply;
        const uint8_t* record;
        size_t size;
    } records[] = {{17, 102, info.abVolumeCal, 168},
                   {18, 103, info.abAnalysisData, 32012},
                   {19, 104, info.abFreespace, 8}};
    for (const auto& c : records) {
        const Bytes expected(c.record, c.record + c.size);
        auto rr = Ask(deskOper, c.request);
        ASSERT_EQ(rr.size(), 1u) << int(c.request);
        EXPECT_EQ(rr[0].first, c.reply);
        EXPECT_EQ(rr[0].second, expected) << int(c.request);
    }
    // The volume calibration's reply clears the new-data flag, and only it.
    EXPECT_EQ(WireRecords::GetU32(info.abOperationState, 68), 0u);
    EXPECT_EQ(info.abOperationState[72], state[72]);
}

TEST_F(LinkChannels, LogRequestAnswersFromTheModuleLogThenClearsTheMessages) {
    EXPECT_TRUE(Ask(deskOper, 1, {0, 0}).empty());  // no log monitor yet: no reply
    oper.SetLogMonitor(0, &shared->cModuleLog);
    uint32_t v = 0;
    shared->cModuleLog.AddLog(20, 7, 0, 0, &v, 0);
    auto r = Ask(deskOper, 1, {0, 0});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].first, 101);
    EXPECT_EQ(r[0].second.size(), 16u);
    EXPECT_EQ(PipeBytes(), Bytes({145}));
    auto op = Ask(deskOper, 0);
    ASSERT_EQ(op.size(), 1u);
    EXPECT_EQ(WireRecords::GetU32(op[0].second.data(), 4), 1u);  // next log number
}

// A failed calibration's log code reaches the desktop program: the analyzer's log handler writes
// it into slot 0's script log, which the script channel's log request reads.
TEST_F(LinkChannels, FailedCalibrationCodeIsReadThroughTheScriptChannel) {
    qvx::board::SetRoot(root.Dir());
    qvx::board::SetCommandMode(qvx::board::CommandMode::Record);
    CManualClock clock;
    CTimeScopedClock scoped{clock};
    struct CRejectingModule : CScriptedModule {
        int ScaleTransducers(const std::vector<bool>&, double) override { return 0; }
    } module;
    CFakeConsoleBase base;
    CControllerConsole console{&base};
    CFrontEndLogHandler log(shared->cScript);
    CScrCommTransportMass scripts(&ctrlLink, 4, shared->cScript, char(129), keyPipe[1]);
    CDesktopEnd deskScript(&deskLink, 4);
    {
        CAnalyzer analyzer(&console, &module, &shared->sInfo, &log);
        CComOperTypes::SScalePressure scale;
        scale.ulSample = 1;
        scale.fPressureMmHg = 760.0f;
        analyzer.StartFrontEndScaleTransducersCal(scale);  // the module rejects the scale
    }
    qvx::board::SetRoot("/");

    auto r = Ask(deskScript, CScrCommTransportMass::eReqLog, {0, 0});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].first, CScrCommTransportMass::eRepLog);
    const Bytes& e = r[0].second;
    ASSERT_EQ(e.size(), 16u) << "one entry without values";
    EXPECT_EQ(WireRecords::GetU16(e.data(), 0), 16u);  // length
    EXPECT_EQ(WireRecords::GetU32(e.data(), 4), 0u);   // time: the sequences' entries carry 0
    EXPECT_EQ(WireRecords::GetU16(e.data(), 8), uint16_t(eLogScaleFailed));
    EXPECT_EQ(WireRecords::GetU16(e.data(), 10), 7u);  // kind: a message of the sequences
    EXPECT_EQ(WireRecords::GetU16(e.data(), 12), 0u);  // flag

    // Clearing the front-end messages empties the script log for good.
    log.ClearMessages();
    r = Ask(deskScript, CScrCommTransportMass::eReqLog, {0, 0});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r[0].second.empty());
}

// Recorded blocks through the script channel: request 2 answers with reply 13, the block as it
// lies in slot 0's tables; the status record reports the table's blocks and points.
TEST_F(LinkChannels, RecordedBlocksAreReadThroughTheScriptChannel) {
    CScrCommTransportMass scripts(&ctrlLink, 4, shared->cScript, char(129), keyPipe[1]);
    CDesktopEnd deskScript(&deskLink, 4);
    CScrRecData& data = shared->cScript.RecData();
    data.Start();
    data.SetNumTables(1);
    data.SetupTable(0, 2);
    // 100 points of two signals: 84 fill the first block, 16 go into the second.
    for (int i = 0; i < 100; ++i) {
        char* point = data.GetNextPoint(0);
        qvx::CByteWriter::Encode(static_cast<float>(i), reinterpret_cast<uint8_t*>(point + 4));
        qvx::CByteWriter::Encode(static_cast<float>(-i), reinterpret_cast<uint8_t*>(point + 8));
        data.StoreNextPoint(0);
    }
    auto status = Ask(deskScript, CScrCommTransportMass::eReqStatus);
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].first, CScrCommTransportMass::eRepStatus);
    const Bytes& st = status[0].second;
    ASSERT_EQ(st.size(), 28u + 8u);
    EXPECT_EQ(WireRecords::GetU16(st.data(), 26), 1u);   // tables
    EXPECT_EQ(WireRecords::GetU16(st.data(), 28), 0u);   // oldest block
    EXPECT_EQ(WireRecords::GetU16(st.data(), 30), 1u);   // newest block
    EXPECT_EQ(WireRecords::GetU16(st.data(), 32), 16u);  // points in the newest
    EXPECT_EQ(WireRecords::GetU16(st.data(), 34), 0u);

    struct {
        uint16_t block;
        uint16_t closed, points, first;
    } cases[] = {{0, 1, 84, 0}, {1, 0, 16, 84}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block);
        auto r = Ask(deskScript, CScrCommTransportMass::eReqTableBlock,
                     {0, 0, static_cast<uint8_t>(c.block), 0});
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].first, CScrCommTransportMass::eRepTableBlock);
        const Bytes& b = r[0].second;
        ASSERT_EQ(b.size(), 12u + 12u * c.points);
        EXPECT_EQ(WireRecords::GetU16(b.data(), 0), 0u);  // table
        EXPECT_EQ(WireRecords::GetU16(b.data(), 2), 2u);  // signals
        EXPECT_EQ(WireRecords::GetU16(b.data(), 4), c.closed);
        EXPECT_EQ(WireRecords::GetU16(b.data(), 6), c.block);
        EXPECT_EQ(WireRecords::GetU16(b.data(), 8), c.points);
        for (uint16_t i = 0; i < c.points; ++i) {
            EXPECT_EQ(WireRecords::GetF32(b.data(), 12 + 12u * i + 4), float(c.first + i));
            EXPECT_EQ(WireRecords::GetF32(b.data(), 12 + 12u * i + 8), -float(c.first + i));
        }
    }
    // A table that does not exist: what the set gives for it; a request of the wrong size: none.
    char* copy = nullptr;
    const uint16_t n = data.CopyBlock(5, 0, &copy);
    const Bytes expected = copy ? Bytes(copy, copy + n) : Bytes();
    delete[] copy;
    auto r = Ask(deskScript, CScrCommTransportMass::eReqTableBlock, {5, 0, 0, 0});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].second, expected);
    EXPECT_TRUE(Ask(deskScript, CScrCommTransportMass::eReqTableBlock, {0, 0, 0}).empty());
}

TEST_F(LinkChannels, FullStatusWaitsForAPendingPressureReference) {
    Ask(deskManual, 10);
    Bytes pipe = PipeBytes();
    ASSERT_FALSE(pipe.empty());
    EXPECT_EQ(pipe[0], 130);
    EXPECT_TRUE(Ask(deskManual, 0).empty()) << "full status answered before the reference";
    size_t before = deskManual.received.size();
    manual.UploadPressureReference(-1.0f);
    Pump();
    ASSERT_EQ(deskManual.received.size(), before + 2);
    EXPECT_EQ(deskManual.received[before].first, 101);
    EXPECT_FLOAT_EQ(qvx::CByteReader(deskManual.received[before].second).GetF32(), -1.0f);
    EXPECT_EQ(deskManual.received[before + 1].first, 100);
    EXPECT_EQ(deskManual.received[before + 1].second.size(), 116u);
}

TEST_F(LinkChannels, CalibrationIsReadAndResetUnderTheStatusSemaphore) {
    // While another process holds slot 0's status, the reset waits for it.
    ASSERT_TRUE(status[0]->cSemaphore.Obtain());
    status[0]->d.sCalibration.lSampleZero = 1;
    std::atomic<bool> released{false};
    std::thread holder([&] {
        // Held a while after the request has gone in: a link that honours the semaphore waits.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        released = true;
        status[0]->cSemaphore.Release();
    });
    auto r = Ask(deskInit, 4);
    EXPECT_TRUE(released.load()) << "the calibration was touched while the status was held";
    holder.join();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].first, 101);
    EXPECT_EQ(static_cast<int32_t>(WireRecords::GetU32(r[0].second.data(), 64)), 887000);
    EXPECT_EQ(status[0]->d.sCalibration.lSampleZero, 887000);
    EXPECT_EQ(PipeBytes(), Bytes({140}));
}

TEST_F(LinkChannels, CalibrationSentIsForwardedAsTheModulesTwoRecords) {
    SCalibrationARM c;
    c.lSampleZero = 880123;
    SReferenceCalibration ref;
    ref.alZero[1] = 77;
    Bytes rec = WireRecords::BuildCalibration("x", "p", c, ref);
    Ask(deskInit, 1, Bytes(rec.begin(), rec.end() - 1));  // 191 bytes: dropped
    EXPECT_TRUE(PipeBytes().empty());
    Ask(deskInit, 1, rec);
    Bytes pipe = PipeBytes();
    ASSERT_EQ(pipe.size(), 1u + 144u + 1u + 32u);
    EXPECT_EQ(pipe[0], 142);
    SCalibrationARM back;
    ASSERT_TRUE(back.FromBytes(pipe.data() + 1, 144));
    EXPECT_EQ(back.lSampleZero, 880123);
    EXPECT_EQ(pipe[145], 143);
    SReferenceCalibration refBack;
    ASSERT_TRUE(refBack.FromBytes(pipe.data() + 146, 32));
    EXPECT_EQ(refBack.alZero[1], 77);
}

TEST_F(LinkChannels, InitConfigurationIsNotReadyWhileASlotIsUnknown) {
    status[1]->d.ulPresence = ePresenceUnknown;
    auto r = Ask(deskInit, 0);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].second, Bytes(100, 0));
    status[1]->d.ulPresence = eAbsent;
    r = Ask(deskInit, 0);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(WireRecords::GetU32(r[0].second.data(), 0), 1u);
}

// ---- application downloads ------------------------------------------------------------------

class LinkDownload : public LinkChannels {
protected:
    LinkDownload() {
        qvx::board::SetRoot(root.Dir());
        qvx::board::MakeParentDirs(CBootControl::AppFilename());
        std::ofstream(root.Path(CBootControl::AppFilename()), std::ios::binary) << "old image";
        CBootControl::ResetCaches();
    }
    ~LinkDownload() override {
        CBootControl::ResetCaches();
        qvx::board::SetRoot("/");
    }
    // An image of `size` bytes whose offset word at 8 points at its version text at 256.
    static Bytes Image(size_t size, const char* version = "6573 V5.04 Jan  9 2026") {
        Bytes b(size);
        for (size_t i = 0; i < size; ++i) b[i] = uint8_t(i * 7 + (i >> 9));
        qvx::CByteWriter::Encode(uint32_t(CCommStartupMass::kVersionOffsetBase + 256), &b[8]);
        std::memset(&b[256], 0, 32);
        std::memcpy(&b[256], version, std::strlen(version));
        return b;
    }
    static Bytes Offer(uint8_t kind, uint32_t size) {
        Bytes b(5);
        b[0] = kind;
        qvx::CByteWriter::Encode(size, &b[1]);
        return b;
    }
    std::string AppImage() const {
        std::ifstream in(root.Path(CBootControl::AppFilename()), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    bool TempExists() const {
        return access(root.Path(CCommStartupMass::DownloadPath()).c_str(), F_OK) == 0;
    }
    // Offers the image and sends every piece asked for; `cut` changes the piece at that
    // position (shortened by one byte). Returns the final status, or -1 without one.
    int Download(const Bytes& image, long cut = -1) {
        auto r = Ask(desk, CCommStartupMass::eReqDownloadOffer, Offer(1, uint32_t(image.size())));
        for (int guard = 0; guard < 1000; ++guard) {
            if (r.size() != 1) return -1;
            if (r[0].first == CCommStartupMass::eRepDownloadStatus)
                return r[0].second.size() == 1 ? r[0].second[0] : -1;
            EXPECT_EQ(r[0].first, CCommStartupMass::eRepDownloadNext);
            EXPECT_EQ(r[0].second.size(), 8u);
            const uint32_t at = WireRecords::GetU32(r[0].second.data(), 0);
            uint32_t n = WireRecords::GetU32(r[0].second.data(), 4);
            EXPECT_LE(n, CCommStartupMass::kComBlockSize);
            if (long(at) == cut) --n;
            r = Ask(desk, CCommStartupMass::eReqDownloadChunk,
                    Bytes(image.begin() + at, image.begin() + at + n));
        }
        return -1;
    }

    CCommStartupMass startup{&ctrlLink, true};
    CDesktopEnd desk{&deskLink, 0};
};

TEST_F(LinkDownload, WholeCheckedImageReplacesTheApplicationInOneStep) {
    const Bytes image = Image(70000);  // two full pieces and a short last one
    EXPECT_EQ(Download(image), CCommStartupMass::kDownloadAccepted);
    EXPECT_EQ(AppImage(), std::string(image.begin(), image.end()));
    EXPECT_FALSE(TempExists());
    EXPECT_EQ(CBootControl::GetAppCRC(),
              CCommCRC()(reinterpret_cast<const char*>(image.data()), unsigned(image.size()), 0))
        << "the query reports the new image's CRC";
    auto q = Ask(desk, CCommStartupMass::eReqQuery);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(WireRecords::GetU32(q[0].second.data(), 4), 0u) << "downloads taken";
}

TEST_F(LinkDownload, RefusedOffersAndBrokenDownloadsLeaveTheImageAlone) {
    struct Case {
        const char* what;
        Bytes offer;
    };
    const Case offers[] = {
        {"kind 0", Offer(0, 1000)},
        {"unknown kind", Offer(2, 1000)},
        {"empty image", Offer(1, 0)},
        {"image too large", Offer(1, CCommStartupMass::kMaxImageSize + 1)},
    };
    for (const Case& c : offers) {
        auto r = Ask(desk, CCommStartupMass::eReqDownloadOffer, c.offer);
        ASSERT_EQ(r.size(), 1u) << c.what;
        EXPECT_EQ(r[0].first, CCommStartupMass::eRepDownloadStatus) << c.what;
        EXPECT_EQ(r[0].second, Bytes({CCommStartupMass::kDownloadRefused})) << c.what;
        EXPECT_FALSE(startup.IsDownloadRunning()) << c.what;
    }
    // Images that arrive whole but are no application image, or arrive out of step.
    struct Broken {
        const char* what;
        Bytes image;
        long cut;
    };
    Bytes noWord = Image(5000);
    std::memset(&noWord[8], 0, 4);
    Bytes pastEnd = Image(5000);
    qvx::CByteWriter::Encode(uint32_t(CCommStartupMass::kVersionOffsetBase + 4990), &pastEnd[8]);
    Bytes unterminated = Image(5000);
    std::memset(&unterminated[256], 'A', 32);
    const Broken broken[] = {
        {"no version offset", noWord, -1},
        {"version text past the end", pastEnd, -1},
        {"version text without its NUL", unterminated, -1},
        {"empty version text", Image(5000, ""), -1},
        {"short piece", Image(70000), 32768},
    };
    for (const Broken& b : broken) {
        EXPECT_EQ(Download(b.image, b.cut), CCommStartupMass::kDownloadRefused) << b.what;
        EXPECT_EQ(AppImage(), "old image") << b.what;
        EXPECT_FALSE(TempExists()) << b.what;
    }
}

TEST_F(LinkDownload, LinkResetDropsTheDownloadWithItsFile) {
    const Bytes image = Image(70000);
    auto r = Ask(desk, CCommStartupMass::eReqDownloadOffer, Offer(1, 70000));
    ASSERT_EQ(r.size(), 1u);
    ASSERT_EQ(r[0].first, CCommStartupMass::eRepDownloadNext);
    EXPECT_TRUE(
        Ask(desk, CCommStartupMass::eReqDownloadChunk, Bytes(image.begin(), image.begin() + 32768))
            .size() == 1);
    EXPECT_TRUE(TempExists());
    ctrlLink.Reset(true);
    EXPECT_FALSE(startup.IsDownloadRunning());
    EXPECT_FALSE(TempExists());
    EXPECT_EQ(AppImage(), "old image");
}

TEST_F(LinkChannels, ApplicationControllerRefusesEveryOffer) {
    CCommStartupMass startup{&ctrlLink, false};
    CDesktopEnd desk{&deskLink, 0};
    qvx::board::SetRoot(root.Dir());
    Bytes offer(5);
    offer[0] = 1;
    qvx::CByteWriter::Encode(uint32_t(1000), &offer[1]);
    auto r = Ask(desk, CCommStartupMass::eReqDownloadOffer, offer);
    qvx::board::SetRoot("/");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].second, Bytes({CCommStartupMass::kDownloadRefused}));
    EXPECT_TRUE(Ask(desk, CCommStartupMass::eReqDownloadChunk, Bytes(1000)).empty());
}

}  // namespace

// A run the desktop program started and had not yet sent back to idle when the controller was
// started again: the restarted link reports it from the module's data set (finished, or cut off
// when the data set says so or never ended), with its points and free space, until the desktop
// program sends it back to idle. A restart after that reports nothing of it.
TEST_F(LinkChannels, ADesktopRunNotYetTakenIsReportedFromItsDataSetAfterARestart) {
    struct SCase {
        const char* name;
        bool ended;
        int cutOff;
        bool damaged;  // the run's file does not read (an older run's file is there too)
        uint32_t status;
        uint16_t points;
    } cases[] = {
        {"finished", true, 0, false, 2, 3},
        {"cut off by a failure", true, 16, false, 3, 3},
        {"never ended (power failure)", false, 0, false, 3, 3},
        {"its data set does not read", true, 0, true, 3, 0},
    };
    const std::string model = NNamedValues::ModelNumber(NNamedValues::kCurrentLanguage);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ask(deskOper, 5, Bytes(8128, 0));
        PipeBytes();
        shared->sInfo.ulCurrentOperation = kOperationIdle;
        {
            CCollectedData d(model, "1234");
            d.SetStartOfAnalysis("1234");
            for (int i = 0; i < 3; ++i) {
                SDataPoint p;
                p.dPressureMmHg = 100.0 * (i + 1);
                p.dQuantityCm3Stp = 10.0 * (i + 1);
                p.dPoMmHg = 760.0;
                p.ulElapsedMs = 120000u * static_cast<uint32_t>(i + 1);
                p.fDesorption = i == 2;
                d.AddDataPoint(p);
            }
            d.SetFreeSpace(0.05);
            if (c.ended) d.SetEndOfAnalysis(c.cutOff);
            ASSERT_TRUE(d.Save(true));
            if (c.damaged) {
                CCollectedData run(model, "1234");
                run.SetStartOfAnalysis("1234");
                ASSERT_TRUE(run.Save(true));
                std::ofstream(run.FilePath(), std::ios::trunc) << "Collected Data Version 4\nx\n";
            }
        }

        // The restarted link: a fresh channel (and module block) over the same storage.
        auto restartedShared = std::make_unique<STaskUIShared>();
        STaskUIData restartedData[kModuleSlots];
        for (int i = 0; i < kModuleSlots; ++i)
            restartedData[i] = {restartedShared.get(), keyPipe[1], status[i].get()};
        CCommPhysicalLocal a, b;
        CCommDataLink la{&a}, lb{&b};
        CComOperBE restarted{&la, keypad, restartedData, kModuleSlots};
        CDesktopEnd desk{&lb, 3};
        CCommPhysicalLocal::Join(a, b);
        auto ask = [&](uint8_t id) {
            const size_t before = desk.received.size();
            desk.Send(id, {});
            for (int i = 0; i < 50 && CCommPhysicalLocal::Pump(a, b) > 0; ++i) {
            }
            return desk.received.size() > before ? desk.received.back().second : Bytes();
        };
        Bytes state = ask(0);
        ASSERT_EQ(state.size(), 100u);
        EXPECT_EQ(WireRecords::GetU32(state.data(), 8), c.status);
        EXPECT_EQ(WireRecords::GetU16(state.data(), 12), c.points) << "the points measured";
        EXPECT_EQ(WireRecords::GetU16(ask(0).data(), 12), c.points) << "asked again";
        if (c.points == 0) {
            ask(4);
            continue;
        }
        EXPECT_NE(WireRecords::GetU32(state.data(), 28), 0u) << "the free space is known";
        Bytes block = ask(18);
        ASSERT_EQ(block.size(), 32012u);
        EXPECT_EQ(WireRecords::GetU16(block.data(), 8), 3u);
        EXPECT_EQ(WireRecords::GetU16(block.data(), 10), 1u) << "one desorption point";
        EXPECT_FLOAT_EQ(WireRecords::GetF32(block.data(), 12 + 4 * 1), 200.0f);
        EXPECT_FLOAT_EQ(WireRecords::GetF32(block.data(), 8012 + 4 * 2), 30.0f);
        EXPECT_EQ(WireRecords::GetU16(block.data(), 16012 + 2 * 2), 6u) << "minutes";
        EXPECT_FLOAT_EQ(WireRecords::GetF32(block.data(), 24012), 760.0f);
        Bytes freeSpace = ask(19);
        ASSERT_EQ(freeSpace.size(), 8u);
        EXPECT_FLOAT_EQ(WireRecords::GetF32(freeSpace.data(), 4), 0.05f);

        // Taken: idle from now on, also after another restart.
        ask(4);
        EXPECT_EQ(WireRecords::GetU32(ask(0).data(), 8), 0u);
        auto againShared = std::make_unique<STaskUIShared>();
        STaskUIData againData[kModuleSlots];
        for (int i = 0; i < kModuleSlots; ++i)
            againData[i] = {againShared.get(), keyPipe[1], status[i].get()};
        CComOperBE again{&la, keypad, againData, kModuleSlots};
        uint8_t record[SSharedAnalysisInfo::kOperationStateSize];
        again.UpdateOperationState(record);
        EXPECT_EQ(WireRecords::GetU32(record, 8), 0u);
        EXPECT_EQ(WireRecords::GetU16(record, 12), 0u);
    }
}
