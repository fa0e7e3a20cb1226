/*
 * Keeps whole entries in a ring and gives up the oldest ones to make room. An entry is never
 * split: one that does not fit before the ring's end goes to the start, and m_usEnd remembers
 * where the data behind it stop. AddLog, CopyData and ClearAllMessages each hold the semaphore
 * while they work on the shared positions, and DropOldest and RemoveLogsUpTo rely on that.
 */
#include "controller/scrlogm.h"

#include <cstring>

#include "linklib/bytestream.h"
#include "linklib/semaphore.h"

namespace {
// Releases the semaphore on every way out of a scope, including an exception while CopyData grows
// its vector.
class CScopedObtain {
public:
    explicit CScopedObtain(CSemaphore& s) : m_r(s) { m_r.Obtain(); }
    ~CScopedObtain() { m_r.Release(); }
    CScopedObtain(const CScopedObtain&) = delete;
    CScopedObtain& operator=(const CScopedObtain&) = delete;

private:
    CSemaphore& m_r;
};
}  // namespace

CScrLogMonitor::CScrLogMonitor(CSemaphore& semaphore, char* ring, uint16_t size)
    : m_rSemaphore(semaphore), m_pRing(ring), m_usSize(size), m_usEnd(size) {}

uint16_t CScrLogMonitor::EntryLength(uint16_t pos) const {
    return qvx::CByteReader(m_pRing + pos, 2).GetU16();
}

void CScrLogMonitor::DropOldest() {
    if (Count() == 0) return;
    const bool ahead = m_usOldest > m_usWrite;
    // Computed in 32 bits, so the sum cannot wrap before it is compared with the end.
    uint32_t next = static_cast<uint32_t>(m_usOldest) + EntryLength(m_usOldest);
    // Past the end of the data behind the write position, the entries go on at the ring's start.
    if (ahead && next >= m_usEnd) {
        next = 0;
        m_usEnd = m_usSize;
    }
    m_usOldest = static_cast<uint16_t>(next);
    ++m_usOldestNum;
    // An empty ring has no entry to point at, so the positions go back to a plain start at the
    // write position.
    if (Count() == 0) {
        m_usOldest = m_usWrite;
        m_usEnd = m_usSize;
    }
}

bool CScrLogMonitor::AddLog(uint16_t code, uint16_t kind, uint16_t flag, uint32_t timeMs,
                            const uint32_t* values, uint16_t count) {
    const uint32_t size = kHeaderSize + 4u * count;
    if (size + 1 >= m_usSize) return false;
    CScopedObtain lock(m_rSemaphore);
    // In a ring of 1000 with the write position at 990, a two-value entry of 24 bytes does not
    // fit: the data end at 990, entries starting below 25 are dropped, and the new one takes 0 to
    // 23.
    if (m_usWrite + size > m_usSize) {
        // Entries still lying behind the write position go first: the data end here now.
        while (Count() > 0 && m_usOldest > m_usWrite) DropOldest();
        m_usEnd = m_usWrite;
        m_usWrite = 0;
        while (Count() > 0 && m_usOldest < size + 1) DropOldest();
    } else {
        // The extra byte keeps the oldest entry strictly beyond the new write position, as equal
        // positions would no longer show that the data wrap.
        while (Count() > 0 && m_usOldest > m_usWrite && m_usOldest < m_usWrite + size + 1)
            DropOldest();
    }
    if (Count() == 0) {
        m_usOldest = m_usWrite;
        m_usEnd = m_usSize;
    }
    uint8_t* e = reinterpret_cast<uint8_t*>(m_pRing + m_usWrite);
    qvx::CByteWriter::Encode(static_cast<uint16_t>(size), e);
    qvx::CByteWriter::Encode(m_usNextNum, e + 2);
    qvx::CByteWriter::Encode(timeMs, e + 4);
    qvx::CByteWriter::Encode(code, e + 8);
    qvx::CByteWriter::Encode(kind, e + 10);
    qvx::CByteWriter::Encode(flag, e + 12);
    qvx::CByteWriter::Encode(uint16_t{0}, e + 14);
    for (uint16_t i = 0; i < count; ++i) qvx::CByteWriter::Encode(values[i], e + 16 + 4 * i);
    ++m_usNextNum;
    m_usWrite = static_cast<uint16_t>(m_usWrite + size);
    m_fChanged = true;
    return true;
}

void CScrLogMonitor::RemoveLogsUpTo(uint16_t n) {
    // Only numbers strictly between the oldest held and the next one drop anything, so the
    // newest entry always stays.
    auto between = [&](uint16_t n) {
        // The 16-bit difference stays right when numbering wraps: with 65534 as the oldest, number
        // 1 is 3 entries on.
        uint16_t fromOldest = static_cast<uint16_t>(n - m_usOldestNum);
        return fromOldest > 0 && fromOldest < Count();
    };
    while (Count() > 0 && between(n)) DropOldest();
}

std::vector<uint8_t> CScrLogMonitor::CopyData(uint16_t first) {
    CScopedObtain lock(m_rSemaphore);
    RemoveLogsUpTo(first);
    std::vector<uint8_t> out;
    uint16_t pos = m_usOldest;
    // Equal positions with entries present mean a full ring, not an empty one.
    bool ahead = m_usOldest > m_usWrite || (Count() > 0 && m_usOldest == m_usWrite);
    for (uint16_t i = 0; i < Count(); ++i) {
        if (ahead && pos >= m_usEnd) {
            pos = 0;
            ahead = false;
        }
        uint16_t len = EntryLength(pos);
        if (len < kHeaderSize || pos + len > m_usSize) break;  // never read past the ring
        out.insert(out.end(), m_pRing + pos, m_pRing + pos + len);
        pos = static_cast<uint16_t>(pos + len);
    }
    return out;
}

void CScrLogMonitor::ClearAllMessages() {
    CScopedObtain lock(m_rSemaphore);
    m_usOldestNum = m_usNextNum;
    m_usOldest = m_usWrite;
    m_usEnd = m_usSize;
    m_fChanged = true;
}
