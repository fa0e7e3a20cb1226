/*
 * Builds the descriptions by which a sample and its parts are turned into a tree of STypeValue
 * nodes, each with a raw value, a display text and a label. A describe function receives an
 * untyped object pointer and a label and adds nodes under the node it is given. Member joins such
 * a function to a label and to an accessor that finds the member inside its owner, and a record
 * description is a list of these, registered under its type. Because the pointers are untyped, the
 * accessor and the describe function of a member must agree on the exact type.
 * RegisterSampleModelDescriptions has to run before these types are looked up.
 */
#include "desktop/sample/sample_meta.h"

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <typeinfo>

#include "desktop/gas/gas_meta.h"
#include "desktop/records/meta.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_tube.h"
#include "desktop/sample/value_formats.h"

using namespace NMeta;

namespace {

// Shown for a stored code that has no text of its own; the raw value still carries the number.
constexpr unsigned kNullText = 3433;

// Turns a pointer to member into an accessor; o must point to a live R. For an inherited member,
// &Derived::member has the base as its class, so R would be the base and the cast from void would
// skip the step from derived to base. Such members need an accessor with both casts written out,
// or a description of the base, as CollectedDataBase has.
template <typename R, typename M>
std::function<const void*(const void*)> At(M R::*member) {
    return [member](const void* o) -> const void* { return &(static_cast<const R*>(o)->*member); };
}

SMemberInfo Member(DescribeFn describe, TextGetter name,
                   std::function<const void*(const void*)> at) {
    return SMemberInfo{std::move(describe), std::move(name), std::move(at)};
}

TextGetter Paren(unsigned a, unsigned b) {
    return JoinParen(TextFromId(a), TextFromId(b));
}

// The node passed in is the parent: the value is added as a new last child, so the order of the
// calls is the order of the tree.
void Leaf(STypeValue& node, const CStr& value, const CStr& display, const TextGetter& name) {
    node.m_first.push_back(std::make_unique<STypeValue>(value, display, name));
}

template <typename T>
DescribeFn Integer() {
    // T must be the stored type of the member, since the pointer is read as a T without a check.
    // For uint8_t the value is promoted to int by to_string, so 7 gives "7" and not a control
    // character.
    return [](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        CStr text = CStr::FromUtf8(std::to_string(*static_cast<const T*>(d.object)));
        Leaf(node, text, text, d.getter);
        return node;
    };
}

// A stored number shown through the formatter of its value class.
DescribeFn Formatted(const TFormatter<double>& (*formatter)()) {
    // The formatter function is called at each description, not once at registration, so the
    // display follows whatever formatter it returns at that moment.
    return [formatter](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        const double v = *static_cast<const double*>(d.object);
        // The raw text has the stream's default six significant digits: 1234.5678 becomes 1234.57.
        // The display text is made separately by the formatter, with the units after a space.
        std::wostringstream raw;
        raw << v;
        const TFormatter<double>& f = formatter();
        CStr display = f.FormatEditText(v);
        display.AppendChar(u' ');
        display.Append(f.GetUnitsText());
        Leaf(node, CStr::FromWide(raw.str()), display, d.getter);
        return node;
    };
}

template <typename T>
DescribeFn Choice(const std::vector<unsigned>& texts) {
    // The list of text ids is captured by value, because the callers pass temporary lists that are
    // gone by the time a value is described.
    return [texts](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        const auto v = *static_cast<const T*>(d.object);
        // The code is the position in the list. Going through uint16_t turns a negative code into
        // a large index: -1 becomes 65535, falls outside the list and gets the null text, while
        // the raw value still reads "-1".
        const size_t i = static_cast<size_t>(static_cast<uint16_t>(v));
        CStr display = i < texts.size() ? CStr::CStrFromResource(texts[i]) : CStr();
        // Covers both a code outside the list and a text id whose resource text comes back empty.
        if (display.IsEmpty()) display = CStr::CStrFromResource(kNullText);
        Leaf(node, CStr::FromUtf8(std::to_string(v)), display, d.getter);
        return node;
    };
}

// A table member: each row visited into a temporary node, its nodes moved up with the row's
// 1-based number in front of their labels.
template <typename Row>
DescribeFn Rows(const std::function<const std::vector<Row>&(const void*)>& rows,
                const DescribeFn& rowDescribe) {
    return [rows, rowDescribe](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        // The table node is added even when there are no rows, so an empty table still shows up as
        // a node without children.
        auto table = std::make_unique<STypeValue>(CStr(), CStr(), d.getter);
        const auto& items = rows(d.object);
        for (size_t i = 0; i < items.size(); ++i) {
            // The temporary node gives up its children by move, so they outlive it. The number
            // goes in front of the existing name: a child named "x" in the third row becomes "3x".
            STypeValue temp;
            rowDescribe(SMemberDesc{&items[i], &DefaultText}, temp);
            for (auto& child : temp.m_first) {
                child->m_name = CStr::FromUtf8(std::to_string(i + 1)) + child->m_name;
                table->m_first.push_back(std::move(child));
            }
        }
        node.m_first.push_back(std::move(table));
        return node;
    };
}

// A record described by the registered description of its type, into a node of its own.
template <typename T>
DescribeFn RowRecord() {
    // The type is looked up when a value is described, not when this function is built, so a
    // record can be registered before the records it contains. A null object is passed on to the
    // found description, and a type without a describe function leaves an empty node.
    return [](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        auto child = std::make_unique<STypeValue>(CStr(), CStr(), d.getter);
        const STypeDesc& desc = FindTypeDesc(typeid(T));
        if (desc.describe) desc.describe(SMemberDesc{d.object, desc.getter}, *child);
        node.m_first.push_back(std::move(child));
        return node;
    };
}

// Applied to a dereferenced pointer to a class with virtual functions, typeid gives the class of
// the actual object, so each part is described as what it really is. The pointer must have been a
// CCoordSubset pointer when it became untyped, or the cast back is wrong.
DescribeFn Part() {
    return DescribeRecordPointer([](const void* o) -> const std::type_info& {
        return typeid(*static_cast<const CCoordSubset*>(o));
    });
}

// The spectra: "rows=%u cols=%u" after the entry's value text, one node per row.
DescribeFn Matrix(int precision) {
    return [precision](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        const auto& m = *static_cast<const qvx::CNumMatrix<double>*>(d.object);
        auto child = std::make_unique<STypeValue>(CStr(), CStr(), d.getter);
        child->m_value = CStr::FromUtf8("rows=" + std::to_string(m.GetRows()) +
                                        " cols=" + std::to_string(m.GetCols()));
        child->m_display = child->m_value;
        // A row becomes one text that serves as value, display and label alike. With 0.5 and 2 in
        // the first row it reads "1:0.5,2,": the row number counts from 1 while the matrix is
        // indexed from 0, and a comma follows the last value too.
        for (unsigned r = 0; r < m.GetRows(); ++r) {
            std::ostringstream text;
            text.precision(precision);
            text << (r + 1) << ':';
            for (unsigned c = 0; c < m.GetCols(); ++c) text << m(r, c) << ',';
            CStr t = CStr::FromUtf8(text.str());
            child->m_first.push_back(std::make_unique<STypeValue>(t, t, TextFromLiteral(t)));
        }
        node.m_first.push_back(std::move(child));
        return node;
    };
}

DescribeFn Vector() {
    // Works as Rows does, for plain numbers: each element is described into a temporary node, and
    // its position from 1 is put before the name of what came out. An empty vector gives a node
    // without children.
    return [](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        const auto& v = *static_cast<const std::vector<double>*>(d.object);
        auto child = std::make_unique<STypeValue>(CStr(), CStr(), d.getter);
        for (size_t i = 0; i < v.size(); ++i) {
            STypeValue temp;
            DescribeReal14()(SMemberDesc{&v[i], &DefaultText}, temp);
            for (auto& e : temp.m_first) {
                e->m_name = CStr::FromUtf8(std::to_string(i + 1)) + e->m_name;
                child->m_first.push_back(std::move(e));
            }
        }
        node.m_first.push_back(std::move(child));
        return node;
    };
}

// Three formatted values of one kind, one per stem size, under a node of the member's label;
// the leaves are labelled 1, 2 and 3.
DescribeFn StemArray(double CSampleTubeSystemData::SStem::*member) {
    return [member](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        // The object is the whole array of stems, not one value. That is why the four
        // registrations that use this function share the accessor of m_stems and differ in the
        // member pointer alone.
        const auto& stems =
            *static_cast<const std::array<CSampleTubeSystemData::SStem, 3>*>(d.object);
        auto array = std::make_unique<STypeValue>(CStr(), CStr(), d.getter);
        const DescribeFn element = Formatted(&DSampleTubeVolume::Formatter);
        for (unsigned i = 0; i < stems.size(); ++i) {
            char label[16];
            std::snprintf(label, sizeof label, "%u", i + 1);
            // The element function is handed the address of one field inside stem i and adds its
            // leaf to the array node, not to the caller's node.
            element(SMemberDesc{&(stems[i].*member), TextFromLiteral(CStr::FromUtf8(label))},
                    *array);
        }
        node.m_first.push_back(std::move(array));
        return node;
    };
}

// The tube's model designation: the code as a number for 0 to 2, else the unknown text.
DescribeFn ModelDesignation() {
    return [](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        const uint16_t v = *static_cast<const uint16_t*>(d.object);
        const CStr text = CStr::FromUtf8(std::to_string(v));
        // A stored 2 shows "2"; a stored 5 keeps "5" as its raw value and shows the null text.
        Leaf(node, text, v <= 2 ? text : CStr::CStrFromResource(kNullText), d.getter);
        return node;
    };
}

// The seal type; type 1 names both of its forms.
DescribeFn SealType() {
    return [](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        const uint16_t v = *static_cast<const uint16_t*>(d.object);
        CStr display;
        // Code 1 has to be handled apart because it joins two texts. The others take one each: 0
        // gives 7001, 2 gives 7003, and 3 or more gives the null text.
        if (v == 1)
            display = CStr::CStrFromResource(7002) + u" / " + CStr::CStrFromResource(7606);
        else
            display = CStr::CStrFromResource(v == 0 ? 7001 : v == 2 ? 7003 : kNullText);
        Leaf(node, CStr::FromUtf8(std::to_string(v)), display, d.getter);
        return node;
    };
}

// The type is the one fixed at registration; the object is not asked for it. It suits members held
// by value, whose class is known. Capturing by reference holds up because type_info objects live
// until the program ends.
DescribeFn ByRunTimeType(const std::type_info& type) {
    return DescribeRecordPointer([&type](const void*) -> const std::type_info& { return type; });
}

// Describes the tube in three levels: CSampleTube leads to its CSampleTubeData, which in turn
// holds a CSampleTubeSystemData. A field added to one of these classes appears in the tree once it
// has a Member line here.
void RegisterTubeDescriptions() {
    using S = CSampleTubeSystemData;
    RegisterType(
        typeid(S),
        MakeRecordDesc(
            {Member(Formatted(&DSampleTubeVolume::Formatter), TextFromId(8660),
                    At(&S::m_ambientBase)),
             Member(StemArray(&S::SStem::ambientStem), TextFromId(8661), At(&S::m_stems)),
             Member(StemArray(&S::SStem::immersedStem), TextFromId(8662), At(&S::m_stems)),
             Member(StemArray(&S::SStem::ambientOption), TextFromId(8663), At(&S::m_stems)),
             Member(StemArray(&S::SStem::immersedOption), TextFromId(8664), At(&S::m_stems))},
            TextFromId(3449)));
    using T = CSampleTubeData;
    // The describe function must fit the stored type of each field: the yes/no flags, the stem
    // size, the tube type and the seal type are read as uint16_t, and the formatted values as
    // double.
    RegisterType(
        typeid(T),
        MakeRecordDesc(
            {Member(DescribeText(), TextFromId(3464), At(&T::m_description)),
             Member(Choice<uint16_t>({7592, 7593, 7594}), TextFromId(8653), At(&T::m_stemSize)),
             Member(Formatted(&DSampleTubeVolume::Formatter), TextFromId(3525),
                    At(&T::m_tubeVolume)),
             Member(DescribeYesNoFlag(), TextFromId(8654), At(&T::m_auxiliaryOption)),
             Member(DescribeYesNoFlag(), TextFromId(8655), At(&T::m_excludeOptionVolumes)),
             Member(DescribeYesNoFlag(), TextFromId(8656), At(&T::m_systemDataValid)),
             Member(ByRunTimeType(typeid(S)), TextFromId(8657), At(&T::m_systemData)),
             Member(ModelDesignation(), TextFromId(3465), At(&T::m_tubeType)),
             Member(Formatted(&DFreespaceVolume::Formatter), TextFromId(8701),
                    At(&T::m_ambientFreeSpace)),
             Member(Formatted(&DFreespaceVolume::Formatter), TextFromId(8700),
                    At(&T::m_analysisFreeSpace)),
             Member(Formatted(&DNonIdeality::Formatter), TextFromId(8658),
                    At(&T::m_nonIdealityFactor)),
             Member(SealType(), TextFromId(8659), At(&T::m_sealType))},
            TextFromId(8650)));
    RegisterType(typeid(CSampleTube),
                 MakeRecordDesc({Member(ByRunTimeType(typeid(T)), TextFromLiteral(CStr()),
                                        [](const void* o) -> const void* {
                                            // The data is reached through a method, which At
                                            // cannot take, so the accessor is written out.
                                            return &static_cast<const CSampleTube*>(o)->Data();
                                        })},
                                TextFromLiteral(CStr())));
}

// The stored row table that both pressure tables are made of.
using PressureRowTable = TDynamicTableDC<CPressureData, 0, 1>;

// The rows of a pressure table: one child per row, named by its 1-based number and filled by the
// description of a pressure row.
NMeta::STypeValue& DescribePressureRows(const SMemberDesc& d, STypeValue& node) {
    // The object must be a pointer to the row table itself, which is why the registrations convert
    // to that base before they pass it on. Unlike Rows, this adds the row nodes straight under the
    // given node, without a table node between.
    if (!d.object) {
        AddNullMember(d, node);
        return node;
    }
    const auto& rows = static_cast<const PressureRowTable*>(d.object)->Items();
    const STypeDesc& rowDesc = FindTypeDesc(typeid(CPressureData));
    for (size_t i = 0; i < rows.size(); ++i) {
        auto row = std::make_unique<STypeValue>(
            CStr(), CStr(), TextFromLiteral(CStr::FromUtf8(std::to_string(i + 1))));
        if (rowDesc.describe) rowDesc.describe(SMemberDesc{&rows[i], rowDesc.getter}, *row);
        node.m_first.push_back(std::move(row));
    }
    return node;
}

// The pressure kind of a table's rows (absolute when set), read through the table's getter.
NMeta::STypeValue& DescribePressureKind(const SMemberDesc& d, STypeValue& node) {
    if (!d.object) {
        AddNullMember(d, node);
        return node;
    }
    // The mode comes from a getter, so a local copy supplies the address that the flag description
    // needs. The description runs at once and turns the number into text, so the local lives long
    // enough.
    const uint16_t mode = static_cast<const CPressureTableBase*>(d.object)->GetMode();
    return DescribeYesNoFlag()(SMemberDesc{&mode, d.getter}, node);
}

// The report codes a row is assigned to, in the order they were given: one child per code, named
// by its 1-based number.
NMeta::STypeValue& DescribeReportCodes(const SMemberDesc& d, STypeValue& node) {
    if (!d.object) {
        AddNullMember(d, node);
        return node;
    }
    const auto& row = *static_cast<const CPressureData*>(d.object);
    // The codes are copied first so that each has an address to hand out. The vector must be
    // complete before the list is described, since a later push_back could move its elements.
    std::vector<uint16_t> codes;
    for (uint16_t i = 0; i < row.GetCodeCount(); ++i) codes.push_back(row.GetCode(i));
    const DescribeFn list =
        DescribeArray(codes.size(), Integer<uint16_t>(),
                      [&codes](const void*, size_t i) -> const void* { return &codes[i]; });
    return list(d, node);
}

NMeta::STypeValue& DescribeReportCodeCount(const SMemberDesc& d, STypeValue& node) {
    if (!d.object) {
        AddNullMember(d, node);
        return node;
    }
    // Uses a local in the same way as DescribePressureKind, because the count is computed by the
    // row and is not one of its plain fields.
    const uint16_t count = static_cast<const CPressureData*>(d.object)->GetCodeCount();
    return Integer<uint16_t>()(SMemberDesc{&count, d.getter}, node);
}

// The accessor for members that are read through getters: the describe function then receives the
// row itself and not the address of a field.
const void* WholePressureRow(const void* o) {
    return o;
}

// One pressure row. Only values 0 to 2 have names; the others are listed all the same, since
// report types keep numbers of their own there (a Langmuir report pressure is value 3), and a
// change of them is a change of the row.
void RegisterPressureRowDescriptions() {
    using NPressureData::SData;
    std::vector<SMemberInfo> values;
    for (size_t i = 0; i < static_cast<size_t>(CPressureData::kValueCount); ++i) {
        // Values from index 3 on keep this default label; the first three replace it below.
        TextGetter name = &DefaultText;
        if (i == 0) name = Paren(3478, 3514);
        if (i == 1) name = Paren(3543, 3514);
        if (i == 2) name = TextFromId(8732);
        // The index is captured by value, so each accessor keeps its own position after the loop
        // has moved on. The address it returns lies inside the values object, which must still
        // exist while the row is described.
        values.push_back(Member(
            DescribeReal14(), std::move(name),
            [i](const void* o) -> const void* { return &(*static_cast<const SData*>(o))[i]; }));
    }
    RegisterType(typeid(SData), MakeRecordDesc(std::move(values)));
    using R = CPressureData;
    // The nine members appear in this order under a row. The value block is a record of its own,
    // described through SData, while the code count and the codes start from the whole row.
    RegisterType(
        typeid(R),
        MakeRecordDesc({Member(ByRunTimeType(typeid(SData)), &DefaultText, At(&R::m_values)),
                        Member(Integer<uint16_t>(), Paren(3545, 3537), At(&R::m_time)),
                        Member(DescribeReportCodeCount, TextFromId(8731), WholePressureRow),
                        Member(DescribeReportCodes, TextFromId(3564), WholePressureRow),
                        Member(Integer<uint8_t>(), TextFromId(3546), At(&R::m_preselect)),
                        Member(DescribeReal14(), Paren(3541, 3514), At(&R::m_startPressure)),
                        Member(DescribeReal14(), Paren(3547, 3514), At(&R::m_step)),
                        Member(DescribeReal14(), TextFromId(8707), At(&R::m_doseIncrement)),
                        Member(Integer<uint16_t>(), TextFromId(3536), At(&R::m_equilibration))}));
}

void RegisterPressureTableDescriptions() {
    // The row table under a pressure table has no name of its own: the table's node names it.
    // Its rows are listed so that a document's list of changed values shows an edited report
    // pressure; a row table described as empty would hide every change of the rows.
    RegisterType(typeid(PressureRowTable), STypeDesc{DescribePressureRows, &DefaultText});
    // The accessor first restores the type that the untyped pointer had and then converts to the
    // base. A direct cast from void to the base would skip the address adjustment that a base at
    // another offset needs.
    RegisterType(typeid(CPressureTableBase),
                 MakeRecordDesc({Member(DescribeRecord(typeid(PressureRowTable)), &DefaultText,
                                        [](const void* o) -> const void* {
                                            return static_cast<const PressureRowTable*>(
                                                static_cast<const CPressureTableBase*>(o));
                                        }),
                                 Member(DescribePressureKind, Paren(8681, 3466),
                                        [](const void* o) { return o; })},
                                TextFromId(8695)));
    // Stacks one level on the record above: the table is shown as its CPressureTableBase, which
    // shows the rows and the pressure kind, and then adds its own flag.
    RegisterType(typeid(CPressureTable),
                 MakeRecordDesc({Member(DescribeRecord(typeid(CPressureTableBase)), &DefaultText,
                                        [](const void* o) -> const void* {
                                            return static_cast<const CPressureTableBase*>(
                                                static_cast<const CPressureTable*>(o));
                                        }),
                                 Member(DescribeYesNoFlag(), Paren(3438, 8681),
                                        At(&CPressureTable::m_absoluteOnly))},
                                TextFromId(8695)));
}

// Runs once, through RegisterSampleModelDescriptions. The gas library goes first, then the small
// records, then the containers that refer to them, and the whole sample last.
void RegisterAll() {
    // The gas-property data and the saturation-pressure table are described by their library.
    qvx::RegisterGasDescriptions();
    RegisterTubeDescriptions();
    RegisterPressureRowDescriptions();
    RegisterType(typeid(PoPoint),
                 MakeRecordDesc(
                     {Member(Formatted(&DPoPress::Formatter), TextFromId(3582), At(&PoPoint::m_po)),
                      Member(Integer<uint16_t>(), TextFromId(3537), At(&PoPoint::m_minutes))}));
    RegisterType(typeid(qvx::CPsatVsTDC::SPoint),
                 MakeRecordDesc({Member(DescribeReal14(), TextFromId(3479),
                                        At(&qvx::CPsatVsTDC::SPoint::psat)),
                                 Member(DescribeReal14(), TextFromId(3509),
                                        At(&qvx::CPsatVsTDC::SPoint::temperatureK))}));

    RegisterPressureTableDescriptions();

    // The accessor At(&CGasCollPressTable::m_table) has already led to the pressure table, so the
    // lambda casts to CPressureTable. Just its rows are listed here; its pressure kind and flag
    // are not part of this record.
    auto pressureRows = Rows<CPressureData>(
        [](const void* o) -> const std::vector<CPressureData>& {
            return static_cast<const CPressureTable*>(o)->Items();
        },
        RowRecord<CPressureData>());
    RegisterType(
        typeid(CGasCollPressTable),
        MakeRecordDesc({Member(pressureRows, &DefaultText, At(&CGasCollPressTable::m_table)),
                        Member(Integer<uint16_t>(), Paren(3524, 8765),
                               At(&CGasCollPressTable::m_desorptionStart)),
                        Member(Choice<uint16_t>({3543, 3544}), TextFromId(3465),
                               At(&CGasCollPressTable::m_layoutFlag))},
                       TextFromId(8695)));

    auto poRows = [](PoTable CGasCollPoAndT::*table) {
        (void)table;
        // Here too the object is the point table itself, since the member's accessor has already
        // stepped from the owning record into it.
        return Rows<PoPoint>(
            [](const void* o) -> const std::vector<PoPoint>& {
                return static_cast<const PoTable*>(o)->Items();
            },
            RowRecord<PoPoint>());
    };
    auto psatRows = Rows<qvx::CPsatVsTDC::SPoint>(
        [](const void* o) -> const std::vector<qvx::CPsatVsTDC::SPoint>& {
            return static_cast<const qvx::CPsatVsTDC*>(o)->Points();
        },
        RowRecord<qvx::CPsatVsTDC::SPoint>());
    // The choice lists go by position, so a new option belongs at the end of its list. For
    // m_poOption, 0 shows 3460, 5 shows 8754, 8 shows 8757, and 9 falls back to the null text.
    RegisterType(
        typeid(CGasCollPoAndT),
        MakeRecordDesc(
            {Member(Formatted(&DPoPress::Formatter), Paren(3582, 3460),
                    At(&CGasCollPoAndT::m_enteredPo)),
             Member(Formatted(&DPoPress::Formatter), Paren(3582, 8753),
                    At(&CGasCollPoAndT::m_poOverSample)),
             Member(Formatted(&DBathTemp::Formatter), Paren(3509, 3460),
                    At(&CGasCollPoAndT::m_enteredTemperature)),
             Member(poRows(&CGasCollPoAndT::m_interval), Paren(3466, 8750),
                    At(&CGasCollPoAndT::m_interval)),
             Member(poRows(&CGasCollPoAndT::m_port3), Paren(3466, 8752),
                    At(&CGasCollPoAndT::m_port3)),
             Member(poRows(&CGasCollPoAndT::m_psat), Paren(3466, 8751),
                    At(&CGasCollPoAndT::m_psat)),
             Member(poRows(&CGasCollPoAndT::m_eachPoint), Paren(3466, 8754),
                    At(&CGasCollPoAndT::m_eachPoint)),
             Member(Choice<uint16_t>({3460, 8750, 8751, 8752, 8753, 8754, 8755, 8756, 8757}),
                    Paren(3582, 3465), At(&CGasCollPoAndT::m_poOption)),
             Member(Choice<int16_t>({3460, 3461}), Paren(3509, 3465),
                    At(&CGasCollPoAndT::m_temperatureOption)),
             Member(Formatted(&DAmbientTemperature::Formatter), Paren(3509, 3551),
                    At(&CGasCollPoAndT::m_ambientTemperature)),
             Member(psatRows, TextFromId(3491), At(&CGasCollPoAndT::m_ownPsat)),
             Member(poRows(&CGasCollPoAndT::m_overSource), Paren(3466, 8757),
                    At(&CGasCollPoAndT::m_overSource))},
            TextFromId(8680)));

    // In the list for m_type, codes 4 and 5 share text 3461, so they look alike on display and
    // differ in the raw value alone. The repeated entry must stay, or code 6 would lose its text
    // 8713.
    RegisterType(
        typeid(CGasCollFreespace),
        MakeRecordDesc(
            {Member(Formatted(&DFreespaceVolume::Formatter), Paren(8700, 3460),
                    At(&CGasCollFreespace::m_enteredAnalysis)),
             Member(Formatted(&DFreespaceVolume::Formatter), Paren(8701, 3460),
                    At(&CGasCollFreespace::m_enteredAmbient)),
             Member(Formatted(&DNonIdeality::Formatter), TextFromId(3484),
                    At(&CGasCollFreespace::m_nonIdealityFactor)),
             Member(Choice<uint16_t>({8710, 8711, 3460, 8712, 3461, 3461, 8713}), TextFromId(3465),
                    At(&CGasCollFreespace::m_type)),
             Member(Integer<int16_t>(), Paren(3484, 3526),
                    [](const void* o) -> const void* {
                        return &static_cast<const CGasCollFreespace*>(o)->m_useNonIdealityFactor;
                    })},
            TextFromId(8692)));

    // These labels are fixed literals and not text ids, so they do not come from the resources.
    RegisterType(typeid(CollectedDataBase),
                 MakeRecordDesc({Member(DescribeText(), TextFromLiteral(CStr(u"modelID")),
                                        At(&CollectedDataBase::m_modelId)),
                                 Member(DescribeText(), TextFromLiteral(CStr(u"serialNumber")),
                                        At(&CollectedDataBase::m_serialNumber)),
                                 Member(Integer<uint16_t>(), TextFromLiteral(CStr(u"portNumber")),
                                        At(&CollectedDataBase::m_portNumber))}));

    // Wraps a getter that takes a typed pointer into an accessor for an untyped one. The getters
    // take the address of what a method returns, so that method must return a reference to
    // something that outlives the call.
    auto pointerTo = [](auto getter) {
        return [getter](const void* o) -> const void* {
            return getter(static_cast<const CGasAdsCollectedData*>(o));
        };
    };
    // Shows the base class first, then the contained tables and records, then the stored factors
    // and measured data. The contained records go through RowRecord, which gives each a node under
    // the label written here and finds its description by type.
    RegisterType(typeid(CGasAdsCollectedData),
                 MakeRecordDesc(
                     {Member(DescribeRecord(typeid(CollectedDataBase)), &DefaultText,
                             [](const void* o) -> const void* {
                                 return static_cast<const CollectedDataBase*>(
                                     static_cast<const CGasAdsCollectedData*>(o));
                             }),
                      Member(RowRecord<CGasCollPressTable>(), TextFromId(8695),
                             pointerTo([](const CGasAdsCollectedData* d) -> const void* {
                                 return &d->GetPressureTable();
                             })),
                      Member(RowRecord<CGasCollPoAndT>(), TextFromId(8680),
                             pointerTo([](const CGasAdsCollectedData* d) -> const void* {
                                 // The cast allows a non-const getter to be called on an object
                                 // that arrives as const; the description just reads from the
                                 // reference it gets. The two similar accessors below do the same.
                                 return &const_cast<CGasAdsCollectedData*>(d)->GetPoAndT();
                             })),
                      Member(RowRecord<CGasCollFreespace>(), TextFromId(8692),
                             pointerTo([](const CGasAdsCollectedData* d) -> const void* {
                                 return &const_cast<CGasAdsCollectedData*>(d)->GetFreespace();
                             })),
                      Member(DescribeReal14(), TextFromId(8764),
                             At(&CGasAdsCollectedData::m_fsFactorStored)),
                      Member(DescribeReal14(), TextFromId(3484),
                             At(&CGasAdsCollectedData::m_nonIdealityCorrectionStored)),
                      Member(DescribeText(), TextFromId(3492),
                             pointerTo([](const CGasAdsCollectedData* d) -> const void* {
                                 return &d->GetFpiFileName();
                             })),
                      Member(Matrix(14), Paren(3523, 3476), At(&CGasAdsCollectedData::m_spectra)),
                      Member(Vector(), Paren(3522, 3476), At(&CGasAdsCollectedData::m_channels)),
                      Member(RowRecord<qvx::CCompressibilityDataContainer>(), TextFromId(3498),
                             pointerTo([](const CGasAdsCollectedData* d) -> const void* {
                                 return &const_cast<CGasAdsCollectedData*>(d)->GetGasPropertyData();
                             }))},
                     TextFromId(3438)));

    // The id is captured by value because the accessor is kept in the registered description long
    // after this call has returned.
    auto part = [](uint16_t id) {
        return [id](const void* o) -> const void* {
            return static_cast<const CGasAdsSample*>(o)->GetPart(id);
        };
    };
    // The six parts are fetched by subset id, and Part then describes each by its actual class. A
    // part class therefore needs a registration of its own for its fields to appear.
    RegisterType(typeid(CGasAdsSample),
                 MakeRecordDesc({Member(Part(), TextFromId(3435), part(kSubsetSampleInformation)),
                                 Member(Part(), TextFromId(8650), part(kSubsetSampleTube)),
                                 Member(Part(), TextFromId(8651), part(kSubsetDegasConditions)),
                                 Member(Part(), TextFromId(3436), part(kSubsetAnalysisConditions)),
                                 Member(Part(), TextFromId(3437), part(kSubsetReportOptions)),
                                 Member(Part(), TextFromId(3438), part(kSubsetCollectedData))},
                                TextFromId(3434)));
}

}  // namespace

// Keeps the argument 14 in one place for single numbers, vectors and pressure values; the spectra
// are given their own 14 where they are registered.
NMeta::DescribeFn DescribeReal14() {
    return NMeta::DescribeReal(14);
}

// The member must be stored as uint16_t. Zero shows text 1481 and other values show 1480, while
// the raw text keeps the number: a stored 2 reads "2" but is shown like a 1.
NMeta::DescribeFn DescribeYesNoFlag() {
    return [](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        const uint16_t v = *static_cast<const uint16_t*>(d.object);
        Leaf(node, CStr::FromUtf8(std::to_string(v)), CStr::CStrFromResource(v ? 1480 : 1481),
             d.getter);
        return node;
    };
}

NMeta::DescribeFn DescribePressureTableRows() {
    const DescribeFn rows = DescribeRecord(typeid(PressureRowTable));
    return [rows](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        const auto* table = static_cast<const CPressureTable*>(d.object);
        // Assigning between typed pointers lets the compiler adjust the address to the row table
        // base, and a null table stays null. Passing d.object on unchanged would read it as the
        // wrong class if the base lies at another offset.
        const PressureRowTable* base = table;
        return rows(SMemberDesc{base, d.getter}, node);
    };
}

void RegisterSampleModelDescriptions() {
    // A local static is initialised once, even when several threads call at the same time, so
    // repeated calls do not register again. If RegisterAll throws, the static stays uninitialised
    // and the next call runs it anew.
    static const bool done = (RegisterAll(), true);
    (void)done;
}
