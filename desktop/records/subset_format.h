// The fixed parts of the subset file: the result word of file operations, the 32-byte file
// header, the 18-byte block header, the directory of blocks and its free list.
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "desktop/records/data_container.h"

// Result word of subset-file and segment operations: bits 0-3 a signed state, bits 4-15 a
// signed code. States 4 and 5 are success.
struct SFileResult {
    uint16_t m_word = 0;

    void SetState(int state) { m_word = static_cast<uint16_t>(state & 0xF); }
    void Set(int state, int code) {
        m_word = static_cast<uint16_t>((state & 0xF) | ((code & 0xFFF) << 4));
    }
    int GetState() const {
        int s = m_word & 0xF;
        return s >= 8 ? s - 16 : s;
    }
    int GetCode() const {
        int c = (m_word >> 4) & 0xFFF;
        return c >= 0x800 ? c - 0x1000 : c;
    }
    bool IsOk() const { return GetState() == 4 || GetState() == 5; }
};

// The current time clamped into the signed 32-bit range.
int32_t GetTime32(int64_t seconds);
int64_t CurrentTimeSeconds();

struct SSubsetFileHeader {
    static constexpr uint32_t kSize = 32;
    static const uint8_t kMagic[12];
    static const uint8_t kOldMagic[12];

    uint8_t magic[12] = {};
    char major[2] = {'0', '2'};
    char minor[2] = {'0', '0'};
    int32_t created = 0;
    int32_t modified = 0;
    int32_t dirOffset = -1;
    int32_t dirLength = -1;

    // Current magic, "02", "00", the current time in both times, no directory.
    void Init();
    bool IsValid() const;
    bool IsOlderLayout() const { return major[0] == '0' && major[1] == '1'; }
    void Write(COutStream& out) const;
    bool Read(CInStream& in);
};

struct SSubsetBlockHeader {
    static constexpr uint32_t kSize = 18;
    uint16_t id = 0;
    uint32_t length = 0;

    void Write(COutStream& out) const;
    bool Read(CInStream& in);
};

struct SDirectoryEntry {
    uint16_t id = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
};

// The free extents of a file, sorted by offset and then length.
class CFreeList : public CDataContainer {
public:
    struct SExtent {
        uint32_t offset;
        uint32_t length;
    };
    static constexpr uint16_t kInitialCapacity = 50;
    // Gaps up to this many bytes between free extents are given back with them.
    static constexpr uint32_t kMergeGap = 18;

    CFreeList() { SetDefaults(); }

    void SetDefaults() override;
    uint32_t GetDataSize() const override { return 5u + 8u * m_capacity; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    void Free(uint32_t offset, uint32_t length);
    // First fit; 0 when nothing fits (offset 0 is the file header, never free).
    uint32_t Allocate(uint32_t size);
    // Drops the free space at and beyond `end`; an extent that reaches past it is cut there, so
    // that nothing placed at `end` starts inside a listed extent.
    void TruncateFrom(uint64_t end);
    // Takes [start, end) out of every extent (an extent around it splits in two): space that a
    // block uses is never listed free, whatever a damaged list or a merged gap said.
    void Subtract(uint64_t start, uint64_t end);
    // True when some listed extent overlaps [start, end).
    bool Overlaps(uint64_t start, uint64_t end) const;

    // The capacity the list will need once `extraExtents` more extents are added.
    uint16_t CapacityFor(size_t extents) const;
    void EnsureCapacity(uint16_t capacity) {
        if (capacity > m_capacity) m_capacity = capacity;
    }
    // Sets the capacity reserved for a list that is about to be written (at least its extents
    // and two marks).
    void SetCapacity(uint16_t capacity) { m_capacity = capacity; }

    uint16_t GetCapacity() const { return m_capacity; }
    const std::vector<SExtent>& GetExtents() const { return m_extents; }

private:
    void Sort();

    std::vector<SExtent> m_extents;
    uint16_t m_capacity = kInitialCapacity;
};

// The directory's data: the used entries and the free list.
class CDirectoryData {
public:
    static constexpr uint16_t kSlots = 1410;
    static constexpr uint16_t kOlderSlots = 60;

    // Finds the first used entry with the id, else an all-zero entry.
    SDirectoryEntry Find(uint16_t id) const;
    // False when the id is new and the directory is full (nothing stored).
    bool Set(uint16_t id, uint32_t offset, uint32_t length);
    bool Has(uint16_t id) const;
    bool IsFull() const { return m_entries.size() >= kSlots; }
    std::set<uint16_t> GetIds() const;
    // Removes the entry (the last one moves into its slot); returns the removed entry or zero.
    SDirectoryEntry Remove(uint16_t id);
    void Clear() { m_entries.clear(); }

    // End of used space: the largest end of the directory block and of every used block.
    uint64_t GetUsedEnd(const SSubsetFileHeader& header, uint16_t firstTemporaryId) const;
    // The bytes an entry's block takes: offset to offset + length, plus the block header for
    // record ids. A damaged entry that claims more than the file held when it was opened is
    // counted only up to that size: damage is never a reason to grow the file.
    uint64_t BlockEnd(const SDirectoryEntry& e, uint16_t firstTemporaryId) const;
    // The size of the file when it was opened: the entries whose blocks reach beyond it are
    // damage, counted only up to it until they are rewritten or removed (each entry on its own:
    // rewriting an id that is listed twice leaves the other entry damaged).
    void SetDamageLimit(uint64_t limit, uint16_t firstTemporaryId);
    // The file has grown to `size`: a damaged entry whose whole block it now holds reads as a
    // record again, so its block is in use from now on, as it would be when the file is opened
    // again; none of it is free any more.
    void SettleDamage(uint64_t size, uint16_t firstTemporaryId);
    bool HasDamage() const { return !m_damagedEnd.empty(); }

    // Stream body after the version byte. Version 1 has 60 slots; the free list is skipped when
    // the file's older layout has none.
    uint32_t GetBodySize() const { return 2u + 10u * kSlots + m_freeList.GetDataSize(); }
    bool ReadBody(CInStream& in, uint8_t version, bool hasFreeList);
    bool WriteBody(COutStream& out) const;
    void SetDefaults();
    // Takes the header, the directory block and every used block out of the free list.
    void DropFreeSpaceInUse(const SSubsetFileHeader& header, uint16_t firstTemporaryId);

    CFreeList& GetFreeList() { return m_freeList; }
    const CFreeList& GetFreeList() const { return m_freeList; }
    const std::vector<SDirectoryEntry>& GetEntries() const { return m_entries; }

    bool m_olderLayout = false;

private:
    std::vector<SDirectoryEntry> m_entries;
    CFreeList m_freeList;
    // A damaged entry is known by its id, offset and length: a directory may list one id twice,
    // and the other entry of the id is no less damaged when one is rewritten or removed.
    using SDamageKey = std::tuple<uint16_t, uint32_t, uint32_t>;
    static SDamageKey KeyOf(const SDirectoryEntry& e) { return {e.id, e.offset, e.length}; }
    // Forgets the damage of `e` unless another entry is the same.
    void ForgetDamage(const SDirectoryEntry& e);
    // The damaged entries and where their blocks are taken to end.
    std::map<SDamageKey, uint64_t> m_damagedEnd;
};
