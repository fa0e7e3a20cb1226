/*
 * Keeps an ordered list of fields that the view owns and passes form-wide actions on to them:
 * attaching, refreshing, enabling, focus and access keys. Fields are added first; AttachFields
 * then binds those not yet attached to the controls of the window GetWnd gives, so it can run
 * again after more were added. The current field and the two preferred ones are bare pointers to
 * fields, and DestroyParts clears them before it deletes any field. Tab markers at both ends of
 * the list let the focus searches follow the window's tab order; without them the order of the
 * list decides.
 */
#include "desktop/ui/base_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTextStream>
#include <QWidget>
#include <algorithm>

#include "desktop/ui/field.h"
#include "desktop/ui/form_owner.h"
#include "desktop/ui/sub_editor.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/grid_ctrl.h"
#include "platform/desktop/wnd.h"

CMMBaseView::CMMBaseView(unsigned templateId) : m_templateId(templateId) {}

// A derived class that has already called DestroyParts leaves nothing to delete here. By now the
// derived part is gone and GetWnd is pure virtual, so a field whose destructor asks the view for
// its window must have been deleted earlier.
CMMBaseView::~CMMBaseView() {
    DestroyParts();
}

// Each list is moved out and emptied before its members are deleted, so a destructor that calls
// back, for instance into RemoveSubEditor, cannot disturb the loop. Sub-editors go while the field
// list is still full and can still look fields up.
void CMMBaseView::DestroyParts() {
    m_destroying = true;
    auto subs = std::move(m_subEditors);
    m_subEditors.clear();
    for (CSubEditor* s : subs) delete s;
    auto fields = std::move(m_fields);
    m_fields.clear();
    m_current = m_prefFirst = m_prefLast = nullptr;
    for (auto& e : fields) delete e.field;
}

void CMMBaseView::SetTitle(const QString& title) {
    m_title = title;
    if (QWidget* w = GetWnd()) w->setWindowTitle(title);
}

bool CMMBaseView::IsEnabled() {
    QWidget* w = GetWnd();
    return w && w->isEnabled();
}

bool CMMBaseView::HasFields() {
    return !m_fields.empty();
}

// Works in two passes over the entries not yet attached; the flag is set only in the second, so
// both see the same ones. A field whose Attach fails makes the result false but is marked attached
// as well, and a later call does not try it again.
bool CMMBaseView::AttachFields() {
    QWidget* wnd = GetWnd();
    if (!wnd) return false;
    bool result = true;
    for (auto& e : m_fields) {
        if (e.attached) continue;
        // Attach stands first in the condition so that it still runs for the fields after a failed
        // one.
        result = e.field->Attach(this) && result;
    }
    if (HasErrorField()) OnFieldInvalid(nullptr);
    // The refresh waits until all fields have been attached, because refreshing a check box or
    // radio group enables or disables other fields, which may come later in the list. Events are
    // off meanwhile, so that filling the controls does not look like input; the earlier setting is
    // then put back.
    for (auto& e : m_fields) {
        if (e.attached) continue;
        const bool was = e.field->m_eventsEnabled;
        e.field->m_eventsEnabled = false;
        e.field->Refresh();
        e.field->m_eventsEnabled = was;
        e.attached = true;
    }
    CheckAllFieldTexts();
    return result;
}

// An error in a disabled field does not count, since the user could not correct it.
bool CMMBaseView::HasErrorField() {
    for (auto& e : m_fields)
        if (e.field->HasError() && e.field->IsEnabled()) return true;
    return false;
}

void CMMBaseView::RefreshFields() {
    for (auto& e : m_fields) e.field->Refresh();
    for (CSubEditor* s : m_subEditors) s->Refresh();
}

void CMMBaseView::FocusCurrentField() {
    if (!HasFields()) return;
    if (!m_current) m_current = PreferredFirstField();
    if (m_current)
        m_current->SetFocus();
    else if (QWidget* w = GetWnd())
        w->setFocus();
}

void CMMBaseView::TakeTypedText() {
    // A field's check may add or remove fields: the list is walked as it was.
    std::vector<CMMField*> fields;
    for (const SEntry& e : m_fields) fields.push_back(e.field);
    // The other fields only end an in-place edit. The current field comes last, and m_current is
    // read again after the loop because those edits may have changed it.
    for (CMMField* f : fields)
        if (f != m_current) f->EndInPlaceEdit();
    if (m_current) m_current->TakeTypedText();
}

void CMMBaseView::SetFocusToCurrentField() {
    if (!HasFields()) return;
    if (!m_current) m_current = PreferredFirstField();
    if (m_current && !m_current->HasFocus())
        m_current->SetFocus();
    else if (QWidget* w = GetWnd())
        w->setFocus();
}

// Keeps a closing tab marker last, as FindLastFocusableField expects: adding field 20 to 2140, 10,
// 2141 gives 2140, 10, 20, 2141.
bool CMMBaseView::AddField(CMMField* field) {
    if (!field || FindField(field->GetId())) return false;
    if (!m_fields.empty() &&
        (m_fields.back().field == nullptr || m_fields.back().field->GetId() == kTabMarkerLast)) {
        m_fields.insert(m_fields.end() - 1, {false, field});
    } else {
        m_fields.push_back({false, field});
    }
    return true;
}

// An index outside the list falls back to AddField, so with three entries an index of 3 still
// lands before a closing marker. An index inside the list is taken as given, even 0 ahead of an
// opening marker.
bool CMMBaseView::InsertField(CMMField* field, int index) {
    if (!field || FindField(field->GetId())) return false;
    if (index < 0 || index >= static_cast<int>(m_fields.size())) return AddField(field);
    m_fields.insert(m_fields.begin() + index, {false, field});
    return true;
}

// A sub-editor listed twice would be deleted twice by DestroyParts.
void CMMBaseView::AddSubEditor(CSubEditor* sub) {
    if (std::find(m_subEditors.begin(), m_subEditors.end(), sub) == m_subEditors.end())
        m_subEditors.push_back(sub);
}

void CMMBaseView::RemoveSubEditor(CSubEditor* sub) {
    std::erase(m_subEditors, sub);
}

CMMField* CMMBaseView::FindField(unsigned id) const {
    for (auto& e : m_fields)
        if (e.field && e.field->GetId() == id) return e.field;
    return nullptr;
}

void CMMBaseView::EnableField(unsigned id, bool on) {
    if (CMMField* f = FindField(id))
        f->Enable(on);
    else if (QWidget* w = FindControl(GetWnd(), static_cast<int>(id)))
        w->setEnabled(on);
}

void CMMBaseView::ShowField(unsigned id, bool on) {
    if (CMMField* f = FindField(id))
        f->Show(on);
    else if (QWidget* w = FindControl(GetWnd(), static_cast<int>(id)))
        w->setVisible(on);
}

void CMMBaseView::DisableAllFields() {
    for (auto& e : m_fields) e.field->Disable();
}

void CMMBaseView::SetReadOnlyFlagAll(bool commitEnabled) {
    for (auto& e : m_fields) e.field->SetReadOnlyFlag(commitEnabled);
}

void CMMBaseView::DetachAllFields() {
    for (auto& e : m_fields) e.field->Detach();
}

CMMField* CMMBaseView::PreferredFirstField() {
    if (m_prefFirst && m_prefFirst->IsUsable()) return m_prefFirst;
    return FindFirstFocusableField();
}

CMMField* CMMBaseView::PreferredLastField() {
    if (m_prefLast && m_prefLast->IsUsable()) return m_prefLast;
    return FindLastFocusableField();
}

static bool IsMarker(const CMMField* f) {
    return f && (f->GetId() == kTabMarkerFirst || f->GetId() == kTabMarkerLast);
}

// With markers, the control after the opening marker in tab order decides, not the list: for 2140,
// A, B, 2141 with B first in tab order, B is returned. If no field has that control as its
// GetControl, for example a later button of a radio group, the first usable field of the list is
// taken.
CMMField* CMMBaseView::FindFirstFocusableField() {
    QWidget* wnd = GetWnd();
    const size_t n = m_fields.size();
    if (wnd && n >= 3 && m_fields[0].field->GetId() == kTabMarkerFirst && m_fields[n - 1].field) {
        QWidget* next = NextTabItem(wnd, m_fields[0].field->GetControl());
        if (next && (ControlId(next) == kTabMarkerFirst || ControlId(next) == kTabMarkerLast))
            next = NextTabItem(wnd, next);
        if (next)
            for (size_t i = 1; i < n; ++i)
                if (m_fields[i].field->GetControl() == next) return m_fields[i].field;
    }
    for (auto& e : m_fields)
        if (!IsMarker(e.field) && e.field->IsUsable()) return e.field;
    return nullptr;
}

CMMField* CMMBaseView::FindLastFocusableField() {
    QWidget* wnd = GetWnd();
    const size_t n = m_fields.size();
    if (wnd && n >= 2 && m_fields[n - 1].field->GetId() == kTabMarkerLast) {
        QWidget* prev = NextTabItem(wnd, m_fields[n - 1].field->GetControl(), true);
        if (prev && (ControlId(prev) == kTabMarkerFirst || ControlId(prev) == kTabMarkerLast))
            prev = NextTabItem(wnd, m_fields[n - 2].field->GetControl(), true);
        if (prev)
            for (size_t i = n; i-- > 0;)
                if (m_fields[i].field->GetControl() == prev) return m_fields[i].field;
    }
    for (size_t i = n; i-- > 0;)
        if (!IsMarker(m_fields[i].field) && m_fields[i].field->IsUsable()) return m_fields[i].field;
    return nullptr;
}

// Both sides are compared in upper case, so "s" finds "&Save" and "v" finds "Sa&ve". The first
// visible, enabled child that matches takes the key.
bool CMMBaseView::HandleMnemonic(QChar c) {
    QWidget* wnd = GetWnd();
    if (!wnd) return false;
    const QString key = QStringLiteral("&") + c.toUpper();
    const auto kids = wnd->findChildren<QWidget*>();
    for (QWidget* w : kids) {
        if (!w->isEnabled() || w->isHidden()) continue;
        const QString text = GetWindowText(w);
        if (text.isEmpty() || !text.toUpper().contains(key)) continue;
        // Takes the focus off the field in use before a button is clicked, so that its focus-lost
        // handling comes ahead of the click.
        wnd->setFocus();
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // A label hands its access key on to the control after it in the tab order.
            QWidget* target = label->buddy();
            if (!target) {
                for (QWidget* k : kids) {
                    if (k == w || (k->focusPolicy() & Qt::TabFocus) == 0 || k->isHidden() ||
                        !k->isEnabled())
                        continue;
                    // Position in the child list stands in for the tab order here. If no control
                    // follows the label, the key still counts as handled.
                    if (kids.indexOf(k) > kids.indexOf(w)) {
                        target = k;
                        break;
                    }
                }
            }
            if (target) target->setFocus(Qt::ShortcutFocusReason);
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            b->setFocus(Qt::ShortcutFocusReason);
            b->click();
        } else {
            w->setFocus(Qt::ShortcutFocusReason);
        }
        return true;
    }
    return false;
}

void CMMBaseView::CheckAllFieldTexts() {
    if (UiSettings().logDlgSizeError == 0) return;
    if (QWidget* wnd = GetWnd())
        for (QWidget* w : wnd->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            CheckFieldTextFits(w);
}

void CMMBaseView::CheckFieldTextFits(QWidget* w) {
    if (UiSettings().logDlgSizeError == 0 || !w) return;
    int allowance = 0;
    if (qobject_cast<QAbstractButton*>(w))
        allowance = 18;
    else if (dynamic_cast<CGridCtrl*>(w))
        allowance = 8;
    else if (qobject_cast<QLabel*>(w))
        allowance = 2;
    QString text = GetWindowText(w);
    text.remove(QLatin1Char('&'));
    if (text.isEmpty()) return;
    // A button whose caption is 60 pixels wide needs 78: it is logged at 70 available and passes
    // at 78. The ampersand was removed above because it marks the access key and is not drawn.
    const int need = TextWidth(w, text) + allowance;
    const int avail = w->contentsRect().width();
    if (avail <= 0 || avail >= need) return;
    static bool headed = false;
    QFile f(QDir(UiSettings().programFolder).filePath(QStringLiteral("FieldSizes.txt")));
    if (!f.open(QIODevice::Append | QIODevice::Text)) return;
    QTextStream out(&f);
    // The heading is written once per program run, before the first logged line. The flag is set
    // only after the file has opened, so a failed open leaves the heading for the next try.
    if (!headed) {
        headed = true;
        out << QString(69, QLatin1Char('-')) << "\n"
            << "Start:" << QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat)
            << "\n";
    }
    out << QStringLiteral("Dialog %1: Control %2: need %3  avail %4 \n")
               .arg(FormNumber(m_templateId))
               .arg(ControlId(w))
               .arg(need)
               .arg(avail);
}
