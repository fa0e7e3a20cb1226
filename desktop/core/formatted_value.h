// Formatted values: a number in base units together with the shared formatter of its kind, which
// knows its unit types, range and formats. Records keep their physical quantities as these.
#pragma once

#include <cstdint>

#include "desktop/core/formatter.h"

template <typename T>
class TFormattedNumeric {
public:
    explicit TFormattedNumeric(const TFormatter<T>& formatter)
        : m_formatter(&formatter), m_value(formatter.GetDefault()) {}
    virtual ~TFormattedNumeric() = default;

    virtual CStr FormatDisplay() const { return m_formatter->FormatDisplayText(m_value); }
    virtual CStr FormatEdit() const { return m_formatter->FormatEditText(m_value); }
    virtual CStr GetUnitsText() const { return m_formatter->GetUnitsText(); }
    // Parses and stores (with the range rule); returns the stored value, unchanged on failure.
    virtual T SetFromText(const CStr& text) {
        T parsed = m_value;
        if (ParseText(text, nullptr, parsed)) SetValue(parsed);
        return m_value;
    }
    virtual bool ParseText(const CStr& text, int* end, T& value) const {
        return m_formatter->ParseText(text, end, value);
    }

    // Stores x; a value that lies within the range as the display shows it is clamped to the
    // range, one visibly outside stays as it is for the caller to report.
    T SetValue(T x) {
        m_value = x;
        const T r = m_formatter->RoundedDisplayValue(x);
        const T rmin = m_formatter->RoundedDisplayValue(m_formatter->GetMinimum());
        const T rmax = m_formatter->RoundedDisplayValue(m_formatter->GetMaximum());
        if (rmin <= r && r <= rmax) {
            if (x > m_formatter->GetMaximum()) m_value = m_formatter->GetMaximum();
            if (x < m_formatter->GetMinimum()) m_value = m_formatter->GetMinimum();
        }
        return m_value;
    }
    T GetValue() const { return m_value; }
    operator T() const { return m_value; }
    const TFormatter<T>& Formatter() const { return *m_formatter; }

    T SetClampedFromDisplay(double x) { return SetValue(m_formatter->FromDisplayUnits(x)); }
    bool DiffersAsText(T x) const {
        return m_formatter->FormatEditText(x).Text() != m_formatter->FormatEditText(m_value).Text();
    }
    // The edit text, a blank, then the unit text: string `textId`, or the unit label when it is 0.
    CStr FormatWithUnits(unsigned int textId) const {
        CStr out = FormatEdit();
        out.AppendChar(u' ');
        out.Append(textId ? CStr::CStrFromResource(textId) : GetUnitsText());
        return out;
    }

protected:
    const TFormatter<T>* m_formatter;
    T m_value;
};

// Value classes: each fixes the formatter of its kind. Name and T are names in declarations:
// they cannot take parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define QVX_DECLARE_VALUE_CLASS(Name, T)                     \
    class Name : public TFormattedNumeric<T> {               \
    public:                                                  \
        Name();                                              \
        explicit Name(T value) : Name() { SetValue(value); } \
        static const TFormatter<T>& Formatter();             \
    };
// NOLINTEND(bugprone-macro-parentheses)

QVX_DECLARE_VALUE_CLASS(DPressureAbs, double)
QVX_DECLARE_VALUE_CLASS(DPoPress, double)
QVX_DECLARE_VALUE_CLASS(DPressureRel, double)
QVX_DECLARE_VALUE_CLASS(DVolumeAds, double)
QVX_DECLARE_VALUE_CLASS(DBathTemp, double)
QVX_DECLARE_VALUE_CLASS(DSoakTemp, double)
QVX_DECLARE_VALUE_CLASS(DSampleMass, double)
QVX_DECLARE_VALUE_CLASS(DEvacuationTime, double)
QVX_DECLARE_VALUE_CLASS(UISoakTime, uint16_t)
QVX_DECLARE_VALUE_CLASS(UIEquilibrationInterval, uint16_t)
QVX_DECLARE_VALUE_CLASS(DPressure0, double)
QVX_DECLARE_VALUE_CLASS(DPressure2, double)
QVX_DECLARE_VALUE_CLASS(DPressure4, double)
QVX_DECLARE_VALUE_CLASS(DCelsius0, double)
QVX_DECLARE_VALUE_CLASS(DGeneric0, double)
// Square root of a gas pressure per amount adsorbed (label order: the amount's type first).
QVX_DECLARE_VALUE_CLASS(DSqrtPressurePerAmount, double)
