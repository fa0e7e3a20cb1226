#include "desktop/ui/ui_number.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

QString UiUnitLabel(const CUnitsType& type) {
    return CBaseUnits::Instance()
        .GetUnitsText(CUnitsTypeList::CUnitsTypeListOf(type), true)
        .ToQString();
}

bool UiUnitsAffected(const CUnitsTypeList& units, const CUnitsType& changed) {
    if (units.Contains(changed)) return true;
    CActiveUnitsArray& active = CBaseUnits::Instance().ActiveUnits();
    const uint16_t base = active.IndexOf(changed);
    if (base >= active.Count()) return false;
    size_t steps = 0;  // a bound on the steps guards a damaged chain
    for (uint16_t i = active.At(base).m_firstDerived; i < active.Count() && steps <= active.Count();
         i = active.At(i).m_nextDerived, ++steps)
        if (units.Contains(active.At(i).m_type)) return true;
    return false;
}

namespace {
// Copies a list keeping its order (a list's own copy reverses it, and the order names the
// compound unit).
void CopyInOrder(CUnitsTypeList& to, const CUnitsTypeList& from) {
    to.Clear();
    const auto types = from.Types();
    for (auto it = types.rbegin(); it != types.rend(); ++it) to.Insert(**it);
}
}  // namespace

bool IsCharAllowed(QChar c, int inputClass) {
    const int cls = inputClass & 0xFFFF;
    if (cls == 0) return true;
    const QLocale loc;
    if ((cls & (kInputInteger | kInputReal | kInputExponent)) &&
        (c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('+')))
        return true;
    if ((cls & (kInputReal | kInputExponent)) && QString(c) == loc.decimalPoint()) return true;
    if ((cls & kInputExponent) && (c == QLatin1Char('e') || c == QLatin1Char('E'))) return true;
    if (cls & kInputFileName) {
        static const QString extra = QStringLiteral(".\\/:_-+=$'{}~!#&^[]%(), ");
        if (c.isLetterOrNumber() || extra.contains(c)) return true;
    }
    // Classes without a set of their own here accept every printable character.
    if (cls & ~(kInputInteger | kInputReal | kInputExponent | kInputFileName)) return c.isPrint();
    return false;
}

CUiFormatter::CUiFormatter(const CUnitsTypeList& units_, double min, double max, double def_,
                           SNumFormat d, SNumFormat e)
    : minimum(min), maximum(max), def(def_), display(d), edit(e) {
    CopyInOrder(units, units_);
}

CUiFormatter::CUiFormatter(const CUiFormatter& o)
    : minimum(o.minimum),
      maximum(o.maximum),
      def(o.def),
      display(o.display),
      edit(o.edit),
      isInteger(o.isInteger) {
    CopyInOrder(units, o.units);
}

CUiFormatter& CUiFormatter::operator=(const CUiFormatter& o) {
    if (this == &o) return *this;
    CopyInOrder(units, o.units);
    minimum = o.minimum;
    maximum = o.maximum;
    def = o.def;
    display = o.display;
    edit = o.edit;
    isInteger = o.isInteger;
    return *this;
}

QString CUiFormatter::GetUnitsText() const {
    return HasUnits() ? CBaseUnits::Instance().GetUnitsText(units, true).ToQString() : QString();
}

double CUiFormatter::ToDisplayUnits(double v) const {
    return HasUnits() ? CBaseUnits::Instance().ConvertToDisplay(v, units) : v;
}

double CUiFormatter::FromDisplayUnits(double v) const {
    return HasUnits() ? CBaseUnits::Instance().ConvertFromDisplay(v, units) : v;
}

bool CUiFormatter::InRange(double v, double lo, double hi) const {
    // Compared in displayed units; the slack only absorbs the round trip of a unit conversion.
    const double dv = ToDisplayUnits(v);
    double dlo = ToDisplayUnits(lo);
    double dhi = ToDisplayUnits(hi);
    if (dlo > dhi) std::swap(dlo, dhi);
    const double slack = 1e-12 * std::max({1.0, std::fabs(dlo), std::fabs(dhi)});
    return dv >= dlo - slack && dv <= dhi + slack;
}

static QString Format(double v, const SNumFormat& f) {
    const char kind = f.notation == 1 ? 'e' : 'f';
    return QLocale().toString(v, kind, f.decimals).rightJustified(f.width);
}

QString CUiFormatter::FormatDisplay(double v) const {
    return Format(ToDisplayUnits(v), display);
}
QString CUiFormatter::FormatEdit(double v) const {
    return Format(ToDisplayUnits(v), edit);
}

bool CUiFormatter::ParseText(const QString& text, bool& rejected, double& value) const {
    rejected = false;
    const QLocale loc;
    QString t = text.trimmed();
    t.remove(loc.groupSeparator());
    const int cls =
        isInteger ? kInputInteger : (display.notation == 1 ? kInputExponent : kInputReal);
    for (QChar c : t)
        if (!IsCharAllowed(c, cls)) rejected = true;
    bool ok = false;
    double v = loc.toDouble(t, &ok);
    if (!ok) v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return false;
    if (isInteger && (v != std::floor(v) || v < -32768 || v > 65535)) return false;
    value = FromDisplayUnits(v);
    return true;
}
