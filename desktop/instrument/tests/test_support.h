// Shared fixtures of the instrument tests: the Qt application, the link clock that tests move by
// hand, waiting on socket traffic, and a fake controller built from linklib's own ends.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QUdpSocket>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "linklib/bytestream.h"
#include "linklib/comdtlnk.h"
#include "linklib/comtrns.h"
#include "linklib/demo/demo_tcp.h"
#include "linklib/tm1shot.h"
#include "linklib/tmtimer.h"

namespace instrtest {

QCoreApplication& TestApp();

// Runs the Qt event loop until `done` answers true or `maxMs` of real time passed (socket
// traffic only: no timer of the link waits on real time).
bool WaitFor(const std::function<bool()>& done, int maxMs = 3000);
// Lets queued socket events run for a short while.
void Settle(int ms = 30);

// The link clock, moved by hand.
class LinkClock {
public:
    LinkClock() : m_Scoped(m_Clock) {}
    void Advance(uint32_t ms) {
        // In 100 ms steps, like the program's tick.
        while (ms > 0) {
            const uint32_t step = ms < 100 ? ms : 100;
            m_Clock.Advance(step);
            ms -= step;
            CTimeOneShot::Tick();
        }
    }

private:
    CTimeManualClock m_Clock{1000};
    CTimeScopedClock m_Scoped;
};

using Bytes = std::vector<char>;

// Little-endian values written into a record under construction.
inline void PutU16(Bytes& b, size_t at, uint16_t v) {
    qvx::CByteWriter::Encode(v, reinterpret_cast<uint8_t*>(b.data() + at));
}
inline void PutU32(Bytes& b, size_t at, uint32_t v) {
    qvx::CByteWriter::Encode(v, reinterpret_cast<uint8_t*>(b.data() + at));
}

// A channel end that records whole messages and answers through a handler.
class RecordingChannel : public CCommTransport {
public:
    RecordingChannel(CCommDataLink* link, int channel) : CCommTransport(link, channel) {}
    std::deque<std::pair<unsigned char, Bytes>> received;
    std::function<void(unsigned char, const Bytes&)> onMessage;
    int resets = 0;

    bool Queue(unsigned char id, Bytes body);
    void ResetChannel() override {
        ++resets;
        CCommTransport::ResetChannel();
    }

protected:
    void MessageSent(unsigned char, const char*, unsigned long) override { m_Out.pop_front(); }
    void MessageReset(unsigned char, const char*, unsigned long) override { m_Out.pop_front(); }
    char* GetMemory(unsigned char, unsigned long size) override {
        if (size > (1u << 20)) return nullptr;
        m_In.assign(size, 0);
        return m_In.data();
    }
    void MessageRecieved(unsigned char id, char* data, unsigned long size) override {
        Bytes body = data ? Bytes(data, data + size) : Bytes{};
        received.emplace_back(id, body);
        if (onMessage) onMessage(id, body);
    }

private:
    std::deque<Bytes> m_Out;
    Bytes m_In;
};

// The controller's end of the link on 127.0.0.1: a UDP port that records discovery datagrams and
// a TCP listener whose accepted connection runs linklib's data link on linklib's demo TCP layer,
// with recording channels 0-4. In raw mode no data link is attached: the test reads and writes
// the stream's bytes itself.
class FakeController {
public:
    explicit FakeController(bool raw = false);
    ~FakeController();

    uint16_t TcpPort() const { return m_uiTcpPort; }
    uint16_t UdpPort() const { return m_uiUdpPort; }
    std::vector<Bytes> datagrams;
    int accepted = 0;

    bool HasClient() const { return m_Phys && m_Phys->Fd() >= 0; }
    void DropClient();
    // Stops listening: later connects are refused.
    void StopListening();
    // Listens again on the same port, as a restarted controller does.
    void Listen();
    RecordingChannel& Channel(int c) { return *m_Channels.at(static_cast<size_t>(c)); }
    CCommDataLink& Link() { return *m_Link; }
    CDemoTcpPhysical& Phys() { return *m_Phys; }

    // Raw mode.
    void WriteRaw(const Bytes& bytes);
    Bytes rawReceived;

private:
    void OnAccept();
    void Watch();
    void Unwatch();

    bool m_fRaw;
    int m_iListen = -1;
    uint16_t m_uiTcpPort = 0;
    uint16_t m_uiUdpPort = 0;
    int m_iRawFd = -1;
    std::unique_ptr<QUdpSocket> m_Udp;
    std::unique_ptr<QSocketNotifier> m_AcceptNotifier;
    std::unique_ptr<QSocketNotifier> m_ReadNotifier;
    std::unique_ptr<QSocketNotifier> m_WriteNotifier;
    std::unique_ptr<CDemoTcpPhysical> m_Phys;
    std::unique_ptr<CCommDataLink> m_Link;
    std::vector<std::unique_ptr<RecordingChannel>> m_Channels;
};

}  // namespace instrtest

namespace instrtest {

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return m_Path; }
    std::string File(const std::string& name) const { return m_Path + "/" + name; }
    void Write(const std::string& name, const Bytes& bytes) const;

private:
    std::string m_Path;
};

// An application image as the controller's build makes it: the version text sits at the offset
// that the u32 at 8 names (minus the image's load address).
Bytes MakeImage(const std::string& version, size_t size = 600, uint32_t versionAt = 0x3E00100);

}  // namespace instrtest

namespace instrtest {

// The controller's answers on the start-up channel, as this system's controller gives them:
// the 84-byte query block, the error word, the session id echo, reset and execute
// acknowledgements and a refusal of every download offer (all adjustable).
struct StartupAnswers {
    uint32_t initState = 1;
    uint32_t applicationFlag = 1;
    uint16_t crc = 0;
    std::string bootVersion = "BootBlock 3.10";
    std::string appVersion = "App 1.0";
    uint32_t downloadStatus = 1;
    bool answer = true;
    std::vector<unsigned char> ids;  // every message id received, in order

    Bytes QueryBlock() const;
    // Installs itself as the channel's handler.
    void Attach(RecordingChannel& channel);
};

}  // namespace instrtest
