#include "desktop/records/subset_file.h"

#include <cerrno>
#include <cstring>

#include "desktop/records/file_manager.h"
#include "desktop/records/records_log.h"
#include "desktop/records/segment.h"

namespace {

std::vector<uint8_t> HeaderBytes(const SSubsetFileHeader& header) {
    COutStream out(SSubsetFileHeader::kSize);
    header.Write(out);
    return out.Take();
}

int ErrnoOr(int error, int fallback) {
    return error != 0 ? error : fallback;
}

}  // namespace

// ---- reading a block ----

bool ReadSubsetBlock(uint16_t id, const SSubsetFileHeader& header, const SDirectoryEntry& entry,
                     IRecordFile* file, CBaseDataContainer* record, int32_t& error,
                     CSubsetFileErrorNotifyInterface* notifier) {
    auto fail = [&](int32_t code, bool show) {
        error = code;
        if (show && notifier) notifier->OnSubsetFileError(code);
        return false;
    };
    if (!file) return fail(kFileErrNoBlock, false);
    uint64_t offset = 0;
    uint32_t length = 0;
    if (id == kSubsetDirectory) {
        if (header.dirOffset <= 0 || header.dirLength <= 0) return fail(kFileErrNoBlock, false);
        offset = static_cast<uint32_t>(header.dirOffset);
        length = static_cast<uint32_t>(header.dirLength);
    } else {
        if (entry.id == 0) return fail(kFileErrNoBlock, false);
        offset = entry.offset;
        length = entry.length;
    }
    int64_t fileSize = file->Size();
    if (fileSize < 0 || offset + SSubsetBlockHeader::kSize > static_cast<uint64_t>(fileSize))
        return fail(kFileErrSeek, true);
    uint8_t raw[SSubsetBlockHeader::kSize];
    if (file->ReadAt(offset, raw, sizeof raw) != static_cast<int64_t>(sizeof raw))
        return fail(kFileErrSeek, true);
    CInStream hin(raw, sizeof raw);
    SSubsetBlockHeader bh;
    bh.Read(hin);
    if (bh.id != id || bh.length != length) return fail(kFileErrBlockMismatch, true);
    if (!record) return fail(kFileErrNoBlock, false);
    // The length comes from the file: it must lie inside the file before anything is read.
    uint64_t dataStart = offset + SSubsetBlockHeader::kSize;
    if (dataStart + length > static_cast<uint64_t>(fileSize)) return fail(kFileErrDamaged, true);
    std::vector<uint8_t> data(length);
    int64_t got = file->ReadAt(dataStart, data.data(), length);
    if (got != static_cast<int64_t>(length))
        return fail(got < 0 ? ErrnoOr(file->LastError(), kFileErrDamaged) : kFileErrDamaged, true);
    CInStream in(data);
    if (record->Read(in) != 0) return true;
    return fail(kFileErrDamaged, true);
}

// ---- opening ----

CSubsetFile::CSubsetFile(Hub* hub, const CFileSpec& fileSpec, const SHubKey& key,
                         int32_t createMode)
    : CBaseMMI(hub), m_spec(fileSpec), m_key(key) {
    m_header.Init();
    if (m_spec.FileExists()) {
        m_readOnly = createMode == kOpenReadOnly || createMode == kOpenReadOnlyShared;
        int error = 0;
        m_file = GetRecordFileLayer().Open(
            m_spec.Native(), m_readOnly ? EFileOpen::ReadOnly : EFileOpen::ReadWrite, error);
        if (!m_file) {
            m_lastError = ErrnoOr(error, kFileErrNotFound);
            RecordsLog::ShowFileError(m_lastError, m_spec.GetFullPath());
            return;
        }
        uint8_t raw[SSubsetFileHeader::kSize];
        CInStream hin(raw, sizeof raw);
        if (m_file->ReadAt(0, raw, sizeof raw) != static_cast<int64_t>(sizeof raw) ||
            !m_header.Read(hin) || !m_header.IsValid()) {
            m_file.reset();
            m_header.Init();
            m_lastError = kFileErrBadHeader;
            return;
        }
        m_dir = std::make_unique<CDirectory>(nullptr, m_header.IsOlderLayout());
        m_openResult = ReadFromFile(m_dir.get());
        if (m_openResult == 0) {
            m_file.reset();
            m_dir.reset();
            return;
        }
        m_dir->m_data.DropFreeSpaceInUse(m_header, m_firstTempId);
        m_attr = std::make_unique<CFAttrSubset>(nullptr);
        ReadFromFile(m_attr.get());
        if (!m_readOnly && ReadDiskState(m_diskState) &&
            m_diskState.size() > SSubsetFileHeader::kSize)
            m_dirOnDisk.assign(m_diskState.begin() + SSubsetFileHeader::kSize, m_diskState.end());
    } else if (m_spec.DirectoryExists() && createMode == kOpenOrCreate) {
        m_header.dirOffset = -1;
        m_header.dirLength = 0;
        m_dir = std::make_unique<CDirectory>(nullptr);
        m_attr = std::make_unique<CFAttrSubset>(nullptr);
        ReadFromFile(m_attr.get());
        m_openResult = 1;
    } else {
        m_lastError = kFileErrNotFound;
        RecordsLog::ShowFileError(kFileErrNotFound, m_spec.GetFullPath());
    }
}

CSubsetFile::~CSubsetFile() {
    while (!m_segments.empty()) m_segments.front()->Fail(kSegClosed);
    m_file.reset();
    m_dir.reset();
    m_attr.reset();
}

void CSubsetFile::OnSubsetFileError(int32_t code) {
    m_lastError = code;
    RecordsLog::ShowFileError(code, m_spec.GetFullPath());
}

CFileManager* CSubsetFile::GetFileManager() const {
    return dynamic_cast<CFileManager*>(m_hub);
}

// ---- reading ----

uint16_t CSubsetFile::ReadFromFile(CFileMMI* member) {
    uint16_t id = member->GetSubsetId();
    SDirectoryEntry entry;
    if (m_dir && id != kSubsetDirectory) entry = m_dir->m_data.Find(id);
    Flush();
    int32_t error = 0;
    bool ok = ReadSubsetBlock(id, m_header, entry, m_file.get(), member, error, this);
    m_lastReadError = ok ? 0 : error;
    if (!ok && error == kFileErrNoBlock) m_lastError = error;
    if (ok || id == kSubsetDirectory || id == 102) return ok ? 1 : 0;
    if (error != kFileErrNoBlock) {
        // A damaged block stays reported: another file's data must not silently take its place.
        member->SetDefaults();
        return 0;
    }
    CFileManager* manager = GetFileManager();
    if (manager) return manager->ReadFromDefaultFile(member, id);
    member->SetDefaults();
    return 0;
}

uint16_t CSubsetFile::ReadSubset(CFileMMI* member, bool coordinate) {
    m_lastReadError = 0;
    if (!coordinate || m_useCount < 2 || !m_hub) return ReadFromFile(member);
    SHubKey key = m_hub->FindKey(member->GetSubsetId(), m_spec.GetFullPath());
    if (key.IsEmpty()) return ReadFromFile(member);
    CDataRequest request;
    int32_t answer = m_hub->Ask(member, key, request);
    if (answer == kHubRefuse) {
        m_lastReadError = kFileErrHubRefused;
        OnSubsetFileError(kFileErrHubRefused);
        return 0;
    }
    if (answer == kHubAccept) {
        CInStream in(request.GetBytes());
        return member->Read(in);
    }
    if (answer == kHubNotConcerned) return ReadFromFile(member);
    RecordsLog::ShowWarningId(1394);
    return 0;
}

// ---- writing ----

bool CSubsetFile::ReadDiskState(std::vector<uint8_t>& state) {
    state.clear();
    if (!m_file) return false;
    uint8_t raw[SSubsetFileHeader::kSize];
    if (m_file->ReadAt(0, raw, sizeof raw) != static_cast<int64_t>(sizeof raw)) return false;
    state.assign(raw, raw + sizeof raw);
    CInStream hin(raw, sizeof raw);
    SSubsetFileHeader disk;
    disk.Read(hin);
    if (disk.dirOffset > 0 && disk.dirLength > 0) {
        std::vector<uint8_t> dir(static_cast<size_t>(disk.dirLength) + SSubsetBlockHeader::kSize);
        int64_t fileSize = m_file->Size();
        if (fileSize < 0 ||
            static_cast<uint64_t>(disk.dirOffset) + dir.size() > static_cast<uint64_t>(fileSize))
            return false;
        if (m_file->ReadAt(static_cast<uint32_t>(disk.dirOffset), dir.data(), dir.size()) !=
            static_cast<int64_t>(dir.size()))
            return false;
        state.insert(state.end(), dir.begin(), dir.end());
    }
    return true;
}

bool CSubsetFile::EnsureWriteLock() {
    if (m_locked) return true;
    if (!m_file->TryLockExclusive()) {
        OnSubsetFileError(kFileErrLocked);
        return false;
    }
    // Another program may have written the file between our reading and our locking: then our
    // directory is stale and writing with it would destroy that program's data.
    std::vector<uint8_t> now;
    if (!ReadDiskState(now) || now != m_diskState) {
        m_file->Unlock();
        OnSubsetFileError(kFileErrLocked);
        return false;
    }
    m_locked = true;
    return true;
}

bool CSubsetFile::CreateFile() {
    if (m_file) return true;
    int error = 0;
    auto file = GetRecordFileLayer().Open(m_spec.Native(), EFileOpen::Create, error);
    if (!file) {
        OnSubsetFileError(ErrnoOr(error, kFileErrNotFound));
        return false;
    }
    if (!file->TryLockExclusive()) {
        OnSubsetFileError(kFileErrLocked);
        return false;
    }
    if (!file->Truncate(0)) {
        OnSubsetFileError(ErrnoOr(file->LastError(), kFileErrNotFound));
        return false;
    }
    m_file = std::move(file);
    m_locked = true;
    m_header.created = GetTime32(CurrentTimeSeconds());
    m_header.dirOffset = -1;
    m_header.dirLength = 0;
    if (!WriteHeader() || !WriteDirectory({})) {
        // Nothing usable was created: leave no half-made file behind.
        m_file.reset();
        m_locked = false;
        m_spec.RemoveFile();
        m_header.dirOffset = -1;
        m_header.dirLength = 0;
        return false;
    }
    return true;
}

bool CSubsetFile::WriteBytes(uint64_t offset, const std::vector<uint8_t>& bytes) {
    int64_t n = m_file->WriteAt(offset, bytes.data(), bytes.size());
    if (n == static_cast<int64_t>(bytes.size())) return true;
    OnSubsetFileError(ErrnoOr(m_file->LastError(), EIO));
    return false;
}

bool CSubsetFile::WriteHeader() {
    return WriteBytes(0, HeaderBytes(m_header));
}

void CSubsetFile::WarnSizeMismatch(uint16_t id, uint64_t written, uint32_t size) {
    m_lastError = kFileErrSizeMismatch;
    if (written == 0) {
        RecordsLog::ShowWarning(CStr(LoadFormat(1399) % m_spec.GetFullPath().ToWide()));
    } else {
        RecordsLog::ShowWarning(CStr(LoadFormat(1396) % m_spec.GetFullPath().ToWide() %
                                     static_cast<int>(id) % static_cast<long long>(written) %
                                     static_cast<unsigned>(size)));
    }
}

bool CSubsetFile::AllocateAtEnd(uint32_t size, uint32_t& offset) {
    CFreeList& freeList = m_dir->m_data.GetFreeList();
    CSeqFileSegment* active = ActiveWriteSegment();
    if (active) {
        // The growing segment must stay the last block: move it out beyond the new space.
        SDirectoryEntry e = m_dir->m_data.Find(active->m_id);
        uint32_t shift = (size & ~0xFFFFu) + 131072u;
        if (static_cast<uint64_t>(e.offset) + shift + e.length > 0xFFFFFFFFull) {
            OnSubsetFileError(EFBIG);
            return false;
        }
        std::vector<uint8_t> block(e.length);
        if (m_file->ReadAt(e.offset, block.data(), block.size()) !=
                static_cast<int64_t>(block.size()) ||
            !WriteBytes(static_cast<uint64_t>(e.offset) + shift, block))
            return false;
        m_file->Sync();
        m_dir->m_data.Set(active->m_id, e.offset + shift, e.length);
        if (shift - size > SSubsetBlockHeader::kSize) {
            COutStream fh;
            SSubsetBlockHeader{kSubsetFreed, shift - size}.Write(fh);
            WriteBytes(static_cast<uint64_t>(e.offset) + size, fh.Take());
            freeList.Free(e.offset + size, shift - size);
        }
        RefreshSegments(active->m_id);
        offset = e.offset;
        return true;
    }
    uint64_t end = m_dir->m_data.GetUsedEnd(m_header, m_firstTempId);
    if (end + size > 0xFFFFFFFFull) {
        OnSubsetFileError(EFBIG);
        return false;
    }
    freeList.TruncateFrom(end);
    offset = static_cast<uint32_t>(end);
    return true;
}

bool CSubsetFile::WriteDirectory(const std::vector<CFreeList::SExtent>& pendingFree) {
    CDirectoryData& data = m_dir->m_data;
    CFreeList& real = data.GetFreeList();
    CFreeList final = real;
    for (const auto& e : pendingFree) final.Free(e.offset, e.length);

    auto serialise = [&](const CFreeList& list, std::vector<uint8_t>& bytes) {
        CFreeList saved = data.GetFreeList();
        data.GetFreeList() = list;
        COutStream body(m_dir->GetDataSize() + SSubsetBlockHeader::kSize);
        SSubsetBlockHeader{kSubsetDirectory, m_dir->GetDataSize()}.Write(body);
        bool ok = m_dir->Write(body) != 0;
        uint32_t size = m_dir->GetDataSize();
        data.GetFreeList() = saved;
        bytes = body.Take();
        return ok && bytes.size() == size + SSubsetBlockHeader::kSize;
    };

    uint32_t inPlaceSize = 1 + 2 + 10u * CDirectoryData::kSlots + final.GetDataSize();
    if (m_header.dirLength > 0 && m_header.dirOffset > 0 &&
        inPlaceSize == static_cast<uint32_t>(m_header.dirLength)) {
        std::vector<uint8_t> bytes;
        if (!serialise(final, bytes)) {
            WarnSizeMismatch(kSubsetDirectory, bytes.size(), inPlaceSize);
            m_dir->m_lastWriteResult = 0;
            return false;
        }
        if (!WriteDirectoryInPlace(static_cast<uint32_t>(m_header.dirOffset), bytes)) {
            m_dir->m_lastWriteResult = 0;
            return false;
        }
        real = final;
        m_dir->m_lastWriteResult = 1;
        return true;
    }

    // The directory moves. Its size follows the free list's capacity, which may grow once the
    // old directory block is freed too: reserve for that capacity from the start.
    size_t bound = final.GetExtents().size() + 1;
    uint16_t capacity = final.CapacityFor(bound);
    real.EnsureCapacity(capacity);
    uint32_t newSize = 1 + 2 + 10u * CDirectoryData::kSlots + 5u + 8u * capacity;
    uint32_t newOffset = real.Allocate(newSize + SSubsetBlockHeader::kSize);
    bool fromFreeList = newOffset != 0;
    if (!fromFreeList && !AllocateAtEnd(newSize + SSubsetBlockHeader::kSize, newOffset)) {
        m_dir->m_lastWriteResult = 0;
        return false;
    }
    final = real;
    for (const auto& e : pendingFree) final.Free(e.offset, e.length);
    if (m_header.dirLength > 0 && m_header.dirOffset > 0)
        final.Free(static_cast<uint32_t>(m_header.dirOffset),
                   static_cast<uint32_t>(m_header.dirLength) + SSubsetBlockHeader::kSize);
    final.EnsureCapacity(capacity);
    std::vector<uint8_t> bytes;
    bool ok = final.GetCapacity() == capacity && serialise(final, bytes);
    if (!ok) WarnSizeMismatch(kSubsetDirectory, bytes.size(), newSize);
    if (ok) ok = WriteBytes(newOffset, bytes) && m_file->Sync();
    if (!ok) {
        if (fromFreeList) real.Free(newOffset, newSize + SSubsetBlockHeader::kSize);
        m_dir->m_lastWriteResult = 0;
        return false;
    }
    SSubsetFileHeader old = m_header;
    m_header.dirOffset = static_cast<int32_t>(newOffset);
    m_header.dirLength = static_cast<int32_t>(newSize);
    if (!WriteHeader()) {
        m_header = old;
        if (fromFreeList) real.Free(newOffset, newSize + SSubsetBlockHeader::kSize);
        m_dir->m_lastWriteResult = 0;
        return false;
    }
    m_file->Sync();
    real = final;
    m_dirOnDisk = std::move(bytes);
    m_dir->m_lastWriteResult = 1;
    return true;
}

bool CSubsetFile::WriteDirectoryInPlace(uint32_t offset, const std::vector<uint8_t>& bytes) {
    // The entries (with their count) are written before the free list, each part only from its
    // first to its last changed byte: an interrupted write then leaves at worst a freed block
    // that is not listed free yet, never a listed free block that an entry still uses.
    const size_t entriesEnd = SSubsetBlockHeader::kSize + 1 + 2 + 10u * CDirectoryData::kSlots;
    if (m_dirOnDisk.size() != bytes.size() || bytes.size() <= entriesEnd) {
        if (!WriteBytes(offset, bytes)) return false;
        m_dirOnDisk = bytes;
        return true;
    }
    auto writeChanged = [&](size_t from, size_t to) {
        size_t first = from;
        while (first < to && bytes[first] == m_dirOnDisk[first]) ++first;
        if (first == to) return true;
        size_t last = to;
        while (last > first && bytes[last - 1] == m_dirOnDisk[last - 1]) --last;
        std::vector<uint8_t> part(bytes.begin() + static_cast<std::ptrdiff_t>(first),
                                  bytes.begin() + static_cast<std::ptrdiff_t>(last));
        if (!WriteBytes(offset + first, part)) {
            // What reached the disk is unknown: the next write rewrites the whole directory.
            m_dirOnDisk.clear();
            return false;
        }
        std::copy(part.begin(), part.end(),
                  m_dirOnDisk.begin() + static_cast<std::ptrdiff_t>(first));
        return true;
    };
    if (!writeChanged(0, entriesEnd)) return false;
    if (!m_file->Sync()) {
        OnSubsetFileError(ErrnoOr(m_file->LastError(), EIO));
        m_dirOnDisk.clear();
        return false;
    }
    return writeChanged(entriesEnd, bytes.size());
}

uint16_t CSubsetFile::WriteSubset(CFileMMI* member) {
    if (m_readOnly) {
        m_lastError = kFileErrReadOnly;
        return 0;
    }
    if (!m_file && !CreateFile()) return 0;
    if (!EnsureWriteLock()) return 0;
    uint16_t id = member->GetSubsetId();
    if (id == kSubsetDirectory) return WriteDirectory({}) ? 1 : 0;
    return WriteRecordBlock(member);
}

uint16_t CSubsetFile::WriteRecordBlock(CFileMMI* member) {
    uint16_t id = member->GetSubsetId();
    uint32_t size = member->GetDataSize();
    // The record is written into memory first: a record that fails, or writes another size than
    // it announced, never reaches the file.
    COutStream out(size + SSubsetBlockHeader::kSize);
    SSubsetBlockHeader{id, size}.Write(out);
    uint16_t result = member->Write(out);
    uint64_t written = out.Size() - SSubsetBlockHeader::kSize;
    if (result == 0 || written != size) {
        WarnSizeMismatch(id, result == 0 ? 0 : written, size);
        return 0;
    }
    std::vector<uint8_t> bytes = out.Take();

    CDirectoryData& data = m_dir->m_data;
    SDirectoryEntry old = data.Find(id);
    bool exists = old.id != 0;
    if (exists && old.length == size) {
        m_header.modified = GetTime32(CurrentTimeSeconds());
        if (!WriteBytes(old.offset, bytes)) return 0;
        return result;
    }
    if (!exists && data.IsFull()) {
        OnSubsetFileError(kFileErrDirectoryFull);
        return 0;
    }
    CFreeList& freeList = data.GetFreeList();
    uint32_t total = size + SSubsetBlockHeader::kSize;
    uint32_t newOffset = freeList.Allocate(total);
    bool fromFreeList = newOffset != 0;
    if (!fromFreeList && !AllocateAtEnd(total, newOffset)) return 0;
    if (!WriteBytes(newOffset, bytes) || !m_file->Sync()) {
        // The directory still names the old block: nothing is lost.
        if (fromFreeList) freeList.Free(newOffset, total);
        return 0;
    }
    m_header.modified = GetTime32(CurrentTimeSeconds());
    data.Set(id, newOffset, size);
    RefreshSegments(id);
    std::vector<CFreeList::SExtent> pending;
    if (exists) pending.push_back({old.offset, old.length + SSubsetBlockHeader::kSize});
    if (!WriteDirectory(pending)) {
        // The disk still holds the old directory and block; keep the old block out of the free
        // list so that nothing is written over it before a directory write succeeds.
        return 0;
    }
    if (exists) {
        // Mark the old block freed for people reading the file, unless the directory just took
        // that space.
        bool stillFree = false;
        for (const auto& e : freeList.GetExtents())
            if (e.offset <= old.offset &&
                static_cast<uint64_t>(e.offset) + e.length >=
                    static_cast<uint64_t>(old.offset) + SSubsetBlockHeader::kSize)
                stillFree = true;
        if (stillFree) {
            COutStream fh;
            SSubsetBlockHeader{kSubsetFreed, old.length}.Write(fh);
            m_file->WriteAt(old.offset, fh.Bytes().data(), fh.Size());
        }
    }
    Flush();
    return result;
}

void CSubsetFile::Commit() {
    if (!m_file || m_readOnly || !m_attr) return;
    m_attr->m_lastWriteResult = WriteSubset(m_attr.get());
    Flush();
    NotifyAttributeCache();
}

void CSubsetFile::NotifyAttributeCache() {
    CFileManager* manager = GetFileManager();
    if (!manager || !m_attr) return;
    CFAttrCache* cache = manager->GetAttributeCache(m_spec);
    if (cache) cache->SetFileEntry(m_spec, m_attr->m_group, m_spec.GetLastWriteTime());
}

void CSubsetFile::DeleteSubset(uint16_t id) {
    if (!m_dir) return;
    SDirectoryEntry e = m_dir->m_data.Find(id);
    if (e.id == 0) return;
    uint32_t length = e.length + (id < kFirstTemporaryId ? SSubsetBlockHeader::kSize : 0);
    m_dir->m_data.GetFreeList().Free(e.offset, length);
    m_dir->m_data.Remove(id);
}

void CSubsetFile::DeleteAllSubsets() {
    for (uint16_t id : GetSubsetIds())
        if (id >= kSubsetAttributes) DeleteSubset(id);
}

std::set<uint16_t> CSubsetFile::GetSubsetIds() const {
    return m_dir ? m_dir->m_data.GetIds() : std::set<uint16_t>{};
}

uint32_t CSubsetFile::GetSubsetSize(uint16_t id) const {
    return m_dir ? m_dir->m_data.Find(id).length : 0;
}

bool CSubsetFile::HasSubset(uint16_t id) const {
    return m_dir && m_dir->m_data.Has(id);
}

// ---- attributes ----

const CStr& CSubsetFile::GetAttribute(uint16_t number) const {
    static const CStr empty;
    return m_attr ? m_attr->m_group.GetAttribute(number) : empty;
}

bool CSubsetFile::SetAttribute(uint16_t number, const CStr& text) {
    if (!m_attr) m_attr = std::make_unique<CFAttrSubset>(nullptr);
    m_attr->m_group.SetAttribute(number, text);
    return true;
}

void CSubsetFile::SetStateAttribute(uint16_t state) {
    SetAttribute(kAttrState, CStr::FromUtf8(std::to_string(state)));
}

CFAttrGroup CSubsetFile::GetAttributeGroup() const {
    return m_attr ? m_attr->m_group : CFAttrGroup();
}

bool CSubsetFile::HasAttribute(const SFileAttrFilter& filter) const {
    return m_attr && m_attr->m_group.HasAttribute(filter);
}

bool CSubsetFile::MatchesAttribute(const SFileAttrFilter& filter) const {
    return m_attr && m_attr->m_group.Matches(filter, false);
}

// ---- stream state ----

bool CSubsetFile::Flush() {
    return m_file != nullptr;
}

bool CSubsetFile::Reopen() {
    if (!m_file) return false;
    // Reopening would give up the write lock; the open file serves reading and writing as is.
    if (m_locked) return true;
    int error = 0;
    auto file = GetRecordFileLayer().Open(
        m_spec.Native(), m_readOnly ? EFileOpen::ReadOnly : EFileOpen::ReadWrite, error);
    if (!file) return false;
    m_file = std::move(file);
    return true;
}

int CSubsetFile::Release() {
    for (auto it = m_segments.begin(); it != m_segments.end();) {
        CSeqFileSegment* s = *it++;
        if (!m_hub || !m_hub->IsAttached(s->m_owner, m_key)) s->Fail(kSegNotAttached);
    }
    return --m_useCount;
}

// ---- attributes without opening ----

SSubsetFileAttributes::SSubsetFileAttributes(const CFileSpec& fileSpec) {
    m_header.Init();
    int error = 0;
    auto file = GetRecordFileLayer().Open(fileSpec.Native(), EFileOpen::ReadOnly, error);
    if (file) Load(*file);
}

SSubsetFileAttributes::SSubsetFileAttributes(IRecordFile& file) {
    m_header.Init();
    Load(file);
}

void SSubsetFileAttributes::Load(IRecordFile& file) {
    uint8_t raw[SSubsetFileHeader::kSize];
    CInStream hin(raw, sizeof raw);
    SSubsetFileHeader header;
    if (file.ReadAt(0, raw, sizeof raw) != static_cast<int64_t>(sizeof raw) || !header.Read(hin) ||
        !header.IsValid())
        return;
    m_header = header;
    CDirectory dir(nullptr, header.IsOlderLayout());
    int32_t error = 0;
    if (!ReadSubsetBlock(kSubsetDirectory, header, {}, &file, &dir, error, nullptr)) return;
    m_loaded = 1;
    CFAttrSubset attr(nullptr);
    if (ReadSubsetBlock(kSubsetAttributes, header, dir.m_data.Find(kSubsetAttributes), &file, &attr,
                        error, nullptr))
        m_group = attr.m_group;
}
