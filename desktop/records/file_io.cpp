/*
 * Performs positioned file access on POSIX descriptors, and the rename, remove and folder-sync
 * steps around it. Open turns an EFileOpen mode into open flags and returns a file object that
 * owns its descriptor. Failures come back as errno values, kept in the file object after a read,
 * write, sync or lock, and put in the caller's error argument by Open, the rename and the folder
 * sync. Callers reach all this through g_layer, which SetRecordFileLayer can point at another
 * layer.
 */
#include "desktop/records/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

class CPosixFile : public IRecordFile {
public:
    // m_fd takes its number from m_owned after the move, so m_owned must stay declared before
    // m_fd: members are initialised in declaration order.
    explicit CPosixFile(CUniqueFd fd) : m_owned(std::move(fd)), m_fd(m_owned.Get()) {}
    // Closing the descriptor releases a lock still held.
    ~CPosixFile() override = default;

    // Repeats pread until size bytes are in, so a count below size means the end of the file was
    // reached. An error after a partial read still returns -1, and the count is lost.
    int64_t ReadAt(uint64_t offset, void* data, size_t size) override {
        size_t done = 0;
        auto* p = static_cast<uint8_t*>(data);
        while (done < size) {
            ssize_t n = pread(m_fd, p + done, size - done, static_cast<off_t>(offset + done));
            if (n < 0) {
                if (errno == EINTR) continue;
                m_error = errno;
                return -1;
            }
            if (n == 0) break;
            done += static_cast<size_t>(n);
        }
        return static_cast<int64_t>(done);
    }

    int64_t WriteAt(uint64_t offset, const void* data, size_t size) override {
        size_t done = 0;
        const auto* p = static_cast<const uint8_t*>(data);
        while (done < size) {
            ssize_t n = pwrite(m_fd, p + done, size - done, static_cast<off_t>(offset + done));
            if (n < 0) {
                if (errno == EINTR) continue;
                m_error = errno;
                break;
            }
            // No progress and no errno would repeat this loop forever, so it is reported as a full
            // disk.
            if (n == 0) {
                m_error = ENOSPC;
                break;
            }
            done += static_cast<size_t>(n);
        }
        return static_cast<int64_t>(done);
    }

    bool Sync() override {
        if (fdatasync(m_fd) == 0) return true;
        m_error = errno;
        return false;
    }

    int64_t Size() override {
        struct stat st;
        if (fstat(m_fd, &st) != 0) {
            m_error = errno;
            return -1;
        }
        return st.st_size;
    }

    bool Truncate(uint64_t size) override {
        if (ftruncate(m_fd, static_cast<off_t>(size)) == 0) return true;
        m_error = errno;
        return false;
    }

    // flock belongs to the open file description, so a second Open of the same file conflicts even
    // within this program. Repeated calls on one object succeed without stacking: one Unlock ends
    // them all.
    bool TryLockExclusive() override {
        if (m_locked) return true;
        if (flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            m_locked = true;
            return true;
        }
        m_error = errno;
        return false;
    }

    void Unlock() override {
        if (m_locked) flock(m_fd, LOCK_UN);
        m_locked = false;
    }

    int LastError() const override { return m_error; }

private:
    CUniqueFd m_owned;
    int m_fd;
    int m_error = 0;
    bool m_locked = false;
};

class CPosixFileLayer : public IRecordFileLayer {
public:
    std::unique_ptr<IRecordFile> Open(const std::string& path, EFileOpen mode,
                                      int& error) override {
        int flags = O_CLOEXEC;
        switch (mode) {
            case EFileOpen::ReadOnly:
                flags |= O_RDONLY;
                break;
            case EFileOpen::ReadWrite:
                flags |= O_RDWR;
                break;
            case EFileOpen::Create:
                // Without O_TRUNC an existing file keeps its content until the caller holds the
                // lock.
                flags |= O_RDWR | O_CREAT;
                break;
            case EFileOpen::CreateNew:
                flags |= O_RDWR | O_CREAT | O_EXCL;
                break;
        }
        CUniqueFd fd(open(path.c_str(), flags, 0666));
        if (!fd.IsValid()) {
            error = errno;
            return nullptr;
        }
        error = 0;
        return std::make_unique<CPosixFile>(std::move(fd));
    }
};

CPosixFileLayer g_posixLayer;
IRecordFileLayer* g_layer = &g_posixLayer;

// "/d/a.smp" gives "/d", "/a.smp" gives "/", and a bare "a.smp" gives "." for the current folder.
std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

bool IRecordFileLayer::RenameNoReplace(const std::string& from, const std::string& to, int& error) {
    error = 0;
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // Only these two errors mean that the flag or the call is not supported; others, EEXIST among
    // them, are final.
    if (errno != EINVAL && errno != ENOSYS) {
        error = errno;
        return false;
    }
    // A file system without the no-replace rename: a hard link fails the same way on an
    // existing name, then the temporary name goes.
    if (link(from.c_str(), to.c_str()) != 0) {
        error = errno;
        return false;
    }
    unlink(from.c_str());
    return true;
}

bool IRecordFileLayer::Remove(const std::string& path) {
    return unlink(path.c_str()) == 0;
}

// A rename changes the folder's entries, not the file, so the folder itself is opened and synced.
bool IRecordFileLayer::SyncFolderOf(const std::string& path, int& error) {
    error = 0;
    CUniqueFd fd(open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.IsValid() || fsync(fd.Get()) != 0) {
        error = errno;
        return false;
    }
    return true;
}

IRecordFileLayer& GetRecordFileLayer() {
    return *g_layer;
}

// Only the pointer is kept: the caller owns the layer and must keep it alive until another is set.
IRecordFileLayer* SetRecordFileLayer(IRecordFileLayer* layer) {
    IRecordFileLayer* old = g_layer;
    g_layer = layer ? layer : &g_posixLayer;
    return old;
}

IRecordFileLayer& GetPosixFileLayer() {
    return g_posixLayer;
}
