/*
 * Takes a function on the instrument from a confirm form through a monitored run to its end or
 * failure. The controller builds the wizard, which reads its saved phase, and creating the window
 * then enters the confirm phase or shows a resumed run. Button 0 starts the operation;
 * script-channel states travel back through the operation to the wizard, which answers, fails or
 * leaves. Wizard and controller share the type, whose busy mark and cancel confirmation last until
 * the wizard leaves or is destroyed. Phase changes come before the save, so the record holds the
 * new phase.
 */
#include "desktop/control/confirm_monitor.h"

#include "desktop/control/wizard_record.h"
#include "desktop/core/datetime.h"
#include "desktop/core/log.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/instrument/inst_log.h"

// ---- CCalibConfirmCancel

CCalibConfirmCancel::CCalibConfirmCancel(CWizzardState* owner, void* parentWindow, CInstLog* log,
                                         CStr logText, CStr question, CStr title,
                                         SDialogHooks hooks)
    : m_pOwner(owner),
      m_pParent(parentWindow),
      m_pLog(log),
      m_LogText(std::move(logText)),
      m_Question(std::move(question)),
      m_Title(title.IsEmpty() ? CStr::CStrFromResource(NWizConfMon::kTextCancelTitle)
                              : std::move(title)),
      m_Hooks(std::move(hooks)) {}

CCalibConfirmCancel::~CCalibConfirmCancel() {
    CloseDialog();
}

// Called on each press of button 3 during a run. The first press opens the dialog and returns
// false; OnOK sets the flag and presses again, and that second call logs and returns true.
bool CCalibConfirmCancel::ConfirmCancel() {
    if (m_fConfirmed) {
        if (m_pLog && !m_LogText.IsEmpty()) {
            CDateTime now;
            now.SetTime(CDateTime::Now());
            m_pLog->LogCalibrationEvent(now, m_LogText);
        }
        return true;
    }
    if (m_fDialogOpen) return false;
    // Set before the hook runs and even when there is no hook, so another press cannot open a
    // second dialog and OnOK still works without a window.
    m_fDialogOpen = true;
    if (m_Hooks.open) m_Hooks.open(*this, m_pParent);
    return false;
}

void CCalibConfirmCancel::CloseDialog() {
    if (!m_fDialogOpen) return;
    // Cleared before the hook, so a close hook that calls OnCancel back finds nothing left to
    // close.
    m_fDialogOpen = false;
    if (m_Hooks.close) m_Hooks.close(*this);
}

// Ignored once the dialog is closed, so a late OK cannot confirm a cancel that was dismissed.
void CCalibConfirmCancel::OnOK() {
    if (!m_fDialogOpen) return;
    m_fConfirmed = true;
    CloseDialog();
    // Last: pressing the button may end the wizard and delete this object.
    if (m_pOwner) m_pOwner->OnButton(3);
}

void CCalibConfirmCancel::OnCancel() {
    CloseDialog();
}

// ---- the script operation

namespace NWizConfMon {

// A virtual call in a destructor runs this class's own Detach. The channel must still exist here
// if the operation is attached.
CWizOpScriptCal::~CWizOpScriptCal() {
    // The channel must not report to an operation that is gone.
    Detach();
}

bool CWizOpScriptCal::IsRunning() const {
    return m_pChannel && m_pChannel->IsScriptRunning();
}

bool CWizOpScriptCal::Start() {
    if (!m_pChannel) return false;
    std::vector<uint8_t> script(IScriptChannel::kScriptSize, 0);
    if (!FillScript(script)) return false;
    // FillScript may have changed the vector's length, but the request has a fixed size: 300 bytes
    // are padded with zeros to 2,048, and a longer script is cut there.
    script.resize(IScriptChannel::kScriptSize);
    return m_pChannel->Execute(script);
}

// Repeated calls subscribe once, so a resumed or restarted operation does not receive each state
// twice.
void CWizOpScriptCal::Attach() {
    if (m_fAttached || !m_pChannel) return;
    m_pChannel->AddStateListener(this);
    m_fAttached = true;
}

void CWizOpScriptCal::Detach() {
    if (!m_fAttached) return;
    m_fAttached = false;
    if (m_pChannel) m_pChannel->RemoveStateListener(this);
}

// Asks for the end without waiting for it. The wizard stays in its running phase until the channel
// reports kStateEnded.
void CWizOpScriptCal::Abort() {
    if (m_pChannel) m_pChannel->Request(IScriptChannel::kRequestAbort);
}

void CWizOpScriptCal::Answer(int32_t answer) {
    (void)answer;
    if (m_pChannel) m_pChannel->Request(IScriptChannel::kRequestAnswer);
}

void CWizOpScriptCal::OnScriptState(uint8_t state) {
    if (m_pWizard) m_pWizard->OnScriptState(state);
}

}  // namespace NWizConfMon

// ---- CWizConfMonType

CWizConfMonType::CWizConfMonType(const SWizConfMonSettings& settings, CInstConfigBase* config,
                                 CInstLog* log)
    : m_Settings(settings), m_pConfig(config), m_pLog(log) {}

// Gives back a mark still held. Overrides of ClearBusy in derived types are not reached from here,
// and the configuration must outlive the type.
CWizConfMonType::~CWizConfMonType() {
    ClearBusy();
}

void CWizConfMonType::MarkBusy() {
    // Once per function: the configuration counts its busy marks.
    if (m_fBusy) return;
    m_fBusy = true;
    if (m_pConfig) m_pConfig->BeginBusy();
}

void CWizConfMonType::ClearBusy() {
    if (!m_fBusy) return;
    m_fBusy = false;
    if (m_pConfig) m_pConfig->EndBusy();
}

// A type with an empty log text is cancelled without a question. Otherwise the confirmation object
// is kept between presses, because it carries the answer; the log text, question and title are
// those of the first press.
bool CWizConfMonType::ConfirmCancel(CWizzardState* wizard, void* parentWindow) {
    const CStr logText = GetCancelLogText();
    if (logText.IsEmpty()) return true;
    if (!m_pConfirmCancel) {
        m_pConfirmCancel = std::make_unique<CCalibConfirmCancel>(wizard, parentWindow, m_pLog,
                                                                 logText, GetCancelQuestion(),
                                                                 GetCancelTitle(), m_CancelDialog);
    } else {
        m_pConfirmCancel->SetParentWindow(parentWindow);
    }
    return m_pConfirmCancel->ConfirmCancel();
}

// The view keeps a bare pointer to this type as its record, so it must be destroyed before the
// type.
std::unique_ptr<CWizzardContent> CWizConfMonType::CreateConfirmView() {
    return std::make_unique<CWizConfMonConfirmView>(m_Settings.formTemplate, this);
}

// ---- CWizConfMonWizard

CWizConfMonWizard::CWizConfMonWizard(CWizConfMon* controller, CInstConfigBase* config,
                                     std::shared_ptr<CWizConfMonType> type)
    : m_pController(controller),
      m_pType(std::move(type)),
      m_SettingsFile(config ? config->GetSettingsFileSpec() : std::string()) {
    // The operation must exist before ReadSaved, which asks it whether the instrument is still
    // running.
    m_pOp = m_pType->CreateOp(this);
    ReadSaved();
    SetButtonVisible(1, false);
    SetButtonVisible(2, false);
    SetButtonText(0, CStr::CStrFromResource(NWizConfMon::kTextStart));
    SetButtonText(3, CStr::CStrFromResource(NWizConfMon::kTextClose));
    if (m_fResumed) SetButtonEnabled(0, false);
    // Until here SaveState returns at once, so nothing done during construction can overwrite the
    // record being read.
    m_fSavingSuppressed = false;
}

CWizConfMonWizard::~CWizConfMonWizard() {
    // The program ends: a running operation keeps its saved record and the restart hold; the
    // busy mark goes with the wizard.
    if (m_pOp) m_pOp->Detach();
    // Goes while the type is still alive, since the confirm view points into it. Leave is not
    // called, so OnFinished does not run and no idle phase is saved.
    m_pView.reset();
    m_pType->DeleteCancelConfirmation();
    m_pType->ClearBusy();
}

void CWizConfMonWizard::ReadSaved() {
    m_pType->SetDefaults();
    std::vector<uint8_t> bytes;
    int32_t phase = ePhaseIdle;
    // Type data that reads well is kept even when the phase is not resumed: a record saved in
    // phase 1 gives an idle wizard with the earlier form values.
    if (LoadWizardRecord(m_SettingsFile, m_pType->GetSettings().subsetId, bytes)) {
        CInStream in(bytes);
        const uint8_t version = in.GetU8();
        const int32_t saved = in.GetI32();
        if (in.Ok() && version == kVersion && m_pType->Read(in) != 0) {
            phase = saved;
        } else {
            // A failed Read may already have changed some fields, so the defaults are set again.
            m_pType->SetDefaults();
        }
    }
    // A saved run is resumed only when the instrument still runs its operation.
    if (phase == ePhaseRunning && m_pOp && m_pOp->IsRunning()) {
        m_iPhase = ePhaseRunning;
        m_iStatus = kActive;
        // Busy mark and run-once hold belong to the program's previous run, so both are taken
        // anew; Leave gives them back.
        m_pType->MarkBusy();
        AcquireRunOnce();
        m_fHoldsRunOnce = true;
        m_fResumed = true;
    } else {
        m_iPhase = ePhaseIdle;
    }
}

// The order must match ReadSaved; a change to the layout needs a new kVersion, or old records
// would be misread.
std::vector<uint8_t> CWizConfMonWizard::WriteRecord() const {
    COutStream out;
    out.PutU8(kVersion);
    out.PutI32(m_iPhase);
    m_pType->Write(out);
    return out.Bytes();
}

void CWizConfMonWizard::SaveState() {
    // Without a configuration the file name is empty and nothing is saved.
    if (m_fSavingSuppressed || m_SettingsFile.empty()) return;
    const bool ok =
        SaveWizardRecord(m_SettingsFile, m_pType->GetSettings().subsetId, WriteRecord());
    m_fSaveFailed = !ok;
    // A run that cannot be recorded would not be picked up after a restart: say so once.
    if (!ok && !m_fSaveErrorShown) {
        m_fSaveErrorShown = true;
        CLogMessage().ShowWarning(CStr::FromUtf8("Cannot write the settings file ") +
                                  CStr::FromUtf8(m_SettingsFile));
    }
    // A successful save arms the warning again for the next failure.
    if (ok) m_fSaveErrorShown = false;
}

void CWizConfMonWizard::Enter() {
    CWizzardStateMgr::Enter();
    SetButtonText(0, CStr::CStrFromResource(NWizConfMon::kTextStart));
    SetButtonText(3, CStr::CStrFromResource(NWizConfMon::kTextClose));
    SetButtonEnabled(0, false);
    // The configuration is busy from the moment the form opens, not just during the run. Leave
    // clears the mark on abort as well.
    m_pType->MarkBusy();
    m_iPhase = ePhaseConfirm;
    SetButtonEnabled(0, true);
    UpdateButtons();
    SaveState();
}

void CWizConfMonWizard::ShowResumed() {
    UpdateButtons();
    SaveState();
    m_fResumed = false;
    // Attached last, so a reported end finds the resumed flag cleared and cannot be overwritten by
    // the save above.
    if (m_pOp) m_pOp->Attach();
}

void CWizConfMonWizard::OnButton0() {
    if (m_iPhase != ePhaseConfirm) return;
    if (!m_pType->CanStart()) return;
    if (!m_pType->NeedsMonitoring()) {
        // A function that only confirms does its work as it starts; when that is refused the
        // confirmation stays open.
        if (m_pType->Prepare()) Leave();
        return;
    }
    // Prepare runs before Start, so when the instrument refuses the script its effects remain and
    // the next press runs it again. Types must tolerate that.
    if (!m_pType->Prepare()) return;
    // An operation that the instrument refused leaves the confirmation open.
    if (!m_pOp || !m_pOp->Start()) return;
    m_pOp->Attach();
    m_iPhase = ePhaseRunning;
    // Keeps acquire and release paired: Leave releases once, and only when this flag is set.
    if (!m_fHoldsRunOnce) {
        AcquireRunOnce();
        m_fHoldsRunOnce = true;
    }
    SetButtonEnabled(0, false);
    UpdateButtons();
    SaveState();
}

void CWizConfMonWizard::OnButton3() {
    switch (m_iPhase) {
        case ePhaseConfirm:
            if (m_pType->ConfirmAbort()) {
                // OnAborted comes before OnFinished, which Leave calls for every ending.
                m_pType->OnAborted();
                Leave();
            }
            break;
        case ePhaseRunning:
            // The wizard stays: it leaves when the operation reports its end.
            if (m_pType->ConfirmCancel(this, m_pViewWindow) && m_pOp) m_pOp->Abort();
            break;
        case ePhaseFailed:
            if (m_pOp) m_pOp->Detach();
            Leave();
            break;
        default:
            break;
    }
}

void CWizConfMonWizard::OnScriptState(int32_t state) {
    // After a failure the operation stays attached until button 3 is pressed; reports arriving
    // meanwhile are dropped here.
    if (m_iPhase != ePhaseRunning) return;
    switch (state) {
        case IScriptChannel::kStateEnded:
            // The run is over, so an open cancel dialog is closed before its OK can press button 3
            // in another phase.
            m_pType->DeleteCancelConfirmation();
            if (m_pType->Succeeded()) {
                if (m_pOp) m_pOp->Detach();
                Leave();
            } else {
                m_pType->OnFailed();
                SetButtonText(3, CStr::CStrFromResource(NWizConfMon::kTextFailedClose));
                // The busy mark and run-once hold stay until the user closes the window. A restart
                // from this saved phase begins idle, since only ePhaseRunning is resumed.
                m_iPhase = ePhaseFailed;
                UpdateButtons();
                SaveState();
            }
            break;
        case IScriptChannel::kStateQuestion3:
            m_pType->OnScriptState3();
            if (m_pOp) m_pOp->Answer(state);
            break;
        case IScriptChannel::kStateQuestion4:
            m_pType->OnScriptState4();
            if (m_pOp) m_pOp->Answer(state);
            break;
        default:
            break;
    }
}

void CWizConfMonWizard::Leave() {
    m_pType->DeleteCancelConfirmation();
    m_pType->ClearBusy();
    m_pType->OnFinished();
    if (m_fHoldsRunOnce) {
        m_fHoldsRunOnce = false;
        ReleaseRunOnce();
    }
    // Must precede the base Leave, which saves: with phase 2 still set, the record would describe
    // a run that has ended.
    m_iPhase = ePhaseIdle;
    m_fResumed = false;
    // Closes the window and saves the idle phase.
    CWizzardHandler::Leave();
}

// The wizard owns the view, and the pointer is valid until the phase changes. Going from phase 1
// to 2 frees the form and makes the monitor view; idle and failed have no view and give null. The
// initial -1 matches no phase, so the first call always passes the test.
CWizzardContent* CWizConfMonWizard::CreateView() {
    const int32_t wanted =
        m_iPhase == ePhaseConfirm || m_iPhase == ePhaseRunning ? m_iPhase : ePhaseIdle;
    if (wanted != m_iViewPhase) {
        m_pView.reset();
        if (wanted == ePhaseConfirm) m_pView = m_pType->CreateConfirmView();
        if (wanted == ePhaseRunning) m_pView = m_pType->CreateMonitorView();
        m_iViewPhase = wanted;
    }
    return m_pView.get();
}

// ---- CWizConfMon

CWizConfMon::CWizConfMon(CInstConfigBase* config, std::shared_ptr<CWizConfMonType> type,
                         FrameFactory frames)
    : CInstrumentControllerBase(config, type->GetSettings().descriptor),
      m_pType(type),
      m_Frames(std::move(frames)) {
    auto wizard = std::make_unique<CWizConfMonWizard>(this, config, std::move(type));
    // Read before the wizard is moved away. At this point the phase is idle or running, so active
    // means a resumed run.
    const bool active = wizard->GetPhase() != CWizConfMonWizard::ePhaseIdle;
    AttachWizard(std::move(wizard), active);
}

int CWizConfMon::PreferredWidth() const {
    const int w = m_pType->GetPreferredWidth();
    return w == 0 ? 65 : w;
}

int CWizConfMon::PreferredHeight() const {
    const int h = m_pType->GetPreferredHeight();
    return h == 0 ? 22 : h;
}

std::unique_ptr<CInstrumentSystemFrame> CWizConfMon::CreateFrame() {
    auto frame = m_Frames ? m_Frames(PreferredWidth(), PreferredHeight())
                          : std::make_unique<CInstrumentSystemFrame>();
    // Without a window the wizard is not entered, so it stays idle and unmarked.
    if (!frame) return frame;
    CWizConfMonWizard* w = Wizard();
    frame->PlaceButtonBar(w->CreateButtonView());
    // A window reopened during a run that is no longer flagged as resumed takes neither branch,
    // and the run goes on undisturbed.
    if (w->GetPhase() == CWizConfMonWizard::ePhaseIdle) {
        w->Enter();
    } else if (w->IsResumed()) {
        w->ShowResumed();
    }
    return frame;
}

// An active function stays reachable even when IsAvailable would refuse a new start, so its window
// can be opened again.
bool CWizConfMon::UpdateMenuItem() {
    const CWizConfMonWizard* w = Wizard();
    return (w && w->GetPhase() != CWizConfMonWizard::ePhaseIdle) || m_pType->IsAvailable();
}

bool CScriptTransportChannel::Execute(const std::vector<uint8_t>& script) {
    return m_rTransport.ExecuteScript(std::vector<char>(script.begin(), script.end()),
                                      CScrCommTransport::kNoStepCount);
}

bool CScriptTransportChannel::Request(uint8_t id) {
    switch (id) {
        case kRequestAbort:
            return m_rTransport.Cancel();
        case kRequestAnswer:
            return m_rTransport.DoneScript();
        default:
            return false;
    }
}

void CScriptTransportChannel::AddStateListener(CScrStateNotify* listener) {
    if (listener) listener->Subscribe(&m_rTransport);
}

// The subscription is kept by the listener itself, so it leaves without naming the transport.
void CScriptTransportChannel::RemoveStateListener(CScrStateNotify* listener) {
    if (listener) listener->Unsubscribe();
}
