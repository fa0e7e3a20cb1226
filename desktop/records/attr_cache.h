// The folder attribute cache: the subset files of one folder with their last write times and
// attribute groups, kept in memory and in an SQLite database "QVXDIR.DB3" in the folder itself,
// so that a folder can be listed without opening every file.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/records/file_attr.h"
#include "desktop/records/file_spec.h"

struct sqlite3;
struct sqlite3_stmt;
class CFileManager;

// Closes an SQLite connection (the owning handle of the folder's database).
struct SSqliteCloser {
    void operator()(sqlite3* db) const;
};
using SqliteConnection = std::unique_ptr<sqlite3, SSqliteCloser>;

struct SFAttrCacheEntry {
    CStr m_fileName;
    int64_t m_lastWriteTime = 0;
    CFAttrGroup m_group;
    uint8_t m_readFlag = 0;
};

// One listed file, as the file selector shows it.
struct SFileListEntry {
    CStr m_fileName;
    CStr m_folder;
    CStr m_description;  // attribute 4
    CStr m_family;       // attribute 0
    CStr m_attribute9;
    int64_t m_lastWriteTime = 0;
    uint16_t m_status = 0;  // attribute 3 as a number
    uint8_t m_reserved = 0;
    CStr m_statusTitle;
};
using SFileList = std::vector<SFileListEntry>;

// Ordering of file names in the cache: by code units. Collation would cost more than the whole
// listing of a large folder; the listing itself is sorted for display by the caller.
struct SFileNameLess {
    bool operator()(const CStr& a, const CStr& b) const { return a.Text() < b.Text(); }
};

class CFAttrCache {
public:
    static constexpr const char16_t* kDatabaseName = u"QVXDIR.DB3";
    // Milliseconds a statement waits for another program's transaction.
    static constexpr int kBusyTimeoutMs = 5000;

    CFAttrCache(CFileManager* owner, const CFileSpec& folder, const SFileAttrFilterList& families);
    ~CFAttrCache();
    CFAttrCache(const CFAttrCache&) = delete;
    CFAttrCache& operator=(const CFAttrCache&) = delete;

    bool IsUsable() const { return m_usable != 0; }
    bool IsSameFolder(const CFileSpec& fileSpec) const;
    const CFileSpec& GetDatabaseSpec() const { return m_database; }

    int ListFiles(SFileList& files, const SFileAttrFilterList& filtersA,
                  const SFileAttrFilterList& filtersB);
    void GetAttributes(const CFileSpec& fileSpec, SFileAttrFilterList& list) const;
    CStr GetAttribute(const CFileSpec& fileSpec, uint16_t number) const;
    const SFAttrCacheEntry& GetEntry(const CFileSpec& fileSpec) const;
    void SetAttributes(const CFileSpec& fileSpec, const SFileAttrFilterList& filters);
    void SetAttribute(const CFileSpec& fileSpec, const SFileAttrFilter& filter);
    void SetFileEntry(const CFileSpec& fileSpec, const CFAttrGroup& group, int64_t lastWriteTime);

    // Counts of work done, for tests and measurements.
    struct SStats {
        uint64_t filesOpened = 0;
        uint64_t loads = 0;
        uint64_t entriesWritten = 0;
    };
    const SStats& GetStats() const { return m_stats; }
    size_t GetEntryCount() const { return m_entries.size(); }

    // The main frame's table of attributes for files that do not exist (yet); none by default.
    using FrameAttributeFn = CStr (*)(const CStr& fullPath, uint16_t number);
    static void SetFrameAttributeSource(FrameAttributeFn fn);

    int Load();
    int Scan(SFileList& files, const SFileAttrFilterList& filtersA,
             const SFileAttrFilterList& filtersB);

private:
    class CScope;
    friend class CScope;
    class CTransaction;
    friend class CTransaction;

    bool Open();
    void Close();
    bool Exec(const char* sql, bool report);
    bool CheckResult(int result, bool report);
    int StepWithRetry(sqlite3_stmt* statement);
    bool TableExists(const char* name);
    bool CreateTables(bool needAttributes, bool needLastModified);
    bool WriteEntry(const SFAttrCacheEntry& entry);
    bool WriteLastModified(const CStr& storedName, const CFileSpec& file);
    void RemoveEntry(const SFAttrCacheEntry& entry);
    void BuildFileList(SFileList& files, const SFileAttrFilterList& filtersA,
                       const SFileAttrFilterList& filtersB) const;
    void ReportError(bool toNote);
    CFileSpec FileSpecOf(const CStr& name) const;
    void PutEntry(const SFAttrCacheEntry& entry);

    CFileManager* m_owner;
    CFileSpec m_database;
    std::map<CStr, SFAttrCacheEntry, SFileNameLess> m_entries;
    // The entries by the file system's form of their names, for the scan of a large folder.
    std::unordered_map<std::string, SFAttrCacheEntry*> m_byNativeName;
    int64_t m_folderTime = 0;
    uint8_t m_usable = 1;
    SqliteConnection m_db;
    SFileAttrFilterList m_families;
    SStats m_stats;
};

// Stored form of a file name in the database: apostrophes become asterisks (a file name cannot
// hold an asterisk, so the change is reversible).
CStr ToStoredName(const CStr& name);
CStr FromStoredName(const CStr& stored);

// How long a cache statement waits for another program's transaction (tests shorten it).
void SetAttrCacheBusyTimeout(int ms);
