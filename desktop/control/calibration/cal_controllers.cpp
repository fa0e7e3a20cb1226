/*
 * Puts a calibration state machine behind the wizard's button bar. Each input, be it a click, an
 * operation state or a status text, goes to the machine first; Sync then copies the buttons back
 * and looks for a machine that has just closed. The controller wraps the machine in its wizard at
 * construction and enters it when a window is made while it is idle.
 */
#include "desktop/control/calibration/cal_controllers.h"

CCalWizardHandler::CCalWizardHandler(std::unique_ptr<CCalWizardBase> machine)
    : m_pMachine(std::move(machine)), m_fWasOpen(m_pMachine->IsOpen()) {
    if (m_fWasOpen) m_iStatus = kActive;
    Sync();
}

void CCalWizardHandler::Sync() {
    for (int n = 0; n < 4; ++n) {
        const SWizardButton& b = m_pMachine->Button(n);
        SetButtonVisible(n, b.visible);
        SetButtonEnabled(n, b.enabled);
        SetButtonText(
            n, b.caption != 0 ? CStr::CStrFromResource(static_cast<unsigned>(b.caption)) : CStr());
    }
    const bool open = m_pMachine->IsOpen();
    // Leaving happens on the change from open to closed, so a machine that was idle all along does
    // not trigger it. The flag is cleared first: a Sync reached from within Leave would not leave
    // a second time.
    if (m_fWasOpen && !open) {
        m_fWasOpen = false;
        CWizzardHandler::Leave();
        return;
    }
    m_fWasOpen = open;
    if (open) m_iStatus = kActive;
    UpdateButtons();
}

void CCalWizardHandler::Enter() {
    m_pMachine->Enter();
    Sync();
}

void CCalWizardHandler::OnButton(int n) {
    m_pMachine->OnButton(n);
    Sync();
}

void CCalWizardHandler::OnOperationState(uint32_t status) {
    m_pMachine->OnOperationState(status);
    Sync();
}

void CCalWizardHandler::OnStatusText(uint16_t code, const std::string& text) {
    m_pMachine->OnStatusText(code, text);
    Sync();
}

CCalController::CCalController(CInstConfigBase* config,
                               const CInstrumentControllerDescriptor& descriptor,
                               std::unique_ptr<CCalWizardBase> machine,
                               std::function<bool()> menuEnabled, FrameFactory frames)
    : CInstrumentControllerBase(config, descriptor),
      m_MenuEnabled(std::move(menuEnabled)),
      m_Frames(std::move(frames)) {
    auto wizard = std::make_unique<CCalWizardHandler>(std::move(machine));
    // Read before the move, which leaves `wizard` empty.
    const bool active = wizard->IsActive();
    AttachWizard(std::move(wizard), active);
}

std::unique_ptr<CInstrumentSystemFrame> CCalController::CreateFrame() {
    auto frame = m_Frames ? m_Frames() : std::make_unique<CInstrumentSystemFrame>();
    if (!frame) return frame;
    CCalWizardHandler* w = Wizard();
    w->ClearCloseRequest();
    frame->PlaceButtonBar(w->CreateButtonView());
    // A machine that is already open is shown where it stands, not entered again.
    if (!w->IsActive()) w->Enter();
    return frame;
}

bool CCalController::UpdateMenuItem() {
    const CCalWizardHandler* w = Wizard();
    if (w && w->IsActive()) return true;
    return !m_MenuEnabled || m_MenuEnabled();
}

void CCalController::SetFrames(FrameFactory frames) {
    m_Frames = std::move(frames);
    DropFrame();
}
