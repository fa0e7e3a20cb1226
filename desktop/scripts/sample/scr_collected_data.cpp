#include "desktop/scripts/sample/scr_collected_data.h"

#include <algorithm>

#include "desktop/records/subset_file.h"

namespace {

// Access modes in which a block dropped from memory is first saved with the whole document,
// and in which a holder of the file keeps its blocks to itself.
bool ScrSavesInPlace(int32_t mode) {
    return mode == 4 || mode == 5 || mode == 8 || mode == 10;
}

// The notice a running test sends after it saved its data: kind 7, code 5.
constexpr int32_t kScrNoticeSavedCode = 5;
// The stored identification of versions 1 and 2: 64 narrow characters.
constexpr int kScrOldIdentificationWidth = 64;
// Version 1 kept 32 tables.
constexpr uint16_t kScrOldTableCount = 32;

uint32_t ScrPointBytes(uint16_t signalCount) {
    return (static_cast<uint32_t>(signalCount) + 1) * 4;
}

}  // namespace

// ---- CScrCollDataBlock ----

CScrCollDataBlock::CScrCollDataBlock(uint16_t id, uint16_t recordedPoints, CScrCollectedData* owner)
    : CCoordSubset(owner), m_blockId(id) {
    Initialize();
    if (recordedPoints == 0) {
        m_used = 0;
        m_signals = 0;
        m_points = 0;
    }
}

void CScrCollDataBlock::SetDefaults() {
    m_buffer.clear();
    m_used = 0;
    m_signals = 0;
    m_points = 0;
}

uint16_t CScrCollDataBlock::ReadData(CInStream& in) {
    uint16_t points = 0, signalCount = 0;
    if (!in.Get(points) || !in.Get(signalCount)) return 0;
    // The counts come from the file: the points must all be there, and fit the used length.
    const uint64_t bytes = static_cast<uint64_t>(points) * ScrPointBytes(signalCount);
    if (bytes > 0xFFFF || !in.Has(static_cast<size_t>(bytes))) return 0;
    std::vector<uint8_t> buffer;
    if (!in.GetBytes(buffer, static_cast<size_t>(bytes))) return 0;
    m_buffer = std::move(buffer);
    m_used = static_cast<uint16_t>(bytes);
    m_points = points;
    m_signals = signalCount;
    return 1;
}

uint16_t CScrCollDataBlock::WriteData(COutStream& out) const {
    out.PutU16(m_points);
    out.PutU16(m_signals);
    out.PutBytes(m_buffer.data(), m_used);
    return 1;
}

bool CScrCollDataBlock::Append(const uint8_t* point, uint16_t signalCount) {
    m_signals = signalCount;
    const uint32_t size = ScrPointBytes(signalCount);
    const uint32_t needed = static_cast<uint32_t>(m_used) + size;
    if (m_buffer.size() < needed) {
        if (m_buffer.size() > kMaxCapacity) return false;
        // Grown in steps until the point fits; the used length is stored as 16 bits.
        size_t capacity = m_buffer.size();
        while (capacity < needed) capacity += kGrowStep;
        if (capacity > 0xFFFF) return false;
        m_buffer.resize(capacity, 0);
    }
    std::copy(point, point + size, m_buffer.begin() + m_used);
    ++m_points;
    m_used = static_cast<uint16_t>(needed);
    return true;
}

const uint8_t* CScrCollDataBlock::GetPoint(uint16_t n) const {
    if (n >= m_points) return nullptr;
    const uint32_t size = ScrPointBytes(m_signals);
    const uint32_t at = static_cast<uint32_t>(n) * size;
    if (at + size > m_used) return nullptr;
    return m_buffer.data() + at;
}

void CScrCollDataBlock::OnHubNotify(const SHubKey& key, CBaseRequest& request) {
    if (request.m_kind == kRequestCollectedDataInUse && key == GetOwnKey()) {
        const int32_t mode = GetAccessMode();
        if (mode == 4 || mode == 8) LoadFromFile(GetRootFile());
    }
}

int32_t CScrCollDataBlock::OnHubRequest(const SHubKey& key, CBaseRequest& request) {
    const int32_t answer = CCoordSubset::OnHubRequest(key, request);
    if (answer != kHubNotConcerned) return answer;
    if (request.m_kind == kRequestCollectedDataInUse && !GetOwnKey().IsEmpty() &&
        key == GetOwnKey())
        return ScrSavesInPlace(GetAccessMode()) ? kHubRefuse : kHubAccept;
    return kHubNotConcerned;
}

// ---- CScrCollTableData ----

CScrCollTableData::~CScrCollTableData() = default;

void CScrCollTableData::Clear() {
    m_blocks.clear();
    m_loaded.reset();
    m_total = 0;
    m_signals = 0;
    m_loadedIndex = 0;
}

uint16_t CScrCollTableData::ReadData(CInStream& in) {
    uint16_t count = 0;
    if (!in.Get(count) || !in.Has(static_cast<size_t>(count) * 4 + 6)) return 0;
    std::vector<SBlockEntry> blocks(count);
    for (auto& b : blocks) {
        in.Get(b.id);
        in.Get(b.points);
    }
    uint32_t total = 0;
    uint16_t signalCount = 0;
    in.Get(total);
    in.Get(signalCount);
    if (!in.Ok()) return 0;
    Clear();
    m_blocks = std::move(blocks);
    m_total = total;
    m_signals = signalCount;
    return 1;
}

uint16_t CScrCollTableData::WriteData(COutStream& out) const {
    out.PutU16(static_cast<uint16_t>(m_blocks.size()));
    for (const auto& b : m_blocks) {
        out.PutU16(b.id);
        out.PutU16(b.points);
    }
    out.PutU32(m_total);
    out.PutU16(m_signals);
    return 1;
}

void CScrCollTableData::SaveBeforeUnload() {
    if (m_loaded && m_owner && ScrSavesInPlace(m_loaded->GetAccessMode()))
        m_owner->SaveDocumentInPlace();
}

bool CScrCollTableData::LoadBlock(size_t index) {
    if (index >= m_blocks.size() || !m_owner) return false;
    if (m_loaded && m_loadedIndex == index) return true;
    SaveBeforeUnload();
    m_loaded.reset();
    const SBlockEntry& entry = m_blocks[index];
    m_loaded = std::make_unique<CScrCollDataBlock>(entry.id, entry.points, m_owner);
    m_loadedIndex = static_cast<uint16_t>(index);
    return true;
}

void CScrCollTableData::AddPoint(const uint8_t* point, uint16_t signalCount) {
    // A block holds points of one size: points of another signal count start a block of their
    // own, or the earlier points would be read with the new size.
    const bool otherSize = m_total > 0 && signalCount != m_signals;
    m_signals = signalCount;
    const bool needBlock =
        m_blocks.empty() || otherSize ||
        ScrPointBytes(signalCount) * static_cast<uint32_t>(m_blocks.back().points) > kBlockBytes;
    if (needBlock) {
        const uint16_t id = m_owner ? m_owner->NextFreeBlockId() : 0;
        if (id == 0) return;
        m_blocks.push_back(SBlockEntry{id, 0});
    }
    const size_t last = m_blocks.size() - 1;
    if (!LoadBlock(last)) return;
    // A point the block cannot take is not counted: the counts must name only stored points.
    if (!m_loaded->Append(point, signalCount)) return;
    ++m_blocks.back().points;
    ++m_total;
}

const uint8_t* CScrCollTableData::GetPoint(uint32_t n) {
    size_t index = 0;
    while (index < m_blocks.size() && m_blocks[index].points <= n) {
        n -= m_blocks[index].points;
        ++index;
    }
    if (index >= m_blocks.size() || !LoadBlock(index)) return nullptr;
    // A block the file does not hold comes up empty, and so holds no point.
    return m_loaded->GetPoint(static_cast<uint16_t>(n));
}

uint32_t CScrCollTableData::FindTime(uint32_t t) {
    for (uint32_t i = 0; i < m_total; ++i) {
        const uint8_t* p = GetPoint(i);
        if (p && PointTime(p) >= t) return i;
    }
    return m_total;
}

void CScrCollTableData::AddObserver(CScrCollTableDataNotify* observer) {
    if (observer && m_observers.size() < kMaxObservers) m_observers.push_back(observer);
}

void CScrCollTableData::RemoveObserver(CScrCollTableDataNotify* observer) {
    auto it = std::find(m_observers.begin(), m_observers.end(), observer);
    if (it == m_observers.end()) return;
    *it = m_observers.back();
    m_observers.pop_back();
}

void CScrCollTableData::NotifyObservers() {
    // An observer may remove itself while it is told.
    const std::vector<CScrCollTableDataNotify*> observers = m_observers;
    for (CScrCollTableDataNotify* o : observers)
        if (std::find(m_observers.begin(), m_observers.end(), o) != m_observers.end())
            o->OnDataChanged();
}

uint32_t CScrCollTableData::PointTime(const uint8_t* point) {
    return qvx::CByteReader::Decode<uint32_t>(point);
}

float CScrCollTableData::PointValue(const uint8_t* point, uint16_t signal) {
    return qvx::CByteReader::Decode<float>(point + 4 + 4 * static_cast<size_t>(signal));
}

// ---- CScrCollectedData ----

CScrCollectedData::CScrCollectedData(CCoordSubset* parent) : CollectedDataBase(parent) {
    for (auto& t : m_tables) t = std::make_unique<CScrCollTableData>(this);
    CScrCollectedData::SetDefaults();
    Initialize();
}

CScrCollectedData::~CScrCollectedData() {
    // The loaded blocks are child subsets of this record: they go first.
    for (auto& t : m_tables) t.reset();
}

void CScrCollectedData::SetDefaults() {
    CollectedDataBase::SetDefaults();
    for (auto& t : m_tables)
        if (t) t->Clear();
    m_firstSignals.fill(0);
    m_receiving.fill(0);
    m_received.fill(0);
    m_identification.Empty();
    m_showIf.clear();
}

uint32_t CScrCollectedData::GetDataSize() const {
    uint32_t size =
        769 + m_identification.GetStreamSize() + 40 + 6 * static_cast<uint32_t>(m_showIf.size());
    for (const auto& t : m_tables) size += t->GetDataSize();
    return size;
}

uint16_t CScrCollectedData::ReadData(CInStream& in) {
    const uint8_t v = m_version;
    const uint16_t stored = v == 1 ? kScrOldTableCount : kTableCount;
    // Everything is read into the record only after the whole of it was read.
    std::array<uint16_t, kTableCount> first{}, receiving{}, received{};
    for (auto* array : {&first, &receiving, &received})
        for (uint16_t i = 0; i < stored; ++i) in.Get((*array)[i]);
    if (!in.Ok()) return 0;
    CStr identification;
    if (v <= 2 ? !identification.ReadAscii(in, kScrOldIdentificationWidth)
               : !identification.Read(in))
        return 0;
    SetDefaults();
    for (uint16_t i = 0; i < stored; ++i)
        if (!m_tables[i]->Read(in)) return 0;
    if (!m_startTime.Read(in) || !m_endTime.Read(in)) return 0;
    if (v >= 4) {
        uint32_t count = 0;
        if (!in.Get(count) || count > in.Remaining() / 6) return 0;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t key = 0;
            uint16_t value = 0;
            in.Get(key);
            in.Get(value);
            m_showIf[key] = value;
        }
    }
    if (!in.Ok()) return 0;
    m_firstSignals = first;
    m_receiving = receiving;
    m_received = received;
    m_identification = identification;
    return 1;
}

uint16_t CScrCollectedData::WriteData(COutStream& out) const {
    for (const auto* array : {&m_firstSignals, &m_receiving, &m_received})
        for (uint16_t v : *array) out.PutU16(v);
    m_identification.Write(out);
    for (const auto& t : m_tables)
        if (!t->Write(out)) return 0;
    m_startTime.Write(out);
    m_endTime.Write(out);
    out.PutU32(static_cast<uint32_t>(m_showIf.size()));
    for (const auto& [key, value] : m_showIf) {
        out.PutU32(key);
        out.PutU16(value);
    }
    return 1;
}

uint16_t CScrCollectedData::LoadFromFile(CSubsetFile* file) {
    const uint16_t result = CollectedDataBase::LoadFromFile(file);
    if (!result) SetDefaults();
    return result;
}

uint16_t CScrCollectedData::SaveToFile(CSubsetFile* file) {
    if (!CollectedDataBase::SaveToFile(file)) return 0;
    CSubsetFile* own = GetRootFile();
    for (auto& table : m_tables) {
        CScrCollDataBlock* loaded = table->GetLoadedBlock();
        if (file == own) {
            // Blocks no longer loaded were saved when they left memory.
            if (loaded && !loaded->SaveToFile(file)) return 0;
            continue;
        }
        // A copy: every block of the table goes along, the loaded one as it stands in memory
        // (it may hold points not yet in the own file).
        for (size_t i = 0; i < table->m_blocks.size(); ++i) {
            const CScrCollTableData::SBlockEntry entry = table->m_blocks[i];
            if (loaded && table->m_loadedIndex == i) {
                if (!file->WriteSubset(loaded)) return 0;
                continue;
            }
            CScrCollDataBlock block(entry.id, entry.points, this);
            // A block the own file does not hold comes up empty in the copy as well.
            if (!block.IsOpen() || !own || !own->HasSubset(entry.id)) continue;
            if (block.IsDamaged() || !file->WriteSubset(&block)) return 0;
        }
    }
    return 1;
}

uint16_t CScrCollectedData::SaveMerged(CSubsetFile* file) {
    // Another holder keeps the data of the file (the running test writes it); an editor's save
    // leaves the data as that holder wrote it and takes it up.
    if (file == GetRootFile() && GetAccessMode() != 5) return ReloadFromFile();
    // The record itself, without asking the other holders again (that is what led here).
    if (!IsOpen() || !file || (IsDamaged() && file == GetRootFile())) return 0;
    return file->WriteSubset(this);
}

void CScrCollectedData::OnHubNotify(const SHubKey& key, CBaseRequest& request) {
    if (request.m_kind == kRequestCollectedDataInUse && key == GetOwnKey()) {
        const int32_t mode = GetAccessMode();
        if (mode == 4 || mode == 5 || mode == 8) {
            SyncWithFile(GetRootFile());
            const std::vector<CScrCollDataNotify*> observers = m_observers;
            for (CScrCollDataNotify* o : observers) o->OnDataChanged();
        }
        return;
    }
    CollectedDataBase::OnHubNotify(key, request);
}

void CScrCollectedData::SyncWithFile(CSubsetFile* file) {
    if (!file) return;
    const int32_t mode = GetAccessMode();
    if (mode == 4 || mode == 8 || mode == 10) {
        CSubsetFile* own = GetRootFile();
        if (own) own->ReadFromFile(this);
        // Writing the data just read back over its own file would change nothing.
        if (file != own) SaveToFile(file);
    } else if (mode == 5) {
        if (SaveToFile(file) && m_hub && !GetOwnKey().IsEmpty()) {
            CBaseRequest notice(kRequestCollectedDataInUse, kScrNoticeSavedCode, 0);
            m_hub->Notify(this, GetOwnKey(), notice);
        }
    }
}

CScrCollTableData& CScrCollectedData::GetTable(uint16_t n) {
    return *m_tables[n < kTableCount ? n : 0];
}

uint16_t CScrCollectedData::NextFreeBlockId() const {
    uint32_t next = CScrCollDataBlock::kFirstId;
    for (const auto& t : m_tables)
        if (!t->m_blocks.empty()) next = std::max<uint32_t>(next, t->m_blocks.back().id + 1u);
    return next <= CScrCollDataBlock::kLastId ? static_cast<uint16_t>(next) : 0;
}

bool CScrCollectedData::AddBlock(const uint8_t* data, size_t size) {
    if (!data || size < kBlockHeaderSize) return false;
    qvx::CByteReader in(data, size);
    uint16_t table = 0, signalCount = 0, closed = 0, number = 0, points = 0, reserved = 0;
    in.Get(table);
    in.Get(signalCount);
    in.Get(closed);
    in.Get(number);
    in.Get(points);
    in.Get(reserved);
    if (table >= kTableCount) return false;
    // The counts come from the analyzer: the points they announce must all be there.
    const uint32_t pointBytes = ScrPointBytes(signalCount);
    if (static_cast<uint64_t>(points) * pointBytes > in.Remaining()) return false;
    CScrCollTableData& t = *m_tables[table];
    if (t.GetRowCount() == 0) {
        m_firstSignals[table] = signalCount;
        m_receiving[table] = 0;
        m_received[table] = 0;
    }
    if (number != m_receiving[table]) {
        m_receiving[table] = number;
        m_received[table] = 0;
    }
    for (uint32_t i = m_received[table]; i < points; ++i)
        t.AddPoint(in.Current() + static_cast<size_t>(i) * pointBytes, signalCount);
    m_received[table] = points;
    t.NotifyObservers();
    const std::vector<CScrCollDataNotify*> observers = m_observers;
    for (CScrCollDataNotify* o : observers)
        if (std::find(m_observers.begin(), m_observers.end(), o) != m_observers.end())
            o->OnDataChanged();
    if (closed) {
        ++m_receiving[table];
        m_received[table] = 0;
    }
    return true;
}

uint16_t CScrCollectedData::GetShowIfAnswer(uint32_t key) const {
    auto it = m_showIf.find(key);
    return it == m_showIf.end() ? 0 : it->second;
}

void CScrCollectedData::AddObserver(CScrCollDataNotify* observer) {
    if (observer) m_observers.push_back(observer);
}

void CScrCollectedData::RemoveObserver(CScrCollDataNotify* observer) {
    auto it = std::find(m_observers.begin(), m_observers.end(), observer);
    if (it != m_observers.end()) m_observers.erase(it);
}

void CScrCollectedData::SaveDocumentInPlace() {
    CCoordSubset* root = GetRoot();
    if (root && root->IsOpen()) root->Create(CFileSpec());
}
