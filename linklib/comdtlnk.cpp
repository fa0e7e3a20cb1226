#include "linklib/comdtlnk.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "linklib/bytestream.h"
#include "linklib/qvx_assert.h"

uint32_t CCommDataLink::ms_ulTimeoutLengthmsec = 2000;
uint32_t CCommDataLink::ms_ulConfirmTimeoutmsec = 5000;

namespace {

constexpr uint16_t kCtlInitRequest = 0x03E0;
constexpr uint16_t kCtlInitAck = 0x03FF;
constexpr uint16_t kCtlPoll = 0x03FE;
constexpr uint16_t kSeqSpecial = 31;
constexpr uint16_t kFlagCompressed = 0x8000;

inline uint16_t SeqOf(uint16_t control) {
    return (control >> 5) & 0x1F;
}
inline uint16_t AckOf(uint16_t control) {
    return control & 0x1F;
}
inline unsigned ChannelOf(uint16_t control) {
    return (control >> 10) & 0x1F;
}
inline uint16_t NextSeq(uint16_t seq) {
    return static_cast<uint16_t>((seq + 1) % 31);
}

// b lies in the window [a, c) of the circular sequence space.
inline bool Between(unsigned a, unsigned b, unsigned c) {
    return (a <= b && b < c) || (c < a && a <= b) || (b < c && c < a);
}

// The packet header's CRC and control word, little-endian like every binary image.
inline uint16_t ReadU16(const void* p) {
    return qvx::CByteReader::Decode<uint16_t>(static_cast<const uint8_t*>(p));
}

inline void WriteU16(unsigned char* p, uint16_t v) {
    qvx::CByteWriter::Encode(v, p);
}

const char* Bool(bool f) {
    return f ? "true" : "false";
}

template <typename... Args>
void AppendLinkLine(std::string& text, const char* format, Args... args) {
    char line[160];
    int n = std::snprintf(line, sizeof line, format, args...);
    if (n > 0) text.append(line, static_cast<size_t>(n) < sizeof line ? n : sizeof line - 1);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Channels and monitor

CCommDataLinkChannel::CCommDataLinkChannel(CCommDataLink* link, int channel)
    : m_pDataLink(link),
      m_uiChannel(channel >= 0 && channel < static_cast<int>(CCommDataLink::kNumChannels)
                      ? static_cast<unsigned>(channel)
                      : 0u) {}

CCommDataLinkChannel::~CCommDataLinkChannel() {
    if (m_fRegistered && m_pDataLink) m_pDataLink->UnRegister(this);
}

void CCommDataLinkChannel::Register() {
    if (!m_pDataLink) return;
    m_pDataLink->Register(this);
    m_fRegistered = true;
}

CCommMonitor::~CCommMonitor() {
    if (m_fRegistered && m_pDataLink) m_pDataLink->UnRegister(this);
}

void CCommMonitor::Register() {
    if (!m_pDataLink) return;
    m_pDataLink->Register(this);
    m_fRegistered = true;
}

// ---------------------------------------------------------------------------------------------
// Construction

CCommDataLink::CCommDataLink(CCommPhysical* physical)
    : CCommPhysicalEvH(physical), m_pPhysicalLayer(physical) {
    for (auto& timer : m_aPacketTimer) timer.SetHandler(this);
    m_ConfirmTimer.SetOwner(this, kConfirmTimerId);
    m_SpecialTimer.SetOwner(this, kSpecialTimerId);
    Reset(true);
    CCommPhysicalEvH::Register();
}

CCommDataLink::~CCommDataLink() {
    m_ConfirmTimer.Stop();
    m_SpecialTimer.Stop();
    for (auto& timer : m_aPacketTimer) timer.Stop();
    // Channels and a monitor that outlive the link must not reach back into it.
    for (auto*& channel : m_apChannel) {
        if (channel && channel->m_pDataLink == this) {
            channel->m_fRegistered = false;
            channel->m_pDataLink = nullptr;
        }
        channel = nullptr;
    }
    m_uiChannelMask = 0;
    if (m_pMonitor && m_pMonitor->m_pDataLink == this) {
        m_pMonitor->m_fRegistered = false;
        m_pMonitor->m_pDataLink = nullptr;
    }
    if (m_pPhysical) m_pPhysical->UnRegister(this);
    m_fRegistered = false;
}

void CCommDataLink::Register(CCommDataLinkChannel* channel) {
    if (!channel) return;
    m_apChannel[channel->GetChannel()] = channel;
    m_uiChannelMask |= 1u << channel->GetChannel();
    m_fAskChannels = true;
}

void CCommDataLink::UnRegister(CCommDataLinkChannel* channel) {
    if (channel && m_apChannel[channel->GetChannel()] == channel) {
        m_apChannel[channel->GetChannel()] = nullptr;
        m_uiChannelMask &= ~(1u << channel->GetChannel());
    }
}

// ---------------------------------------------------------------------------------------------
// Timers

void CCommDataLink::StartTimer(unsigned short id) {
    // Start restarts a running timer.
    if (id < kNumSeq) {
        m_aPacketTimer[id].Start(ms_ulTimeoutLengthmsec);
    } else if (id == kConfirmTimerId) {
        m_ConfirmTimer.Start(ms_ulConfirmTimeoutmsec);
    } else if (id == kSpecialTimerId) {
        m_SpecialTimer.Start(ms_ulTimeoutLengthmsec);
    }
}

void CCommDataLink::StopTimer(unsigned short id) {
    if (id < kNumSeq) {
        m_aPacketTimer[id].Stop();
    } else if (id == kConfirmTimerId) {
        m_ConfirmTimer.Stop();
    } else if (id == kSpecialTimerId) {
        m_SpecialTimer.Stop();
    }
}

// ---------------------------------------------------------------------------------------------
// Sending

unsigned short CCommDataLink::AckNumber() const {
    return m_uiPacketExpected == 0 ? 30 : static_cast<unsigned short>(m_uiPacketExpected - 1);
}

void CCommDataLink::PutHeader(unsigned char* header, uint16_t control, const char* p1, int s1,
                              const char* p2, int s2) const {
    unsigned short crc = 0;
    WriteU16(header + 2, control);
    if (!m_pPhysicalLayer->IsReliable()) {
        crc = m_Crc(reinterpret_cast<const char*>(header + 2), 2, 0);
        if (s1 > 0) crc = m_Crc(p1, static_cast<unsigned>(s1), crc);
        if (s2 > 0) crc = m_Crc(p2, static_cast<unsigned>(s2), crc);
    }
    WriteU16(header, crc);
}

void CCommDataLink::SendPacket(unsigned short slot) {
    SPacketSlot& packet = m_aSlot[slot];
    uint16_t control =
        static_cast<uint16_t>(AckNumber() | (slot << 5) | ((packet.uiChannel & 0x1F) << 10));
    const char* p1 = packet.part1;
    int s1 = packet.size1 > 0 ? packet.size1 : 0;
    const char* p2 = packet.part2;
    int s2 = packet.size2 > 0 ? packet.size2 : 0;

    if (!m_pPhysicalLayer->IsFast() && s2 > 128 && s1 + s2 <= static_cast<int>(kMaxPayload)) {
        control |= kFlagCompressed;
        unsigned char* bufA = m_abSendWork[0] + 1;
        unsigned char* bufB = m_abSendWork[1] + 1;
        if (s1 > 0) std::memcpy(bufA, p1, static_cast<size_t>(s1));
        std::memcpy(bufA + s1, p2, static_cast<size_t>(s2));
        unsigned char passes = 0;
        unsigned char* result = nullptr;
        unsigned short resultSize = 0;
        s_CompressRep(bufA, static_cast<unsigned short>(s1 + s2), bufA, bufB, m_abTable, &passes,
                      &result, &resultSize);
        result[-1] = passes;  // the count byte in front of the kept data
        p1 = nullptr;
        s1 = 0;
        p2 = reinterpret_cast<const char*>(result - 1);
        s2 = resultSize + 1;
    }
    PutHeader(packet.header, control, p1, s1, p2, s2);

    m_fSending = true;
    m_fAckSent = true;  // the acknowledgement rides on this packet
    // The quiet-time timer is left running: it does nothing while a frame is on its way, and the
    // frame's sent report restarts it.
    m_fLastSpecial = false;
    const bool reliable = m_pPhysicalLayer->IsReliable();
    if (!reliable) StartTimer(slot);
    const unsigned long resets = m_ulResetCount;
    m_pPhysicalLayer->Send(reinterpret_cast<const char*>(packet.header), 4, p1, s1, p2, s2);
    // A reliable layer retires the packet with its sent report, mostly from inside Send: its timer
    // is needed only while the layer holds the report back.
    if (reliable && m_fSending && resets == m_ulResetCount) StartTimer(slot);
}

void CCommDataLink::SendSpecial(ESpecialType type) {
    uint16_t control = 0;
    switch (type) {
        case eInitRequest:
            control = kCtlInitRequest;
            break;
        case eInitAck:
            control = kCtlInitAck;
            break;
        case eAck:
            control = static_cast<uint16_t>(AckNumber() | (m_uiNextPacket << 5));
            m_fAckSent = true;
            break;
        case ePoll:
            control = kCtlPoll;
            break;
    }
    PutHeader(m_abSpecialHeader, control, nullptr, 0, nullptr, 0);
    m_fSending = true;
    if (type == eInitRequest) {
        StartTimer(0);
    } else if (type == ePoll) {
        StopTimer(kConfirmTimerId);
        StartTimer(kSpecialTimerId);
    }
    m_fLastSpecial = true;
    m_pPhysicalLayer->Send(reinterpret_cast<const char*>(m_abSpecialHeader), 4, nullptr, 0, nullptr,
                           0);
}

bool CCommDataLink::HandleSendPacket() {
    if (m_fInitializing) return false;
    if (m_uiNextResend != m_uiNextPacket) {
        const uint16_t slot = m_uiNextResend;
        m_uiNextResend = NextSeq(m_uiNextResend);
        SendPacket(slot);
        return true;
    }
    // A full window holds back new data, never an acknowledgement that is due: two ends that
    // both have the window full would otherwise each wait for the other's acknowledgement until a
    // time-out resends the whole window.
    // Channels take turns, starting after the one that sent last; only registered channels are
    // asked (this runs once per frame each way, and most of the 32 channels are unused).
    // The channels are asked only when one may have something new: after it said so, after one of
    // its packets was sent, and after a packet was taken from one (it may have more).
    bool sent = false;
    const unsigned first = (m_uiLastChanel + 1) % kNumChannels;
    uint32_t turn = m_fAskChannels ? std::rotr(m_uiChannelMask, static_cast<int>(first)) : 0;
    if (turn != 0 && m_uiNumBuffered < kMaxBuffered) m_fAskChannels = false;
    while (turn != 0 && m_uiNumBuffered < kMaxBuffered) {
        const unsigned ch = (first + static_cast<unsigned>(std::countr_zero(turn))) % kNumChannels;
        turn &= turn - 1;
        CCommDataLinkChannel* channel = m_apChannel[ch];
        if (!channel || !channel->HasDataToSend()) continue;
        SPacketSlot& packet = m_aSlot[m_uiNextPacket];
        packet = SPacketSlot{};
        channel->GetDataToSend(&packet.part1, &packet.size1, &packet.part2, &packet.size2);
        if (packet.size1 < 0 || packet.size2 < 0 ||
            packet.size1 + packet.size2 > static_cast<int>(kMaxPayload)) {
            // A channel that hands out more than one packet's worth is broken; nothing of it can
            // go on the wire.
            QvxAssertFailed(kQvxAssertLevel, __FILE__, __LINE__);
            packet = SPacketSlot{};
            break;
        }
        packet.uiChannel = ch;
        const uint16_t slot = m_uiNextPacket;
        m_uiNextPacket = NextSeq(m_uiNextPacket);
        m_uiNextResend = m_uiNextPacket;
        ++m_uiNumBuffered;
        m_uiLastChanel = ch;
        m_fAskChannels = true;
        SendPacket(slot);
        sent = true;
        break;
    }
    if (!m_fAckSent && !m_fSending) {
        SendSpecial(eAck);
        return true;
    }
    return sent;
}

// ---------------------------------------------------------------------------------------------
// Receiving

void CCommDataLink::DiscardFrame() {
    m_pPhysicalLayer->FreePacket();
    --m_uiNumRcv;
}

void CCommDataLink::RetireOldest() {
    const uint16_t slot = m_uiAckExpected;
    SPacketSlot& packet = m_aSlot[slot];
    const bool carriedData = packet.size1 > 0 || packet.size2 > 0;
    CCommDataLinkChannel* channel = m_apChannel[packet.uiChannel & 0x1F];
    StopTimer(slot);
    m_uiRetryCount = 0;
    if (m_uiNumBuffered > 0) --m_uiNumBuffered;
    m_uiAckExpected = NextSeq(m_uiAckExpected);
    // The link's own state is settled before the channel hears of it, since the channel may
    // queue more data from inside this call.
    if (carriedData && channel) {
        m_fAskChannels = true;
        channel->DataSent();
    }
}

void CCommDataLink::HandleRecievePacket() {
    const char* frame = m_pPhysicalLayer->GetPacketBuff();
    int size = m_pPhysicalLayer->GetPacketSize();
    if (size < 4 || size > static_cast<int>(CCommPhysical::kRecieveBuffSize)) {
        ++m_Drops.ulShortFrames;
        DiscardFrame();
        return;
    }
    const bool reliable = m_pPhysicalLayer->IsReliable();
    if (!reliable && m_Crc(frame + 2, static_cast<unsigned>(size - 2), 0) != ReadU16(frame)) {
        ++m_Drops.ulBadCrc;
        DiscardFrame();
        return;
    }
    const uint16_t control = ReadU16(frame + 2);
    const char* payload = frame + 4;
    int payloadSize = size - 4;

    if (control & kFlagCompressed) {
        if (payloadSize < 1 || (static_cast<unsigned char>(payload[0]) & 0xF0) != 0) {
            ++m_Drops.ulBadCompression;
            DiscardFrame();
            return;
        }
        const unsigned char passes = static_cast<unsigned char>(payload[0]);
        // The frame's own bytes are read, never written: the first pass writes into a work buffer.
        auto* src = reinterpret_cast<unsigned char*>(const_cast<char*>(payload + 1));
        unsigned char* result = nullptr;
        unsigned short resultSize = 0;
        if (!s_UncompressRep(src, static_cast<unsigned short>(payloadSize - 1), m_abRecvWork[0] + 1,
                             m_abRecvWork[1] + 1, m_abTable, passes, &result, &resultSize)) {
            ++m_Drops.ulBadCompression;
            DiscardFrame();
            return;
        }
        payload = reinterpret_cast<const char*>(result);
        payloadSize = resultSize;
    }

    const uint16_t low = control & 0x3FF;
    if (m_fInitializing) {
        DiscardFrame();
        if (low == kCtlInitAck) {
            Reset(true);
            if (m_pMonitor) m_pMonitor->LinkConnected();
        }
        return;
    }
    if (low == kCtlInitRequest) {
        DiscardFrame();
        Reset(true);
        SendSpecial(eInitAck);
        return;
    }
    if (SeqOf(control) == kSeqSpecial) {
        if (low != kCtlPoll) ++m_Drops.ulUnknownSpecial;
        DiscardFrame();
        return;
    }
    if (m_fSocketCom) {
        DiscardFrame();
        return;
    }

    if (!reliable) {
        const unsigned ack = AckOf(control);
        while (m_uiNumBuffered > 0 && Between(m_uiAckExpected, ack, m_uiNextPacket)) {
            const unsigned long resets = m_ulResetCount;
            RetireOldest();
            if (resets != m_ulResetCount) return;  // the channel reset the link, frame included
        }
    }

    const uint16_t seq = SeqOf(control);
    if (seq == m_uiPacketExpected) {
        if (payloadSize == 0) {
            DiscardFrame();  // a plain acknowledgement
            return;
        }
        CCommDataLinkChannel* channel = m_apChannel[ChannelOf(control)];
        m_uiPacketExpected = NextSeq(m_uiPacketExpected);
        if (!reliable) m_fAckSent = false;
        if (channel) {
            const unsigned long resets = m_ulResetCount;
            channel->DataRecieved(payload, payloadSize);
            if (resets != m_ulResetCount) return;
        }
        DiscardFrame();
        return;
    }
    if (payloadSize == 0) {
        DiscardFrame();
        return;
    }
    // A repeat or a packet after a gap: dropped, but the last acknowledgement is repeated.
    if (!reliable) m_fAckSent = false;
    DiscardFrame();
}

// ---------------------------------------------------------------------------------------------
// Work loop

bool CCommDataLink::DoWork() {
    if (m_pPhysicalLayer->IsFatalComError()) {
        m_fFailed = true;
        if (m_pMonitor && m_pMonitor->LinkFailed(m_uiRetryCount)) return false;
        m_fFailed = false;
    } else if (m_fFailed) {
        return false;
    }
    bool worked = false;
    while (m_uiNumRcv > 0) {
        HandleRecievePacket();
        worked = true;
    }
    if (!m_fSending && !m_fDoInit && HandleSendPacket()) worked = true;
    return worked;
}

void CCommDataLink::NotifyWork() {
    if (m_fWorking) return;  // the running loop will see the new work
    m_fWorking = true;
    // A monitor that says stop leaves the loop, and the guard with it, so that Reset and Init can
    // bring the link back.
    if (m_pPhysicalLayer->IsFatalComError() && m_pMonitor &&
        m_pMonitor->LinkFailed(m_uiRetryCount)) {
        m_fWorking = false;
        return;
    }
    while (DoWork()) {
    }
    m_fWorking = false;
    if (m_fRestartQuiet) {
        // Once per pass, not once per frame: the pass takes no time on the link's clock.
        m_fRestartQuiet = false;
        if (!m_fInitializing) StartTimer(kConfirmTimerId);
    }
    if (m_fDoInit) {
        m_fDoInit = false;
        Init();
        return;
    }
    m_pPhysicalLayer->FlushSend();
}

void CCommDataLink::DataAvailable() {
    ++m_uiNumRcv;
    NotifyWork();
}

void CCommDataLink::DataSent() {
    if (m_fLastSpecial) {
        StopTimer(kSpecialTimerId);
    } else if (m_pPhysicalLayer->IsReliable() && m_uiNumBuffered > 0) {
        RetireOldest();
    }
    if (!m_fInitializing) m_fRestartQuiet = true;
    m_fSending = false;
    NotifyWork();
}

void CCommDataLink::Connected() {
    for (auto* channel : m_apChannel)
        if (channel) channel->Connect();
    // Init sends its request and then asks the physical layer to connect again: on a layer that
    // drops the connection for that, the request went with the old connection. It goes again at
    // once on the new one, instead of after a whole time-out with both ends idle.
    if (m_fInitializing && !m_fWorking) {
        AbandonFrame();
        SendSpecial(eInitRequest);
        m_pPhysicalLayer->FlushSend();
    }
}

void CCommDataLink::Disconnected() {
    for (auto* channel : m_apChannel)
        if (channel) channel->ResetChannel();
    m_fSocketCom = false;
}

// ---------------------------------------------------------------------------------------------
// Time-outs

void CCommDataLink::TimeExpired(unsigned long id) {
    if (!m_pPhysicalLayer->IsConnected()) return;
    if (id == kConfirmTimerId) {
        // Only with nothing on the way: the frame being written restarts the quiet time.
        if (!m_fSending) {
            SendSpecial(ePoll);
            m_pPhysicalLayer->FlushSend();
        }
    } else if (id == kSpecialTimerId) {
        TimeExpired();
    }
}

void CCommDataLink::AbandonFrame() {
    m_pPhysicalLayer->ResetSend();
    m_fSending = false;
}

void CCommDataLink::GoBack() {
    AbandonFrame();
    m_uiNextResend = m_uiAckExpected;
    NotifyWork();
}

void CCommDataLink::TimeExpired() {
    if (m_fFailed) return;
    for (unsigned short id = 0; id < kNumSeq; ++id) StopTimer(id);
    StopTimer(kSpecialTimerId);
    ++m_uiRetryCount;
    if (m_uiRetryCount % 3 == 0 || m_pPhysicalLayer->IsFatalComError()) {
        m_fFailed = true;
        if (m_pMonitor && m_pMonitor->LinkFailed(m_uiRetryCount)) return;
        m_fFailed = false;
    }
    if (m_fInitializing) {
        AbandonFrame();
        SendSpecial(eInitRequest);
        m_pPhysicalLayer->FlushSend();
    } else if (m_uiNumBuffered > 0) {
        // Unacknowledged data goes again, whatever kind of frame went last.
        GoBack();
    } else if (m_fLastSpecial) {
        AbandonFrame();
        SendSpecial(ePoll);
        m_pPhysicalLayer->FlushSend();
    } else {
        GoBack();
    }
}

// ---------------------------------------------------------------------------------------------
// Init, reset, socket mode

void CCommDataLink::Init() {
    if (m_fWorking) {
        m_fDoInit = true;
        return;
    }
    Reset(true);
    m_fInitializing = true;
    m_fDoInit = false;
    SendSpecial(eInitRequest);
    m_pPhysicalLayer->FlushSend();
    m_pPhysicalLayer->Reconnect();
}

void CCommDataLink::Reset(bool bResetChannels) {
    ++m_ulResetCount;
    m_pPhysicalLayer->ResetSend();
    m_fSending = false;
    while (m_uiNumRcv > 0) DiscardFrame();
    for (unsigned short id = 0; id < kNumSeq; ++id) StopTimer(id);
    StopTimer(kConfirmTimerId);
    StopTimer(kSpecialTimerId);
    m_uiLastChanel = kNumChannels - 1;
    m_fInitializing = false;
    m_fDoInit = false;
    m_uiAckExpected = 0;
    m_uiPacketExpected = 0;
    m_uiNextPacket = 0;
    m_uiNextResend = 0;
    m_uiNumBuffered = 0;
    m_uiRetryCount = 0;
    m_fFailed = false;
    m_fAckSent = true;
    m_fRestartQuiet = false;
    m_fAskChannels = true;
    for (auto& slot : m_aSlot) slot = SPacketSlot{};
    if (bResetChannels) {
        for (auto* channel : m_apChannel)
            if (channel) channel->ResetChannel();
    }
}

void CCommDataLink::SetSocketCom(bool fSocketCom) {
    if (!fSocketCom) {
        m_fSocketCom = false;
        return;
    }
    if (m_fSocketCom) return;
    m_fSocketCom = true;
    Reset(false);
    StartTimer(kConfirmTimerId);
    if (m_pMonitor) m_pMonitor->LinkConnected();
}

void CCommDataLink::CommFailed() {
    if (m_pMonitor) (void)m_pMonitor->LinkFailed(0);
}

// ---------------------------------------------------------------------------------------------
// State dump

void CCommDataLink::FillDebugStatus(std::string& text) const {
    AppendLinkLine(text, "m_uiNumRcv = %d \r\n", m_uiNumRcv);
    AppendLinkLine(text, "m_fLastSpecial = %s \r\n", Bool(m_fLastSpecial));
    AppendLinkLine(text, "m_uiRetryCount = %d \r\n", static_cast<int>(m_uiRetryCount));
    AppendLinkLine(text, "m_fFailed = %s \r\n", Bool(m_fFailed));
    AppendLinkLine(text, "m_fWorking = %s\r\n", Bool(m_fWorking));
    AppendLinkLine(text, "m_fInitializing = %s\r\n", Bool(m_fInitializing));
    AppendLinkLine(text, "m_fDoInit = %s\r\n", Bool(m_fDoInit));
    AppendLinkLine(text, "m_uiAckExpected = %d\r\n", static_cast<int>(m_uiAckExpected));
    AppendLinkLine(text, "m_uiPacketExpected = %d\r\n", static_cast<int>(m_uiPacketExpected));
    AppendLinkLine(text, "m_fAckSent = %s\r\n", Bool(m_fAckSent));
    for (unsigned i = 0; i < kNumSeq; ++i) {
        const uint16_t control = ReadU16(m_aSlot[i].header + 2);
        AppendLinkLine(text, "Packet %d: uiChannel = %d  uiAck = %d uiSeq = %d\r\n",
                       static_cast<int>(i), static_cast<int>(m_aSlot[i].uiChannel),
                       static_cast<int>(AckOf(control)), static_cast<int>(SeqOf(control)));
    }
    AppendLinkLine(text, "m_uiNextPacket = %d\r\n", static_cast<int>(m_uiNextPacket));
    AppendLinkLine(text, "m_uiNextResend = %d\r\n", static_cast<int>(m_uiNextResend));
    AppendLinkLine(text, "m_uiNumBuffered = %d\r\n", static_cast<int>(m_uiNumBuffered));
    AppendLinkLine(text, "m_uiLastChanel = %d\r\n", static_cast<int>(m_uiLastChanel));
    for (unsigned ch = 0; ch < kNumChannels; ++ch) {
        if (!m_apChannel[ch]) continue;
        AppendLinkLine(text, "\r\nChannel: %d\r\n", static_cast<int>(ch));
        m_apChannel[ch]->FillDebugStatus(text);
    }
    text += "\r\nPhysical\r\n";
    m_pPhysicalLayer->FillDebugStatus(text);
}

void CCommDataLink::FillDebugStatus(std::ostream& out) const {
    std::string text;
    text.reserve(20480);
    FillDebugStatus(text);
    out << text;
}
