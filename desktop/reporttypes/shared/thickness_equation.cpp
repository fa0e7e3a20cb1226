/*
 * Stores, edits and renders the equations that give adsorbed-layer thickness against pressure.
 * Five parametric classes differ here in default text, option rows and printed formula, and share
 * one stored form of three constants, a type code and a text. The user-defined class stores a
 * table of points instead. Its table lives in two parallel columns, and the editing methods
 * rebuild the interpolation after each change they make. Reading depends on m_version being set
 * before ReadData runs. The registration at the end must run before an equation is described by
 * reflection, and it reaches objects through their Equation base.
 */
#include "desktop/reporttypes/shared/thickness_equation.h"

#include <algorithm>
#include <ostream>
#include <string>

#include "desktop/core/formatter.h"
#include "desktop/records/meta.h"
#include "desktop/report/table_builder.h"
#include "desktop/reporttypes/shared/value_formats.h"
#include "desktop/sample/mm_point.h"

namespace {

// Stored before version 4, the user table's formula text was a fixed narrow field.
constexpr size_t kNarrowFormulaWidth = 40;
constexpr uint8_t kFirstTypedVersion = 2;
constexpr uint8_t kNarrowFormulaVersion = 3;
// Highest type code accepted from a record; a higher one is consumed but leaves the current code
// in place.
constexpr uint16_t kLastEquationType = 5;

// Width 0 means no padding, so -5 with three decimals gives "-5.000" without leading blanks.
CStr EquationFixed(double value, int decimals) {
    return WriteNumber(value, FixedFormat(0, decimals));
}

// param is an index into the three constants and must be 0 to 2, as nothing checks it. It lets a
// class list its rows in another order than it stores the constants.
struct SConstantRow {
    unsigned label;
    int param;
    int decimals;
};

void AddEquationRows(COptionTableBuilder& table, unsigned heading, const Equation& e,
                     std::initializer_list<SConstantRow> rows) {
    // The heading has no value of its own, so its value cell gets a single blank.
    table.AddRowRes(heading, CStr(u" "));
    const double params[] = {e.m_param0, e.m_param1, e.m_param2};
    for (const SConstantRow& r : rows)
        table.AddRowRes(r.label, EquationFixed(params[r.param], r.decimals));
}

// The label of the relative-pressure unit the user has chosen.
CStr EquationRelativeUnit() {
    return DPressureRel::Formatter().GetUnitsText();
}

}  // namespace

// Id 0 leaves the text empty, as the user-defined class does until defaults, a stored record or
// the user supply one.
Equation::Equation(int type, unsigned formulaTextId) : CThicknessFunction(type) {
    if (formulaTextId != 0) m_formulaText = CStr::CStrFromResource(formulaTextId);
}

Equation::~Equation() = default;

// Restores the constants only; a text the user has typed is kept.
void Equation::SetDefaults() {
    CThicknessFunction::SetDefaults();
}

uint32_t Equation::GetDataSize() const {
    // 27 is the version byte, three 8-byte constants and the 2-byte type code: 1 + 24 + 2. It must
    // change together with WriteData.
    return 27 + m_formulaText.GetStreamSize();
}

uint16_t Equation::ReadData(CInStream& in) {
    // The constants go through locals, so a record cut inside them leaves the members as they
    // were.
    double params[3] = {};
    for (double& p : params) in.Get(p);
    if (!in.Ok()) return 0;
    m_param0 = params[0];
    m_param1 = params[1];
    m_param2 = params[2];
    // The oldest records hold only the constants: their type is the class's and their text
    // the constructor's.
    if (m_version >= kFirstTypedVersion) {
        ReadThicknessEquationType(in, m_type);
        // The member is replaced only by a text that was read whole.
        CStr text;
        if (text.Read(in)) m_formulaText = text;
    }
    // The stored code may be valid yet belong to another class: a Harkins-Jura record read into a
    // Halsey object puts 13.99 in m_param0, but the type must end as Halsey. This call therefore
    // has to follow the reading of the code.
    SetEquationType();
    return in.Ok() ? 1 : 0;
}

// Order and widths must match ReadData. The version byte is already in the stream at this point,
// which puts the type code at offset 25 of the record.
uint16_t Equation::WriteData(COutStream& out) const {
    out.PutF64(m_param0);
    out.PutF64(m_param1);
    out.PutF64(m_param2);
    WriteThicknessEquationType(out, m_type);
    m_formulaText.Write(out);
    return 1;
}

HalseyEquation::HalseyEquation() : Equation(eHalsey, kTxtHalseyFormula) {}
HarkinsEquation::HarkinsEquation() : Equation(eHarkinsJura, kTxtHarkinsFormula) {}
CCarbonEquation::CCarbonEquation() : Equation(eCarbonBlack, kTxtCarbonFormula) {}
BroekhoffDeBoerEquation::BroekhoffDeBoerEquation()
    : Equation(eBroekhoffDeBoer, kTxtBroekhoffFormula) {}
KrukJaroniecSayariEquation::KrukJaroniecSayariEquation()
    : Equation(eKrukJaroniecSayari, kTxtKrukFormula) {}
UserDefinedEquation::UserDefinedEquation() : Equation(eReference, 0) {}

void HalseyEquation::AddParameterRows(COptionTableBuilder& table) const {
    AddEquationRows(table, kTxtHalseyHeading, *this,
                    {{kTxtConstantA, 0, 3}, {kTxtFactor, 1, 3}, {kTxtExponent, 2, 3}});
}

void HarkinsEquation::AddParameterRows(COptionTableBuilder& table) const {
    AddEquationRows(table, kTxtHarkinsHeading, *this,
                    {{kTxtConstantA, 0, 4}, {kTxtConstantB, 1, 4}, {kTxtExponent, 2, 3}});
}

void CCarbonEquation::AddParameterRows(COptionTableBuilder& table) const {
    // The constants are stored from the square term down but listed from the constant term up,
    // hence indexes 2, 1, 0. With 0.88, 6.45 and 2.98, a pressure of 0.5 gives 0.22 + 3.225 + 2.98
    // = 6.425.
    AddEquationRows(table, kTxtCarbonHeading, *this,
                    {{kTxtConstantTerm, 2, 3}, {kTxtLinearTerm, 1, 4}, {kTxtSquareTerm, 0, 4}});
}

void BroekhoffDeBoerEquation::AddParameterRows(COptionTableBuilder& table) const {
    AddEquationRows(table, kTxtBroekhoffHeading, *this,
                    {{kTxtConstantA, 0, 3}, {kTxtFactor, 1, 3}, {kTxtExponent, 2, 3}});
}

void KrukJaroniecSayariEquation::AddParameterRows(COptionTableBuilder& table) const {
    AddEquationRows(table, kTxtKrukHeading, *this,
                    {{kTxtConstantA, 0, 4}, {kTxtConstantB, 1, 3}, {kTxtExponent, 2, 3}});
}

void UserDefinedEquation::AddParameterRows(COptionTableBuilder& table) const {
    table.AddRowRes(kTxtUserDefinedHeading, CStr(u" "));
    std::vector<CMMPoint> points;
    GetPoints(points);
    int i = 0;
    for (const CMMPoint& p : points) {
        const CStr pressure = DPressureRel(p.m_x).FormatWithUnits(0);
        // Rows are numbered from 1, and the pressure is part of the label because a row has just
        // one value cell, taken by the thickness: "1: 0.100000000 " and the unit.
        const CStr label = CStr::FromUtf8(std::to_string(++i) + ": ") + pressure;
        table.AddRow(label, DThickness(p.m_y).FormatWithUnits(0));
    }
}

// ---- the user's table

void UserDefinedEquation::SetDefaults() {
    m_formulaText = CStr::CStrFromResource(kTxtUserDefinedFormula);
    CThicknessFunction::SetDefaults();
    // The point is made of the lower limits of both value ranges, so a new record starts with the
    // single point (0, 0).
    AppendPoint(DPressureRel::Formatter().GetMinimum(), DThickness::Formatter().GetMinimum());
}

uint32_t UserDefinedEquation::GetDataSize() const {
    // 3 is the version byte and the 2-byte count, and each point takes 18 bytes: three points give
    // 57 bytes plus the text. No constants or type code are stored for a table.
    return static_cast<uint32_t>(3 + 18 * GetPointCount()) + m_formulaText.GetStreamSize();
}

uint16_t UserDefinedEquation::ReadData(CInStream& in) {
    uint16_t n = 0;
    if (!in.Get(n)) return 0;
    // The count comes from the file: the points must be there before the table grows.
    if (!in.Has(static_cast<size_t>(n) * 18)) return 0;
    // Points are collected in local columns and installed together, so a failure up to that point
    // leaves the current table untouched.
    std::vector<double> pressures(n), thicknesses(n);
    for (uint16_t i = 0; i < n && in.Ok(); ++i) {
        CMMPoint point;
        point.ReadData(in);
        pressures[i] = point.m_x;
        thicknesses[i] = point.m_y;
    }
    if (!in.Ok()) return 0;
    SetTable(pressures, thicknesses);
    if (m_version < kNarrowFormulaVersion) {
        m_formulaText = CStr::CStrFromResource(kTxtUserDefinedFormula);
    } else if (m_version == kNarrowFormulaVersion) {
        CStr text;
        // The field takes 40 bytes whatever the text's length, and the text ends at its NUL.
        // "Silica ref" is read as those ten characters, the rest is skipped, and the stream stands
        // right after the field.
        ReadFixedAnsiText(in, kNarrowFormulaWidth, text);
        m_formulaText = text;
    } else {
        CStr text;
        text.Read(in);
        m_formulaText = text;
    }
    return in.Ok() ? 1 : 0;
}

uint16_t UserDefinedEquation::WriteData(COutStream& out) const {
    // Going through GetPoints makes the count and the points agree even if one column is longer
    // than the other.
    std::vector<CMMPoint> points;
    GetPoints(points);
    out.PutU16(static_cast<uint16_t>(points.size()));
    for (const CMMPoint& p : points)
        if (!p.WriteData(out)) return 0;
    m_formulaText.Write(out);
    return 1;
}

size_t UserDefinedEquation::GetPointCount() const {
    // The columns can be changed separately from outside, so only complete pairs count: three
    // pressures and two thicknesses make two points.
    return std::min(m_referencePressures.size(), m_referenceThicknesses.size());
}

bool UserDefinedEquation::IsPointIndex(int index) const {
    // An index equal to the count is outside. InsertPoint therefore cannot add at the end or start
    // an empty table; AppendPoint does that.
    return index >= 0 && static_cast<size_t>(index) < GetPointCount();
}

// The point goes last whatever its pressure; nothing is sorted here.
void UserDefinedEquation::AppendPoint(double p, double t) {
    // Keep the two columns the same length before growing them.
    m_referencePressures.resize(GetPointCount());
    // The first resize has already cut the pressures to the shorter length, so this count is the
    // same one, and both columns end up equal.
    m_referenceThicknesses.resize(GetPointCount());
    m_referencePressures.push_back(p);
    m_referenceThicknesses.push_back(t);
    UpdateInterpolation();
}

// The new point goes before the one at index, and later points move up by one.
void UserDefinedEquation::InsertPoint(double p, double t, int index) {
    if (!IsPointIndex(index)) return;
    m_referencePressures.insert(m_referencePressures.begin() + index, p);
    m_referenceThicknesses.insert(m_referenceThicknesses.begin() + index, t);
    UpdateInterpolation();
}

void UserDefinedEquation::DeletePoint(int index) {
    if (!IsPointIndex(index)) return;
    m_referencePressures.erase(m_referencePressures.begin() + index);
    m_referenceThicknesses.erase(m_referenceThicknesses.begin() + index);
    UpdateInterpolation();
}

void UserDefinedEquation::SetPointPressure(double p, int index) {
    if (!IsPointIndex(index)) return;
    m_referencePressures[static_cast<size_t>(index)] = p;
    UpdateInterpolation();
}

void UserDefinedEquation::SetPointThickness(double t, int index) {
    if (!IsPointIndex(index)) return;
    m_referenceThicknesses[static_cast<size_t>(index)] = t;
    UpdateInterpolation();
}

void UserDefinedEquation::ClearPoints() {
    m_referencePressures.clear();
    m_referenceThicknesses.clear();
    // With no points left the rebuild leaves the equation unusable until at least two are added.
    UpdateInterpolation();
}

// Appends to the caller's vector without clearing it, so pass an empty one to get just the table.
void UserDefinedEquation::GetPoints(std::vector<CMMPoint>& points) const {
    const size_t n = GetPointCount();
    for (size_t i = 0; i < n; ++i)
        points.emplace_back(m_referencePressures[i], m_referenceThicknesses[i]);
}

// ---- text renderings

std::wostream& operator<<(std::wostream& out, const HalseyEquation& e) {
    const CStr u = EquationRelativeUnit();
    // Precision counts significant digits, so 3.54678 prints as 3.55. The setting stays on the
    // stream afterwards, and std::ends puts a NUL at the end of the text that callers will find in
    // the string.
    out.precision(3);
    out << L"t = " << e.m_param1 << L" [ " << e.m_param0 << L" / ln(" << u << L") ] ^ "
        << e.m_param2 << std::ends;
    return out;
}

std::wostream& operator<<(std::wostream& out, const HarkinsEquation& e) {
    const CStr u = EquationRelativeUnit();
    // Four digits are needed for the first constant: with three, 13.99 would print as 14. The
    // exponent then goes back to three.
    out.precision(4);
    out << L"t = [ " << e.m_param0 << L" / ( " << e.m_param1 << L" - log(" << u << L") ) ] ^ ";
    out.precision(3);
    out << e.m_param2 << std::ends;
    return out;
}

std::wostream& operator<<(std::wostream& out, const CCarbonEquation& e) {
    const CStr u = EquationRelativeUnit();
    out.precision(4);
    out << L"t = " << e.m_param2 << L" + " << e.m_param1 << L" (" << u << L") + " << e.m_param0
        << L" (" << u << L")\u00B2" << std::ends;
    return out;
}

std::wostream& operator<<(std::wostream& out, const BroekhoffDeBoerEquation& e) {
    const CStr u = EquationRelativeUnit();
    out.precision(4);
    // The minus signs come from the constants themselves, stored as -16.11 and -0.1137, not from
    // the literal text.
    out << L"log(" << u << L") = " << e.m_param0 << L" / t\u00B2 + " << e.m_param1 << L" exp{ "
        << e.m_param2 << L" t }" << std::ends;
    return out;
}

std::wostream& operator<<(std::wostream& out, const KrukJaroniecSayariEquation& e) {
    const CStr u = EquationRelativeUnit();
    out.precision(4);
    out << L"t = [ " << e.m_param0 << L" / ( ";
    out.precision(5);
    out << e.m_param1 << L" - log(" << u << L") ) ] ^ ";
    out.precision(4);
    out << e.m_param2 << std::ends;
    return out;
}

std::wostream& operator<<(std::wostream& out, const UserDefinedEquation& e) {
    // Prints a fixed lead-in and the user's text; the points do not appear.
    out << CStr::CStrFromResource(kTxtUserDefinedRendering) << e.GetFormulaText() << std::ends;
    return out;
}

// ---- the chosen equation's code

bool ReadThicknessEquationType(CInStream& in, uint16_t& type) {
    uint16_t stored = 0;
    if (!in.Get(stored)) return false;
    // An out-of-range code still counts as a successful read: 6 read over a current 3 returns true
    // and leaves 3. Only a stream too short for the code returns false.
    if (stored <= kLastEquationType) type = stored;
    return true;
}

bool ReadThicknessEquationType(CInStream& in, int& type) {
    uint16_t code = static_cast<uint16_t>(type);
    const bool ok = ReadThicknessEquationType(in, code);
    // The second check covers an old value that is itself out of range. An old -1 becomes 65535 in
    // code, and if the stored code is refused too, type must stay -1 rather than become 65535.
    if (ok && code <= kLastEquationType) type = code;
    return ok;
}

void WriteThicknessEquationType(COutStream& out, int type) {
    // Written unchecked; the range is enforced on reading.
    out.PutU16(static_cast<uint16_t>(type));
}

// ---- reflected descriptions

namespace {

// M is the whole pointer-to-member type, so this also takes members that Equation inherits. The
// returned function expects a pointer to the Equation part of an object, not to the derived class.
template <typename M>
std::function<const void*(const void*)> EquationAt(M member) {
    return [member](const void* o) -> const void* {
        return &(static_cast<const Equation*>(o)->*member);
    };
}

CStr EquationNumber(double v) {
    return WriteNumber(v, SNumberFormat{0, 6, SNumberFormat::kSignificant});
}

// A column of the user's table, one value per point.
NMeta::DescribeFn DescribeEquationColumn() {
    return [](const NMeta::SMemberDesc& d, NMeta::STypeValue& node) -> NMeta::STypeValue& {
        if (!d.object) {
            NMeta::AddNullMember(d, node);
            return node;
        }
        const auto& values = *static_cast<const std::vector<double>*>(d.object);
        // The values become children of one column node, which joins the parent only once it is
        // filled.
        auto column = std::make_unique<NMeta::STypeValue>(CStr(), CStr(), d.getter);
        for (size_t i = 0; i < values.size(); ++i) {
            const CStr text = EquationNumber(values[i]);
            // The number's text is used for both leading arguments, and the third holds the
            // position counted from 1.
            column->m_first.push_back(std::make_unique<NMeta::STypeValue>(
                text, text, NMeta::TextFromLiteral(CStr::FromUtf8(std::to_string(i + 1)))));
        }
        node.m_first.push_back(std::move(column));
        return node;
    };
}

template <typename E>
void RegisterEquationClass(unsigned name) {
    // The class's description holds the equation's: the object is reached through its base.
    const auto base = [](const void* o) -> const void* {
        // The cast passes through E so that the compiler can adjust the address; taking the void
        // pointer straight for an Equation would be wrong if that base did not lie at the object's
        // start.
        return static_cast<const Equation*>(static_cast<const E*>(o));
    };
    NMeta::RegisterType(typeid(E), NMeta::MakeRecordDesc(
                                       {NMeta::SMemberInfo{NMeta::DescribeRecord(typeid(Equation)),
                                                           NMeta::TextFromId(name), base}},
                                       NMeta::TextFromId(name)));
}

}  // namespace

void RegisterThicknessEquationDescriptions() {
    // The constants are three separate members rather than an array, so this maps index 0 to 2 to
    // their addresses. The array description below is given length 3, which keeps i in range, and
    // the equation itself as its object.
    const auto param = [](const void* o, size_t i) -> const void* {
        const auto* e = static_cast<const Equation*>(o);
        const double* params[] = {&e->m_param0, &e->m_param1, &e->m_param2};
        return params[i];
    };
    // The order of these members is the order of the description's children: text, constants,
    // type, pressures, thicknesses. Code that picks children by position depends on it.
    NMeta::
        RegisterType(
            typeid(Equation),
            NMeta::MakeRecordDesc(
                {NMeta::SMemberInfo{NMeta::DescribeText(), NMeta::TextFromId(kTxtEquationFormula),
                                    [](const void* o) -> const void* {
                                        // The address is handed out, so FormulaText must go on
                                        // returning a reference to the stored text.
                                        return &static_cast<const Equation*>(o)->FormulaText();
                                    }},
                 NMeta::SMemberInfo{
                     NMeta::DescribeArray(3, NMeta::DescribePlain<double>(EquationNumber), param),
                     NMeta::TextFromId(kTxtEquationConstants),
                     [](const void* o) -> const void* { return o; }},
                 NMeta::SMemberInfo{NMeta::DescribePlain<int>(),
                                    NMeta::TextFromId(kTxtEquationType),
                                    EquationAt(&Equation::m_type)},
                 NMeta::
                     SMemberInfo{
                         DescribeEquationColumn(),
                         [] {
                             // This heading is joined from two resource texts, so a single text id
                             // cannot supply it.
                             return CStr::CStrFromResource(kTxtEquationRelative) + u" " +
                                    CStr::CStrFromResource(kTxtEquationPressure);
                         },
                         EquationAt(&Equation::m_referencePressures)},
                 NMeta::SMemberInfo{DescribeEquationColumn(), NMeta::TextFromId(kTxtTableThickness),
                                    EquationAt(&Equation::m_referenceThicknesses)}}));
    RegisterEquationClass<HalseyEquation>(kTxtHalseyName);
    RegisterEquationClass<HarkinsEquation>(kTxtHarkinsName);
    RegisterEquationClass<CCarbonEquation>(kTxtCarbonName);
    RegisterEquationClass<BroekhoffDeBoerEquation>(kTxtBroekhoffName);
    RegisterEquationClass<KrukJaroniecSayariEquation>(kTxtKrukName);
    RegisterEquationClass<UserDefinedEquation>(kTxtUserDefinedName);
}
