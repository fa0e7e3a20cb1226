/*
 * Runs the calibration wizards as state machines that two sources drive: button presses, and the
 * operation status, texts and readings reported by the analyzer. Enter marks the host busy, a
 * start takes the run-once hold and sends the request, and Leave gives both back, so these calls
 * have to stay paired. After a start, the wizards move only on a changed status: finished or
 * cancelled is acknowledged with DoneToIdle, and the idle that follows ends the run. Each wizard
 * stores its state as a small binary record, which its constructor reads to rejoin a run still in
 * progress after a restart.
 */
#include "desktop/control/calibration/cal_wizards.h"

#include "desktop/core/base_units.h"
#include "desktop/core/datetime.h"
#include "desktop/core/formatted_value.h"
#include "desktop/core/units.h"
#include "linklib/bytestream.h"

namespace {

// Button captions (language table ids).
constexpr int kTextStart = 2030, kTextFinish = 2027, kTextNext = 2026, kTextCancel = 2028,
              kTextClose = 2032;
constexpr int kTextContinue = 30245, kTextYes = 1480, kTextNo = 1481;
// The questions that confirm the cancel of a running calibration.
constexpr int kTextCancelZero = 30012, kTextCancelMatch = 30013, kTextCancelDosingServo = 30014,
              kTextCancelBalanceServo = 30015, kTextCancelScale = 30010, kTextCancelVolume = 30011;
// A volume calibration the analyzer ended without a result that the user did not cancel.
constexpr int kTextVolumeFailed = 30246;

}  // namespace

// ---- base ----------------------------------------------------------------------------------

CCalWizardBase::CCalWizardBase(CCalSystem& system, ICalWizardStore& store, uint16_t subsetId,
                               uint16_t runningState)
    : m_rSystem(system),
      m_rHost(system.Host()),
      m_rLink(system.Link()),
      m_rStore(store),
      m_uSubsetId(subsetId),
      m_uRunningState(runningState) {
    // Button 0 is the forward action and button 3 the way out, and both stay disabled until Enter
    // or Resume sets them. Buttons 1 and 2 are hidden; of the two, only the save question of the
    // extended wizard brings up button 1.
    SetButton(0, kTextStart, false);
    SetButton(1, 0, false, false);
    SetButton(2, 0, false, false);
    SetButton(3, kTextFinish, false);
}

// Replaces caption, enabled and visible together, so a caller that only hides a button passes its
// present caption again. The index is not checked and must be 0 to 3.
void CCalWizardBase::SetButton(int i, int caption, bool enabled, bool visible) {
    m_aButtons[static_cast<size_t>(i)] = {caption, enabled, visible};
}

// Keeps the latest value of each reading in any state. The enum value indexes the arrays directly,
// so one outside them is dropped, and the separate flag tells a true reading of 0 from no reading
// yet.
void CCalWizardBase::OnReading(EReading which, double value) {
    if (static_cast<int>(which) < 0 || static_cast<int>(which) >= kReadingCount) return;
    m_aReading[static_cast<size_t>(which)] = value;
    m_aHave[static_cast<size_t>(which)] = true;
}

void CCalWizardBase::OnStatusText(uint16_t, const std::string& text) {
    // Every wizard hears the analyzer's status: only a running calibration's text is its own.
    if (m_uState != m_uRunningState) return;
    // An empty text keeps the one already shown. The extended wizard relies on this when it blanks
    // a question that the user is not to see.
    if (!text.empty()) m_sMonitorText = text;
}

// A declined question sends nothing and returns false, which lets the caller put its buttons back.
// A confirmed one does not change the state: the wizard stays in its run until the analyzer's
// status ends it. The flag lets later code tell a cancel by the user from a run that the analyzer
// ended itself.
bool CCalWizardBase::ConfirmAndCancel(int textId) {
    if (!m_rHost.ConfirmCancel(textId)) return false;
    m_rLink.Cancel();
    m_fCancelSent = true;
    return true;
}

// False for a record that is missing as well as for one that is malformed; the constructors treat
// both as idle. It is called from the derived constructors because ReadRecord belongs to the
// derived class and cannot be reached while the base is still being constructed.
bool CCalWizardBase::LoadRecord() {
    std::vector<uint8_t> bytes;
    return m_rStore.Load(m_uSubsetId, bytes) && ReadRecord(bytes);
}

void CCalWizardBase::SaveRecord() {
    // A settings file that cannot be written leaves the wizard working without persistence.
    (void)m_rStore.Save(m_uSubsetId, RecordBytes());
}

// Decides after a restart whether a saved run is still going: the saved state must be the running
// one and the controller must not be idle. Any other saved state, such as an input page left open
// or a run that ended meanwhile, falls back to 0 and the wizard starts over.
void CCalWizardBase::Resume(uint16_t runningState, uint32_t lastStatus) {
    if (m_uState == runningState && lastStatus != CalOperation::kIdle) {
        // The busy mark and the run-once hold are not part of the saved record, so they are taken
        // again here. Leave gives both back for a running wizard, whether it was started or
        // resumed.
        m_rHost.BeginBusy();
        m_rHost.AcquireRunOnce();
        m_fOpen = true;
        EnableButton(0, false);
        // Button 3 has to work at once, since it is the only way to cancel the resumed run.
        EnableButton(3, true);
    } else {
        m_uState = 0;
    }
}

// ---- extended and pressure calibrations ----------------------------------------------------

namespace {
// Each type has its own record: the type with value 2 is stored under 1532. The order of the enum
// is therefore part of the saved settings, and reordering it would make one type read the record
// of another.
uint16_t ExtSubsetId(CCalExtendedWizard::EType t) {
    return static_cast<uint16_t>(1530 + static_cast<int>(t));
}
}  // namespace

CCalExtendedWizard::CCalExtendedWizard(CCalSystem& system, ICalWizardStore& store, EType type,
                                       uint32_t lastStatus)
    : CCalWizardBase(system, store, ExtSubsetId(type), eRunning), m_eType(type) {
    if (!LoadRecord()) m_uState = eIdle;
    Resume(eRunning, lastStatus);
}

// Indexed by the enum value, so type 2 gives 37. The table in CancelText runs in the same order,
// and a new type needs an entry in both.
int CCalExtendedWizard::CommandId(EType type) {
    static const int ids[] = {33, 35, 37, 38};
    return ids[type];
}

int CCalExtendedWizard::CancelText(EType type) {
    static const int ids[] = {kTextCancelZero, kTextCancelMatch, kTextCancelDosingServo,
                              kTextCancelBalanceServo};
    return ids[type];
}

bool CCalExtendedWizard::MenuEnabled() const {
    if (m_eType == eMatchTransducers && !m_rHost.HasPoTube()) return false;
    // Both families run without service mode.
    if (m_uState == eIdle && (m_rHost.IsBusy() || m_rHost.ManualControl())) return false;
    // Past idle the busy mark can be the wizard's own, set in Enter, so the busy test above
    // applies only to an idle wizard and the menu can still reach a run in progress. Full rights
    // are needed in either case.
    return m_rHost.FullRights();
}

// One version byte, the state in two bytes and the version of the type's part make 4 bytes; the
// zero calibration adds four options of two bytes each, which makes 12. The options are stored as
// balance, quantity, sample, Po, which is not the order in which Start sends them.
std::vector<uint8_t> CCalExtendedWizard::RecordBytes() const {
    qvx::CByteWriter w;
    w.PutU8(1);
    w.PutU16(m_uState);
    w.PutU8(1);  // the type's own record
    if (m_eType == eZeroTransducer) {
        w.PutU16(m_auOptions[eBalance]);
        w.PutU16(m_auOptions[eQuantity]);
        w.PutU16(m_auOptions[eSample]);
        w.PutU16(m_auOptions[ePo]);
    }
    return w.Bytes();
}

bool CCalExtendedWizard::ReadRecord(const std::vector<uint8_t>& bytes) {
    // The size must match exactly, so a record of another type or layout is refused before a field
    // is read.
    const size_t size = m_eType == eZeroTransducer ? 12u : 4u;
    if (bytes.size() != size || bytes[0] != 1 || bytes[3] != 1) return false;
    qvx::CByteReader r(bytes.data(), bytes.size());
    r.GetU8();
    const uint16_t state = r.GetU16();
    r.GetU8();
    if (m_eType == eZeroTransducer) {
        std::array<uint16_t, 4> o{};
        o[eBalance] = r.GetU16();
        o[eQuantity] = r.GetU16();
        o[eSample] = r.GetU16();
        o[ePo] = r.GetU16();
        m_auOptions = o;
    }
    // eCancelled is the highest state accepted. A larger number would match no case in the
    // handlers and leave the wizard stuck, so the record is refused and the constructor falls back
    // to idle.
    if (!r.Ok() || state > eCancelled) return false;
    m_uState = state;
    return true;
}

// Runs at each Enter, so the zero calibration begins with its options set again instead of those
// of the last run. The stored options matter for a resumed run.
void CCalExtendedWizard::CreateReadyView() {
    if (m_eType != eZeroTransducer) return;
    m_auOptions = {1, 1, 1, 1};
    // Without a Po tube no check box is bound to the Po option: it stays clear.
    m_auOptions[ePo] = m_rHost.HasPoTube() ? 1 : 0;
}

// The ids of the readings to show during the run. The zero calibration lists only the chosen ones:
// just after Enter without a Po tube, these are 210, 241 and 243.
std::vector<int> CCalExtendedWizard::MonitorControls() const {
    switch (m_eType) {
        case eZeroTransducer: {
            std::vector<int> c;
            if (m_auOptions[eSample]) c.push_back(210);
            if (m_auOptions[ePo]) c.push_back(230);
            if (m_auOptions[eBalance]) c.push_back(241);
            if (m_auOptions[eQuantity]) c.push_back(243);
            return c;
        }
        case eMatchTransducers:
            return {210, 230};
        case eDosingServo:
            return {210};
        case eBalanceServo:
            return {241};
    }
    return {};
}

void CCalExtendedWizard::Enter() {
    // Entering twice would call BeginBusy twice, while Leave calls EndBusy once.
    if (m_uState != eIdle) return;
    m_fOpen = true;
    m_rHost.BeginBusy();
    m_uState = eReady;
    ClearMonitor();
    m_fCancelSent = false;
    SetButton(0, kTextStart, true);
    SetButton(1, 0, false, false);
    EnableButton(3, true);
    m_fConfirmPending = m_fSavePending = false;
    CreateReadyView();
    SaveRecord();
}

void CCalExtendedWizard::Start() {
    switch (m_eType) {
        case eZeroTransducer: {
            // The controller takes the options as sample, Po, balance, quantity.
            const uint32_t options[4] = {m_auOptions[eSample], m_auOptions[ePo],
                                         m_auOptions[eBalance], m_auOptions[eQuantity]};
            m_rSystem.StartZeroTransducer(options);
            break;
        }
        case eMatchTransducers:
            m_rSystem.StartCalibration(CCalSystem::eMatch, 0.0, 0.0);
            break;
        case eDosingServo:
            m_rSystem.StartCalibration(CCalSystem::eDosingServo, 0.0, 0.0);
            break;
        case eBalanceServo:
            m_rSystem.StartCalibration(CCalSystem::eBalanceServo, 0.0, 0.0);
            break;
    }
    // From here on the state says running, and Leave gives the run-once hold taken below back only
    // from this state or the cancelled one. Saving at the end lets a restart during the run find
    // it again.
    m_uState = eRunning;
    ClearMonitor();
    m_fCancelSent = false;
    m_fFinishSent = false;
    // Until the controller takes the start, the poller still says idle.
    m_ulLastStatus = CalOperation::kIdle;
    m_rHost.AcquireRunOnce();
    EnableButton(0, false);
    SaveRecord();
}

// Sends 1 for yes and 0 for no, then withdraws the question. Button 3 goes as well, so no cancel
// is offered after the answer; the wizard waits for the status to finish the run.
void CCalExtendedWizard::AnswerSaveQuestion(bool save) {
    m_fSavePending = false;
    m_rLink.StartZeroPressSaveAsRef(save ? 1 : 0);
    SetButton(0, kTextNext, false);
    EnableButton(3, false);
    SetButton(1, m_aButtons[1].caption, false, false);
}

// Outside a run there is nothing to stop and the wizard closes at once. In a run this only asks
// and sends the cancel; closing is left to OnOperationState.
void CCalExtendedWizard::Cancel() {
    if (m_uState != eRunning) {
        Leave();
        return;
    }
    // The buttons and questions as they stand: a declined cancel gives them back.
    const auto buttons = m_aButtons;
    const bool confirm = m_fConfirmPending, save = m_fSavePending;
    if (PressureFamily()) {
        // The open questions are withdrawn before the confirmation is asked, so no button can
        // answer one of them while it is up. After a confirmed cancel they stay withdrawn.
        m_fConfirmPending = m_fSavePending = false;
        EnableButton(0, false);
        EnableButton(1, false);
        EnableButton(3, false);
    }
    if (!ConfirmAndCancel(CancelText(m_eType))) {
        m_aButtons = buttons;
        m_fConfirmPending = confirm;
        m_fSavePending = save;
    }
}

// What button 0 does in a run depends on which question is open; with none open, presses of
// buttons 0 and 1 do nothing.
void CCalExtendedWizard::OnButton(int button) {
    switch (m_uState) {
        case eReady:
            if (button == 0) Start();
            if (button == 3) Leave();
            return;
        case eRunning:
            if (button == 3) {
                Cancel();
            } else if (button == 0 && m_fConfirmPending) {
                // Cleared first, so a second press finds no open question, while a later status
                // with the same code can raise it again.
                m_fConfirmPending = false;
                m_rLink.StartConfirmTransducerEnter();
                EnableButton(0, false);
            } else if (button == 0 && m_fSavePending) {
                AnswerSaveQuestion(true);
            } else if (button == 1 && m_fSavePending) {
                AnswerSaveQuestion(false);
            }
            return;
        default:
            return;
    }
}

// A normal run reads idle, running, finished, idle. The first idle equals the value preset in
// Start and is ignored, finished asks for the record, and the last idle closes the wizard.
void CCalExtendedWizard::OnOperationState(uint32_t status) {
    // Cancelled lasts for one report: the next one closes the wizard, whatever status it carries.
    if (m_uState == eCancelled) {
        Leave();
        return;
    }
    if (m_uState != eRunning) return;
    // Tested before the filter for repeated statuses. Start presets the last status to idle, so an
    // idle reported right after it counts as no change and would never get past that filter.
    if (CancelledWithoutOperation(status)) {
        Leave();
        return;
    }
    // The poller repeats the status every cycle: each change is acted on once.
    if (status == m_ulLastStatus) return;
    m_ulLastStatus = status;
    switch (status) {
        case CalOperation::kFinished:
            // If the status leaves finished and comes back to it, the record is not asked for a
            // second time. The record may arrive after the wizard has closed: Leave does not touch
            // the pending calibration, which CCalSystem keeps for up to 30 seconds.
            if (!m_fFinishSent) {
                m_fFinishSent = true;
                m_rSystem.RequestCalibration();
                m_rLink.DoneToIdle();
            }
            break;
        case CalOperation::kCancelled:
            m_rLink.DoneToIdle();
            // Without this, the calibration would stay pending, and a record requested later could
            // be dated and logged as its result.
            m_rSystem.CancelPending();
            m_uState = eCancelled;
            break;
        case CalOperation::kIdle:
            Leave();
            break;
        default:
            break;
    }
}

// Raises the analyzer's questions by status code and then hands the text to the base. The pending
// flags keep a repeated status from raising a question that is already open.
void CCalExtendedWizard::OnStatusText(uint16_t code, const std::string& text) {
    std::string shown = text;
    if (PressureFamily() && m_uState == eRunning) {
        if (code == CalStatusCode::kConfirmVacuum && !m_fConfirmPending) {
            m_fConfirmPending = true;
            SetButton(0, kTextContinue, true);
        } else if (code == CalStatusCode::kSaveAsReference && !m_fSavePending) {
            if (m_rHost.ServiceMode()) {
                m_fSavePending = true;
                SetButton(0, kTextYes, true);
                SetButton(1, kTextNo, true, true);
            } else {
                // Outside service mode the offsets are never kept as the reference.
                shown.clear();
                m_rLink.StartZeroPressSaveAsRef(0);
                SetButton(0, kTextNext, false);
                EnableButton(3, false);
                SetButton(1, m_aButtons[1].caption, false, false);
            }
        }
    }
    CCalWizardBase::OnStatusText(code, shown);
}

void CCalExtendedWizard::Leave() {
    // The state is read before it is reset, because it tells whether the run-once hold was taken:
    // from the ready page it was not, and releasing it there would give back something never held.
    // Saving idle at the end keeps the next program start from resuming.
    const uint16_t was = m_uState;
    m_rHost.EndBusy();
    if (was == eRunning || was == eCancelled) m_rHost.ReleaseRunOnce();
    m_uState = eIdle;
    m_fOpen = false;
    m_fCancelSent = false;
    m_fConfirmPending = m_fSavePending = false;
    SaveRecord();
}

// ---- scale pressure ------------------------------------------------------------------------

CCalScalePressureWizard::CCalScalePressureWizard(CCalSystem& system, ICalWizardStore& store,
                                                 uint32_t lastStatus)
    : CCalWizardBase(system, store, kSubsetId, eRunning) {
    if (!LoadRecord()) m_uState = eIdle;
    Resume(eRunning, lastStatus);
}

// Needs service mode, unlike the extended wizards, and makes no exception for a wizard that is
// already past idle.
bool CCalScalePressureWizard::MenuEnabled() const {
    return !m_rHost.IsBusy() && !m_rHost.ManualControl() && m_rHost.ServiceMode() &&
           m_rHost.FullRights();
}

// The version byte, the state, the reference as a double and the two flags: 1 + 2 + 8 + 2 + 2 = 15
// bytes, the size that ReadRecord insists on.
std::vector<uint8_t> CCalScalePressureWizard::RecordBytes() const {
    qvx::CByteWriter w;
    w.PutU8(1);
    w.PutU16(m_uState);
    w.PutF64(m_dReference);
    w.PutU16(m_uSample);
    w.PutU16(m_uPo);
    return w.Bytes();
}

bool CCalScalePressureWizard::ReadRecord(const std::vector<uint8_t>& bytes) {
    if (bytes.size() != 15 || bytes[0] != 1) return false;
    qvx::CByteReader r(bytes.data(), bytes.size());
    r.GetU8();
    uint16_t state = r.GetU16();
    double reference = r.GetF64();
    uint16_t sample = r.GetU16(), po = r.GetU16();
    if (!r.Ok() || state > eCancelled) return false;
    // The members are set only after the whole record has passed, so a refused one leaves them as
    // they were.
    m_uState = state;
    m_dReference = reference;
    m_uSample = sample;
    m_uPo = po;
    return true;
}

// The value is kept even when it is out of range; only button 0 follows the check. The check
// rounds first, so 499.996 counts as 500.00 and is accepted, while 499.99 is not.
bool CCalScalePressureWizard::SetReferencePressure(double mmHg) {
    m_dReference = mmHg;
    const bool ok = ScaleReferenceInRange(mmHg);
    if (m_uState == eReference) EnableButton(0, ok);
    return ok;
}

void CCalScalePressureWizard::SetFlags(bool sample, bool po) {
    m_uSample = sample ? 1 : 0;
    // A request for Po is dropped when there is no Po tube, so the later steps can test the flag
    // alone.
    m_uPo = po && m_rHost.HasPoTube() ? 1 : 0;
}

void CCalScalePressureWizard::Enter() {
    if (m_uState != eIdle) return;
    m_fOpen = true;
    m_rHost.BeginBusy();
    m_uState = eChoice;
    ClearMonitor();
    m_fCancelSent = false;
    // Each run starts from 760 mmHg with sample and, where there is a tube, Po selected. Values
    // stored by an earlier run are not offered again.
    m_dReference = 760.0;
    m_uSample = 1;
    m_uPo = m_rHost.HasPoTube() ? 1 : 0;
    SetButton(0, kTextNext, true);
    SetButton(3, kTextCancel, true);
    SaveRecord();
}

// Asks for valves 0 to 7 to be closed and both servos to be switched off. It is used before the Po
// valves are opened and when button 3 closes the wizard.
void CCalScalePressureWizard::SafeState() {
    for (uint32_t v = 0; v < 8; ++v) m_rLink.ReqCloseValve(v, 0);
    m_rLink.ReqServoSampleOn(0);
    m_rLink.ReqServoBalanceEnable(0);
}

void CCalScalePressureWizard::OnButton(int button) {
    switch (m_uState) {
        case eChoice:
            if (button == 0) {
                // Has to come before the two valves are opened, since it closes all eight,
                // including 6 and 7.
                SafeState();
                if (m_uPo) {
                    m_rLink.ReqOpenValve(7, 0);
                    m_rLink.ReqOpenValve(6, 1);
                }
                m_uState = eReference;
                EnableButton(0, ScaleReferenceInRange(m_dReference));
                SaveRecord();
            } else if (button == 3) {
                SafeState();
                Leave();
            }
            return;
        case eReference:
            // The range is checked again here because the enabled button is only a display: a
            // press that gets through in spite of it must not start a run.
            if (button == 0 && ScaleReferenceInRange(m_dReference)) {
                // Also makes the scale calibration the pending one. With neither transducer
                // selected, the record still comes back and is stored, but CCalSystem reports no
                // range result.
                m_rSystem.StartScaleTransducer(m_uSample != 0, m_uPo != 0,
                                               static_cast<float>(m_dReference));
                m_uState = eRunning;
                ClearMonitor();
                m_fCancelSent = false;
                // The running page starts from the pressures read now; each change follows.
                if (HasReading(eSamplePressure))
                    m_fLastSample = static_cast<float>(Reading(eSamplePressure));
                if (HasReading(ePoPressure)) m_fLastPo = static_cast<float>(Reading(ePoPressure));
                m_fFinishSent = false;
                // Until the controller takes the start, the poller still says idle.
                m_ulLastStatus = CalOperation::kIdle;
                m_rHost.AcquireRunOnce();
                SetButton(0, kTextNext, false);
                SetButton(3, kTextFinish, true);
                SaveRecord();
            } else if (button == 3) {
                SafeState();
                Leave();
            }
            return;
        case eRunning:
            if (button == 3) {
                const auto buttons = m_aButtons;
                if (!ConfirmAndCancel(kTextCancelScale)) m_aButtons = buttons;
            }
            return;
        case eResult:
            if (button == 0) Leave();
            if (button == 3) {
                SafeState();
                Leave();
            }
            return;
        case eCancelled:
            // Only a press that comes before the next status report gets here, since that report
            // closes the wizard by itself.
            if (button == 3) {
                SafeState();
                Leave();
            }
            return;
        default:
            return;
    }
}

// Follows the same course as the extended wizard, except that idle after the run opens a result
// page instead of closing.
void CCalScalePressureWizard::OnOperationState(uint32_t status) {
    if (m_uState == eCancelled) {
        Leave();
        return;
    }
    if (m_uState != eRunning) return;
    if (CancelledWithoutOperation(status)) {
        Leave();
        return;
    }
    if (status == m_ulLastStatus) return;
    m_ulLastStatus = status;
    switch (status) {
        case CalOperation::kFinished:
            if (!m_fFinishSent) {
                m_fFinishSent = true;
                m_rSystem.RequestCalibration();
                m_rLink.DoneToIdle();
            }
            break;
        case CalOperation::kCancelled:
            m_rLink.DoneToIdle();
            m_rSystem.CancelPending();
            m_uState = eCancelled;
            break;
        case CalOperation::kIdle:
            // The busy mark and the run-once hold stay until the user closes the result page.
            // After a restart Resume does not bring this page back, because its state is not the
            // running one.
            m_uState = eResult;
            // The result view offers only the cancelling button to close.
            SetButton(0, kTextNext, false);
            SetButton(3, kTextCancel, true);
            SaveRecord();
            break;
        default:
            break;
    }
}

bool CCalScalePressureWizard::RequestPressureReference() {
    // On another page the first test fails and no request leaves.
    return m_uState == eReference && m_rLink.ReqPressureReference();
}

void CCalScalePressureWizard::OnPressureReference(float mmHg) {
    // The answer comes some time after the request, and the user may have left the page by then; a
    // running calibration must not have its reference changed.
    if (m_uState != eReference) return;
    if (!ScaleReferenceInRange(mmHg)) {
        m_rHost.PostNote(30180, {});
        return;
    }
    // Takes over the measured pressure in two decimals, so 760.128 becomes 760.13. The counter
    // rises with each accepted reading, even when the value is the same as before. A refused
    // reading leaves the reference alone.
    SetReferencePressure(RoundToTwoDecimals(mmHg));
    ++m_ulReferenceReads;
}

void CCalScalePressureWizard::OnReading(EReading which, double value) {
    // The base stores the value in any state, which is how the start of a run finds pressures read
    // before it.
    CCalWizardBase::OnReading(which, value);
    if (which == eSamplePressure) OnSamplePressure(static_cast<float>(value));
    if (which == ePoPressure) OnPoPressure(static_cast<float>(value));
}

void CCalScalePressureWizard::OnSamplePressure(float mmHg) {
    // Readings go on arriving after the run; ignoring them keeps the last pressure of the run on
    // the result page.
    if (m_uState == eRunning) m_fLastSample = mmHg;
}

void CCalScalePressureWizard::OnPoPressure(float mmHg) {
    if (m_uState == eRunning) m_fLastPo = mmHg;
}

void CCalScalePressureWizard::Leave() {
    const uint16_t was = m_uState;
    m_rHost.EndBusy();
    // The hold is taken when the run starts, so the choice and reference pages have none to
    // release.
    if (was == eResult || was == eCancelled || was == eRunning) m_rHost.ReleaseRunOnce();
    m_uState = eIdle;
    m_fOpen = false;
    m_fCancelSent = false;
    SaveRecord();
}

// ---- volume --------------------------------------------------------------------------------

double CalLineSlope(unsigned n, const float* x, const float* y) {
    // Least-squares slope of a line with a free intercept, summed in double to keep the precision
    // of the float products. For (1,2), (2,4), (3,6) the sums are 6, 12, 28 and 14, so the slope
    // is (3*28 - 6*12) / (3*14 - 6*6) = 12 / 6 = 2.
    double sx = 0, sy = 0, sxy = 0, sxx = 0;
    for (unsigned i = 0; i < n; ++i) {
        sx += x[i];
        sy += y[i];
        sxy += static_cast<double>(x[i]) * y[i];
        sxx += static_cast<double>(x[i]) * x[i];
    }
    const double d = n * sxx - sx * sx;
    // The divisor is 0 with fewer than two points, or when the x values do not differ: two points
    // at x = 2 give 2*8 - 4*4 = 0. The slope is then reported as 0 instead of dividing.
    return d == 0.0 ? 0.0 : (n * sxy - sx * sy) / d;
}

CCalVolumeWizard::CCalVolumeWizard(CCalSystem& system, ICalWizardStore& store, uint32_t lastStatus)
    : CCalWizardBase(system, store, kSubsetId, eRunning) {
    if (!LoadRecord()) m_uState = eIdle;
    Resume(eRunning, lastStatus);
}

bool CCalVolumeWizard::MenuEnabled() const {
    return !m_rHost.IsBusy() && !m_rHost.ManualControl() && m_rHost.ServiceMode() &&
           m_rHost.FullRights();
}

// The version byte 3, the state and six doubles: 1 + 2 + 6*8 = 51 bytes.
std::vector<uint8_t> CCalVolumeWizard::RecordBytes() const {
    qvx::CByteWriter w;
    w.PutU8(3);
    w.PutU16(m_uState);
    for (double d : {m_dFirst, m_dSecond, m_dOldAds, m_dOldDes, m_dNewAds, m_dNewDes}) w.PutF64(d);
    return w.Bytes();
}

bool CCalVolumeWizard::ReadRecord(const std::vector<uint8_t>& bytes) {
    // Versions 1 to 3 share one size, so only the version byte tells them apart.
    if (bytes.size() != 51 || bytes[0] < 1 || bytes[0] > 3) return false;
    qvx::CByteReader r(bytes.data(), bytes.size());
    const uint8_t version = r.GetU8();
    const uint16_t state = r.GetU16();
    double v[6];
    for (double& d : v) d = r.GetF64();
    if (!r.Ok() || state > eCancelled) return false;
    m_uState = state;
    m_dFirst = v[0];
    m_dSecond = v[1];
    m_dOldAds = v[2];
    m_dOldDes = v[3];
    m_dNewAds = v[4];
    m_dNewDes = v[5];
    // The desorption scales of records before version 3 are not used and count as 0.
    if (version < 3) m_dOldDes = m_dNewDes = 0.0;
    return true;
}

// Both inputs are kept even when refused, and button 0 follows the check only on the input page. A
// value that is not a number fails the comparisons and is refused as well.
bool CCalVolumeWizard::SetInputs(double first, double second) {
    m_dFirst = first;
    m_dSecond = second;
    const bool ok =
        first >= kFirstMin && first <= kFirstMax && second >= kSecondMin && second <= kSecondMax;
    if (m_uState == eInput) EnableButton(0, ok);
    return ok;
}

void CCalVolumeWizard::Enter() {
    if (m_uState != eIdle) return;
    m_fOpen = true;
    m_rHost.BeginBusy();
    m_uState = eInput;
    ClearMonitor();
    m_fCancelSent = false;
    // The inputs of the last run are offered again, unless they could not be started with.
    if (!SetInputs(m_dFirst, m_dSecond)) {
        m_dFirst = 50.0;
        m_dSecond = 30.0;
    }
    const CCalRecord& r = m_rSystem.Data().Record();
    // The old scales are read before the run, because an accepted result replaces the record they
    // come from.
    m_dOldAds = r.F32(CCalRecord::eAdsorptionScale);
    m_dOldDes = r.F32(CCalRecord::eDesorptionScale);
    // Starting values, which stay in place for a branch that never delivers enough points for a
    // slope.
    m_dNewAds = m_dNewDes = 32.5;
    SetButton(0, kTextStart, true);
    SetButton(3, kTextFinish, true);
    SaveRecord();
}

void CCalVolumeWizard::OnButton(int button) {
    switch (m_uState) {
        case eInput:
            // Checks the inputs again at the press, so the run cannot start with values out of
            // range even if the button was enabled.
            if (button == 0 && SetInputs(m_dFirst, m_dSecond)) {
                m_rSystem.StartCalibration(CCalSystem::eQuantity, m_dFirst, m_dSecond);
                m_uState = eRunning;
                ClearMonitor();
                m_fCancelSent = false;
                // Until the controller takes the start, the poller still says idle.
                m_ulLastStatus = CalOperation::kIdle;
                m_rHost.AcquireRunOnce();
                EnableButton(0, false);
                SaveRecord();
            } else if (button == 3) {
                Leave();
            }
            return;
        case eRunning:
            if (button == 0) {
                SaveRecord();  // the reopened window only refreshes
            } else if (button == 3) {
                const auto buttons = m_aButtons;
                if (!ConfirmAndCancel(kTextCancelVolume)) m_aButtons = buttons;
            }
            return;
        case eResult:
            if (button == 0) {
                // Accepting asks for the controller's new record while the quantity calibration is
                // still pending, so that CCalSystem dates, stores and logs it as the result.
                // Leaving right after is fine, since the record does not need the wizard.
                m_rSystem.RequestCalibration();
                Leave();
            } else if (button == 3) {
                // Rejected: the controller gets the stored record, with the old scales, back.
                m_rSystem.CancelPending();
                m_rSystem.SendCalibration();
                Leave();
            }
            return;
        default:
            if (button == 3) Leave();
            return;
    }
}

void CCalVolumeWizard::OnOperationState(uint32_t status) {
    if (m_uState == eCancelled) {
        Leave();
        return;
    }
    if (m_uState != eRunning) return;
    if (CancelledWithoutOperation(status)) {
        Leave();
        return;
    }
    if (status == m_ulLastStatus) return;
    m_ulLastStatus = status;
    switch (status) {
        case CalOperation::kFinished:
            // Unlike in the other calibrations, no record is requested here: the user first sees
            // the new scales and accepts or rejects them on the result page.
            m_rLink.DoneToIdle();
            break;
        case CalOperation::kCancelled:
            m_rLink.DoneToIdle();
            m_rSystem.CancelPending();
            m_uState = eCancelled;
            // The window closes with the next status: a run the user did not end is not left
            // to vanish without a word.
            if (!m_fCancelSent) m_rHost.PostNote(kTextVolumeFailed, {m_rHost.Title()});
            break;
        case CalOperation::kIdle:
            m_uState = eResult;
            // Without the tall elevator, the adsorption scale stands for desorption too.
            if (!m_rHost.HasTallElevator()) m_dNewDes = m_dNewAds;
            // Button 0 now accepts the result, while button 3, still enabled from the input page,
            // rejects it.
            SetButton(0, kTextClose, true);
            SaveRecord();
            break;
        default:
            break;
    }
}

void CCalVolumeWizard::OnDataReady(bool ready) {
    // Points are fetched only during the run; a ready flag at another time belongs to no
    // calibration of this wizard.
    if (ready && m_uState == eRunning) m_rLink.ReqVolumeCalData();
}

void CCalVolumeWizard::RcvVolumeCalData(const uint8_t* data, size_t size) {
    // The block holds two branches, each with a count, two skipped bytes and ten x and ten y
    // floats: 2 * (2 + 2 + 40 + 40) = 168 bytes. Data that arrives after the run is dropped, so
    // the scales on the result page cannot change under the user.
    if (data == nullptr || size != 168 || m_uState != eRunning) return;
    struct SBranch {
        uint16_t n = 0;
        float x[10] = {}, y[10] = {};
    } branches[2];
    qvx::CByteReader r(data, size);
    for (SBranch& b : branches) {
        b.n = r.GetU16();
        // Two bytes between the count and the floats are skipped; leaving out this read would
        // shift every value after it.
        r.GetU16();
        for (float& f : b.x) f = r.GetF32();
        for (float& f : b.y) f = r.GetF32();
        // A count beyond the ten stored points is not believed.
        if (b.n > 10) b.n = 10;
    }
    // A line needs two points. Once the second branch has them, only the desorption scale is
    // computed and the adsorption scale keeps its value from earlier data: counts of 5 and 1
    // update adsorption, 5 and 2 update desorption.
    if (branches[1].n >= 2) {
        m_dNewDes = CalLineSlope(branches[1].n, branches[1].x, branches[1].y);
    } else if (branches[0].n >= 2) {
        m_dNewAds = CalLineSlope(branches[0].n, branches[0].x, branches[0].y);
    }
}

void CCalVolumeWizard::Leave() {
    const uint16_t was = m_uState;
    m_rHost.EndBusy();
    // The hold lasts from the start of the run through the result page, so only the input page
    // leaves without releasing it.
    if (was == eResult || was == eCancelled || was == eRunning) m_rHost.ReleaseRunOnce();
    m_uState = eIdle;
    m_fOpen = false;
    m_fCancelSent = false;
    SaveRecord();
}

// ---- pressure zero -------------------------------------------------------------------------

CPressZeroWizard::CPressZeroWizard(CCalSystem& system, ICalWizardStore& store)
    : CCalWizardBase(system, store, kSubsetId, eRunning) {
    if (!LoadRecord()) m_uState = eIdle;
    if (m_uState != eIdle) {
        m_fOpen = true;
        m_rHost.AcquireRunOnce();
        m_rHost.BeginBusy();
        // No controller status is at hand here, unlike in the other constructors. Waiting makes
        // OnOperationState listen, and a change to idle then closes the wizard.
        m_fWaiting = true;
    }
}

bool CPressZeroWizard::MenuEnabled() const {
    if (m_rHost.ManualControl()) return false;
    return !(m_uState == eIdle && m_rHost.IsBusy());
}

// The version, the state, the Po and the repeated state take 13 of the 31 bytes that ReadRecord
// demands, which leaves 18 for the start time. If the time were ever written in another length,
// the saved records would be refused.
std::vector<uint8_t> CPressZeroWizard::RecordBytes() const {
    qvx::CByteWriter w;
    w.PutU8(1);
    w.PutU16(m_uState);
    w.PutF64(m_dPo);
    CDateTime start;
    start.SetTime(m_llStart);
    start.Write(w);
    w.PutU16(m_uState);  // the wizard page's state id
    return w.Bytes();
}

bool CPressZeroWizard::ReadRecord(const std::vector<uint8_t>& bytes) {
    if (bytes.size() != 31 || bytes[0] != 1) return false;
    qvx::CByteReader r(bytes.data(), bytes.size());
    r.GetU8();
    const uint16_t state = r.GetU16();
    const double po = r.GetF64();
    CDateTime start;
    if (!start.Read(r)) return false;
    // The second copy of the state is read only to get past it; the first one counts.
    r.GetU16();
    if (!r.Ok() || state > eRunning) return false;
    m_uState = state;
    m_dPo = po;
    // The saved Po is what the next analysis start reads.
    m_rHost.SetPoPressure(po);
    m_llStart = start.GetTime();
    return true;
}

void CPressZeroWizard::Enter() {
    if (m_uState != eIdle) return;
    m_fOpen = true;
    m_rHost.BeginBusy();
    ClearMonitor();
    SetButton(0, kTextStart, true);
    SetButton(3, kTextFinish, true);
    m_uState = eReady;
    // Without a Po tube there is no choice: the option is set.
    if (!m_rHost.HasPoTube()) m_fOption = true;
    SaveRecord();
}

CStr PoName() {
    return CBaseUnits::Instance().GetUnitsText(
        CUnitsTypeList::CUnitsTypeListOf(GasPo_T::Instance()), true);
}

void CPressZeroWizard::OnButton(int button) {
    if (button == 0 && m_uState == eReady) {
        // The sense is reversed for the controller: the option set sends 0, cleared sends 1.
        // Without a Po tube, Enter has set the option, so 0 is sent.
        const uint32_t value = m_fOption ? 0 : 1;
        m_uState = eRunning;
        m_rHost.AcquireRunOnce();
        EnableButton(0, false);
        m_rLink.StartPo(value);
        m_llStart = m_rHost.Now();
        m_rHost.LogMessage(30069, {PoName().ToUtf8()});
        m_fWaiting = true;
        m_fReceived = false;
        m_fCancelSent = false;
        m_ulLastStatus = CalOperation::kIdle;
        SaveRecord();
        return;
    }
    if (button != 3) return;
    // Before the start nothing is being measured, so the wizard closes without a cancel.
    if (!m_fWaiting) {
        Leave();
        return;
    }
    // One cancel is enough: further presses are ignored until the controller reports idle. This
    // wizard asks for no confirmation, unlike the others.
    if (m_fCancelSent) return;
    // Running: the controller is told to stop, with or without a value, and the wizard ends
    // when it reports idle, so no measurement is left running behind a closed window.
    EnableButton(3, false);
    m_fCancelSent = true;
    m_rLink.Cancel();
    // Entry 30071 is for a run stopped before any value came; a run with a value already has its
    // entry from OnPo.
    if (!m_fReceived) m_rHost.LogMessage(30071, {PoName().ToUtf8()});
}

// A run can deliver more than one value: each is logged and passed to the configuration at once,
// and the last one stays. It reaches this wizard's own record when Leave saves.
void CPressZeroWizard::OnPo(bool shown, double mmHg) {
    if (!m_fWaiting || !shown) return;
    // The entry names the Po as the user calls it and gives it in the user's pressure unit.
    const DPoPress po(mmHg);
    m_rHost.LogMessage(30070,
                       {PoName().ToUtf8(), po.FormatEdit().ToUtf8(), po.GetUnitsText().ToUtf8()});
    m_fReceived = true;
    m_dPo = mmHg;
    m_rHost.SetPoPressure(mmHg);
}

void CPressZeroWizard::OnOperationState(uint32_t status) {
    if (!(m_uState == eRunning || m_fWaiting)) return;
    if (status == m_ulLastStatus) return;
    m_ulLastStatus = status;
    // Finished and cancelled are acknowledged alike, since this measurement has no calibration
    // record to request or drop. The idle that follows closes the wizard.
    if (status == CalOperation::kFinished || status == CalOperation::kCancelled) {
        m_rLink.DoneToIdle();
    } else if (status == CalOperation::kIdle) {
        Leave();
    }
}

void CPressZeroWizard::Leave() {
    const uint16_t was = m_uState;
    m_rHost.EndBusy();
    if (was == eRunning) m_rHost.ReleaseRunOnce();
    m_uState = eIdle;
    m_fOpen = false;
    // Ends the listening, so Po values and statuses that still arrive are ignored.
    m_fWaiting = false;
    SaveRecord();
}
