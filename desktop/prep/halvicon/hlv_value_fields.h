// The number fields of the degas unit's windows: a spin box of one value type in the user's unit
// of it, its value back in the base unit, and its label naming the unit.
#pragma once

#include <QDoubleSpinBox>
#include <QString>
#include <algorithm>
#include <cmath>

#include "desktop/core/formatter.h"

namespace NHLVFields {

// A field of one of the value types, in the user's unit of it: its range and decimals; what lies
// outside cannot be typed. `value` is in the base unit.
template <class D>
inline QDoubleSpinBox* ValueField(QWidget* parent, double value, int decimals) {
    const TFormatter<double>& f = D::Formatter();
    auto* box = new QDoubleSpinBox(parent);
    const double lo = f.ToDisplayUnits(f.GetMinimum());
    const double hi = f.ToDisplayUnits(f.GetMaximum());
    // A unit smaller than the base one needs fewer decimals, a larger one more.
    const double scale = f.GetMaximum() != 0 ? hi / f.GetMaximum() : 1.0;
    const int shift = scale > 0 ? static_cast<int>(std::lround(std::log10(scale))) : 0;
    box->setDecimals(std::clamp(decimals - shift, 0, 10));
    box->setRange(std::min(lo, hi), std::max(lo, hi));
    box->setValue(f.ToDisplayUnits(value));
    return box;
}

// The field's value back in the base unit. The field's ends are the range's ends rounded to its
// decimals in the user's unit, so an end typed as shown may lie a rounding step outside the
// range (0.13 kPa/s is 0.975 mmHg/s against a minimum of 1): it is the range's end.
template <class D>
inline double FieldValue(const QDoubleSpinBox* box) {
    const TFormatter<double>& f = D::Formatter();
    const double lo = std::min(f.GetMinimum(), f.GetMaximum());
    const double hi = std::max(f.GetMinimum(), f.GetMaximum());
    return std::clamp(f.FromDisplayUnits(box->value()), lo, hi);
}

// A field's label with the user's unit of its value type.
template <class D>
inline QString FieldLabel(const QString& name) {
    return name + QStringLiteral(" (") + D::Formatter().GetUnitsText().ToQString() +
           QStringLiteral("):");
}

}  // namespace NHLVFields
