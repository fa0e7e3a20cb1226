/*
 * Turns a variable's type code into its stored form, display texts, value format and comparison
 * rule, and copies whole tables of variables. The public title getters call the virtual text
 * methods; for the gas-adsorption class these lead to Text, which gets a text id from TextId and
 * the units from the formatter that ValueFormatter picks. Codes 143 to 145 take their text from
 * the default sample document instead. The base class supplies the fallbacks: the default format,
 * empty texts and a comparison by type alone.
 */
#include "desktop/spc/spc_variable.h"

#include <QString>

#include "desktop/core/base_units.h"
#include "desktop/core/subset_options.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/reporttypes/shared/value_formats.h"
#include "desktop/reporttypes/surface_area/sa_values.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/value_formats.h"

namespace {

CUnitsTypeList One(const CUnitsType& type) {
    return CUnitsTypeList::CUnitsTypeListOf(type);
}

// Formatters are made on first use and live for the rest of the run.
const TFormatter<double>& Make(double minimum, double maximum, double def,
                               const SNumberFormat& display, const SNumberFormat& edit,
                               const CUnitsTypeList& units = CUnitsTypeList()) {
    // Each call allocates another formatter that is not freed, so callers keep the result in a
    // function-local static instead of calling this per value.
    return *new TFormatter<double>(minimum, maximum, def, display, edit, units);
}

// The average pore size of the BJH and Dollimore-Heal variables: in the user's length unit of
// the user's pore dimension, three decimals.
const TFormatter<double>& PoreSizeFormat() {
    static const auto& f =
        Make(1.0, 99999.999, 1.0, FixedFormat(9, 3), FixedFormat(0, 3),
             CUnitsTypeList::Combine(SmallLength_T::Instance(), BJHPoreDim_T::Instance()));
    return f;
}
// The formatters of the equilibration interval and of the two evacuation rates, as the
// conditions and the collected data show them; their value classes belong to those libraries.
const TFormatter<double>& EquilibrationIntervalFormat() {
    static const auto& f =
        Make(1, 10000, 5, FixedFormat(5, 0), FixedFormat(5, 0), One(Time_Seconds_T::Instance()));
    return f;
}
const TFormatter<double>& EvacRateMinFormat() {
    static const auto& f =
        Make(1, 50, 5, FixedFormat(5, 1), FixedFormat(0, 1), One(GasPressureRateMin_T::Instance()));
    return f;
}
// Same range, default and decimals as the formatter above; only the units type differs.
const TFormatter<double>& EvacRateFormat() {
    static const auto& f =
        Make(1, 50, 5, FixedFormat(5, 1), FixedFormat(0, 1), One(GasPressureRate_T::Instance()));
    return f;
}

// Texts of codes 143 to 156 that do not follow the id rule: column, name, curve, axis.
struct SListedTexts {
    int16_t code;
    unsigned ids[4];
};
// The ids stand in the order of ESPCTextKind, because TextId uses the kind as index: code 146 with
// Name gives 7823. Codes 143 to 145 have no row, since Text answers them with prompts.
constexpr SListedTexts kListedTexts[] = {
    {146, {8158, 7823, 8156, 8157}}, {147, {8070, 8076, 8082, 8088}},
    {148, {8071, 8077, 8083, 8089}}, {149, {8072, 8078, 8084, 8090}},
    {150, {8073, 8079, 8085, 8091}}, {151, {8074, 8080, 8086, 8092}},
    {152, {8075, 8081, 8087, 8093}}, {153, {8094, 8095, 8096, 8097}},
    {154, {8098, 8099, 8100, 8101}}, {155, {8102, 8103, 8104, 8105}},
    {156, {8106, 8107, 8108, 8109}},
};

// Under option 7180 the two free spaces are named after the free-space model.
constexpr unsigned kColdFreeSpaceOptionTexts[4] = {7812, 7806, 7808, 7810};
// Indexed by kind like the array above: the axis title, kind 3, takes 7809.
constexpr unsigned kWarmFreeSpaceOptionTexts[4] = {7811, 7805, 7807, 7809};

// Codes whose text format takes the pore dimension word ahead of the units. The set is not the
// same as the codes using PoreSizeFormat: 153 and 154 take the word but are formatted as DLength.
bool IsPoreWordCode(int16_t code) {
    return code == 125 || code == 126 || (code >= 151 && code <= 154);
}

bool FreeSpaceOptionOn() {
    // The option is looked up on every call, so the texts follow the current options; with no
    // options object it counts as off.
    CSubsetOptionsPtr options = GetCurrentSubsetOptions();
    return options && options->IsEnabled(kOptionFreeSpaceTexts);
}

}  // namespace

// The fallback format: the base class uses it for its values, and ValueFormatter for codes it does
// not know.
const TFormatter<double>& SPCDefaultFormat() {
    static const auto& f = Make(0, 0, 0, FixedFormat(5, 1), FixedFormat(5, 1));
    return f;
}
const TFormatter<double>& SPCAreaFormat() {
    static const auto& f = Make(0.000001, 9999.999999, 1, FixedFormat(11, 6), FixedFormat(0, 6),
                                One(SurfaceArea_T::Instance()));
    return f;
}
const TFormatter<double>& SPCUserParameterFormat() {
    static const auto& f = Make(0, 10, 0, FixedFormat(10, 3), FixedFormat(10, 3));
    return f;
}
const TFormatter<double>& SPCConstantFormat() {
    // No units type is passed, so Text has no unit to show for codes 119 and 122 and removes the
    // brackets.
    static const auto& f = Make(1, 900, 760, FixedFormat(10, 6), FixedFormat(10, 6));
    return f;
}
const TFormatter<double>& SPCCorrelationFormat() {
    static const auto& f = Make(0, 9.9999999, 0, FixedFormat(9, 7), FixedFormat(9, 7));
    return f;
}
const TFormatter<double>& SPCVolumeFormat() {
    static const auto& f =
        Make(0, 10, 0, FixedFormat(10, 4), FixedFormat(10, 4), One(Volume_T::Instance()));
    return f;
}

// NOLINTBEGIN(bugprone-macro-parentheses)
#define QVX_SPC_VALUE_CLASS(Name, makeFormatter)                         \
    const TFormatter<double>& Name::Formatter() {                        \
        static const TFormatter<double>& formatter = Make makeFormatter; \
        return formatter;                                                \
    }                                                                    \
    Name::Name() : TFormattedNumeric<double>(Formatter()) {}
// NOLINTEND(bugprone-macro-parentheses)

QVX_SPC_VALUE_CLASS(DNSigma, (0, 9, 3, FixedFormat(3, 1), FixedFormat(0, 1)))
QVX_SPC_VALUE_CLASS(DGeneric, (-10000, 10000, 0, FixedFormat(11, 4), FixedFormat(0, 4)))

// ---- the variable ----

void CBaseSPCVariable::SetDefaults() {
    type = 0;
    param1 = 0;
    param2 = 0;
}

uint16_t CBaseSPCVariable::ReadData(CInStream& in) {
    // 18 bytes are one 16-bit code and two doubles, 2 + 8 + 8. Checking them up front leaves the
    // variable untouched when the stream is too short.
    if (!in.Has(kStoredSize)) return 0;
    in.Get(type);
    in.Get(param1);
    in.Get(param2);
    return in.Ok() ? 1 : 0;
}

uint16_t CBaseSPCVariable::WriteData(COutStream& out) const {
    // The order must stay that of ReadData, and the total must stay kStoredSize, which GetDataSize
    // reports.
    out.PutI16(type);
    out.PutF64(param1);
    out.PutF64(param2);
    return 1;
}

std::unique_ptr<CBaseSPCVariable> CBaseSPCVariable::Clone() const {
    return std::make_unique<CBaseSPCVariable>(type, param1, param2);
}

TFormattedNumeric<double> CBaseSPCVariable::GetValueType() const {
    TFormattedNumeric<double> value(SPCDefaultFormat());
    value.SetValue(0);
    return value;
}

bool CBaseSPCVariable::IsKnownType(int16_t) const {
    return true;
}

int CBaseSPCVariable::GetParameterUse(uint16_t& flags) const {
    // Returning 0 leaves the decision to the caller; Matches then compares no parameters.
    flags = 0;
    return 0;
}

namespace {
CStr OrNoVariable(const CStr& text, int16_t type) {
    // Only type 0 gets the replacement text; an unknown nonzero code keeps its empty text.
    return text.IsEmpty() && type == 0 ? CStr::CStrFromResource(kTextNoVariable) : text;
}
}  // namespace

void CBaseSPCVariable::GetColumnTitle(CStr& out) const {
    out = OrNoVariable(GetColumnTitleText(), type);
}
void CBaseSPCVariable::GetName(CStr& out) const {
    out = OrNoVariable(GetNameText(), type);
}
void CBaseSPCVariable::GetCurveTitle(CStr& out) const {
    out = OrNoVariable(GetCurveTitleText(), type);
}
void CBaseSPCVariable::GetAxisTitle(CStr& out) const {
    out = OrNoVariable(GetAxisTitleText(), type);
}

// The left-hand variable's class decides how strict the test is. A known gas-adsorption code also
// needs both parameters equal, without tolerance: code 119 with parameters 1 and 0 does not match
// 119 with 1 and 0.5. A base variable matches on type alone.
bool CBaseSPCVariable::Matches(const CBaseSPCVariable& other) const {
    if (type != other.type) return false;
    uint16_t flags = 0;
    if (GetParameterUse(flags) != -1) {
        // The per-type table has one entry, the no-variable type, and it uses no parameters.
        flags = 0;
    }
    if ((flags & 1) != 0 && (param1 != other.param1 || param2 != other.param2)) return false;
    return true;
}

void CBaseSPCVariable::MakeValue(TFormattedNumeric<double>& out, double value) const {
    // The typed value is assigned first, as assigning it afterwards would replace the number just
    // set.
    out = GetValueType();
    out.SetValue(value);
}

// ---- the gas-adsorption variable ----

std::unique_ptr<CBaseSPCVariable> CGasLibSPCVariable::Clone() const {
    // Keeps the derived class; a plain base copy would lose the texts, the formats and the
    // parameter comparison.
    return std::make_unique<CGasLibSPCVariable>(type, param1, param2);
}

bool CGasLibSPCVariable::IsKnownType(int16_t code) const {
    // Both ends are included, so 100 and 156 are known, while 0, the no-variable code, is not and
    // takes the base class paths.
    return code >= kSPCFirstCode && code <= kSPCLastCode;
}

int CGasLibSPCVariable::GetParameterUse(uint16_t& flags) const {
    if (!IsKnownType(type)) {
        flags = 0;
        return 0;
    }
    // Bit 0 tells Matches to compare both parameters, and -1 tells it to use these flags as they
    // are.
    flags = 1;
    return -1;
}

TFormattedNumeric<double> CGasLibSPCVariable::GetValueType() const {
    if (!IsKnownType(type)) return CBaseSPCVariable::GetValueType();
    return TFormattedNumeric<double>(ValueFormatter(type));
}

const TFormatter<double>& CGasLibSPCVariable::ValueFormatter(int16_t code) {
    // Every code from 100 to 156 has a case, so the default serves unknown codes only. A code
    // added at the end needs a case here and a higher kSPCLastCode, or IsKnownType rejects it.
    switch (code) {
        case 100:
            return DSampleMass::Formatter();
        case 101:
        case 134:
        case 135:
            return DFreespaceVolume::Formatter();
        case 102:
            return EquilibrationIntervalFormat();
        case 103:
            return EvacRateFormat();
        case 104:
            return EvacRateMinFormat();
        case 105:
            return DBathTemp::Formatter();
        case 106:
            return DPressureAbs::Formatter();
        case 107:
        case 108:
        case 109:
        case 110:
        case 111:
        case 112:
        case 113:
        case 131:
        case 136:
        case 137:
        case 147:
        case 148:
            return DSurfaceArea::Formatter();
        case 114:
        case 115:
        case 116:
        case 117:
        case 118:
        case 128:
        case 141:
        case 149:
        case 150:
            return DPoreVolume::Formatter();
        case 119:
        case 122:
            return SPCConstantFormat();
        case 120:
        case 123:
        case 130:
            return DMonolayerCapacity::Formatter();
        case 121:
        case 124:
            return SPCCorrelationFormat();
        case 125:
        case 126:
        case 151:
        case 152:
            return PoreSizeFormat();
        case 127:
        case 129:
            return SPCAreaFormat();
        case 132:
            return SPCVolumeFormat();
        case 133:
        case 142:
        case 153:
        case 154:
            return DLength::Formatter();
        case 138:
        case 140:
        case 155:
            return DDFTSurfaceArea::Formatter();
        case 139:
        case 156:
            return DDFTPoreVolume::Formatter();
        case 143:
        case 144:
        case 145:
            return SPCUserParameterFormat();
        case 146:
            return DNanoparticleSize::Formatter();
        default:
            return SPCDefaultFormat();
    }
}

unsigned CGasLibSPCVariable::TextId(int16_t code, ESPCTextKind kind) {
    const auto k = static_cast<size_t>(kind);
    if (code < kSPCFirstCode || code > kSPCLastCode) return 0;
    // The option texts must be tested before the base rule, which would otherwise answer 134 and
    // 135 itself. Code 101 keeps its regular texts either way.
    if (code == kSPCColdFreeSpace2 && FreeSpaceOptionOn()) return kColdFreeSpaceOptionTexts[k];
    if (code == kSPCWarmFreeSpace && FreeSpaceOptionOn()) return kWarmFreeSpaceOptionTexts[k];
    // The bases lie 43 apart, exactly the number of codes from 100 to 142, so the four id blocks
    // do not overlap: columns take 7630 to 7672 and names start at 7673. Code 143 would give
    // column id 7673, already the name of code 100, hence the separate table for later codes.
    if (code <= 142) {
        static constexpr unsigned kBases[4] = {kTextColumnBase, kTextNameBase, kTextCurveBase,
                                               kTextAxisBase};
        return kBases[k] + static_cast<unsigned>(code);
    }
    for (const SListedTexts& t : kListedTexts)
        if (t.code == code) return t.ids[k];
    return 0;  // the user parameters: their prompts
}

CStr CGasLibSPCVariable::Text(ESPCTextKind kind) const {
    // The empty text lets OrNoVariable put in the no-variable text when the type is 0.
    if (!IsKnownType(type)) return CStr();
    // Must come before TextId, which has no id for these codes. Code 144 reads parameter 1, and
    // all four kinds show the same prompt.
    if (type >= kSPCUserParameter1 && type <= kSPCUserParameter3)
        return GetSPCUserParameter(type - kSPCUserParameter1).prompt;
    const unsigned id = TextId(type, kind);
    const CStr units = GetValueType().GetUnitsText();
    CStr text;
    if (IsPoreWordCode(type)) {
        // The arguments fill the format in order, first the lower-case word and then the units;
        // the other texts take the units alone.
        CStr word = CBaseUnits::Instance().GetUnitsText(One(BJHPoreDim_T::Instance()), true);
        word.MakeLower();
        text = CStr(LoadFormat(id) % word.ToWide() % units.ToWide());
    } else {
        text = CStr(LoadFormat(id) % units.ToWide());
    }
    // A quantity without a unit (a constant, a ratio) names none: no empty brackets.
    if (units.ToQString().trimmed().isEmpty()) {
        // The form with the leading space goes first: "Ratio () A" becomes "Ratio A", while
        // removing the bare brackets first would leave two spaces.
        QString q = text.ToQString();
        q.replace(QStringLiteral(" ()"), QString()).replace(QStringLiteral("()"), QString());
        text = CStr::FromQString(q.trimmed());
    }
    return text;
}

SSPCUserParameter GetSPCUserParameter(int n) {
    SSPCUserParameter result;
    // The struct starts as switched off; clearing that here means a missing sample, a missing
    // information part or an index out of range gives an empty prompt that is not marked off.
    result.off = false;
    CFileSubsystem* files = GetFileSubsystem();
    // A default document of another kind makes the cast null and ends in the same empty result.
    auto* sample = files ? dynamic_cast<CGasAdsSample*>(files->GetDefaultDocument(0)) : nullptr;
    auto* info =
        sample ? dynamic_cast<CGasAdsSmpInfo*>(sample->GetPart(kSubsetSampleInformation)) : nullptr;
    if (!info || n < 0 || n >= static_cast<int>(CUserParameterList::kCount)) return result;
    // The range test above has to precede this cast, since a negative n would wrap to a large
    // index.
    const CUserParameter& p = info->UserParameters[static_cast<uint16_t>(n)];
    result.prompt = p.Prompt;
    result.off = p.Unused != 0;
    return result;
}

// ---- the tables ----

CSPCVarTable::CSPCVarTable(const CSPCVarTable& other) : TDynamicPtrTable(other.m_owns) {
    // The base table cannot be copied, so it is built with the flag alone and the slots are filled
    // here. Empty slots stay null, which keeps the indexes of the other entries.
    m_items.resize(other.m_items.size(), nullptr);
    for (size_t i = 0; i < other.m_items.size(); ++i) {
        CBaseSPCVariable* v = other.m_items[i];
        // A borrowing copy shares the pointers, so the elements must outlive it as well as the
        // source.
        if (!m_owns)
            m_items[i] = v;
        else if (v)
            m_items[i] = new CBaseSPCVariable(v->type, v->param1, v->param2);
    }
}

std::unique_ptr<CSPCVarTable> CSPCVarTable::Clone() const {
    // Goes through the copy constructor, so the ownership flag carries over and a borrowing table
    // gives a borrowing clone.
    return std::make_unique<CSPCVarTable>(*this);
}

std::unique_ptr<CSPCVarTable> CGasLibSPCVarTable::Clone() const {
    auto copy = std::make_unique<CGasLibSPCVarTable>();
    // Cloning through each element's virtual Clone keeps its class, which the copy constructor
    // would reduce to the base. Empty slots are appended as null so that list indexes still point
    // to the same entries.
    for (const CBaseSPCVariable* v : m_items) copy->Append(v ? v->Clone().release() : nullptr);
    return copy;
}
