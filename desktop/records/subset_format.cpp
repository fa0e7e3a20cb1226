/*
 * Converts the header, block headers, directory and free list to and from their stored bytes, and
 * works out which bytes of the file are in use or free. Each reader fills local variables first
 * and takes them over only after the whole read succeeded, so a failed read leaves the object as
 * it was. The directory owns its free list and a map of damaged entries. BlockEnd consults that
 * map, so SetDamageLimit must run after the entries are read and before used ends are computed or
 * used space is taken out of the free list.
 */
#include "desktop/records/subset_format.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>

#include "desktop/records/subset_file.h"

namespace {
// A block of this id is a segment's: from the file's first temporary id to the last. Every other
// block, a record's, is counted with its 18-byte block header; so is an entry under an id that no
// record or segment has (0, or above the segments'), which came from elsewhere and is kept whole.
bool IsSegmentId(uint16_t id, uint16_t firstTemporaryId) {
    return id >= firstTemporaryId && id <= kLastTemporaryId;
}
}  // namespace

const uint8_t SSubsetFileHeader::kMagic[12] = {'^', 'v', 'Q', 'V', 'X', '#',
                                               '#', '&', '&', 'F', 'S', 0};
const uint8_t SSubsetFileHeader::kOldMagic[12] = {0x43, 0x2B, 0x2B, 0x20, 0x49, 0x53,
                                                  0x20, 0x47, 0x4F, 0x4F, 0x44, 0x00};

int32_t GetTime32(int64_t seconds) {
    if (seconds < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    if (seconds > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(seconds);
}

int64_t CurrentTimeSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

void SSubsetFileHeader::Init() {
    std::memcpy(magic, kMagic, sizeof magic);
    major[0] = '0';
    major[1] = '2';
    minor[0] = '0';
    minor[1] = '0';
    created = modified = GetTime32(CurrentTimeSeconds());
    // GetUsedEnd counts a directory only when its offset is above 0, so with -1 the used space of
    // a new file ends at 32, right after the header.
    dirOffset = -1;
    dirLength = -1;
}

bool SSubsetFileHeader::IsValid() const {
    bool magicOk = std::memcmp(magic, kMagic, 12) == 0 || std::memcmp(magic, kOldMagic, 12) == 0;
    bool majorOk = major[0] == '0' && (major[1] == '2' || major[1] == '1');
    bool minorOk = minor[0] == '0' && minor[1] == '0';
    return magicOk && majorOk && minorOk;
}

void SSubsetFileHeader::Write(COutStream& out) const {
    out.PutBytes(magic, 12);
    out.PutBytes(major, 2);
    out.PutBytes(minor, 2);
    out.PutI32(created);
    out.PutI32(modified);
    out.PutI32(dirOffset);
    out.PutI32(dirLength);
}

bool SSubsetFileHeader::Read(CInStream& in) {
    SSubsetFileHeader h;
    in.GetBytes(h.magic, 12);
    in.GetBytes(h.major, 2);
    in.GetBytes(h.minor, 2);
    in.Get(h.created);
    in.Get(h.modified);
    in.Get(h.dirOffset);
    in.Get(h.dirLength);
    // Only a short stream fails here. The magic and version are taken as they are, so IsValid has
    // to be asked separately.
    if (!in.Ok()) return false;
    *this = h;
    return true;
}

void SSubsetBlockHeader::Write(COutStream& out) const {
    out.PutFixedText(id == 1 ? "FREE  " : "SUBSET", 6);
    // The id is stored twice, as text and as a number. Its at most five digits fit the field of 6,
    // and 6 + 6 + 2 + 4 gives the 18 bytes of kSize.
    out.PutFixedText(std::to_string(id), 6);
    out.PutU16(id);
    out.PutU32(length);
}

bool SSubsetBlockHeader::Read(CInStream& in) {
    // The two text fields are skipped unchecked, so a "FREE" block reads like any other and is
    // known only by its id 1.
    if (!in.Skip(12)) return false;
    uint16_t i = 0;
    uint32_t l = 0;
    if (!in.Get(i) || !in.Get(l)) return false;
    id = i;
    length = l;
    return true;
}

// ---- free list ----

void CFreeList::SetDefaults() {
    m_extents.clear();
    m_capacity = kInitialCapacity;
}

void CFreeList::Sort() {
    std::sort(m_extents.begin(), m_extents.end(), [](const SExtent& a, const SExtent& b) {
        return a.offset != b.offset ? a.offset < b.offset : a.length < b.length;
    });
}

uint16_t CFreeList::CapacityFor(size_t extents) const {
    // The 2 is for the start and end marks. The result is a multiple of 50 with at least one slot
    // to spare: 47 extents give 50, 48 give 100. The cap keeps the value within 16 bits, and the
    // present capacity is never lowered.
    size_t wanted = ((extents + 2) / 50 + 1) * 50;
    if (wanted > 0xFFF0) wanted = 0xFFF0;
    return std::max<uint16_t>(m_capacity, static_cast<uint16_t>(wanted));
}

void CFreeList::Free(uint32_t offset, uint32_t length) {
    if (length == 0) return;
    m_extents.push_back({offset, length});
    Sort();
    std::vector<SExtent> merged;
    uint64_t curStart = m_extents.front().offset;
    uint64_t curEnd = curStart + m_extents.front().length;
    for (size_t i = 1; i < m_extents.size(); ++i) {
        uint64_t start = m_extents[i].offset;
        uint64_t end = start + m_extents[i].length;
        // Sorting first lets one pass merge everything. Free space at 100 to 200 and at 218 to 300
        // becomes one extent of 200 bytes, while a start at 219 would stay apart. The bytes of the
        // gap become free too, even if a block uses them, until Subtract takes them out.
        // Overlapping or repeated extents merge the same way.
        if (start > curEnd + kMergeGap) {
            merged.push_back(
                {static_cast<uint32_t>(curStart), static_cast<uint32_t>(curEnd - curStart)});
            curStart = start;
            curEnd = end;
        } else {
            curEnd = std::max(curEnd, end);
        }
    }
    merged.push_back({static_cast<uint32_t>(curStart), static_cast<uint32_t>(curEnd - curStart)});
    m_extents = std::move(merged);
    m_capacity = CapacityFor(m_extents.size());
}

uint32_t CFreeList::Allocate(uint32_t size) {
    if (size == 0 || size >= 2147483647u) return 0;
    for (size_t i = 0; i < m_extents.size(); ++i) {
        SExtent& e = m_extents[i];
        if (e.length >= size) {
            uint32_t at = e.offset;
            // Space is cut from the front, so the extents stay in offset order without sorting:
            // asking 30 bytes of an extent at 100 with length 50 returns 100 and leaves 20 bytes
            // at 130.
            e.offset += size;
            e.length -= size;
            if (e.length == 0) m_extents.erase(m_extents.begin() + static_cast<std::ptrdiff_t>(i));
            return at;
        }
    }
    return 0;
}

void CFreeList::TruncateFrom(uint64_t end) {
    Subtract(end, UINT64_MAX);
}

void CFreeList::Subtract(uint64_t start, uint64_t end) {
    // An empty or reversed range changes nothing. DropFreeSpaceInUse relies on this for a damaged
    // entry that starts beyond the file, whose end is capped below its own offset.
    if (start >= end) return;
    std::vector<SExtent> kept;
    kept.reserve(m_extents.size() + 1);
    for (const auto& e : m_extents) {
        uint64_t eStart = e.offset;
        uint64_t eEnd = eStart + e.length;
        if (eEnd <= start || end <= eStart) {
            kept.push_back(e);
            continue;
        }
        // Both tests can hold for one extent, which then splits: 100 to 200 without 120 to 150
        // leaves 100 to 120 and 150 to 200. The capacity is not raised for the added extent.
        if (eStart < start) kept.push_back({e.offset, static_cast<uint32_t>(start - eStart)});
        if (end < eEnd)
            kept.push_back({static_cast<uint32_t>(end), static_cast<uint32_t>(eEnd - end)});
    }
    m_extents = std::move(kept);
}

bool CFreeList::Overlaps(uint64_t start, uint64_t end) const {
    for (const auto& e : m_extents)
        if (e.offset < end && start < static_cast<uint64_t>(e.offset) + e.length) return true;
    return false;
}

uint16_t CFreeList::ReadData(CInStream& in) {
    uint16_t capacity = 0, n = 0;
    if (!in.Get(capacity) || !in.Get(n)) return 0;
    // Every slot is there in the stream, whatever the count says: check before reading.
    if (capacity < 2 || n > capacity || !in.Has(8u * capacity)) return 0;
    std::vector<SExtent> extents;
    in.Skip(8);  // start mark
    // The stored count includes both marks, so a count of 5 means three extents.
    for (uint16_t i = 2; i < n; ++i) {
        SExtent e{};
        in.Get(e.offset);
        in.Get(e.length);
        if (e.length != 0) extents.push_back(e);
    }
    if (n >= 2) in.Skip(8);  // end mark
    // With a count of 0 or 1 only the start mark's slot has been passed. With capacity 50, a count
    // of 5 leaves 45 slots to skip and a count of 0 leaves 49, so the stream always ends up just
    // after the last slot.
    size_t used = n >= 2 ? n : 1;
    in.Skip(8u * (capacity - used));
    if (!in.Ok()) return 0;
    m_capacity = capacity;
    m_extents = std::move(extents);
    Sort();
    return 1;
}

uint16_t CFreeList::WriteData(COutStream& out) const {
    // The capacity must already cover the extents and both marks, because ReadData refuses a count
    // above it and GetDataSize is computed from it.
    out.PutU16(m_capacity);
    out.PutU16(static_cast<uint16_t>(m_extents.size() + 2));
    out.PutU32(0xFFFFFFFFu);
    out.PutU32(0);
    for (const auto& e : m_extents) {
        out.PutU32(e.offset);
        out.PutU32(e.length);
    }
    out.PutU32(0x7FFFFFFFu);
    out.PutU32(0);
    size_t written = m_extents.size() + 2;
    if (written < m_capacity) out.PutZeros(8u * (m_capacity - written));
    return 1;
}

// ---- directory ----

SDirectoryEntry CDirectoryData::Find(uint16_t id) const {
    for (const auto& e : m_entries)
        if (e.id == id) return e;
    return {};
}

bool CDirectoryData::Has(uint16_t id) const {
    for (const auto& e : m_entries)
        if (e.id == id) return true;
    return false;
}

// The entry must be changed or removed in m_entries before this call, or the scan finds the entry
// itself and its damage is kept.
void CDirectoryData::ForgetDamage(const SDirectoryEntry& e) {
    for (const auto& other : m_entries)
        if (KeyOf(other) == KeyOf(e)) return;
    m_damagedEnd.erase(KeyOf(e));
}

bool CDirectoryData::Set(uint16_t id, uint32_t offset, uint32_t length) {
    for (auto& e : m_entries) {
        if (e.id == id) {
            // Damage is filed under the old offset and length, so they are needed after the entry
            // has changed.
            const SDirectoryEntry old = e;
            e.offset = offset;
            e.length = length;
            ForgetDamage(old);
            // The block was written whole where it now lies.
            m_damagedEnd.erase(KeyOf(e));
            return true;
        }
    }
    // A full directory still accepts a new place for an id it lists; only a new id is refused.
    if (m_entries.size() >= kSlots) return false;
    m_entries.push_back({id, offset, length});
    return true;
}

std::set<uint16_t> CDirectoryData::GetIds() const {
    std::set<uint16_t> ids;
    for (const auto& e : m_entries) ids.insert(e.id);
    return ids;
}

// One call removes one entry, so an id that is listed twice is still found afterwards.
SDirectoryEntry CDirectoryData::Remove(uint16_t id) {
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].id == id) {
            SDirectoryEntry removed = m_entries[i];
            m_entries[i] = m_entries.back();
            m_entries.pop_back();
            ForgetDamage(removed);
            return removed;
        }
    }
    return {};
}

uint64_t CDirectoryData::GetUsedEnd(const SSubsetFileHeader& header,
                                    uint16_t firstTemporaryId) const {
    uint64_t end = 32;
    if (header.dirLength != 0 && header.dirOffset > 0)
        end =
            static_cast<uint64_t>(header.dirOffset) + 18 + static_cast<uint32_t>(header.dirLength);
    for (const auto& e : m_entries) end = std::max(end, BlockEnd(e, firstTemporaryId));
    return end;
}

uint64_t CDirectoryData::BlockEnd(const SDirectoryEntry& e, uint16_t firstTemporaryId) const {
    auto damaged = m_damagedEnd.find(KeyOf(e));
    if (damaged != m_damagedEnd.end()) return damaged->second;
    uint64_t end = static_cast<uint64_t>(e.offset) + e.length;
    // A record at 100 with length 50 ends at 168, a segment with the same numbers at 150.
    if (!IsSegmentId(e.id, firstTemporaryId)) end += 18;
    return end;
}

void CDirectoryData::SetDamageLimit(uint64_t limit, uint16_t firstTemporaryId) {
    // Old limits must go first, since BlockEnd would return them instead of the ends the entries
    // claim. With a limit of 1000, a record at 900 with length 200 claims 1118 and is counted to
    // 1000.
    m_damagedEnd.clear();
    for (const auto& e : m_entries) {
        uint64_t end = BlockEnd(e, firstTemporaryId);
        // A block that runs past the file, or starts beyond it, ends at the file's end: a damaged
        // entry must never push new space out beyond what the file holds.
        if (end > limit) m_damagedEnd[KeyOf(e)] = limit;
    }
}

void CDirectoryData::SettleDamage(uint64_t size, uint16_t firstTemporaryId) {
    for (auto it = m_damagedEnd.begin(); it != m_damagedEnd.end();) {
        // The key is copied, because offset and end are still used after the map element is
        // erased. The end is computed afresh, as BlockEnd would give the capped one.
        const auto [id, offset, length] = it->first;
        const uint64_t end =
            static_cast<uint64_t>(offset) + length + (IsSegmentId(id, firstTemporaryId) ? 0 : 18);
        if (end > size) {
            ++it;
            continue;
        }
        it = m_damagedEnd.erase(it);
        // Until now only the part below the old limit counted as used, so the rest of the block
        // may have been listed free.
        m_freeList.Subtract(offset, end);
    }
}

void CDirectoryData::DropFreeSpaceInUse(const SSubsetFileHeader& header,
                                        uint16_t firstTemporaryId) {
    // Offset 0 must never be listed, as Allocate returns 0 to say that nothing fits.
    m_freeList.Subtract(0, SSubsetFileHeader::kSize);
    if (header.dirOffset > 0 && header.dirLength > 0)
        m_freeList.Subtract(
            static_cast<uint32_t>(header.dirOffset),
            static_cast<uint64_t>(header.dirOffset) + 18 + static_cast<uint32_t>(header.dirLength));
    for (const auto& e : m_entries) m_freeList.Subtract(e.offset, BlockEnd(e, firstTemporaryId));
}

// m_olderLayout is kept: CDirectory sets it when constructed, and its ReadData uses it to decide
// whether a free list follows.
void CDirectoryData::SetDefaults() {
    m_entries.clear();
    m_damagedEnd.clear();
    m_freeList.SetDefaults();
}

bool CDirectoryData::ReadBody(CInStream& in, uint8_t version, bool hasFreeList) {
    uint16_t slots = version == 1 ? kOlderSlots : kSlots;
    uint16_t count = 0;
    if (!in.Get(count) || count > slots || !in.Has(10u * slots)) return false;
    std::vector<SDirectoryEntry> entries;
    entries.reserve(count);
    // All slots are read, not just the used ones, because the free list starts after the last
    // slot: at byte 602 of the body in version 1, at 14102 otherwise.
    for (uint16_t i = 0; i < slots; ++i) {
        SDirectoryEntry e;
        in.Get(e.id);
        in.Get(e.offset);
        in.Get(e.length);
        if (i < count) entries.push_back(e);
    }
    if (!in.Ok()) return false;
    CFreeList freeList;
    if (hasFreeList && !freeList.Read(in)) return false;
    // Damage recorded for the earlier entries is not cleared here; SetDamageLimit rebuilds it for
    // the new ones.
    m_entries = std::move(entries);
    m_freeList = freeList;
    return true;
}

bool CDirectoryData::WriteBody(COutStream& out) const {
    if (m_entries.size() > kSlots) return false;
    out.PutU16(static_cast<uint16_t>(m_entries.size()));
    for (const auto& e : m_entries) {
        out.PutU16(e.id);
        out.PutU32(e.offset);
        out.PutU32(e.length);
    }
    // Unused slots are written as zeros, so the size of the directory depends on the free list's
    // capacity and not on the number of entries.
    out.PutZeros(10u * (kSlots - m_entries.size()));
    return m_freeList.Write(out) != 0;
}
