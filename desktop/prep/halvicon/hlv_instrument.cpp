#include "desktop/prep/halvicon/hlv_instrument.h"

#include <utility>

std::shared_ptr<CInstrumentHLV> CInstrumentHLV::Create(
    std::unique_ptr<CScrCommTransport> scriptTransport, std::unique_ptr<CComHLVOpFE> operationFE,
    const SHLVPortStatus& portStatus, std::unique_ptr<CComHLVManFE> manualFE,
    const SHLVFullStatus& fullStatus, bool demo) {
    std::shared_ptr<CInstrumentHLV> unit(new CInstrumentHLV());
    unit->m_fDemo = demo;
    unit->m_pScript = std::move(scriptTransport);
    unit->m_pManualFE = std::move(manualFE);
    unit->m_pOperationFE = std::move(operationFE);
    unit->m_pOperationSource = std::make_unique<COperHLVSrc>(portStatus);
    unit->m_pManualSource = std::make_unique<CManualHLVSrc>(fullStatus, unit->m_pManualFE.get());
    unit->m_Timer.SetHandler(unit.get());
    unit->m_Timer.Start(kPollMs);
    return unit;
}

CInstrumentHLV::~CInstrumentHLV() {
    m_Timer.Stop();
    // The front ends go first: no reply can reach a source that is gone.
    m_pOperationFE.reset();
    m_pManualFE.reset();
    m_pManualSource.reset();
    m_pOperationSource.reset();
    m_pScript.reset();
}

void CInstrumentHLV::TimeExpired() {
    if (!m_fAwaitingReply) {
        m_uiMissedTicks = 0;
        if (m_pManualFE) {
            // A request the channel cannot take now is asked again at the next tick.
            m_fAwaitingReply = m_pManualFE->ReqFullStatus(this);
        }
    } else {
        if (m_uiMissedTicks > kMaxMissedTicks) {
            // The unit stopped answering. The handler may delete this object.
            if (auto lost = std::exchange(m_OnLost, nullptr)) lost();
            return;
        }
        if (!m_fDemo) ++m_uiMissedTicks;
    }
    m_Timer.Start(kPollMs);
}

void CInstrumentHLV::OnFullStatus(const SHLVFullStatus& status) {
    m_pManualSource->StatusReceived(status);
    if (m_pOperationFE && !m_pOperationFE->ReqPortStatus(this)) m_fAwaitingReply = false;
}

void CInstrumentHLV::OnPortStatus(const SHLVPortStatus& status) {
    m_pOperationSource->StatusReceived(status);
    m_fAwaitingReply = false;
    m_uiMissedTicks = 0;
}
