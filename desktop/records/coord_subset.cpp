/*
 * Connects document subsets to the files that store them. Subsets form a tree through m_parent and
 * m_children; file, access mode and options are looked up at the root, so a child works on its
 * root's file. A document gets its file in the constructor, but loading, saving and answering hub
 * requests do nothing until Initialize or Attach has run Bind, which sets m_open. CreateFile and
 * SaveAs can move a document to another file, while Open reads another file's content and stays on
 * its own. Free functions choose a document kind by a file's subset ids.
 */
#include "desktop/records/coord_subset.h"

#include "desktop/core/registry_clash.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/records/file_type.h"
#include "desktop/records/records_log.h"

namespace {

std::function<bool()> g_mainFrameCheck;
std::function<void*(CCoordSubset&)> g_editorOpener;
// Not owned. Whoever sets it must set null or another manager before this one dies, since the
// functions below test it for null and nothing more.
CFileManager* g_programFileManager = nullptr;

struct SDocType {
    SubsetDocFactory factory;
    int32_t rank;
};
// A local static is built on first use, so kinds can be registered from static initialisers of
// other source files in whatever order those run.
std::map<uint16_t, SDocType>& DocTypes() {
    static std::map<uint16_t, SDocType> types;
    return types;
}

bool IsEditableMode(int32_t mode) {
    return mode == kAccessExclusive || mode == kAccessEditShared || mode == kAccessEdit;
}

// Gives the document options of its own, so a change to them does not reach the shared set. A null
// pointer yields default options, never a null result.
CSubsetOptionsPtr CopyOf(const CSubsetOptionsPtr& options) {
    return std::make_shared<CSubsetOptions>(options ? *options : CSubsetOptions());
}

}  // namespace

void SetProgramFileManager(CFileManager* manager) {
    g_programFileManager = manager;
}
CFileManager* GetProgramFileManager() {
    return g_programFileManager;
}

void CCoordSubset::SetMainFrameCheck(std::function<bool()> check) {
    g_mainFrameCheck = std::move(check);
}
void CCoordSubset::SetEditorOpener(std::function<void*(CCoordSubset&)> opener) {
    g_editorOpener = std::move(opener);
}

// A child takes the parent's hub and enters itself in m_children; the parent does not own it. A
// null parent gives a root without a hub.
CCoordSubset::CCoordSubset(CCoordSubset* parent)
    : CFileMMI(parent ? parent->GetHub() : nullptr), m_parent(parent) {
    if (m_parent) m_parent->m_children.insert(this);
}

CCoordSubset::CCoordSubset(Hub* hub, SOnHub) : CFileMMI(hub) {}

CCoordSubset::CCoordSubset(Hub* hub, const CFileSpec& fileSpec, int32_t mode, bool useCache)
    : CFileMMI(hub), m_spec(fileSpec) {
    CFileManager* manager = Manager();
    // If the hub is not a CFileManager the document stays without a file, and Bind will then not
    // open it.
    if (!manager) return;
    m_file = manager->GetFile(this, fileSpec, mode, useCache);
    if (m_file && fileSpec.FileExists()) {
        // Files of older versions may lack the family attributes: the folder's cache or the
        // file's own family fills them.
        if (m_file->GetAttribute(kAttrFamily).IsEmpty())
            m_file->SetAttribute(kAttrFamily, manager->GetCachedAttribute(fileSpec, kAttrFamily));
        if (m_file->GetAttribute(kAttrOriginFamily).IsEmpty()) {
            CStr origin = manager->GetCachedAttribute(fileSpec, kAttrOriginFamily);
            // The family was filled just above, so it can serve here. With both attributes empty,
            // a cached family "6573" and no cached origin, the two end up as "6573".
            if (origin.IsEmpty()) origin = m_file->GetAttribute(kAttrFamily);
            m_file->SetAttribute(kAttrOriginFamily, origin);
        }
    }
    if (m_file) LoadOptionFlags();
}

CCoordSubset::~CCoordSubset() {
    if (m_parent) m_parent->m_children.erase(this);
    // Children outlive the parent. With m_parent cleared they become their own roots, and their
    // destructors do not reach into this object's m_children.
    for (CCoordSubset* child : m_children) child->m_parent = nullptr;
    // The manager is told before m_file is cleared, while the document is still whole.
    if (CFileManager* manager = Manager()) manager->ReleaseMember(this);
    m_file = nullptr;
    m_optionFlags.reset();
    m_fileTypes.clear();
    m_children.clear();
}

CFileManager* CCoordSubset::Manager() const {
    return dynamic_cast<CFileManager*>(m_hub);
}

// Marks the document open if it has both a file and a hub; otherwise m_open stays as it was.
// Initialize also reopens and reads the file, Attach leaves the content in memory alone. The
// constructors here do not call it, so one of the two must follow construction.
void CCoordSubset::Bind(bool reopenAndRead) {
    CSubsetFile* file = GetRootFile();
    if (file && m_hub) {
        m_open = 1;
        if (reopenAndRead) file->Reopen();
        // The own key is made from subset id and path, so it differs from the file key.
        // OnHubRequest answers data requests under this key and access requests under the file
        // key.
        m_ownKey =
            m_hub->Attach(this, GetSubsetId(), file->GetFileSpec().GetFullPath(), kAccessDocument);
        OnFileAttached(file);
        if (reopenAndRead) ReadFrom(file);
    }
    // Cleared first so that a second Bind does not keep old entries. The types are registered even
    // when there is no file.
    m_fileTypes.clear();
    RegisterFileTypes();
}

void CCoordSubset::Initialize() {
    Bind(true);
}
void CCoordSubset::Attach() {
    Bind(false);
}

CCoordSubset* CCoordSubset::GetRoot() {
    CCoordSubset* s = this;
    while (s->m_parent) s = s->m_parent;
    return s;
}

const CCoordSubset* CCoordSubset::GetRoot() const {
    const CCoordSubset* s = this;
    while (s->m_parent) s = s->m_parent;
    return s;
}

CSubsetFile* CCoordSubset::GetRootFile() const {
    return GetRoot()->m_file;
}

SHubKey CCoordSubset::GetFileKey() const {
    CSubsetFile* file = GetRootFile();
    return file ? file->GetFileKey() : SHubKey{};
}

CFileSpec CCoordSubset::GetFileSpec() const {
    CSubsetFile* file = GetRootFile();
    return file ? file->GetFileSpec() : m_spec;
}

// The mode is the one the hub holds for the root under the file's key; a child has none of its
// own. 0 means no file or no hub.
int32_t CCoordSubset::GetAccessMode() const {
    const CCoordSubset* root = GetRoot();
    if (!root->m_file || !root->m_hub) return 0;
    return root->m_hub->GetMode(root, root->m_file->GetFileKey());
}

int32_t CCoordSubset::GetFileError() const {
    CSubsetFile* file = GetRootFile();
    return file ? file->GetLastError() : 0;
}

CStr CCoordSubset::GetFileFamily() const {
    CSubsetFile* file = GetRootFile();
    if (!file) return CStr();
    CStr family = file->GetAttribute(kAttrFamily);
    return family.IsEmpty() ? file->GetAttribute(kAttrOriginFamily) : family;
}

// The reference points into the root's current copy, which SetOptionFlags and LoadOptionFlags
// replace, so do not keep it across those calls.
const CSubsetOptions& CCoordSubset::GetOptionFlags() const {
    static const CSubsetOptions empty;
    const CCoordSubset* root = GetRoot();
    return root->m_optionFlags ? *root->m_optionFlags : empty;
}

bool CCoordSubset::IsEditable() const {
    return IsEditableMode(GetAccessMode());
}

int32_t CCoordSubset::OnHubRequest(const SHubKey& key, CBaseRequest& request) {
    if (!m_open) return kHubNotConcerned;
    SHubKey fileKey = GetFileKey();
    // GetFileKey returns an empty key when there is no file; without the first test an empty
    // request key would match it.
    if (!fileKey.IsEmpty() && key == fileKey) {
        if (request.m_kind != 0) return kHubNotConcerned;
        if (request.m_parameter == kAccessSharedRead) return kHubAccept;
        // Another exclusive use is refused just when this document itself holds the file
        // exclusively.
        if (request.m_parameter == kAccessExclusive)
            return GetAccessMode() == kAccessExclusive ? kHubRefuse : kHubAccept;
        return kHubNotConcerned;
    }
    int32_t mode = GetAccessMode();
    if (key == m_ownKey && request.m_kind == 1 &&
        (mode == kAccessExclusive || mode == kAccessEditShared)) {
        // A request of kind 1 must carry a stream and tag 1. The subset writes itself into that
        // stream, and a result of 0 from Write becomes a refusal.
        auto* data = dynamic_cast<CDataRequest*>(&request);
        if (request.m_tag != 1 || !data) return kHubRefuse;
        return Write(data->GetStream()) != 0 ? kHubAccept : kHubRefuse;
    }
    return kHubNotConcerned;
}

// Leaves the subset usable whatever happens: when nothing could be read it holds its defaults, and
// m_damaged records whether they stand in for content that is still in the file.
uint16_t CCoordSubset::ReadFrom(CSubsetFile* file) {
    uint16_t result = file->ReadSubset(this, true);
    if (result == 0) {
        SetDefaults();
        // A subset the file does not hold yet is a new one; anything else is damage.
        int32_t error = file->GetLastReadError();
        // A hub refusal says nothing about the file's content, so it does not count as damage.
        // While the flag is set, SaveToFile refuses to write the root file.
        m_damaged = error != 0 && error != kFileErrNoBlock && error != kFileErrHubRefused;
    } else {
        m_damaged = false;
    }
    return result;
}

uint16_t CCoordSubset::LoadFromFile(CSubsetFile* file) {
    if (!m_open || !file) return 0;
    return ReadFrom(file);
}

uint16_t CCoordSubset::SaveToFile(CSubsetFile* file) {
    if (!m_open || !file) return 0;
    // The guard covers the document's own file alone; writing to a different file goes ahead, as
    // it cannot overwrite the damaged content.
    if (m_damaged && file == GetRootFile()) {
        // Writing the defaults would destroy what may still be recovered from the file.
        RecordsLog::ShowFileError(kFileErrDamaged, file->GetFileSpec().GetFullPath());
        return 0;
    }
    return file->WriteSubset(this);
}

// Reads content from another file without moving the document there: m_file and m_spec stay, so a
// later save goes to the old file. An empty spec or the document's own path simply reads the own
// file again.
uint16_t CCoordSubset::Open(const CFileSpec& fileSpec, int32_t mode) {
    if (!m_open) return 0;
    CSubsetFile* root = GetRootFile();
    if (fileSpec.IsEmpty() || (root && fileSpec.IsEqual(root->GetFileSpec())))
        return LoadFromFile(root) != 0 ? 1 : 0;
    CFileManager* manager = Manager();
    if (!manager) return 0;
    CSubsetFile* other = manager->OpenFile(this, fileSpec, mode, false, kOpenReadOnly);
    if (!other) return 0;
    // Both values are taken before the load and put back after it, so the root file keeps its
    // families whatever the load does to them. Values that were empty are not put back.
    CStr family = root ? root->GetAttribute(kAttrFamily) : CStr();
    CStr origin = root ? root->GetAttribute(kAttrOriginFamily) : CStr();
    uint16_t ok = LoadFromFile(other);
    if (root && !family.IsEmpty()) root->SetAttribute(kAttrFamily, family);
    if (root && !origin.IsEmpty()) root->SetAttribute(kAttrOriginFamily, origin);
    manager->CloseFile(this, other);
    return ok != 0 ? 1 : 0;
}

// Moves the document to the new file but writes no subset itself; the caller still has to save.
uint16_t CCoordSubset::SaveAs(const CFileSpec& fileSpec, int32_t mode) {
    if (!m_open) return 0;
    CFileManager* manager = Manager();
    if (!manager) return 0;
    CSubsetFile* file = manager->GetFile(this, fileSpec, mode, true);
    if (!file) return 0;
    // The new file is obtained before the old one is closed, so a failure above leaves the
    // document on its old file. The manager may return the same file, which must then stay open.
    if (m_file && m_file != file) manager->CloseFile(this, m_file);
    m_file = file;
    m_spec = fileSpec;
    return 1;
}

namespace {

// Opening a file whose origin family is empty fills it from the file's family. A file written
// with a family and no origin gets it as it is written, so that opening and saving what was
// written changes no attribute.
void SettleOriginFamily(CSubsetFile* file) {
    if (!file || !file->GetAttribute(kAttrOriginFamily).IsEmpty()) return;
    const CStr family = file->GetAttribute(kAttrFamily);
    if (family.IsEmpty()) return;
    file->SetAttribute(kAttrOriginFamily, family);
    // The callers have already written the subset and write nothing after this, so the attribute
    // needs its own commit.
    file->Commit();
}

}  // namespace

// Writes the subset to a file. For an empty spec or the own path it saves in place. For another
// path it writes there, after which a child or a default document returns to its old file and any
// other root moves to the new one.
uint16_t CCoordSubset::CreateFile(const CFileSpec& fileSpec, bool clear) {
    if (!m_open) return 0;
    CSubsetFile* root = GetRootFile();
    CFileManager* manager = Manager();
    if (!fileSpec.IsEmpty() && !(root && fileSpec.IsEqual(root->GetFileSpec()))) {
        if (!manager) return 0;
        CSubsetFile* file = manager->GetFile(this, fileSpec, kAccessExclusive, true);
        if (!file) return 0;
        CCoordSubset* parent = m_parent;
        // With the parent detached, GetRootFile looks at this subset's own m_file while it is
        // written. There must be no return before m_parent is put back below, or the child would
        // be lost to its tree.
        m_parent = nullptr;
        // Clearing spares the subsets with ids below kSubsetAttributes.
        if (clear) {
            for (uint16_t id : file->GetSubsetIds())
                if (id >= kSubsetAttributes) file->DeleteSubset(id);
        }
        if (!parent && root && root != file) {
            // A copy is still the record its file was first written as: the origin family goes
            // with it (records that name themselves write it with their other attributes).
            CStr origin = root->GetAttribute(kAttrOriginFamily);
            // If the old file has family "6573" and no origin, the new file gets origin "6573".
            // SettleOriginFamily below acts only if the origin is still empty after the write.
            if (origin.IsEmpty()) origin = root->GetAttribute(kAttrFamily);
            if (!origin.IsEmpty()) file->SetAttribute(kAttrOriginFamily, origin);
        }
        uint16_t written = SaveToFile(file);
        if (written != 0 && !parent) SettleOriginFamily(file);
        m_parent = parent;
        if (m_parent || IsDefaultDocument()) {
            manager->CloseFile(this, file);
            return written != 0 ? 1 : 0;
        }
        // Must be read before m_file changes, because GetAccessMode asks about the current file.
        int32_t oldMode = m_file ? GetAccessMode() : kAccessExclusive;
        if (m_file && m_file != file) manager->CloseFile(this, m_file);
        m_file = file;
        // The new file was requested exclusively; here it gets the mode the old one had. After
        // kAccessEditShared the mode is left as requested.
        if (oldMode != kAccessEditShared) manager->SetMode(this, file->GetFileKey(), oldMode);
        m_spec = fileSpec;
        return written != 0 ? 1 : 0;
    }
    int32_t mode = GetAccessMode();
    if (mode == kAccessExclusive || mode == kAccessEdit) {
        // Flush acts in exclusive mode alone, so under kAccessEdit this does nothing and the save
        // follows directly.
        Flush();
        const uint16_t written = SaveToFile(root);
        if (written != 0 && !m_parent) SettleOriginFamily(root);
        return written;
    }
    return 0;
}

uint16_t CCoordSubset::Flush() {
    CSubsetFile* file = GetRootFile();
    if (!m_open || GetAccessMode() != kAccessExclusive || !file || file->IsReadOnly()) return 0;
    return file->Flush() ? 1 : 0;
}

// Concerns documents that failed to open; an open one returns 0 without a message. The manager's
// error comes first, since a failed open may leave no file to ask, and m_spec then supplies the
// path.
int32_t CCoordSubset::ReportFileError() {
    if (m_open) return 0;
    CFileManager* manager = Manager();
    int32_t code = manager ? manager->GetLastError() : 0;
    if (code == 0) code = GetFileError();
    CSubsetFile* file = GetRootFile();
    CFileSpec fileSpec = file ? file->GetFileSpec() : m_spec;
    return RecordsLog::ShowFileError(code, fileSpec.GetFullPath());
}

void* CCoordSubset::OpenEditor() {
    if (!IsEditable() || !g_editorOpener) return nullptr;
    return g_editorOpener(*this);
}

// Searches depth first and does not test this subset itself. If several descendants share the id,
// the order of m_children decides which is found.
CCoordSubset* CCoordSubset::FindChild(uint16_t id) const {
    for (CCoordSubset* child : m_children) {
        if (child->GetSubsetId() == id) return child;
        if (CCoordSubset* found = child->FindChild(id)) return found;
    }
    return nullptr;
}

bool CCoordSubset::IsDefaultDocument() const {
    CFileSubsystem* files = GetFileSubsystem();
    if (!files) return false;
    CCoordSubset* def = files->GetDefaultDocument(GetSubsetId());
    // Compares file specs, not pointers, so a second document on the default document's file
    // counts as well.
    return def && def->GetFileSpec().IsEqual(GetFileSpec());
}

bool CCoordSubset::IsCompatibleType(uint16_t id) const {
    uint16_t own = GetSubsetId();
    // For example, a subset of kind 300 accepts 338, but one of kind 338 does not accept 300.
    if (id == own) return true;
    // One-way partners: a kind accepts its partner's subsets, not the other way round.
    static const std::pair<uint16_t, uint16_t> kPartners[] = {
        {300, 338}, {501, 341}, {625, 635}, {901, 900}};
    for (const auto& [mine, partner] : kPartners)
        if (own == mine && id == partner) return true;
    return false;
}

// Compares extensions only. When a main frame check is set and fails, no type matches; without a
// check the types are tested directly.
bool CCoordSubset::HasFileType(const CFileSpec& fileSpec) const {
    if (g_mainFrameCheck && !g_mainFrameCheck()) return false;
    CFileTypeData types;
    for (const auto& [type, pattern] : m_fileTypes) {
        CFileSpec p(CStr(types.FindByType(type).pattern));
        if (p.HasSameExtension(fileSpec)) return true;
    }
    return false;
}

// An unknown family leaves the present options in place. Call it on the root, since GetOptionFlags
// reads the root's copy.
void CCoordSubset::SetOptionFlags(const CStr& familyName) {
    if (HasSubsetOptions(familyName)) m_optionFlags = CopyOf(FindSubsetOptions(familyName));
}

// Chooses the options from the origin family if the manager's family 0 is a platform family and
// the file has that attribute, otherwise from the file's family, and from the current options if
// it has neither. A family without options of its own ends the search and changes nothing.
void CCoordSubset::LoadOptionFlags() {
    if (m_parent) return;
    CFileManager* manager = Manager();
    CSubsetFile* file = m_file;
    if (manager && manager->IsPlatformFamily(0) && file &&
        file->HasAttribute(SFileAttrFilter(kAttrOriginFamily, CStr()))) {
        CStr name = file->GetAttribute(kAttrOriginFamily);
        if (!HasSubsetOptions(name)) return;
        m_optionFlags = CopyOf(FindSubsetOptions(name));
        return;
    }
    if (!file || !file->HasAttribute(SFileAttrFilter(kAttrFamily, CStr()))) {
        m_optionFlags = CopyOf(GetCurrentSubsetOptions());
        return;
    }
    CStr name = file->GetAttribute(kAttrFamily);
    if (!HasSubsetOptions(name)) return;
    // A family that has options but is not accepted by the manager gets those of the manager's
    // family 0.
    if (manager && !manager->IsAcceptedFamily(name)) name = manager->GetFamilyName(0);
    m_optionFlags = CopyOf(FindSubsetOptions(name));
}

// ---- document types ----

void RegisterSubsetDocType(uint16_t id, SubsetDocFactory factory, int32_t rank) {
    RegisterOnce(DocTypes(), "document kind", id, SDocType{std::move(factory), rank},
                 [](const SDocType& a, const SDocType& b) {
                     return a.rank == b.rank && SameRegisteredFunction(a.factory, b.factory);
                 });
}

void ClearSubsetDocTypes() {
    DocTypes().clear();
}

CCoordSubset* OpenSubsetDocument(const CFileSpec& fileSpec, int32_t value, bool flag) {
    CFileManager* manager = g_programFileManager;
    if (!manager) return nullptr;
    CSubsetFile* file = manager->OpenFile(nullptr, fileSpec, kAccessDocument, true, kOpenReadOnly);
    if (!file) {
        // Only this open's failure counts: the manager keeps its last error across successes.
        if (manager->GetLastError() == kFileErrReadOnly)
            RecordsLog::PostNoteOnce(CStr(LoadFormat(1398) % fileSpec.GetFullPath().ToWide()));
        return nullptr;
    }
    // The ids are copied because the file must not be used after CloseFile. It was opened just to
    // learn them; the factory opens the document's file itself.
    std::set<uint16_t> ids = file->GetSubsetIds();
    manager->CloseFile(nullptr, file);
    int32_t rank4 = -1, rank3 = -1, best = -1, bestRank = -1;
    for (const auto& [id, type] : DocTypes()) {
        if (!ids.count(id)) continue;
        if (type.rank == 4) {
            rank4 = id;
        } else if (type.rank == 3) {
            // Rank 4 wins over rank 3, and rank 3 over every other rank, even a higher one.
            rank3 = id;
        } else if (type.rank >= bestRank) {
            bestRank = type.rank;
            best = id;
        }
    }
    int32_t chosen = rank4 >= 0 ? rank4 : rank3 >= 0 ? rank3 : best;
    if (chosen < 0) return nullptr;
    return CreateSubsetDocument(static_cast<uint16_t>(chosen), fileSpec, value, flag);
}

CCoordSubset* CreateSubsetDocument(uint16_t id, const CFileSpec& fileSpec, int32_t value,
                                   bool flag) {
    auto it = DocTypes().find(id);
    if (it == DocTypes().end()) return nullptr;
    CFileManager* manager = g_programFileManager;
    if (manager) {
        manager->OpenDefaultFile(id);
        // Options are selected before the factory runs, because a document whose file names no
        // family copies the current options while it is constructed.
        SelectSubsetOptions(manager->GetFamilyName(id));
    }
    CCoordSubset* doc = it->second.factory(fileSpec, value);
    if (!doc) return nullptr;
    // A file not yet on disk has no origin, so it takes the family name that the manager gives for
    // this kind.
    if (!fileSpec.FileExists() && doc->GetRootFile() && manager)
        doc->GetRootFile()->SetAttribute(kAttrOriginFamily, manager->GetFamilyName(id));
    // The document is returned even if it did not open, so callers must check IsOpen.
    if (!doc->IsOpen()) {
        if (fileSpec.DirectoryExists() && fileSpec.CanWrite(false)) {
            if (flag) doc->ReportFileError();
        } else {
            // A folder problem is shown whatever flag says: 2647 if the folder exists but cannot
            // be written, 2646 if it does not exist.
            unsigned message = fileSpec.DirectoryExists() ? 2647 : 2646;
            RecordsLog::ShowWarning(CStr(LoadFormat(message) % fileSpec.GetFullPath().ToWide()));
        }
    }
    return doc;
}
