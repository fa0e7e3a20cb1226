// A file or folder name kept split into its parts (folder, stem, extension) on POSIX paths.
// Paths stored by older versions in Windows form ("C:\data\x.smp") are converted when they are
// set: backslashes become slashes and the drive letter is dropped.
#pragma once

#include <cstdint>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/records/data_container.h"

class CFileSpec : public CBaseDataContainer, public NMeta::IsDataContainer {
public:
    CFileSpec() = default;
    explicit CFileSpec(const CStr& path) { SetPath(path); }
    explicit CFileSpec(const char16_t* path) {
        if (path) SetPath(CStr(path));
    }
    CFileSpec(const CFileSpec& other);
    CFileSpec& operator=(const CFileSpec& other);
    CFileSpec& operator=(const CStr& path) {
        SetPath(path);
        return *this;
    }

    static const CFileSpec& Empty();

    // Record of the base kind: 0xE0, u16 1, the full path; older form: 80 narrow bytes.
    void SetDefaults() override { Clear(); }
    uint32_t GetDataSize() const override { return m_fullPath.GetStreamSize() + 3; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    void SetPath(const CStr& path);
    void SetDirectory(const CStr& folder);
    void SetFileName(const CStr& name);
    void SetStem(const CStr& stem);
    void SetExtension(const CStr& extension);
    CStr SetFileNameFromPath(const CStr& path);
    CStr SetStemFromPath(const CStr& path);
    void Clear();
    // Completes a relative fileSpec from a base fileSpec.
    void ResolveRelative(const CFileSpec& base);
    // For a path read from an older file: when it names no existing file, looks for its file
    // name in the given folders, in order, and takes the first that has it.
    bool ResolveStored(const std::vector<CStr>& folders);

    const CStr& GetFullPath() const { return m_fullPath; }
    const CStr& GetDrive() const { return m_drive; }
    const CStr& GetDirectory() const { return m_directory; }
    const CStr& GetStem() const { return m_stem; }
    const CStr& GetExtension() const { return m_extension; }
    const CStr& GetFolder() const { return m_folder; }
    const CStr& GetFileName() const { return m_fileName; }
    bool IsNetwork() const { return m_network != 0; }
    CStr GetExtensionWithoutDot() const;
    CStr GetCompactPath(int n) const;

    // Paths are case-sensitive on this system.
    bool IsEqual(const CFileSpec& other) const;
    bool IsNotEqual(const CFileSpec& other) const { return !IsEqual(other); }
    bool operator<(const CFileSpec& other) const;
    bool HasSameExtension(const CFileSpec& other) const;
    bool MatchesExtension(const CStr& pattern) const;
    bool MatchesPattern(const CFileSpec& pattern) const;
    bool IsEmpty() const { return m_fullPath.IsEmpty(); }

    bool HasWildcards() const;
    bool IsFullPath() const;
    bool FileExists() const;
    bool DirectoryExists() const;
    bool DriveExists() const;
    bool CanWrite(bool trial) const;

    bool MakeDirectory() const;
    bool RemoveFile() const;
    int64_t GetDirectoryWriteTime() const;
    int64_t GetLastWriteTime() const;
    bool CreateTempFile(const CStr& folder, const CStr& prefix);

    // The full path as a file-system path text (UTF-8).
    std::string Native() const { return m_fullPath.ToUtf8(); }
    std::string NativeFolder() const { return m_folder.ToUtf8(); }

private:
    static CStr Normalise(const CStr& text, int& network);
    static CStr ExtractStem(const CStr& text);
    static CStr ExtractExtension(const CStr& text);
    static CStr ExtractDirectory(const CStr& folderText);
    void SetFolder(const CStr& folderText);
    void Compose();

    CStr m_fullPath;
    CStr m_drive;
    CStr m_directory;
    CStr m_stem;
    CStr m_extension;
    CStr m_folder;
    CStr m_fileName;
    int32_t m_network = 0;
};

// Compares a text with a pattern that may hold one "*": only the characters before it count.
bool MatchPart(const CStr& text, const CStr& pattern);
