/*
 * Holds the sample file of a port and keeps it in step with the run. AttachSample accepts a sample
 * that is fit for a run, StartRun writes the conditions into it and reopens it for the run, the
 * log methods add entries, and FinishRun marks the file and lets it go. All of them share
 * m_sample; while it is null, starting, logging and finishing do nothing. CBrennixSampleArray
 * stores six such records, and reading them back reopens their samples.
 */
#include "desktop/prep/flowgas/brennix_sample.h"

#include <ctime>

#include "desktop/core/datetime.h"
#include "desktop/core/log.h"
#include "desktop/records/file_manager.h"
#include "desktop/sample/degas_cond.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"

namespace {

constexpr unsigned kMsgSampleInUse = 2641;
constexpr unsigned kMsgFolderMissing = 2646;
constexpr unsigned kMsgFileNotWritable = 2647;

std::function<int64_t()>& TimeSource() {
    static std::function<int64_t()> source;
    return source;
}

CDateTime AtSeconds(int64_t seconds) {
    CDateTime t;
    t.SetTime(seconds);
    return t;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CBrennixSampleGas

CBrennixSampleGas::CBrennixSampleGas() = default;
// Defined here because the header only declares CGasAdsSample, and unique_ptr needs the complete
// type to delete it.
CBrennixSampleGas::~CBrennixSampleGas() = default;

void CBrennixSampleGas::SetTimeSource(std::function<int64_t()> source) {
    TimeSource() = std::move(source);
}

int64_t CBrennixSampleGas::Now() {
    return TimeSource() ? TimeSource()() : static_cast<int64_t>(std::time(nullptr));
}

uint32_t CBrennixSampleGas::GetDataSize() const {
    CFileSpec specOfFile;
    GetFileSpec(specOfFile);
    return specOfFile.GetFullPath().GetStreamSize() + 8;
}

// Reads in WriteData's order: startTime, then the file spec. A spec that was written empty means
// that no sample was held. If the sample file can no longer be opened, the record still counts as
// read but holds no sample.
uint16_t CBrennixSampleGas::ReadData(CInStream& in) {
    DetachSample();
    in.Get(startTime);
    CFileSpec specOfFile;
    if (specOfFile.ReadData(in) == 0 || !in.Ok()) return 0;
    if (!specOfFile.IsEmpty()) {
        // The run goes on: the sample is held again (state 2) until the unit reports its end.
        auto sample = std::make_unique<CGasAdsSample>(GetProgramFileManager(), specOfFile,
                                                      kAccessAnalysisSave);
        if (sample->IsOpen()) {
            sample->SetSampleState(kStateRunning);
            m_sample = std::move(sample);
        }
    }
    return in.Ok() ? 1 : 0;
}

uint16_t CBrennixSampleGas::WriteData(COutStream& out) const {
    out.PutU32(startTime);
    CFileSpec specOfFile;
    GetFileSpec(specOfFile);
    specOfFile.WriteData(out);
    return 1;
}

bool CBrennixSampleGas::AttachSample(const CFileSpec& fileSpec) {
    if (m_sample &&
        m_sample->GetFileSpec().GetFullPath().CompareNoCase(fileSpec.GetFullPath()) == 0)
        return true;
    if (!fileSpec.DirectoryExists() || !fileSpec.CanWrite(false)) {
        const unsigned id = fileSpec.DirectoryExists() ? kMsgFileNotWritable : kMsgFolderMissing;
        CLogMessage().ShowWarning(CStr(LoadFormat(id) % fileSpec.GetFullPath().ToWide()));
        return false;
    }
    std::unique_ptr<CCoordSubset> doc(
        CreateSubsetDocument(kSubsetSample, fileSpec, kAccessWholeInPlace, true));
    // A document of another class is deleted along with doc. Ownership passes to m_sample only
    // after the checks below, and then replaces the sample held before.
    auto* sample = dynamic_cast<CGasAdsSample*>(doc.get());
    if (sample == nullptr) return false;
    // Choosing a sample writes nothing: the file is only written when its run starts. Whether
    // it can be written then was asked above; a sample that could not be read whole is not
    // written over.
    const bool usable = sample->IsOpen() && !sample->IsSampleDamaged();
    const uint16_t state = sample->GetSampleState();
    // kStatePrepDone is the state FinishRun leaves, so a sample that was degassed once can be
    // chosen again.
    if (usable && (state == kStateNoData || state == kStatePrepDone)) {
        m_sample.reset(static_cast<CGasAdsSample*>(doc.release()));
        return true;
    }
    // Only a sample that opened but is in another state (another run, collected data) is
    // worth a word; the file errors have been shown by the document.
    if (usable) CLogMessage().ShowWarningId(kMsgSampleInUse);
    return m_sample != nullptr;
}

void CBrennixSampleGas::DetachSample() {
    m_sample.reset();
}

void CBrennixSampleGas::GetFileSpec(CFileSpec& fileSpec) const {
    if (m_sample)
        fileSpec = m_sample->GetFileSpec();
    else
        fileSpec.Clear();
}

void CBrennixSampleGas::SetSampleDescription(const CStr& text) {
    if (m_sample) m_sample->SetDescription(text);
}

void CBrennixSampleGas::GetSampleDescription(CStr& text) const {
    text = m_sample ? m_sample->GetSampleDescription() : CStr();
}

// The file is written after each entry, so the log on disk keeps up with the run. Without a sample
// the entry is dropped.
void CBrennixSampleGas::LogAt(int64_t seconds, const CStr& text) {
    if (!m_sample) return;
    m_sample->AddLogEntry(AtSeconds(seconds), text);
    m_sample->Create(CFileSpec());
}

void CBrennixSampleGas::LogEvent(const CStr& text) {
    LogAt(Now(), text);
}

void CBrennixSampleGas::LogEventAt(uint16_t minute, const CStr& text) {
    // Both terms are widened to 64 bits before the sum, so it cannot wrap. Minute 5 of a run with
    // startTime 1000000 is logged at 1000300.
    LogAt(static_cast<int64_t>(startTime) + int64_t{minute} * 60, text);
}

// The result is a part of the held sample: fetch it again after StartRun, which replaces the
// sample object, and do not keep it past FinishRun or DetachSample.
CDegasCond* CBrennixSampleGas::GetDegasConditions() const {
    return m_sample ? dynamic_cast<CDegasCond*>(m_sample->GetPart(kSubsetDegasConditions))
                    : nullptr;
}

void CBrennixSampleGas::StartRun(CDegasCond& conditions) {
    if (!m_sample) return;
    // The conditions chosen for the port are kept in their own file for the next run.
    const int32_t mode = conditions.GetAccessMode();
    // Conditions opened in another mode, such as kAccessSharedRead, are copied into the sample but
    // not written back to their own file.
    if (conditions.IsOpen() && (mode == kAccessExclusive || mode == kAccessEdit))
        conditions.Create(CFileSpec());
    if (CDegasCond* own = GetDegasConditions()) *own = conditions;
    if (auto* info =
            dynamic_cast<CSampleInformationBase*>(m_sample->GetPart(kSubsetSampleInformation)))
        info->ReservedWord = 1;  // degassed on the flowing-gas unit
    // The changes must reach the file before the object is dropped, since the sample is then
    // opened anew from that file. The spec is copied out first because it comes from the object
    // about to be destroyed.
    m_sample->Create(CFileSpec());
    const CFileSpec specOfFile = m_sample->GetFileSpec();
    m_sample.reset();
    auto reopened =
        std::make_unique<CGasAdsSample>(GetProgramFileManager(), specOfFile, kAccessAnalysisSave);
    reopened->SetSampleState(kStatePrepTaken);
    // If the file cannot be reopened or written, m_sample stays null and later log and finish
    // calls do nothing.
    if (reopened->IsOpen() && reopened->Create(CFileSpec()) != 0) m_sample = std::move(reopened);
    startTime = static_cast<uint32_t>(Now());
}

void CBrennixSampleGas::FinishRun() {
    if (!m_sample) return;
    m_sample->SetSampleState(kStatePrepDone);
    m_sample->Create(CFileSpec());
    m_sample.reset();
}

bool CBrennixSampleGas::SaveSample(const CFileSpec& fileSpec) {
    return m_sample && m_sample->Create(fileSpec) != 0;
}

// ---------------------------------------------------------------------------------------------
// CBrennixSampleArray

CBrennixSampleArray::CBrennixSampleArray(Factory factory, Hub* hub, const CFileSpec& unitFile,
                                         int32_t mode)
    : CCoordSubset(hub, unitFile, mode, false), m_factory(std::move(factory)) {
    // Reading waits for the constructor body: m_factory is set by then, and virtual calls reach
    // this class's overrides, which they would not do from the base constructor.
    if (GetRootFile() != nullptr) Initialize();
}

CBrennixSampleArray::~CBrennixSampleArray() = default;

void CBrennixSampleArray::SetDefaults() {
    for (auto& s : m_samples) s.reset();
}

uint32_t CBrennixSampleArray::GetDataSize() const {
    uint32_t size = 1;
    for (const auto& s : m_samples) size += 2 + (s ? s->GetDataSize() : 0);
    return size;
}

uint16_t CBrennixSampleArray::ReadData(CInStream& in) {
    SetDefaults();
    for (auto& slot : m_samples) {
        if (!in.Ok()) break;
        uint16_t present = 0;
        in.Get(present);
        if (present == 0 || !in.Ok() || !m_factory) continue;
        std::shared_ptr<CBrennixSample> sample = m_factory();
        if (!sample) continue;
        sample->Read(in);
        slot = std::move(sample);
    }
    if (!in.Ok()) {
        // A damaged file leaves no half-read records behind.
        SetDefaults();
        return 0;
    }
    return 1;
}

// The slots carry no port number. Position alone ties a record to its port, so an empty slot still
// writes its 0.
uint16_t CBrennixSampleArray::WriteData(COutStream& out) const {
    for (const auto& s : m_samples) {
        out.PutU16(s ? 1 : 0);
        if (s && s->Write(out) == 0) return 0;
    }
    return 1;
}

std::shared_ptr<CBrennixSample> CBrennixSampleArray::GetSample(int port) const {
    if (port < 0 || port >= kPorts) return nullptr;
    return m_samples[static_cast<size_t>(port)];
}

void CBrennixSampleArray::SetSample(int port, std::shared_ptr<CBrennixSample> sample) {
    if (port >= 0 && port < kPorts) m_samples[static_cast<size_t>(port)] = std::move(sample);
}

// Drops the array's share only: a record also held elsewhere lives on, and the unit file keeps its
// old contents until Save.
void CBrennixSampleArray::ReleaseSample(int port) {
    SetSample(port, nullptr);
}

bool CBrennixSampleArray::Save() {
    const bool ok = Create(CFileSpec()) != 0;
    Flush();
    return ok;
}
