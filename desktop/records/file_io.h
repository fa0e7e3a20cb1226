// The file layer under subset files: positioned reads and writes on an open file, a lock that
// keeps two programs from writing one file at once, and a replaceable factory so that a test can
// put a layer in between that fails a write midway (a full disk, an I/O error).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The owning descriptor: linklib's, so that the program has one class of that name.
#include "linklib/unique_fd.h"

class IRecordFile {
public:
    virtual ~IRecordFile() = default;
    // Reads up to `size` bytes at `offset`; returns the count read, or -1 with the error number
    // in LastError().
    virtual int64_t ReadAt(uint64_t offset, void* data, size_t size) = 0;
    // Writes all `size` bytes at `offset`; returns the count written (short on failure) and
    // sets LastError() when not all bytes were written.
    virtual int64_t WriteAt(uint64_t offset, const void* data, size_t size) = 0;
    // Makes what was written so far durable before the next step depends on it.
    virtual bool Sync() = 0;
    virtual int64_t Size() = 0;
    virtual bool Truncate(uint64_t size) = 0;
    // An exclusive lock for writing, taken without waiting; false when another program holds it.
    virtual bool TryLockExclusive() = 0;
    virtual void Unlock() = 0;
    virtual int LastError() const = 0;
};

enum class EFileOpen {
    ReadOnly,   // existing file, reading only
    ReadWrite,  // existing file, reading and writing
    Create,  // create when missing (never truncates: the caller locks first), reading and writing
    CreateNew,  // create a file that must not exist yet (fails with EEXIST), reading and writing
};

class IRecordFileLayer {
public:
    virtual ~IRecordFileLayer() = default;
    // Opens a file; on failure returns null and sets `error` to the error number.
    virtual std::unique_ptr<IRecordFile> Open(const std::string& path, EFileOpen mode,
                                              int& error) = 0;
    // Gives the file `from` the name `to` unless a file of that name exists (error EEXIST): a
    // new file appears whole or not at all, and never replaces one another program made.
    virtual bool RenameNoReplace(const std::string& from, const std::string& to, int& error);
    virtual bool Remove(const std::string& path);
    // Makes a rename in the folder of `path` durable.
    virtual bool SyncFolderOf(const std::string& path, int& error);
};

// The exclusive write lock on an open record file, held from a successful TryLock until the
// object goes (or Unlock): every obtained lock is released exactly once.
class CRecordFileLock {
public:
    CRecordFileLock() = default;
    ~CRecordFileLock() { Unlock(); }
    CRecordFileLock(const CRecordFileLock&) = delete;
    CRecordFileLock& operator=(const CRecordFileLock&) = delete;
    // Takes the lock on `file` without waiting; false when another program holds it.
    bool TryLock(IRecordFile& file) {
        if (m_file == &file) return true;
        Unlock();
        if (!file.TryLockExclusive()) return false;
        m_file = &file;
        return true;
    }
    void Unlock() {
        if (m_file) m_file->Unlock();
        m_file = nullptr;
    }
    // Forgets a lock whose file is closed anyway (closing the file releases it).
    void Forget() { m_file = nullptr; }
    bool IsHeld() const { return m_file != nullptr; }

private:
    IRecordFile* m_file = nullptr;
};

// The layer in use (POSIX files unless a test replaced it).
IRecordFileLayer& GetRecordFileLayer();
// Replaces the layer; null restores the POSIX layer. Returns the previous layer.
IRecordFileLayer* SetRecordFileLayer(IRecordFileLayer* layer);
// The plain POSIX layer, for layers that wrap it.
IRecordFileLayer& GetPosixFileLayer();
