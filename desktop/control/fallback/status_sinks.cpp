/*
 * Passes changes in an operation-state record on to connected sinks, by direct calls made before
 * the caller gets control back. Update compares the new record with the stored one and broadcasts
 * through Notify; Connect uses Notify to bring just the newcomer up to date. Source and sink share
 * m_fConnected, which is cleared by whichever is destroyed first.
 */
#include "desktop/control/fallback/status_sinks.h"

#include <algorithm>

CStatusSnk::~CStatusSnk() {
    Disconnect();
}

void CStatusSnk::Connect() {
    if (m_fConnected || !m_pSource) return;
    m_fConnected = true;
    m_pSource->m_Sinks.push_back(this);
    m_pSource->Notify(1, this);
    // The state handler may have disconnected the sink, which then gets no data call.
    if (m_fConnected) m_pSource->Notify(2, this);
}

void CStatusSnk::Disconnect() {
    if (!m_fConnected || !m_pSource) return;
    m_fConnected = false;
    auto& sinks = m_pSource->m_Sinks;
    auto it = std::find(sinks.begin(), sinks.end(), this);
    if (it == sinks.end()) return;
    if (it - sinks.begin() < m_pSource->m_iPass) --m_pSource->m_iPass;
    sinks.erase(it);
}

CStatusSource::~CStatusSource() {
    // Disconnect tests this flag first, so a sink that outlives the source leaves the destroyed
    // list alone.
    for (CStatusSnk* s : m_Sinks) s->m_fConnected = false;
}

void CStatusSource::Notify(int kind, CStatusSnk* only) {
    auto dispatch = [&](CStatusSnk* s) {
        if (kind == 1)
            s->OnOperationState(m_Last.U32At(kOperationState));
        else
            s->OnDataAvailable();
    };
    if (only) {
        dispatch(only);
        return;
    }
    for (m_iPass = 0; m_iPass < static_cast<ptrdiff_t>(m_Sinks.size()); ++m_iPass)
        dispatch(m_Sinks[static_cast<size_t>(m_iPass)]);
}

void CStatusSource::Update(const SOperationState& state) {
    const SOperationState old = m_Last;
    // Stored before the broadcasts, so a handler that reads GetLastState gets the new record.
    m_Last = state;
    auto u16 = [](const SOperationState& s, size_t at) { return s.U32At(at) & 0xFFFFu; };
    const bool stateChanged = old.U32At(kOperationState) != state.U32At(kOperationState);
    const bool dataChanged = old.U32At(kFreeSpaceAvailable) != state.U32At(kFreeSpaceAvailable) ||
                             u16(old, kPointsAvailable) != u16(state, kPointsAvailable) ||
                             u16(old, kCountA) != u16(state, kCountA) ||
                             u16(old, kCountB) != u16(state, kCountB);
    if (stateChanged) Notify(1, nullptr);
    if (dataChanged) Notify(2, nullptr);
}

void CStatusSource::SetSampleInfo(const CStr&, const CStr&, uint8_t, double mass) {
    // Zero, negative and NaN masses become 1.0.
    m_dMass = mass > 0 ? mass : 1.0;
}
