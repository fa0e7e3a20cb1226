#include "desktop/control/calibration/cal_status.h"

#include "desktop/control/calibration/cal_controllers.h"

CCalStatusReceiver::CCalStatusReceiver(CStatusSource* source, CCalWizardBase& wizard)
    : CStatusSnk(source), m_rWizard(wizard) {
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
    if (CStatusSource* source = GetSource()) {
        const auto& bytes = source->GetLastState().bytes;
        code =
            static_cast<uint16_t>(static_cast<uint8_t>(bytes[CStatusSource::kStatusCode]) |
                                  static_cast<uint8_t>(bytes[CStatusSource::kStatusCode + 1]) << 8);
    }
    m_rWizard.OnStatusText(code, text.ToUtf8());
    Mirror();
}

void CCalStatusReceiver::OnDataReady(bool flag) {
    if (auto* volume = dynamic_cast<CCalVolumeWizard*>(&m_rWizard)) volume->OnDataReady(flag);
    Mirror();
}

void CCalStatusReceiver::OnPo(bool shown, double value) {
    if (auto* po = dynamic_cast<CPressZeroWizard*>(&m_rWizard)) po->OnPo(shown, value);
    Mirror();
}

CCalScaleManualReceiver::CCalScaleManualReceiver(CManualStatusSource* source,
                                                 CCalScalePressureWizard& wizard,
                                                 CCalWizardHandler* handler)
    : CManualSnk(source), m_rWizard(wizard), m_pHandler(handler) {
    Connect();
}

void CCalScaleManualReceiver::OnSamplePressure(float value, uint32_t) {
    m_rWizard.OnSamplePressure(value);
    if (m_pHandler) m_pHandler->Sync();
}

void CCalScaleManualReceiver::OnPoPressure(float value, uint32_t) {
    m_rWizard.OnPoPressure(value);
    if (m_pHandler) m_pHandler->Sync();
}
