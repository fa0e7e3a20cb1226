// Fixtures shared by the link tests: a physical layer that shows every frame, a channel that
// records what the transport reports, and message contents that are easy to check.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "linklib/comcrc.h"
#include "linklib/comdtlnk.h"
#include "linklib/comtrns.h"
#include "linklib/tm1shot.h"
#include "linklib/tmtimer.h"

namespace linktest {

using Bytes = std::vector<unsigned char>;

// A physical layer that keeps every frame written and lets the test hand in frames. It reports a
// frame written at once unless told to hold it.
class CapturePhysical : public CCommPhysical {
public:
    bool fast = false;
    bool reliable = false;
    bool holdSent = false;  // do not report frames written
    bool fatal = false;
    int resetSends = 0;
    std::vector<Bytes> frames;

    bool IsFast() const override { return fast; }
    bool IsReliable() const override { return reliable; }
    bool IsFatalComError() override { return fatal; }
    void Send(const char* p0, int s0, const char* p1, int s1, const char* p2, int s2) override {
        Bytes f;
        const char* parts[3] = {p0, p1, p2};
        const int sizes[3] = {s0, s1, s2};
        for (int i = 0; i < 3; ++i)
            if (parts[i] && sizes[i] > 0)
                f.insert(f.end(), reinterpret_cast<const unsigned char*>(parts[i]),
                         reinterpret_cast<const unsigned char*>(parts[i]) + sizes[i]);
        frames.push_back(f);
        if (!holdSent) NotifyDataSent();
    }
    void ResetSend() override { ++resetSends; }

    // Hands in one frame as if it had arrived. False when the ring is full.
    bool Inject(const Bytes& frame) {
        char* buffer = GetRecieveBuff();
        if (!buffer) return false;
        std::copy(frame.begin(), frame.end(), buffer);
        NotifyDataAvailable(static_cast<int>(frame.size()));
        return true;
    }
    // Frames that carry a payload (data packets).
    std::vector<Bytes> DataFrames() const {
        std::vector<Bytes> out;
        for (const auto& f : frames)
            if (f.size() > 4) out.push_back(f);
        return out;
    }
};

inline uint16_t Control(const Bytes& frame) {
    return static_cast<uint16_t>(frame.at(2) | (frame.at(3) << 8));
}
inline unsigned SeqOf(uint16_t control) {
    return (control >> 5) & 0x1F;
}
inline unsigned AckOf(uint16_t control) {
    return control & 0x1F;
}
inline unsigned ChannelOf(uint16_t control) {
    return (control >> 10) & 0x1F;
}

// Builds a packet as the peer would send it: CRC over control word and payload unless reliable.
inline Bytes MakeFrame(uint16_t control, const Bytes& payload, bool withCrc = true) {
    Bytes f(4);
    f[2] = static_cast<unsigned char>(control & 0xFF);
    f[3] = static_cast<unsigned char>(control >> 8);
    f.insert(f.end(), payload.begin(), payload.end());
    uint16_t crc = 0;
    if (withCrc)
        crc = CCommCRC()(reinterpret_cast<const char*>(f.data() + 2),
                         static_cast<unsigned>(f.size() - 2), 0);
    f[0] = static_cast<unsigned char>(crc & 0xFF);
    f[1] = static_cast<unsigned char>(crc >> 8);
    return f;
}

inline uint16_t DataControl(unsigned ack, unsigned seq, unsigned channel, bool compressed = false) {
    return static_cast<uint16_t>(ack | (seq << 5) | (channel << 10) | (compressed ? 0x8000 : 0));
}

struct Event {
    std::string kind;  // "sent", "reset", "recv", "discardmem", "discardpkt"
    unsigned char id = 0;
    unsigned long size = 0;
    Bytes data;
};

// A channel end that records every report of its transport and keeps incoming messages whole.
class RecordingTransport : public CCommTransport {
public:
    RecordingTransport(CCommDataLink* link, int channel) : CCommTransport(link, channel) {}

    bool useMemory = true;
    std::vector<Event> events;
    std::vector<Event> received;  // complete incoming messages, in order
    std::vector<Bytes> parts;     // what NextPacketRecieved was given

    // Messages the test keeps alive until reported (the transport does not copy them).
    std::deque<Bytes> outbox;

    bool Send(unsigned char id, Bytes data) {
        outbox.push_back(std::move(data));
        const Bytes& b = outbox.back();
        return SendMessage(id, reinterpret_cast<const char*>(b.data()), b.size());
    }

    size_t Count(const std::string& kind) const {
        size_t n = 0;
        for (const auto& e : events) n += e.kind == kind;
        return n;
    }

    using CCommTransport::FlushSendQueue;

protected:
    void MessageSent(unsigned char id, const char*, unsigned long size) override {
        events.push_back({"sent", id, size, {}});
    }
    void MessageReset(unsigned char id, const char*, unsigned long size) override {
        events.push_back({"reset", id, size, {}});
    }
    char* GetMemory(unsigned char, unsigned long size) override {
        if (!useMemory) return nullptr;
        incoming.assign(size, 0);  // exactly the size asked: an overrun shows under ASan
        return reinterpret_cast<char*>(incoming.data());
    }
    void MessageRecieved(unsigned char id, char* data, unsigned long size) override {
        Event e{"recv", id, size, {}};
        if (data) e.data.assign(data, data + size);
        events.push_back(e);
        received.push_back(std::move(e));
    }
    void DiscardMemory(unsigned char id, char*, unsigned long size) override {
        events.push_back({"discardmem", id, size, {}});
    }
    void NextPacketRecieved(unsigned char, const char* data, unsigned long size) override {
        parts.emplace_back(data, data + size);
    }

private:
    Bytes incoming;
};

// Message contents: part structured (compressible), part noise, different per channel and index.
inline Bytes Pattern(size_t size, unsigned seed) {
    Bytes b(size);
    uint32_t x = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        b[i] = (i / 256) % 2 ? static_cast<unsigned char>(x >> 16)
                             : static_cast<unsigned char>((i / 16 + seed) & 0x0F);
    }
    return b;
}

// Installs a manual clock and leaves no timer running behind the test.
class ClockedTest : public ::testing::Test {
protected:
    CTimeManualClock clock{1000};
    CTimeScopedClock scoped{clock};
};

}  // namespace linktest
