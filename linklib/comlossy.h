// A physical layer for tests that is neither fast nor reliable: frames between its two ends can
// be dropped, duplicated, held back and damaged, by a seeded random pattern or on command. It
// makes the data link use its CRC, acknowledgements, resends, polls and compression. Frames are
// written at once (reported sent from inside Send) and arrive when the test pumps the ends and
// their time, on the replaceable clock, has come.
//
// Like every layer the link runs on, it keeps frames in order: a held-back frame holds back
// everything sent after it, and a duplicate follows its original. The data link's 31 sequence
// numbers cannot tell a stale acknowledgement from a new one, so a layer that reordered would
// test a medium the link is not made for.
#pragma once

#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include "linklib/comphys.h"

struct SLossyFaults {
    unsigned uiDropPercent = 0;
    unsigned uiDuplicatePercent = 0;
    unsigned uiCorruptPercent = 0;
    unsigned uiDelayPercent = 0;
    uint32_t ulMaxDelayMsec = 0;  // a held-back frame (and all behind it) waits 1 to this many ms
    uint32_t ulFrameMsec = 1;     // time one frame takes on the wire; frames follow at this pace
};

struct SLossyCounts {
    unsigned long ulSent = 0;
    unsigned long ulDelivered = 0;
    unsigned long ulDropped = 0;
    unsigned long ulDuplicated = 0;
    unsigned long ulCorrupted = 0;
    unsigned long ulDelayed = 0;
    unsigned long ulOverflow = 0;  // arrived while every receive buffer was full
};

class CCommPhysicalLossy : public CCommPhysical {
public:
    CCommPhysicalLossy() = default;
    ~CCommPhysicalLossy() override;

    static void Join(CCommPhysicalLossy& a, CCommPhysicalLossy& b);
    // Delivers every frame whose time has come, to both ends, until none is left to deliver now.
    static unsigned Pump(CCommPhysicalLossy& a, CCommPhysicalLossy& b);

    // Random faults on frames this end sends, from a seeded generator.
    void SetFaults(const SLossyFaults& faults, uint32_t seed);
    // Faults on command, for the next frames this end sends.
    void DropNext(unsigned count = 1) { m_uiDropNext += count; }
    void CorruptNext(unsigned count = 1) { m_uiCorruptNext += count; }
    void DuplicateNext(unsigned count = 1) { m_uiDuplicateNext += count; }
    void DelayNext(uint32_t ulMsec) { m_ulDelayNext = ulMsec; }

    const SLossyCounts& Counts() const { return m_Counts; }
    // Frames this end has written, as they were handed to Send (before any fault).
    const std::vector<std::vector<char>>& SentFrames() const { return m_SentLog; }
    void KeepSentFrames(bool keep) { m_fKeepLog = keep; }

    bool IsConnected() const override { return m_pPeer != nullptr; }
    void Send(const char* part0, int size0, const char* part1, int size1, const char* part2,
              int size2) override;
    void ResetSend() override {}
    void FillDebugStatus(std::string& text) const override;

private:
    struct SInFlight {
        uint32_t ulDue;
        std::vector<char> bytes;
    };

    bool Roll(unsigned percent);
    bool DeliverDue();

    CCommPhysicalLossy* m_pPeer = nullptr;
    std::deque<SInFlight> m_Incoming;  // frames on their way to this end, in sending order
    uint32_t m_ulWireFree = 0;         // when the wire towards the peer is next free
    bool m_fWireBusy = false;

    SLossyFaults m_Faults;
    std::mt19937 m_Random{1};
    unsigned m_uiDropNext = 0;
    unsigned m_uiCorruptNext = 0;
    unsigned m_uiDuplicateNext = 0;
    uint32_t m_ulDelayNext = 0;

    SLossyCounts m_Counts;
    bool m_fKeepLog = false;
    std::vector<std::vector<char>> m_SentLog;
};
