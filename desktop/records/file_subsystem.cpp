/*
 * Keeps one folder record per file category, together with the user's options, the default
 * documents and the report lists, and makes them reachable through one program-wide object. After
 * construction, BuildDirectoryTable must run: it fills the records from a fixed table, lays the
 * stored settings over them and enables saving. Lookups by file type or code are reduced to a
 * category number and end in GetDirectoryInfo. Menu commands change the option members and write
 * them to the settings at once, and the destructor saves everything again before it frees what the
 * object owns.
 */
#include "desktop/records/file_subsystem.h"

#include <unistd.h>

#include <map>

#include "desktop/core/app_paths.h"
#include "desktop/records/coord_subset.h"
#include "desktop/records/file_type.h"
#include "desktop/records/records_log.h"

namespace {

// Set by the constructor and cleared by the destructor, so it is null outside the object's
// lifetime and callers of GetFileSubsystem have to test it.
CFileSubsystem* g_fileSubsystem = nullptr;

// Fixed data for one category: the warning shown when its folder is missing, the file-name
// pattern, the folder below the data root (empty means the root itself) and the settings section
// that holds its values.
struct SDirectoryRow {
    int32_t category;
    int32_t message;
    const char16_t* pattern;
    const char16_t* subfolder;
    const char16_t* key;
};

// "referenc" has eight letters, and the key of category 20 ends in "DirInfo": the settings
// files of older versions use these names.
const SDirectoryRow kDirectoryRows[] = {
    {1, 1944, u"*.SMP", u"data", u"SampleDirectoryInfo"},
    {2, 1944, u"*.MTH", u"param", u"MethodDirectoryInfo"},
    {3, 2063, u"*.SVT", u"service", u"ScriptDirectoryInfo"},
    {4, 2063, u"*.SVT", u"service/userdiag", u"ScriptUserDiagDirectoryInfo"},
    {5, 2063, u"*.SVT", u"service/template", u"ScriptTemplateDirectoryInfo"},
    {6, 1944, u"*.*", u"service/template", u"TemplateDirectoryInfo"},
    {7, 1945, u"*.*", u"param", u"ParamDirectoryInfo"},
    {8, 1951, u"*.*", u"", u"ZTableDirectoryInfo"},
    {9, 1943, u"*.*", u"Libraries", u"LibraryDirectoryInfo"},
    {10, 1947, u"*.REP", u"data", u"StartDirectoryInfo"},
    {11, 1949, u"*.REF", u"referenc", u"ReferenceDirectoryInfo"},
    {12, 1945, u"*.*", u"param", u"DeveloperDirectoryInfo"},
    {13, 1945, u"*.*", u"data", u"ImportDirectoryInfo"},
    {14, 1945, u"*.*", u"data", u"ExportDirectoryInfo"},
    {15, 1952, u"*.MGD", u"data", u"ConvertDirectoryInfo"},
    {16, 1941, u"*.PY", u"scripts", u"UserPythonScriptDirectoryInfo"},
    {17, 1940, u"*.zip", u"", u"ProbDiagDirectoryInfo"},
    {18, 3317, u"", u"", u"MassSpecDirectoryInfo"},
    {19, 1945, u"*.*", u"", u"RepositoryDirectoryInfo"},
    {20, 1950, u"*.*", u"", u"BasicModeExportDataDirInfo"},
};

// Together the two lists name each category from 1 to 20 exactly once. A new table row must also
// be added to one of them, or its folder is neither loaded nor saved. Which list it is in decides
// the `shared` argument of LoadLocation.
const int32_t kOwnSettingsOrder[] = {1, 15, 2, 3, 4, 5, 10, 18, 12};
const int32_t kSharedSettingsOrder[] = {7, 11, 6, 13, 14, 19, 20, 8, 9, 16, 17};

CFileSelectorInfo& EmptyLocation() {
    static CFileSelectorInfo empty;
    empty = CFileSelectorInfo();
    return empty;
}

// Skips blanks and tabs, takes one optional sign and reads digits up to the first other character:
// "12ab" gives 12, and text without digits gives 0. The limit test stops v from growing past 64
// bits, yet still lets the full unsigned 32-bit range in: for "4294967295", v is 429496729 before
// the last digit, so that digit is taken too, and the cast turns 4294967295 into -1.
int32_t LeadingInt(const CStr& text) {
    const auto& t = text.Text();
    size_t i = 0;
    while (i < t.size() && (t[i] == u' ' || t[i] == u'\t')) ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) negative = t[i++] == u'-';
    int64_t v = 0;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9' && v < 2147483647)
        v = v * 10 + (t[i++] - u'0');
    return static_cast<int32_t>(negative ? -v : v);
}

CStr Decimal(int64_t v) {
    return CStr::FromUtf8(std::to_string(v));
}

// Settings section for the options that belong to no category; the categories use the sections
// named in kDirectoryRows.
const CStr kPrivate(u"private");

}  // namespace

CFileSubsystem* GetFileSubsystem() {
    return g_fileSubsystem;
}

// The pattern is stored as the file name of m_spec, so folder and pattern travel together. For
// table rows the folder is only the subfolder name until LoadLocation puts the real one in its
// place.
CFileSelectorInfo::CFileSelectorInfo(const CStr& key, const CStr& folder, const CStr& pattern,
                                     int32_t status, int32_t missingMessage)
    : m_key(key), m_status(status), m_missingMessage(missingMessage), m_defaultFolder(folder) {
    m_spec.SetDirectory(folder);
    m_spec.SetFileName(pattern);
}

// Changes the current folder only; m_defaultFolder keeps the value given to the constructor.
void CFileSelectorInfo::SetDirectory(const CStr& folder) {
    m_spec.SetDirectory(folder);
}

// The host is kept as a plain pointer and is not deleted here. It must outlive this object,
// because the destructor still saves the settings through it.
CFileSubsystem::CFileSubsystem(const CStr& familyName, CFileSubsystemHost* host)
    : m_host(host), m_fileManager(std::make_unique<CFileManager>(familyName)) {
    // The empty slots matter: BuildDirectoryTable walks the existing keys and ignores a table row
    // whose category has no slot.
    for (int32_t c = 1; c <= kCategories; ++c) m_directories[c] = nullptr;
    g_fileSubsystem = this;
    SetProgramFileManager(m_fileManager.get());
    for (uint32_t id : {kQueueIdle, kQueueBackground, kQueuePrint})
        m_queues.push_back(std::make_unique<CIntrFuncQueue>(id));
}

// Returns null for an id other than the three created in the constructor. The queue stays owned by
// this object.
CIntrFuncQueue* CFileSubsystem::GetQueue(uint32_t id) const {
    for (const auto& q : m_queues)
        if (q->GetId() == id) return q.get();
    return nullptr;
}

CFileSubsystem::~CFileSubsystem() {
    // The queued computations go first: they may reach the documents and lists freed below.
    m_queues.clear();
    // Needs the host and the folder records, so it has to run before m_directories is cleared.
    SaveUserSettings();
    for (auto& [id, list] : m_reportLists) {
        list->SetOwnsItems(true);
        list->RemoveAll();
    }
    m_reportLists.clear();
    // The documents were created against *m_fileManager, so they are freed before it is.
    m_defaultDocuments.clear();
    // This pointer refers to a document owned by the map just cleared and would otherwise dangle.
    m_generalDefault = nullptr;
    // Withdraws the registration only if it is still this object's manager, and does so before the
    // manager is destroyed.
    if (GetProgramFileManager() == m_fileManager.get()) SetProgramFileManager(nullptr);
    m_fileManager.reset();
    m_directories.clear();
    if (g_fileSubsystem == this) g_fileSubsystem = nullptr;
}

// Turns the empty slots into records from kDirectoryRows and then loads the stored values into
// them. The records must exist first, since LoadLocation skips a category without one.
void CFileSubsystem::BuildDirectoryTable() {
    for (auto& [category, slot] : m_directories) {
        for (const auto& row : kDirectoryRows) {
            if (row.category != category) continue;
            slot = std::make_shared<CFileSelectorInfo>(CStr(row.key), CStr(row.subfolder),
                                                       CStr(row.pattern), 0, row.message);
        }
    }
    // Drops slots that no row has filled, because HasDirectoryInfo tests only whether the key is
    // present. erase returns the next iterator, so the loop advances in both cases.
    for (auto it = m_directories.begin(); it != m_directories.end();)
        it = it->second ? std::next(it) : m_directories.erase(it);
    LoadUserSettings();
    // Set last, so that SaveUserSettings cannot write records that have not been loaded yet.
    m_initialised = 1;
}

CStr CFileSubsystem::DataRoot() {
    CStr root;
    if (m_host && m_host->IsOptionKeySet(8))
        root = m_host->GetUserDataDirectory();
    else if (m_host)
        root = m_host->GetProgramFolder();
    // Callers append a subfolder directly, so "/opt/app" becomes "/opt/app/" and then
    // "/opt/app/param". An empty root stays empty, since adding a slash would turn it into the
    // file system's root.
    if (!root.IsEmpty() && root.GetAt(root.GetLength() - 1) != u'/') root.AppendChar(u'/');
    return root;
}

// Returns a folder to use in place of one that may be missing; it creates nothing. After a warning
// it tries the subfolder below the program folder and then falls back to the program folder
// itself, which is returned without a check.
CStr CFileSubsystem::EnsureDirectory(const CFileSpec& fileSpec, int32_t message,
                                     const CStr& subfolder) {
    if (fileSpec.DirectoryExists()) return fileSpec.GetFolder();
    // A message number of 0 selects the general text 1566.
    RecordsLog::ShowWarning(CStr(LoadFormat(static_cast<unsigned>(message ? message : 1566)) %
                                 fileSpec.GetFolder().ToWide()));
    CStr programFolder = m_host ? m_host->GetProgramFolder() : CStr();
    CFileSpec fallback;
    fallback.SetDirectory(programFolder + CStr(u"/") + subfolder);
    // With an empty subfolder this path would be the program folder, which the lines below return
    // anyway.
    if (!subfolder.IsEmpty() && fallback.DirectoryExists()) return fallback.GetFolder();
    fallback.SetDirectory(programFolder);
    return fallback.GetFolder();
}

// Does nothing if the category has no record or there is no host. The record's m_missingMessage
// comes from the table and is used here for the warning.
void CFileSubsystem::LoadLocation(int32_t category, bool shared) {
    auto it = m_directories.find(category);
    if (it == m_directories.end() || !it->second || !m_host) return;
    CFileSelectorInfo& loc = *it->second;
    CProfileFile& settings = m_host->GetSettings();
    // For a shared category only the status and the folder come from the shared settings; the sort
    // column and direction are read from the user's own settings in both cases.
    CProfileFile& statusSource = shared ? m_host->GetSharedSettings() : settings;
    CStr text;
    // Read as text and passed through LeadingInt, because SaveLocation stores these numbers in
    // unsigned form.
    statusSource.ReadString(loc.m_key, CStr(u"Status"), text, 10000, CStr(u"0"));
    loc.m_status = LeadingInt(text);
    settings.ReadString(loc.m_key, CStr(u"SortColumn"), text, 10000, CStr(u"0"));
    loc.m_sortColumn = LeadingInt(text);
    settings.ReadString(loc.m_key, CStr(u"SortAscending"), text, 10000, CStr(u"0"));
    loc.m_sortAscending = LeadingInt(text);
    CStr subfolder;
    for (const auto& row : kDirectoryRows)
        if (row.category == category) subfolder = CStr(row.subfolder);
    // Used when no folder is stored. Category 3 with the root "/opt/app/" gives
    // "/opt/app/service"; a category with an empty subfolder gives the root.
    CStr defaultFolder = DataRoot() + subfolder;
    CStr folder;
    statusSource.ReadString(loc.m_key, CStr(u"Directory"), folder, 10000, defaultFolder);
    CFileSpec fileSpec;
    fileSpec.SetDirectory(folder);
    // May show a warning for each missing folder. The replacement becomes the current folder and
    // is therefore what a later save writes.
    loc.SetDirectory(EnsureDirectory(fileSpec, loc.m_missingMessage, subfolder));
}

void CFileSubsystem::LoadAccessSettings() {
    // The restricted user mode and the user type are the administrator's to set: they come from
    // the system-wide settings files only, never from the user's own file, which the user can
    // edit. Any of those files restricts; the user type is the first one that gives it.
    m_userType = 0;
    // Both values are reset first, so a reload drops earlier ones, and they stay 0 if no file sets
    // them.
    m_restricted = 0;
    bool typeGiven = false;
    for (const CStr& path : GetSystemSettingsFiles()) {
        CProfileFile system(path);
        int32_t v = 0;
        system.ReadInt(kPrivate, CStr(u"RestrictUser"), v, 0);
        if (v != 0) m_restricted = 1;
        CStr type;
        // The empty default tells a missing entry from a stored "0". If the first file holds "0"
        // and the second "1", the type is 0, because the first file already gave it.
        system.ReadString(kPrivate, CStr(u"UserType"), type, 32, CStr());
        if (!typeGiven && !type.IsEmpty()) {
            typeGiven = true;
            // Only a leading number of exactly 1 gives type 1; "2" and "10" both give 0.
            m_userType = LeadingInt(type) == 1 ? 1 : 0;
        }
    }
}

void CFileSubsystem::SaveAccessSettings() {
    // Kept only where this process may write the administrator's file (a session of the
    // administrator); otherwise a change holds for this session.
    for (const CStr& path : GetSystemSettingsFiles()) {
        // access also fails for a file that does not exist, so such a path is passed over and not
        // created here.
        if (access(path.ToUtf8().c_str(), W_OK) != 0) continue;
        CProfileFile system(path);
        system.WriteInt(kPrivate, CStr(u"UserType"), m_userType == 1 ? 1 : 0);
        system.WriteInt(kPrivate, CStr(u"RestrictUser"), m_restricted ? 1 : 0);
        // Only the first writable file is updated; the others keep their values.
        return;
    }
}

// The access settings do not depend on the host, so they are loaded even without one. Everything
// after the test needs it.
void CFileSubsystem::LoadUserSettings() {
    LoadAccessSettings();
    if (!m_host) return;
    CProfileFile& s = m_host->GetSettings();
    int32_t v = 0;
    s.ReadInt(kPrivate, CStr(u"ShowDegasConditions"), v, 1);
    m_showDegasConditions = v != 0;
    s.ReadInt(kPrivate, CStr(u"WarnIfNoShield"), v, 1);
    m_warnIfNoShield = v != 0;
    s.ReadInt(kPrivate, CStr(u"AlwaysOpenEditView"), v, 0);
    m_alwaysOpenEditView = v != 0;
    for (int32_t c : kOwnSettingsOrder) LoadLocation(c, false);
    for (int32_t c : kSharedSettingsOrder) LoadLocation(c, true);
    // Reads an output destination and accepts only 0, 1 and 2 after the cut to 16 bits. A stored 3
    // gives 0, and -1 becomes 65535 and also gives 0. The default applies only to a missing entry,
    // so a bad ExportDest ends as 0 and not as 2.
    auto dest = [&](const char16_t* key, int32_t def) {
        int32_t d = 0;
        s.ReadInt(kPrivate, CStr(key), d, def);
        uint16_t code = static_cast<uint16_t>(d);
        return code <= 2 ? code : uint16_t{0};
    };
    m_reportDest = dest(u"ReportDest", 0);
    m_listDest = dest(u"ListDest", 0);
    m_printDest = dest(u"PrintDest", 0);
    m_exportDest = dest(u"ExportDest", 2);
}

void CFileSubsystem::SaveLocation(int32_t category) {
    auto it = m_directories.find(category);
    if (it == m_directories.end() || !it->second || !m_host) return;
    const CFileSelectorInfo& loc = *it->second;
    CProfileFile& s = m_host->GetSettings();
    // The cast makes a negative value come out as a large positive number, -1 as "4294967295";
    // LeadingInt restores the sign when it is read.
    s.WriteString(loc.m_key, CStr(u"Status"), Decimal(static_cast<uint32_t>(loc.m_status)));
    s.WriteString(loc.m_key, CStr(u"SortColumn"), Decimal(static_cast<uint32_t>(loc.m_sortColumn)));
    s.WriteString(loc.m_key, CStr(u"SortAscending"),
                  Decimal(static_cast<uint32_t>(loc.m_sortAscending)));
    // Only the folder is stored. The pattern in m_spec comes from the table again at the next
    // start.
    s.WriteString(loc.m_key, CStr(u"Directory"), loc.m_spec.GetFolder());
}

// Without the m_initialised test, an object destroyed before BuildDirectoryTable had run would
// overwrite the stored settings with values that were never loaded.
void CFileSubsystem::SaveUserSettings() {
    if (!m_host || !m_initialised) return;
    SaveAccessSettings();
    CProfileFile& s = m_host->GetSettings();
    s.WriteInt(kPrivate, CStr(u"ShowDegasConditions"), m_showDegasConditions ? 1 : 0);
    s.WriteInt(kPrivate, CStr(u"WarnIfNoShield"), m_warnIfNoShield ? 1 : 0);
    s.WriteInt(kPrivate, CStr(u"AlwaysOpenEditView"), m_alwaysOpenEditView ? 1 : 0);
    for (int32_t c : kOwnSettingsOrder) SaveLocation(c);
    for (int32_t c : kSharedSettingsOrder) SaveLocation(c);
    s.WriteInt(kPrivate, CStr(u"ReportDest"), m_reportDest);
    s.WriteInt(kPrivate, CStr(u"PrintDest"), m_printDest);
    s.WriteInt(kPrivate, CStr(u"ListDest"), m_listDest);
    s.WriteInt(kPrivate, CStr(u"ExportDest"), m_exportDest);
}

// Collects all documents from the host first and registers them afterwards. Returns false without
// a host, without a first document, or at the first document that is not open; documents
// registered before that point remain in use.
bool CFileSubsystem::LoadDefaultDocuments() {
    if (!m_host) return false;
    CFileSpec fileSpec(m_host->GetDefaultSampleSpec());
    // The application hands over new documents: they are owned here from the start (one that
    // comes twice is taken once), and whatever is not registered is deleted on every way out.
    std::vector<CCoordSubset*> work;
    std::map<CCoordSubset*, std::unique_ptr<CCoordSubset>> owned;
    auto take = [&](CCoordSubset* doc) {
        if (!doc || owned.count(doc)) return;
        owned[doc].reset(doc);
        // A document whose file is missing is created with an empty file spec, before the loop
        // below asks whether it is open.
        if (!doc->GetFileSpec().FileExists()) doc->Create(CFileSpec());
        work.push_back(doc);
    };
    CCoordSubset* first = m_host->CreateDefaultDocument(*m_fileManager, fileSpec, kAccessExclusive);
    if (!first) return false;
    // The first document is the general default, which GetDefaultDocument returns for id 0 and for
    // ids that are not registered.
    m_generalDefault = first;
    take(first);
    while (CCoordSubset* next =
               m_host->CreateNextDefaultDocument(*m_fileManager, fileSpec, kAccessExclusive))
        take(next);
    for (CCoordSubset* doc : work) {
        // A registered document has been moved out of `owned`, leaving a null owner there. So
        // m_generalDefault is cleared only when `owned` still holds that document and is about to
        // delete it.
        if (!doc->IsOpen()) {
            // This one and the later ones go (with `owned`); the registered ones stay.
            for (const auto& [d, owner] : owned)
                if (owner && d == m_generalDefault) m_generalDefault = nullptr;
            return false;
        }
        uint16_t id = doc->GetSubsetId();
        m_fileManager->SetDefaultFile(doc->GetFileSpec(), id);
        auto& slot = m_defaultDocuments[id];
        if (slot.get() != doc) {
            // If two documents share an id, the later one replaces the earlier. The general
            // default must be switched before the move below, which deletes the document it may
            // point to.
            if (slot.get() == m_generalDefault) m_generalDefault = doc;
            auto mine = owned.find(doc);
            slot = std::move(mine->second);
        }
    }
    return true;
}

// An unknown category yields the common empty record, so changes made to it are lost. Use
// HasDirectoryInfo first where the difference matters.
CFileSelectorInfo& CFileSubsystem::GetDirectoryInfo(int32_t category) {
    auto it = m_directories.find(category);
    if (it == m_directories.end() || !it->second) return EmptyLocation();
    return *it->second;
}

bool CFileSubsystem::HasDirectoryInfo(int32_t category) const {
    return m_directories.count(category) > 0;
}

// Maps a file type to a category of kDirectoryRows: type 24 gives 10, whose row has the pattern
// "*.REP" and the subfolder "data". The result 0 has no record, so GetDirectoryInfo answers it
// with the empty one.
int32_t CFileSubsystem::CategoryOfType(int32_t t) {
    switch (t) {
        case 1:
            return 1;
        case 2:
            return 2;
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 11:
        case 12:
        case 41:
            return 7;
        case 13:
        case 24:
        case 25:
        case 26:
        case 27:
        case 28:
            return 10;
        case 15:
        case 16:
        case 17:
        case 20:
        case 21:
        case 22:
            return 3;
        case 31:
        case 32:
            return 16;
        case 47:
            return 11;
        case 51:
        case 52:
        case 53:
        case 54:
        case 55:
            return 18;
        default:
            return 0;
    }
}

CFileSelectorInfo& CFileSubsystem::GetDirectoryInfoForType(int32_t fileType) {
    return GetDirectoryInfo(CategoryOfType(fileType));
}

// Takes a code, not a file type: the code is first looked up in CFileTypeData, and the type found
// there selects the category.
CFileSelectorInfo& CFileSubsystem::GetTypeDirectoryInfo(int32_t kind) {
    CFileTypeData types;
    return GetDirectoryInfoForType(types.FindByCode(kind).type);
}

CStr CFileSubsystem::GetTypeDirectory(int32_t kind) {
    return GetTypeDirectoryInfo(kind).GetBrowseLocation();
}

// Falls back to the general default, so a non-null result does not prove that the id is
// registered. It is null if no default document has been loaded. The document stays owned by this
// object.
CCoordSubset* CFileSubsystem::GetDefaultDocument(uint16_t id) const {
    if (id != 0) {
        auto it = m_defaultDocuments.find(id);
        if (it != m_defaultDocuments.end()) return it->second.get();
    }
    return m_generalDefault;
}

// Returns 0 if no registered document has this path. Passing that 0 on to GetDefaultDocument
// selects the general default.
uint16_t CFileSubsystem::FindDefaultDocumentId(const CFileSpec& fileSpec) const {
    for (const auto& [id, doc] : m_defaultDocuments)
        if (doc && doc->GetFileSpec().IsEqual(fileSpec)) return id;
    return 0;
}

// Prefers the family attribute and uses the origin family only when the first is empty. The result
// is empty if there is no default document.
CStr CFileSubsystem::GetDefaultFamily(uint16_t id) {
    CCoordSubset* doc = GetDefaultDocument(id);
    if (!doc) return CStr();
    CFileSpec fileSpec = doc->GetFileSpec();
    CStr family = m_fileManager->GetCachedAttribute(fileSpec, kAttrFamily);
    return family.IsEmpty() ? m_fileManager->GetCachedAttribute(fileSpec, kAttrOriginFamily)
                            : family;
}

// The list is passed by reference so that a refusal leaves it with the caller. On success the
// caller's pointer becomes null. An id that is already taken keeps its first list.
bool CFileSubsystem::RegisterReportList(uint16_t id,
                                        std::unique_ptr<CFileSubsystemReportList>& list) {
    if (!list || m_reportLists.count(id)) return false;
    m_reportLists[id] = std::move(list);
    return true;
}

CFileSubsystemReportList* CFileSubsystem::GetReportList(uint16_t id) const {
    auto it = m_reportLists.find(id);
    return it == m_reportLists.end() ? nullptr : it->second.get();
}

// Read from the settings on each call, with no member holding a copy. Only a stored 1 counts as
// on.
bool CFileSubsystem::IsShowSplashSet() {
    if (!m_host) return false;
    int32_t v = 0;
    m_host->GetSettings().ReadInt(kPrivate, CStr(u"ShowSplash"), v, 0);
    return v == 1;
}

// The handlers capture `this`, so the host must not call them after this object is gone. The four
// user type and restriction commands share one handler, which tells them apart by number.
void CFileSubsystem::RegisterMenuHandlers() {
    if (!m_host) return;
    for (uint16_t c : {1092, 1093, 1094, 1095, 1096, 1183, 1184, 1102})
        m_host->BindMenuCheck(c, [this, c]() { return IsMenuChecked(c); });
    auto user = [this](uint16_t c) { return OnUserTypeCommand(c); };
    m_host->BindMenuCommand(1092, user);
    m_host->BindMenuCommand(1093, user);
    m_host->BindMenuCommand(1096, [this](uint16_t c) { return OnShowSplashCommand(c); });
    m_host->BindMenuCommand(1094, user);
    m_host->BindMenuCommand(1095, user);
    m_host->BindMenuCommand(1183, [this](uint16_t c) { return OnShowDegasConditionsCommand(c); });
    m_host->BindMenuCommand(1184, [this](uint16_t c) { return OnWarnIfNoShieldCommand(c); });
    m_host->BindMenuCommand(1102, [this](uint16_t c) { return OnAlwaysOpenEditViewCommand(c); });
}

bool CFileSubsystem::IsMenuChecked(uint16_t command) {
    // Asking for a check mark also passes the current restriction to the host, so a change made by
    // a command takes effect there at the next menu query.
    if (m_host) m_host->ApplyRestrictedMode(m_restricted != 0);
    switch (command) {
        // Of 1093, 1094 and 1095 exactly one is checked at a time, whereas 1092 shows the user
        // type regardless of the restriction.
        case 1092:
            return m_userType == 1;
        case 1093:
            return m_restricted != 0;
        case 1094:
            return !m_restricted && m_userType != 1;
        case 1095:
            return !m_restricted && m_userType == 1;
        case 1096:
            return IsShowSplashSet();
        case 1183:
            return m_showDegasConditions != 0;
        case 1184:
            return m_warnIfNoShield != 0;
        case 1102:
            return m_alwaysOpenEditView != 0;
        default:
            return false;
    }
}

// First decides whether a password is needed, then changes the state. Returns true even if the
// dialog is refused, in which case nothing changes.
bool CFileSubsystem::OnUserTypeCommand(uint16_t command) {
    int dialogMode = -1;  // none
    switch (command) {
        case 1092:
        case 1094:
        case 1095:
            // Mode 1 is asked for when a command is used while restricted, mode 0 when the
            // restriction is switched on. 1093 needs no dialog if the restriction already holds.
            if (m_restricted) dialogMode = 1;
            break;
        case 1093:
            if (!m_restricted) dialogMode = 0;
            break;
        default:
            break;
    }
    // Without a host the dialog cannot run, and the command is refused in the same way as after a
    // failed dialog.
    if (dialogMode >= 0 && !(m_host && m_host->RunPasswordDialog(dialogMode))) return true;
    switch (command) {
        case 1092:
            // Only switches the type; m_restricted keeps its value, unlike with the other three
            // commands.
            m_userType = m_userType == 1 ? 0 : 1;
            break;
        case 1093:
            m_userType = 0;
            m_restricted = 1;
            break;
        case 1094:
            m_userType = 0;
            m_restricted = 0;
            break;
        // Reached by 1095, the remaining command bound to this handler.
        default:
            m_userType = 1;
            m_restricted = 0;
            break;
    }
    SaveAccessSettings();
    return true;
}

// Flips the stored value itself. A stored 2 counts as off and so becomes 1.
bool CFileSubsystem::OnShowSplashCommand(uint16_t) {
    if (!m_host) return true;
    bool on = IsShowSplashSet();
    m_host->GetSettings().WriteInt(kPrivate, CStr(u"ShowSplash"), on ? 0 : 1);
    return true;
}

// The member is flipped first and then written, so without a host the change still holds for this
// session.
bool CFileSubsystem::OnShowDegasConditionsCommand(uint16_t) {
    m_showDegasConditions = !m_showDegasConditions;
    if (m_host)
        m_host->GetSettings().WriteInt(kPrivate, CStr(u"ShowDegasConditions"),
                                       m_showDegasConditions);
    return true;
}

bool CFileSubsystem::OnWarnIfNoShieldCommand(uint16_t) {
    m_warnIfNoShield = !m_warnIfNoShield;
    if (m_host) m_host->GetSettings().WriteInt(kPrivate, CStr(u"WarnIfNoShield"), m_warnIfNoShield);
    return true;
}

bool CFileSubsystem::OnAlwaysOpenEditViewCommand(uint16_t) {
    m_alwaysOpenEditView = !m_alwaysOpenEditView;
    if (m_host)
        m_host->GetSettings().WriteInt(kPrivate, CStr(u"AlwaysOpenEditView"), m_alwaysOpenEditView);
    return true;
}

// Looks up the file's cached family among the manager's filters. Unlike GetDefaultFamily it does
// not fall back to the origin family, and it returns false when no subsystem exists.
bool IsFileOfFamilyKind(const CFileSpec& fileSpec, int32_t kind) {
    CFileSubsystem* files = GetFileSubsystem();
    if (!files) return false;
    CFileManager& manager = files->GetFileManager();
    CStr family = manager.GetCachedAttribute(fileSpec, kAttrFamily);
    // Text and kind must match in the same filter, so the search goes on past a filter with the
    // right text but another kind.
    for (const auto& f : manager.GetFamilyFilters())
        if ((f.m_text.Text() == family.Text() || f.m_text == family) && f.m_kind == kind)
            return true;
    return false;
}
