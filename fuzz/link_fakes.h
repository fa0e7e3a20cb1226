// The link's ends for the link targets: a physical layer that takes every frame written at once,
// and a channel end that takes every message into a buffer of exactly the announced size.
#pragma once

#include <vector>

#include "linklib/comcrc.h"
#include "linklib/comdtlnk.h"
#include "linklib/comtrns.h"

namespace qvxfuzz {

class CSinkPhysical : public CCommPhysical {
public:
    bool fast = false;
    bool reliable = false;
    unsigned long framesSent = 0;

    bool IsFast() const override { return fast; }
    bool IsReliable() const override { return reliable; }
    void Send(const char*, int, const char*, int, const char*, int) override {
        ++framesSent;
        NotifyDataSent();
    }
    void ResetSend() override {}

    // Hands in one frame (cut to a receive buffer); with `fixCrc` the frame gets the right CRC,
    // so that the bytes behind it are reached.
    bool Inject(std::vector<uint8_t> frame, bool fixCrc) {
        if (frame.size() > kRecieveBuffSize) frame.resize(kRecieveBuffSize);
        if (fixCrc && frame.size() >= 2) {
            uint16_t crc = CCommCRC()(reinterpret_cast<const char*>(frame.data() + 2),
                                      static_cast<unsigned>(frame.size() - 2), 0);
            frame[0] = static_cast<uint8_t>(crc & 0xFF);
            frame[1] = static_cast<uint8_t>(crc >> 8);
        }
        char* buffer = GetRecieveBuff();
        if (!buffer) return false;
        std::copy(frame.begin(), frame.end(), buffer);
        NotifyDataAvailable(static_cast<int>(frame.size()));
        return true;
    }
};

class CSinkTransport : public CCommTransport {
public:
    CSinkTransport(CCommDataLink* link, int channel) : CCommTransport(link, channel) {}
    unsigned long received = 0;
    std::vector<std::vector<char>> outbox;

    bool Send(unsigned char id, size_t size) {
        if (outbox.size() > 100) outbox.erase(outbox.begin());
        outbox.emplace_back(size, static_cast<char>(id));
        return SendMessage(id, outbox.back().data(), size);
    }

protected:
    char* GetMemory(unsigned char, unsigned long size) override {
        // A channel refuses what it cannot hold; the test keeps that small.
        if (size > (1u << 20)) return nullptr;
        m_incoming.assign(size, 0);
        return m_incoming.data();
    }
    void MessageRecieved(unsigned char, char* data, unsigned long size) override {
        ++received;
        if (data && size) m_last = data[size - 1];  // reads the last byte: overruns show
    }

private:
    std::vector<char> m_incoming;
    volatile char m_last = 0;
};

}  // namespace qvxfuzz
