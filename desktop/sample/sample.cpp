/*
 * Keeps a sample document together: its parts are separate subsets of one file, and the sample
 * builds, links, reads and saves them as a unit. The constructor makes the parts in a fixed order,
 * from registered factories or as raw bytes, then links them and lets the analysis conditions feed
 * the collected data; re-reading or copying parts repeats the linking. The base class settles
 * through hub requests who may open the file in which access mode, and keeps the sample state in a
 * file attribute. Saving runs inside a batch, so a part that fails leaves the file as it was.
 * Factories and the conditions reader live in process-wide registries and must be registered
 * before a sample is constructed to have an effect on it.
 */
#include "desktop/sample/sample.h"

#include <QString>
#include <algorithm>
#include <map>
#include <string>

#include "desktop/core/log.h"
#include "desktop/core/registry_clash.h"
#include "desktop/gas/adsorptive_data.h"
#include "desktop/gas/nist_refprop.h"
#include "desktop/records/file_attr.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/records/records_log.h"
#include "desktop/records/subset_file.h"
#include "desktop/sample/sample_id_control.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/sample_log.h"
#include "desktop/sample/sample_parts.h"
#include "desktop/sample/sample_tube.h"

namespace {

constexpr uint16_t kAttrDirty = 7;
constexpr uint16_t kAttrMethodName = 9;
constexpr unsigned kTextMethodOfDefault = 1833;
// The sample is in use: by a writer (while it was to be read) or at all (while it was to be
// written).
constexpr unsigned kTextInUseByWriter = 0x80C;
constexpr unsigned kTextInUse = 2064;
constexpr int32_t kFileTypeAlphaS = 9;
constexpr int kCompactPathLength = 54;
constexpr int32_t kFileTypeThickness = 10;

// A function-local static exists from its first use, whatever the order in which other source
// files initialise their globals. The list holds plain pointers and owns nothing: a listener has
// to be removed before it is destroyed.
std::vector<ISampleEventListener*>& SampleListeners() {
    static std::vector<ISampleEventListener*> listeners;
    return listeners;
}

// Keyed by subset id, and constructed on first use like the listener list.
std::map<uint16_t, SamplePartFactory>& PartFactories() {
    static std::map<uint16_t, SamplePartFactory> factories;
    return factories;
}

// States stand in the file attributes as decimal text; LeadingNumber is the way back.
CStr Decimal(uint16_t v) {
    return CStr::FromUtf8(std::to_string(v));
}

// The leading decimal digits of a text; 0 when there are none.
uint16_t LeadingNumber(const CStr& text) {
    // 32 bits leave room for one digit past the limit: v is at most 65535 before the step and at
    // most 655359 after it, so the test below sees the true value. "65535" gives 65535, "65536"
    // gives 0, "8 x" gives 8 and "x8" gives 0.
    uint32_t v = 0;
    for (char16_t c : text.Text()) {
        if (c < u'0' || c > u'9') break;
        v = v * 10 + static_cast<uint32_t>(c - u'0');
        if (v > 0xFFFF) return 0;
    }
    return static_cast<uint16_t>(v);
}

}  // namespace

// Returns the slot itself, so assigning to the result replaces the reader. The slot is empty until
// a reader is registered, and ApplyConditionsToCollectedData tests for that before it calls.
CollectedConditionsReader& ConditionsReader() {
    static CollectedConditionsReader reader;
    return reader;
}

// Factories are looked up while a sample is constructed: one registered later reaches only the
// samples built after it.
void RegisterSamplePartFactory(uint16_t id, SamplePartFactory factory) {
    RegisterOnce(PartFactories(), "sample part", id, std::move(factory),
                 [](const auto& a, const auto& b) { return SameRegisteredFunction(a, b); });
}

// Empties both registries. A sample constructed afterwards holds its parts as raw bytes, apart
// from the collected data, and its conditions no longer reach that data because there is no
// reader.
void ClearSamplePartFactories() {
    PartFactories().clear();
    ConditionsReader() = nullptr;
}

void RegisterCollectedConditionsReader(CollectedConditionsReader reader) {
    ConditionsReader() = std::move(reader);
}

// ---- raw parts ----

CRawSamplePart::CRawSamplePart(CCoordSubset* parent, uint16_t id) : CCoordSubset(parent), m_id(id) {
    // Virtual calls made from here resolve to this class's overrides; from the base's constructor
    // they could not.
    Initialize();
}

// Takes the rest of the stream as it stands, so that a part without a factory goes back to the
// file byte for byte. The first byte serves as the version. The members change only after the
// whole read has succeeded: an empty stream or a failed read answers 0 and leaves the earlier
// bytes in place.
uint16_t CRawSamplePart::Read(CInStream& in) {
    if (in.Remaining() == 0) return 0;
    std::vector<uint8_t> bytes;
    if (!in.GetBytes(bytes, in.Remaining())) return 0;
    m_bytes = std::move(bytes);
    m_version = m_bytes[0];
    return 1;
}

uint16_t CRawSamplePart::Write(COutStream& out) const {
    out.PutBytes(m_bytes.data(), m_bytes.size());
    return m_bytes.empty() ? 0 : 1;
}

uint16_t CRawSamplePart::SaveToFile(CSubsetFile* file) {
    // A part that holds no bytes has nothing to write, but a 0 from one part ends the save of the
    // whole sample. An open part with a file to go to therefore answers 1 without touching the
    // file.
    if (m_bytes.empty()) return IsOpen() && file ? 1 : 0;
    return CCoordSubset::SaveToFile(file);
}

int32_t CRawSamplePart::OnHubRequest(const SHubKey& key, CBaseRequest& request) {
    // Without bytes there is nothing to answer a request of kind 1 from, so the part stays out of
    // it; all other requests go to the base.
    if (m_bytes.empty() && IsOpen() && key == GetOwnKey() && request.m_kind == 1)
        return kHubNotConcerned;
    return CCoordSubset::OnHubRequest(key, request);
}

// ---- CSampleBase ----

CSampleBase::CSampleBase(Hub* hub, const CFileSpec& fileSpec, int32_t mode)
    : CCoordSubset(hub, fileSpec, mode, false) {
    m_fileResult.SetState(5);
    // The file manager asks the file's other holders before it attaches a member; a refusal
    // leaves the sample without its file.
    auto* manager = dynamic_cast<CFileManager*>(hub);
    if (GetRootFile() || !manager || manager->GetLastError() != kFileErrRefused) return;
    // State 2 marks the refusal and the code picks the text that ReportFileError shows: 2 gives
    // kTextInUseByWriter, 3 gives kTextInUse. A refusal in another mode keeps the result set above
    // and is reported by the base.
    if (mode == kAccessAnalysisSave || mode == kAccessWholeInPlace)
        m_fileResult.Set(2, 2);
    else if (mode == kAccessExclusive || mode == kAccessEdit)
        m_fileResult.Set(2, 3);
}

int32_t CSampleBase::ReportFileError() {
    if (m_fileResult.GetState() == 2 &&
        (m_fileResult.GetCode() == 2 || m_fileResult.GetCode() == 3)) {
        const unsigned message = m_fileResult.GetCode() == 2 ? kTextInUseByWriter : kTextInUse;
        CLogMessage().ShowWarning(CStr(LoadFormat(message) % GetFileSpec().GetFullPath().ToWide()));
        return 1;
    }
    return CCoordSubset::ReportFileError();
}

CSampleBase::~CSampleBase() {
    // A state change that was never saved leaves the file's state as it was.
    CSubsetFile* file = GetRootFile();
    // m_savedState is 0 unless SetSampleState has changed the attribute, and Create clears it
    // before it saves. A file that held "8" and was set to 4 without a save gets its "8" back
    // here.
    if (m_savedState != 0 && file && !GetParent())
        file->SetAttribute(kAttrState, Decimal(m_savedState));
}

void CSampleBase::TakeFileAttributes(CSubsetFile* file) {
    if (!file) return;
    m_state = LeadingNumber(file->GetAttribute(kAttrState));
    // LeadingNumber gives 0 for an absent, non-numeric or oversized attribute; a sample from such
    // a file starts as one without data, so m_state is not 0 after this.
    if (m_state == 0) m_state = kStateNoData;
}

// Nothing is taken from the stream: what the base record needs stands in the file's attributes.
// The answer is 1 even without a root file, in which case m_state stays as it is.
uint16_t CSampleBase::ReadData(CInStream&) {
    TakeFileAttributes(GetRootFile());
    return 1;
}

// The state in memory is reset in every access mode, the attributes only for a top-level sample
// with exclusive access. A reader that falls back to its defaults thus does not relabel the file.
void CSampleBase::SetDefaults() {
    m_state = kStateNoData;
    CSubsetFile* file = GetRootFile();
    // Only in memory: the attributes reach the file with the next save.
    if (file && !GetParent() && GetAccessMode() == kAccessExclusive) {
        file->SetAttribute(kAttrState, Decimal(m_state));
        file->SetAttribute(kAttrDescription, GetSampleDescription());
        file->SetAttribute(kAttrFormatVersion, CStr(u"V01.00"));
        file->SetAttribute(kAttrDocumentKind, CStr(u"Sample"));
        file->SetAttribute(kAttrMethodName, GetMethodText());
    }
}

// Description, version, kind and method go out each time, the state only where this holder decides
// it: with exclusive or edit access, or in the analysis save of a running sample. Otherwise the
// state attribute is left here as it stands.
void CSampleBase::WriteHeaderAttributes(CSubsetFile* file) {
    if (!file) return;
    const int32_t mode = GetAccessMode();
    if ((m_state == kStateRunning && mode == kAccessAnalysisSave) || mode == kAccessExclusive ||
        mode == kAccessEdit)
        file->SetAttribute(kAttrState, Decimal(m_state));
    file->SetAttribute(kAttrDescription, GetSampleDescription());
    file->SetAttribute(kAttrFormatVersion, CStr(u"V01.00"));
    file->SetAttribute(kAttrDocumentKind, CStr(u"Sample"));
    file->SetAttribute(kAttrMethodName, GetMethodText());
}

// m_state changes at once in every mode; what reaches the file depends on the access. Exclusive,
// edit and whole-in-place holders write the attribute and announce the change to the other
// members. An analysis save asks those members first, since one of them may hold the state. In the
// remaining modes the change stays in memory.
void CSampleBase::SetSampleState(uint16_t state) {
    m_state = state;
    const int32_t mode = GetAccessMode();
    CSubsetFile* file = GetRootFile();
    if (mode == kAccessExclusive || mode == kAccessEdit || mode == kAccessWholeInPlace) {
        if (file && !GetParent()) {
            // Only the first change records the file's earlier state, so a series of changes still
            // goes back to the value before all of them: after 8, 2, 1 the saved state is 8.
            if (m_savedState == 0) m_savedState = LeadingNumber(file->GetAttribute(kAttrState));
            file->SetAttribute(kAttrState, Decimal(state));
        }
        if (m_hub && file) {
            CodeRequest notice(1, kCodeStateChanged);
            notice.m_value = state;
            m_hub->Notify(this, GetFileKey(), notice);
        }
    } else if (mode == kAccessAnalysisSave) {
        if (m_hub && file) {
            CodeRequest question(1, kCodeSetState);
            question.m_value = state;
            int32_t answer = m_hub->Request(this, GetFileKey(), question);
            // A holder answers kHubAccept once it has taken the state over in OnHubRequest, and
            // kHubNotConcerned means that no holder claims it. The attribute is written in both
            // cases; any other answer leaves the file alone.
            if ((answer == kHubAccept || answer == kHubNotConcerned) && !GetParent())
                file->SetAttribute(kAttrState, Decimal(state));
        }
    }
}

// Speaks for the sample's file key; other keys, and a sample that is not open, are left to the
// base. Code requests carry state questions between the members on one file, while a request of
// kind 0 asks whether another member may attach in the mode given by m_parameter.
int32_t CSampleBase::OnHubRequest(const SHubKey& key, CBaseRequest& request) {
    const SHubKey fileKey = GetFileKey();
    if (!IsOpen() || fileKey.IsEmpty() || key != fileKey)
        return CCoordSubset::OnHubRequest(key, request);
    const int32_t own = GetAccessMode();
    if (request.m_tag == CodeRequest::kTag) {
        auto* code = dynamic_cast<CodeRequest*>(&request);
        if (!code) return kHubNotConcerned;
        // Only a member with exclusive or shared-edit access answers state questions. The others
        // hold a state of their own that may be out of date, so they stay out of it.
        const bool holder = own == kAccessExclusive || own == kAccessEditShared;
        if (code->GetCode() == kCodeQueryState) {
            if (!holder) return kHubNotConcerned;
            code->m_value = m_state;
            return kHubAccept;
        }
        if (code->GetCode() == kCodeSetState) {
            if (!holder) return kHubNotConcerned;
            SetSampleState(static_cast<uint16_t>(code->m_value));
            return kHubAccept;
        }
        return kHubNotConcerned;
    }
    if (request.m_kind != 0) return CCoordSubset::OnHubRequest(key, request);
    const int32_t wanted = request.m_parameter;
    // With m_flagByte set, an exclusive holder lets an analysis save or a whole-in-place save in
    // beside itself.
    const bool sharing = m_flagByte != 0;
    // The rules are not symmetric, so both directions need checking when one is changed: a sharing
    // exclusive holder admits a whole-in-place save, but a whole-in-place holder refuses an
    // exclusive one. Cases that break out of the switch are decided by the base's rules.
    switch (wanted) {
        case kAccessExclusive:
            if (own == kAccessExclusive || own == kAccessWholeInPlace) return kHubRefuse;
            break;
        case kAccessAnalysisSave:
            if (own == kAccessExclusive) return sharing ? kHubAccept : kHubRefuse;
            if (own == kAccessAnalysisSave) return kHubRefuse;
            return kHubAccept;
        case kAccessWholeInPlace:
            if (own == kAccessExclusive) return sharing ? kHubAccept : kHubRefuse;
            if (own == kAccessWholeInPlace) return kHubRefuse;
            return kHubAccept;
        case kAccessEdit:
            if (own == kAccessWholeInPlace || own == kAccessEdit) return kHubRefuse;
            break;
        default:
            break;
    }
    return CCoordSubset::OnHubRequest(key, request);
}

uint16_t CSampleBase::SaveToFile(CSubsetFile* file) {
    if (!file || !IsOpen()) return 0;
    // The whole sample is one change of the file: a part that fails stops the save, and the
    // file stays as it was before it.
    CSubsetFileBatch batch(file);
    if (!batch.IsStarted() || !SaveParts(file)) return 0;
    // The header attributes describe the file as a whole, so a sample with a parent does not write
    // them.
    if (!GetParent()) {
        WriteHeaderAttributes(file);
        file->Commit();
    }
    // The hub and the listeners are told only after the batch is committed; told earlier, they
    // could act on a save that is then undone.
    if (!batch.Commit()) return 0;
    if (m_hub) {
        CBaseRequest notice(3, 0, 0);
        m_hub->Notify(this, file->GetFileKey(), notice);
    }
    // A listener may remove itself while it is told.
    const std::vector<ISampleEventListener*> listeners = SampleListeners();
    // The loop runs over a copy because the registered list may change during a call. The search
    // in the live list skips a listener that an earlier one has removed, whose pointer may no
    // longer be valid.
    for (ISampleEventListener* l : listeners)
        if (std::find(SampleListeners().begin(), SampleListeners().end(), l) !=
            SampleListeners().end())
            l->OnSampleFileSaved(GetFileSpec(), file);
    return 1;
}

// Null and a listener already in the list are ignored, so each one is told once per event and a
// single removal is enough.
void AddSampleEventListener(ISampleEventListener* listener) {
    auto& all = SampleListeners();
    if (listener && std::find(all.begin(), all.end(), listener) == all.end())
        all.push_back(listener);
}

void RemoveSampleEventListener(ISampleEventListener* listener) {
    std::erase(SampleListeners(), listener);
}

// An empty file spec on a sample with a root file means "save in place", and the access mode
// decides how much goes out: the whole sample for whole-in-place, edit and exclusive access, only
// the parts an analysis changes for an analysis save, nothing and a 0 otherwise. In every other
// case the base creates the file.
uint16_t CSampleBase::Create(const CFileSpec& fileSpec) {
    if (!IsOpen()) return 0;
    CSubsetFile* root = GetRootFile();
    if (fileSpec.IsEmpty() && root) {
        const int32_t mode = GetAccessMode();
        // Cleared ahead of the save, or the destructor would put the earlier state back over the
        // saved one.
        m_savedState = 0;
        if (mode == kAccessWholeInPlace || mode == kAccessEdit) return SaveToFile(root);
        if (mode == kAccessAnalysisSave) {
            // This path has its own batch and does not pass through SaveToFile, so neither the
            // header attributes nor the save notices and listeners are involved.
            CSubsetFileBatch batch(root);
            if (!batch.IsStarted() || !SaveAnalysisParts(root)) return 0;
            if (!GetParent()) root->Commit();
            return batch.Commit() ? 1 : 0;
        }
        if (mode == kAccessExclusive) return SaveToFile(root);
        return 0;
    }
    // Copied before the base call, after which GetFileSpec may already name the new file.
    const CFileSpec before = GetFileSpec();
    const uint16_t result = CCoordSubset::Create(fileSpec);
    // Listeners hear of a rename only for a top-level sample that had a path and now has another.
    // The texts are compared exactly, so a change of letter case counts as a rename.
    if (result && !GetParent() && !before.GetFullPath().IsEmpty() &&
        GetFileSpec().GetFullPath().Text() != before.GetFullPath().Text())
        NotifySampleFileRenamed(before, GetFileSpec());
    return result;
}

void NotifySampleFileRenamed(const CFileSpec& oldFile, const CFileSpec& newFile) {
    // A listener may remove itself while it is told.
    const std::vector<ISampleEventListener*> listeners = SampleListeners();
    for (ISampleEventListener* l : listeners)
        if (std::find(SampleListeners().begin(), SampleListeners().end(), l) !=
            SampleListeners().end())
            l->OnSampleFileRenamed(oldFile, newFile);
}

// ---- CGasAdsSample ----

CGasAdsSample::CGasAdsSample(Hub* hub, const CFileSpec& fileSpec, int32_t mode,
                             const CReportListBase* reports, uint16_t subsetId)
    : CSampleBase(hub, fileSpec, mode), m_subsetId(subsetId), m_reports(reports) {
    // Without a file no parts are made. m_complete is set only at the end of a full construction,
    // and saving, copying from a file and the interactive editor all decline without it.
    if (!GetRootFile()) return;
    Initialize();
    if (!IsOpen()) return;
    // The parts in the order they are created; each reads itself from the file.
    static const uint16_t kOrder[] = {kSubsetSampleInformation, kSubsetSampleTube,
                                      kSubsetDegasConditions,   kSubsetAnalysisConditions,
                                      kSubsetCollectedData,     kSubsetReportOptions,
                                      kSubsetSampleLog,         kSubsetCollectedPsatAdsorptive,
                                      kSubsetSampleIdControl};
    // Each factory receives this sample, in which GetPart already finds the parts made earlier in
    // the order.
    for (uint16_t id : kOrder) {
        CCoordSubset* made = nullptr;
        if (id == kSubsetCollectedData) {
            m_collected = std::make_unique<CGasAdsCollectedData>(this, reports);
            made = m_collected.get();
        } else {
            auto it = PartFactories().find(id);
            std::unique_ptr<CCoordSubset> part =
                it != PartFactories().end() ? it->second(*this) : nullptr;
            // Reached when no factory is registered for the id and also when the factory answers
            // null. The raw part keeps the stored bytes, so a save does not lose them.
            if (!part) part = std::make_unique<CRawSamplePart>(this, id);
            made = part.get();
            m_parts.push_back(std::move(part));
        }
        // Leaving here keeps m_complete unset: a sample with only some of its parts is not written
        // back.
        if (!made || !made->IsOpen()) return;
    }
    m_complete = true;
    TakeOlderAdsorptiveWeight();
    // The descriptions and masses as they came from the file. Comparing with them later tells a
    // value somebody typed from one that was merely loaded.
    m_setUpValues = CurrentSetUpValues();
    // The links come before the two steps below, which push conditions and report assignments into
    // the collected data.
    Wire();
    ApplyConditionsToCollectedData(true);
    SyncCollectedReportAssignments(false);
    // An isotherm from outside the program has no gas-property table of an analysis: with the
    // REFPROP library installed it takes its gas properties from there.
    if (m_collected->IsExternalIsotherm() && qvx::IsRefPropInstalled()) {
        // The adsorptive record is looked up as a child of the conditions part; null is passed
        // when there is no such child or it has another type.
        CCoordSubset* conditions = GetPart(kSubsetAnalysisConditions);
        m_collected->UseRefPropSource(
            conditions ? dynamic_cast<qvx::CAdsorptiveDataSubset*>(
                             conditions->FindChild(qvx::CAdsorptiveDataSubset::kSubsetId))
                       : nullptr);
    }
}

void CGasAdsSample::RegisterFileTypes() {
    // Files the sample handles when the user opens them while it is the active document.
    AddFileType(kFileTypeThickness, CStr(u"*.THK"));
    AddFileType(kFileTypeAlphaS, CStr(u"*.ALS"));
}

CGasAdsSample::~CGasAdsSample() {
    // The collected data goes first because Wire gave it plain pointers into the parts: the sample
    // information, the adsorptive, the report options and the tube's data.
    m_collected.reset();
    m_parts.clear();
}

// Null for an id without a part, which includes the parts not yet made while the constructor runs.
// Callers cast the result to the type they need; a raw part fails that cast just as a missing one
// does, so both are handled alike.
CCoordSubset* CGasAdsSample::GetPart(uint16_t id) const {
    if (id == kSubsetCollectedData) return m_collected.get();
    for (const auto& p : m_parts)
        if (p->GetSubsetId() == id) return p.get();
    return nullptr;
}

// Looks each link up afresh and passes it on even when the cast gives null, so a link to a part
// that is no longer usable is cleared. It has to run again whenever parts have been re-read.
void CGasAdsSample::Wire() {
    auto* info = dynamic_cast<CGasAdsSmpInfo*>(GetPart(kSubsetSampleInformation));
    if (info) info->SetSampleLog(dynamic_cast<CSampleLog*>(GetPart(kSubsetSampleLog)));
    if (!m_collected) return;
    m_collected->SetSampleInformation(
        dynamic_cast<const ISampleInformationLink*>(GetPart(kSubsetSampleInformation)));
    m_collected->SetAdsorptive(dynamic_cast<IAdsorptiveLink*>(GetPart(kSubsetAnalysisConditions)));
    const auto* reportOptions =
        dynamic_cast<const IReportOptionsLink*>(GetPart(kSubsetReportOptions));
    m_collected->SetReportOptions(reportOptions);
    // The points' report assignments are kept by report index: without a report list of the
    // sample's own they follow that of its report options, as the report types read them.
    if (!m_reports)
        if (auto view = MakeReportAssignmentOptions(reportOptions))
            if (const CReportListBase* list = view->GetReportList())
                m_collected->SetReportList(*list);
    // A free space calculated from the sample tube takes the tube's volumes.
    auto* tube = dynamic_cast<const CSampleTube*>(GetPart(kSubsetSampleTube));
    m_collected->SetSampleTube(tube ? &tube->Data() : nullptr);
}

// Does nothing without a registered reader or when the reader answers false. `convert` is for
// collected data that has just been read from a file; CopyFromFile passes false because it leaves
// this sample's points alone, and converting them again would change them twice. The conversion
// needs the free space type and so comes after the conditions are read.
void CGasAdsSample::ApplyConditionsToCollectedData(bool convert) {
    CCoordSubset* conditions = GetPart(kSubsetAnalysisConditions);
    SCollectedConditions c;
    if (!m_collected || !conditions || !ConditionsReader() || !ConditionsReader()(*conditions, c))
        return;
    // The points of an analysis keep the Po, temperature and free space they were measured and
    // stored with; a sample without them follows its conditions.
    if (m_state == kStateNoData || m_state == kStatePrepDone)
        m_collected->ApplyAnalysisConditions(c, false);
    if (convert) ConvertOlderCollectedData(c.freeSpaceType);
}

// Collects the failure signs of the sample's record, the collected data and the other parts. Both
// save paths ask it before they write to the sample's own file, so a single unreadable part holds
// up the whole save there; a save to another file is not stopped by it.
bool CGasAdsSample::IsSampleDamaged() const {
    if (m_loadFailed || IsDamaged()) return true;
    if (m_collected && (m_collected->IsDamaged() || m_collected->OlderPartsFailed() ||
                        m_collected->ReportCodesCut()))
        return true;
    for (const auto& p : m_parts)
        if (p->IsDamaged()) return true;
    return false;
}

std::vector<uint16_t> CGasAdsSample::UnreadPartIds() const {
    // kSubsetCollectedPsatAdsorptive and kSubsetSampleIdControl are not listed: damage in one of
    // them alone is reported as kSubsetSample below.
    static const uint16_t kOrder[] = {kSubsetSampleInformation, kSubsetSampleTube,
                                      kSubsetDegasConditions,   kSubsetAnalysisConditions,
                                      kSubsetReportOptions,     kSubsetCollectedData,
                                      kSubsetSampleLog};
    std::vector<uint16_t> ids;
    if (!IsSampleDamaged()) return ids;
    // When the sample's own record failed, every listed part that exists is named, whatever its
    // own flag says.
    const bool all = m_loadFailed || IsDamaged();
    for (uint16_t id : kOrder) {
        const CCoordSubset* part = GetPart(id);
        bool unread = all || (part && part->IsDamaged());
        if (id == kSubsetCollectedData && m_collected)
            unread = unread || m_collected->OlderPartsFailed() || m_collected->ReportCodesCut();
        if (part && unread) ids.push_back(id);
    }
    // Damage the list cannot name (a part kind of its own) still counts.
    if (ids.empty()) ids.push_back(kSubsetSample);
    return ids;
}

// An id without a case of its own, such as kSubsetSample, keeps the initial text number.
std::vector<CStr> CGasAdsSample::UnreadPartNames() const {
    std::vector<CStr> names;
    for (uint16_t id : UnreadPartIds()) {
        unsigned text = 39469;  // the sample's own record
        switch (id) {
            case kSubsetSampleInformation:
                text = 39462;
                break;
            case kSubsetSampleTube:
                text = 39463;
                break;
            case kSubsetDegasConditions:
                text = 39464;
                break;
            case kSubsetAnalysisConditions:
                text = 39465;
                break;
            case kSubsetReportOptions:
                text = 39466;
                break;
            case kSubsetCollectedData:
                text = 39467;
                break;
            case kSubsetSampleLog:
                text = 39468;
                break;
            default:
                break;
        }
        names.push_back(CStr::CStrFromResource(text));
    }
    return names;
}

int32_t CGasAdsSample::OnHubRequest(const SHubKey& key, CBaseRequest& request) {
    // Members that attach to the sample's own subset (its parts and editors of it) are always
    // let in; the access rules of the file are the base's.
    if (IsOpen() && request.m_kind == 0 && request.m_tag != CodeRequest::kTag && key == GetOwnKey())
        return kHubAccept;
    return CSampleBase::OnHubRequest(key, request);
}

// The base calls this for the description attribute. The record's own description stands in while
// the information part is missing or held as raw bytes.
CStr CGasAdsSample::GetSampleDescription() const {
    if (auto* info = dynamic_cast<const CGasAdsSmpInfo*>(GetPart(kSubsetSampleInformation)))
        return info->GetDescription(1);
    return GetDescription();
}

CStr CGasAdsSample::GetMethodText() const {
    if (auto* info = dynamic_cast<const CGasAdsSmpInfo*>(GetPart(kSubsetSampleInformation)))
        return info->MethodText;
    return CStr();
}

// Of the parts, only the collected data is reset here; the others keep their values.
void CGasAdsSample::SetDefaults() {
    CSampleBase::SetDefaults();
    if (m_collected) m_collected->SetDefaults();
    CSubsetFile* file = GetRootFile();
    // A family name already in the file stays; only a file without one gets that of the running
    // program.
    if (file && file->GetAttribute(kAttrFamily).IsEmpty()) {
        CFileManager* manager = dynamic_cast<CFileManager*>(m_hub);
        if (manager) file->SetAttribute(kAttrFamily, manager->GetFamilyName(kSubsetSample));
    }
    if (file && !GetParent() && GetAccessMode() == kAccessExclusive)
        file->SetAttribute(kAttrDirty, CStr(u"Dirty"));
}

void CGasAdsSample::SetSampleState(uint16_t state) {
    CSampleBase::SetSampleState(state);
    // As the analysis starts, the report options adapt to the adsorptive it runs with.
    if (state != kStateRunning) return;
    const auto* adsorptive =
        dynamic_cast<const IAdsorptiveLink*>(GetPart(kSubsetAnalysisConditions));
    auto* options = dynamic_cast<IReportOptionsLink*>(GetPart(kSubsetReportOptions));
    if (adsorptive && options) options->ApplyAdsorptive(adsorptive->GetName());
}

// Reads in two groups with Wire between them, so that the report options and the collected data
// are loaded after the links to the information and the conditions have been renewed. The first
// failure skips the remaining parts, and the sample falls back to its defaults.
uint16_t CGasAdsSample::LoadFromFile(CSubsetFile* file) {
    if (!file || !IsOpen()) return 0;
    bool ok = CCoordSubset::LoadFromFile(file) != 0;
    static const uint16_t kFirst[] = {kSubsetSampleInformation, kSubsetSampleTube,
                                      kSubsetDegasConditions, kSubsetAnalysisConditions};
    for (uint16_t id : kFirst) {
        if (!ok) break;
        CCoordSubset* part = GetPart(id);
        // A part the file does not hold (a new part kind) is not a failure.
        ok = part && (part->LoadFromFile(file) != 0 || !file->HasSubset(id));
    }
    Wire();
    for (uint16_t id : {kSubsetReportOptions, kSubsetCollectedData, kSubsetSampleLog}) {
        if (!ok) break;
        CCoordSubset* part = GetPart(id);
        ok = part && (part->LoadFromFile(file) != 0 || !file->HasSubset(id));
    }
    if (ok) {
        // Conversion is asked for only if the file holds collected data; otherwise the points in
        // memory were not read just now and must not be converted.
        ApplyConditionsToCollectedData(file->HasSubset(kSubsetCollectedData));
        TakeOlderAdsorptiveWeight();
    }
    if (!ok) {
        // The sample is at its defaults now and must not be saved over the file it came from.
        m_loadFailed = true;
        SetDefaults();
        return 0;
    }
    return 1;
}

void CGasAdsSample::TakeOlderAdsorptiveWeight() {
    // Files of older versions kept the adsorptive's molecular weight with the isotherm report's
    // options, and their adsorptive record reads without one (as nitrogen's): the weight %
    // of an argon sample would be computed with 28.01.
    const auto view = MakeReportAssignmentOptions(
        dynamic_cast<const IReportOptionsLink*>(GetPart(kSubsetReportOptions)));
    // 0 without a view of the report options; the adsorptive then keeps the weight it has.
    const double weight = view ? view->OlderIsothermMolecularWeight() : 0;
    auto* adsorptive = dynamic_cast<IAdsorptiveLink*>(GetPart(kSubsetAnalysisConditions));
    if (weight > 0 && adsorptive) adsorptive->TakeMolecularWeight(weight);
}

// Running describes the sample under analysis, not a copy of it. A running sample with at least
// one point is copied as complete, one without points as having no data; every other state passes
// through.
uint16_t CGasAdsSample::StateForCopy() const {
    if (m_state != kStateRunning) return m_state;
    return m_collected && m_collected->GetPointCount() ? kStateComplete : kStateNoData;
}

// Writes to the sample's own file or to another one and returns 0 at the first failure. What was
// written up to then is undone by the batch of the caller, so this has to run inside one.
uint16_t CGasAdsSample::SaveParts(CSubsetFile* file) {
    if (!m_complete || !file) return 0;
    CSubsetFile* own = GetRootFile();
    if (file == own && IsSampleDamaged()) {
        // Writing defaults over a file that could not be read would destroy what it holds.
        RecordsLog::ShowFileError(kFileErrDamaged, file->GetFileSpec().GetFullPath());
        return 0;
    }
    if (file != own && own && !own->CopyTemporarySubsets(this, *file)) return 0;
    if (!file->WriteSubset(this)) return 0;
    for (uint16_t id : {kSubsetSampleInformation, kSubsetSampleTube, kSubsetDegasConditions,
                        kSubsetAnalysisConditions, kSubsetReportOptions}) {
        CCoordSubset* part = GetPart(id);
        if (!part || !part->SaveToFile(file)) return 0;
    }
    // File masks match without regard to case: "m2.Mth" is a method as much as "m2.MTH".
    const QString target = file->GetFileSpec().GetFullPath().ToQString();
    const bool toMethod = target.endsWith(QStringLiteral(".MTH"), Qt::CaseInsensitive);
    if (toMethod) {
        // A method keeps no data of its own: empty collected data and state 8.
        CGasAdsCollectedData empty(nullptr, m_reports);
        if (!file->WriteSubset(&empty)) return 0;
        // This changes the state of the sample in memory too, and the attribute written further
        // down follows it.
        SetSampleState(kStateNoData);
        if (!GetPart(kSubsetCollectedPsatAdsorptive)->SaveToFile(file)) return 0;
    } else {
        for (uint16_t id :
             {kSubsetCollectedData, kSubsetSampleLog, kSubsetCollectedPsatAdsorptive}) {
            CCoordSubset* part = GetPart(id);
            if (!part || !part->SaveToFile(file)) return 0;
        }
    }
    if (StoresSampleIdControl() && !GetPart(kSubsetSampleIdControl)->SaveToFile(file)) return 0;
    if (!GetParent()) {
        const int32_t mode = GetAccessMode();
        // In these modes the sample may itself be the one under analysis, so its state is written
        // unchanged. In other modes a save to a different file goes through StateForCopy: a
        // running sample with points becomes complete there, while in its own file it stays
        // running.
        const bool keepsRunning =
            mode == kAccessExclusive || mode == kAccessAnalysisSave || mode == kAccessEdit;
        file->SetAttribute(kAttrState,
                           Decimal(file != own && !keepsRunning ? StateForCopy() : m_state));
        CFileManager* manager = dynamic_cast<CFileManager*>(m_hub);
        if (manager && manager->IsPlatformFamily(kSubsetSample) && own) {
            // The origin family is taken from the family attribute once and then passed on
            // unchanged. It must be read before kAttrFamily is overwritten below: when `file` is
            // the sample's own file, the earlier name would be gone.
            CStr origin = own->GetAttribute(kAttrOriginFamily);
            if (origin.IsEmpty()) {
                origin = own->GetAttribute(kAttrFamily);
                own->SetAttribute(kAttrOriginFamily, origin);
            }
            file->SetAttribute(kAttrOriginFamily, origin);
        }
        if (manager) file->SetAttribute(kAttrFamily, manager->GetFamilyName(kSubsetSample));
        file->SetAttribute(kAttrDirty, CStr(u"Dirty"));
    }
    file->Commit();
    return 1;
}

// Writes the parts that change during an analysis and leaves the set-up parts in the file as they
// are. The caller supplies the batch, as for SaveParts.
uint16_t CGasAdsSample::SaveAnalysisParts(CSubsetFile* file) {
    if (!m_complete || !file) return 0;
    if (file == GetRootFile() && IsSampleDamaged()) {
        RecordsLog::ShowFileError(kFileErrDamaged, file->GetFileSpec().GetFullPath());
        return 0;
    }
    for (uint16_t id : {kSubsetCollectedData, kSubsetSampleLog, kSubsetReportOptions}) {
        CCoordSubset* part = GetPart(id);
        if (!part || !part->SaveToFile(file)) return 0;
    }
    return 1;
}

// Replaces the set-up parts by those of another file; the points and the log stay. Without `force`
// this is allowed only before there is data, since measured points belong to the set-up they were
// measured with.
bool CGasAdsSample::CopyFromFile(const CFileSpec& source, bool force) {
    if (!m_complete) return false;
    if (!force && m_state != kStateNoData && m_state != kStatePrepDone) return false;
    // Whether this sample's isotherm is measured or entered by hand is the sample's own, not the
    // source's: a method made from an entered sample must not mark a new sample "entered".
    auto* info = dynamic_cast<CSampleInformationBase*>(GetPart(kSubsetSampleInformation));
    const uint16_t ownReserved = info ? info->ReservedWord : 0;
    const uint16_t ownEntered = info ? info->EnteredData : 0;
    bool ok = true;
    for (uint16_t id : {kSubsetSampleInformation, kSubsetSampleTube, kSubsetDegasConditions,
                        kSubsetAnalysisConditions, kSubsetReportOptions}) {
        CCoordSubset* part = GetPart(id);
        // A part the source does not hold (it was never written there) is no failure.
        if (!part || (!part->Open(source, kAccessSharedRead) && part->IsDamaged())) {
            ok = false;
            break;
        }
    }
    // Restored after a failure as well: the information part is the first one opened and may
    // already hold the source's words.
    if (info) {
        info->ReservedWord = ownReserved;
        info->EnteredData = ownEntered;
    }
    Wire();
    if (ok) ApplyConditionsToCollectedData(false);
    // The result does not count towards `ok`, so a source without sample-ID settings can still be
    // copied from.
    if (CCoordSubset* control = GetPart(kSubsetSampleIdControl))
        control->Open(source, kAccessSharedRead);
    if (ok) m_setUpValues = CurrentSetUpValues();
    return ok;
}

CGasAdsSample::SSetUpValues CGasAdsSample::CurrentSetUpValues() const {
    SSetUpValues values;
    const auto* info =
        dynamic_cast<const CSampleInformationBase*>(GetPart(kSubsetSampleInformation));
    if (!info) return values;
    values.descriptions = info->Descriptions;
    values.massType = info->Mass.MassType;
    values.mass = info->Mass.SampleMass;
    values.emptyTube = info->Mass.EmptyTubeMass;
    values.tubePlusSample = info->Mass.TubePlusSampleMass;
    return values;
}

// This accessor and those below forward to the collected data. m_collected is null in a sample
// whose construction stopped early; the getters then answer a default value and the setters do
// nothing.
CDateTime CGasAdsSample::GetStartTime() const {
    return m_collected ? m_collected->GetStartTime() : CDateTime();
}
CDateTime CGasAdsSample::GetEndTime() const {
    return m_collected ? m_collected->GetEndTime() : CDateTime();
}
uint16_t CGasAdsSample::GetUnitNumber() const {
    return m_collected ? m_collected->m_unitNumber : 0;
}
char CGasAdsSample::GetInstrumentLetter() const {
    return m_collected ? m_collected->GetInstrumentLetter() : ' ';
}
CStr CGasAdsSample::GetSerialNumber() const {
    return m_collected ? m_collected->m_serialNumber : CStr();
}
uint16_t CGasAdsSample::GetDataFlag() const {
    return m_collected ? m_collected->m_dataFlag : 0;
}
void CGasAdsSample::SetStartTime(int64_t seconds) {
    if (m_collected) m_collected->SetStartTime(seconds);
}
void CGasAdsSample::SetEndTime(int64_t seconds) {
    if (m_collected) m_collected->SetEndTime(seconds);
}
void CGasAdsSample::SetUnitNumber(uint16_t unit) {
    if (m_collected) m_collected->m_unitNumber = unit;
}
void CGasAdsSample::SetInstrumentLetter(uint8_t letter) {
    if (m_collected) m_collected->SetInstrumentLetter(letter);
}
void CGasAdsSample::SetSerialNumber(const CStr& text) {
    if (m_collected) m_collected->m_serialNumber = text;
}
void CGasAdsSample::SetDataFlag() {
    if (m_collected) m_collected->m_dataFlag = 1;
}

// The sample's own log gets the entry whenever that part exists. The program's log is not tied to
// one sample, so there the text is preceded by the file's shortened path.
void CGasAdsSample::AddLogEntry(const CDateTime& time, const CStr& text, bool optionFlag8) {
    if (auto* log = dynamic_cast<CSampleLog*>(GetPart(kSubsetSampleLog))) log->AddEntry(time, text);
    if (optionFlag8)
        CLogMessage().Log(GetFileSpec().GetCompactPath(kCompactPathLength) + CStr(u": ") + text);
}

// With `advance` the sample is also saved in place, as far as its access mode allows, so other
// unsaved changes may go out with the sequence. Without it the ID is only produced and the file is
// not touched.
CStr CGasAdsSample::MakeSampleId(bool advance, const CStr& text) {
    auto* generator = dynamic_cast<NewSampleIDControl*>(GetPart(kSubsetSampleIdControl));
    if (!generator) return CStr();
    CStr id = generator->MakeId(advance, text);
    // The advanced sequence is kept in the file.
    if (advance) Create(CFileSpec());
    return id;
}

void CGasAdsSample::ApplySampleId(const CStr& id) {
    auto* info = dynamic_cast<CGasAdsSmpInfo*>(GetPart(kSubsetSampleInformation));
    if (!info) return;
    CStr value = id;
    // An empty ID is replaced by the generator's filled-in template; without a generator it stays
    // empty.
    if (value.IsEmpty())
        if (auto* generator = dynamic_cast<NewSampleIDControl*>(GetPart(kSubsetSampleIdControl)))
            value = generator->FillIdTemplate();
    // ReplaceInDescription counts from 1 and the arrays from 0: description 1 is Descriptions[0].
    for (int n = 1; n <= 3; ++n) {
        const auto at = static_cast<size_t>(n - 1);
        // Read before the replacement, because the comparison below asks whether the text was
        // still at its set-up value until now.
        const CStr before = info->Descriptions[at];
        info->ReplaceInDescription(n, value);
        // The ID filled in is the program's, not the analyst's: a description nobody typed into
        // stays a set-up value, and a method chosen later replaces it without a question.
        if (before == m_setUpValues.descriptions[at])
            m_setUpValues.descriptions[at] = info->Descriptions[at];
    }
}

void CGasAdsSample::SetDescription2(const CStr& text) {
    if (auto* info = dynamic_cast<CGasAdsSmpInfo*>(GetPart(kSubsetSampleInformation)))
        info->SetDescription(2, text);
}

void CGasAdsSample::SetDescription3(const CStr& text) {
    if (auto* info = dynamic_cast<CGasAdsSmpInfo*>(GetPart(kSubsetSampleInformation)))
        info->SetDescription(3, text);
}

// Either name is enough: a sample saved under another family still counts as one of the family it
// came from.
bool CGasAdsSample::IsFamily(const CStr& family) const {
    CSubsetFile* file = GetRootFile();
    if (!file) return false;
    return file->GetAttribute(kAttrFamily).Text() == family.Text() ||
           file->GetAttribute(kAttrOriginFamily).Text() == family.Text();
}

// Points the sample-ID generator at the default document of this sample's kind and keeps the
// sequence number it has reached. Without such a document only the method text changes.
void CGasAdsSample::ResetToDefaultTemplate() {
    if (auto* info = dynamic_cast<CGasAdsSmpInfo*>(GetPart(kSubsetSampleInformation)))
        info->MethodText = CStr::CStrFromResource(kTextMethodOfDefault);
    auto* generator = dynamic_cast<NewSampleIDControl*>(GetPart(kSubsetSampleIdControl));
    CFileSubsystem* files = GetFileSubsystem();
    const CCoordSubset* def = files ? files->GetDefaultDocument(GetSubsetId()) : nullptr;
    if (generator && def) generator->SetBaseSpec(def->GetFileSpec(), generator->Sequence);
}

bool CGasAdsSample::ApplyMethod(const CFileSpec& method, bool isDefaultMethod) {
    // Refused once the sample is past the no-data and preparation states. This has to come first:
    // it brings the source's own method text along, which is then replaced below.
    if (!CopyFromFile(method, false)) return false;
    if (auto* info = dynamic_cast<CGasAdsSmpInfo*>(GetPart(kSubsetSampleInformation)))
        info->MethodText =
            isDefaultMethod ? CStr::CStrFromResource(kTextMethodOfDefault) : method.GetStem();
    // The method's descriptions hold the "$" of the samples made from it: this sample's are
    // filled with its ID, from the sample-ID settings it took with the method. A method keeps
    // its "$".
    if (GetSubsetId() != kSubsetMethod) ApplySampleId(CStr());
    // Taken again because ApplySampleId has changed the descriptions since CopyFromFile took its
    // values. What the method and the ID filled in now counts as set up, not as typed.
    m_setUpValues = CurrentSetUpValues();
    return true;
}

CGasAdsDefaultSample::CGasAdsDefaultSample(Hub* hub, const CFileSpec& fileSpec, int32_t mode,
                                           const CReportListBase* reports)
    : CGasAdsSample(hub, fileSpec, mode, reports, kSubsetSample) {
    // Set only after the base constructor has built and linked the parts, so code that runs during
    // that time does not yet see a default sample.
    m_isDefault = true;
}

namespace {
InteractiveEditorOpener& EditorOpener() {
    static InteractiveEditorOpener opener;
    return opener;
}
}  // namespace

void RegisterInteractiveEditorOpener(InteractiveEditorOpener opener) {
    EditorOpener() = std::move(opener);
}

// False for an incomplete sample or while no opener is registered; otherwise the opener's own
// answer.
bool CGasAdsSample::OpenInteractiveEditor(QWidget* parent, void* context, int index) {
    return m_complete && EditorOpener() && EditorOpener()(*this, parent, context, index);
}

void RegisterSampleDocTypes() {
    // The part factories come first, because the samples made by the functions below look them up
    // in their constructor.
    RegisterSampleParts();
    RegisterSubsetDocType(
        kSubsetSample,
        [](const CFileSpec& fileSpec, int32_t mode) -> CCoordSubset* {
            return new CGasAdsSample(GetProgramFileManager(), fileSpec, mode);
        },
        3);
    RegisterSubsetDocType(
        kSubsetMethod,
        [](const CFileSpec& fileSpec, int32_t mode) -> CCoordSubset* {
            return new CGasAdsMethod(GetProgramFileManager(), fileSpec, mode);
        },
        4);
}

bool CGasAdsSample::MatchesStateFilter(uint16_t mask) const {
    // The state values work as bits, so one mask can ask for several states: a mask of 12 accepts
    // 4 and 8 but not 2. A sample without adsorption points matches no mask.
    return (m_state & mask) != 0 && m_collected && !m_collected->HasNoAdsorptionPoints();
}

// Reacts only to the entered and no-data states, and both of them discard the collected data. An
// entered isotherm then starts from a table of one point. The observers are told last, when the
// table has its final form.
void CGasAdsSample::OnStateNotice(uint16_t state) {
    if (!m_collected || !(state & (kStateEntered | kStateNoData))) return;
    m_collected->SetDefaults();
    if (state & kStateEntered) m_collected->GetPressureTable().ResetToOnePoint();
    m_collected->NotifyObservers();
}

void CGasAdsSample::ConvertOlderCollectedData(uint16_t freeSpaceOption) {
    if (!m_collected || !GetOptionFlags().IsEnabled(kOptCompressibilityFactorModel)) return;
    // The version the data was read with decides, and both steps can apply: version 4 with free
    // space option 5 takes both, version 6 with option 5 only the second, version 6 with another
    // option neither. From version 7 on nothing is converted.
    const uint8_t v = m_collected->GetReadVersion();
    if (v < 5) m_collected->ConvertQuantitiesBeforeVersion5();
    if (v < 7 && freeSpaceOption == 5) m_collected->AddAmbientGasBeforeVersion7();
}

// Works through a view of the report options and does nothing when none can be made, as for a part
// held as raw bytes.
void CGasAdsSample::SettleImportedReportOptions() {
    auto view = MakeReportAssignmentOptions(
        dynamic_cast<const IReportOptionsLink*>(GetPart(kSubsetReportOptions)));
    if (view) view->SettleStoredValues();
}

bool CGasAdsSample::SyncCollectedReportAssignments(bool force) {
    if (!m_collected) return false;
    CGasCollPressTable& table = m_collected->GetPressureTable();
    // Tables from version byte 2 on are left as they were stored. Without `force`, a version 1
    // table with ten rows is synchronised, while a version 2 table and an empty one are skipped;
    // with it, the version and the row count do not matter.
    if (!force && (table.GetRowCount() == 0 || table.GetVersionByte() >= 2)) return false;
    auto view = MakeReportAssignmentOptions(
        dynamic_cast<const IReportOptionsLink*>(GetPart(kSubsetReportOptions)));
    return view && table.SyncReportAssignments(*view, force);
}
