/*
 * Runs the request cycle on a one-shot timer that each tick starts anew. An idle tick asks for the
 * full status, the arrival of that reply asks for the operation state, and the arrival of the
 * second returns the cycle to idle. A reply is stored, passed to its distributor and then to the
 * observers, and it clears both silence counters. The cycle ends when the owner answers a silence
 * with true.
 */
#include "desktop/instrument/status_poller.h"

#include <algorithm>

#include "desktop/instrument/inst_init_base.h"
#include "desktop/instrument/scr_comm_transport.h"
#include "desktop/instrument/status_sinks.h"

CInstrument::CInstrument(CCommInstInitBase* owner,
                         const CComManualTypes::SFullHardwareState& fullState, CComManualFE* manual,
                         const CComOperTypes::SOperationState& operState, CComOperFE* oper,
                         CInstConfigBase* config)
    : m_pOwner(owner),
      m_pManual(manual),
      m_pOper(oper),
      m_pConfig(config),
      m_FullState(fullState),
      m_OperState(operState),
      m_pManualSource(std::make_unique<CManualStatusSource>(fullState, manual)),
      m_pStatusSource(std::make_unique<CStatusSource>(operState, oper)) {
    m_Timer.SetHandler(this);
    m_Timer.Start(kPollMs);
}

CInstrument::~CInstrument() {
    m_Timer.Stop();
}

void CInstrument::AddObserver(CObserver* observer) {
    if (observer &&
        std::find(m_Observers.begin(), m_Observers.end(), observer) == m_Observers.end())
        m_Observers.push_back(observer);
}

void CInstrument::RemoveObserver(CObserver* observer) {
    m_Observers.erase(std::remove(m_Observers.begin(), m_Observers.end(), observer),
                      m_Observers.end());
}

bool CInstrument::AskStep(EStep step) {
    bool sent = false;
    if (step == eWaitFull) {
        m_pManual->CancelRequests(this);
        sent = m_pManual->ReqFullStatus(this);
    } else {
        m_pOper->CancelRequests(this);
        sent = m_pOper->ReqOperState(this);
    }
    // A request that could not go (full queue) is tried again at the next tick.
    m_eStep = sent ? step : (step == eWaitFull ? eIdle : eWaitOper);
    // A failed ask counts as overdue at once. For the operation state the next tick raises 4 to 5
    // and asks again; a failed full-status ask falls back to eIdle, which asks at the next tick
    // anyway.
    m_uiWaited = sent ? 0 : kReaskTicks;
    return sent;
}

void CInstrument::TimeExpired() {
    if (m_eStep == eIdle) {
        AskStep(eWaitFull);
    } else if (++m_uiWaited >= kReaskTicks) {
        AskStep(m_eStep);  // the reply is lost, or the request was: ask again
    }
    if (++m_uiUnanswered > kTicksPerSilence) {
        ++m_uiSilences;
        m_uiUnanswered = 0;
        if (m_pOwner && m_pOwner->OnNoResponse(m_uiSilences)) {
            // Returning before Start ends the polling for good, since only the constructor and the
            // last line of this method start the timer.
            m_fPolling = false;
            return;
        }
    }
    m_Timer.Start(kPollMs);
}

void CInstrument::FullStatus(const CComManualTypes::SFullHardwareState& state) {
    m_FullState = state;
    m_uiUnanswered = 0;
    m_uiSilences = 0;
    m_pManualSource->Update(state);
    // The loop runs over a copy, so a callback may call AddObserver or RemoveObserver without
    // invalidating the iteration.
    const std::vector<CObserver*> observers = m_Observers;
    for (CObserver* o : observers) o->OnManualStatus(state);
    AskStep(eWaitOper);
}

void CInstrument::RcvOperState(const CComOperTypes::SOperationState& state) {
    m_OperState = state;
    m_eStep = eIdle;
    m_uiWaited = 0;
    m_uiUnanswered = 0;
    m_uiSilences = 0;
    m_pStatusSource->Update(state);
    const std::vector<CObserver*> observers = m_Observers;
    for (CObserver* o : observers) o->OnOperationState(state);
}

void CInstrument::SetScriptChannel(std::unique_ptr<CScrCommTransport> channel) {
    m_pScript = std::move(channel);
}
