/*
 * Reads, writes and resets the option records of a DFT report and lets the program show their
 * members by name. Each ReadData pulls its bytes into locals, checks the stream and only then
 * touches the members, so a stream that ends early leaves the record as it was. WriteData puts the
 * current layout, so its field order, ReadData and GetDataSize have to change together. The later
 * part registers, once per type, a list of members, each with a name and a function that turns it
 * into text; the record constructors trigger this registration.
 */
#include "desktop/reporttypes/isotherm/dft_records.h"

#include <cmath>

#include "desktop/records/meta.h"

namespace {

// Options store the index of the value in use, so moving an entry would change what saved reports
// mean. Entries 0 to 13 ascend from 0 to 10; the last one, 0.2, stands outside that order because
// it is only the starting value of the user entry.
constexpr std::array<double, CDFTRegularization::kCount> kDefaultSmoothing = {
    0,      0.00001, 0.0000316, 0.0001, 0.000316, 0.001, 0.00316, 0.01,
    0.0316, 0.1,     0.316,     1.0,    3.16,     10.0,  0.2};

constexpr unsigned kTxtSmoothingValue = 3346;
constexpr unsigned kTxtCategoryPorosity = 3340;
constexpr unsigned kTxtCategoryEnergy = 3341;
constexpr unsigned kTxtTypeClassical = 3342;
constexpr unsigned kTxtTypeDft = 3343;
constexpr unsigned kTxtGeometrySlit = 3344;
constexpr unsigned kTxtGeometryCylinder = 3345;

void WriteText(COutStream& out, const std::string& s) {
    dft::Utf8(s).Write(out);
}

// The text is set even when the read fails, so a caller has to test the result or the stream
// before it uses the string.
bool ReadText(CInStream& in, std::string& s) {
    CStr t;
    const bool ok = t.Read(in);
    s = t.ToUtf8();
    return ok;
}

// Reads a text field of fixed width in the ANSI code page and hands it on as UTF-8, the form in
// which the model identity keeps its strings.
bool ReadNarrow(CInStream& in, size_t width, std::string& s) {
    CStr t;
    const bool ok = ReadFixedAnsiText(in, width, t);
    s = t.ToUtf8();
    return ok;
}

}  // namespace

namespace dft {

CStr Utf8(const std::string& s) {
    return CStr::FromUtf8(s);
}

// The arguments fill the placeholders in the order of the vector, so a caller must list them in
// the order in which the text of the language table expects them.
CStr FormatText(unsigned id, const std::vector<CStr>& args) {
    CWideFormat f = LoadFormat(id);
    for (const CStr& a : args) f % a.ToWide();
    return CStr(f);
}

CStr Number(const char16_t* format, double v) {
    CWideFormat f = MakeFormat(format);
    f % v;
    return CStr(f);
}

}  // namespace dft

using dft::Utf8;

// Matching goes by the five-decimal text, not by the number, and the first match wins. For example
// 0.00003 picks entry 2, since 0.0000316 also shows as "0.00003". A value of -0.5 shows as
// "-0.50000", matches nothing and becomes 0.5 in entry 14.
CDFTRegularization::CDFTRegularization(double value) {
    RegisterDescription();
    // The defaults must be in place before the search, because the loop compares with them. The
    // user entry takes part with its default, so 0.2 selects entry 14 through the loop.
    SetDefaults();
    const CStr wanted = EditText(value);
    for (size_t i = 0; i < kCount; ++i)
        if (EditText(values[i]) == wanted) {
            chosen = static_cast<uint16_t>(i);
            return;
        }
    chosen = kUserIndex;
    values[kUserIndex] = std::fabs(value);
}

// Selects entry 0, which means a smoothing value of 0, and switches the yes/no option on. Reading
// a version 1 record relies on this to fill the fourteen fixed entries.
void CDFTRegularization::SetDefaults() {
    values = kDefaultSmoothing;
    chosen = 0;
    flag = 1;
}

const TFormatter<double>& CDFTRegularization::DRegParam::Formatter() {
    // The formatter is made on first use and is never deleted, so the reference stays valid for
    // objects that are destroyed late in the program's shutdown.
    static const TFormatter<double>* formatter =
        new TFormatter<double>(0.0, kMaxValue, 0.0, FixedFormat(8, 5), FixedFormat(8, 5));
    return *formatter;
}
CDFTRegularization::DRegParam::DRegParam() : TFormattedNumeric<double>(Formatter()) {}

// The constructor compares values through this text, so a change of the number of decimals also
// changes which fixed entry a given value selects.
CStr CDFTRegularization::EditText(double value) {
    CWideFormat f = MakeFormat(u"%.5f");
    f % value;
    return CStr(f);
}

CStr CDFTRegularization::GetSelectedText() const {
    // The chosen index is a public member that other code can set, hence the test here, although
    // ReadData itself keeps it below kCount.
    if (chosen >= kCount) return CStr();
    CWideFormat f = LoadFormat(kTxtSmoothingValue);
    f % EditText(GetSelectedValue()).ToWide();
    return CStr(f);
}

// Three layouts exist. Version 1 holds an index and five values, version 2 an index and fifteen
// values, and version 3 adds the flag at the end.
uint16_t CDFTRegularization::ReadData(CInStream& in) {
    const uint8_t version = GetVersionByte();
    uint16_t index = in.GetU16();
    // An index past the table falls back to entry 0 before it is used anywhere, in the old layouts
    // as well.
    if (index >= kCount) index = 0;
    if (version == 1) {
        std::array<double, 5> old{};
        for (double& v : old) v = in.GetF64();
        // An old index can be valid for fifteen entries and still lie past the five that were
        // read. Index 3 takes the fourth old value, while index 7 finds none and gives 0.
        if (!in.Ok()) return 0;
        // The old choice survives as the user's value.
        const double v = index < old.size() ? old[index] : 0;
        // The defaults come first because they overwrite the values, the choice and the flag; the
        // three assignments below then put the old choice on top of them.
        SetDefaults();
        values[kUserIndex] = v;
        chosen = kUserIndex;
        flag = 0;
        return 1;
    }
    std::array<double, kCount> read{};
    for (double& v : read) v = in.GetF64();
    // Version 2 ends after the values, so reading a flag there would eat two bytes of the record
    // that follows. Such a record gets flag 0, not the default 1.
    const uint16_t f = version > 2 ? in.GetU16() : uint16_t{0};
    if (!in.Ok()) return 0;
    // A damaged value cannot be a smoothing value: keep the default of its entry.
    for (size_t i = 0; i < kCount; ++i)
        values[i] = std::isfinite(read[i]) && read[i] >= 0 && read[i] <= kMaxValue
                        ? read[i]
                        : kDefaultSmoothing[i];
    chosen = index;
    flag = f;
    return 1;
}

// Puts 2 + 15 * 8 + 2 = 124 bytes, one fewer than GetDataSize reports.
uint16_t CDFTRegularization::WriteData(COutStream& out) const {
    out.PutU16(chosen);
    for (double v : values) out.PutF64(v);
    out.PutU16(flag);
    return 1;
}

// The copy goes base by base: the container part, the identity through Assign, then the kind,
// which Assign leaves out. The copy constructor is defaulted and takes new members by itself, but
// a member added to this class has to be added here by hand.
CDFTModelSpec& CDFTModelSpec::operator=(const CDFTModelSpec& other) {
    if (this != &other) {
        CDataContainer::operator=(other);
        Assign(other);
        kind = other.kind;
    }
    return *this;
}

// Takes the plain header type, so the header of a model list entry can be passed directly. A
// caller that needs the kind too must set it afterwards, as CDFTPoreSizeReportType::TakeMethodPlan
// does. A field added to the header must be copied here or assignment loses it.
void CDFTModelSpec::Assign(const qvx::SDFTModelHeader& o) {
    category = o.category;
    modelType = o.modelType;
    geometry = o.geometry;
    bathTemperatureK = o.bathTemperatureK;
    gas = o.gas;
    identifier = o.identifier;
    type = o.type;
    description = o.description;
    path = o.path;
    readOk = o.readOk;
}

// The category goes back to 0, which is porosity. A report on surface energy therefore has to set
// its own category after this call, as CDFTReportType::SetDefaults does.
void CDFTModelSpec::SetDefaults() {
    // The file path is not part of the identity: it stays.
    category = modelType = geometry = 0;
    bathTemperatureK = 0;
    kind = 0;
    readOk = false;
    gas.clear();
    identifier.clear();
    type.clear();
    description.clear();
}

// The fixed 15 covers three 16-bit numbers and one double, 3 * 2 + 8 = 14 bytes, and one byte
// more. The four texts add their stream sizes, so the result changes with their content.
uint32_t CDFTModelSpec::GetDataSize() const {
    return 15 + Utf8(gas).GetStreamSize() + Utf8(identifier).GetStreamSize() +
           Utf8(type).GetStreamSize() + Utf8(description).GetStreamSize();
}

// The path, the kind and the valid flag are not in the stream and keep their values. The path of
// the model file is found later by looking up the identity in the model list.
uint16_t CDFTModelSpec::ReadData(CInStream& in) {
    const uint8_t version = GetVersionByte();
    const uint16_t c = in.GetU16();
    const uint16_t t = in.GetU16();
    const uint16_t g = in.GetU16();
    const double temperature = in.GetF64();
    std::string texts[4];
    if (version <= 1) {
        // Version 1 stored the texts in fixed fields of 4, 40, 40 and 128, in the same order as
        // the later free-length texts.
        const size_t widths[4] = {4, 40, 40, 128};
        // The single results can be ignored because the stream is tested once after the last text,
        // before a member is changed.
        for (size_t i = 0; i < 4; ++i) ReadNarrow(in, widths[i], texts[i]);
    } else {
        for (std::string& s : texts) ReadText(in, s);
    }
    if (!in.Ok()) return 0;
    category = c;
    modelType = t;
    geometry = g;
    // A temperature that is not a finite number becomes 0, while the rest of the record is still
    // accepted.
    bathTemperatureK = std::isfinite(temperature) ? temperature : 0;
    gas = texts[0];
    identifier = texts[1];
    type = texts[2];
    description = texts[3];
    return 1;
}

// Writes the layout of version 2. The texts must keep the order gas, identifier, type,
// description, since ReadData assigns them by position.
uint16_t CDFTModelSpec::WriteData(COutStream& out) const {
    out.PutU16(static_cast<uint16_t>(category));
    out.PutU16(static_cast<uint16_t>(modelType));
    out.PutU16(static_cast<uint16_t>(geometry));
    out.PutF64(bathTemperatureK);
    WriteText(out, gas);
    WriteText(out, identifier);
    WriteText(out, type);
    WriteText(out, description);
    return 1;
}

// Here a number other than 0 counts as surface energy. The static overload that takes a number
// differs: it has the text of none for values other than 0 and 1.
CStr CDFTModelSpec::GetCategoryText() const {
    return CStr::CStrFromResource(category == 0 ? kTxtCategoryPorosity : kTxtCategoryEnergy);
}

// Type 0 is DFT and any other number is classical, so the order of the two text numbers in the
// test is the reverse of their order in the table above.
CStr CDFTModelSpec::GetTypeText() const {
    return CStr::CStrFromResource(modelType == 0 ? kTxtTypeDft : kTxtTypeClassical);
}

CStr CDFTModelSpec::GetGeometryText() const {
    return CStr::CStrFromResource(geometry == 0 ? kTxtGeometrySlit : kTxtGeometryCylinder);
}

void CDFTAxisRange::SetDefaults() {
    automatic = 1;
    minimum = 0;
    maximum = 1;
    scaleKind = 0;
}

// Version 1 has no scale field, so the scale becomes 0, which the description shows as linear. A
// limit that is not finite falls back to its own default, 0 or 1, without touching the other.
uint16_t CDFTAxisRange::ReadData(CInStream& in) {
    const int16_t a = in.GetI16();
    const double lo = in.GetF64();
    const double hi = in.GetF64();
    const int16_t s = GetVersionByte() >= 2 ? in.GetI16() : int16_t{0};
    if (!in.Ok()) return 0;
    automatic = a;
    minimum = std::isfinite(lo) ? lo : 0;
    maximum = std::isfinite(hi) ? hi : 1;
    scaleKind = s;
    return 1;
}

uint16_t CDFTAxisRange::WriteData(COutStream& out) const {
    out.PutI16(automatic);
    out.PutF64(minimum);
    out.PutF64(maximum);
    out.PutI16(scaleKind);
    return 1;
}

// The six numbers are taken as stored. The description shows a number past the last column name
// with the text of none.
uint16_t CPoreColumns::ReadData(CInStream& in) {
    std::array<uint16_t, 6> read{};
    for (uint16_t& c : read) c = in.GetU16();
    if (!in.Ok()) return 0;
    columns = read;
    return 1;
}

uint16_t CPoreColumns::WriteData(COutStream& out) const {
    for (uint16_t c : columns) out.PutU16(c);
    return 1;
}

// A wrong index or a negative column number is ignored without a sign to the caller, and the old
// choice stays.
void CPoreColumns::SetColumn(int index, int value) {
    if (index < 0 || index > 5 || value < 0) return;
    columns[static_cast<size_t>(index)] = static_cast<uint16_t>(value);
}

// An index outside 0 to 5 reads as 0, the same number as "no column", so callers need no range
// test of their own.
uint16_t CPoreColumns::GetColumn(int index) const {
    return index < 0 || index > 5 ? uint16_t{0} : columns[static_cast<size_t>(index)];
}

// ---- reflected descriptions

namespace {

using namespace NMeta;

enum EDftMetaText : unsigned {
    kTxtMetaNone = 3433,
    kTxtMetaIdentifier = 3464,
    kTxtMetaType = 3465,
    kTxtMetaAdsorptive = 3469,
    kTxtMetaValues = 3475,
    kTxtMetaTemperature = 3509,
    kTxtMetaDescription = 3531,
    kTxtMetaFlag = 3555,
    kTxtMetaUserValue = 3615,
    kTxtMetaSmoothing = 3616,
    kTxtMetaCategory = 3617,
    kTxtMetaGeometry = 3618,
    kTxtMetaBath = 3619,
    kTxtMetaMethodDft = 3620,
    kTxtMetaMethodClassical = 3621,
    kTxtMetaPorosity = 3622,
    kTxtMetaSlit = 3623,
    kTxtMetaCylinder = 3624,
    kTxtMetaEnergy = 3627,
    kTxtMetaColumns = 3589,
    // The axis range's names have numbers of their own: the viewer's axis options name theirs
    // with numbers that the program's table gives other texts.
    kTxtMetaLinear = 3571,
    kTxtMetaAutomatic = 3680,
    kTxtMetaMinimum = 3681,
    kTxtMetaMaximum = 3682,
    kTxtMetaScale = 3683,
    kTxtMetaLog = 3684,
    kTxtMetaYes = 1480,
    kTxtMetaNo = 1481,
};

// Used for numbers that come from stored data and may be unknown: 0 and 1 have a text each, and 2
// or -1 gives the text of none.
CStr DftChoiceText(int value, unsigned zero, unsigned one) {
    return CStr::CStrFromResource(value == 0 ? zero : value == 1 ? one : kTxtMetaNone);
}

// A member of a DFT record reached from the record itself (the model identity's members lie in
// a base that is not at the record's start).
template <typename R, typename Get>
SMemberInfo DftMember(DescribeFn describe, TextGetter name, Get get) {
    // The cast back from the untyped pointer is valid only for the address of an R object itself.
    // The getter then reaches the member through R, so the compiler adds the offset of the base.
    return SMemberInfo{std::move(describe), std::move(name), [get](const void* o) -> const void* {
                           return get(*static_cast<const R*>(o));
                       }};
}

// An integer member shown through a text function, its number kept as the raw value.
DescribeFn DescribeDftChoice(const std::function<CStr(int)>& text) {
    // The text function is captured by value, because the returned description stays registered
    // long after the temporary passed in here has gone.
    return [text](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        // The untyped pointer is read as an int, so this description fits int members only. The
        // 16-bit members of the other records have lambdas of their own for that reason.
        const int v = *static_cast<const int*>(d.object);
        node.m_first.push_back(
            std::make_unique<STypeValue>(CStr::FromUtf8(std::to_string(v)), text(v), d.getter));
        return node;
    };
}

// A UTF-8 text member shown in double quotes.
DescribeFn DescribeDftText() {
    return [](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        // The raw value keeps the text without quotes, and only the shown form gets them.
        const CStr text = dft::Utf8(*static_cast<const std::string*>(d.object));
        node.m_first.push_back(
            std::make_unique<STypeValue>(text, CStr(u"\"") + text + CStr(u"\""), d.getter));
        return node;
    };
}

// Raw value and shown text are the same here, with at most six significant digits from "%g".
DescribeFn DescribeDftNumber() {
    return [](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        const CStr text = dft::Number(u"%g", *static_cast<const double*>(d.object));
        node.m_first.push_back(std::make_unique<STypeValue>(text, text, d.getter));
        return node;
    };
}

// A smoothing value in its edit form (fixed, five decimals).
DescribeFn DescribeDftSmoothing() {
    return [](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        const CStr text = CDFTRegularization::EditText(*static_cast<const double*>(d.object));
        node.m_first.push_back(std::make_unique<STypeValue>(text, text, d.getter));
        return node;
    };
}

}  // namespace

// Serves the reflected description, where an unknown stored number has to be visible as none.
CStr CDFTModelSpec::GetCategoryText(int category) {
    return DftChoiceText(category, kTxtMetaPorosity, kTxtMetaEnergy);
}

CStr CDFTModelSpec::GetMethodText(int modelType) {
    return DftChoiceText(modelType, kTxtMetaMethodDft, kTxtMetaMethodClassical);
}

CStr CDFTModelSpec::GetGeometryText(int geometry) {
    return DftChoiceText(geometry, kTxtMetaSlit, kTxtMetaCylinder);
}

// Entries 0 to 13 show their number, 14 shows the name of the user entry, and anything else, such
// as 15 or -1, shows none.
CStr CDFTRegularization::GetIndexText(int index) {
    if (index >= 0 && index < static_cast<int>(kUserIndex))
        return CStr::FromUtf8(std::to_string(index));
    return CStr::CStrFromResource(index == kUserIndex ? kTxtMetaUserValue : kTxtMetaNone);
}

void CDFTModelSpec::RegisterDescription() {
    // A function-local static is initialised exactly once, even with several threads in a
    // constructor at the same time, so later calls cost only a check.
    static const bool registered = [] {
        using M = CDFTModelSpec;
        return RegisterType(
            typeid(M),
            MakeRecordDesc({
                DftMember<M>(DescribeDftChoice([](int v) { return M::GetCategoryText(v); }),
                             TextFromId(kTxtMetaCategory), [](const M& m) { return &m.category; }),
                DftMember<M>(DescribeDftChoice([](int v) { return M::GetMethodText(v); }),
                             TextFromId(kTxtMetaType), [](const M& m) { return &m.modelType; }),
                DftMember<M>(DescribeDftChoice([](int v) { return M::GetGeometryText(v); }),
                             TextFromId(kTxtMetaGeometry), [](const M& m) { return &m.geometry; }),
                DftMember<M>(DescribeDftText(), TextFromId(kTxtMetaAdsorptive),
                             [](const M& m) { return &m.gas; }),
                DftMember<M>(DescribeDftText(), TextFromId(kTxtMetaIdentifier),
                             [](const M& m) { return &m.identifier; }),
                DftMember<M>(DescribeDftText(), TextFromId(kTxtMetaType),
                             [](const M& m) { return &m.type; }),
                DftMember<M>(DescribeDftText(), TextFromId(kTxtMetaDescription),
                             [](const M& m) { return &m.description; }),
                DftMember<M>(DescribeDftNumber(),
                             JoinParen(TextFromId(kTxtMetaTemperature), TextFromId(kTxtMetaBath)),
                             [](const M& m) { return &m.bathTemperatureK; }),
            }));
    }();
    (void)registered;
}

void CDFTRegularization::RegisterDescription() {
    static const bool registered = [] {
        using R = CDFTRegularization;
        // The index is a uint16_t, and DescribeDftChoice would read it as an int and take in
        // neighbouring bytes.
        DescribeFn index = [](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
            if (!d.object) {
                AddNullMember(d, node);
                return node;
            }
            const uint16_t v = *static_cast<const uint16_t*>(d.object);
            node.m_first.push_back(std::make_unique<STypeValue>(CStr::FromUtf8(std::to_string(v)),
                                                                GetIndexText(v), d.getter));
            return node;
        };
        DescribeFn flag = [](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
            if (!d.object) {
                AddNullMember(d, node);
                return node;
            }
            const uint16_t v = *static_cast<const uint16_t*>(d.object);
            node.m_first.push_back(std::make_unique<STypeValue>(
                CStr::FromUtf8(std::to_string(v)),
                CStr::CStrFromResource(v != 0 ? kTxtMetaYes : kTxtMetaNo), d.getter));
            return node;
        };
        return RegisterType(
            typeid(R),
            MakeRecordDesc({
                DftMember<R>(index, TextFromId(kTxtMetaType), [](const R& r) { return &r.chosen; }),
                DftMember<R>(DescribeArray(kCount, DescribeDftSmoothing(),
                                           [](const void* o, size_t i) -> const void* {
                                               // Steps through the doubles from the address that
                                               // the member getter below gives, values.data(), so
                                               // the count passed to DescribeArray must not exceed
                                               // the array's size.
                                               return static_cast<const double*>(o) + i;
                                           }),
                             TextFromId(kTxtMetaValues),
                             [](const R& r) { return r.values.data(); }),
                DftMember<R>(flag,
                             JoinParen(TextFromId(kTxtMetaFlag), TextFromId(kTxtMetaSmoothing)),
                             [](const R& r) { return &r.flag; }),
            }));
    }();
    (void)registered;
}

void CDFTAxisRange::RegisterDescription() {
    static const bool registered = [] {
        using A = CDFTAxisRange;
        DescribeFn flag = [](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
            if (!d.object) {
                AddNullMember(d, node);
                return node;
            }
            const int16_t v = *static_cast<const int16_t*>(d.object);
            node.m_first.push_back(std::make_unique<STypeValue>(CStr::FromUtf8(std::to_string(v)),
                                                                BoolText(v != 0)(), d.getter));
            return node;
        };
        DescribeFn scale = [](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
            if (!d.object) {
                AddNullMember(d, node);
                return node;
            }
            const int16_t v = *static_cast<const int16_t*>(d.object);
            // Scale 0 is linear and 1 is logarithmic; other stored numbers show as none.
            const unsigned text = v == 0 ? kTxtMetaLinear : v == 1 ? kTxtMetaLog : kTxtMetaNone;
            node.m_first.push_back(std::make_unique<STypeValue>(
                CStr::FromUtf8(std::to_string(v)), CStr::CStrFromResource(text), d.getter));
            return node;
        };
        return RegisterType(typeid(A),
                            MakeRecordDesc({
                                DftMember<A>(flag, TextFromId(kTxtMetaAutomatic),
                                             [](const A& a) { return &a.automatic; }),
                                DftMember<A>(DescribePlain<double>(), TextFromId(kTxtMetaMinimum),
                                             [](const A& a) { return &a.minimum; }),
                                DftMember<A>(DescribePlain<double>(), TextFromId(kTxtMetaMaximum),
                                             [](const A& a) { return &a.maximum; }),
                                DftMember<A>(scale, TextFromId(kTxtMetaScale),
                                             [](const A& a) { return &a.scaleKind; }),
                            }));
    }();
    (void)registered;
}

void CPoreColumns::RegisterDescription() {
    static const bool registered = [] {
        using C = CPoreColumns;
        DescribeFn column = [](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
            if (!d.object) {
                AddNullMember(d, node);
                return node;
            }
            const uint16_t v = *static_cast<const uint16_t*>(d.object);
            // The names are fetched each time a column is described, not once at registration.
            const std::vector<CStr> names = GetColumnNames();
            node.m_first.push_back(std::make_unique<STypeValue>(
                CStr::FromUtf8(std::to_string(v)),
                v < names.size() ? names[v] : CStr::CStrFromResource(kTxtMetaNone), d.getter));
            return node;
        };
        return RegisterType(
            typeid(C),
            MakeRecordDesc({DftMember<C>(
                DescribeArray(6, column,
                              [](const void* o, size_t i) -> const void* {
                                  // The step relies on the columns lying one after another as
                                  // 16-bit numbers, and the count of 6 has to follow the size of
                                  // the array.
                                  return static_cast<const uint16_t*>(o) + i;
                              }),
                TextFromId(kTxtMetaColumns), [](const C& c) { return c.columns.data(); })}));
    }();
    (void)registered;
}
