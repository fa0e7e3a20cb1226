/*
 * Simulates a faulty wire with a time-stamped queue at each receiving end. Send picks the faults,
 * works out when the frame is due, puts it on the peer's queue and reports it sent, even when it
 * was dropped. DeliverDue, called through Pump, takes a frame from the front of its own queue once
 * the clock reaches its time and hands it to the receive ring. A frame sent before Join counts as
 * dropped.
 */
#include "linklib/comlossy.h"

#include <cstdio>

#include "linklib/tmtimer.h"

CCommPhysicalLossy::~CCommPhysicalLossy() {
    if (m_pPeer) m_pPeer->m_pPeer = nullptr;
}

void CCommPhysicalLossy::Join(CCommPhysicalLossy& a, CCommPhysicalLossy& b) {
    a.m_pPeer = &b;
    b.m_pPeer = &a;
    if (a.m_pHandler) a.m_pHandler->Connected();
    if (b.m_pHandler) b.m_pHandler->Connected();
}

// The same seed repeats a run only with the same settings and traffic, since a zero percentage
// draws no number and so shifts the later ones.
void CCommPhysicalLossy::SetFaults(const SLossyFaults& faults, uint32_t seed) {
    m_Faults = faults;
    m_Random.seed(seed);
}

bool CCommPhysicalLossy::Roll(unsigned percent) {
    if (percent == 0) return false;
    // The remainder runs from 0 to 99, so 30 percent hits on 0 to 29 and 100 percent hits every
    // time.
    return m_Random() % 100u < percent;
}

void CCommPhysicalLossy::Send(const char* part0, int size0, const char* part1, int size1,
                              const char* part2, int size2) {
    std::vector<char> frame;
    const char* parts[3] = {part0, part1, part2};
    const int sizes[3] = {size0, size1, size2};
    for (int i = 0; i < 3; ++i)
        if (parts[i] && sizes[i] > 0) frame.insert(frame.end(), parts[i], parts[i] + sizes[i]);
    ++m_Counts.ulSent;
    if (m_fKeepLog) m_SentLog.push_back(frame);

    bool drop = Roll(m_Faults.uiDropPercent);
    bool corrupt = Roll(m_Faults.uiCorruptPercent);
    bool duplicate = Roll(m_Faults.uiDuplicatePercent);
    uint32_t delay = 0;
    if (Roll(m_Faults.uiDelayPercent) && m_Faults.ulMaxDelayMsec > 0)
        delay = 1 + m_Random() % m_Faults.ulMaxDelayMsec;
    if (m_uiDropNext > 0) {
        --m_uiDropNext;
        drop = true;
    }
    if (m_uiCorruptNext > 0) {
        --m_uiCorruptNext;
        corrupt = true;
    }
    if (m_uiDuplicateNext > 0) {
        --m_uiDuplicateNext;
        duplicate = true;
    }
    // A commanded delay replaces the rolled one and is used up even if this frame is dropped.
    if (m_ulDelayNext > 0) {
        delay = m_ulDelayNext;
        m_ulDelayNext = 0;
    }

    // A dropped frame takes no wire time, so the next one is not held up by it.
    if (drop || !m_pPeer) {
        ++m_Counts.ulDropped;
    } else {
        if (corrupt && !frame.empty()) {
            const size_t at = m_Random() % frame.size();
            // Flipping exactly one bit guarantees a changed byte: 0x41 with bit 3 flipped becomes
            // 0x49.
            frame[at] = static_cast<char>(frame[at] ^ (1 << (m_Random() % 8)));
            ++m_Counts.ulCorrupted;
        }
        if (delay > 0) ++m_Counts.ulDelayed;
        const uint32_t now = CTimeTimer::Unsafe_Now();
        uint32_t start = now;
        // The signed difference keeps the comparison right when the millisecond clock wraps. With
        // 1 ms per frame, two frames sent at 100 arrive at 101 and 102; if the first is delayed by
        // 50 it is due at 151, and the second is raised to 151 as well.
        if (m_fWireBusy && static_cast<int32_t>(m_ulWireFree - now) > 0) start = m_ulWireFree;
        const uint32_t arrival = start + m_Faults.ulFrameMsec;
        m_ulWireFree = arrival;
        m_fWireBusy = true;
        // Never before the frame ahead of it: a delay holds back everything behind it.
        uint32_t due = arrival + delay;
        auto& queue = m_pPeer->m_Incoming;
        if (!queue.empty() && static_cast<int32_t>(queue.back().ulDue - due) > 0)
            due = queue.back().ulDue;
        if (duplicate) {
            ++m_Counts.ulDuplicated;
            queue.push_back({due, frame});
        }
        queue.push_back({due, std::move(frame)});
    }
    // The frame is on the wire: written at once.
    NotifyDataSent();
}

bool CCommPhysicalLossy::DeliverDue() {
    if (m_Incoming.empty()) return false;
    if (static_cast<int32_t>(CTimeTimer::Unsafe_Now() - m_Incoming.front().ulDue) < 0) return false;
    std::vector<char> bytes = std::move(m_Incoming.front().bytes);
    m_Incoming.pop_front();
    char* buffer = bytes.size() <= kRecieveBuffSize ? GetRecieveBuff() : nullptr;
    // With no free buffer the frame is lost, yet true is returned, so Pump goes on to the next
    // frame and counts this one as moved.
    if (!buffer) {
        ++m_Counts.ulOverflow;
        return true;
    }
    std::copy(bytes.begin(), bytes.end(), buffer);
    ++m_Counts.ulDelivered;
    NotifyDataAvailable(static_cast<int>(bytes.size()));
    return true;
}

unsigned CCommPhysicalLossy::Pump(CCommPhysicalLossy& a, CCommPhysicalLossy& b) {
    unsigned moved = 0;
    for (;;) {
        bool any = false;
        if (a.DeliverDue()) {
            ++moved;
            any = true;
        }
        if (b.DeliverDue()) {
            ++moved;
            any = true;
        }
        if (!any) return moved;
    }
}

void CCommPhysicalLossy::FillDebugStatus(std::string& text) const {
    char line[200];
    // Delivered, overflow and in flight describe frames coming to this end; the other counts
    // describe frames it sent.
    std::snprintf(line, sizeof line,
                  "Lossy: sent %lu delivered %lu dropped %lu duplicated %lu corrupted %lu "
                  "delayed %lu overflow %lu in flight %zu\r\n",
                  m_Counts.ulSent, m_Counts.ulDelivered, m_Counts.ulDropped, m_Counts.ulDuplicated,
                  m_Counts.ulCorrupted, m_Counts.ulDelayed, m_Counts.ulOverflow, m_Incoming.size());
    text += line;
}
