// A record-file layer that refuses every write to the files whose names end in a given text, as
// a failing disk or a file another program locks would, while `refusing` is set; other files, and
// the same files once it is cleared, are read and written as usual. It replaces the program's
// layer for as long as it lives: files opened before it came are not seen.
#pragma once

#include <cerrno>
#include <memory>
#include <string>
#include <utility>

#include "desktop/records/file_io.h"

class CRefusingFileLayer : public IRecordFileLayer {
public:
    explicit CRefusingFileLayer(std::string nameEnd) : m_nameEnd(std::move(nameEnd)) {
        m_previous = SetRecordFileLayer(this);
    }
    ~CRefusingFileLayer() override { SetRecordFileLayer(m_previous); }
    CRefusingFileLayer(const CRefusingFileLayer&) = delete;
    CRefusingFileLayer& operator=(const CRefusingFileLayer&) = delete;

    std::unique_ptr<IRecordFile> Open(const std::string& path, EFileOpen mode,
                                      int& error) override {
        auto inner = GetPosixFileLayer().Open(path, mode, error);
        const bool watched =
            path.size() >= m_nameEnd.size() &&
            path.compare(path.size() - m_nameEnd.size(), std::string::npos, m_nameEnd) == 0;
        if (!inner || !watched) return inner;
        return std::make_unique<CFile>(std::move(inner), *this);
    }

    bool refusing = false;
    int refused = 0;  // writes refused so far

private:
    class CFile : public IRecordFile {
    public:
        CFile(std::unique_ptr<IRecordFile> inner, CRefusingFileLayer& layer)
            : m_inner(std::move(inner)), m_layer(layer) {}
        int64_t ReadAt(uint64_t offset, void* data, size_t size) override {
            return m_inner->ReadAt(offset, data, size);
        }
        int64_t WriteAt(uint64_t offset, const void* data, size_t size) override {
            if (!m_layer.refusing) return m_inner->WriteAt(offset, data, size);
            ++m_layer.refused;
            m_error = EIO;
            return -1;
        }
        bool Sync() override { return !m_layer.refusing && m_inner->Sync(); }
        int64_t Size() override { return m_inner->Size(); }
        bool Truncate(uint64_t size) override {
            return !m_layer.refusing && m_inner->Truncate(size);
        }
        bool TryLockExclusive() override { return m_inner->TryLockExclusive(); }
        void Unlock() override { m_inner->Unlock(); }
        int LastError() const override { return m_error != 0 ? m_error : m_inner->LastError(); }

    private:
        std::unique_ptr<IRecordFile> m_inner;
        CRefusingFileLayer& m_layer;
        int m_error = 0;
    };

    std::string m_nameEnd;
    IRecordFileLayer* m_previous = nullptr;
};
