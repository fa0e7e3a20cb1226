// The byte line that up to ten flowing-gas degas units share (a serial port or a TCP
// connection), its round-robin scheduler, and the per-unit channel with its command queue and
// identification.
//
// The line carries one command at a time. A command without reply is written, and once it has
// left (and its delay is over) it is taken off its channel's queue; a request is written, its
// reply collected up to the unit's ';' and handed to the channel 200 ms later, or the channel
// hears of a time-out. Between commands the scheduler offers the line to the channels in turn.
// Everything runs on the program's one timer thread: the 500 ms poll of the line and the delay
// and time-out timers are one-shot timers on linklib's clock, so tests move time themselves.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "desktop/core/str.h"
#include "linklib/tm1shot.h"
#include "linklib/unique_fd.h"

class CSimpleComChannel;

class CSimpleCom : public CTimeOneShotEvH {
public:
    enum ComState : int {
        kIdle = 0,
        kCommandWritten = 1,
        kCommandDelay = 2,
        kRequestWritten = 3,
        kReceiving = 4,
        kReplyComplete = 5,
        kOpenFailed = 6,
        kConfigureFailed = 8,
    };
    static constexpr int kChannels = 10;
    static constexpr size_t kReceiveBufferSize = 2049;  // 2,048 characters and a zero
    static constexpr uint32_t kLinePollMs = 500;
    static constexpr uint32_t kReplyHoldMs = 200;

    CSimpleCom();
    ~CSimpleCom() override;
    CSimpleCom(const CSimpleCom&) = delete;
    CSimpleCom& operator=(const CSimpleCom&) = delete;

    virtual CStr GetName() const = 0;
    void SendCommand(int index, const std::string& text, uint32_t delayMs);
    void SendRequest(int index, const std::string& text, uint32_t timeoutMs);
    // Picks the next command of the channels and puts it on the line.
    void Poll();
    // Shows why the line could not be opened (states 6 and 8).
    void ReportOpenError() const;
    void TimeExpired() override;

    int GetState() const { return m_state; }
    CSimpleComChannel* GetChannel(int index) const;
    // Registration by the channels (indices outside 0-9 are never registered).
    bool Register(CSimpleComChannel* channel, int index);
    void Unregister(CSimpleComChannel* channel);
    // Bytes taken from the line so far, kept or not (tests wait on them).
    uint64_t BytesReceived() const { return m_bytesReceived; }
    uint64_t BytesSent() const { return m_bytesSent; }
    // The descriptor the line reads (tests wait on it); -1 when none.
    virtual int GetFd() const { return -1; }

protected:
    // The transport: write all of the text, whether output is still waiting to leave, and one
    // read of up to `size` bytes that never waits (>0 bytes read, 0 nothing there or closed).
    virtual void WriteText(const std::string& text) = 0;
    virtual bool OutputPending() const { return false; }
    virtual size_t ReadBlock(char* buffer, size_t size) = 0;
    virtual size_t ReadBlockSize() const = 0;

    void SetState(int state) { m_state = state; }

private:
    void OnThreadTimer();
    void StartThreadTimer(uint32_t ms);
    void StoreBlock(const char* data, size_t count);
    void DiscardInput();
    // The reply text is handed over only when it is whole text that fits the buffer.
    bool ReplyAcceptable() const { return !m_overflow && !m_notText; }

    class CThreadTimer : public CTimeOneShotEvH {
    public:
        explicit CThreadTimer(CSimpleCom& line) : m_line(line) {}
        void TimeExpired() override { m_line.OnThreadTimer(); }

    private:
        CSimpleCom& m_line;
    };

    int m_state = kIdle;
    int m_pollerIdle = 1;
    std::array<CSimpleComChannel*, kChannels> m_channels{};
    int m_lastQueuedIndex = 0;
    int m_lastIdleIndex = 0;
    int m_currentIndex = 0;
    uint32_t m_commandDelay = 0;
    std::array<char, kReceiveBufferSize> m_receiveBuffer{};
    size_t m_writePosition = 0;
    bool m_overflow = false;
    bool m_notText = false;
    bool m_busy = false;
    uint64_t m_bytesReceived = 0;
    uint64_t m_bytesSent = 0;
    CTimeOneShot m_oneShot;
    CThreadTimer m_threadTimerHandler{*this};
    CTimeOneShot m_threadTimer;
};

// A COM port (19,200 baud, 8N1, no flow control). COM n is a device path on this machine: the
// resolver maps the number to it ("/dev/ttyS<n-1>" unless the environment variable QVX_COM<n>
// names another path, or a test installs its own resolver).
class CSimpleComRS232 : public CSimpleCom {
public:
    explicit CSimpleComRS232(int comPort);
    ~CSimpleComRS232() override;
    CStr GetName() const override;
    int GetFd() const override { return m_port.Get(); }

    static void SetDeviceResolver(std::function<std::string(int comPort)> resolver);
    static std::string DevicePath(int comPort);

protected:
    void WriteText(const std::string& text) override;
    bool OutputPending() const override;
    size_t ReadBlock(char* buffer, size_t size) override;
    size_t ReadBlockSize() const override { return 256; }

private:
    bool Configure();

    int m_comPort;
    CUniqueFd m_port;
};

// A TCP connection (non-blocking) to a line server at a dotted IPv4 address.
class CSimpleComTCP : public CSimpleCom {
public:
    CSimpleComTCP(uint16_t key, const CStr& address, int port);
    ~CSimpleComTCP() override;
    CStr GetName() const override { return m_address; }
    int GetFd() const override { return m_socket.Get(); }
    uint16_t GetKey() const { return m_key; }

protected:
    void WriteText(const std::string& text) override;
    size_t ReadBlock(char* buffer, size_t size) override;
    size_t ReadBlockSize() const override { return 255; }

private:
    CStr m_address;
    uint16_t m_key;
    CUniqueFd m_socket;
};

// One unit on the line: its command queue (a ring of 72 slots, one always free), the framing of
// its commands and its identification ("GSN", "QRY", perhaps "EXE" and "QRY" again).
class CSimpleComChannel {
public:
    enum IdentState : int {
        kNotIdentified = 0,
        kGsnAsked = 1,
        kQryAsked = 2,
        kExeSent = 3,
        kQryAskedAgain = 4,
        kIdentified = 5,
    };
    static constexpr int kQueueSlots = 72;
    static constexpr uint32_t kRequestTimeoutMs = 10000;
    static constexpr uint32_t kExeDelayMs = 3000;
    static constexpr int kTimeoutsToGiveUp = 3;

    struct SQueued {
        bool expectsReply = false;
        std::string text;  // framed
        uint32_t ms = 0;
    };

    CSimpleComChannel(CSimpleCom* line, int unitIndex);
    virtual ~CSimpleComChannel();
    CSimpleComChannel(const CSimpleComChannel&) = delete;
    CSimpleComChannel& operator=(const CSimpleComChannel&) = delete;

    virtual void OnIdle() {}
    virtual int OnIdentified(const CStr& text2, const CStr& text1, const CStr& identification);
    virtual void OnStatus(const std::string& reply) { (void)reply; }
    virtual void OnLost() {}

    // Queue a command (no reply) or a request (with reply); false when the queue is full or the
    // channel has no valid unit index (the command is dropped).
    bool QueueCommand(const std::string& text, uint32_t delayMs);
    bool QueueRequest(const std::string& text, uint32_t timeoutMs);
    void StartIdentification();
    CStr GetComName() const;

    // Called by the line.
    void PopCommand();
    void OnTimeout();
    void OnReply(const std::string& reply);
    bool IsQueueEmpty() const { return m_head == m_tail; }
    const SQueued& Head() const { return m_queue[static_cast<size_t>(m_head)]; }

    int GetUnitIndex() const { return m_unitIndex; }
    int GetIdentState() const { return m_identState; }
    const CStr& GetIdentification() const { return m_identification; }
    int QueuedCount() const { return (m_tail - m_head + kQueueSlots) % kQueueSlots; }
    CSimpleCom* GetLine() const { return m_line; }
    // The line is going away before the channel.
    void DetachLine() { m_line = nullptr; }

protected:
    bool HasValidIndex() const { return m_unitIndex >= 0 && m_unitIndex <= 9; }
    char UnitDigit() const { return static_cast<char>('0' + m_unitIndex); }

private:
    bool Queue(bool expectsReply, const std::string& text, uint32_t ms);
    void RemoveHead();
    void ParseQueryReply(const std::string& text);

    CSimpleCom* m_line;
    int m_unitIndex;
    int m_identState = kNotIdentified;
    std::array<SQueued, kQueueSlots> m_queue{};
    int m_head = 0;
    int m_tail = 0;
    CStr m_identification;
    int m_timeouts = 0;
};
