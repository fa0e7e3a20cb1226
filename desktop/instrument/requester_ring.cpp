/*
 * Links requesters and rings in both directions: a ring's entries point to requesters, and each
 * requester lists the rings it waits in. Push makes the link; the methods that remove entries then
 * call Detach to undo it. Whichever side is destroyed first thus removes itself from the other.
 */
#include "desktop/instrument/requester_ring.h"

#include <algorithm>

CComRequester::~CComRequester() {
    // Forget modifies m_Rings through Detach: work on a copy.
    const std::vector<CComRequesterRing*> rings = m_Rings;
    for (CComRequesterRing* ring : rings) ring->Forget(this);
}

CComRequesterRing::~CComRequesterRing() {
    Clear();
}

bool CComRequesterRing::Holds(const CComRequester* requester) const {
    return std::any_of(m_Entries.begin(), m_Entries.end(),
                       [requester](const auto& e) { return e.first == requester; });
}

// Call it after erasing an entry: while another entry of the same requester remains, the link has
// to stay.
void CComRequesterRing::Detach(CComRequester* requester) {
    if (Holds(requester)) return;
    auto& rings = requester->m_Rings;
    rings.erase(std::remove(rings.begin(), rings.end(), this), rings.end());
}

bool CComRequesterRing::Push(CComRequester* requester, unsigned char replyId) {
    if (!requester || IsFull()) return false;
    // Tested before the entry is added, so a requester with several entries lists this ring only
    // once.
    if (!Holds(requester)) requester->m_Rings.push_back(this);
    m_Entries.emplace_back(requester, replyId);
    return true;
}

CComRequester* CComRequesterRing::Take(unsigned char replyId) {
    // Push adds at the back, so the first match is the oldest: with (A,5), (B,7), (C,7), Take(7)
    // returns B.
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it) {
        if (it->second != replyId) continue;
        CComRequester* requester = it->first;
        m_Entries.erase(it);
        Detach(requester);
        return requester;
    }
    return nullptr;
}

void CComRequesterRing::PopNewest() {
    if (m_Entries.empty()) return;
    CComRequester* requester = m_Entries.back().first;
    m_Entries.pop_back();
    Detach(requester);
}

void CComRequesterRing::Clear() {
    while (!m_Entries.empty()) PopNewest();
}

void CComRequesterRing::Forget(CComRequester* requester) {
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(),
                                   [requester](const auto& e) { return e.first == requester; }),
                    m_Entries.end());
    Detach(requester);
}
