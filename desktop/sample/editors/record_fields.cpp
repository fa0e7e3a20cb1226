/*
 * Fields here work on a private shadow value that the framework's field edits, and copy between
 * the shadow and the bound record. Refresh reads the record into the shadow, and Commit writes
 * back once the base field accepts the input and the meaning has changed. Stored values the
 * control cannot express therefore survive a form that is merely opened and closed. FitCaptions
 * stands apart and widens a form's captions to their text.
 */
#include "desktop/sample/editors/record_fields.h"

#include <QAbstractButton>
#include <QLabel>
#include <algorithm>

#include "desktop/ui/base_view.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/wnd.h"

// The shadow lives in a base class listed before the field, so it is already constructed when its
// address goes to CMMTextEditField.
CStrEditField::CStrEditField(unsigned id, CStr* bound, int maxLength, unsigned labelId)
    : CMMTextEditField(id, &shadow, maxLength, labelId), m_str(bound) {
    shadow = m_str->ToQString();
    CMMTextEditField::SetText(shadow);
}

bool CStrEditField::Commit() {
    if (!CMMTextEditField::Commit()) return false;
    const CStr typed = CStr::FromQString(shadow);
    if (typed != *m_str) *m_str = typed;
    return true;
}

void CStrEditField::Refresh() {
    shadow = m_str->ToQString();
    CMMTextEditField::Refresh();
}

// The rule sees text that has passed the base check; its message id is kept for LoadErrorText,
// which runs later.
int CStrEditField::CheckValue() {
    const int code = CMMTextEditField::CheckValue();
    if (code != kFieldValid || !m_rule) return code;
    m_ruleMessage = m_rule(GetText());
    return m_ruleMessage ? kFieldRange : kFieldValid;
}

void CStrEditField::LoadErrorText(int code) {
    if (code == kFieldRange && m_ruleMessage) {
        m_message = UiText(static_cast<int>(m_ruleMessage));
        return;
    }
    CMMTextEditField::LoadErrorText(code);
}

void CRecordRadio::Refresh() {
    if (InRange()) {
        shadow = static_cast<int>(m_get());
        CMMRadioField::Refresh();
        return;
    }
    CMMRadioField::Refresh();
    // With two buttons and a stored 5, both are cleared here and the status line names the 5.
    for (unsigned i = 0; i < static_cast<unsigned>(m_count); ++i)
        if (CMMRadioButton* b = Button(GetId() + i)) b->SetChecked(false);
    if (GetView())
        GetView()->SetStatusText(
            UiFormatText(QStringLiteral("Stored value %s cannot be shown; choose one."),
                         {QString::number(m_get())}));
}

bool CRecordRadio::Commit() {
    const bool result = CMMRadioField::Commit();
    if (result && shadow >= 0 && shadow < m_count && shadow != m_get()) m_set(shadow);
    return result;
}

CRecordCheck::CRecordCheck(unsigned id, uint16_t* bound)
    : CMMCheckField(id, &shadow), m_bound(bound) {
    shadow = *m_bound != 0 ? 1 : 0;
}

void CRecordCheck::Refresh() {
    shadow = *m_bound != 0 ? 1 : 0;
    CMMCheckField::Refresh();
}

bool CRecordCheck::Commit() {
    const bool result = CMMCheckField::Commit();
    // Truth values are compared, not numbers: a stored 5 with a checked box stays 5, unchecking
    // stores 0, checking again stores 1.
    if (result && (shadow != 0) != (*m_bound != 0)) *m_bound = shadow != 0 ? 1 : 0;
    return result;
}

void FitCaptions(QWidget* window) {
    if (!window) return;
    // The room the framework's text-fit check allows besides the text, plus a little slack.
    constexpr int kLabelRoom = 2 + 4;
    constexpr int kButtonRoom = 18 + 4;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        int room = 0;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            room = kLabelRoom;
            text = label->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            room = kButtonRoom;
            text = button->text();
        } else {
            continue;
        }
        text.remove(QLatin1Char('&'));
        if (text.isEmpty()) continue;
        // The widget's own measure of its text may hold a little more than its advance.
        const int need = std::max(TextWidth(w, text) + room, w->sizeHint().width());
        // The minimum is raised and never lowered, so repeated calls do no harm.
        if (w->minimumWidth() < need) w->setMinimumWidth(need);
    }
}
