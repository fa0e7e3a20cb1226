/*
 * Keeps script recordings in fixed-size blocks that carry their own header, shared out as one ring
 * per table. Start empties the set, so it comes before SetNumTables and SetupTable. Each point
 * then takes a pair of calls: GetNextPoint picks the place and holds the semaphore, StoreNextPoint
 * stamps the time, raises the count and releases it. Lookups find a block by its number modulo the
 * ring size. One spare block behind the rings stands in for tables that are missing or have no
 * blocks.
 */
#include "linklib/scrdata.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "linklib/bytestream.h"
#include "linklib/qvx_assert.h"
#include "linklib/semaphore.h"

// ---------------------------------------------------------------------------------------------
// CScrRecBlock

CScrRecBlock::CScrRecBlock()
    : m_pData(new char[kBlockSize]()), m_fOwned(true), m_usSize(kBlockSize) {}

CScrRecBlock::CScrRecBlock(bool bFull, char* data)
    : m_pData(data), m_fOwned(false), m_usSize(kBlockSize) {
    // The size shrinks to header plus stored points, so the block then counts as full: 2 signals
    // and 5 points give 72 bytes, and GetMaxPoints returns 60 / 12 = 5.
    if (bFull && data) m_usSize = GetUsedSize();
}

CScrRecBlock::~CScrRecBlock() {
    if (m_fOwned) delete[] m_pData;
}

uint16_t CScrRecBlock::Field(size_t offset) const {
    // A block without bytes therefore reads as open, with no signals and no points.
    if (!m_pData) return 0;
    return qvx::CByteReader::Decode<uint16_t>(reinterpret_cast<const uint8_t*>(m_pData) + offset);
}

// Needs a block that has bytes; unlike Field it makes no null check, which is why SetData
// allocates first.
void CScrRecBlock::SetField(size_t offset, uint16_t value) {
    qvx::CByteWriter::Encode(value, reinterpret_cast<uint8_t*>(m_pData) + offset);
}

void CScrRecBlock::SetData(uint16_t block, uint16_t table, uint16_t signalCount) {
    if (!m_pData) {
        m_pData = new char[kBlockSize]();
        m_fOwned = true;
        m_usSize = kBlockSize;
    }
    SetField(0, table);
    SetField(2, signalCount);
    SetField(4, 0);
    SetField(6, block);
    SetField(8, 0);
}

uint16_t CScrRecBlock::GetMaxPoints() const {
    if (!m_pData || m_usSize < kHeaderSize) return 0;
    // The extra 4 bytes per point hold its time. With 2 signals a point takes 12 bytes, so a
    // full-size block holds 1012 / 12 = 84 points and leaves 4 bytes unused.
    return static_cast<uint16_t>((m_usSize - kHeaderSize) / ((uint32_t(GetNumSignals()) + 1) * 4));
}

char* CScrRecBlock::GetPoint(uint16_t i) const {
    return m_pData + kHeaderSize + size_t(i) * (size_t(GetNumSignals()) + 1) * 4;
}

void CScrRecBlock::SetNumPoints(uint16_t count) {
    SetField(8, count);
    // Closing on the last point that fits makes the next GetNextPoint move on to a new block.
    if (count >= GetMaxPoints()) Close();
}

void CScrRecBlock::Close() {
    SetField(4, 1);
}

uint16_t CScrRecBlock::CalcSize(uint16_t signalCount, uint16_t points) {
    return static_cast<uint16_t>((uint32_t(signalCount) + 1) * points * 4 + kHeaderSize);
}

uint16_t CScrRecBlock::GetUsedSize() const {
    if (!m_pData) return 0;
    // Computed wide and held to one block: a damaged header must not make a copy read past it.
    const uint32_t used = (uint32_t(GetNumSignals()) + 1) * GetNumPoints() * 4 + kHeaderSize;
    return static_cast<uint16_t>(std::min<uint32_t>(used, kBlockSize));
}

uint16_t CScrRecBlock::CopyBlock(char** copy) const {
    if (!m_pData) {
        *copy = nullptr;
        return 0;
    }
    // A block built over a shorter image has m_usSize below 1,024, so the copy is held to that as
    // well.
    const uint16_t size = std::min(GetUsedSize(), m_usSize);
    *copy = new char[size];
    std::memcpy(*copy, m_pData, size);
    return size;
}

bool CScrRecBlock::IsValidImage(const char* data, size_t length) {
    if (!data || length < kHeaderSize) return false;
    qvx::CByteReader r(data, length);
    r.Skip(2);
    const uint16_t signalCount = r.GetU16();
    r.Skip(4);
    const uint16_t points = r.GetU16();
    // Tested apart from the capacity: 300 signals give a capacity of 0, and an image with 0 points
    // would otherwise pass.
    if (signalCount > kMaxSignals) return false;
    const uint32_t capacity = (kBlockSize - kHeaderSize) / ((uint32_t(signalCount) + 1) * 4);
    if (points > capacity) return false;
    return (uint32_t(signalCount) + 1) * points * 4 + kHeaderSize <= length;
}

// ---------------------------------------------------------------------------------------------
// CScrRecBlockSet

size_t CScrRecBlockSet::GetBufferSize(uint16_t n) {
    return (size_t(n) + 1) * (sizeof(CScrRecBlock) + CScrRecBlock::kBlockSize);
}

CScrRecBlockSet::CScrRecBlockSet(uint16_t n, CSemaphore& semaphore, char* buffer)
    : m_usN(n), m_pSemaphore(&semaphore) {
    const bool aligned = buffer && reinterpret_cast<uintptr_t>(buffer) % alignof(CScrRecBlock) == 0;
    QVX_ASSERT(aligned);
    if (aligned) {
        m_pBlocks = reinterpret_cast<CScrRecBlock*>(buffer);
        // The areas start behind all n + 1 records. With n = 2 there are three records, then three
        // 1,024-byte areas, the last of each belonging to the spare.
        char* areas = buffer + (size_t(n) + 1) * sizeof(CScrRecBlock);
        for (size_t i = 0; i <= n; ++i)
            new (&m_pBlocks[i]) CScrRecBlock(false, areas + i * CScrRecBlock::kBlockSize);
    } else {
        // Not usable as given: work on blocks of our own rather than write where we should not.
        m_pBlocks = new CScrRecBlock[size_t(n) + 1];
        m_fOwnsBlocks = true;
    }
    m_Clock.Reset();
    // Zero signals and points make the spare read as an empty block. This has to come before
    // InitRecords only in so far as m_pBlocks must be set, since that points each table at the
    // spare.
    Spare()->SetData(0, 0, 0);
    InitRecords();
}

CScrRecBlockSet::CScrRecBlockSet(uint16_t n) : m_usN(n) {
    m_pBlocks = new CScrRecBlock[size_t(n) + 1];
    m_fOwnsBlocks = true;
    m_Clock.Reset();
    Spare()->SetData(0, 0, 0);
    InitRecords();
}

CScrRecBlockSet::~CScrRecBlockSet() {
    if (m_fOwnsBlocks) {
        delete[] m_pBlocks;
    } else {
        // Blocks in the caller's buffer own nothing; ending them frees nothing.
        for (size_t i = 0; i <= m_usN; ++i) m_pBlocks[i].~CScrRecBlock();
    }
}

void CScrRecBlockSet::InitRecords() {
    for (STable& t : m_aTables) t = STable{0, 0, 0, 0, Spare()};
    m_usTables = 0;
}

void CScrRecBlockSet::SetNumTables(uint16_t count) {
    count = std::min(count, kMaxTables);
    const CSemaphoreLock lock(m_pSemaphore);
    if (count != m_usTables) {
        // Integer division leaves any remainder unused: 10 blocks for 3 tables give rings of 3
        // starting at blocks 0, 3 and 6. With more tables than blocks, each table exists but has
        // no ring.
        const uint16_t per = count ? static_cast<uint16_t>(m_usN / count) : 0;
        for (uint16_t i = 0; i < kMaxTables; ++i) {
            STable& t = m_aTables[i];
            if (i < count) {
                t = STable{0, 0, per, 0, per ? &m_pBlocks[size_t(i) * per] : Spare()};
            } else {
                t = STable{0, 0, 0, 0, Spare()};
            }
        }
        m_usTables = count;
        m_fChanged = true;
    }
}

void CScrRecBlockSet::Start() {
    // Going through 0 forces a real reset, because SetNumTables skips a count that is already set.
    SetNumTables(0);
    m_Clock.Reset();
    m_fRecording = true;
}

void CScrRecBlockSet::SetupTable(uint16_t table, uint16_t signalCount) {
    const CSemaphoreLock lock(m_pSemaphore);
    if (Exists(table)) {
        STable& t = m_aTables[table];
        // A table is set up before its first point. A table without a signal count holds no
        // points whatever its first block says: the blocks keep their bytes from an earlier
        // recording until they are started again. A point of more signals than a block holds
        // would be written past the block.
        const bool empty = t.usMax == 0 && (t.usSignals == 0 || t.pFirst->GetNumPoints() == 0);
        if (t.usBlocks && empty && signalCount <= CScrRecBlock::kMaxSignals) {
            // Until the first point is counted, the setup may be repeated with another signal
            // count.
            t.usSignals = signalCount;
            t.pFirst->SetData(0, table, signalCount);
            m_fChanged = true;
        }
    }
}

char* CScrRecBlockSet::GetNextPoint(uint16_t table) {
    // Held until StoreNextPoint writes the point's time.
    m_PointLock = CSemaphoreLock(m_pSemaphore);
    m_fPointOut = true;
    m_pPending = nullptr;
    // Tables that are not set up have no signal count: their blocks' headers may be left from an
    // earlier recording, so nothing is written into them.
    if (!Exists(table) || !m_fRecording || m_aTables[table].usBlocks == 0 ||
        m_aTables[table].usSignals == 0)
        return Spare()->GetPoint(0);

    STable& t = m_aTables[table];
    // Block numbers keep rising while positions repeat: in a ring of 4, block 5 lies at position
    // 1.
    CScrRecBlock* newest = t.pFirst + (t.usMax % t.usBlocks);
    if (!newest->IsClosed() && newest->GetNumPoints() < newest->GetMaxPoints()) {
        m_pPending = newest;
        return newest->GetPoint(newest->GetNumPoints());
    }
    const uint16_t next = static_cast<uint16_t>(t.usMax + 1);
    const uint16_t pos = next % t.usBlocks;
    // The new block is about to overwrite the oldest one, so the minimum moves up. In a ring of 4
    // holding blocks 0 to 3, block 4 lands on position 0 and the minimum becomes 1.
    if (pos == t.usMin % t.usBlocks) t.usMin = static_cast<uint16_t>(t.usMin + 1);
    t.usMax = next;
    CScrRecBlock* block = t.pFirst + pos;
    block->SetData(next, table, t.usSignals);
    m_fChanged = true;
    m_pPending = block;
    return block->GetPoint(0);
}

void CScrRecBlockSet::StoreNextPoint(uint16_t table) {
    if (!m_fPointOut) {
        // No point handed out, so no lock is held by this caller to give back.
        QVX_ASSERT(m_fPointOut);
        return;
    }
    CScrRecBlock* block = m_pPending;
    // If recording was turned off after the point was handed out, it is not counted, but the lock
    // is still released below.
    if (block && m_fRecording && Exists(table)) {
        // The time goes into slot 0 of the point, ahead of the caller's values, and is taken when
        // the point is stored. The count rises only afterwards, so it covers finished points.
        qvx::CByteWriter::Encode(
            m_Clock.Elapsed().Msec(),
            reinterpret_cast<uint8_t*>(block->GetPoint(block->GetNumPoints())));
        block->SetNumPoints(static_cast<uint16_t>(block->GetNumPoints() + 1));
        m_fChanged = true;
    }
    m_pPending = nullptr;
    m_fPointOut = false;
    m_PointLock.Unlock();
}

uint16_t CScrRecBlockSet::GetMinBlockNum(uint16_t table) const {
    return Exists(table) ? m_aTables[table].usMin : 0;
}

uint16_t CScrRecBlockSet::GetMaxBlockNum(uint16_t table) const {
    return Exists(table) ? m_aTables[table].usMax : 0;
}

uint16_t CScrRecBlockSet::GetNumSignals(uint16_t table) const {
    return Exists(table) ? m_aTables[table].usSignals : 0;
}

uint16_t CScrRecBlockSet::GetNumPoints(uint16_t table) const {
    if (!Exists(table)) return 0;
    const STable& t = m_aTables[table];
    // Without a signal count the block header may be left from an earlier recording, and without
    // blocks the modulo below would divide by zero.
    if (t.usSignals == 0 || t.usBlocks == 0) return 0;
    return t.pFirst[t.usMax % t.usBlocks].GetNumPoints();
}

const CScrRecBlock& CScrRecBlockSet::GetBlock(uint16_t table, uint16_t block) const {
    if (!Exists(table) || m_aTables[table].usBlocks == 0) return *Spare();
    const STable& t = m_aTables[table];
    // The number is not checked against the ring's range. In a ring of 4 whose newest block is 5,
    // asking for 1 returns block 5, so compare GetBlockNum with the number wanted.
    return t.pFirst[block % t.usBlocks];
}

uint16_t CScrRecBlockSet::CopyBlock(uint16_t table, uint16_t block, char** copy) {
    const CSemaphoreLock lock(m_pSemaphore);
    // For a missing table this copies the spare, giving a bare 12-byte header rather than null,
    // which the caller must still free.
    return GetBlock(table, block).CopyBlock(copy);
}

void CScrRecBlockSet::Done() {
    m_fRecording = false;
    for (uint16_t i = 0; i < m_usTables; ++i) {
        STable& t = m_aTables[i];
        // Tables that were never set up are passed over, as their blocks hold no points of this
        // recording.
        if (t.usBlocks && t.usSignals) {
            t.pFirst[t.usMax % t.usBlocks].Close();
            m_fChanged = true;
        }
    }
}

bool CScrRecBlockSet::TakeChanged() {
    const CSemaphoreLock lock(m_pSemaphore);
    // Reading and clearing under one lock keeps a change made by another lock holder from being
    // lost in between.
    return std::exchange(m_fChanged, false);
}
