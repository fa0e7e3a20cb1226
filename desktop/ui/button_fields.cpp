/*
 * Ties push buttons, check boxes, radio groups and static texts to their controls and, where they
 * have one, to a stored value. A click reaches OnClicked through the Qt signal connected in
 * OnSubclassed; check boxes and radio groups then commit the choice, apply their enable rules to
 * dependent fields and fire kEvClicked. Refresh goes the other way, from the stored value to the
 * control, and applies the rules as well. The rules read the stored value, not the control, so a
 * new choice has to be stored before they run.
 */
#include "desktop/ui/button_fields.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>

#include "desktop/ui/base_view.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"

// ---- buttons

CMMButtonField::CMMButtonField(CMMBaseView* view, const QRect& rect, const QString& caption,
                               unsigned id, unsigned iconId)
    : CMMField(id, view) {
    m_text = caption;
    // With a window at hand the button is created at once as its child, and Qt deletes it with
    // that window. Without one only the caption is kept, and WindowAttach puts it on the control
    // it attaches to.
    if (view && view->GetWnd()) {
        auto* b = new QPushButton(caption, view->GetWnd());
        SetControlId(b, static_cast<int>(id));
        if (!rect.isEmpty()) b->setGeometry(rect);
        if (iconId != 0) b->setToolTip(QString(caption).remove(QLatin1Char('&')));
        b->show();
    }
}

bool CMMButtonField::WindowAttach(CMMBaseView* view) {
    if (m_ctrl) return true;
    if (!AttachWindow(view)) return false;
    // An empty text leaves the caption the control already has.
    if (!m_text.isEmpty()) SetText(m_text);
    return true;
}

bool CMMButtonField::Attach(CMMBaseView* view) {
    return WindowAttach(view);
}

void CMMButtonField::OnSubclassed() {
    auto* b = qobject_cast<QAbstractButton*>(m_ctrl.data());
    if (!b) return;
    // Hook() is the context object of the connection: Qt drops the connection when the hook is
    // destroyed, so the captured field pointer is not used through it after that.
    QObject::connect(b, &QAbstractButton::clicked, Hook(), [this] { OnClicked(); });
    Hook()->onKeyDown = [b](int key, Qt::KeyboardModifiers) {
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        // Return on a focused push button acts as a click; on a radio button or a check box it
        // changes no choice: it goes on to the form's default button.
        if (b->isCheckable()) return false;
        b->click();
        return true;
    };
}

// With a control the click goes through Qt, which calls OnClicked by way of the signal and does
// nothing on a disabled button. Without a control OnClicked is called directly.
void CMMButtonField::Click() {
    if (auto* b = qobject_cast<QAbstractButton*>(m_ctrl.data()))
        b->click();
    else
        OnClicked();
}

void CMMMenuButtonField::OnClicked() {
    UiPostCommand(static_cast<int>(m_command));
}

// ---- check box

CMMCheckField::CMMCheckField(unsigned id, int16_t* value)
    : CMMButtonField(id), m_data(MakeFieldData(value)) {}
CMMCheckField::CMMCheckField(unsigned id, bool* value)
    : CMMButtonField(id), m_data(MakeFieldData(value)) {}

bool CMMCheckField::Attach(CMMBaseView* view) {
    if (m_ctrl) return true;
    if (!WindowAttach(view)) return false;
    Refresh();
    return true;
}

// The control decides once attached, and may differ from the stored value until Commit; before
// that the stored value answers.
bool CMMCheckField::IsChecked() {
    if (auto* b = qobject_cast<QAbstractButton*>(m_ctrl.data())) return b->isChecked();
    return m_data->Get() != 0;
}

// The value is stored first because ApplyRules evaluates it. Qt's setChecked does not emit
// clicked, so no commit and no event follow from here.
void CMMCheckField::SetChecked(bool on) {
    m_data->Set(on ? 1 : 0);
    if (auto* b = qobject_cast<QAbstractButton*>(m_ctrl.data())) b->setChecked(on);
    ApplyRules();
}

bool CMMCheckField::Commit() {
    // A box that shows what is stored changes nothing: committing it must not mark the form.
    if (auto* b = qobject_cast<QAbstractButton*>(m_ctrl.data());
        b && m_commitEnabled && m_view && b->isChecked() == (m_data->Get() != 0)) {
        SetModified(false);
        return true;
    }
    if (!CMMField::Commit()) return false;
    // Any non-zero stored value reads as checked; it is written as 1 only when the user changed
    // the box, so that confirming a form never rewrites what the user did not touch.
    if (auto* b = qobject_cast<QAbstractButton*>(m_ctrl.data())) {
        // A stored 5 with the box checked stays 5. Clearing the box writes 0, and checking it
        // again writes 1.
        if (b->isChecked() != (m_data->Get() != 0)) m_data->Set(b->isChecked() ? 1 : 0);
    }
    return true;
}

void CMMCheckField::Refresh() {
    auto* b = qobject_cast<QAbstractButton*>(m_ctrl.data());
    if (!b) return;
    b->setChecked(m_data->Get() != 0);
    ApplyRules();
}

// The order matters: the rules need the committed value, and listeners are told last, when the
// dependent fields have already been switched.
void CMMCheckField::OnClicked() {
    Commit();
    ApplyRules();
    FireEvent(this, kEvClicked, static_cast<int>(m_id));
}

void CMMCheckField::Enable(bool enable) {
    CMMField::Enable(enable);
    ApplyRules();
}

// ApplyRules does nothing for a disabled box, so dependents keep their state unless they were
// entered with disableWithBox; those are disabled here. Enabling the box again runs the rules and
// brings them back where the rules allow it.
void CMMCheckField::Disable() {
    Enable(false);
    for (auto& e : m_entries)
        if (e.disableWithBox && !e.rule.expired()) e.dependent->Disable();
}

void CMMCheckField::EnableWhenChecked(CMMField* dependent, bool disableWithBox) {
    auto rule = std::make_shared<SEnableWhenChecked>(m_data, true);
    // m_rules holds the rule alive. The entries refer to it weakly, so without this the rule would
    // expire and ApplyRules would skip it.
    m_rules.push_back(rule);
    AddEnableRule(dependent, rule, disableWithBox);
}

void CMMCheckField::EnableWhenUnchecked(CMMField* dependent, bool disableWithBox) {
    auto rule = std::make_shared<SEnableWhenChecked>(m_data, false);
    m_rules.push_back(rule);
    AddEnableRule(dependent, rule, disableWithBox);
}

// Accepts a rule already in m_rules, as the two methods above pass it, or a new one. It is held
// once however many dependents share it.
void CMMCheckField::AddEnableRule(CMMField* dependent,
                                  std::shared_ptr<NMMActionField::SEnableIf> rule,
                                  bool disableWithBox) {
    if (std::find(m_rules.begin(), m_rules.end(), rule) == m_rules.end()) m_rules.push_back(rule);
    m_entries.push_back({dependent, rule, disableWithBox});
}

// Results 1 and 2 disable the dependent, 0 and 3 enable it, and other results leave it alone.
// Entries act one after another, so for a dependent with two rules the later entry decides, unlike
// in the radio group, which combines them.
void CMMCheckField::ApplyRules() {
    if (!IsEnabled()) return;
    for (auto& e : m_entries) {
        auto rule = e.rule.lock();
        if (!rule) continue;
        const int r = rule->Evaluate();
        if (r == 1 || r == 2)
            e.dependent->Disable();
        else if (r == 0 || r == 3)
            e.dependent->Enable(true);
    }
}

// ---- radio group

CMMRadioField::~CMMRadioField() = default;

bool CMMRadioButton::IsChecked() const {
    auto* b = qobject_cast<QAbstractButton*>(m_ctrl.data());
    return b && b->isChecked();
}

void CMMRadioButton::SetChecked(bool on) {
    if (auto* b = qobject_cast<QAbstractButton*>(m_ctrl.data())) b->setChecked(on);
}

void CMMRadioButton::OnClicked() {
    m_group->OnButtonClicked(this);
}

// Focus changes go to the group, which treats its buttons as one field and can tell a move between
// them from leaving.
void CMMRadioButton::OnFocusGained(QWidget* losing) {
    m_group->OnFocusGained(losing);
}

void CMMRadioButton::OnFocusLost(QWidget* gaining) {
    m_group->OnFocusLost(gaining);
}

bool CMMRadioField::OwnsWindow(QWidget* w) const {
    for (auto& b : m_buttons)
        if (w && b->GetControl() == w) return true;
    return false;
}

void CMMRadioField::OnButtonClicked(CMMRadioButton* button) {
    // Auto radio buttons: the clicked one is checked, the others of the group cleared.
    for (auto& b : m_buttons) b->SetChecked(b.get() == button);
    if (!m_view || m_buttons.empty()) return;
    // Refresh after the commit makes the buttons show what is stored, whatever Commit answered.
    Commit();
    Refresh();
    // Two events go out once the commit is done: one under the group's first id, one under the
    // clicked button's own. With ids 100 to 102 and a click on 101, listeners hear 100 and then
    // 101.
    FireEvent(m_buttons.front().get(), kEvClicked, static_cast<int>(m_first));
    button->FireEvent(button, kEvClicked, static_cast<int>(button->GetId()));
}

bool CMMRadioField::Attach(CMMBaseView* view) {
    if (!m_buttons.empty()) return true;
    const bool result = CMMField::Attach(view);
    if (!m_view || !m_view->GetWnd()) return false;
    // Ids without a control in the window are skipped, yet values still count from m_first: with
    // 100 and 102 present, button 102 stands for 2, not 1.
    for (unsigned id = m_first; id <= m_last; ++id) {
        if (!FindControl(m_view->GetWnd(), static_cast<int>(id))) continue;
        auto b = std::make_unique<CMMRadioButton>(id, this);
        b->Attach(m_view);
        // The group keeps its own buttons exclusive: left to Qt, every radio button of the
        // form would clear the others, whichever group they belong to.
        if (auto* button = qobject_cast<QAbstractButton*>(b->GetControl()))
            button->setAutoExclusive(false);
        m_buttons.push_back(std::move(b));
    }
    // Applies button states noted before the buttons existed. A button to be hidden is only
    // hidden; its enabled flag is not looked at.
    for (const SPending& p : m_pending) {
        CMMRadioButton* b = Button(p.id);
        if (!b) continue;
        if (!p.shown)
            b->Hide();
        else if (!p.enabled)
            b->Disable();
    }
    m_pending.clear();
    Refresh();
    return result;
}

void CMMRadioField::Detach() {
    for (auto& b : m_buttons) b->Detach();
    CMMField::Detach();
}

CMMRadioButton* CMMRadioField::Button(unsigned id) const {
    for (auto& b : m_buttons)
        if (b->GetId() == id) return b.get();
    return nullptr;
}

// The first button present stands for the whole group, also where the view matches a control in
// the tab order to its field.
QWidget* CMMRadioField::GetControl() const {
    return m_buttons.empty() ? nullptr : m_buttons.front()->GetControl();
}

std::vector<QWidget*> CMMRadioField::GetControlIds() {
    std::vector<QWidget*> v;
    for (auto& b : m_buttons) v.push_back(b->GetControl());
    return v;
}

// The state is remembered as 3 or 4 so that IsEnabled can answer while there are no buttons yet.
// Once there are, a single enabled button makes the group enabled.
void CMMRadioField::Enable(bool enable) {
    m_pendingEnable = enable ? 3 : 4;
    for (auto& b : m_buttons) b->Enable(enable);
    Refresh();
}

void CMMRadioField::Show(bool show) {
    m_pendingShow = show ? 1 : 2;
    for (auto& b : m_buttons) b->Show(show);
    Refresh();
}

bool CMMRadioField::IsEnabled() {
    if (m_buttons.empty()) return m_pendingEnable == 3;
    for (auto& b : m_buttons)
        if (b->IsEnabled()) return true;
    return false;
}

bool CMMRadioField::HasFocus() {
    for (auto& b : m_buttons)
        if (b->HasFocus()) return true;
    return false;
}

void CMMRadioField::SetFocus() {
    const int v = m_data->Get();
    // A negative value counts as 0. A value with no button, such as 7 in a group of four, sends
    // the focus to the first button.
    if (CMMRadioButton* b = Button(m_first + static_cast<unsigned>(v < 0 ? 0 : v)))
        b->SetFocus();
    else if (!m_buttons.empty())
        m_buttons.front()->SetFocus();
}

bool CMMRadioField::Commit() {
    // The button of the stored choice clicked again changes nothing.
    if (m_commitEnabled && m_view) {
        const int v = m_data->Get();
        for (auto& b : m_buttons)
            if (b->IsChecked() && b->IsEnabled() && static_cast<int>(b->GetId() - m_first) == v) {
                SetModified(false);
                return true;
            }
    }
    const bool base = CMMField::Commit();
    // The stored value is the distance from the first id: button 102 of a group starting at 100
    // stores 2. A checked but disabled button is passed over.
    for (auto& b : m_buttons) {
        if (b->IsChecked() && b->IsEnabled()) {
            m_data->Set(static_cast<int>(b->GetId() - m_first));
            return base;
        }
    }
    // No button checked: a stored value the group cannot show stays until the user chooses.
    const int v = m_data->Get();
    // For ids 100 to 103 the group can show 0 to 3. A stored 7 is kept and the base result stands,
    // while a stored 2 with no enabled button checked makes the commit fail.
    if (v < 0 || v > static_cast<int>(m_last - m_first)) return base;
    return false;
}

// A stored value outside the group leaves all its buttons unchecked.
void CMMRadioField::Refresh() {
    if (m_buttons.empty()) return;
    ApplyRules();
    const int v = m_data->Get();
    for (auto& b : m_buttons) b->SetChecked(static_cast<int>(b->GetId() - m_first) == v);
}

void CMMRadioField::OnFocusLost(QWidget* gaining) {
    // Moving between buttons of the same group is not leaving the field, so the base handling of
    // lost focus is held back until the focus goes elsewhere.
    if (OwnsWindow(gaining)) return;
    CMMField::OnFocusLost(gaining);
}

// The rule compares the stored value with the button's distance from m_first: for button 102 in a
// group starting at 100 it looks for 2. EnableWhenNotSelected differs only in the last argument,
// which turns the test round.
void CMMRadioField::EnableWhenSelected(CMMField* dependent, unsigned buttonId) {
    auto rule =
        std::make_shared<SEnableWhenChecked>(m_data, static_cast<int>(buttonId - m_first), true);
    m_rules.push_back(rule);
    AddEnableRule(dependent, rule);
}

void CMMRadioField::EnableWhenNotSelected(CMMField* dependent, unsigned buttonId) {
    auto rule =
        std::make_shared<SEnableWhenChecked>(m_data, static_cast<int>(buttonId - m_first), false);
    m_rules.push_back(rule);
    AddEnableRule(dependent, rule);
}

void CMMRadioField::AddEnableRule(CMMField* dependent,
                                  std::shared_ptr<NMMActionField::SEnableIf> rule) {
    if (std::find(m_rules.begin(), m_rules.end(), rule) == m_rules.end()) m_rules.push_back(rule);
    m_entries.push_back({dependent, rule});
}

void CMMRadioField::EnableButton(unsigned id, bool on) {
    for (auto& p : m_pending)
        if (p.id == id) p.enabled = on;
    if (CMMRadioButton* b = Button(id)) b->Enable(on);
    Refresh();
}

void CMMRadioField::ShowButton(unsigned id, bool on) {
    for (auto& p : m_pending)
        if (p.id == id) p.shown = on;
    if (CMMRadioButton* b = Button(id)) b->Show(on);
    Refresh();
}

// Gathers the results of all rules for each dependent first, then acts once per field. A 0 from
// any rule enables it, even beside a 1 or 2 from another, so one field can be tied to several
// buttons and the order of the entries does not matter. A 3 counts only when no rule gave 0, 1 or
// 2.
void CMMRadioField::ApplyRules() {
    if (!IsEnabled()) return;
    struct SResult {
        CMMField* dep;
        bool any0 = false, any12 = false, any3 = false;
    };
    std::vector<SResult> results;
    for (auto& e : m_entries) {
        auto rule = e.rule.lock();
        if (!rule) continue;
        const int r = rule->Evaluate();
        auto it = std::find_if(results.begin(), results.end(),
                               [&](const SResult& s) { return s.dep == e.dependent; });
        if (it == results.end()) {
            results.push_back({e.dependent});
            it = results.end() - 1;
        }
        if (r == 0) it->any0 = true;
        if (r == 1 || r == 2) it->any12 = true;
        if (r == 3) it->any3 = true;
    }
    for (auto& r : results) {
        if (r.any0) {
            r.dep->Enable(true);
        } else if (r.any12) {
            // Refreshing before disabling puts the stored value back on show, so the field is not
            // greyed out with uncommitted input in it.
            r.dep->Refresh();
            r.dep->Disable();
        } else if (r.any3) {
            r.dep->Enable(true);
        }
    }
}

// ---- static texts

bool CMMStaticField::Attach(CMMBaseView* view) {
    if (m_ctrl) return true;
    if (!AttachWindow(view)) return false;
    if (!m_text.isEmpty()) SetText(m_text);
    return true;
}

CUnitText::CUnitText(unsigned id, const CUnitsType& unitType, const QString& prefix,
                     const QString& suffix)
    : CMMStaticField(id), m_unitType(unitType), m_prefix(prefix), m_suffix(suffix) {}

// m_byChoice is set even for an empty list, so this form does not fall back to the general unit
// label.
CUnitText::CUnitText(unsigned id, const CUnitsType& unitType, std::vector<SChoice> choices,
                     const QString& prefix, const QString& suffix)
    : CMMStaticField(id),
      m_unitType(unitType),
      m_choices(std::move(choices)),
      m_byChoice(true),
      m_prefix(prefix),
      m_suffix(suffix) {}

bool CUnitText::Attach(CMMBaseView* view) {
    if (!CMMStaticField::Attach(view)) return false;
    Refresh();
    return true;
}

// Asks for the unit on each call, so a changed unit shows after the next refresh. With prefix "(",
// label "mmHg" and suffix ")" the text is "(mmHg)".
void CUnitText::Refresh() {
    if (!m_ctrl) return;
    QString text;
    if (m_byChoice) {
        const int code = CBaseUnits::Instance().GetSelectedUnit(m_unitType);
        // If two choices have the same code the later one wins; if none matches, only prefix and
        // suffix are shown.
        for (auto& c : m_choices)
            if (c.code == code) text = c.text;
    } else {
        text = UiUnitLabel(m_unitType);
    }
    SetText(m_prefix + text + m_suffix);
}
