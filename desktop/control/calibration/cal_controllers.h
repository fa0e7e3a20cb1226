// The calibration state machines run through the wizard engine, as every instrument function
// does: a controller owns one command and a window made on demand, and its wizard mirrors the
// state machine's four buttons into the bar the window shows. The machine keeps the rules; the
// handler forwards the bar's clicks and the analyzer's reports to it and closes the window when
// the machine has left.
#pragma once

#include <functional>
#include <memory>

#include "desktop/control/calibration/cal_wizards.h"
#include "desktop/control/instrument_controller.h"
#include "desktop/control/wizard.h"

class CCalWizardHandler : public CWizzardHandler {
public:
    explicit CCalWizardHandler(std::unique_ptr<CCalWizardBase> machine);

    CCalWizardBase& Machine() const { return *m_pMachine; }
    bool IsActive() const { return m_pMachine->IsOpen(); }

    void Enter() override;
    void OnButton(int n) override;
    // The polled operation state and the status text with its code.
    void OnOperationState(uint32_t status);
    void OnStatusText(uint16_t code, const std::string& text);
    // Any other input of a machine (pressures, Po, data replies): applied, then mirrored.
    template <typename TMachine, typename TInput>
    void Apply(TInput&& input) {
        input(static_cast<TMachine&>(*m_pMachine));
        Sync();
    }
    // Mirrors the machine's buttons; leaves when the machine has closed.
    void Sync();

private:
    std::unique_ptr<CCalWizardBase> m_pMachine;
    bool m_fWasOpen;
};

class CCalController : public CInstrumentControllerBase {
public:
    using FrameFactory = std::function<std::unique_ptr<CInstrumentSystemFrame>()>;

    // `menuEnabled`: the machine's own rule for its command (asked while it is idle).
    CCalController(CInstConfigBase* config, const CInstrumentControllerDescriptor& descriptor,
                   std::unique_ptr<CCalWizardBase> machine, std::function<bool()> menuEnabled,
                   FrameFactory frames = {});

    ~CCalController() override { DropFrame(); }

    std::unique_ptr<CInstrumentSystemFrame> CreateFrame() override;
    bool UpdateMenuItem() override;
    CCalWizardHandler* Wizard() const { return static_cast<CCalWizardHandler*>(GetWizard()); }
    // The program's window maker takes over; a stand-in window made before it is let go.
    void SetFrames(FrameFactory frames);
    bool HasFrames() const { return static_cast<bool>(m_Frames); }

private:
    std::function<bool()> m_MenuEnabled;
    FrameFactory m_Frames;
};
