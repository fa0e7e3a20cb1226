#include "desktop/ui/ui_number.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace {
std::vector<CUiUnitsNotify*>& Observers() {
    static std::vector<CUiUnitsNotify*> v;
    return v;
}
}  // namespace

CUiUnitsNotify::CUiUnitsNotify() {
    Observers().insert(Observers().begin(), this);
}
CUiUnitsNotify::~CUiUnitsNotify() {
    std::erase(Observers(), this);
}

CUiUnits& CUiUnits::Instance() {
    static CUiUnits u;
    return u;
}

void CUiUnits::DefineType(int unitType, std::vector<SUiUnit> units, int selectedCode) {
    for (auto& t : m_types)
        if (t.id == unitType) {
            t.units = std::move(units);
            t.selected = selectedCode;
            return;
        }
    m_types.push_back({unitType, std::move(units), selectedCode});
}

int CUiUnits::GetSelectedUnit(int unitType) const {
    for (auto& t : m_types)
        if (t.id == unitType) return t.selected;
    return 32767;
}

void CUiUnits::SetUnit(int unitType, int code) {
    for (auto& t : m_types)
        if (t.id == unitType) t.selected = code;
    const auto obs = Observers();
    for (CUiUnitsNotify* o : obs)
        if (std::find(Observers().begin(), Observers().end(), o) != Observers().end())
            o->OnUnitChanged(unitType, code);
}

void CUiUnits::NotifyAll() {
    const auto obs = Observers();
    for (CUiUnitsNotify* o : obs)
        if (std::find(Observers().begin(), Observers().end(), o) != Observers().end())
            o->OnUnitsChanged();
}

const SUiUnit* CUiUnits::Selected(int unitType) const {
    for (auto& t : m_types)
        if (t.id == unitType)
            for (auto& u : t.units)
                if (u.code == t.selected) return &u;
    return nullptr;
}

const std::vector<SUiUnit>* CUiUnits::Units(int unitType) const {
    for (auto& t : m_types)
        if (t.id == unitType) return &t.units;
    return nullptr;
}

double CUiUnits::ToDisplay(int unitType, double v) const {
    const SUiUnit* u = Selected(unitType);
    return u ? v * u->factor + u->offset : v;
}

double CUiUnits::FromDisplay(int unitType, double v) const {
    const SUiUnit* u = Selected(unitType);
    return u ? (v - u->offset) / u->factor : v;
}

QString CUiUnits::Label(int unitType) const {
    const SUiUnit* u = Selected(unitType);
    return u ? u->name : QString();
}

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

CUiFormatter::CUiFormatter(int unitType_, double min, double max, double def_, SNumFormat d,
                           SNumFormat e)
    : unitType(unitType_), minimum(min), maximum(max), def(def_), display(d), edit(e) {}

QString CUiFormatter::GetUnitsText() const {
    return unitType ? CUiUnits::Instance().Label(unitType) : QString();
}

double CUiFormatter::ToDisplayUnits(double v) const {
    return unitType ? CUiUnits::Instance().ToDisplay(unitType, v) : v;
}

double CUiFormatter::FromDisplayUnits(double v) const {
    return unitType ? CUiUnits::Instance().FromDisplay(unitType, v) : v;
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
