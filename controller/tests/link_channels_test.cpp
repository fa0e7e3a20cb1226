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
#include <memory>
#include <thread>
#include <tuple>
#include <vector>

#include "controller/am_control.h"
#include "controller/cominitm.h"
#include "controller/comstrtm.h"
#include "controller/physicalkeypad.h"
#include "controller/physicalscreen.h"
#include "controller/wire_records.h"
#include "fakes.h"
#include "linklib/bytestream.h"
#include "linklib/comdtlnk.h"
#include "linklib/comlocal.h"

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

}  // namespace
