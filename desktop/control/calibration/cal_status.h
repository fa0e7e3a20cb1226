// The calibration wizards on the analyzer's status distributors: the polled operation state
// drives a wizard's transitions, its status code (not the translated text) raises the console's
// questions, and the full hardware status feeds the scale wizard's last pressures.
#pragma once

#include "desktop/control/calibration/cal_wizards.h"
#include "desktop/instrument/status_sinks.h"

class CCalWizardHandler;

class CCalStatusReceiver : public CStatusSnk {
public:
    // Connects at once.
    CCalStatusReceiver(CStatusSource* source, CCalWizardBase& wizard);
    // The same for a wizard shown in a window: its bar and page follow every report.
    CCalStatusReceiver(CStatusSource* source, CCalWizardHandler& handler);

    void OnOperationState(uint32_t state) override;
    void OnStatusText(const CStr& text) override;
    void OnDataReady(bool flag) override;
    void OnPo(bool shown, double value) override;

private:
    void Mirror();

    CCalWizardBase& m_rWizard;
    CCalWizardHandler* m_pHandler = nullptr;
};

// The analysis module's live readings for one calibration: its window shows the ones the
// calibration works on while it runs (and the scale calibration keeps its last pressures).
class CCalManualReceiver : public CManualSnk {
public:
    CCalManualReceiver(CManualStatusSource* source, CCalWizardBase& wizard,
                       CCalWizardHandler* handler = nullptr);

    void OnSamplePressure(float value, uint32_t raw) override;
    void OnPoPressure(float value, uint32_t raw) override;
    void OnPortDifferentialPressure(float value, uint32_t raw) override;
    void OnQuantityAdsorbed(float value, uint32_t raw) override;
    // The dosing servo's group: its target at byte 8.
    void OnSampleServo(const uint8_t* group) override;

private:
    void Take(CCalWizardBase::EReading which, double value);

    CCalWizardBase& m_rWizard;
    CCalWizardHandler* m_pHandler;
};
