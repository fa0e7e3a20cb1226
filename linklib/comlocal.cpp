/*
 * Passes frames between two joined ends through one slot on each sending end. Send packs its parts
 * into the slot and calls the wakeup; DeliverPending, run directly or by Pump, copies the slot
 * into a buffer lent by the peer and then notifies both handlers. Join must come first, because
 * without a peer a frame just stays in its slot.
 */
#include "linklib/comlocal.h"

#include <cstring>

#include "linklib/qvx_assert.h"

CCommPhysicalLocal::~CCommPhysicalLocal() {
    if (m_pPeer) {
        m_pPeer->m_pPeer = nullptr;
        m_pPeer->m_fPending = false;
    }
}

void CCommPhysicalLocal::Join(CCommPhysicalLocal& a, CCommPhysicalLocal& b) {
    if (&a == &b) return;
    a.Disconnect();
    b.Disconnect();
    a.m_pPeer = &b;
    b.m_pPeer = &a;
    if (a.m_pHandler) a.m_pHandler->Connected();
    if (b.m_pHandler) b.m_pHandler->Connected();
}

void CCommPhysicalLocal::Disconnect() {
    // Both ends are unlinked and their waiting frames dropped before either handler is told, so a
    // handler that checks IsConnected already sees the final state.
    CCommPhysicalLocal* peer = m_pPeer;
    if (!peer) return;
    m_pPeer = nullptr;
    peer->m_pPeer = nullptr;
    m_fPending = false;
    peer->m_fPending = false;
    if (m_pHandler) m_pHandler->Disconnected();
    if (peer->m_pHandler) peer->m_pHandler->Disconnected();
}

void CCommPhysicalLocal::Send(const char* part0, int size0, const char* part1, int size1,
                              const char* part2, int size2) {
    const int total = (size0 > 0 ? size0 : 0) + (size1 > 0 ? size1 : 0) + (size2 > 0 ? size2 : 0);
    if (total > static_cast<int>(kRecieveBuffSize)) {
        // No receive buffer could hold it; the data link never builds such a frame.
        QvxAssertFailed(kQvxAssertLevel, __FILE__, __LINE__);
        return;
    }
    int pos = 0;
    const char* parts[3] = {part0, part1, part2};
    const int sizes[3] = {size0, size1, size2};
    for (int i = 0; i < 3; ++i) {
        if (parts[i] && sizes[i] > 0) {
            std::memcpy(m_abPending + pos, parts[i], static_cast<size_t>(sizes[i]));
            pos += sizes[i];
        }
    }
    // The slot holds one frame: a second Send before delivery replaces the first, so the sender
    // must wait for DataSent.
    m_iPendingSize = pos;
    m_fPending = true;
    if (m_Wakeup) m_Wakeup();
}

bool CCommPhysicalLocal::DeliverPending() {
    if (!m_fPending || !m_pPeer) return false;
    char* buffer = m_pPeer->GetRecieveBuff();
    if (!buffer) return false;  // the peer's ring is full: the frame waits
    std::memcpy(buffer, m_abPending, static_cast<size_t>(m_iPendingSize));
    // Cleared before the handlers run, because DataSent may lead this end to Send again; clearing
    // it afterwards would lose that new frame.
    m_fPending = false;
    CCommPhysicalLocal* peer = m_pPeer;
    peer->NotifyDataAvailable(m_iPendingSize);
    NotifyDataSent();
    return true;
}

unsigned CCommPhysicalLocal::Pump(CCommPhysicalLocal& a, CCommPhysicalLocal& b) {
    unsigned moved = 0;
    for (;;) {
        // A delivery can prompt a reply, so passes repeat until one moves nothing.
        bool any = false;
        if (a.DeliverPending()) {
            ++moved;
            any = true;
        }
        if (b.DeliverPending()) {
            ++moved;
            any = true;
        }
        if (!any) return moved;
    }
}

void CCommPhysicalLocal::FillDebugStatus(std::string& text) const {
    text += "Local: ";
    text += m_pPeer ? "joined" : "alone";
    text += m_fPending ? ", frame waiting\r\n" : "\r\n";
}
