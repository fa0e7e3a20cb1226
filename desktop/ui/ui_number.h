#pragma once
// Number formatting as the fields need it: formatters that convert between internal and displayed
// units, check ranges, format and parse. The units themselves are core's: the unit types, the
// user's choice per type (CBaseUnits, with the types that follow another type) and its observers
// (CBaseUnitsNotify).
#include <QString>
#include <limits>
#include <vector>

#include "desktop/core/base_units.h"
#include "desktop/core/units.h"

// The label of a unit type in the user's chosen unit (empty for a type without units).
QString UiUnitLabel(const CUnitsType& type);
// Whether a change of `changed` reaches a value in `units`: one of them is that type or follows it
// (core names only the type the user changed).
bool UiUnitsAffected(const CUnitsTypeList& units, const CUnitsType& changed);

// Input classes of the character filter.
enum EInputClass : int {
    kInputAll = 0,
    kInputInteger = 4,
    kInputFileName = 0x20,
    kInputReal = 8,
    kInputExponent = 128,
    kInputEmptyOk = 0x10000,
    kInputUpper = 0x20000,
    kInputLower = 0x40000,
};
bool IsCharAllowed(QChar c, int inputClass);

struct SNumFormat {
    int width = 10;
    int decimals = 2;
    int notation = 0;  // 0 fixed, 1 scientific
};

class CUiFormatter {
public:
    CUiFormatter(const CUnitsTypeList& units, double min, double max, double def,
                 SNumFormat display, SNumFormat edit);
    CUiFormatter(const CUnitsTypeList& units, double min, double max, double def, SNumFormat fmt)
        : CUiFormatter(units, min, max, def, fmt, fmt) {}
    CUiFormatter(const CUiFormatter& other);
    CUiFormatter& operator=(const CUiFormatter& other);

    CUnitsTypeList units;  // empty: a plain number
    bool HasUnits() const { return !units.IsEmpty(); }
    double minimum, maximum, def;
    SNumFormat display, edit;
    bool isInteger = false;  // 16-bit values: whole numbers only

    QString GetUnitsText() const;
    double ToDisplayUnits(double v) const;
    double FromDisplayUnits(double v) const;
    bool InRange(double v) const { return InRange(v, minimum, maximum); }
    bool InRange(double v, double lo, double hi) const;  // compared in displayed units
    QString FormatDisplay(double v) const;
    QString FormatEdit(double v) const;
    // Whole text to an internal value; rejected set when a character is not acceptable at all.
    bool ParseText(const QString& text, bool& rejected, double& value) const;
};

// A value with its formatter.
struct CUiFormattedNumber {
    explicit CUiFormattedNumber(const CUiFormatter* f) : fmt(f), value(f->def) {}
    const CUiFormatter* fmt;
    double value;
};
