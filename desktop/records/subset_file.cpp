#include "desktop/records/subset_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "desktop/records/file_manager.h"
#include "desktop/records/records_log.h"
#include "desktop/records/segment.h"

namespace {

int ErrnoOr(int error, int fallback) {
    return error != 0 ? error : fallback;
}

}  // namespace

// ---- reading a block ----

bool ReadSubsetBlock(uint16_t id, const SSubsetFileHeader& header, const SDirectoryEntry& entry,
                     IRecordFile* file, CBaseDataContainer* record, int32_t& error,
                     CSubsetFileErrorNotifyInterface* notifier, bool* refused) {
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
        // Above the segments' ids no block of this format lies: an entry there came from
        // elsewhere and is damage, whose bytes stay as they are.
        if (entry.id > kLastTemporaryId) return fail(kFileErrDamaged, true);
        offset = entry.offset;
        length = entry.length;
    }
    // No block lies in the file header, which every commit rewrites: an entry naming it is
    // damage, never a record that changes with each save.
    if (offset < SSubsetFileHeader::kSize) return fail(kFileErrDamaged, true);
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
    if (refused) *refused = true;
    return fail(kFileErrDamaged, !refused);
}

// ---- opening ----

CSubsetFile::CSubsetFile(Hub* hub, const CFileSpec& fileSpec, const SHubKey& key,
                         int32_t createMode)
    : CBaseMMI(hub), m_spec(fileSpec), m_key(key) {
    m_header.Init();
    // A bare file name means a file in the current folder.
    if (m_spec.GetDirectory().IsEmpty() && !m_spec.GetFileName().IsEmpty()) {
        std::error_code ec;
        std::string cwd = std::filesystem::current_path(ec).string();
        if (!ec) m_spec.SetDirectory(CStr::FromUtf8(cwd));
    }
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
        if (!LoadFromDisk()) return;
        m_attr = std::make_unique<CFAttrSubset>(nullptr);
        ReadFromFile(m_attr.get());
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

bool CSubsetFile::LoadFromDisk() {
    // The snapshot is taken before the directory is read: a write by another program in
    // between makes the snapshot differ from the disk when this program locks for writing, and
    // the write is refused instead of going out with a stale directory.
    if (!m_readOnly) ReadDiskState(m_diskState);
    uint8_t raw[SSubsetFileHeader::kSize];
    CInStream hin(raw, sizeof raw);
    if (m_file->ReadAt(0, raw, sizeof raw) != static_cast<int64_t>(sizeof raw) ||
        !m_header.Read(hin) || !m_header.IsValid()) {
        m_lock.Forget();
        m_file.reset();
        m_header.Init();
        m_lastError = kFileErrBadHeader;
        return false;
    }
    m_dir = std::make_unique<CDirectory>(nullptr, m_header.IsOlderLayout());
    m_openResult = ReadFromFile(m_dir.get());
    if (m_openResult == 0) {
        m_lock.Forget();
        m_file.reset();
        m_dir.reset();
        return false;
    }
    // Blocks that reach beyond the end of the file are damage: they are counted only up to the
    // file's size, and free space is never listed there or over a used block.
    int64_t size = m_file->Size();
    uint64_t limit = size > 0 ? static_cast<uint64_t>(size) : 0;
    CDirectoryData& data = m_dir->m_data;
    data.SetDamageLimit(limit, m_firstTempId);
    data.DropFreeSpaceInUse(m_header, m_firstTempId);
    data.GetFreeList().TruncateFrom(limit);
    m_pending.clear();
    return true;
}

CSubsetFile::~CSubsetFile() {
    while (!m_segments.empty()) m_segments.front()->Fail(kSegClosed);
    // A batch never committed leaves the file as it was.
    if (m_batch && m_file) UndoBatch();
    m_lock.Unlock();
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

uint16_t CSubsetFile::ReadFromFile(CFileMMI* member, bool reportRefusal) {
    uint16_t id = member->GetSubsetId();
    SDirectoryEntry entry;
    if (m_dir && id != kSubsetDirectory) entry = m_dir->m_data.Find(id);
    Flush();
    int32_t error = 0;
    bool refused = false;
    bool ok = ReadSubsetBlock(id, m_header, entry, m_file.get(), member, error, this, &refused);
    m_lastReadError = ok ? 0 : error;
    m_lastReadRefused = refused;
    if (refused && reportRefusal)
        OnSubsetFileError(error);
    else if (!ok && (error == kFileErrNoBlock || refused))
        m_lastError = error;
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

uint16_t CSubsetFile::ReadSubset(CFileMMI* member, bool coordinate, bool reportRefusal) {
    m_lastReadError = 0;
    m_lastReadRefused = false;
    if (!coordinate || m_useCount < 2 || !m_hub) return ReadFromFile(member, reportRefusal);
    SHubKey key = m_hub->FindKey(member->GetSubsetId(), m_spec.GetFullPath());
    if (key.IsEmpty()) return ReadFromFile(member, reportRefusal);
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
    if (answer == kHubNotConcerned) return ReadFromFile(member, reportRefusal);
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
        int64_t fileSize = m_file->Size();
        uint64_t length = static_cast<uint64_t>(disk.dirLength) + SSubsetBlockHeader::kSize;
        if (fileSize < 0 ||
            static_cast<uint64_t>(disk.dirOffset) + length > static_cast<uint64_t>(fileSize))
            return false;
        std::vector<uint8_t> dir(static_cast<size_t>(length));
        if (m_file->ReadAt(static_cast<uint32_t>(disk.dirOffset), dir.data(), dir.size()) !=
            static_cast<int64_t>(dir.size()))
            return false;
        state.insert(state.end(), dir.begin(), dir.end());
    }
    return true;
}

bool CSubsetFile::EnsureWriteLock() {
    if (m_lock.IsHeld()) return true;
    if (!m_lock.TryLock(*m_file)) {
        OnSubsetFileError(kFileErrLocked);
        return false;
    }
    // Another program may have written the file between our reading and our locking: then our
    // directory is stale and writing with it would destroy that program's data.
    std::vector<uint8_t> now;
    if (!ReadDiskState(now) || now != m_diskState) {
        m_lock.Unlock();
        OnSubsetFileError(kFileErrLocked);
        return false;
    }
    return true;
}

bool CSubsetFile::CreateFile() {
    if (m_file) return true;
    if (!m_dir) {
        // A failed object has no directory to write.
        m_lastError = kFileErrNoBlock;
        return false;
    }
    // The new file is made whole under a temporary name in its folder and then given its name,
    // unless another program has made a file of that name meanwhile: a crash never leaves a
    // file without a directory, and no file is ever truncated.
    IRecordFileLayer& layer = GetRecordFileLayer();
    const std::string path = m_spec.Native();
    static unsigned s_counter = 0;
    std::string temporary;
    int error = 0;
    std::unique_ptr<IRecordFile> file;
    for (int attempt = 0; attempt < 100 && !file; ++attempt) {
        temporary =
            path + "." + std::to_string(getpid()) + "-" + std::to_string(++s_counter) + ".tmp";
        file = layer.Open(temporary, EFileOpen::CreateNew, error);
        if (!file && error != EEXIST) break;
    }
    if (!file) {
        OnSubsetFileError(ErrnoOr(error, kFileErrNotFound));
        return false;
    }
    m_file = std::move(file);
    auto abandon = [&](int code) {
        m_lock.Unlock();
        m_file.reset();
        layer.Remove(temporary);
        m_header.dirOffset = -1;
        m_header.dirLength = 0;
        if (code != 0) OnSubsetFileError(code);
        return false;
    };
    if (!m_lock.TryLock(*m_file)) return abandon(kFileErrLocked);
    m_header.created = GetTime32(CurrentTimeSeconds());
    m_header.dirOffset = -1;
    m_header.dirLength = 0;
    m_pending.clear();
    if (!ApplyAndCommit([] { return true; })) return abandon(0);
    if (layer.RenameNoReplace(temporary, path, error)) {
        if (!layer.SyncFolderOf(path, error)) {
            OnSubsetFileError(ErrnoOr(error, EIO));
            return false;
        }
        return true;
    }
    if (error != EEXIST) return abandon(ErrnoOr(error, EIO));
    // Another program created the file first: it is an existing file now.
    abandon(0);
    m_file = layer.Open(path, EFileOpen::ReadWrite, error);
    if (!m_file) {
        OnSubsetFileError(ErrnoOr(error, kFileErrNotFound));
        return false;
    }
    m_dir.reset();
    if (!LoadFromDisk()) {
        // Keep an empty directory so that the object stays usable as a new file in memory.
        m_dir = std::make_unique<CDirectory>(nullptr);
        m_header.Init();
        m_header.dirLength = 0;
        m_openResult = 1;
        OnSubsetFileError(m_lastError != 0 ? m_lastError : kFileErrBadHeader);
        return false;
    }
    return EnsureWriteLock();
}

bool CSubsetFile::WriteBytes(uint64_t offset, const std::vector<uint8_t>& bytes) {
    int64_t n = WriteRaw(offset, bytes.data(), bytes.size());
    if (n == static_cast<int64_t>(bytes.size())) return true;
    OnSubsetFileError(ErrnoOr(m_file->LastError(), EIO));
    return false;
}

bool CSubsetFile::SyncFile() {
    if (m_file->Sync()) return true;
    OnSubsetFileError(ErrnoOr(m_file->LastError(), EIO));
    return false;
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

uint64_t CSubsetFile::UsedEnd() const {
    uint64_t end = m_dir->m_data.GetUsedEnd(m_header, m_firstTempId);
    for (const auto& p : m_pending) end = std::max(end, static_cast<uint64_t>(p.offset) + p.length);
    return end;
}

void CSubsetFile::AddPending(const SDirectoryEntry& e, bool markFreed) {
    uint64_t end = m_dir->m_data.BlockEnd(e, m_firstTempId);
    if (end <= e.offset) return;
    m_pending.push_back({e.offset, static_cast<uint32_t>(end - e.offset), e.length, markFreed});
}

uint32_t CSubsetFile::DirectoryTotalBound() const {
    const CFreeList& fl = m_dir->m_data.GetFreeList();
    size_t extents = fl.GetExtents().size() + m_pending.size() + 3;
    return SSubsetBlockHeader::kSize + 1 + 2 + 10u * CDirectoryData::kSlots + 5u +
           8u * fl.CapacityFor(extents);
}

void CSubsetFile::SettleDamagedEntries() {
    CDirectoryData& data = m_dir->m_data;
    if (!data.HasDamage() || !m_file) return;
    const int64_t size = m_file->Size();
    if (size > 0) data.SettleDamage(static_cast<uint64_t>(size), m_firstTempId);
}

bool CSubsetFile::AllocateSpace(uint32_t size, uint32_t& offset) {
    // A damaged entry that named space beyond the end of the file when it was opened may be
    // whole now that the file has grown: what it reads must not be written over.
    SettleDamagedEntries();
    offset = m_dir->m_data.GetFreeList().Allocate(size);
    if (offset == 0 && !AllocateAtEnd(size, offset)) return false;
    m_written.push_back({offset, size});
    return true;
}

bool CSubsetFile::CopyBlock(uint64_t from, uint64_t to, uint32_t length) {
    std::vector<uint8_t> buffer(std::min<uint32_t>(length, 1u << 20));
    for (uint32_t done = 0; done < length;) {
        uint32_t n = std::min<uint32_t>(length - done, static_cast<uint32_t>(buffer.size()));
        if (m_file->ReadAt(from + done, buffer.data(), n) != static_cast<int64_t>(n)) {
            OnSubsetFileError(ErrnoOr(m_file->LastError(), kFileErrDamaged));
            return false;
        }
        if (WriteRaw(to + done, buffer.data(), n) != static_cast<int64_t>(n)) {
            OnSubsetFileError(ErrnoOr(m_file->LastError(), EIO));
            return false;
        }
        done += n;
    }
    return true;
}

bool CSubsetFile::AllocateAtEnd(uint32_t size, uint32_t& offset) {
    CFreeList& freeList = m_dir->m_data.GetFreeList();
    uint64_t end = UsedEnd();
    CSeqFileSegment* active = ActiveWriteSegment();
    SDirectoryEntry e = active ? m_dir->m_data.Find(active->m_id) : SDirectoryEntry{};
    if (e.id == 0) {
        if (end + size > kMaxSubsetFileEnd) {
            OnSubsetFileError(EFBIG);
            return false;
        }
        freeList.TruncateFrom(end);
        offset = static_cast<uint32_t>(end);
        return true;
    }
    // The growing segment must stay the last block. The new space goes at the end and a copy
    // of the segment beyond it, with room between for the directories to come; the segment's
    // old place stays in use until a directory that names the copy is on disk.
    uint64_t room = std::max<uint64_t>((size & ~0xFFFFu) + 131072u,
                                       static_cast<uint64_t>(size) + 2u * DirectoryTotalBound());
    room = (room + 0xFFFF) & ~uint64_t{0xFFFF};
    uint64_t segmentAt = end + room;
    if (segmentAt + e.length > kMaxSubsetFileEnd) {
        OnSubsetFileError(EFBIG);
        return false;
    }
    m_written.push_back({static_cast<uint32_t>(segmentAt), e.length});
    if (!CopyBlock(e.offset, segmentAt, e.length) || !SyncFile()) return false;
    AddPending(e, false);
    m_dir->m_data.Set(active->m_id, static_cast<uint32_t>(segmentAt), e.length);
    RefreshSegments(active->m_id);
    freeList.TruncateFrom(end);
    // Nothing on disk names the space between the new space and the copy: free at once.
    if (segmentAt > end + size)
        freeList.Free(static_cast<uint32_t>(end + size),
                      static_cast<uint32_t>(segmentAt - end - size));
    offset = static_cast<uint32_t>(end);
    return true;
}

CSubsetFile::SSnapshot CSubsetFile::TakeSnapshot() const {
    return {m_dir->m_data, m_header, m_pending};
}

void CSubsetFile::RollBack(const SSnapshot& saved) {
    m_dir->m_data = saved.dir;
    m_header = saved.header;
    m_pending = saved.pending;
    for (const auto& w : m_written) {
        m_dir->m_data.GetFreeList().Subtract(w.offset, static_cast<uint64_t>(w.offset) + w.length);
        m_pending.push_back({w.offset, w.length, 0, false});
    }
}

bool CSubsetFile::ApplyAndCommit(const std::function<bool()>& change) {
    if (m_batch) {
        // The change joins the batch: its places are kept in m_written and its directory
        // waits for the batch's commit. A failed change fails the whole batch.
        bool ok = !m_batch->failed && change();
        if (!ok) m_batch->failed = true;
        RefreshAllSegments();
        return ok;
    }
    SSnapshot saved = TakeSnapshot();
    m_written.clear();
    m_markFailed = false;
    bool ok = change() && CommitDirectory();
    if (!ok) RollBack(saved);
    m_written.clear();
    RefreshAllSegments();
    m_dir->m_lastWriteResult = ok ? 1 : 0;
    return ok;
}

// ---- batches ----

bool CSubsetFile::BeginBatch() {
    if (m_batch) {
        ++m_batch->depth;
        return true;
    }
    if (m_readOnly || !m_dir) {
        m_lastError = kFileErrReadOnly;
        return false;
    }
    if (!m_file && !CreateFile()) return false;
    if (!EnsureWriteLock()) return false;
    int64_t size = m_file->Size();
    if (size < 0) {
        OnSubsetFileError(ErrnoOr(m_file->LastError(), EIO));
        return false;
    }
    m_batch = std::make_unique<SBatch>();
    m_batch->before = TakeSnapshot();
    m_batch->attributes = GetAttributeGroup();
    m_batch->oldSize = static_cast<uint64_t>(size);
    m_written.clear();
    m_markFailed = false;
    return true;
}

void CSubsetFile::CancelBatch() {
    if (!m_batch) return;
    m_batch->failed = true;
    if (--m_batch->depth > 0) return;
    UndoBatch();
}

bool CSubsetFile::CommitBatch() {
    if (!m_batch) return false;
    if (--m_batch->depth > 0) return !m_batch->failed;
    if (m_batch->failed || !CommitDirectory()) {
        UndoBatch();
        return false;
    }
    m_batch.reset();
    m_written.clear();
    RefreshAllSegments();
    m_dir->m_lastWriteResult = 1;
    NotifyAttributeCache();
    return !m_markFailed;
}

void CSubsetFile::UndoBatch() {
    std::unique_ptr<SBatch> batch = std::move(m_batch);
    // The bytes go back last written first, each synced before the next: the header (the last
    // write of a failed commit) names the old directory again before the block it may name is
    // put back. The first restore that fails stops the undo; what is left is a consistent file.
    bool restored = true;
    for (auto it = batch->undo.rbegin(); it != batch->undo.rend() && restored; ++it)
        restored = m_file->WriteAt(it->offset, it->bytes.data(), it->bytes.size()) ==
                       static_cast<int64_t>(it->bytes.size()) &&
                   m_file->Sync();
    if (restored && m_file->Size() > static_cast<int64_t>(batch->oldSize))
        restored = m_file->Truncate(batch->oldSize) && m_file->Sync();
    if (restored) {
        // The disk is as it was: so is what this object knows of it.
        m_written.clear();
    }
    RollBack(batch->before);
    m_written.clear();
    if (m_attr) m_attr->m_group = batch->attributes;
    RefreshAllSegments();
    m_dir->m_lastWriteResult = 0;
    NotifyAttributeCache();
}

int64_t CSubsetFile::WriteRaw(uint64_t offset, const void* data, size_t size) {
    if (m_batch && offset < m_batch->oldSize && size > 0) {
        size_t covered = static_cast<size_t>(std::min<uint64_t>(size, m_batch->oldSize - offset));
        SBatch::SUndo undo{offset, std::vector<uint8_t>(covered)};
        if (m_file->ReadAt(offset, undo.bytes.data(), covered) != static_cast<int64_t>(covered)) {
            // Bytes that could not be kept are not written over.
            m_batch->failed = true;
            return 0;
        }
        m_batch->undo.push_back(std::move(undo));
    }
    return m_file->WriteAt(offset, data, size);
}

bool CSubsetFile::CommitDirectory() {
    SettleDamagedEntries();
    CDirectoryData& data = m_dir->m_data;
    CFreeList& freeList = data.GetFreeList();
    const bool hadDirectory = m_header.dirOffset > 0 && m_header.dirLength > 0;
    // The free list as it will be on disk: everything freed since the last directory and the
    // old directory block become free with the new directory; nothing a block uses is listed.
    auto finalList = [&](uint64_t at, uint64_t total) {
        CFreeList list = freeList;
        for (const auto& p : m_pending) list.Free(p.offset, p.length);
        if (hadDirectory)
            list.Free(static_cast<uint32_t>(m_header.dirOffset),
                      static_cast<uint32_t>(m_header.dirLength) + SSubsetBlockHeader::kSize);
        list.Subtract(0, SSubsetFileHeader::kSize);
        list.Subtract(at, at + total);
        for (const auto& e : data.GetEntries())
            list.Subtract(e.offset, data.BlockEnd(e, m_firstTempId));
        return list;
    };
    // The directory's size follows the free list's capacity: reserve for the list as it will be
    // once the old directory is freed too. Taking the new block adds no extent, except when it
    // moves an active segment out (its old place and the room left before the copy).
    size_t extraExtents = ActiveWriteSegment() ? 2 : 0;
    uint16_t capacity = freeList.CapacityFor(finalList(0, 0).GetExtents().size() + extraExtents);
    uint32_t size = 1 + 2 + 10u * CDirectoryData::kSlots + 5u + 8u * capacity;
    uint32_t total = size + SSubsetBlockHeader::kSize;
    uint32_t at = 0;
    if (!AllocateSpace(total, at)) return false;
    CFreeList final = finalList(at, total);
    if (final.GetExtents().size() + 2 > capacity) {
        WarnSizeMismatch(kSubsetDirectory, 0, size);
        return false;
    }
    final.SetCapacity(capacity);

    CFreeList current = freeList;
    freeList = final;
    COutStream body(total);
    SSubsetBlockHeader{kSubsetDirectory, size}.Write(body);
    bool written = m_dir->Write(body) != 0 && body.Size() == total;
    freeList = current;
    if (!written) {
        WarnSizeMismatch(kSubsetDirectory, body.Size(), size);
        return false;
    }
    if (!WriteBytes(at, body.Take()) || !SyncFile()) return false;

    SSubsetFileHeader next = m_header;
    next.dirOffset = static_cast<int32_t>(at);
    next.dirLength = static_cast<int32_t>(size);
    // An older-layout file is upgraded with its first directory: its readers would skip the
    // free list that every directory now carries.
    std::memcpy(next.magic, SSubsetFileHeader::kMagic, sizeof next.magic);
    next.major[0] = '0';
    next.major[1] = '2';
    COutStream headerBytes(SSubsetFileHeader::kSize);
    next.Write(headerBytes);
    if (!WriteBytes(0, headerBytes.Take()) || !SyncFile()) return false;

    // Committed.
    SSubsetFileHeader previous = m_header;
    m_header = next;
    data.m_olderLayout = false;
    freeList = final;
    std::vector<SPendingFree> marks;
    for (const auto& p : m_pending)
        if (p.markFreed) marks.push_back(p);
    if (hadDirectory)
        marks.push_back({static_cast<uint32_t>(previous.dirOffset),
                         static_cast<uint32_t>(previous.dirLength) + SSubsetBlockHeader::kSize,
                         static_cast<uint32_t>(previous.dirLength), true});
    m_pending.clear();
    // A freed block's header says so, for people reading the file; only where the space is
    // really free now (a damaged entry may have overlapped the file header or another block).
    for (const auto& m : marks) {
        bool free = false;
        for (const auto& x : freeList.GetExtents())
            if (x.offset <= m.offset &&
                static_cast<uint64_t>(x.offset) + x.length >= static_cast<uint64_t>(m.offset) + 18)
                free = true;
        if (!free) continue;
        COutStream fh;
        SSubsetBlockHeader{kSubsetFreed, m.freedDataLength}.Write(fh);
        if (!WriteBytes(m.offset, fh.Take())) m_markFailed = true;
    }
    return true;
}

uint16_t CSubsetFile::WriteSubset(CFileMMI* member) {
    if (m_readOnly) {
        m_lastError = kFileErrReadOnly;
        return 0;
    }
    if (!m_file && !CreateFile()) return 0;
    if (!EnsureWriteLock()) return 0;
    uint16_t id = member->GetSubsetId();
    if (id == kSubsetDirectory) {
        bool ok = ApplyAndCommit([] { return true; });
        return ok && !m_markFailed ? 1 : 0;
    }
    return WriteRecordBlock(member);
}

uint16_t CSubsetFile::WriteRecordBlock(CFileMMI* member) {
    uint16_t id = member->GetSubsetId();
    // Id 0 reads as "no entry" everywhere, and from the first temporary id on a block is counted
    // without its header, which a later write would then take as free space: no record is
    // stored under either.
    if (id == 0 || id >= m_firstTempId) {
        OnSubsetFileError(kFileErrBadRecordId);
        return 0;
    }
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
    if (old.id == 0 && data.IsFull()) {
        OnSubsetFileError(kFileErrDirectoryFull);
        return 0;
    }
    // Every rewrite, of the same size too, goes to a new place: the only copy is never
    // overwritten, and the directory switch makes the new one current at once.
    bool ok = ApplyAndCommit([&] {
        uint32_t at = 0;
        if (!AllocateSpace(static_cast<uint32_t>(bytes.size()), at)) return false;
        if (!WriteBytes(at, bytes) || !SyncFile()) return false;
        m_header.modified = GetTime32(CurrentTimeSeconds());
        // Counted before the entry changes: a damaged old entry is freed only as far as it
        // was taken to reach.
        if (old.id != 0) AddPending(old, id < m_firstTempId);
        data.Set(id, at, size);
        return true;
    });
    if (!ok || m_markFailed) return 0;
    return result;
}

void CSubsetFile::Commit() {
    if (!m_file || m_readOnly || !m_attr) return;
    m_attr->m_lastWriteResult = WriteSubset(m_attr.get());
    if (m_attr->m_lastWriteResult != 0 && !m_file->Sync()) {
        m_attr->m_lastWriteResult = 0;
        OnSubsetFileError(ErrnoOr(m_file->LastError(), EIO));
    }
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
    // The space stays in use until the directory without the entry is on disk.
    AddPending(e, false);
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
    if (m_lock.IsHeld()) return true;
    int error = 0;
    auto file = GetRecordFileLayer().Open(
        m_spec.Native(), m_readOnly ? EFileOpen::ReadOnly : EFileOpen::ReadWrite, error);
    if (!file) return false;
    m_lock.Forget();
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
    uint8_t raw[SSubsetFileHeader::kSize] = {};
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
