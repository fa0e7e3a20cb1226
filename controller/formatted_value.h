// A value with its valid range and the ways to show it in each unit the operator can select.
// Values stay in their internal unit; only display and entry convert, by the factor of the format
// that the operator's unit setting selects (read anew at every call).
#pragma once

#include <string>
#include <vector>

#include "controller/date_and_time.h"
#include "controller/named_values.h"

// One way to show a value. The internal value times dFactor gives the shown one, so 1.0 leaves it
// unchanged. The constructor leaves fSign off; a signed format needs it set afterwards.
struct SDisplayFormat {
    int iWidth = 0;
    int iDecimals = 0;
    std::string sUnit;
    double dFactor = 1.0;
    // Zero means that no separator is shown. The text, date and time forms keep their own
    // separator here.
    char cDecimalPoint = 0;
    bool fSign = false;

    SDisplayFormat() = default;
    SDisplayFormat(int width, int decimals, std::string unit, double factor = 1.0)
        : iWidth(width),
          iDecimals(decimals),
          sUnit(std::move(unit)),
          dFactor(factor),
          cDecimalPoint(decimals != 0 ? '.' : 0) {}
};

// Fixed-point text of x: precision `decimals`, right-aligned in `width` (with the sign flag: a '+'
// before positive numbers, left-aligned).
std::string FormatFixed(double x, int width, int decimals, bool sign);

template <class T>
class TFormattedValue;

// The double and int forms share their whole behaviour.
template <class T>
class TFormattedNumber {
public:
    TFormattedNumber(T value, T minimum, T maximum, int width, int decimals, std::string unit,
                     NNamedValues::EValue firstUnit, const NNamedValues::EValue* unitSelection)
        : m_value(value),
          m_minimum(minimum),
          m_maximum(maximum),
          m_formats{SDisplayFormat(width, decimals, std::move(unit))},
          m_firstUnit(firstUnit),
          m_pUnitSelection(unitSelection) {}
    virtual ~TFormattedNumber() = default;
    TFormattedNumber(const TFormattedNumber&) = default;
    TFormattedNumber& operator=(const TFormattedNumber&) = default;

    // Converts first, then formats. The virtual calls let a derived class replace the conversion,
    // the number text or the unit separately.
    virtual std::string GetValueString(bool withUnit, bool markRange, int extra) const;
    virtual std::string GetUnit() const { return CurrentFormat().sUnit; }
    virtual std::string GetRangeString() const {
        return Format(ConvertUnits(m_minimum), 0) + " -> " + Format(ConvertUnits(m_maximum), 0);
    }
    // Has definitions for double and int only; another T needs its own specialisation.
    virtual T ConvertUnits(T x) const;
    // Expects x already converted. `extra` adds to both width and decimals: width 5 with 1 decimal
    // and extra 1 becomes width 6 with 2 decimals, so 12.34 gives " 12.34".
    virtual std::string Format(T x, int extra) const {
        const SDisplayFormat& f = CurrentFormat();
        return FormatFixed(static_cast<double>(x), f.iWidth + extra, f.iDecimals + extra, f.fSign);
    }
    // Both limits belong to the range. All three numbers go through the same conversion before
    // they are compared.
    bool IsInRange() const {
        T lo = ConvertUnits(m_minimum), v = ConvertUnits(m_value), hi = ConvertUnits(m_maximum);
        return lo <= v && v <= hi;
    }

    const SDisplayFormat& CurrentFormat() const {
        if (m_pUnitSelection != nullptr) {
            // The cast makes a selection below m_firstUnit wrap to a huge index, so the single
            // size test rejects both ends. One above the first unit picks format 1; one below it
            // falls through to format 0.
            unsigned i = static_cast<unsigned>(*m_pUnitSelection - m_firstUnit);
            if (i < m_formats.size()) return m_formats[i];
        }
        return m_formats[0];
    }
    // The position decides the unit: format k belongs to m_firstUnit + k, so add formats in the
    // order of the named values. Adding one can move the others in memory, which invalidates
    // references obtained from CurrentFormat.
    void AddFormat(const SDisplayFormat& f) { m_formats.push_back(f); }
    // At least one entry must stay, because CurrentFormat falls back to the first.
    std::vector<SDisplayFormat>& Formats() { return m_formats; }

    T Value() const { return m_value; }
    // Takes the internal unit and does not clamp; a value outside the limits is kept and shows up
    // through IsInRange and the range marks.
    void SetValue(T v) { m_value = v; }
    T Minimum() const { return m_minimum; }
    void SetMinimum(T v) { m_minimum = v; }
    T Maximum() const { return m_maximum; }
    void SetMaximum(T v) { m_maximum = v; }
    int Gap() const { return m_iGap; }
    void SetGap(int gap) { m_iGap = gap; }
    NNamedValues::EValue FirstUnit() const { return m_firstUnit; }
    const NNamedValues::EValue* UnitSelection() const { return m_pUnitSelection; }

protected:
    T m_value;
    T m_minimum;
    T m_maximum;
    std::vector<SDisplayFormat> m_formats;
    // Spaces between number and unit. It must not be negative, since it becomes an unsigned string
    // length.
    int m_iGap = 1;
    NNamedValues::EValue m_firstUnit;
    // Not owned, and shared by copies of this object, so the selection must outlive them all. Null
    // means the first format is used.
    const NNamedValues::EValue* m_pUnitSelection;
};

template <class T>
std::string TFormattedNumber<T>::GetValueString(bool withUnit, bool markRange, int extra) const {
    std::string s = Format(ConvertUnits(m_value), extra);
    if (markRange) {
        // The limits are compared in the internal unit, and a value equal to one is not marked.
        // The mark replaces the number but not the unit: 120 with maximum 100, unit "mm" and gap 1
        // gives " +++ mm".
        if (m_value > m_maximum) {
            s = " +++";
        } else if (m_value < m_minimum) {
            s = " ---";
        }
    }
    // Without a unit the gap is dropped too, so no trailing spaces appear.
    if (withUnit && !GetUnit().empty())
        s += std::string(static_cast<size_t>(m_iGap), ' ') + GetUnit();
    return s;
}

// The specialisations must precede the classes below, whose base instantiates this template. Being
// full specialisations in a header, they also need inline to avoid duplicate definitions.
template <>
inline double TFormattedNumber<double>::ConvertUnits(double x) const {
    return x * CurrentFormat().dFactor;
}

// A factor of 25.4 counts as 25 here, so 3 becomes 75.
template <>
inline int TFormattedNumber<int>::ConvertUnits(int x) const {
    // The int form multiplies by the factor truncated to an integer.
    return x * static_cast<int>(CurrentFormat().dFactor);
}

template <>
class TFormattedValue<double> : public TFormattedNumber<double> {
public:
    using TFormattedNumber<double>::TFormattedNumber;
};

template <>
class TFormattedValue<int> : public TFormattedNumber<int> {
public:
    using TFormattedNumber<int>::TFormattedNumber;
};

// A choice among named values.
template <>
class TFormattedValue<NNamedValues::EValue> {
public:
    TFormattedValue(NNamedValues::EValue value, NNamedValues::EValue first,
                    NNamedValues::EValue last, int list = 0, std::string prefix = std::string())
        : m_value(value),
          m_first(first),
          m_last(last),
          m_iList(list),
          m_sPrefix(std::move(prefix)) {}
    // The flag has no effect. The name is looked up at each call, so nothing cached has to be
    // refreshed.
    std::string GetValueString(bool = false) const {
        return m_sPrefix + NNamedValues::String(m_value, NNamedValues::kCurrentLanguage);
    }
    NNamedValues::EValue Value() const { return m_value; }
    void SetValue(NNamedValues::EValue v) { m_value = v; }
    NNamedValues::EValue First() const { return m_first; }
    NNamedValues::EValue Last() const { return m_last; }
    int List() const { return m_iList; }

private:
    NNamedValues::EValue m_value;
    NNamedValues::EValue m_first;
    NNamedValues::EValue m_last;
    int m_iList;
    std::string m_sPrefix;
};

// A fixed-width text setting.
template <>
class TFormattedValue<std::string> {
public:
    TFormattedValue(std::string text, int width, char separator)
        : m_sText(std::move(text)), m_sFormat(width, 0, std::string()) {
        // Set after construction because zero decimals make the SDisplayFormat constructor store 0
        // here.
        m_sFormat.cDecimalPoint = separator;
    }
    std::string GetValueString(bool trimmed) const;
    const std::string& Value() const { return m_sText; }
    // Keeps the whole text even beyond the width; only the untrimmed GetValueString cuts it.
    void SetValue(const std::string& t) { m_sText = t; }
    const SDisplayFormat& Format() const { return m_sFormat; }

private:
    std::string m_sText;
    SDisplayFormat m_sFormat;
};

template <>
class TFormattedValue<CDate> {
public:
    TFormattedValue(const CDate& value, int width, char separator)
        : m_cValue(value), m_sFormat(width, 0, std::string()) {
        m_sFormat.cDecimalPoint = separator;
    }
    // Gives access to the stored date itself, so callers change it in place; there is no separate
    // setter.
    CDate& Value() { return m_cValue; }
    const SDisplayFormat& Format() const { return m_sFormat; }

private:
    CDate m_cValue;
    SDisplayFormat m_sFormat;
};

template <>
class TFormattedValue<CTime> {
public:
    TFormattedValue(const CTime& value, int width, char separator)
        : m_cValue(value), m_sFormat(width, 0, std::string()) {
        m_sFormat.cDecimalPoint = separator;
    }
    // As with the date, writing through this reference changes the stored time.
    CTime& Value() { return m_cValue; }
    const SDisplayFormat& Format() const { return m_sFormat; }

private:
    CTime m_cValue;
    SDisplayFormat m_sFormat;
};
