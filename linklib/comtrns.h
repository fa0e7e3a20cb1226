// The message layer of one link channel. A message is an identifier byte and a block of bytes of
// any length. Outgoing messages wait in a queue of at most 64 (their bytes are not copied: the
// caller's buffer stays valid until the message is reported sent or reset) and are cut into
// packets of at most 1,024 data bytes; incoming packets are joined again into memory that the
// derived class supplies. Every channel end of both programs derives from this class.
//
// Header at the start of a message's first packet: u8 id, then u32 size only when the message is
// longer than 1,024 bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "linklib/comdtlnk.h"

// A direct TCP connection of one channel to the instrument, beside the link (desktop program).
// The desktop registers a factory for it at start-up; without one, no channel opens such a
// connection.
class CCommTerminal {
public:
    class CObserver {
    public:
        virtual ~CObserver() = default;
        virtual void TermDataRecieved(const char* data, int count) = 0;
        virtual void TermConnected() = 0;
        virtual void TermDisconnected() = 0;
        virtual void TermError(const std::string& text) = 0;
    };

    virtual ~CCommTerminal() = default;
    virtual void AddObserver(CObserver* observer) = 0;
    virtual void RemoveObserver(CObserver* observer) = 0;
    virtual bool IsConnected() const = 0;
    // Closes any open connection and starts a new one without blocking.
    virtual void StartConnect() = 0;
    // Closes the connection and tells the observers it is disconnected.
    virtual void Close() = 0;
    virtual void ClearSendBuffer() = 0;
    // True when the bytes were accepted for sending.
    virtual bool Send(const char* data, int count) = 0;
};

class CCommTransport : public CCommDataLinkChannel, private CCommTerminal::CObserver {
public:
    static constexpr unsigned kQueueSize = 65;  // a ring: at most 64 messages queued
    static constexpr unsigned kMaxQueued = kQueueSize - 1;
    static constexpr unsigned long kPacketData = 1024;
    static constexpr uint16_t kTerminalBasePort = 51000;

    using TerminalFactory =
        std::function<std::unique_ptr<CCommTerminal>(const std::string& address, uint16_t port)>;
    // Makes the terminal connections of channels on a physical layer that is not local.
    static void SetTerminalFactory(TerminalFactory factory);
    // Where the text of a terminal error goes (the application log).
    static void SetErrorSink(std::function<void(const std::string&)> sink);

    CCommTransport(CCommDataLink* link, int channel, bool bConnect = false);
    ~CCommTransport() override;

    // Queues a message. False when the queue is full: the message was not taken and will never
    // be reported sent or reset, so the caller keeps its buffer and may try again later.
    bool SendMessage(unsigned char id, const char* data, unsigned long size);
    bool IsSendQueueFull() const;
    bool IsSendQueueEmpty() const { return m_uiNextQueueItem == m_uiCurrentItem; }
    uint16_t SendQueueRoom() const;
    // Drops every queued message but the oldest (which may be partly sent).
    void FlushSendQueue();

    // Bytes of incoming packets that lay beyond the announced message size and were dropped.
    unsigned long GetSurplusBytesDropped() const { return m_ulSurplusDropped; }
    // Messages refused because the queue was full.
    unsigned long GetRefusedMessages() const { return m_ulRefused; }

    // From the data link.
    void ResetChannel() override;
    void DataSent() override;
    void DataRecieved(const char* data, int size) override;
    bool HasDataToSend() const override;
    void GetDataToSend(const char** part1, int* size1, const char** part2, int* size2) override;
    void FillDebugStatus(std::string& text) const override;
    void Connect() override;

protected:
    // All packets of a queued message have been acknowledged.
    virtual void MessageSent(unsigned char id, const char* data, unsigned long size);
    // A queued message was dropped by a reset or a flush.
    virtual void MessageReset(unsigned char id, const char* data, unsigned long size);
    // The next `size` bytes of a message queued without data.
    virtual const char* GetNextPacket(unsigned char id, unsigned long size);
    // A packet from GetNextPacket is no longer needed.
    virtual void DiscardPacket(unsigned char id, const char* packet);
    // Memory for an incoming message, or null to receive it packet by packet.
    virtual char* GetMemory(unsigned char id, unsigned long size);
    // An incoming message is complete (`data` is what GetMemory gave, or null).
    virtual void MessageRecieved(unsigned char id, char* data, unsigned long size);
    // A partly received message was abandoned; the memory from GetMemory comes back.
    virtual void DiscardMemory(unsigned char id, char* data, unsigned long size);
    // The next part of an incoming message for which GetMemory gave null.
    virtual void NextPacketRecieved(unsigned char id, const char* data, unsigned long size);

private:
    static constexpr uint32_t kNotStarted = 0xFFFFFFFFu;
    static constexpr unsigned kMaxNotes = 260;

    struct SQueueItem {
        unsigned char ubID = 0;
        uint32_t uiSize = 0;
        unsigned char header[5] = {};
        const char* data = nullptr;
        uint32_t uiSent = kNotStarted;
        int iOutstanding = 0;
        const char* apHandle[3] = {};
        unsigned uiHandleIndex = 0;
    };
    struct SRcvHeader {
        unsigned char ubID = 0;
        uint32_t uiSize = 0;
    };
    struct SNote {
        bool fReset = false;  // MessageReset, else DiscardPacket
        unsigned char ubID = 0;
        const char* data = nullptr;
        unsigned long size = 0;
    };

    bool UsesPackets(const SQueueItem& item) const { return !item.data && item.uiSize > 0; }
    void NoteMessage(const SQueueItem& item, std::vector<SNote>& notes);
    void CallNotes(const std::vector<SNote>& notes);
    void RecieveLinkPacket(const char* data, int count);
    void RecieveStream(const char* data, int count);
    void AcceptBytes(const char* data, unsigned long count);

    // Terminal events.
    void TermDataRecieved(const char* data, int count) override;
    void TermConnected() override;
    void TermDisconnected() override;
    void TermError(const std::string& text) override;

    std::unique_ptr<CCommTerminal> m_pTerminal;
    bool m_fConnecting = false;
    SQueueItem m_aQueue[kQueueSize];
    unsigned m_uiNextQueueItem = 0;
    unsigned m_uiCurrentItem = 0;
    bool m_fRecieving = false;
    SRcvHeader m_RcvHeader;
    char* m_pRcvMemory = nullptr;
    unsigned long m_uiRecieved = 0;
    // Socket mode: the header bytes of a message read so far (they may arrive split).
    unsigned char m_abStreamHeader[5] = {};
    unsigned m_uiStreamHeaderBytes = 0;

    unsigned long m_ulSurplusDropped = 0;
    unsigned long m_ulRefused = 0;
};
