// Fields that bind the records' own value types: a text field over a CStr, and a radio group
// over a stored number that it never rewrites on its own. A stored number the group cannot show
// (a damaged or newer file) leaves every button clear and the field in error until the user
// picks one; only a click stores.
#pragma once

#include <QString>
#include <functional>

#include "desktop/core/str.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/edit_field.h"

namespace sample_fields {
struct SShadowText {
    QString shadow;
};
struct SShadowIndex {
    int shadow = 0;
};
struct SShadowFlag {
    int16_t shadow = 0;
};
}  // namespace sample_fields

class CStrEditField : private sample_fields::SShadowText, public CMMTextEditField {
public:
    CStrEditField(unsigned id, CStr* bound, int maxLength, unsigned labelId = 0);
    bool Commit() override;
    void Refresh() override;
    int CheckValue() override;
    void LoadErrorText(int code) override;
    // An extra rule: answers 0 when the text is acceptable, else the message text id (shown
    // with validation code 2).
    void SetRule(std::function<unsigned(const QString&)> rule) { m_rule = std::move(rule); }

private:
    CStr* m_str;
    std::function<unsigned(const QString&)> m_rule;
    unsigned m_ruleMessage = 0;
};

class CRecordRadio : private sample_fields::SShadowIndex, public CMMRadioField {
public:
    template <typename T>
    CRecordRadio(unsigned first, unsigned last, T* bound)
        : CMMRadioField(first, last, &shadow),
          m_count(static_cast<int>(last - first + 1)),
          m_get([bound] { return static_cast<long long>(*bound); }),
          m_set([bound](int v) { *bound = static_cast<T>(v); }) {}
    void Refresh() override;
    // Stores the button the user checked (the group itself writes only its own index).
    bool Commit() override;
    bool HasError() override { return !InRange(); }
    bool InRange() const {
        const long long v = m_get();
        return v >= 0 && v < m_count;
    }

private:
    int m_count;
    std::function<long long()> m_get;
    std::function<void(int)> m_set;
};

// A check box over a stored 16-bit switch: shows any non-zero value as checked and stores only
// what the user clicks (a stored 5 stays 5 until then).
class CRecordCheck : private sample_fields::SShadowFlag, public CMMCheckField {
public:
    explicit CRecordCheck(unsigned id, uint16_t* bound);
    void Refresh() override;
    // Stores a changed state before the click reaches anyone else.
    bool Commit() override;

private:
    uint16_t* m_bound;
};

// Gives every caption of a form (labels, buttons, check boxes) at least the width its text
// needs at the current font, so the layout never squeezes a caption below it.
void FitCaptions(QWidget* window);
