// A connected degas unit: owns its channels and status sources and polls it. Every 500 ms, when
// no poll is outstanding, it asks for the full status and, once that arrived, for the port
// status; the replies go to the sinks of the two sources, the full status first. A real unit
// that leaves a poll unanswered for about 31 seconds is polled no more; a demonstration unit
// never stops.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "desktop/instrument/scr_comm_transport.h"
#include "desktop/prep/halvicon/hlv_front_ends.h"
#include "desktop/prep/halvicon/hlv_sources.h"
#include "linklib/tm1shot.h"

class CInstrumentHLV : public CTimeOneShotEvH, public CComHLVOpFENotify, public CComHLVManFENotify {
public:
    static constexpr uint32_t kPollMs = 500;
    static constexpr uint32_t kMaxMissedTicks = 60;

    static std::shared_ptr<CInstrumentHLV> Create(
        std::unique_ptr<CScrCommTransport> scriptTransport,
        std::unique_ptr<CComHLVOpFE> operationFE, const SHLVPortStatus& portStatus,
        std::unique_ptr<CComHLVManFE> manualFE, const SHLVFullStatus& fullStatus, bool demo);
    ~CInstrumentHLV() override;

    // The script channel (28); null when the unit was made without one.
    CScrCommTransport* ScriptTransport() const { return m_pScript.get(); }
    CComHLVOpFE* OperationFE() const { return m_pOperationFE.get(); }
    // A demonstration unit is polled whatever happens, unless asked to give up as a real unit
    // does (its simulation can be made silent to show a unit that stops answering).
    void SetGivesUp(bool givesUp) { m_fDemo = !givesUp; }
    // Told once when a real unit has left its polls unanswered too long and is polled no more.
    void SetLostHandler(std::function<void()> handler) { m_OnLost = std::move(handler); }
    CComHLVManFE* ManualFE() const { return m_pManualFE.get(); }
    COperHLVSrc& OperationSource() { return *m_pOperationSource; }
    CManualHLVSrc& ManualSource() { return *m_pManualSource; }
    bool IsPolling() const { return m_Timer.IsRunning(); }
    uint32_t MissedTicks() const { return m_uiMissedTicks; }

    void TimeExpired() override;
    void OnPortStatus(const SHLVPortStatus& status) override;
    void OnFullStatus(const SHLVFullStatus& status) override;

private:
    CInstrumentHLV() = default;

    bool m_fDemo = false;
    std::unique_ptr<CScrCommTransport> m_pScript;
    std::unique_ptr<CComHLVManFE> m_pManualFE;
    std::unique_ptr<CComHLVOpFE> m_pOperationFE;
    std::unique_ptr<COperHLVSrc> m_pOperationSource;
    std::unique_ptr<CManualHLVSrc> m_pManualSource;
    CTimeOneShot m_Timer;
    bool m_fAwaitingReply = false;
    uint32_t m_uiMissedTicks = 0;
    std::function<void()> m_OnLost;
};
