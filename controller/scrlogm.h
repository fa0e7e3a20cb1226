// A numbered ring of variable-length log entries in shared memory: module processes write, the
// link process reads every entry from a given log number on. Each module has two: the module log
// (read by the operation channel) and the script log (read by the script channel).
//
// Entry (as in the ring and on the wire, little-endian): u16 length (16 + 4 n), u16 log number,
// u32 milliseconds since the script started, u16 code, u16 kind, u16 flag, u16 reserved, then n
// 4-byte values. Positions are kept as offsets into the ring, so the monitor means the same in
// every process that has the segment attached.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CSemaphore;

class CScrLogMonitor {
public:
    static constexpr uint16_t kHeaderSize = 16;
    enum EKind : uint16_t { eKindScript = 1, eKindModuleFirst = 6, eKindSequence = 7 };

    CScrLogMonitor(CSemaphore& semaphore, char* ring, uint16_t size);
    CScrLogMonitor(const CScrLogMonitor&) = delete;
    CScrLogMonitor& operator=(const CScrLogMonitor&) = delete;

    // Writes one entry (values as their 4-byte images). False when it can never fit the ring.
    bool AddLog(uint16_t code, uint16_t kind, uint16_t flag, uint32_t timeMs,
                const uint32_t* values, uint16_t count);
    // The entries from log number `first` on (older ones are dropped from the ring first).
    std::vector<uint8_t> CopyData(uint16_t first);
    // Empties the ring; the numbering goes on from where it was.
    void ClearAllMessages();

    uint16_t OldestLogNumber() const { return m_usOldestNum; }
    uint16_t NextLogNumber() const { return m_usNextNum; }
    uint16_t Count() const { return static_cast<uint16_t>(m_usNextNum - m_usOldestNum); }
    bool IsChanged() const { return m_fChanged; }
    void ClearChanged() { m_fChanged = false; }

private:
    // Callers hold the semaphore.
    void RemoveLogsUpTo(uint16_t n);
    void DropOldest();
    uint16_t EntryLength(uint16_t pos) const;

    CSemaphore& m_rSemaphore;
    char* m_pRing;
    uint16_t m_usSize;
    uint16_t m_usOldest = 0;
    uint16_t m_usWrite = 0;
    uint16_t m_usEnd;
    uint16_t m_usOldestNum = 0;
    uint16_t m_usNextNum = 0;
    bool m_fChanged = true;
};
