#pragma once
// Unit selection and number formatting as the fields need them: the user's chosen unit per unit
// type with observers, and formatters that convert between internal and displayed units, check
// ranges, format and parse. Standing in here until the core services provide their own.
#include <QString>
#include <limits>
#include <vector>

struct SUiUnit {
    int code;
    QString name;
    double factor;  // displayed = internal * factor + offset
    double offset;
};

class CUiUnitsNotify {
public:
    CUiUnitsNotify();
    virtual ~CUiUnitsNotify();
    CUiUnitsNotify(const CUiUnitsNotify&) = delete;
    CUiUnitsNotify& operator=(const CUiUnitsNotify&) = delete;
    virtual void OnUnitChanged(int /*unitType*/, int /*code*/) {}
    virtual void OnUnitsChanged() {}
};

class CUiUnits {
public:
    static CUiUnits& Instance();
    void DefineType(int unitType, std::vector<SUiUnit> units, int selectedCode);
    int GetSelectedUnit(int unitType) const;  // 32767 when the type has no choice
    void SetUnit(int unitType, int code);     // tells every observer, newest first
    void NotifyAll();                         // OnUnitsChanged of every observer
    double ToDisplay(int unitType, double internal) const;
    double FromDisplay(int unitType, double displayed) const;
    QString Label(int unitType) const;
    const std::vector<SUiUnit>* Units(int unitType) const;

private:
    struct SType {
        int id;
        std::vector<SUiUnit> units;
        int selected;
    };
    const SUiUnit* Selected(int unitType) const;
    std::vector<SType> m_types;
};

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
    CUiFormatter(int unitType, double min, double max, double def, SNumFormat display,
                 SNumFormat edit);
    CUiFormatter(int unitType, double min, double max, double def, SNumFormat fmt)
        : CUiFormatter(unitType, min, max, def, fmt, fmt) {}

    int unitType;  // 0: a plain number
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
