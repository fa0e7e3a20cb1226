// A ZIP archive written entry by entry with deflate compression. Each file is read and packed
// when it is added, so that it may be deleted right after. Entry names are taken as they are
// given: two entries may carry the same name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class CZipWriter {
public:
    // Creates (or replaces) the archive; IsOpen is false when it cannot be made.
    explicit CZipWriter(const std::string& path);
    ~CZipWriter();
    CZipWriter(const CZipWriter&) = delete;
    CZipWriter& operator=(const CZipWriter&) = delete;

    bool IsOpen() const { return m_pFile != nullptr; }
    // Adds the file under `name`; false when it could not be read or written.
    bool Add(const std::string& name, const std::string& file);
    // Writes the central directory and closes the file.
    bool Close();

private:
    struct SEntry {
        std::string name;
        uint32_t crc, packed, size, offset;
        uint16_t method;
    };
    std::FILE* m_pFile = nullptr;
    std::vector<SEntry> m_Entries;
    uint32_t m_uiOffset = 0;
    bool m_fFailed = false;
};
