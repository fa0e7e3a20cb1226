/*
 * Adapts a sample to the service test document interface by forwarding calls to the sample's
 * parts: conditions, collected data, log and information. A part the sample lacks makes a setter
 * do nothing and a getter return an empty or zero value, but the sample pointer itself is used
 * without a check. Byte code comes from a function registered at run time, and documents come from
 * the opener set up at the end. Changes stay in the sample until Save or SaveAs is called.
 */
#include "desktop/scripts/service/scr_sample_document.h"

#include "desktop/instrument/scr_log_monitor.h"
#include "desktop/records/file_manager.h"
// The document's headers name parameters after a word Qt defines as a macro.
#pragma push_macro("signals")
#undef signals
#include "desktop/scripts/sample/scr_sample.h"
#pragma pop_macro("signals")
#include "desktop/scripts/scr_anl_script.h"
#include "linklib/scrdata.h"

namespace {

// The function-local static is built on first use, so a writer can be registered during start-up
// whatever the order of static initialisation.
ScriptByteCodeWriter& ByteCodeWriterSlot() {
    static ScriptByteCodeWriter writer;
    return writer;
}

// The sample log as the script log monitor writes to it.
class CScrSamplePortLog : public IScrPortSample {
public:
    // The log is held weakly, so an adapter still in use elsewhere does not keep the log alive.
    // Entries that come after the log has gone are dropped.
    explicit CScrSamplePortLog(std::weak_ptr<CSampleLog> log) : m_pLog(std::move(log)) {}
    void AddLogEntry(const CDateTime& time, const CStr& text) override {
        if (auto log = m_pLog.lock()) log->AddEntry(time, text);
    }

private:
    std::weak_ptr<CSampleLog> m_pLog;
};

}  // namespace

// Passing an empty function restores the fallback in WriteScript.
void SetScriptByteCodeWriter(ScriptByteCodeWriter writer) {
    ByteCodeWriterSlot() = std::move(writer);
}

CScrSampleDocument::CScrSampleDocument(std::shared_ptr<CScrSample> sample)
    : m_pSample(std::move(sample)) {}

CScrSampleDocument::~CScrSampleDocument() = default;

CFileSpec CScrSampleDocument::GetFileSpec() const {
    return m_pSample->GetFileSpec();
}

CScrAnlScript* CScrSampleDocument::GetScript() {
    CScrAnalysisCond* cond = m_pSample->GetAnalysisConditions();
    return cond ? &cond->GetScript() : nullptr;
}

// Without a script the result is default-built. A registered writer gives the whole result.
// Otherwise only the table count and its check are filled in: 128 tables pass, 129 set
// tooManyTables. The limit equals the number of slots the table monitor has.
SScrWrittenScript CScrSampleDocument::WriteScript(uint32_t capacity, const CStr& bootVersion) {
    CScrAnlScript* script = GetScript();
    if (!script) return {};
    if (ByteCodeWriterSlot()) return ByteCodeWriterSlot()(*script, capacity, bootVersion);
    SScrWrittenScript out;
    out.tableCount = script->GetRecTables().GetCount();
    out.tooManyTables = out.tableCount > 128;
    return out;
}

void CScrSampleDocument::SetStartTime(const CDateTime& time) {
    if (auto* data = m_pSample->GetCollectedData()) data->SetStartTime(time);
}

void CScrSampleDocument::SetEndTime(const CDateTime& time) {
    if (auto* data = m_pSample->GetCollectedData()) data->SetEndTime(time);
}

void CScrSampleDocument::SetIdentification(const CStr& text) {
    if (auto* data = m_pSample->GetCollectedData()) data->SetIdentification(text);
}

// A block without data is ignored. Only GetUsedSize bytes are handed on.
void CScrSampleDocument::AddBlock(const CScrRecBlock& block) {
    auto* data = m_pSample->GetCollectedData();
    if (!data || !block.GetData()) return;
    data->AddBlock(reinterpret_cast<const uint8_t*>(block.GetData()), block.GetUsedSize());
}

void CScrSampleDocument::ResetCollectedData() {
    if (auto* data = m_pSample->GetCollectedData()) data->SetDefaults();
}

void CScrSampleDocument::InsertShowIfAnswers(const std::map<uint32_t, uint16_t>& answers) {
    if (auto* data = m_pSample->GetCollectedData())
        for (const auto& [key, value] : answers) data->ShowIfAnswers().insert({key, value});
}

void CScrSampleDocument::AddLogEntry(const CDateTime& time, const CStr& text) {
    if (const auto& log = m_pSample->GetSampleLog()) log->AddEntry(time, text);
}

// The adapter is made on the first call and shared afterwards. It stays tied to the log the sample
// had at that moment.
std::shared_ptr<IScrPortSample> CScrSampleDocument::GetPortLog() {
    if (!m_pPortLog) m_pPortLog = std::make_shared<CScrSamplePortLog>(m_pSample->GetSampleLog());
    return m_pPortLog;
}

uint16_t CScrSampleDocument::GetSampleState() const {
    return m_pSample->GetSampleState();
}

void CScrSampleDocument::SetSampleState(uint16_t state) {
    m_pSample->SetSampleState(state);
}

// Passes a default file spec to Create, where SaveAs passes the target. In both, a nonzero result
// counts as success.
bool CScrSampleDocument::Save() {
    return m_pSample->Create(CFileSpec()) != 0;
}

bool CScrSampleDocument::SaveAs(const CFileSpec& file) {
    return m_pSample->Create(file) != 0;
}

bool CScrSampleDocument::ImportFrom(const CFileSpec& templ) {
    return m_pSample->ImportFromFile(templ, 0);
}

CStr CScrSampleDocument::GetDescription2() const {
    const auto* info = m_pSample->GetSampleInformation();
    return info ? info->GetDescription(2) : CStr();
}

void CScrSampleDocument::SetDescription2(const CStr& text) {
    if (auto* info = m_pSample->GetSampleInformation()) info->SetDescription(2, text);
}

void CScrSampleDocument::SetDescription3(const CStr& text) {
    if (auto* info = m_pSample->GetSampleInformation()) info->SetDescription(3, text);
}

CStr CScrSampleDocument::GetComment() const {
    const auto* info = m_pSample->GetSampleInformation();
    return info ? info->Comment : CStr();
}

int32_t CScrSampleDocument::GetCount() const {
    const auto* info = m_pSample->GetSampleInformation();
    return info ? info->GetCount() : 0;
}

bool CScrSampleDocument::GetYesNo() const {
    const auto* info = m_pSample->GetSampleInformation();
    return info && info->GetSkipSetting() != 0;
}

// The sequence goes through by reference, so the sample can change the caller's number. On failure
// a fresh file spec is returned, so nothing partly filled in gets out.
CFileSpec CScrSampleDocument::MakeDefaultFileSpec(uint16_t& sequence, const CStr& serial,
                                                  const CStr& folder) {
    CFileSpec out;
    if (!m_pSample->MakeDefaultFileSpec(out, sequence, serial, folder)) return CFileSpec();
    return out;
}

void RegisterScrSampleDocuments() {
    SetServiceDocumentOpener([](uint32_t kind, const CFileSpec& file, int32_t mode,
                                bool report) -> std::shared_ptr<CServiceTestDocument> {
        auto sample =
            std::make_shared<CScrSample>(kind, GetProgramFileManager(), file, mode, report ? 1 : 0);
        // A sample that did not open, or is not complete, is given up here and the caller gets
        // null, so callers must test the result. Otherwise the document takes over the only
        // reference to the sample.
        if (!sample->IsOpen() || !sample->IsComplete()) return nullptr;
        return std::make_shared<CScrSampleDocument>(std::move(sample));
    });
}
