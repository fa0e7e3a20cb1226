// The desktop program's hub of open files: the open subset files with their use counts, the
// access check when a document opens or shares a file, the default file of each subset id, the
// product-family names and filters, and one attribute cache per folder.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/records/attr_cache.h"
#include "desktop/records/file_attr.h"
#include "desktop/records/file_spec.h"
#include "desktop/records/hub.h"
#include "desktop/records/subset_file.h"

// One open file with what is needed to find it again. m_files holds records by unique_ptr, so a
// FileData pointer stays valid while other records come and go.
struct FileData {
    CFileSpec fileSpec;
    std::unique_ptr<CSubsetFile> file;
    // The key Attach returned for the member that first opened the file; left default-constructed
    // when that open had no member.
    SHubKey key;
    // The normalised path, so that two names of one file find one record.
    CStr keyPath;
};

struct SCStrLess {
    bool operator()(const CStr& a, const CStr& b) const { return a < b; }
};

// Owns the open files and the caches; the other file and cache pointers in it are borrowed from
// m_files and m_caches and must be cleared before their targets go.
class CFileManager : public Hub {
public:
    explicit CFileManager(const CStr& familyName);
    ~CFileManager() override;

    // The result belongs to the hub: give it back with CloseFile and the same member, and never
    // delete it.
    CSubsetFile* OpenFile(CBaseMMI* member, const CFileSpec& fileSpec, int32_t mode, bool useCache,
                          int32_t createMode);
    CSubsetFile* GetFile(CBaseMMI* member, const CFileSpec& fileSpec, int32_t mode, bool useCache) {
        return OpenFile(member, fileSpec, mode, useCache, kOpenOrCreate);
    }
    void CloseFile(CBaseMMI* member, CSubsetFile* file);
    void ReleaseMember(CBaseMMI* member);

    FileData* FindBySpec(const CFileSpec& fileSpec);
    FileData* FindByKey(const SHubKey& key);
    FileData* FindByFile(const CSubsetFile* file);

    CFAttrCache* GetAttributeCache(const CFileSpec& fileSpec);
    int ListFiles(const CFileSpec& folder, SFileList& files, const SFileAttrFilterList& filtersA,
                  const SFileAttrFilterList& filtersB);
    CStr GetCachedAttribute(const CFileSpec& fileSpec, uint16_t number);
    void GetCachedAttributes(const CFileSpec& fileSpec, SFileAttrFilterList& list);
    const SFAttrCacheEntry& GetCachedEntry(const CFileSpec& fileSpec);
    bool SetCachedAttribute(const CFileSpec& fileSpec, uint16_t number, const CStr& text);

    // The filters are handed to a cache when it is built, so set them before the first query of a
    // folder.
    void SetFamilyFilters(const SFileAttrFilterList& filters) { m_familyFilters = filters; }
    const SFileAttrFilterList& GetFamilyFilters() const { return m_familyFilters; }
    void AddFamilyName(uint16_t id, const CStr& name);
    CStr GetFamilyName(uint16_t id) const;
    bool IsPlatformFamily(uint16_t id) const;
    bool IsAcceptedFamily(const CStr& name) const;

    void SetDefaultFile(const CFileSpec& fileSpec, uint16_t id);
    CSubsetFile* OpenDefaultFile(uint16_t id);
    bool IsDefaultFile(const CFileSpec& fileSpec) const;
    uint16_t ReadFromDefaultFile(CFileMMI* member, uint16_t id);

    int32_t GetLastError() const { return m_lastError; }
    size_t GetOpenFileCount() const { return m_files.size(); }

private:
    CFAttrCache* CurrentCacheFor(const CFileSpec& fileSpec);
    void ReleaseUse(FileData* record);

    std::vector<std::unique_ptr<FileData>> m_files;
    std::vector<std::unique_ptr<CFAttrCache>> m_caches;
    // Points into m_caches, or is null; entries there are not removed before the destructor.
    CFAttrCache* m_currentCache = nullptr;
    // A successful open does not clear it, so it means something only after a call that failed.
    int32_t m_lastError = 0;
    SFileAttrFilterList m_familyFilters;
    // An entry can be null: a failed open is stored too, so loops over this map test the pointer.
    std::map<uint16_t, CSubsetFile*> m_defaultFiles;
    CSubsetFile* m_currentDefault = nullptr;
    std::unordered_map<uint16_t, std::vector<CStr>> m_familyNames;
    // The names of all ids together, as IsAcceptedFamily asks without an id.
    std::set<CStr, SCStrLess> m_acceptedNames;
    // Kept apart from the open files so that OpenDefaultFile can reopen an id after its file was
    // released.
    std::map<uint16_t, CFileSpec> m_defaultSpecs;
};
