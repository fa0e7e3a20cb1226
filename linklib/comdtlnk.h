// The data link of the analyzer link: numbered packets with a CRC-16 and a control word over one
// physical layer, go-back-N with 31 sequence numbers and at most 30 packets outstanding,
// acknowledgements, resends, polls, the init handshake and optional compression, for up to 32
// channels. On a reliable physical layer the CRC and the acknowledgement traffic are left out; on
// a fast one the compression.
//
// Packet: u16 CRC, u16 control word (bits 0-4 acknowledgement, 5-9 sequence, 31 for header-only
// special packets, 10-14 channel, 15 compressed), then 0 to 1,030 payload bytes.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "linklib/comcompress.h"
#include "linklib/comcrc.h"
#include "linklib/comphys.h"
#include "linklib/tm1shot.h"

class CCommDataLink;

// One channel of the link (the transport).
class CCommDataLinkChannel {
public:
    CCommDataLinkChannel(CCommDataLink* link, int channel);
    virtual ~CCommDataLinkChannel();
    CCommDataLinkChannel(const CCommDataLinkChannel&) = delete;
    CCommDataLinkChannel& operator=(const CCommDataLinkChannel&) = delete;

    void Register();
    unsigned GetChannel() const { return m_uiChannel; }
    CCommDataLink* GetDataLink() const { return m_pDataLink; }

    virtual void ResetChannel() = 0;
    // One data packet of this channel has been acknowledged (in sending order).
    virtual void DataSent() = 0;
    // One in-order packet of this channel; `data` is valid only during the call.
    virtual void DataRecieved(const char* data, int size) = 0;
    // Asked again only after the channel called the link's DataReadyToSend, after one of its
    // packets was reported through DataSent, or after it gave a packet.
    // True means GetDataToSend now yields one packet (part 1 and part 2 together at most 1,029
    // bytes, valid until the channel's DataSent for that packet).
    virtual bool HasDataToSend() const = 0;
    virtual void GetDataToSend(const char** part1, int* size1, const char** part2, int* size2) = 0;
    virtual void FillDebugStatus(std::string& text) const = 0;
    virtual void Connect() = 0;

protected:
    bool m_fRegistered = false;
    CCommDataLink* m_pDataLink;
    unsigned m_uiChannel;

private:
    friend class CCommDataLink;
};

// Told when the link comes up; asked whether to go on after repeated failures.
class CCommMonitor {
public:
    explicit CCommMonitor(CCommDataLink* link) : m_pDataLink(link) {}
    virtual ~CCommMonitor();
    CCommMonitor(const CCommMonitor&) = delete;
    CCommMonitor& operator=(const CCommMonitor&) = delete;

    void Register();

    virtual void LinkConnected() {}
    // True: stop (the link stays failed until Reset or Init); false: go on retrying.
    virtual bool LinkFailed(unsigned long retryCount) {
        (void)retryCount;
        return false;
    }

protected:
    bool m_fRegistered = false;
    CCommDataLink* m_pDataLink;

private:
    friend class CCommDataLink;
};

// What the link dropped because it came from the network damaged or unexpected.
struct SCommLinkDrops {
    unsigned long ulShortFrames = 0;     // fewer than 4 bytes
    unsigned long ulBadCrc = 0;          // CRC did not match
    unsigned long ulBadCompression = 0;  // no pass count, count above 15, or would overrun
    unsigned long ulUnknownSpecial = 0;  // sequence 31 that is none of the known special packets
};

class CCommDataLink : public CCommPhysicalEvH, public CTimeOneShotEvH {
public:
    static constexpr unsigned kNumChannels = 32;
    static constexpr unsigned kNumSeq = 31;        // sequence numbers 0-30
    static constexpr unsigned kMaxBuffered = 30;   // packets outstanding at most
    static constexpr unsigned kMaxPayload = 1029;  // transport payload of one packet
    static constexpr unsigned long kConfirmTimerId = 31;
    static constexpr unsigned long kSpecialTimerId = 32;

    enum ESpecialType { eInitRequest = 0, eInitAck = 1, eAck = 2, ePoll = 3 };

    // Resend and special time-out, and the quiet time after which a poll goes out.
    static uint32_t ms_ulTimeoutLengthmsec;
    static uint32_t ms_ulConfirmTimeoutmsec;

    explicit CCommDataLink(CCommPhysical* physical);
    ~CCommDataLink() override;

    void Register(CCommDataLinkChannel* channel);
    void UnRegister(CCommDataLinkChannel* channel);
    void Register(CCommMonitor* monitor) { m_pMonitor = monitor; }
    void UnRegister(CCommMonitor*) { m_pMonitor = nullptr; }

    // Starts the init handshake (the desktop end only).
    void Init();
    void Reset(bool bResetChannels);
    void SetSocketCom(bool fSocketCom);
    bool IsSocketCom() const { return m_fSocketCom; }
    // A channel has new data: runs the work loop.
    void DataReadyToSend() {
        m_fAskChannels = true;
        NotifyWork();
    }
    void CommFailed();

    void FillDebugStatus(std::string& text) const;
    void FillDebugStatus(std::ostream& out) const;

    CCommPhysical* GetPhysical() const { return m_pPhysicalLayer; }
    bool IsInitializing() const { return m_fInitializing; }
    bool IsFailed() const { return m_fFailed; }
    unsigned GetNumBuffered() const { return m_uiNumBuffered; }
    unsigned long GetRetryCount() const { return m_uiRetryCount; }
    const SCommLinkDrops& GetDrops() const { return m_Drops; }

    // Physical-layer events.
    void DataSent() override;
    void DataAvailable() override;
    void Connected() override;
    void Disconnected() override;

    // A packet timer or the special timer ran out.
    void TimeExpired() override;
    // The identifier timers: 31 the link has been quiet, 32 the special timer.
    void TimeExpired(unsigned long id);

private:
    struct SPacketSlot {
        const char* part1 = nullptr;
        int size1 = 0;
        const char* part2 = nullptr;
        int size2 = 0;
        unsigned uiChannel = 0;
        unsigned char header[4] = {};
    };

    void SendPacket(unsigned short slot);
    void SendSpecial(ESpecialType type);
    void HandleRecievePacket();
    bool HandleSendPacket();
    bool DoWork();
    void NotifyWork();
    void StartTimer(unsigned short id);
    void StopTimer(unsigned short id);

    unsigned short AckNumber() const;
    void PutHeader(unsigned char* header, uint16_t control, const char* p1, int s1, const char* p2,
                   int s2) const;
    void RetireOldest();
    void DiscardFrame();
    void AbandonFrame();
    void GoBack();

    bool m_fSocketCom = false;
    CCommPhysical* m_pPhysicalLayer;
    bool m_fSending = false;
    int m_uiNumRcv = 0;
    bool m_fLastSpecial = false;
    CCommDataLinkChannel* m_apChannel[kNumChannels] = {};
    uint32_t m_uiChannelMask = 0;  // bit n: channel n is registered
    // A channel may have data that has not been asked for yet.
    bool m_fAskChannels = true;
    // A frame was reported sent: the quiet time starts again when the work loop ends.
    bool m_fRestartQuiet = false;
    CCommMonitor* m_pMonitor = nullptr;
    CTimeOneShot m_aPacketTimer[kNumSeq];
    CTimeIDOneShot<CCommDataLink, unsigned long> m_ConfirmTimer;
    CTimeIDOneShot<CCommDataLink, unsigned long> m_SpecialTimer;
    unsigned long m_uiRetryCount = 0;
    bool m_fFailed = false;
    bool m_fWorking = false;
    bool m_fInitializing = false;
    bool m_fDoInit = false;
    uint16_t m_uiAckExpected = 0;
    uint16_t m_uiPacketExpected = 0;
    bool m_fAckSent = true;
    SPacketSlot m_aSlot[kNumSeq];
    unsigned char m_abSpecialHeader[4] = {};
    uint16_t m_uiNextPacket = 0;
    uint16_t m_uiNextResend = 0;
    unsigned m_uiNumBuffered = 0;
    unsigned m_uiLastChanel = kNumChannels - 1;
    // Work buffers: a pass-count byte, then the data. Sending and receiving keep their own pair,
    // so a frame still being written is never overwritten by one being unpacked.
    unsigned char m_abSendWork[2][kCompressWorkSize + 1] = {};
    unsigned char m_abRecvWork[2][kCompressWorkSize + 1] = {};
    unsigned char m_abTable[256] = {};

    CCommCRC m_Crc;
    SCommLinkDrops m_Drops;
    // Counts resets, so that a frame handler can tell that a callback reset the link (and so
    // already freed the frame being handled).
    unsigned long m_ulResetCount = 0;
};
