// The record store's surroundings for its targets and sweeps: a message sink that keeps quiet
// and answers No, files in memory, a record that keeps its bytes as they are and an owner.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktop/records/file_io.h"
#include "desktop/records/hub.h"
#include "desktop/records/records_log.h"
#include "desktop/records/tests/blob_record.h"
#include "fuzz_support.h"

namespace qvxfuzz {

class CQuietSink : public IRecordsMessageSink {
public:
    CQuietSink() { m_previous = RecordsLog::SetSink(this); }
    ~CQuietSink() override { RecordsLog::SetSink(m_previous); }
    void Log(const CStr&) override {}
    int ShowFileError(int, const CStr&) override { return 0; }
    void ShowWarning(const CStr&) override {}
    void PostNoteOnce(const CStr&) override {}
    int AskYesNo(const CStr&) override { return 1; }

private:
    IRecordsMessageSink* m_previous;
};

// Files held in memory under their paths (the path itself exists on disk, empty, because the
// store looks for it there); other paths go to the POSIX layer. Syncs cost nothing, and a write
// that would take a small file past kMaxFileSize is a finding: a damaged length must never make
// a write run away.
class CMemoryLayer : public IRecordFileLayer {
public:
    static constexpr uint64_t kMaxFileSize = 64u << 20;

    CMemoryLayer() { m_previous = SetRecordFileLayer(this); }
    ~CMemoryLayer() override { SetRecordFileLayer(m_previous); }

    void Put(const std::string& path, const uint8_t* data, size_t size) {
        if (!std::filesystem::exists(path)) WriteFile(path, "", 0);
        m_files[path] = std::make_shared<std::vector<uint8_t>>(data, data + size);
    }
    const std::vector<uint8_t>& Get(const std::string& path) { return *m_files.at(path); }

    std::unique_ptr<IRecordFile> Open(const std::string& path, EFileOpen mode,
                                      int& error) override {
        auto it = m_files.find(path);
        if (it == m_files.end()) return GetPosixFileLayer().Open(path, mode, error);
        return std::make_unique<CFile>(it->second, mode == EFileOpen::ReadOnly);
    }

private:
    class CFile : public IRecordFile {
    public:
        CFile(std::shared_ptr<std::vector<uint8_t>> bytes, bool readOnly)
            : m_bytes(std::move(bytes)), m_readOnly(readOnly) {}
        int64_t ReadAt(uint64_t offset, void* data, size_t size) override {
            if (offset >= m_bytes->size()) return 0;
            size_t n = std::min<uint64_t>(size, m_bytes->size() - offset);
            std::memcpy(data, m_bytes->data() + offset, n);
            return static_cast<int64_t>(n);
        }
        int64_t WriteAt(uint64_t offset, const void* data, size_t size) override {
            if (m_readOnly) {
                m_error = EBADF;
                return -1;
            }
            Check(offset + size <= kMaxFileSize, "a write far past the end of a small file");
            if (m_bytes->size() < offset + size) m_bytes->resize(offset + size);
            if (size) std::memcpy(m_bytes->data() + offset, data, size);
            return static_cast<int64_t>(size);
        }
        bool Sync() override { return true; }
        int64_t Size() override { return static_cast<int64_t>(m_bytes->size()); }
        bool Truncate(uint64_t size) override {
            if (m_readOnly) return false;
            Check(size <= kMaxFileSize, "a file made far larger than it was");
            m_bytes->resize(size);
            return true;
        }
        bool TryLockExclusive() override { return true; }
        void Unlock() override {}
        int LastError() const override { return m_error; }

    private:
        std::shared_ptr<std::vector<uint8_t>> m_bytes;
        bool m_readOnly;
        int m_error = 0;
    };

    std::map<std::string, std::shared_ptr<std::vector<uint8_t>>> m_files;
    IRecordFileLayer* m_previous;
};

using rtest::CBlobRecord;
using rtest::COwner;

}  // namespace qvxfuzz
