/*
 * Works out which ports may be ticked for cancel, suspend, resume or skip, and passes the
 * confirmed action to the analysis state interface. The boxes are set up once, in the constructor,
 * so later changes of port state do not reach them. OnOK copies the ticks to the chosen ports and
 * then calls the action; without per-port selection the current port takes their place.
 */
#include "desktop/control/analysis_prompt.h"

CAnalysisStatePromptBase::CAnalysisStatePromptBase(CAnalysisStateInterface* iface,
                                                   CGasAnalysisSamplesData& samples, int32_t kind,
                                                   uint16_t currentPort)
    : m_pIface(iface), m_Samples(samples), m_iKind(kind), m_uiCurrentPort(currentPort) {
    if (!UsesPortSelection()) return;
    for (int n = 0; n < kMaxBoxes; ++n) {
        SBox& b = m_aBoxes[static_cast<size_t>(n)];
        const uint16_t port = static_cast<uint16_t>(n);
        if (port >= m_Samples.GetPortCount()) continue;  // hidden
        b.shown = true;
        const uint16_t s = m_Samples.GetPortState(port);
        // Resume suits only suspended ports and suspend only those not yet suspended; cancel and
        // skip take either.
        const bool suits = m_iKind == kResume ? s == kPortSuspended
                                              : !(m_iKind == kSuspend && s == kPortSuspended);
        if (!m_Samples.GetSample(port) || s == kPortNoAnalysis || s == kPortDone || !suits)
            continue;  // disabled
        b.enabled = true;
        b.ticked = m_pIface && m_pIface->IsPortInStatus(m_iKind, port);
    }
}

bool CAnalysisStatePromptBase::UsesPortSelection() const {
    if (m_Samples.IsSinglePort() || !m_pIface) return false;
    switch (m_iKind) {
        case kCancel:
            return m_pIface->CancelsPerPort();
        case kSkip:
            return m_pIface->SkipsPerPort();
        case kSuspend:
        case kResume:
            return m_pIface->SuspendsPerPort();
        default:
            return false;
    }
}

void CAnalysisStatePromptBase::Tick(int n, bool on) {
    if (n < 0 || n >= kMaxBoxes) return;
    SBox& b = m_aBoxes[static_cast<size_t>(n)];
    // Because a hidden or disabled box cannot be ticked here, OnOK can copy the ticks without
    // checking them again.
    if (b.shown && b.enabled) b.ticked = on;
}

bool CAnalysisStatePromptBase::OnOK() {
    // Cleared first so that a second OnOK does not keep ports from the earlier one.
    m_aChosen.fill(false);
    if (UsesPortSelection()) {
        bool any = false;
        for (int n = 0; n < kMaxBoxes; ++n) {
            m_aChosen[static_cast<size_t>(n)] = m_aBoxes[static_cast<size_t>(n)].ticked;
            any = any || m_aBoxes[static_cast<size_t>(n)].ticked;
        }
        if (!any) return false;
    } else if (m_uiCurrentPort < kMaxBoxes) {
        // A current port of 6 or more has no slot in the array, so nothing is marked for it.
        m_aChosen[m_uiCurrentPort] = m_pIface && m_pIface->IsPortInStatus(m_iKind, m_uiCurrentPort);
    }
    if (!m_pIface) return false;
    switch (m_iKind) {
        case kCancel:
            m_pIface->Cancel();
            break;
        case kSuspend:
            m_pIface->Suspend();
            break;
        case kResume:
            m_pIface->ResumeAnalysis();
            break;
        case kSkip:
            m_pIface->Skip();
            break;
        default:
            return false;
    }
    return true;
}
