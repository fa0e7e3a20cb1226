/*
 * Passes an analyzer's live status and manual readings to a calibration wizard, then lets the
 * wizard's handler, if there is one, catch up through Sync. The wizard is updated first in each
 * callback, so Sync works from the new state. Wizard, handler and source are not owned here.
 */
#include "desktop/control/calibration/cal_status.h"

#include <cstring>

#include "desktop/control/calibration/cal_controllers.h"

CCalStatusReceiver::CCalStatusReceiver(CStatusSource* source, CCalWizardBase& wizard)
    : CStatusSnk(source), m_rWizard(wizard) {
    // Connecting comes last, so that a callback finds the wizard and handler already set.
    Connect();
}

CCalStatusReceiver::CCalStatusReceiver(CStatusSource* source, CCalWizardHandler& handler)
    : CStatusSnk(source), m_rWizard(handler.Machine()), m_pHandler(&handler) {
    Connect();
}

void CCalStatusReceiver::Mirror() {
    if (m_pHandler) m_pHandler->Sync();
}

void CCalStatusReceiver::OnOperationState(uint32_t state) {
    m_rWizard.OnOperationState(state);
    Mirror();
}

void CCalStatusReceiver::OnStatusText(const CStr& text) {
    // The text is made from the status code in the same record: the code says what is asked.
    uint16_t code = 0;
    // Without a source the code stays 0 and the text is still passed on.
    if (CStatusSource* source = GetSource()) {
        const auto& bytes = source->GetLastState().bytes;
        // Low byte first: bytes 0x34, 0x12 give 0x1234. The uint8_t casts keep a byte of 0x80 or
        // more from sign-extending into the other half.
        code =
            static_cast<uint16_t>(static_cast<uint8_t>(bytes[CStatusSource::kStatusCode]) |
                                  static_cast<uint8_t>(bytes[CStatusSource::kStatusCode + 1]) << 8);
    }
    m_rWizard.OnStatusText(code, text.ToUtf8());
    Mirror();
}

void CCalStatusReceiver::OnDataReady(bool flag) {
    // Other wizards fail the cast and skip the flag, but the handler is still synced.
    if (auto* volume = dynamic_cast<CCalVolumeWizard*>(&m_rWizard)) volume->OnDataReady(flag);
    Mirror();
}

void CCalStatusReceiver::OnPo(bool shown, double value) {
    if (auto* po = dynamic_cast<CPressZeroWizard*>(&m_rWizard)) po->OnPo(shown, value);
    Mirror();
}

CCalManualReceiver::CCalManualReceiver(CManualStatusSource* source, CCalWizardBase& wizard,
                                       CCalWizardHandler* handler)
    : CManualSnk(source), m_rWizard(wizard), m_pHandler(handler) {
    Connect();
}

void CCalManualReceiver::Take(CCalWizardBase::EReading which, double value) {
    m_rWizard.OnReading(which, value);
    if (m_pHandler) m_pHandler->Sync();
}

void CCalManualReceiver::OnSamplePressure(float value, uint32_t) {
    Take(CCalWizardBase::eSamplePressure, value);
}

void CCalManualReceiver::OnPoPressure(float value, uint32_t) {
    Take(CCalWizardBase::ePoPressure, value);
}

void CCalManualReceiver::OnPortDifferentialPressure(float value, uint32_t) {
    Take(CCalWizardBase::ePortDifferential, value);
}

void CCalManualReceiver::OnQuantityAdsorbed(float value, uint32_t) {
    Take(CCalWizardBase::eQuantityAdsorbed, value);
}

void CCalManualReceiver::OnSampleServo(const uint8_t* group) {
    // A null group gives no reading and no sync.
    if (!group) return;
    // The target is a little-endian float in bytes 8 to 11, so the group must hold at least 12
    // bytes. Bytes 00 00 80 3F make 0x3F800000, which is 1.0.
    const uint32_t bits = static_cast<uint32_t>(group[8]) | static_cast<uint32_t>(group[9]) << 8 |
                          static_cast<uint32_t>(group[10]) << 16 |
                          static_cast<uint32_t>(group[11]) << 24;
    float target = 0.0f;
    // Copying the bits reinterprets them; a cast would convert the integer's value instead.
    std::memcpy(&target, &bits, sizeof target);
    Take(CCalWizardBase::eServoTarget, target);
}
