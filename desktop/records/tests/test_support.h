// Shared fixtures of the record store's tests: a scratch folder, a sink that records what the
// user would have been told, a file layer that fails on demand and a small record kind.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/records/file_io.h"
#include "desktop/records/hub.h"
#include "desktop/records/records_log.h"
#include "desktop/records/tests/blob_record.h"

namespace rtest {

inline CStr S(const std::string& utf8) {
    return CStr::FromUtf8(utf8);
}

class CScratchDir {
public:
    CScratchDir() {
        char templ[] = "/tmp/qvx-records-XXXXXX";
        char* p = mkdtemp(templ);
        m_path = p ? p : "/tmp";
    }
    ~CScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Reads the file in one go (byte-wise stream iterators cost seconds under the sanitizers in
// the crash tests, which read the file before every batch). Empty when it does not exist.
inline std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    if (!bytes.empty())
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

inline void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b.at(at)) | static_cast<uint32_t>(b.at(at + 1)) << 8 |
           static_cast<uint32_t>(b.at(at + 2)) << 16 | static_cast<uint32_t>(b.at(at + 3)) << 24;
}
inline uint16_t U16At(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8);
}

// Sets a file's last write time to a given second.
inline void SetWriteTime(const std::string& path, time_t seconds) {
    struct timeval tv[2] = {{seconds, 0}, {seconds, 0}};
    utimes(path.c_str(), tv);
}

// Records what the store would show the user; answers questions as scripted (Yes by default).
class CRecordingSink : public IRecordsMessageSink {
public:
    CRecordingSink() { m_previous = RecordsLog::SetSink(this); }
    ~CRecordingSink() override { RecordsLog::SetSink(m_previous); }

    void Log(const CStr& text) override { logs.push_back(text.ToUtf8()); }
    int ShowFileError(int code, const CStr& path) override {
        fileErrors.push_back({code, path.ToUtf8()});
        return 0;
    }
    void ShowWarning(const CStr& text) override { warnings.push_back(text.ToUtf8()); }
    void PostNoteOnce(const CStr& text) override { notes.push_back(text.ToUtf8()); }
    int AskYesNo(const CStr& text) override {
        questions.push_back(text.ToUtf8());
        return answerNo ? 1 : 0;
    }

    bool HasFileError(int code) const {
        for (const auto& e : fileErrors)
            if (e.first == code) return true;
        return false;
    }

    std::vector<std::string> logs, warnings, notes, questions;
    std::vector<std::pair<int, std::string>> fileErrors;
    bool answerNo = false;

private:
    IRecordsMessageSink* m_previous;
};

// A file layer over the POSIX one that can fail writes: after a budget of bytes (a full disk)
// or at the n-th write call (an I/O error). Sync can be made a no-op for speed.
class CFaultyLayer : public IRecordFileLayer {
public:
    CFaultyLayer() { m_previous = SetRecordFileLayer(this); }
    ~CFaultyLayer() override { SetRecordFileLayer(m_previous); }

    std::unique_ptr<IRecordFile> Open(const std::string& path, EFileOpen mode,
                                      int& error) override {
        auto inner = GetPosixFileLayer().Open(path, mode, error);
        if (!inner) return nullptr;
        return std::make_unique<CFile>(std::move(inner), *this);
    }

    // Bytes that may still be written before the disk is "full"; negative for no limit.
    int64_t byteBudget = -1;
    // The write call (counted from 1) that fails with an I/O error; 0 for none.
    int failAtWrite = 0;
    int writes = 0;
    bool skipSync = false;

private:
    class CFile : public IRecordFile {
    public:
        CFile(std::unique_ptr<IRecordFile> inner, CFaultyLayer& layer)
            : m_inner(std::move(inner)), m_layer(layer) {}
        int64_t ReadAt(uint64_t offset, void* data, size_t size) override {
            return m_inner->ReadAt(offset, data, size);
        }
        int64_t WriteAt(uint64_t offset, const void* data, size_t size) override {
            ++m_layer.writes;
            if (m_layer.failAtWrite != 0 && m_layer.writes == m_layer.failAtWrite) {
                // Half the bytes reach the disk before the error.
                m_inner->WriteAt(offset, data, size / 2);
                m_error = EIO;
                return static_cast<int64_t>(size / 2);
            }
            if (m_layer.byteBudget >= 0 && static_cast<int64_t>(size) > m_layer.byteBudget) {
                size_t part = static_cast<size_t>(m_layer.byteBudget);
                m_inner->WriteAt(offset, data, part);
                m_layer.byteBudget = 0;
                m_error = ENOSPC;
                return static_cast<int64_t>(part);
            }
            if (m_layer.byteBudget >= 0) m_layer.byteBudget -= static_cast<int64_t>(size);
            return m_inner->WriteAt(offset, data, size);
        }
        bool Sync() override { return m_layer.skipSync ? true : m_inner->Sync(); }
        int64_t Size() override { return m_inner->Size(); }
        bool Truncate(uint64_t size) override { return m_inner->Truncate(size); }
        bool TryLockExclusive() override { return m_inner->TryLockExclusive(); }
        void Unlock() override { m_inner->Unlock(); }
        int LastError() const override { return m_error ? m_error : m_inner->LastError(); }

    private:
        std::unique_ptr<IRecordFile> m_inner;
        CFaultyLayer& m_layer;
        int m_error = 0;
    };

    IRecordFileLayer* m_previous;
};

inline std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7);
    return v;
}

}  // namespace rtest
