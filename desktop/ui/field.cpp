/*
 * Connects a field object to its control in a view's window and carries typed text through
 * checking to commit. AttachWindow finds the control by identifier and hooks its focus changes;
 * gaining focus makes the field the view's current one, losing it checks modified text and then
 * commits or reports an error. Show and Enable requests are remembered, so they may come before
 * the control exists. The view learns of errors through OnFieldInvalid and OnFieldValid.
 */
#include "desktop/ui/field.h"

#include <QApplication>
#include <QWidget>

#include "desktop/ui/base_view.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/control_hook.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/wnd.h"

CMMField::CMMField(unsigned id, CMMBaseView* view) : m_id(id), m_view(view) {}

CMMField::~CMMField() {
    // The hook's callbacks capture this field, so it must go first. Inside this destructor the
    // virtual call reaches only CMMField::Detach; a derived class has to release its own parts in
    // its own destructor.
    Detach();
}

void CMMField::Detach() {
    if (m_hook) {
        delete m_hook.data();  // removes the event filter
    }
    m_ctrl = nullptr;
}

bool CMMField::Attach(CMMBaseView* view) {
    // A null view asks whether the field already has a view with a window.
    if (!view) return m_view && m_view->GetWnd();
    if (view->GetWnd()) {
        m_view = view;
        return true;
    }
    return false;
}

bool CMMField::AttachWindow(CMMBaseView* view) {
    // A second call stops here, so the control is not hooked twice.
    if (m_ctrl) return true;
    if (!CMMField::Attach(view)) return false;
    QWidget* w = FindControl(m_view->GetWnd(), static_cast<int>(m_id));
    if (!w) return false;
    m_ctrl = w;
    m_hook = new CControlHook(w);
    m_hook->onFocusIn = [this](QWidget* losing) { OnFocusGained(losing); };
    m_hook->onFocusOut = [this](QWidget* gaining) { OnFocusLost(gaining); };
    // Needs m_ctrl set, because Show and Enable act on the control only through it.
    ApplyPendingState();
    OnSubclassed();
    return true;
}

void CMMField::SetText(const QString& text) {
    // Passing m_text itself forces the write. The address test comes first because GetText would
    // overwrite m_text with the control's old text.
    if (&text != &m_text && text == GetText()) return;
    m_text = text;
    if (m_ctrl) ::SetWindowText(m_ctrl, text);
    if (m_view && m_ctrl) m_view->CheckFieldTextFits(m_ctrl);
}

QString CMMField::GetText() {
    if (m_ctrl) m_text = ::GetWindowText(m_ctrl);
    return m_text;
}

bool CMMField::IsUsable() {
    QWidget* w = GetControl();
    // isHidden rather than isVisible: a control whose window is not shown yet still counts as
    // usable.
    return w && !w->isHidden() && w->isEnabled();
}

std::vector<QWidget*> CMMField::GetControlIds() {
    return {GetControl()};
}

void CMMField::Enable(bool enable) {
    m_pendingEnable = enable ? 3 : 4;
    if (m_ctrl) m_ctrl->setEnabled(enable);
}

void CMMField::Show(bool show) {
    m_pendingShow = show ? 1 : 2;
    if (m_ctrl) m_ctrl->setVisible(show);
}

bool CMMField::IsEnabled() {
    if (QWidget* w = GetControl()) return w->isEnabled();
    return m_pendingEnable == 3;
}

bool CMMField::IsVisible() {
    if (QWidget* w = GetControl()) return !w->isHidden();
    return m_pendingShow == 1;
}

bool CMMField::HasFocus() {
    QWidget* w = GetControl();
    return w && QApplication::focusWidget() == w;
}

void CMMField::SetFocus() {
    QWidget* w = GetControl();
    if (w && !HasFocus()) w->setFocus(Qt::OtherFocusReason);
}

bool CMMField::Commit() {
    if (!m_commitEnabled || !m_view) return false;
    if (m_eventsEnabled && m_notifyView) m_view->SetModified(true);
    SetModified(false);
    return true;
}

// Acts only when the state changes: while an error stands, a further invalid result keeps the
// first code and message. m_code is set before the view is told.
void CMMField::Validate(bool valid, int code, bool show) {
    if (valid && HasError()) {
        m_code = 0;
        if (m_view) m_view->OnFieldValid(this);
        if (show) {
            LoadErrorText(0);
            ShowHelpText();
        }
    } else if (!valid && !HasError()) {
        m_code = code;
        if (show) {
            LoadErrorText(code);
            ShowHelpText();
        }
        if (m_view) m_view->OnFieldInvalid(this);
    }
}

void CMMField::OnFocusGained(QWidget*) {
    if (!m_view) return;
    m_view->m_current = this;
    ShowHelpText();
}

// Unmodified text is not checked again. A valid value is committed before the view hears that the
// error is gone.
void CMMField::OnFocusLost(QWidget*) {
    if (!m_view) return;
    if (IsModified()) {
        const bool hadError = HasError();
        const int code = CheckValue();
        m_code = code;
        LoadErrorText(code);
        if (code == 0) {
            Commit();
            if (hadError && m_view) m_view->OnFieldValid(this);
        } else if (!hadError && m_view) {
            m_view->OnFieldInvalid(this);
        }
    }
    // A field that has already made itself current is left in place.
    if (m_view && m_view->m_current == this) m_view->m_current = nullptr;
}

// Runs the focus-loss steps without moving the focus, so pending text is checked and committed.
// Those steps clear the view's current field, which is why it is noted beforehand and put back.
void CMMField::TakeTypedText() {
    if (EndInPlaceEdit() || !IsModified() || !m_view) return;
    CMMBaseView* view = m_view;
    const bool current = view->m_current == this;
    if (m_hook && m_hook->onFocusOut)
        m_hook->onFocusOut(nullptr);
    else
        OnFocusLost(nullptr);
    // The field keeps the focus it had.
    if (current) view->m_current = this;
}

void CMMField::LoadErrorText(int code) {
    static const int ids[] = {0, 1701, 1702, 1704, 1705, 1706, 1700, 1708, 1709};
    if (code == 0) {
        m_message.clear();
        return;
    }
    // Codes index the table, so 3 gives 1704; a code outside 1 to 8, such as 9, gives 1700.
    const int id = (code > 0 && code <= 8) ? ids[code] : 1700;
    m_message = UiText(id);
}

void CMMField::ShowHelpText() {
    // Only the current field may write the status text, so checking another field does not replace
    // its message.
    if (m_view && IsUsable() && m_view->m_current == this) m_view->SetStatusText(m_message);
}

void CMMField::NotifyChanged() {
    if (m_view && m_notifyView) m_view->SetModified(true);
}

// Replays requests made before attaching: 1 shows and 2 hides, 3 enables and 4 disables, and 0
// leaves the control as it was created.
void CMMField::ApplyPendingState() {
    if (m_pendingShow != 0) Show(m_pendingShow == 1);
    if (m_pendingEnable == 3)
        Enable(true);
    else if (m_pendingEnable != 0)
        Disable();
}
