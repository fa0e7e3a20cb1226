// Number formatters: how the values of one kind of quantity are shown, typed and parsed, in the
// units the user has chosen. Display texts follow the user's locale (QLocale's default): its
// decimal separator and digit grouping.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "desktop/core/base_units.h"
#include "desktop/core/str.h"
#include "desktop/core/units.h"

struct SNumberFormat {
    enum ENotation : int32_t { kFixed = 0, kScientific = 1, kSignificant = 2, kAutomatic = 3 };
    int32_t width = 0;
    int32_t precision = 6;
    int32_t notation = kFixed;
    double upperLimit = 0;
    double lowerLimit = 0;
    int32_t autoPrecision = 0;

    bool operator==(const SNumberFormat&) const = default;
};

// Applies the format to a stream: notation, width and precision (right-aligned).
std::wostream& operator<<(std::wostream& out, const SNumberFormat& format);

// Writes a number with a format in the user's locale; the text is right-aligned in the width.
CStr WriteNumber(double value, const SNumberFormat& format);
CStr WriteWholeNumber(long long value, int32_t width);

class CBaseFormatter {
public:
    // Input classes of edit fields (bits; the first found in this order decides).
    enum EInputClass : uint32_t {
        kInputText = 1,
        kInputSigned = 2,
        kInputUnsigned = 4,
        kInputReal = 8,
        kInputRealExp = 128,
        kInputHex = 16,
        kInputPrintable = 32,
        kInputMultiLine = 64,
        kInputPath = 256,
        kInputMask = 512,
        kInputFileName = 1024,
    };

    CBaseFormatter() = default;
    // Keeps the list in the given order.
    explicit CBaseFormatter(const CUnitsTypeList& units);
    virtual ~CBaseFormatter() = default;
    // The unit label in the chosen units.
    virtual CStr GetUnitsText() const;

    // The format with decimals and width adapted to the chosen units.
    SNumberFormat AdjustNumberFormat(const SNumberFormat& format) const;
    static bool IsCharAllowed(char16_t c, uint32_t inputClass);
    const CUnitsTypeList& Units() const { return m_units; }

protected:
    // The list as built (insertion order reverses; this keeps the given order).
    CUnitsTypeList m_units;
};

template <typename T>
class TFormatter : public CBaseFormatter {
public:
    TFormatter(T minimum, T maximum, T def, const SNumberFormat& display, const SNumberFormat& edit,
               const CUnitsTypeList& units = CUnitsTypeList());

    virtual SNumberFormat FormatDisplayValue(double displayValue) const;
    virtual SNumberFormat GetDisplayFormat() const { return AdjustNumberFormat(m_display); }
    virtual CStr FormatDisplayText(T value) const;
    virtual SNumberFormat CopyDisplayFormat() const { return m_display; }
    virtual CStr FormatEditText(T value) const;
    virtual SNumberFormat FormatEditValue(double displayValue) const;
    virtual SNumberFormat GetEditFormat() const { return AdjustNumberFormat(m_edit); }
    virtual SNumberFormat CopyEditFormat() const { return m_edit; }
    virtual double ToDisplayUnits(T value) const;
    virtual T FromDisplayUnits(double displayValue) const;
    // Text to base value. True only when the whole text is one number (leading blanks allowed);
    // otherwise `value` is untouched. `end` (optional) receives where reading stopped.
    virtual bool ParseText(const CStr& text, int* end, T& value) const;
    virtual T RoundedDisplayValue(T value) const;
    virtual T RoundToDisplayPrecision(T value) const;

    T GetMinimum() const { return m_min; }
    T GetMaximum() const { return m_max; }
    T GetDefault() const { return m_default; }

    // Range checks that store nothing and clamp nothing. Edit fields and grid cells check typed
    // and stored values with these: a stored value is only shown, never changed, however close
    // to a limit it lies (the clamping range rule of formatted values is for storing).
    // True when `value` lies within [lo, hi] compared in display units, inclusively; the round
    // trip of a unit conversion does not count as outside, nor does a value that reads as a limit
    // as the edit format shows it.
    bool IsInRange(T value, T lo, T hi) const;
    bool IsInRange(T value) const { return IsInRange(value, m_min, m_max); }
    // A limit as a range message (edit format) or a field (display format) shows it: its text
    // read back, in display units; the exact limit where the text rounds it across zero.
    double ShownLimit(T limit, bool edit = true) const;
    // A typed value that reads as a shown limit but lies a rounding step beyond the stored one is
    // stored as the stored limit, so no reader finds it out of range; every other value is kept.
    T SettleAtLimit(T value, T lo, T hi) const;
    T SettleAtLimit(T value) const { return SettleAtLimit(value, m_min, m_max); }
    // New limits for a formatter of one's own (a field bound to a bare variable); inverted
    // limits are refused and the old ones kept.
    bool SetRange(T minimum, T maximum);

protected:
    T m_min, m_max, m_default;
    SNumberFormat m_display, m_edit;
};

extern template class TFormatter<double>;
extern template class TFormatter<int16_t>;
extern template class TFormatter<uint16_t>;

// A fixed-notation format of a width and decimals.
inline SNumberFormat FixedFormat(int32_t width, int32_t decimals) {
    SNumberFormat f;
    f.width = width;
    f.precision = decimals;
    f.notation = SNumberFormat::kFixed;
    return f;
}
