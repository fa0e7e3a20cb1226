/*
 * Shares open subset files among documents and keeps one attribute cache per folder. OpenFile
 * attaches the member to the hub, makes sure of the folder's cache when asked, then either adds a
 * use to the record already open under that normalised path or creates a new one. CloseFile undoes
 * this by detaching the member and giving the use back, and the last use destroys the file.
 * Default files are opened without a member and hold a use of their own. The attribute calls go
 * through the cache of the last folder used, and m_lastError carries failure codes from OpenFile
 * to the caller.
 */
#include "desktop/records/file_manager.h"

#include <algorithm>

#include "desktop/records/records_log.h"

namespace {
// When the program's own name is one of these, IsAcceptedFamily accepts every family name.
const char16_t* const kPlatformFamilies[] = {u"Tessaro", u"Tessaro Chemi", u"Tessaro Dynamic Chemi",
                                             u"Tessaro Hg Porosimetry"};
}

// Id 0 stands for the program's own name, the fallback of GetFamilyName.
CFileManager::CFileManager(const CStr& familyName) {
    m_familyNames[0].push_back(familyName);
    m_acceptedNames.insert(familyName);
}

CFileManager::~CFileManager() {
    for (auto& [id, file] : m_defaultFiles) {
        if (!file) continue;
        // FindByFile only compares addresses, so a default file that was already closed is skipped
        // without touching its pointer.
        FileData* record = FindByFile(file);
        if (record && file->Release() <= 0) {
            m_files.erase(std::find_if(m_files.begin(), m_files.end(),
                                       [&](const auto& r) { return r.get() == record; }));
        }
    }
    m_defaultFiles.clear();
    m_currentDefault = nullptr;
    // Files still open belong to nobody once the hub is gone; they are closed here rather than
    // left with a dangling hub.
    m_files.clear();
    m_currentCache = nullptr;
    m_caches.clear();
}

// Compares normalised paths, the same form OpenFile stores in keyPath; a record stored with a raw
// path would not be found.
FileData* CFileManager::FindBySpec(const CFileSpec& fileSpec) {
    CStr keyPath = NormaliseKeyPath(fileSpec.GetFullPath());
    for (auto& r : m_files)
        if (r->keyPath.Text() == keyPath.Text()) return r.get();
    return nullptr;
}

FileData* CFileManager::FindByKey(const SHubKey& key) {
    for (auto& r : m_files)
        if (r->key == key) return r.get();
    return nullptr;
}

FileData* CFileManager::FindByFile(const CSubsetFile* file) {
    for (auto& r : m_files)
        if (r->file.get() == file) return r.get();
    return nullptr;
}

// May destroy the record and its file, so callers must not use either pointer afterwards.
void CFileManager::ReleaseUse(FileData* record) {
    if (record->file->Release() > 0) return;
    m_files.erase(std::find_if(m_files.begin(), m_files.end(),
                               [&](const auto& r) { return r.get() == record; }));
}

// Returns a file owned by the hub, or null. A member holds one use per file however often it opens
// it, while each open with a null member adds another. A failure after Attach has to detach the
// member again before returning.
CSubsetFile* CFileManager::OpenFile(CBaseMMI* member, const CFileSpec& fileSpec, int32_t mode,
                                    bool useCache, int32_t createMode) {
    FileData* record = FindBySpec(fileSpec);
    // A file that does not exist yet counts as writable when its folder exists, so creating one
    // passes this check.
    bool writable = fileSpec.CanWrite(false);
    if (createMode != kOpenReadOnlyShared && !writable) {
        m_lastError = kFileErrReadOnly;
        return nullptr;
    }
    SHubKey key;
    bool wasAttached = false;
    if (member) {
        // Has to be asked before Attach, after which a member attached just now could not be told
        // from one that already held a use.
        wasAttached = record && IsAttached(member, record->key);
        key = Attach(member, 0, fileSpec.GetFullPath(), mode);
        if (key.IsEmpty()) {
            m_lastError = kFileErrRefused;
            // A refused Attach also takes back the use the member already had on this file.
            if (wasAttached) ReleaseUse(record);
            return nullptr;
        }
    }
    // A folder without a usable cache fails the open but sets no code, so m_lastError keeps its
    // earlier value.
    if (mode != kAccessNoCache && useCache && !GetAttributeCache(fileSpec)) {
        if (member) Detach(member, key);
        return nullptr;
    }
    if (record) {
        CSubsetFile* file = record->file.get();
        // A file already open read-only is shared only with these three modes; a request in
        // another mode is refused rather than handed a file it cannot write.
        if (!file->IsReadOnly() || mode == kAccessSharedRead || mode == kAccessEditShared ||
            mode == kAccessNoCache) {
            if (!wasAttached) file->AddUse();
            return file;
        }
        m_lastError = kFileErrReadOnly;
        if (member) {
            // CloseFile detaches and also gives back the earlier use; a member attached only in
            // this call has no use yet and is just detached.
            if (wasAttached)
                CloseFile(member, file);
            else
                Detach(member, key);
        }
        return nullptr;
    }
    // With kAccessNoCache a file not yet open is opened read-only even if the caller passed
    // kOpenOrCreate, as GetFile does.
    int32_t cm = (mode == kAccessNoCache || !writable) ? kOpenReadOnlyShared : createMode;
    auto file = std::make_unique<CSubsetFile>(this, fileSpec, key, cm);
    if (!file->IsOpen()) {
        m_lastError = file->GetLastError();
        // The file object was built with this key, so it goes before the key is detached.
        file.reset();
        if (member) Detach(member, key);
        return nullptr;
    }
    file->AddUse();
    auto data = std::make_unique<FileData>();
    data->fileSpec = fileSpec;
    data->key = key;
    data->keyPath = NormaliseKeyPath(fileSpec.GetFullPath());
    data->file = std::move(file);
    CSubsetFile* result = data->file.get();
    m_files.push_back(std::move(data));
    return result;
}

void CFileManager::CloseFile(CBaseMMI* member, CSubsetFile* file) {
    FileData* record = FindByFile(file);
    if (!record) return;
    if (member) {
        // A member that is not attached, for instance on a second close, must not give back a use
        // that belongs to somebody else.
        if (!IsAttached(member, record->key)) return;
        // Detach reads the key from the file, so it comes before ReleaseUse, which may destroy
        // that file.
        Detach(member, file->GetFileKey());
    }
    ReleaseUse(record);
}

// The keys are collected first because each CloseFile changes the member's attachments.
void CFileManager::ReleaseMember(CBaseMMI* member) {
    std::vector<SHubKey> keys;
    GetKeysOf(member, keys);
    for (const auto& key : keys) {
        FileData* record = FindByKey(key);
        if (record) CloseFile(member, record->file.get());
    }
}

CFAttrCache* CFileManager::GetAttributeCache(const CFileSpec& fileSpec) {
    for (auto& c : m_caches)
        if (c->IsSameFolder(fileSpec)) return c.get();
    auto cache = std::make_unique<CFAttrCache>(this, fileSpec, m_familyFilters);
    // An unusable cache is not kept, so the next call for this folder tries again.
    if (!cache->IsUsable()) return nullptr;
    m_caches.push_back(std::move(cache));
    return m_caches.back().get();
}

// Remembers the last folder's cache, so a run of queries in one folder skips the search. A failed
// lookup sets it to null.
CFAttrCache* CFileManager::CurrentCacheFor(const CFileSpec& fileSpec) {
    if (m_currentCache && m_currentCache->IsSameFolder(fileSpec)) return m_currentCache;
    m_currentCache = GetAttributeCache(fileSpec);
    return m_currentCache;
}

// Returns 1 when the folder has no usable cache, otherwise the cache's own result.
int CFileManager::ListFiles(const CFileSpec& folder, SFileList& files,
                            const SFileAttrFilterList& filtersA,
                            const SFileAttrFilterList& filtersB) {
    // Every location is a plain folder here (no shell libraries).
    CFAttrCache* cache = CurrentCacheFor(folder);
    if (!cache) return 1;
    int result = cache->ListFiles(files, filtersA, filtersB);
    for (auto& f : files) f.m_folder = folder.GetFolder();
    return result;
}

CStr CFileManager::GetCachedAttribute(const CFileSpec& fileSpec, uint16_t number) {
    CFAttrCache* cache = CurrentCacheFor(fileSpec);
    return cache ? cache->GetAttribute(fileSpec, number) : CStr();
}

void CFileManager::GetCachedAttributes(const CFileSpec& fileSpec, SFileAttrFilterList& list) {
    CFAttrCache* cache = CurrentCacheFor(fileSpec);
    if (cache) cache->GetAttributes(fileSpec, list);
}

// Without a cache the reference leads to one shared empty entry, so it can be read in either case.
const SFAttrCacheEntry& CFileManager::GetCachedEntry(const CFileSpec& fileSpec) {
    static const SFAttrCacheEntry empty;
    CFAttrCache* cache = CurrentCacheFor(fileSpec);
    return cache ? cache->GetEntry(fileSpec) : empty;
}

bool CFileManager::SetCachedAttribute(const CFileSpec& fileSpec, uint16_t number,
                                      const CStr& text) {
    CFAttrCache* cache = CurrentCacheFor(fileSpec);
    if (!cache) return false;
    cache->SetAttribute(fileSpec, SFileAttrFilter(number, text, 0));
    return true;
}

void CFileManager::AddFamilyName(uint16_t id, const CStr& name) {
    auto& names = m_familyNames[id];
    for (const auto& n : names)
        if (n == name) return;
    const auto& own = m_familyNames[0];
    // The own name goes to the front because GetFamilyName returns the first entry. With own name
    // "A", adding "B" and then "A" to id 5 gives the list A, B, and GetFamilyName(5) returns "A".
    if (!own.empty() && own.front() == name && id != 0)
        names.insert(names.begin(), name);
    else
        names.push_back(name);
    m_acceptedNames.insert(name);
}

CStr CFileManager::GetFamilyName(uint16_t id) const {
    auto it = m_familyNames.find(id);
    if (it != m_familyNames.end() && !it->second.empty()) return it->second.front();
    auto own = m_familyNames.find(0);
    if (own != m_familyNames.end() && !own->second.empty()) return own->second.front();
    return CStr();
}

bool CFileManager::IsPlatformFamily(uint16_t id) const {
    CStr name = GetFamilyName(id);
    for (const char16_t* f : kPlatformFamilies)
        if (name == CStr(f)) return true;
    return false;
}

bool CFileManager::IsAcceptedFamily(const CStr& name) const {
    if (IsPlatformFamily(0)) return true;
    return m_acceptedNames.count(name) > 0;
}

void CFileManager::SetDefaultFile(const CFileSpec& fileSpec, uint16_t id) {
    m_defaultSpecs[id] = fileSpec;
    OpenDefaultFile(id);
}

// Gives up the file held for this id, then opens the one in m_defaultSpecs, so calling it again
// reopens the file. Returns null when no spec was set or the open failed.
CSubsetFile* CFileManager::OpenDefaultFile(uint16_t id) {
    auto held = m_defaultFiles.find(id);
    if (held != m_defaultFiles.end()) {
        CSubsetFile* file = held->second;
        // Cleared before ReleaseUse, which may destroy the file it points to.
        if (file == m_currentDefault) m_currentDefault = nullptr;
        FileData* record = file ? FindByFile(file) : nullptr;
        if (record) ReleaseUse(record);
        m_defaultFiles.erase(held);
    }
    auto fileSpec = m_defaultSpecs.find(id);
    if (fileSpec == m_defaultSpecs.end()) return nullptr;
    // Only this open's own outcome decides: the last error may still hold a 13 from an earlier,
    // unrelated open (a success never clears it), and a default file that opens fine must become
    // current. A success, or a failure without a code, leaves the earlier error in place.
    const int32_t earlierError = m_lastError;
    m_lastError = 0;
    CSubsetFile* file = OpenFile(nullptr, fileSpec->second, kAccessDocument, true, kOpenReadOnly);
    const int32_t ownError = m_lastError;
    if (ownError == 0) m_lastError = earlierError;
    m_defaultFiles[id] = file;
    // A read-only refusal leaves the current default as it was, perhaps the file of another id;
    // another failure sets it to null.
    if (ownError != kFileErrReadOnly) m_currentDefault = file;
    return file;
}

// Compares the path texts exactly, without the normalising that FindBySpec does.
bool CFileManager::IsDefaultFile(const CFileSpec& fileSpec) const {
    for (const auto& [id, file] : m_defaultFiles)
        if (file && file->GetFileSpec().IsEqual(fileSpec)) return true;
    return false;
}

// Returns what ReadSubset gave, or 0 after setting the member to its defaults when the current
// default file has no such subset or the read gave 0.
uint16_t CFileManager::ReadFromDefaultFile(CFileMMI* member, uint16_t id) {
    // The default file's own read must not fall back into this operation.
    static bool s_guard = false;
    // A nested call returns before SetDefaults, so the member is left as it is. The flag is shared
    // by all managers.
    if (s_guard) return 0;
    s_guard = true;
    uint16_t result = 0;
    if (m_currentDefault && m_currentDefault->HasSubset(id))
        result = m_currentDefault->ReadSubset(member, true);
    s_guard = false;
    if (result == 0) member->SetDefaults();
    return result;
}
