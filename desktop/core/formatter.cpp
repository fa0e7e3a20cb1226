/*
 * Turns numbers held in base units into text in the current display units and locale, and reads
 * typed text back. Output goes through ToDisplayUnits, a format chosen for the value and then
 * WriteNumber or WriteWholeNumber; input goes through ReadReal or ReadWhole and then
 * FromDisplayUnits. Rounding and range checks reuse both paths, so they agree with what the user
 * sees. The shared state is the CBaseUnits instance and the default QLocale: text must be read
 * under the same units and locale it was written with, or it yields another value.
 */
#include "desktop/core/formatter.h"

#include <QChar>
#include <QLocale>
#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <ostream>

namespace {

// A width of 0 or less means no padding, and text longer than the width is kept whole. For example
// "77.300" in width 7 gets one leading blank.
CStr PadLeft(QString text, int32_t width) {
    if (width > 0 && text.size() < width) text = QString(width - text.size(), QChar(u' ')) + text;
    return CStr::FromQString(text);
}

// Reads a number the way the C conversion functions do (leading white space, sign, digits in the
// user's locale), but never accepts an empty text, infinities or NaN: a typed number that does not
// parse must not store a made-up value.
struct ParsedNumber {
    // True only if the whole text was used and the value is finite; end and value may be filled in
    // even when this is false.
    bool ok = false;
    int end = 0;
    double value = 0;
};

// Translates the localised text into plain ASCII, because std::from_chars ignores the locale. With
// a dot for groups and a comma for decimals, "1.234,5" becomes "1234,5", then "1234.5", and gives
// 1234.5 with end 6.
ParsedNumber ReadReal(const CStr& text) {
    ParsedNumber r;
    const QLocale locale;
    QString s = text.ToQString();
    const QString group = locale.groupSeparator();
    // Separators are dropped wherever they stand, without checking the group sizes.
    if (!group.isEmpty()) s.remove(group);
    const QString decimal = locale.decimalPoint();
    const QString minus = locale.negativeSign();
    const QString plus = locale.positiveSign();
    std::string ascii;
    int i = 0;
    while (i < s.size() && s[i].isSpace()) ++i;
    const int startOfNumber = i;
    std::vector<int> sourceIndex;  // position in s after each ascii char
    // Grows ascii and sourceIndex together, since a sign or separator of several characters in s
    // becomes a single ASCII character.
    auto take = [&](char c, int consumed) {
        ascii.push_back(c);
        i += consumed;
        sourceIndex.push_back(i);
    };
    if (i < s.size()) {
        if (!minus.isEmpty() && s.mid(i, minus.size()) == minus)
            take('-', static_cast<int>(minus.size()));
        else if (!plus.isEmpty() && s.mid(i, plus.size()) == plus)
            take('+', static_cast<int>(plus.size()));
    }
    // Collects whatever could belong to a number and leaves the grammar to from_chars: "1.2.3" is
    // collected whole, but parsing stops after "1.2", so end is 3 and ok stays false. Letters
    // other than e and E end the loop, so "inf" and "nan" never reach the parser.
    while (i < s.size()) {
        QChar c = s[i];
        if (c >= u'0' && c <= u'9')
            take(static_cast<char>(c.unicode()), 1);
        else if (!decimal.isEmpty() && s.mid(i, decimal.size()) == decimal)
            take('.', static_cast<int>(decimal.size()));
        else if (c == u'e' || c == u'E')
            take('e', 1);
        else if ((c == u'+' || c == u'-') && !ascii.empty() && ascii.back() == 'e')
            take(static_cast<char>(c.unicode()), 1);
        else
            break;
    }
    const char* first = ascii.data();
    const char* last = ascii.data() + ascii.size();
    // from_chars accepts a leading minus but not a leading plus.
    if (first != last && *first == '+') ++first;
    double v = 0;
    auto res = std::from_chars(first, last, v, std::chars_format::general);
    // An overflowing number such as "1e999" also ends here, with ok false and end at the start of
    // the number.
    if (res.ec != std::errc() || res.ptr == first) {
        r.end = startOfNumber;
        return r;
    }
    // Counted from the start of ascii, not from first, so that a skipped plus is included and the
    // index into sourceIndex fits.
    size_t used = static_cast<size_t>(res.ptr - ascii.data());
    r.end = used ? sourceIndex[used - 1] : startOfNumber;
    r.value = v;
    // Trailing characters, blanks included, make the text invalid.
    r.ok = std::isfinite(v) && r.end == s.size();
    // `end` is reported against the text with group separators removed; good enough for callers
    // that only compare it with the length.
    return r;
}

struct ParsedWhole {
    bool ok = false;
    int end = 0;
    long long value = 0;
};

// Reads a whole number in the same manner, but without decimals or exponent. A text without digits
// returns with ok false and end 0.
ParsedWhole ReadWhole(const CStr& text, bool allowNegative) {
    ParsedWhole r;
    const QLocale locale;
    QString s = text.ToQString();
    const QString group = locale.groupSeparator();
    if (!group.isEmpty()) s.remove(group);
    int i = 0;
    while (i < s.size() && s[i].isSpace()) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+' ||
                         s.mid(i, locale.negativeSign().size()) == locale.negativeSign())) {
        negative = s[i] != u'+';
        ++i;
    }
    int digitsFrom = i;
    long long v = 0;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
        // Further digits are consumed but no longer added, so v cannot overflow: "12345678" gives
        // 1234567, which ParseText still rejects as too large for a 16-bit type.
        if (v < 1000000) v = v * 10 + (s[i].unicode() - u'0');  // far above every accepted value
        ++i;
    }
    if (i == digitsFrom) return r;
    r.end = i;
    r.value = negative ? -v : v;
    // "-0" is accepted even where negative numbers are not, as its value is 0.
    r.ok = i == s.size() && (allowNegative || !negative || v == 0);
    return r;
}

// Drops the fraction and clamps to the range of T, because casting an out-of-range double is
// undefined. For uint16_t, 9.9 gives 9, -3 gives 0 and 70000 gives 65535.
template <typename T>
T ToWhole(double d) {
    d = std::trunc(d);
    // NaN would pass both comparisons below and reach the cast.
    if (std::isnan(d)) return 0;
    if (d < static_cast<double>(std::numeric_limits<T>::lowest()))
        return std::numeric_limits<T>::lowest();
    if (d > static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(d);
}

}  // namespace

// The notation, precision and alignment stay set on the stream after the next number; the width
// applies to the next output only. Automatic notation leaves the stream's current notation as it
// is.
std::wostream& operator<<(std::wostream& out, const SNumberFormat& format) {
    switch (format.notation) {
        case SNumberFormat::kFixed:
            out.setf(std::ios::fixed, std::ios::floatfield);
            break;
        case SNumberFormat::kScientific:
            out.setf(std::ios::scientific, std::ios::floatfield);
            break;
        case SNumberFormat::kSignificant:
            out.unsetf(std::ios::floatfield);
            break;
        default:
            break;
    }
    out.width(format.width);
    out.precision(format.precision);
    out.setf(std::ios::right, std::ios::adjustfield);
    return out;
}

// Notations other than fixed and scientific are written with 'g', where the precision counts
// significant digits and is at least 1. The locale may add group separators, which ReadReal
// removes again.
CStr WriteNumber(double value, const SNumberFormat& format) {
    const QLocale locale;
    QString text;
    int precision = std::max(0, format.precision);
    switch (format.notation) {
        case SNumberFormat::kFixed:
            text = locale.toString(value, 'f', precision);
            break;
        case SNumberFormat::kScientific:
            text = locale.toString(value, 'e', precision);
            break;
        default:
            text = locale.toString(value, 'g', std::max(1, precision));
            break;
    }
    return PadLeft(text, format.width);
}

CStr WriteWholeNumber(long long value, int32_t width) {
    return PadLeft(QLocale().toString(value), width);
}

// ---- CBaseFormatter ----

CBaseFormatter::CBaseFormatter(const CUnitsTypeList& units) {
    auto types = units.Types();
    // Inserts the types from last to first.
    for (auto it = types.rbegin(); it != types.rend(); ++it) m_units.Insert(**it);
}

CStr CBaseFormatter::GetUnitsText() const {
    return CBaseUnits::Instance().GetUnitsText(m_units, true);
}

// Moves decimals so that a value keeps about the same number of meaningful digits in the display
// unit. Width 9 with 4 decimals leaves w0 = 4 and b = 9999; a scale of 100 gives e = 6 and shift =
// 2, hence 2 decimals and width 6 + 2 + 1 = 9. Formats that are not fixed, or have no units, come
// back unchanged.
SNumberFormat CBaseFormatter::AdjustNumberFormat(const SNumberFormat& format) const {
    if (format.notation != SNumberFormat::kFixed || m_units.IsEmpty()) return format;
    const int32_t w0 = format.width - format.precision - (format.precision > 0 ? 1 : 0);
    const double b = std::pow(10.0, w0) - 1.0;
    const double s = CBaseUnits::Instance().GetScale(m_units);
    const double l = s == 0 ? 0.0 : std::log10(std::fabs(s));
    const double bs = std::fabs(b * s);
    // Digits needed before the decimal point for the largest value. It is used only if the width
    // is above 0, so the negative w0 of a zero-width format has no effect.
    const int32_t e = bs == 0 ? 0 : static_cast<int32_t>(std::ceil(std::log10(bs)));
    constexpr double k = 0.1549019599857432;  // 1 - log10(7): scales up to 7 keep their decimals
    // A scale of 5 gives floor(0.699 + 0.155) = 0 and keeps the decimals, 8 gives 1 and drops one,
    // and 0.1333 gives ceil(-0.875 - 0.155) = -1 and adds one.
    const int32_t shift =
        l < 0 ? static_cast<int32_t>(std::ceil(l - k)) : static_cast<int32_t>(std::floor(l + k));
    int32_t decimals = std::max(0, format.precision - shift);
    SNumberFormat out;
    out.width = format.width;
    if (format.width > 0) {
        // Leaves room for one digit and the decimal point.
        decimals = std::min(decimals, format.width - 2);
        out.width = e + decimals + (decimals > 0 ? 1 : 0);
    }
    out.precision = decimals;
    out.notation = SNumberFormat::kFixed;
    return out;
}

// The input class is a set of bits tested from top to bottom: the first one found decides and
// later ones are ignored. Class 0 lets everything through, while any other class refuses the
// double quote.
bool CBaseFormatter::IsCharAllowed(char16_t c, uint32_t inputClass) {
    if (inputClass == 0) return true;
    if (c == u'"') return false;
    const QChar q(c);
    const bool digit = c >= u'0' && c <= u'9';
    auto numberSet = [] {
        const QLocale locale;
        return locale.groupSeparator() + locale.decimalPoint() + locale.positiveSign() +
               locale.negativeSign() + QStringLiteral("+eEdD");
    };
    auto inSet = [&](const char16_t* set) {
        return std::u16string_view(set).find(c) != std::u16string_view::npos;
    };
    const bool printable = q.isPrint();
    if (inputClass & kInputText)
        return !digit && (q.isLetter() || q.isSpace() || q.isPunct() || q.isSymbol());
    if (inputClass & kInputSigned) return digit || c == u'-' || c == u'+';
    if (inputClass & kInputUnsigned) return digit;
    if (inputClass & kInputReal) return digit || numberSet().contains(q);
    if (inputClass & kInputRealExp)
        return digit || numberSet().contains(q) || c == u'e' || c == u'E';
    if (inputClass & kInputHex)
        return digit || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    if (inputClass & kInputPrintable) return c >= 256 || printable;
    if (inputClass & kInputMultiLine)
        return (printable || c == u'\n' || c == u'\r' || c == u'\t') && c != u'{' && c != u'}';
    // Letters and digits of any script count here. The mask set is the path set plus the wildcards
    // * and ?, and the file name set leaves out the dot and both slashes.
    const bool base = q.isLetterOrNumber() || q.isSpace();
    if (inputClass & kInputPath) return base || inSet(u".\\/:_-+=$'{}~!#&^[]%(),");
    if (inputClass & kInputMask) return base || inSet(u".\\/:_-+=$'{}~!#&^[]%(),*?");
    if (inputClass & kInputFileName) return base || inSet(u":_-+=$'{}~!#&^[]%(),");
    return false;
}

// ---- TFormatter ----

template <typename T>
TFormatter<T>::TFormatter(T minimum, T maximum, T def, const SNumberFormat& display,
                          const SNumberFormat& edit, const CUnitsTypeList& units)
    : CBaseFormatter(units),
      m_min(minimum),
      m_max(maximum),
      m_default(def),
      m_display(display),
      m_edit(edit) {}

namespace {

// Resolves automatic and significant notation into a concrete format for one value in display
// units; other notations pass through.
SNumberFormat FormatForValue(const SNumberFormat& f, double v) {
    const double a = std::fabs(v);
    SNumberFormat out;
    out.width = f.width;
    if (f.notation == SNumberFormat::kAutomatic) {
        // Zero is tested separately, as it would otherwise fall below the lower limit and be shown
        // in scientific notation. A value equal to a limit is shown as scientific.
        if (a == 0 || (a > f.lowerLimit && a < f.upperLimit)) {
            out.notation = SNumberFormat::kFixed;
            out.precision = f.precision;
        } else {
            out.notation = SNumberFormat::kScientific;
            out.precision = f.autoPrecision;
        }
        return out;
    }
    if (f.notation == SNumberFormat::kSignificant) {
        // The small addend makes a value just under a power of ten count as that power, as it will
        // round up to it. With precision 4 and width 9, 123.4 has digits = 2 and gets 2 decimals,
        // while 5.1 keeps 4.
        const double g = std::pow(10.0, -(f.precision + 1));
        const int32_t digits = a < 10 ? 0 : static_cast<int32_t>(std::floor(std::log10(a + g)));
        out.notation = SNumberFormat::kFixed;
        out.precision = std::max(0, std::min(f.precision, f.width - 2) - digits);
        return out;
    }
    return f;
}

}  // namespace

template <typename T>
SNumberFormat TFormatter<T>::FormatDisplayValue(double displayValue) const {
    return FormatForValue(GetDisplayFormat(), displayValue);
}

template <typename T>
SNumberFormat TFormatter<T>::FormatEditValue(double displayValue) const {
    return FormatForValue(GetEditFormat(), displayValue);
}

template <typename T>
double TFormatter<T>::ToDisplayUnits(T value) const {
    return CBaseUnits::Instance().ConvertToDisplay(static_cast<double>(value), m_units);
}

template <typename T>
T TFormatter<T>::FromDisplayUnits(double displayValue) const {
    double base = CBaseUnits::Instance().ConvertFromDisplay(displayValue, m_units);
    if constexpr (std::is_floating_point_v<T>)
        return base;
    else
        return ToWhole<T>(base);
}

// Only automatic notation is resolved by value here, whereas FormatEditText also resolves
// significant notation.
template <typename T>
CStr TFormatter<T>::FormatDisplayText(T value) const {
    const double d = ToDisplayUnits(value);
    if constexpr (std::is_floating_point_v<T>) {
        SNumberFormat f = m_display.notation == SNumberFormat::kAutomatic ? FormatDisplayValue(d)
                                                                          : GetDisplayFormat();
        SNumberFormat w;
        // A negative value gets one more column, so the minus sign does not take a digit's place.
        w.width = f.width + (value < 0 ? 1 : 0);
        w.precision = f.precision;
        w.notation = f.notation;
        return WriteNumber(d, w);
    } else {
        const int32_t width = GetDisplayFormat().width + (value < 0 ? 1 : 0);
        return WriteWholeNumber(ToWhole<T>(d), width);
    }
}

template <typename T>
CStr TFormatter<T>::FormatEditText(T value) const {
    const double d = ToDisplayUnits(value);
    if constexpr (std::is_floating_point_v<T>)
        return WriteNumber(d, FormatEditValue(d));
    else
        return WriteWholeNumber(ToWhole<T>(d), FormatEditValue(d).width);
}

// Stores into value only on success, but sets end, if given, on failure too.
template <typename T>
bool TFormatter<T>::ParseText(const CStr& text, int* end, T& value) const {
    if constexpr (std::is_floating_point_v<T>) {
        ParsedNumber p = ReadReal(text);
        if (end) *end = p.end;
        if (!p.ok) return false;
        value = FromDisplayUnits(p.value);
        return true;
    } else {
        ParsedWhole p = ReadWhole(text, std::is_signed_v<T>);
        if (end) *end = p.end;
        if (!p.ok) return false;
        // Checks the typed number in display units; the converted one is clamped by ToWhole in
        // FromDisplayUnits.
        if (p.value < std::numeric_limits<T>::lowest() || p.value > std::numeric_limits<T>::max())
            return false;
        value = FromDisplayUnits(static_cast<double>(p.value));
        return true;
    }
}

// Finds the limit as the user reads it, by formatting it and parsing the text back. If that text
// does not parse, the exact limit is used.
template <typename T>
double TFormatter<T>::ShownLimit(T limit, bool edit) const {
    const double exact = ToDisplayUnits(limit);
    const CStr text = edit ? FormatEditText(limit) : FormatDisplayText(limit);
    const ParsedNumber shown = ReadReal(CStr::FromQString(text.ToQString().trimmed()));
    if (!shown.ok) return exact;
    // A limit just above or below zero that rounds to zero keeps zero out: such a limit says
    // "positive" (or "negative"), which no rounding of the text may undo.
    auto sign = [](double v) { return (v > 0) - (v < 0); };
    // A limit of 0.001 shown with two decimals reads as 0.00, whose sign differs, so 0.001 itself
    // is returned.
    return sign(shown.value) == sign(exact) ? shown.value : exact;
}

template <typename T>
bool TFormatter<T>::IsInRange(T value, T lo, T hi) const {
    const double v = ToDisplayUnits(value);
    double dlo = ToDisplayUnits(lo), dhi = ToDisplayUnits(hi);
    // The range message shows the limits rounded to the edit format: a value that reads as a
    // shown limit is in range, even where the stored limit lies a rounding step inside it (a
    // single-precision 323.15 shown as "323.15", 0.75 mmHg shown in kPa as "0.1").
    double slo = ShownLimit(lo), shi = ShownLimit(hi);
    if (dlo > dhi) {  // a unit with a negative factor
        std::swap(dlo, dhi);
        std::swap(slo, shi);
    }
    // The shown limits can only widen the range, never narrow it, so a value within the stored
    // limits stays valid.
    dlo = std::min(dlo, slo);
    dhi = std::max(dhi, shi);
    // Relative to the numbers compared, so a value just below a limit of 0 is still outside.
    auto slack = [v](double bound) { return 1e-12 * std::max(std::fabs(bound), std::fabs(v)); };
    return v >= dlo - slack(dlo) && v <= dhi + slack(dhi);
}

// Pulls a value that was accepted only through the rounding of a shown limit onto the stored
// limit: 0.1 kPa, about 0.75006 mmHg, becomes 0.75 if that is the maximum. A value outside is
// returned unchanged. The lo > hi test comes first because std::clamp requires ordered limits.
template <typename T>
T TFormatter<T>::SettleAtLimit(T value, T lo, T hi) const {
    if (lo > hi || !IsInRange(value, lo, hi)) return value;
    return std::clamp(value, lo, hi);
}

// Refuses a reversed range and keeps the old one; equal limits are allowed. The default value is
// not adjusted to the new range.
template <typename T>
bool TFormatter<T>::SetRange(T minimum, T maximum) {
    if (minimum > maximum) return false;
    m_min = minimum;
    m_max = maximum;
    return true;
}

template <typename T>
T TFormatter<T>::RoundToDisplayPrecision(T value) const {
    T parsed = value;
    if (ParseText(FormatDisplayText(value), nullptr, parsed)) return parsed;
    return value;
}

// The result is in display units, unlike that of RoundToDisplayPrecision, so compare it only with
// other results of this method, as TFormattedNumeric::SetValue does.
template <typename T>
T TFormatter<T>::RoundedDisplayValue(T value) const {
    double d = ToDisplayUnits(RoundToDisplayPrecision(value));
    if constexpr (std::is_floating_point_v<T>)
        return d;
    else
        return ToWhole<T>(d);
}

// The template bodies are in this source file, so a value class over another number type needs its
// own instantiation here in order to link.
template class TFormatter<double>;
template class TFormatter<int16_t>;
template class TFormatter<uint16_t>;
