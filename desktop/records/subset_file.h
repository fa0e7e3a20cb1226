// The container file of every document: a 32-byte header, blocks of records under 16-bit ids,
// a directory of the blocks with a free list, and an attribute subset of numbered texts.
//
// Nothing on disk is ever overwritten while a directory on disk still names it. A record (of
// any size) is written to a new place and synced; the directory, with its free list, is then
// written to a new place and synced; only then is the header switched to it and synced. Space
// given back by a rewrite, a delete or a moved segment stays out of use until the directory
// that frees it is on disk. A crash or a failed write so leaves either the old or the new
// file, each consistent: no used block listed free, no two blocks overlapping, a header that
// points at a whole directory. A program writing a file holds an exclusive lock on it until it
// closes the file, so two programs never write one file at once.
//
// A document made of several records is saved as one change: between BeginBatch and
// CommitBatch every record goes to a new place as usual, but the directory on disk is switched
// only once, when the last one is written. Until then the file on disk is the old one; a batch
// that fails or is cancelled puts back the bytes it wrote over free space and cuts the file to
// its old size, so that the old file stays as it was, byte for byte.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <set>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/records/file_attr.h"
#include "desktop/records/file_io.h"
#include "desktop/records/file_spec.h"
#include "desktop/records/hub.h"
#include "desktop/records/subset_format.h"

class CFileManager;
class CSeqFileSegment;
class CReadSegment;
class CWriteSegment;

// Record ids of the container itself and of segments.
enum ESubsetId : uint16_t {
    kSubsetFreed = 1,
    kSubsetAttributes = 100,
    kSubsetDirectory = 101,
    kFirstTemporaryId = 2000,
    kLastTemporaryId = 3409,
};

// The directory as a stored record (id 101).
class CDirectory : public CFileMMI {
public:
    explicit CDirectory(Hub* hub, bool olderLayout = false) : CFileMMI(hub) {
        m_data.m_olderLayout = olderLayout;
    }
    uint16_t GetSubsetId() const override { return kSubsetDirectory; }
    uint8_t GetVersion() const override { return 2; }
    void SetDefaults() override { m_data.SetDefaults(); }
    uint32_t GetDataSize() const override { return 1 + m_data.GetBodySize(); }
    uint16_t ReadData(CInStream& in) override {
        return m_data.ReadBody(in, m_version, !m_data.m_olderLayout) ? 1 : 0;
    }
    uint16_t WriteData(COutStream& out) const override { return m_data.WriteBody(out) ? 1 : 0; }

    CDirectoryData m_data;
    uint16_t m_lastWriteResult = 0;
};

// The attribute subset (id 100): version byte 2, then the group; version 1 is the older fixed
// layout.
class CFAttrSubset : public CFileMMI {
public:
    explicit CFAttrSubset(Hub* hub) : CFileMMI(hub) {}
    uint16_t GetSubsetId() const override { return kSubsetAttributes; }
    uint8_t GetVersion() const override { return 2; }
    void SetDefaults() override { m_group.SetDefaults(); }
    uint32_t GetDataSize() const override { return 1 + m_group.GetDataSize(); }
    uint16_t ReadData(CInStream& in) override {
        if (m_version == 1) return m_group.ReadOlderSubsetForm(in) ? 1 : 0;
        return m_group.Read(in);
    }
    uint16_t WriteData(COutStream& out) const override { return m_group.Write(out); }

    CFAttrGroup m_group;
    uint16_t m_lastWriteResult = 0;
};

class CSubsetFileErrorNotifyInterface {
public:
    virtual ~CSubsetFileErrorNotifyInterface() = default;
    virtual void OnSubsetFileError(int32_t code) = 0;
};

// Create modes of an open: 1 and 3 read only, 2 create when missing, others read and write.
enum ECreateMode : int32_t {
    kOpenReadOnly = 1,
    kOpenOrCreate = 2,
    kOpenReadOnlyShared = 3,
};

class CSubsetFile : public CBaseMMI, public CSubsetFileErrorNotifyInterface {
public:
    CSubsetFile(Hub* hub, const CFileSpec& fileSpec, const SHubKey& key, int32_t createMode);
    ~CSubsetFile() override;

    void OnHubNotify(const SHubKey&, CBaseRequest&) override {}
    int32_t OnHubRequest(const SHubKey&, CBaseRequest&) override { return kHubNotConcerned; }
    void OnSubsetFileError(int32_t code) override;

    // Starts a batch of writes that reaches the disk as one (creating the file and taking the
    // write lock when needed); batches nest, and only the outermost one commits. False when the
    // file cannot be written.
    bool BeginBatch();
    // Ends a batch: the outermost one writes the directory and switches the header to it. False,
    // with everything the batch changed undone, when any write of the batch failed.
    bool CommitBatch();
    // Ends a batch without committing: the whole batch, the outer ones too, is undone.
    void CancelBatch();
    bool InBatch() const { return m_batch != nullptr; }

    // With `reportRefusal` false, a member whose record refuses its block is not reported as a
    // file error: the caller names it (LastReadRefused tells it happened).
    uint16_t ReadSubset(CFileMMI* member, bool coordinate, bool reportRefusal = true);
    uint16_t ReadFromFile(CFileMMI* member, bool reportRefusal = true);
    uint16_t WriteSubset(CFileMMI* member);
    void Commit();
    void DeleteSubset(uint16_t id);
    void DeleteAllSubsets();
    std::set<uint16_t> GetSubsetIds() const;
    uint32_t GetSubsetSize(uint16_t id) const;
    bool HasSubset(uint16_t id) const;

    const CStr& GetAttribute(uint16_t number) const;
    bool SetAttribute(uint16_t number, const CStr& text);
    void SetStateAttribute(uint16_t state);
    CFAttrGroup GetAttributeGroup() const;
    bool HasAttribute(const SFileAttrFilter& filter) const;
    bool MatchesAttribute(const SFileAttrFilter& filter) const;

    bool Flush();
    bool Reopen();
    int Release();
    void AddUse() { ++m_useCount; }
    int GetUseCount() const { return m_useCount; }

    bool CopyTemporarySubsets(CBaseMMI* owner, CSubsetFile& destination);
    std::shared_ptr<CReadSegment> OpenReadSegment(CBaseMMI* owner, uint16_t id, bool ownerCheck);
    std::shared_ptr<CWriteSegment> OpenWriteSegment(CBaseMMI* owner, uint16_t startIndex);
    std::shared_ptr<CWriteSegment> OpenWriteSegmentAsId(uint16_t id, CBaseMMI* owner);
    bool CopySegment(uint16_t id, CBaseMMI* owner, CSubsetFile& destination);
    void SetFirstTemporaryId(uint16_t id) { m_firstTempId = id; }
    uint16_t GetFirstTemporaryId() const { return m_firstTempId; }

    // Writes a new file to disk: header and an empty directory (nothing when a stream exists).
    bool CreateFile();

    bool IsOpen() const { return m_openResult != 0; }
    uint16_t GetOpenResult() const { return m_openResult; }
    bool IsReadOnly() const { return m_readOnly; }
    bool HasStream() const { return m_file != nullptr; }
    int32_t GetLastError() const { return m_lastError; }
    // The error of the last block read (0 after a success); 1001 means the id is not stored.
    int32_t GetLastReadError() const { return m_lastReadError; }
    // Whether the last block read failed because its record refused what the block holds.
    bool LastReadRefused() const { return m_lastReadRefused; }
    const CFileSpec& GetFileSpec() const { return m_spec; }
    const SHubKey& GetFileKey() const { return m_key; }
    const SSubsetFileHeader& GetHeader() const { return m_header; }
    const CDirectoryData* GetDirectoryData() const { return m_dir ? &m_dir->m_data : nullptr; }

private:
    friend class CSeqFileSegment;

    // Space that the directory on disk may still use: freed in memory, handed out again only
    // once a directory that no longer names it is on disk.
    struct SPendingFree {
        uint32_t offset;
        uint32_t length;
        // The old data length of a rewritten record, written in a "FREE" header once freed.
        uint32_t freedDataLength;
        bool markFreed;
    };

    // What the object knew of the file before a change, to go back to when it fails.
    struct SSnapshot {
        CDirectoryData dir;
        SSubsetFileHeader header;
        std::vector<SPendingFree> pending;
    };

    // An open batch: the state before it and the bytes its writes covered inside the old file.
    struct SBatch {
        SSnapshot before;
        CFAttrGroup attributes;
        uint64_t oldSize = 0;
        int depth = 1;
        bool failed = false;
        struct SUndo {
            uint64_t offset;
            std::vector<uint8_t> bytes;
        };
        std::vector<SUndo> undo;
    };

    bool EnsureWriteLock();
    bool ReadDiskState(std::vector<uint8_t>& state);
    // Reads header and directory of an existing file through m_file; false with last error set.
    bool LoadFromDisk();
    uint16_t WriteRecordBlock(CFileMMI* member);
    // Makes a change of the directory in memory (`change`) and commits it. On failure the
    // directory, header and pending space in memory are as before, and every place written
    // meanwhile stays out of use until a later commit (the disk may name it).
    bool ApplyAndCommit(const std::function<bool()>& change);
    // Writes the directory to a new block, syncs, switches the header to it, syncs; then the
    // pending space is free.
    bool CommitDirectory();
    // The room a directory written now may need, block header included.
    uint32_t DirectoryTotalBound() const;
    // Makes every damaged entry whose whole block the file now holds a used block again: the
    // file grew over what it names, and from now on those bytes are what it reads.
    void SettleDamagedEntries();
    // End of used space, the pending space included.
    uint64_t UsedEnd() const;
    void AddPending(const SDirectoryEntry& e, bool markFreed);
    // First fit in the free list, else at the end of used space; notes the place as written.
    bool AllocateSpace(uint32_t size, uint32_t& offset);
    // Space of `size` bytes at the end of used space (moves an active write segment beyond it).
    bool AllocateAtEnd(uint32_t size, uint32_t& offset);
    bool CopyBlock(uint64_t from, uint64_t to, uint32_t length);
    bool WriteBytes(uint64_t offset, const std::vector<uint8_t>& bytes);
    // Every write of a change goes through here: inside a batch the bytes it covers in the old
    // file are kept first, so that a failed batch can put them back.
    int64_t WriteRaw(uint64_t offset, const void* data, size_t size);
    SSnapshot TakeSnapshot() const;
    // Goes back to `saved` after a failed change; places written meanwhile stay out of use.
    void RollBack(const SSnapshot& saved);
    void UndoBatch();
    bool SyncFile();
    void RefreshSegments(uint16_t id);
    void RefreshAllSegments();
    void NotifyAttributeCache();
    void WarnSizeMismatch(uint16_t id, uint64_t written, uint32_t size);
    CFileManager* GetFileManager() const;

    // Segments.
    bool StartSegmentAtEnd(uint16_t id);
    // Commits the segment's new end after its bytes from `start` were written and synced.
    uint32_t UpdateSegmentEnd(uint16_t id, uint64_t start, uint64_t end);
    void LinkSegment(CSeqFileSegment* segment);
    void UnlinkSegment(CSeqFileSegment* segment);
    CSeqFileSegment* ActiveWriteSegment() const;

    CFileSpec m_spec;
    SHubKey m_key;
    std::unique_ptr<IRecordFile> m_file;
    // Declared after the file: released before the file closes.
    CRecordFileLock m_lock;
    bool m_readOnly = false;
    int m_useCount = 0;
    uint16_t m_openResult = 0;
    int32_t m_lastError = 0;
    int32_t m_lastReadError = 0;
    bool m_lastReadRefused = false;
    SSubsetFileHeader m_header;
    std::unique_ptr<CDirectory> m_dir;
    std::unique_ptr<CFAttrSubset> m_attr;
    std::list<CSeqFileSegment*> m_segments;
    uint16_t m_firstTempId = kFirstTemporaryId;
    // Header and directory bytes as they were on disk before this program read its directory,
    // to notice another program's changes before writing.
    std::vector<uint8_t> m_diskState;
    std::vector<SPendingFree> m_pending;
    // Places written during the change being committed.
    std::vector<CFreeList::SExtent> m_written;
    // A "FREE" mark for readers could not be written after a commit (the data is committed).
    bool m_markFailed = false;
    std::unique_ptr<SBatch> m_batch;
};

// A batch of writes to one file for the length of a scope: cancelled unless committed.
class CSubsetFileBatch {
public:
    explicit CSubsetFileBatch(CSubsetFile* file)
        : m_file(file && file->BeginBatch() ? file : nullptr) {}
    ~CSubsetFileBatch() {
        if (m_file) m_file->CancelBatch();
    }
    CSubsetFileBatch(const CSubsetFileBatch&) = delete;
    CSubsetFileBatch& operator=(const CSubsetFileBatch&) = delete;
    bool IsStarted() const { return m_file != nullptr; }
    bool Commit() {
        CSubsetFile* file = m_file;
        m_file = nullptr;
        return file && file->CommitBatch();
    }

private:
    CSubsetFile* m_file;
};

// A file's header and attributes, read without opening it as a subset file.
struct SSubsetFileAttributes {
    explicit SSubsetFileAttributes(const CFileSpec& fileSpec);
    explicit SSubsetFileAttributes(IRecordFile& file);

    uint16_t m_loaded = 0;
    SSubsetFileHeader m_header;
    CFAttrGroup m_group;

private:
    void Load(IRecordFile& file);
};

// The largest end of file this store writes: the header keeps the directory's offset as a signed
// 32-bit number.
constexpr uint64_t kMaxSubsetFileEnd = 0x7FFFFFFFu;

// Reads one block whose place the directory (or, for id 101, the header) gives into a record.
// With `refused` given, a record that refuses what its block holds (a version it does not read,
// values it cannot take) is not reported to the notifier: `refused` is set and the caller, who
// knows what the record is to the user, says so.
bool ReadSubsetBlock(uint16_t id, const SSubsetFileHeader& header, const SDirectoryEntry& entry,
                     IRecordFile* file, CBaseDataContainer* record, int32_t& error,
                     CSubsetFileErrorNotifyInterface* notifier, bool* refused = nullptr);
