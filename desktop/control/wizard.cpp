/*
 * Runs a wizard as a set of states, one of them current, with four buttons in a bar. A click goes
 * from the bar to the handler and on to the current state, whose button methods act on it. A key
 * is looked up in the handler's transition table, and the matching row either ends the wizard or
 * replaces the state: the old one leaves and is deleted before the new one enters. A state reaches
 * the buttons, the status view and saving through its parent. Handler and bar point at each other,
 * and whichever goes first clears the other's pointer.
 */
#include "desktop/control/wizard.h"

// ---- CWizzardState

bool CWizzardState::IsButtonUsable(int n) const {
    // Without a parent there are no buttons, so none is usable; the other forwarding methods do
    // nothing or return null in that case.
    return m_pParent != nullptr && m_pParent->IsButtonUsable(n);
}

void CWizzardState::OnButton(int n) {
    switch (n) {
        case 0:
            OnButton0();
            break;
        case 1:
            OnButton1();
            break;
        case 2:
            OnButton2();
            break;
        case 3:
            OnButton3();
            break;
        default:
            break;
    }
}

void CWizzardState::SetButtonEnabled(int n, bool flag) {
    if (m_pParent) m_pParent->SetButtonEnabled(n, flag);
}

void CWizzardState::SetButtonText(int n, const CStr& text) {
    if (m_pParent) m_pParent->SetButtonText(n, text);
}

bool CWizzardState::UpdateButtons() {
    return m_pParent != nullptr && m_pParent->UpdateButtons();
}

CWizzardContent* CWizzardState::GetStatusView() const {
    return m_pParent ? m_pParent->GetStatusView() : nullptr;
}

void CWizzardState::SaveState() {
    if (m_pParent) m_pParent->SaveState();
}

// ---- CWizzardStateMgr

CWizzardStateMgr::~CWizzardStateMgr() = default;

// Leave runs while the state is still alive. The id goes to -1, meaning no state, even if there
// was no object to drop.
void CWizzardStateMgr::DropState() {
    if (m_pState) {
        m_pState->Leave();
        m_pState.reset();
    }
    m_iStateId = -1;
}

void CWizzardStateMgr::OnButton(int n) {
    if (m_pState)
        m_pState->OnButton(n);
    else
        CWizzardState::OnButton(n);
}

void CWizzardStateMgr::Enter() {
    m_iStatus = kActive;
    DropState();
    SaveState();
    UpdateButtons();
}

void CWizzardStateMgr::Leave() {
    DropState();
    SaveState();
    UpdateButtons();
    // Cleared last, so saving and the button update still run with the old status.
    m_iStatus = 0;
}

CWizzardContent* CWizzardStateMgr::CreateView() {
    return m_pState ? m_pState->CreateView() : nullptr;
}

void CWizzardStateMgr::ReadState(CInStream& in) {
    DropState();
    UpdateButtons();
    int16_t id = -1;
    // The id stays at -1 from DropState when the read fails. Only the id is restored; no state
    // object is created here.
    if (in.Get(id)) m_iStateId = id;
}

void CWizzardStateMgr::WriteState(COutStream& out) const {
    out.Put(m_iStateId);
}

bool CWizzardStateMgr::Resume() {
    m_iStatus = kActive;
    return m_pState ? m_pState->Resume() : true;
}

// ---- CWizzardButtonView

CWizzardButtonView::~CWizzardButtonView() {
    // A later CreateButtonView may have given the handler a new bar, and an old one that is
    // destroyed afterwards must not detach it.
    if (m_pHandler && m_pHandler->m_pBar == this) m_pHandler->m_pBar = nullptr;
}

void CWizzardButtonView::OnClick(int controlId) {
    const int n = controlId - kFirstId;
    if (n < 0 || n > 3 || !m_pHandler) return;
    // A click can arrive for a button that has since been hidden or disabled, so the bar's present
    // flags decide.
    if (!m_aButtons[static_cast<size_t>(n)].shown || !m_aButtons[static_cast<size_t>(n)].enabled)
        return;
    m_pHandler->OnButton(n);
}

// ---- CWizzardHandler

CWizzardHandler::CWizzardHandler() {
    for (unsigned n = 0; n < 4; ++n) m_aTexts[n] = CStr::CStrFromResource(kButtonText0 + n);
}

CWizzardHandler::~CWizzardHandler() {
    if (m_pBar) m_pBar->m_pHandler = nullptr;
    // States may reach the handler while they go: delete them while it is still whole.
    m_pState.reset();
}

// With enter false the state is only put in place: neither its Enter nor SaveState runs. The
// result says whether a bar is attached, as found before a deferred key is handled.
bool CWizzardHandler::SetState(std::unique_ptr<CWizzardState> state, int16_t id, bool enter) {
    if (m_pState) {
        m_pState->Leave();
        m_pContent = nullptr;
        m_pState.reset();
    }
    m_pState = std::move(state);
    m_iStateId = id;
    if (m_pState && enter) {
        // A counter and not a flag, because Enter may itself call SetState. While it is above 0,
        // OnKey only stores the key; acting at once would delete the state whose Enter is still
        // running.
        ++m_iEntering;
        m_pState->Enter();
        --m_iEntering;
    }
    if (enter) SaveState();
    const bool shown = UpdateButtons();
    if (m_iEntering == 0 && m_iDeferredKey >= 0) {
        // The key is taken out before it is handled, since OnKey can come back into SetState and
        // would find it a second time.
        const int32_t key = m_iDeferredKey;
        m_iDeferredKey = -1;
        OnKey(key);
    }
    return shown;
}

void CWizzardHandler::OnKey(int32_t key) {
    if (m_Table.empty() || m_iStateId < 0 || key < 0 || key > 0xFFFF) return;
    if (m_iEntering > 0) {
        // There is one slot, so a second key during Enter replaces the first.
        m_iDeferredKey = key;
        return;
    }
    // The first row that matches both state and key wins. Target 0 ends the wizard, so a state
    // numbered 0 can't be a target.
    for (const STransition& row : m_Table) {
        if (row.state != m_iStateId || row.key != key) continue;
        if (row.target == 0) {
            Leave();
        } else {
            const int16_t target = static_cast<int16_t>(row.target);
            SetState(CreateState(target), target, true);
        }
        return;
    }
}

bool CWizzardHandler::IsButtonUsable(int n) const {
    return n >= 0 && n < 4 && m_auVisible[static_cast<size_t>(n)] != 0 &&
           m_auEnabled[static_cast<size_t>(n)] != 0;
}

void CWizzardHandler::Leave() {
    if (m_pBar) {
        // The frame lets the bar go and closes after the current message.
        CWizzardButtonView* bar = m_pBar;
        // The bar is detached before the state leaves, so button changes made from there on no
        // longer reach it, and UpdateButtons below returns early.
        bar->m_pHandler = nullptr;
        m_pBar = nullptr;
        m_fCloseRequested = true;
        if (bar->m_Released) bar->m_Released();
    }
    if (m_pState) {
        m_pState->Leave();
        m_pContent = nullptr;
        m_pState.reset();
    }
    m_iStateId = -1;
    SaveState();
    UpdateButtons();
    m_iStatus = 0;
}

// The index is not checked here; callers keep it within 0 to 3.
void CWizzardHandler::ApplyButton(int n) {
    if (!m_pBar) return;
    auto& b = m_pBar->m_aButtons[static_cast<size_t>(n)];
    b.shown = m_auVisible[static_cast<size_t>(n)] != 0;
    // Usable means visible and enabled, so a hidden button is disabled in the bar as well.
    b.enabled = IsButtonUsable(n);
    b.text = m_aTexts[static_cast<size_t>(n)];
    if (!b.enabled && m_pBar->m_iDefault == n) m_pBar->m_iDefault = -1;
    if (m_pBar->m_Changed) m_pBar->m_Changed();
}

void CWizzardHandler::SetButtonEnabled(int n, bool flag) {
    if (n < 0 || n > 3) return;
    m_auEnabled[static_cast<size_t>(n)] = flag ? 1 : 0;
    ApplyButton(n);
}

void CWizzardHandler::SetButtonVisible(int n, bool flag) {
    if (n < 0 || n > 3) return;
    m_auVisible[static_cast<size_t>(n)] = flag ? 1 : 0;
    ApplyButton(n);
}

void CWizzardHandler::SetButtonText(int n, const CStr& text) {
    if (n < 0 || n > 3) return;
    m_aTexts[static_cast<size_t>(n)] = text;
    ApplyButton(n);
}

bool CWizzardHandler::UpdateButtons() {
    // The content is refreshed even when there is no bar to update.
    m_pContent = CreateView();
    if (!m_pBar) return false;
    m_pBar->m_iDefault = -1;
    // The default button is the first usable one in this order: with 1 disabled and 0 usable it is
    // 0. If none is usable it stays -1.
    for (int n : {1, 0, 2, 3}) {
        if (IsButtonUsable(n)) {
            m_pBar->m_iDefault = n;
            break;
        }
    }
    if (m_pBar->m_Changed) m_pBar->m_Changed();
    return true;
}

std::unique_ptr<CWizzardButtonView> CWizzardHandler::CreateButtonView() {
    auto bar = std::make_unique<CWizzardButtonView>(this);
    // The caller owns the bar and the handler only keeps a pointer, which must be set first
    // because ApplyButton does nothing without it.
    m_pBar = bar.get();
    for (int n = 0; n < 4; ++n) ApplyButton(n);
    UpdateButtons();
    return bar;
}
