/*
 * A click on one of these buttons runs through OnClicked, which for a plain button fires
 * kEvClicked at its subscribers. Check boxes and radio groups also hold a CMMFieldData that reads
 * and writes a record member. Both keep a list of dependent fields with SEnableIf rules, and the
 * two rule types defined here answer from the stored value, not from the control. The static texts
 * at the end take no input, and the unit text refreshes itself when it is told of a unit change.
 */
#pragma once
// Push buttons, menu buttons, check boxes and radio groups bound to record members with their
// enable rules, static texts and the unit-name text.
#include <QRect>
#include <memory>
#include <vector>

#include "desktop/ui/field.h"
#include "desktop/ui/ui_number.h"

namespace NMMActionField {
// A rule that enables or disables a dependent field: 0 and 3 enable, 1 and 2 disable; 0 and 1
// come from rules that enable when their condition holds, 2 and 3 from the inverse kind.
struct SEnableIf {
    virtual ~SEnableIf() = default;
    virtual int Evaluate() = 0;
};
}  // namespace NMMActionField

class CMMButtonField : public CMMField {
public:
    explicit CMMButtonField(unsigned id, CMMBaseView* view = nullptr) : CMMField(id, view) {}
    // Creates its own button in the view's window at a rectangle; with an icon the caption
    // (without "&") becomes its tooltip.
    CMMButtonField(CMMBaseView* view, const QRect& rect, const QString& caption, unsigned id,
                   unsigned iconId = 0);
    bool Attach(CMMBaseView* view) override;
    void Click();  // as if the user clicked

protected:
    void OnSubclassed() override;
    // The button's id travels with the event. A class that overrides this fires kEvClicked only if
    // it calls this version or fires the event itself.
    virtual void OnClicked() { FireEvent(this, kEvClicked, static_cast<int>(m_id)); }
    bool WindowAttach(CMMBaseView* view);
};

class CMMMenuButtonField : public CMMButtonField {
public:
    CMMMenuButtonField(CMMBaseView* view, const QRect& rect, const QString& caption, unsigned id,
                       unsigned commandId)
        : CMMButtonField(view, rect, caption, id), m_command(commandId) {}
    unsigned GetCommand() const { return m_command; }

protected:
    void OnClicked() override;

private:
    unsigned m_command;
};

class CMMCheckField : public CMMButtonField {
public:
    CMMCheckField(unsigned id, int16_t* value);
    CMMCheckField(unsigned id, bool* value);

    struct SEnableWhenChecked : NMMActionField::SEnableIf {
        SEnableWhenChecked(std::shared_ptr<CMMFieldData> d, bool when)
            : data(std::move(d)), whenChecked(when) {}
        // With whenChecked true a set value gives 0 and a cleared one 1; with whenChecked false
        // they give 2 and 3. The value comes from the bound data, so a tick not yet stored there
        // does not count.
        int Evaluate() override {
            const bool checked = data->Get() != 0;
            if (checked) return whenChecked ? 0 : 2;
            return whenChecked ? 1 : 3;
        }
        std::shared_ptr<CMMFieldData> data;
        bool whenChecked;
    };

    bool Attach(CMMBaseView* view) override;
    void Enable(bool enable = true) override;
    void Disable() override;
    bool Commit() override;
    void Refresh() override;

    void KeepOriginal() override { m_original = m_data->Get(); }
    // Writes back what KeepOriginal last took, or 0 if it was never called. This line writes the
    // data and does not itself touch the button.
    void RestoreOriginal() override { m_data->Set(m_original); }
    void SetChecked(bool on);
    bool IsChecked();
    void EnableWhenChecked(CMMField* dependent, bool disableWithBox = false);
    void EnableWhenUnchecked(CMMField* dependent, bool disableWithBox = false);
    void AddEnableRule(CMMField* dependent, std::shared_ptr<NMMActionField::SEnableIf> rule,
                       bool disableWithBox = false);
    void ApplyRules();

protected:
    void OnClicked() override;

private:
    struct SRuleEntry {
        // A plain pointer without ownership: the dependent field has to exist for as long as its
        // entry is used.
        CMMField* dependent;
        // This does not keep the rule alive, so it has to be locked and the result checked for
        // null before Evaluate is called.
        std::weak_ptr<NMMActionField::SEnableIf> rule;
        bool disableWithBox;
    };
    std::shared_ptr<CMMFieldData> m_data;
    int m_original = 0;
    std::vector<SRuleEntry> m_entries;
    // Strong references: a rule stays alive while it is listed here, and so do the weak entries
    // that point to it.
    std::vector<std::shared_ptr<NMMActionField::SEnableIf>> m_rules;
};

class CMMRadioField;

class CMMRadioButton : public CMMButtonField {
public:
    // The button keeps a plain pointer to its group and must not outlive it; the group in turn
    // owns its buttons through unique_ptr.
    CMMRadioButton(unsigned id, CMMRadioField* group) : CMMButtonField(id), m_group(group) {}
    bool Attach(CMMBaseView* view) override { return WindowAttach(view); }
    void OnFocusGained(QWidget* losing) override;
    void OnFocusLost(QWidget* gaining) override;
    bool IsChecked() const;
    void SetChecked(bool on);

protected:
    void OnClicked() override;

private:
    CMMRadioField* m_group;
};

class CMMRadioField : public CMMField {
public:
    // As a field the group goes by the id of its first button. Both ends of the range belong to
    // it: first 100 and last 103 give four entries, set to enabled and shown.
    template <typename T>
    CMMRadioField(unsigned first, unsigned last, T* value)
        : CMMField(first), m_first(first), m_last(last), m_data(MakeFieldData(value)) {
        // A stored value outside the group is left as it is: no button shows it, and only the
        // user's choice replaces it.
        for (unsigned id = first; id <= last; ++id) m_pending.push_back({true, true, id});
    }
    ~CMMRadioField() override;

    struct SEnableWhenChecked : NMMActionField::SEnableIf {
        SEnableWhenChecked(std::shared_ptr<CMMFieldData> d, int idx, bool when)
            : data(std::move(d)), index(idx), whenSelected(when) {}
        // Compares the stored value with index. For index 2 and whenSelected true, a stored 2
        // gives 0 and a stored 1 gives 1; with whenSelected false the same values give 2 and 3.
        int Evaluate() override {
            const bool sel = data->Get() == index;
            if (sel) return whenSelected ? 0 : 2;
            return whenSelected ? 1 : 3;
        }
        std::shared_ptr<CMMFieldData> data;
        int index;
        bool whenSelected;
    };

    bool Attach(CMMBaseView* view) override;
    QWidget* GetControl() const override;
    std::vector<QWidget*> GetControlIds() override;
    void Enable(bool enable = true) override;
    void Show(bool show = true) override;
    bool IsEnabled() override;
    bool HasFocus() override;
    void SetFocus() override;
    bool Commit() override;
    void Refresh() override;
    void OnFocusLost(QWidget* gaining) override;
    // The group has several controls instead of one, so it counts as attached as soon as it holds
    // a button object.
    bool IsAttachedToControl() const override { return !m_buttons.empty(); }
    void Detach() override;

    void KeepOriginal() override { m_original = m_data->Get(); }
    void RestoreOriginal() override { m_data->Set(m_original); }
    int GetValue() const { return m_data->Get(); }
    void EnableWhenSelected(CMMField* dependent, unsigned buttonId);
    void EnableWhenNotSelected(CMMField* dependent, unsigned buttonId);
    void AddEnableRule(CMMField* dependent, std::shared_ptr<NMMActionField::SEnableIf> rule);
    void EnableButton(unsigned id, bool on);
    void ShowButton(unsigned id, bool on);
    void ApplyRules();
    CMMRadioButton* Button(unsigned id) const;
    bool OwnsWindow(QWidget* w) const;
    void OnButtonClicked(CMMRadioButton* button);

private:
    // An entry for each id exists from construction, while m_buttons is still empty, so these
    // states do not depend on a button object being there.
    struct SPending {
        bool enabled;
        bool shown;
        unsigned id;
    };
    struct SRuleEntry {
        CMMField* dependent;
        std::weak_ptr<NMMActionField::SEnableIf> rule;
    };
    unsigned m_first, m_last;
    std::shared_ptr<CMMFieldData> m_data;
    int m_original = 0;
    std::vector<std::unique_ptr<CMMRadioButton>> m_buttons;
    std::vector<SPending> m_pending;
    std::vector<SRuleEntry> m_entries;
    std::vector<std::shared_ptr<NMMActionField::SEnableIf>> m_rules;
};

class CMMStaticField : public CMMField {
public:
    explicit CMMStaticField(unsigned id, CMMBaseView* view = nullptr) : CMMField(id, view) {}
    bool Attach(CMMBaseView* view) override;
    bool IsUsable() override { return false; }
};

// A static text showing the name of the user's unit of a type (with prefix and suffix), or a
// text chosen by the selected unit; follows every change of the units.
class CUnitText : public CMMStaticField, public CBaseUnitsNotify {
public:
    CUnitText(unsigned id, const CUnitsType& unitType, const QString& prefix = {},
              const QString& suffix = {});
    struct SChoice {
        int code;
        QString text;
    };
    CUnitText(unsigned id, const CUnitsType& unitType, std::vector<SChoice> choices,
              const QString& prefix, const QString& suffix);
    bool Attach(CMMBaseView* view) override;
    void Refresh() override;
    // The unit type that changed is not compared with m_unitType: a change of another type
    // refreshes the text too.
    void OnUnitChanged(CUnitsType, int16_t) override { Refresh(); }
    void OnUnitsChanged() override { Refresh(); }

private:
    CUnitsType m_unitType;
    std::vector<SChoice> m_choices;
    bool m_byChoice = false;
    QString m_prefix, m_suffix;
};
