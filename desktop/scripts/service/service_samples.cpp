/*
 * Holds the document of port 0 beside the file name that the base class stores. The name outlives
 * the document: clearing drops only the document, so ReopenSamples can open the same file again in
 * another access mode. Choosing a file replaces both and opens the new document for editing. Other
 * ports are ignored or answered with null or false.
 */
#include "desktop/scripts/service/service_samples.h"

#include "desktop/core/log.h"
#include "desktop/scripts/scr_library.h"
#include "desktop/scripts/service_commands.h"

// The base gets 1 as its number of ports. A kind other than 1 is stored as 0.
CServiceTestSamplesData::CServiceTestSamplesData(CFileManager* hub, uint32_t kind)
    : CGasAnalysisSamplesData(hub, 1), m_uiKind(kind == 1 ? 1 : 0) {}

void CServiceTestSamplesData::SetDefaults() {
    m_fCancelled = false;
    m_fChosen = false;
    m_pDocument.reset();
    CGasAnalysisSamplesData::SetDefaults();
}

std::shared_ptr<CServiceTestDocument> CServiceTestSamplesData::GetSampleRef(uint16_t port) const {
    return port == 0 ? m_pDocument : nullptr;
}

void CServiceTestSamplesData::SetSampleRef(uint16_t port,
                                           std::shared_ptr<CServiceTestDocument> document) {
    if (port != 0) return;
    // The name is read before the move below empties the pointer. A null document leaves the
    // stored name as it was.
    if (document) SetFileSpec(0, document->GetFileSpec());
    m_pDocument = std::move(document);
}

void CServiceTestSamplesData::ClearSample(uint16_t port) {
    if (port == 0) m_pDocument.reset();
}

void CServiceTestSamplesData::ClearSamples() {
    m_pDocument.reset();
}

bool CServiceTestSamplesData::OpenSample(uint16_t port, const CFileSpec& file, int32_t mode,
                                         bool checkExists) {
    if (port != 0) return false;
    // An occupied port keeps its document whatever file is asked for, so a caller who wants
    // another must clear it first. True means only that the port number was valid; HoldsSample
    // tells whether a document is open.
    if (m_pDocument || file.IsEmpty()) return true;
    if (file.FileExists() || !checkExists) {
        auto document = OpenServiceDocument(m_uiKind, file, mode);
        if (document) {
            SetSampleRef(0, std::move(document));
        } else {
            CLogMessage().PostNote(CStr(LoadFormat(kMsgCannotOpen) % file.GetFileName()));
            ClearSample(0);
        }
    } else {
        CLogMessage().ShowWarning(CStr(LoadFormat(kMsgMissing) % file.GetFullPath()));
        ClearSample(0);
    }
    return true;
}

bool CServiceTestSamplesData::ChooseSample(uint16_t port) {
    if (port != 0) return false;
    SServiceFileSelection s;
    s.title = kMsgChooseTitle;
    // The file dialog with its name field: a service test may be named here to be made.
    s.selectorKind = 3;
    s.pattern = CStr(GetScriptLibrary(m_uiKind).GetScriptFileMask());
    s.patternIsDefaultFilter = true;
    s.several = false;
    const std::vector<CStr> files = SelectServiceFiles(s);
    if (files.empty()) return false;
    const CFileSpec file(files.front());
    // Without this, OpenSample would find the port occupied and return before opening the new
    // file.
    ClearSample(0);
    SetFileSpec(0, file);
    OpenSample(0, file, kSvcAccessEdit, false);
    // A newly typed name has a document but no file yet, so it is written at once.
    if (m_pDocument && !file.FileExists()) m_pDocument->SaveAs(file);
    CLogMessage().Log(CStr(LoadFormat(kMsgChosen) % file.GetFullPath()));
    return true;
}

int CServiceTestSamplesData::ReopenSamples(int32_t mode) {
    // Released first, so a missing file or a failed opening leaves the port empty and the answer
    // 0.
    m_pDocument.reset();
    const CFileSpec& file = GetFileSpec(0);
    if (file.IsEmpty() || !file.FileExists()) return 0;
    m_pDocument = OpenServiceDocument(m_uiKind, file, mode);
    return m_pDocument ? 1 : 0;
}

void CServiceTestSamplesData::SaveSamples() {
    if (m_pDocument) m_pDocument->Save();
}
