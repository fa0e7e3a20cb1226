#include "desktop/scripts/sample/scr_sample.h"

#include <cstdio>
#include <string>

#include "desktop/core/log.h"
#include "desktop/records/file_attr.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/records/records_log.h"
#include "desktop/records/subset_file.h"
#include "desktop/scripts/sample/scr_sample_editors.h"
#include "desktop/scripts/scr_library.h"
#include "desktop/scripts/service_commands.h"

namespace {

constexpr unsigned kMsgScrOpenFailed = 2061;
constexpr unsigned kMsgScrInUse = 2060;
constexpr unsigned kMsgScrNewNotSaved = 2062;
constexpr unsigned kMsgScrSequenceWrapped = 2392;
// Directory categories of the file subsystem: the service-test files and the user diagnostics.
constexpr int32_t kScrServiceFolder = 3;
constexpr int32_t kScrUserDiagFolder = 4;
constexpr int32_t kScrRunMode = 5;
constexpr int32_t kScrStateNoData = 8;
constexpr uint32_t kScrSequenceEnd = 60000;
// The notice a running test sends to the other holders after it saved its data.
constexpr int32_t kScrNoticeSaved = 5;

ScrReportOptionsFactory& ScrReportOptionsMaker() {
    static ScrReportOptionsFactory factory;
    return factory;
}

ScrFileTypeRegistrar& ScrFileTypeHook() {
    static ScrFileTypeRegistrar registrar;
    return registrar;
}

// A name part taken from outside (the operator's short code, the instrument's serial number)
// may not lead the file elsewhere: separators and control characters are left out.
std::string ScrNamePart(const CStr& text, size_t limit) {
    std::u16string kept;
    for (char16_t c : text.Text()) {
        if (kept.size() >= limit) break;
        if (c < 0x20 || c == u'/' || c == u'\\') continue;
        kept.push_back(c);
    }
    return CStr(kept.c_str()).ToUtf8();
}

CStr ScrFileName(const std::string& code, const std::string& serial, uint32_t sequence) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%05u", static_cast<unsigned>(sequence));
    return CStr::FromUtf8(code + serial + digits + ".SVT");
}

CFileSpec ScrFileIn(const CStr& folder, const CStr& name) {
    std::u16string path = folder.Text();
    if (!path.empty() && path.back() != u'/') path.push_back(u'/');
    path += name.Text();
    return CFileSpec(CStr(path.c_str()));
}

}  // namespace

void RegisterScrReportOptionsFactory(ScrReportOptionsFactory factory) {
    ScrReportOptionsMaker() = std::move(factory);
}

// ---- construction ----

CScrSample::CScrSample(uint32_t kind, Hub* hub, const CFileSpec& fileSpec, int32_t mode,
                       uint16_t reportFlag)
    : CSampleBase(hub, fileSpec, mode), m_kind(kind == 1 ? 1 : 0) {
    // The base asked the file's other holders; a refusal left the sample without its file.
    if (GetRootFile()) {
        Initialize();
        if (IsOpen()) BuildParts();
    }
    if (!IsOpen()) {
        if (reportFlag) ReportFileError();
        return;
    }
    // Recorded-data blocks (2000-2999) are ordinary subsets of a service-test file.
    GetRootFile()->SetFirstTemporaryId(kDirectoryIdLimit);
}

void CScrSample::BuildParts() {
    // Each part only when the one before it is attached to the file.
    m_info = std::make_unique<CScrSampleInfo>(m_kind, this);
    if (!m_info->IsOpen()) return;
    m_conditions = std::make_unique<CScrAnalysisCond>(m_kind, this);
    if (!m_conditions->IsOpen()) return;
    if (ScrReportOptionsMaker()) m_reportOptions = ScrReportOptionsMaker()(m_kind, *this);
    if (!m_reportOptions) {
        m_reportOptions = std::make_unique<CRawSamplePart>(
            this, m_kind == 1 ? kScrSubsetReportOptionsDegasUnit : kScrSubsetReportOptionsAnalyzer);
    }
    if (!m_reportOptions->IsOpen()) return;
    m_collected = std::make_unique<CScrCollectedData>(this);
    if (!m_collected->IsOpen()) return;
    m_log = std::make_shared<CSampleLog>(this);
    if (!m_log->IsOpen()) return;
    m_info->SetSampleLog(m_log);
    if (IScrReportOptions* options = GetReportOptionsInterface())
        options->SetRecTables(&m_conditions->GetScript().GetRecTables());
    m_complete = true;
}

CScrSample::~CScrSample() {
    m_collected.reset();
    m_reportOptions.reset();
    m_conditions.reset();
    m_info.reset();
    m_log.reset();
}

IScrReportOptions* CScrSample::GetReportOptionsInterface() const {
    return dynamic_cast<IScrReportOptions*>(m_reportOptions.get());
}

bool CScrSample::HasRawReportOptions() const {
    return dynamic_cast<CRawSamplePart*>(m_reportOptions.get()) != nullptr;
}

// ---- file errors ----

int32_t CScrSample::ReportFileError() {
    if (IsOpen()) return 0;
    const CStr path = GetFileSpec().GetFullPath();
    if (m_fileResult.GetState() == 2 &&
        (m_fileResult.GetCode() == 2 || m_fileResult.GetCode() == 3)) {
        CLogMessage().ShowWarning(CStr(LoadFormat(kMsgScrInUse) % path.ToWide()));
        return 1;
    }
    if (!m_fileResult.IsOk()) return 0;
    auto* manager = dynamic_cast<CFileManager*>(m_hub);
    int32_t code = manager ? manager->GetLastError() : 0;
    if (code == 0) code = GetFileError();
    CLogMessage().ShowWarning(CStr(LoadFormat(kMsgScrOpenFailed) % path.ToWide() % code));
    return 1;
}

// ---- reading and writing ----

int32_t CScrSample::OnHubRequest(const SHubKey& key, CBaseRequest& request) {
    // Editors of the document attach to its own subset and are always let in; the access rules
    // of the file are the sample base's.
    if (IsOpen() && request.m_kind == 0 && request.m_tag != CodeRequest::kTag && key == GetOwnKey())
        return kHubAccept;
    return CSampleBase::OnHubRequest(key, request);
}

CStr CScrSample::GetSampleDescription() const {
    return m_info ? m_info->GetDescription(1) : CStr();
}

uint16_t CScrSample::LoadFromFile(CSubsetFile* file) {
    if (!file || !IsOpen() || !m_complete) return 0;
    bool ok = CCoordSubset::LoadFromFile(file) != 0;
    ok = ok && m_info->LoadFromFile(file) != 0;
    ok = ok && m_conditions->LoadFromFile(file) != 0;
    if (ok && !m_reportOptions->LoadFromFile(file)) {
        // Kept as bytes, report options that were never written are simply not there.
        ok = HasRawReportOptions() && !file->HasSubset(m_reportOptions->GetSubsetId());
    }
    ok = ok && m_collected->LoadFromFile(file) != 0;
    ok = ok && m_log->LoadFromFile(file) != 0;
    if (!ok) {
        SetDefaults();
        return 0;
    }
    return 1;
}

void CScrSample::SetDefaults() {
    CSampleBase::SetDefaults();
    if (m_info) m_info->SetDefaults();
    if (m_conditions) m_conditions->SetDefaults();
    if (m_reportOptions) m_reportOptions->SetDefaults();
    if (m_collected) m_collected->SetDefaults();
    if (m_log) m_log->SetDefaults();
}

uint16_t CScrSample::SaveParts(CSubsetFile* file) {
    if (!file || !m_info || !m_conditions || !m_reportOptions || !m_collected) return 0;
    // A document without its log is incomplete: it is not written.
    if (!m_log) return 0;
    file->SetFirstTemporaryId(kDirectoryIdLimit);
    // The script subset id names a subset of the own file only; another file is not touched.
    if (file == GetRootFile() && !m_conditions->ClearScriptSubset(file)) {
        // Its script could not be read: writing the empty one would lose it.
        RecordsLog::ShowFileError(kFileErrDamaged, file->GetFileSpec().GetFullPath());
        return 0;
    }
    if (IScrReportOptions* options = GetReportOptionsInterface()) options->ReleaseListSegment(file);
    if (!file->WriteSubset(this)) return 0;
    for (CCoordSubset* part :
         {static_cast<CCoordSubset*>(m_info.get()), static_cast<CCoordSubset*>(m_conditions.get()),
          m_reportOptions.get(), static_cast<CCoordSubset*>(m_collected.get()),
          static_cast<CCoordSubset*>(m_log.get())}) {
        if (!part->SaveToFile(file)) return 0;
    }
    if (!GetParent()) {
        if (auto* manager = dynamic_cast<CFileManager*>(m_hub))
            file->SetAttribute(kAttrFamily, manager->GetFamilyName(GetSubsetId()));
    }
    return 1;
}

uint16_t CScrSample::SaveAnalysisParts(CSubsetFile* file) {
    if (!file || !m_collected || !m_log) return 0;
    return m_collected->SaveToFile(file) && m_log->SaveToFile(file) ? 1 : 0;
}

uint16_t CScrSample::Create(const CFileSpec& fileSpec) {
    CSubsetFile* before = GetRootFile();
    const uint16_t result = CSampleBase::Create(fileSpec);
    if (!result) return 0;
    // Saved as another file that is now its own: the script subset id names the one there.
    if (m_conditions && GetRootFile() != before) m_conditions->AdoptWrittenScriptSubset();
    // A running test tells the file's other holders that its data moved on.
    if (fileSpec.IsEmpty() && GetAccessMode() == kScrRunMode && m_collected && m_hub &&
        !m_collected->GetOwnKey().IsEmpty()) {
        CBaseRequest notice(kRequestCollectedDataInUse, kScrNoticeSaved, 0);
        m_hub->Notify(m_collected.get(), m_collected->GetOwnKey(), notice);
    }
    return result;
}

uint16_t CScrSample::SaveCollectedData(CSubsetFile* file) {
    return m_collected && file ? m_collected->SaveToFile(file) : 0;
}

bool CScrSample::ImportFromFile(const CFileSpec& fileSpec, int32_t flag) {
    (void)flag;
    if (!m_complete || GetSampleState() != kScrStateNoData) return false;
    // Each of the three reads the file as a template.
    const bool info = m_info->Open(fileSpec, kAccessSharedRead) != 0;
    const bool conditions = m_conditions->Open(fileSpec, kAccessSharedRead) != 0;
    bool options = m_reportOptions->Open(fileSpec, kAccessSharedRead) != 0;
    if (!options && HasRawReportOptions()) options = !m_reportOptions->IsDamaged();
    if (IScrReportOptions* ro = GetReportOptionsInterface())
        ro->SetRecTables(&m_conditions->GetScript().GetRecTables());
    return info && conditions && options;
}

uint16_t CScrSample::GetSelectedReportCount() const {
    const IScrReportOptions* options = GetReportOptionsInterface();
    return options ? options->CountSelected() : 0;
}

int32_t CScrSample::EditReportOptions(QWidget* parent) {
    IScrReportOptions* options = GetReportOptionsInterface();
    return options ? options->ChooseReports(parent) : 0;
}

void CScrSample::GenerateReports(CReportModel& model) {
    if (!m_complete) return;
    if (IScrReportOptions* options = GetReportOptionsInterface())
        options->GenerateReports(*this, model);
}

// ---- names of new files ----

bool CScrSample::MakeDefaultFileSpec(CFileSpec& fileSpec, uint16_t& sequence, const CStr& serial,
                                     const CStr& folder) const {
    CStr dir = folder;
    if (dir.IsEmpty()) {
        CFileSubsystem* files = GetFileSubsystem();
        if (files) dir = files->GetDirectoryInfo(kScrUserDiagFolder).GetBrowseLocation();
    }
    const std::string code = ScrNamePart(m_info ? m_info->GetShortCode() : CStr(), 64);
    const std::string serialPart = ScrNamePart(serial, 4);
    uint32_t n = sequence;
    while (n < kScrSequenceEnd) {
        fileSpec = ScrFileIn(dir, ScrFileName(code, serialPart, n));
        if (!fileSpec.FileExists()) {
            sequence = static_cast<uint16_t>(n);
            return true;
        }
        ++n;
    }
    // Every number is taken: the count starts again at 0, and the operator is told which file
    // stands in the way.
    sequence = 0;
    fileSpec = ScrFileIn(dir, ScrFileName(code, serialPart, 0));
    CLogMessage().ShowWarning(
        CStr(LoadFormat(kMsgScrSequenceWrapped) % fileSpec.GetFullPath().ToWide()));
    return true;
}

// ---- factories and file types ----

CScrSample* CreateScriptSampleAnalyzer(const CFileSpec& fileSpec, int32_t mode) {
    return new CScrSample(0, GetProgramFileManager(), fileSpec, mode, 1);
}

CScrSample* CreateScriptSampleDegasUnit(const CFileSpec& fileSpec, int32_t mode) {
    return new CScrSample(1, GetProgramFileManager(), fileSpec, mode, 1);
}

std::shared_ptr<CScrSample> MakeSharedScrSample(uint32_t kind, Hub* hub,
                                                const CFileSpec& fileSpec) {
    return std::make_shared<CScrSample>(kind, hub, fileSpec, kAccessSharedRead, 1);
}

std::vector<SScrFileType> GetScriptSampleFileTypes(uint32_t kind) {
    if (kind == 0) return {{1050, 1050, u"*.SVT"}, {1050, 1052, u"*.SAC"}, {1050, 1053, u"*.SRO"}};
    if (kind == 1)
        return {{1620, 1620, u"*.SVT-941"}, {1620, 1621, u"*.SAC-941"}, {1620, 1622, u"*.SRO-941"}};
    return {};
}

void SetScrFileTypeRegistrar(ScrFileTypeRegistrar registrar) {
    ScrFileTypeHook() = std::move(registrar);
}

void RegisterScriptSampleFileTypes(uint32_t kind) {
    const std::vector<SScrFileType> types = GetScriptSampleFileTypes(kind);
    if (types.empty()) return;
    // The kind's files can be opened from now on: their forms are there, and their steps can be
    // imported into other scripts.
    RegisterScrSampleTemplates();
    RegisterScrStepImportSource();
    if (ScrFileTypeHook())
        for (const SScrFileType& t : types) ScrFileTypeHook()(t);
    if (kind == 0)
        RegisterSubsetDocType(
            kScrSubsetSampleAnalyzer,
            [](const CFileSpec& target, int32_t mode) -> CCoordSubset* {
                return CreateScriptSampleAnalyzer(target, mode);
            },
            3);
    else
        RegisterSubsetDocType(
            kScrSubsetSampleDegasUnit,
            [](const CFileSpec& target, int32_t mode) -> CCoordSubset* {
                return CreateScriptSampleDegasUnit(target, mode);
            },
            3);
}

void OpenScriptSamples(uint32_t kind) {
    const uint32_t k = kind == 1 ? 1 : 0;
    SServiceFileSelection selection;
    selection.title = kMsgReportServiceFiles;
    selection.category = kScrServiceFolder;
    selection.pattern = CStr(GetScriptLibrary(k).GetScriptFileMask());
    selection.patternIsDefaultFilter = true;
    selection.selectorKind = 3;
    selection.several = true;
    // A name typed that is not there yet is a new service test of the user's own: the selector
    // asks whether to create it, and it is made here.
    selection.mustExist = false;
    for (const CStr& path : SelectServiceFiles(selection)) {
        const CFileSpec file(path);
        const bool isNew = !file.FileExists();
        auto sample =
            std::make_unique<CScrSample>(k, GetProgramFileManager(), file, kAccessExclusive, 1);
        // One that did not open has been reported.
        if (!sample->IsOpen()) continue;
        // The new file is written at once, with the defaults of a new service test: it is
        // there to be chosen even when its window is closed without a change.
        if (isNew && (!sample->IsComplete() || sample->Create(CFileSpec()) == 0)) {
            CLogMessage().ShowWarning(CStr::CStrFromResource(kMsgScrNewNotSaved));
            continue;
        }
        if (k == 1 && sample->GetRootFile())
            sample->GetRootFile()->SetAttribute(kAttrFamily, CStr(u"Halvicon"));
        // The editor window takes the document; without one it goes.
        if (sample->OpenEditor()) (void)sample.release();
    }
}
