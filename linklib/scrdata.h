// Recorded-data blocks of instrument scripts. While a script runs, the controller records chosen
// signals at fixed intervals into up to 128 recording tables. Each table owns a ring of fixed
// 1,024-byte blocks; points are appended to the newest block, a full block is closed and the next
// one started, overwriting the oldest when the ring is used up. A block carries a 12-byte header
// so that it can be copied out and sent to the desktop program as it stands, and its number lets
// the receiver ask for blocks and place them in order.
//
// Block image (all header fields little-endian u16):
//   0 table number, 2 signals per point (n), 4 closed (1/0), 6 block number (wraps at 65,536),
//   8 number of points, 10 reserved, 12 points.
// A point is (n + 1) x 4 bytes: u32 milliseconds on the set's recording clock since Start, then
// n IEEE single-precision values written by the recorder.
#pragma once

#include <cstddef>
#include <cstdint>

#include "linklib/semaphore.h"
#include "linklib/tmtimer.h"

class CScrRecBlock {
public:
    static constexpr uint16_t kBlockSize = 1024;
    static constexpr uint16_t kHeaderSize = 12;
    // A point of more signals than this would not fit in one block.
    static constexpr uint16_t kMaxSignals = (kBlockSize - kHeaderSize) / 4 - 1;

    // Allocates 1,024 zeroed bytes of its own.
    CScrRecBlock();
    // Uses data without owning it. With bFull the size is the block's used size taken from its
    // header (never more than 1,024), else 1,024. The caller guarantees that many bytes are there;
    // for bytes from outside, check them first with IsValidImage.
    CScrRecBlock(bool bFull, char* data);
    ~CScrRecBlock();
    CScrRecBlock(const CScrRecBlock&) = delete;
    CScrRecBlock& operator=(const CScrRecBlock&) = delete;

    // Starts the block: allocates its bytes first when it has none, writes table, signals and block
    // number, and clears the closed flag and the point count.
    void SetData(uint16_t block, uint16_t table, uint16_t signalCount);
    uint16_t GetMaxPoints() const;
    // Address of point i; no check against the point count.
    char* GetPoint(uint16_t i) const;
    // Sets the point count, closing the block when it reaches GetMaxPoints().
    void SetNumPoints(uint16_t count);
    void Close();
    // Used size of a block of `points` points of `signalCount` signals.
    static uint16_t CalcSize(uint16_t signalCount, uint16_t points);
    // Hands over a copy of the used part (header and points), allocated with new[]; the caller
    // frees it with delete[]. Without data: null and 0.
    uint16_t CopyBlock(char** copy) const;

    // True when `length` bytes hold a consistent block image: the header is there, a point of its
    // signal count fits in a block, its point count is within the block's capacity, and the used
    // size is within `length`.
    static bool IsValidImage(const char* data, size_t length);

    uint16_t GetTable() const { return Field(0); }
    uint16_t GetNumSignals() const { return Field(2); }
    bool IsClosed() const { return Field(4) != 0; }
    uint16_t GetBlockNum() const { return Field(6); }
    uint16_t GetNumPoints() const { return Field(8); }
    uint16_t GetUsedSize() const;
    char* GetData() const { return m_pData; }
    uint16_t GetSize() const { return m_usSize; }
    bool IsOwned() const { return m_fOwned; }

private:
    uint16_t Field(size_t offset) const;
    void SetField(size_t offset, uint16_t value);

    char* m_pData = nullptr;
    bool m_fOwned = false;
    uint16_t m_usSize = 0;
};

// The recording tables of one script system.
//
// In the controller the set and its buffer lie in shared memory that every process using them has
// attached at the same address (attached before the processes are forked): the set holds plain
// pointers into the buffer. Every change is made under the set's semaphore. The desktop program's
// copy owns its blocks and has no lock.
class CScrRecBlockSet {
public:
    static constexpr uint16_t kMaxTables = 128;

    // Controller: lays n + 1 block records over the start of `buffer`, each pointing at its own
    // 1,024-byte area after them; the last block is a spare that absorbs writes to tables that do
    // not exist. The buffer must be GetBufferSize(n) bytes, aligned like a pointer (shared memory
    // is page-aligned).
    CScrRecBlockSet(uint16_t n, CSemaphore& semaphore, char* buffer);
    // Desktop program: n + 1 blocks of its own, no lock.
    explicit CScrRecBlockSet(uint16_t n);
    virtual ~CScrRecBlockSet();
    CScrRecBlockSet(const CScrRecBlockSet&) = delete;
    CScrRecBlockSet& operator=(const CScrRecBlockSet&) = delete;

    static size_t GetBufferSize(uint16_t n);

    // Divides the blocks among `count` tables (at most 128) and empties them; the count the set
    // already has changes nothing.
    void SetNumTables(uint16_t count);
    void Reset() { SetNumTables(0); }
    // Clears the tables, restarts the recording clock and turns recording on.
    void Start();
    // Gives an existing, still empty table its signal count and starts its first block.
    void SetupTable(uint16_t table, uint16_t signalCount);

    // Recording one point: GetNextPoint takes the lock and returns where the point goes; the caller
    // writes GetNumSignals(table) floats into slots 1 to n of the point and calls StoreNextPoint,
    // which stamps and counts it and releases the lock. In between, no other locking call of the
    // set may be made. A point for a table that cannot take it goes to a scratch area and is lost.
    char* GetNextPoint(uint16_t table);
    void StoreNextPoint(uint16_t table);

    uint16_t GetMinBlockNum(uint16_t table) const;
    uint16_t GetMaxBlockNum(uint16_t table) const;
    // Points in the table's newest block.
    uint16_t GetNumPoints(uint16_t table) const;
    uint16_t GetNumSignals(uint16_t table) const;
    // The table's block at ring position block modulo the ring size; the spare block for a table
    // that does not exist or has no blocks.
    const CScrRecBlock& GetBlock(uint16_t table, uint16_t block) const;
    // A copy of that block's used part under the lock (see CScrRecBlock::CopyBlock).
    uint16_t CopyBlock(uint16_t table, uint16_t block, char** copy);

    // Recording off; the newest block of every table is closed.
    void Done();

    uint16_t GetNumTables() const { return m_usTables; }
    uint16_t GetNumBlocks() const { return m_usN; }
    bool IsRecording() const { return m_fRecording; }
    // Set by every change; the script channel reads and clears it to know there is news to send.
    bool IsChanged() const { return m_fChanged; }
    // Reads and clears the changed flag under the lock.
    bool TakeChanged();

private:
    struct STable {
        uint16_t usMin = 0;
        uint16_t usMax = 0;
        uint16_t usBlocks = 0;
        uint16_t usSignals = 0;
        CScrRecBlock* pFirst = nullptr;
    };

    CScrRecBlock* Spare() const { return &m_pBlocks[m_usN]; }
    bool Exists(uint16_t table) const { return table < m_usTables; }
    void InitRecords();

    CScrRecBlock* m_pBlocks = nullptr;
    bool m_fOwnsBlocks = false;
    uint16_t m_usN = 0;
    uint16_t m_usTables = 0;
    STable m_aTables[kMaxTables];
    bool m_fRecording = false;
    CTimeTimer m_Clock;
    CSemaphore* m_pSemaphore = nullptr;
    CSemaphoreLock m_PointLock;  // from GetNextPoint to StoreNextPoint
    bool m_fChanged = false;
    // Where the point handed out by GetNextPoint goes (null: the scratch area), and whether one is
    // out, so that StoreNextPoint counts exactly what GetNextPoint chose and releases only the lock
    // it took.
    CScrRecBlock* m_pPending = nullptr;
    bool m_fPointOut = false;
};
