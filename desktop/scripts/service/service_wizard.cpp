/*
 * Drives the service-test wizards as a small state machine: keys move between idle (0), selection
 * (1) and run (2) through a transition table, and CreateState builds the object for the state
 * entered. The samples data and the report destination belong to the wizard and are handed to its
 * states, which is how a choice reaches the run. Start loads the saved record and takes up a run
 * the instrument still has, while SaveState writes the record back. The scheduled wizard reuses
 * this machine with its own entry, buttons and first state, and saves nothing.
 */
#include "desktop/scripts/service/service_wizard.h"

#include "desktop/control/wizard_record.h"
#include "desktop/core/log.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/scripts/service/sched_diag_state.h"
#include "desktop/scripts/service/service_select_state.h"

namespace {

// The slot is a local static, built on first use, so an editor can be registered at any point of
// program start. It is empty until then, which EditServiceReportDest tests before calling it.
ReportDestEditor& ReportDestEditorSlot() {
    static ReportDestEditor editor;
    return editor;
}

// The saved record's samples list carries a version byte of its own.
constexpr uint8_t kSamplesVersion = 1;

// The id keeps the records of the modes apart within one settings file. Modes without a case of
// their own share 1055.
uint16_t WizardSubsetId(int32_t mode) {
    switch (mode) {
        case kServiceDegas:
            return 1049;
        case kServiceUserDiag:
            return 1058;
        case kServiceScheduled:
            return 1059;
        default:
            return 1055;
    }
}

}  // namespace

void SetServiceReportDestEditor(ReportDestEditor editor) {
    ReportDestEditorSlot() = std::move(editor);
}

bool EditServiceReportDest(CReportDest& dest) {
    return ReportDestEditorSlot() && ReportDestEditorSlot()(dest);
}

// ---- CServiceTestWizard

CServiceTestWizard::CServiceTestWizard(int32_t mode, SServiceContext context, bool start)
    : m_iMode(mode), m_Ctx(std::move(context)) {
    m_Dest.CReportDestInit(CReportDest::kScreen, CFileSpec(), true, 1, 0, true);
    m_pSamples = std::make_shared<CServiceTestSamplesData>(m_Ctx.hub, GetKind());
    m_ReEnter.SetHandler(this);
    SetState(nullptr, 0, false);
    // Each entry reads state, key, next state: (1, 1, 2) takes the selection to the run on key 1,
    // and (2, 0, 2) runs again from the run state on key 0.
    AddTransition(0, 0, 1);
    AddTransition(1, 3, 0);
    AddTransition(1, 1, 2);
    AddTransition(2, 1, 1);
    AddTransition(2, 2, 1);
    AddTransition(2, 0, 2);
    AddTransition(2, 3, 0);
    // Virtual calls made during this constructor reach this class's versions only. A derived
    // wizard that overrides what Start uses passes false and calls Start from its own constructor.
    if (start) Start();
}

CServiceTestWizard::~CServiceTestWizard() {
    // Stopped first, so that a pending re-entry cannot call Enter on a wizard that is being taken
    // apart.
    m_ReEnter.Stop();
    // The states go before what they use; a running test keeps its saved record.
    m_pState.reset();
    if (m_fRunOnce) ReleaseRunOnce();
    SetBusy(false);
}

uint32_t CServiceTestWizard::GetKind() const {
    return m_Ctx.links.config && m_Ctx.links.config->GetInstrumentKind() == 1 ? 1 : 0;
}

uint16_t CServiceTestWizard::GetSubsetId() const {
    return WizardSubsetId(m_iMode);
}

void CServiceTestWizard::SetBusy(bool busy) {
    // Acting only on a change keeps BeginBusy and EndBusy paired, however often the callers repeat
    // the same value.
    if (busy == m_fBusy) return;
    m_fBusy = busy;
    if (!m_Ctx.links.config) return;
    if (busy)
        m_Ctx.links.config->BeginBusy();
    else
        m_Ctx.links.config->EndBusy();
}

void CServiceTestWizard::SetDefaults() {
    m_pSamples->SetDefaults();
    m_Dest.CReportDestInit(CReportDest::kScreen, CFileSpec(), true, 1, 0, true);
    m_uiReserved = 0;
    if (m_iMode == kServiceUserDiag || m_iMode == kServiceScheduled) {
        // User diagnostics report into the user-diagnostics folder.
        CFileSubsystem* files = GetFileSubsystem();
        if (files && files->HasDirectoryInfo(4))
            m_Dest.SetFile(CFileSpec(files->GetDirectoryInfo(4).GetBrowseLocation()));
    }
}

void CServiceTestWizard::Start() {
    m_pSamples = std::make_shared<CServiceTestSamplesData>(m_Ctx.hub, GetKind());
    SetDefaults();
    std::vector<uint8_t> bytes;
    if (!m_Ctx.stateFile.empty() && LoadWizardRecord(m_Ctx.stateFile, GetSubsetId(), bytes) &&
        !ReadRecord(bytes)) {
        // A failed read may have filled part of the samples or the destination, or installed a
        // state, so everything goes back to the defaults.
        SetState(nullptr, 0, false);
        SetDefaults();
    }
    if (Resume() && IsRunning() && !m_fRunOnce) {
        AcquireRunOnce();
        m_fRunOnce = true;
    }
    // The member starts at 1 and SaveState does nothing while it is set. It is cleared only now,
    // so the record is not overwritten before it has been read and resumed.
    m_uiSuspended = 0;
    SaveState();
}

// ReadRecord takes the fields in exactly this order, so the two must change together. The run
// state's bytes come last and only for state 2, which lets a reader that does not resume leave
// them unread.
std::vector<uint8_t> CServiceTestWizard::WriteRecord() const {
    COutStream out;
    out.PutU8(kVersion);
    out.PutU8(kSamplesVersion);
    m_pSamples->Write(out);
    m_Dest.Write(out);
    out.PutU16(m_uiReserved);
    out.PutI16(m_iStateId);
    if (m_iStateId == 2 && m_pState) m_pState->WriteState(out);
    return out.Bytes();
}

bool CServiceTestWizard::ReadRecord(const std::vector<uint8_t>& bytes) {
    CInStream in(bytes);
    const uint8_t version = in.GetU8();
    if (!in.Ok()) return false;
    // An older record leaves the wizard at its defaults.
    if (version < kVersion) return true;
    if (in.GetU8() != kSamplesVersion || !in.Ok() || !m_pSamples->Read(in)) return false;
    // The list keeps its file, not the chosen mark: a stored file was chosen.
    m_pSamples->SetSamplesChosen(!m_pSamples->GetFileSpec(0).IsEmpty());
    if (m_Dest.Read(in) == 0 || !in.Ok()) return false;
    m_uiReserved = in.GetU16();
    // Signed, because Leave saves the record with state -1; any id but 2 comes back as idle.
    const int16_t id = in.GetI16();
    if (!in.Ok()) return false;
    // Only a run whose script the instrument still runs is taken up again; a selection has
    // nothing to resume.
    CScrCommTransport* channel = m_Ctx.links.channel;
    if (id == 2 && channel && channel->GetScriptState() != CScrCommTransport::eNoScript) {
        SetState(CreateState(2), 2, false);
        if (m_pState) m_pState->ReadState(in);
    } else {
        SetState(nullptr, 0, false);
    }
    // Also covers the run state's own ReadState: if that breaks the stream, Start discards the
    // state just installed.
    return in.Ok();
}

void CServiceTestWizard::SaveState() {
    if (m_uiSuspended != 0 || m_Ctx.stateFile.empty()) return;
    SaveWizardRecord(m_Ctx.stateFile, GetSubsetId(), WriteRecord());
}

void CServiceTestWizard::Enter() {
    CWizzardStateMgr::Enter();
    SetState(CreateState(1), 1, true);
    // Enter can be called again while the hold is still there, for example from TimeExpired. The
    // flag makes sure it is acquired once and released once.
    if (!m_fRunOnce) {
        AcquireRunOnce();
        m_fRunOnce = true;
    }
    SetBusy(true);
    SaveState();
}

void CServiceTestWizard::Leave() {
    if (!IsSuspended() && m_fRunOnce) {
        ReleaseRunOnce();
        m_fRunOnce = false;
    }
    SetState(nullptr, -1, true);
    CWizzardHandler::Leave();
    // Reset before the save, so that the record does not keep the selection that was just left.
    m_pSamples->SetDefaults();
    SaveState();
    SetBusy(false);
}

bool CServiceTestWizard::Resume() {
    if (!m_pState) return false;
    if (m_pState->Resume()) {
        SetBusy(true);
        m_iStatus = kActive;
        return true;
    }
    // The state refused to go on, so the wizard falls back to idle instead of showing a run that
    // is not followed.
    SetBusy(false);
    SetState(nullptr, 0, false);
    return false;
}

void CServiceTestWizard::OnKey(int32_t key) {
    // Example: while key 1 is handled, the entry of the new state sends key 2. The depth is 1, so
    // key 2 is queued, and the loop below handles it once key 1 has returned. Keys queued during
    // the loop are taken by the same loop, in order of arrival.
    if (m_iKeyDepth > 0) {
        m_PendingKeys.push_back(key);
        return;
    }
    ++m_iKeyDepth;
    CWizzardHandler::OnKey(key);
    while (!m_PendingKeys.empty()) {
        const int32_t next = m_PendingKeys.front();
        m_PendingKeys.pop_front();
        CWizzardHandler::OnKey(next);
    }
    --m_iKeyDepth;
}

void CServiceTestWizard::ReEnterLater() {
    m_ReEnter.Start(CTimeInterval(0));
}

void CServiceTestWizard::TimeExpired() {
    Enter();
}

std::unique_ptr<CWizzardState> CServiceTestWizard::CreateState(int16_t id) {
    std::unique_ptr<CWizzardState> state;
    if (id == 1) {
        // Only the selection starts from reset samples. The run must find them as the selection
        // left them.
        m_pSamples->SetDefaults();
        state =
            std::make_unique<CServiceTestSelectSamplesState>(this, m_pSamples, m_Ctx.links.config);
    } else if (id == 2) {
        state = std::make_unique<CServiceTestAnalysisState>(this, m_pHeader, m_pSamples, &m_Dest,
                                                            m_Ctx.links, m_iMode);
    } else {
        return nullptr;
    }
    SetupButtons(id);
    return state;
}

CWizzardContent* CServiceTestWizard::CreateView() {
    // The pages are the frame's; the wizard only says which state is shown.
    return m_iStateId == 1 || m_iStateId == 2 ? CWizzardHandler::CreateView() : nullptr;
}

void CServiceTestWizard::SetButtons(std::initializer_list<int> shown,
                                    std::initializer_list<int> hidden) {
    for (int n : shown) SetButtonVisible(n, true);
    for (int n : hidden) SetButtonVisible(n, false);
}

void CServiceTestWizard::SetupButtons(int16_t id) {
    if (id == 1) {
        SetButtonText(0, CStr::CStrFromResource(kTextBack));
        SetButtonText(1, CStr::CStrFromResource(kTextStart));
        SetButtonText(3, CStr::CStrFromResource(kTextCancel));
        SetButtons({0, 1, 3}, {2});
        SetButtonEnabled(1, m_pSamples->AreSamplesChosen());
        SetButtonEnabled(3, true);
    } else if (id == 2) {
        CServiceTestAnalysisState* run = RunState();
        // RunState is null unless the wizard is already in state 2, so the buttons prepared on the
        // way from the selection are those of a running test, with Finish alone enabled.
        if (run && m_iStateId == 2 && run->IsFinished()) {
            SetButtonEnabled(0, true);
            SetButtonEnabled(1, true);
            SetButtonEnabled(2, false);
            SetButtonEnabled(3, true);
        } else {
            SetButtonText(2, CStr::CStrFromResource(kTextFinish));
            SetButtonVisible(2, true);
            SetButtonEnabled(2, true);
            SetButtonEnabled(0, false);
            SetButtonEnabled(1, false);
            SetButtonEnabled(3, false);
        }
    }
}

void CServiceTestWizard::OnButton1() {
    // An editor open on the chosen file would go on editing the file the run writes into.
    if (m_iStateId == 1 && m_pSamples && !m_pSamples->CloseSampleEditors(m_Ctx.closeSampleEditor))
        return;
    OnKey(1);
}

void CServiceTestWizard::OnButton3() {
    m_pSamples->SetDefaults();
    SaveState();
    OnKey(3);
}

void CServiceTestWizard::SetHeader(CWizardHeader* header) {
    m_pHeader = header;
    if (CServiceTestAnalysisState* run = RunState()) run->SetHeader(header);
}

CServiceTestAnalysisState* CServiceTestWizard::RunState() const {
    return m_iStateId == 2 ? dynamic_cast<CServiceTestAnalysisState*>(m_pState.get()) : nullptr;
}

void CServiceTestWizard::SetSamplesChosen(bool chosen) {
    m_pSamples->SetSamplesChosen(chosen);
}

bool CServiceTestWizard::EditReportDestination() {
    const CReportDest copy = m_Dest;
    // The editor works on the live destination, so a cancelled edit is undone from the copy.
    if (!EditServiceReportDest(m_Dest)) m_Dest = copy;
    return true;
}

// ---- CUserDiagWizard

CUserDiagWizard::CUserDiagWizard(SServiceContext context)
    : CServiceTestWizard(kServiceUserDiag, std::move(context), true) {}

// ---- CSchedDiagWizard

CSchedDiagWizard::CSchedDiagWizard(SServiceContext context)
    : CServiceTestWizard(kServiceScheduled, std::move(context), false) {
    // Called here and not by the base constructor, so that the overrides of this class apply,
    // among them the SaveState that writes nothing.
    Start();
    SetState(nullptr, 0, false);
    // Added to the base table: key 1 leaves idle, as Enter sends it, and key 2 in state 1 builds
    // the due-file state anew.
    AddTransition(0, 1, 1);
    AddTransition(1, 2, 1);
}

void CSchedDiagWizard::Enter() {
    // A re-entry after a cancel ends the series here, before the samples are reset and another
    // file is looked for.
    if (m_pSamples->IsCancelled()) {
        Leave();
        return;
    }
    ManagerEnter();
    SetState(nullptr, 0, true);
    m_pSamples->SetDefaults();
    SetBusy(true);
    OnKey(1);
}

void CSchedDiagWizard::Leave() {
    SetState(nullptr, -1, true);
    HandlerLeave();
    m_pSamples->SetDefaults();
    SetBusy(false);
}

std::unique_ptr<CWizzardState> CSchedDiagWizard::CreateState(int16_t id) {
    std::unique_ptr<CWizzardState> state;
    if (id == 1)
        state = std::make_unique<CSchedDiagState>(this, m_Ctx.links.config, m_pSamples, m_DueList,
                                                  m_uiPromptEnabled != 0, m_uiPromptMinutes);
    else if (id == 2)
        state = std::make_unique<CServiceTestAnalysisState>(this, m_pHeader, m_pSamples, &m_Dest,
                                                            m_Ctx.links, m_iMode);
    SetupButtons(id);
    return state;
}

void CSchedDiagWizard::SetupButtons(int16_t id) {
    (void)id;
    SetButtons({2}, {1, 0, 3});
}

CWizzardContent* CSchedDiagWizard::CreateView() {
    return m_iStateId == 2 ? StateView() : nullptr;
}

void CSchedDiagWizard::SetHeader(CWizardHeader* header) {
    // A null header is ignored, so the last one stays in place for the run state of the next file.
    if (header) CServiceTestWizard::SetHeader(header);
}

void CSchedDiagWizard::OnCancel() {
    m_pSamples->SetDefaults();
    SaveState();
    OnKey(3);
    // Key 3 leads only to idle; Leave then sets state -1, which marks the series as over, and ends
    // the busy mark.
    Leave();
}

std::unique_ptr<CServiceTestWizard> MakeServiceTestWizard(int32_t mode, SServiceContext context) {
    switch (mode) {
        case kServiceDegas:
            return std::make_unique<CServiceTestDegasWizard>(std::move(context));
        case kServiceUserDiag:
            return std::make_unique<CUserDiagWizard>(std::move(context));
        case kServiceScheduled:
            return std::make_unique<CSchedDiagWizard>(std::move(context));
        default:
            return std::make_unique<CServiceTestWizard>(mode, std::move(context), true);
    }
}
