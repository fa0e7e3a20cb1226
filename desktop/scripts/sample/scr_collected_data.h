// What a service-test run records: 128 numbered tables of time-stamped points, each table's
// points kept in blocks that are subsets of their own (ids 2000-2999) so that only one block per
// table is in memory, the run's identification and times, and the show-if answers of the run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "desktop/core/datetime.h"
#include "desktop/core/str.h"
#include "desktop/records/coord_subset.h"
#include "desktop/sample/collected_data_base.h"

class CScrCollectedData;

// Told after points were appended to one recorded table.
class CScrCollTableDataNotify {
public:
    virtual ~CScrCollTableDataNotify() = default;
    virtual void OnDataChanged() = 0;
};

// Told after new points were stored in any table.
class CScrCollDataNotify {
public:
    virtual ~CScrCollDataNotify() = default;
    virtual void OnDataChanged() = 0;
};

// One block of recorded points: a child subset of the collected data under its block id.
// Stored form after the version byte: u16 point count p, u16 signal count s, p points of
// (s + 1) 32-bit words as they came from the analyzer (u32 time in ms, then s floats).
class CScrCollDataBlock : public CCoordSubset {
public:
    static constexpr uint16_t kFirstId = 2000;
    static constexpr uint16_t kLastId = 2999;
    // The buffer grows by this much at a time.
    static constexpr uint32_t kGrowStep = 1024;
    // A buffer already larger than this takes no more points.
    static constexpr uint32_t kMaxCapacity = 56320;

    // Attached to the hub and read from the file; with a recorded count of 0 the block starts
    // empty whatever the file holds.
    CScrCollDataBlock(uint16_t id, uint16_t recordedPoints, CScrCollectedData* owner);

    uint16_t GetSubsetId() const override { return m_blockId; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override { return static_cast<uint32_t>(m_used) + 5; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    void OnHubNotify(const SHubKey& key, CBaseRequest& request) override;
    int32_t OnHubRequest(const SHubKey& key, CBaseRequest& request) override;

    // Appends one point of (signalCount + 1) words; false when the block cannot take it.
    bool Append(const uint8_t* point, uint16_t signalCount);

    uint16_t GetPointCount() const { return m_points; }
    uint16_t GetSignalCount() const { return m_signals; }
    uint16_t GetUsedLength() const { return m_used; }
    uint16_t GetCapacity() const { return static_cast<uint16_t>(m_buffer.size()); }
    // The start of point n; null when the block holds no such point.
    const uint8_t* GetPoint(uint16_t n) const;

private:
    std::vector<uint8_t> m_buffer;
    uint16_t m_used = 0;
    uint16_t m_signals = 0;
    uint16_t m_points = 0;
    uint16_t m_blockId;
};

// One recorded table: the list of its blocks, its totals and the one block loaded.
// Stored form after the version byte 1: u16 block count n, n × (u16 id, u16 point count),
// u32 total points, u16 signal count.
class CScrCollTableData : public CDataContainer {
public:
    static constexpr size_t kMaxObservers = 10;
    // A new block starts when the last one holds more than this many bytes of points.
    static constexpr uint32_t kBlockBytes = 56320;

    struct SBlockEntry {
        uint16_t id = 0;
        uint16_t points = 0;
    };

    explicit CScrCollTableData(CScrCollectedData* owner = nullptr) : m_owner(owner) {}
    ~CScrCollTableData() override;
    CScrCollTableData(const CScrCollTableData&) = delete;
    CScrCollTableData& operator=(const CScrCollTableData&) = delete;

    void SetDefaults() override { Clear(); }
    uint32_t GetDataSize() const override { return 4 * static_cast<uint32_t>(m_blocks.size()) + 9; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    void Clear();
    // Appends one point of (signalCount + 1) little-endian words.
    void AddPoint(const uint8_t* point, uint16_t signalCount);
    // Point n (u32 time in ms, then one float per signal); null when there is no such point,
    // or its block could not be read. Valid until another block of the table is loaded.
    const uint8_t* GetPoint(uint32_t n);
    // The first point whose time is t or later; the point count when none is.
    uint32_t FindTime(uint32_t t);

    uint32_t GetRowCount() const { return m_total; }
    uint16_t GetSignalCount() const { return m_signals; }
    uint16_t GetBlockCount() const { return static_cast<uint16_t>(m_blocks.size()); }
    const std::vector<SBlockEntry>& GetBlocks() const { return m_blocks; }
    CScrCollDataBlock* GetLoadedBlock() const { return m_loaded.get(); }
    CScrCollectedData* GetOwner() const { return m_owner; }

    void AddObserver(CScrCollTableDataNotify* observer);
    void RemoveObserver(CScrCollTableDataNotify* observer);
    void NotifyObservers();

    // The time and values of a point as GetPoint gives it.
    static uint32_t PointTime(const uint8_t* point);
    static float PointValue(const uint8_t* point, uint16_t signal);

private:
    friend class CScrCollectedData;
    // Makes block `index` of the list the loaded one; false when it could not be made.
    bool LoadBlock(size_t index);
    // Saves the document in place before a block is dropped from memory, so nothing is lost.
    void SaveBeforeUnload();

    CScrCollectedData* m_owner;
    std::vector<SBlockEntry> m_blocks;
    uint32_t m_total = 0;
    uint16_t m_signals = 0;
    uint16_t m_loadedIndex = 0;
    std::unique_ptr<CScrCollDataBlock> m_loaded;
    std::vector<CScrCollTableDataNotify*> m_observers;
};

// The collected data of a service-test file (subset 1054, record version 4).
class CScrCollectedData : public CollectedDataBase {
public:
    static constexpr uint16_t kSubsetId = 1054;
    static constexpr uint16_t kTableCount = 128;
    // A block as the analyzer sends it: six u16 (table, signal count, closed flag, block number,
    // point count, reserved), then the points.
    static constexpr size_t kBlockHeaderSize = 12;

    explicit CScrCollectedData(CCoordSubset* parent);
    ~CScrCollectedData() override;

    uint16_t GetSubsetId() const override { return kSubsetId; }
    uint8_t GetVersion() const override { return 4; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    uint16_t LoadFromFile(CSubsetFile* file) override;
    uint16_t SaveToFile(CSubsetFile* file) override;
    uint16_t SaveMerged(CSubsetFile* file) override;
    void OnHubNotify(const SHubKey& key, CBaseRequest& request) override;

    // Table n for n below 128, table 0 for any larger n.
    CScrCollTableData& GetTable(uint16_t n);
    // Stores the new points of one block as received; false when the block is malformed (then
    // nothing is stored).
    bool AddBlock(const uint8_t* data, size_t size);
    // The id for a new block, or 0 when none is left.
    uint16_t NextFreeBlockId() const;
    // Re-reads or hands on the data as the access mode asks (the other holders of the file
    // keep up with a running test).
    void SyncWithFile(CSubsetFile* file);

    void SetIdentification(const CStr& text) { m_identification = text; }
    const CStr& GetIdentification() const { return m_identification; }
    void SetStartTime(const CDateTime& time) { m_startTime = time; }
    void SetEndTime(const CDateTime& time) { m_endTime = time; }
    // GetStartTime and GetEndTime are the base's.

    // Show-if answers: keys the report items ask about, 16-bit values (nonzero = on).
    std::map<uint32_t, uint16_t>& ShowIfAnswers() { return m_showIf; }
    const std::map<uint32_t, uint16_t>& ShowIfAnswers() const { return m_showIf; }
    uint16_t GetShowIfAnswer(uint32_t key) const;

    void AddObserver(CScrCollDataNotify* observer);
    void RemoveObserver(CScrCollDataNotify* observer);

    // The reception state of a table (signal count at its first block, block being received,
    // points of that block already stored).
    uint16_t GetFirstSignals(uint16_t table) const { return m_firstSignals.at(table % 128); }
    uint16_t GetReceivingBlock(uint16_t table) const { return m_receiving.at(table % 128); }
    uint16_t GetReceivedPoints(uint16_t table) const { return m_received.at(table % 128); }

    // The version byte last read (1 to 4; 0 before any read).
    uint8_t GetReadVersion() const { return m_version; }

private:
    // Saves the root document in place, as a block is dropped from memory.
    friend class CScrCollTableData;
    void SaveDocumentInPlace();

    std::vector<CScrCollDataNotify*> m_observers;
    std::array<std::unique_ptr<CScrCollTableData>, kTableCount> m_tables;
    std::array<uint16_t, kTableCount> m_firstSignals{};
    std::array<uint16_t, kTableCount> m_receiving{};
    std::array<uint16_t, kTableCount> m_received{};
    CStr m_identification;
    std::map<uint32_t, uint16_t> m_showIf;
};
