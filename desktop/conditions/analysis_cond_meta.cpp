// The reflected description of the analysis conditions: the named tree of their values that the
// XML form of a sample and the change tracking of the editors are built from.
#include <cstdio>
#include <string>
#include <typeinfo>
#include <vector>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/conditions/cond_values.h"
#include "desktop/gas/gas_ads_adsorptive.h"
#include "desktop/gas/gas_meta.h"
#include "desktop/records/meta.h"
#include "desktop/sample/degas_cond.h"
#include "desktop/sample/degas_table.h"
#include "desktop/sample/sample_meta.h"
#include "desktop/sample/value_formats.h"

using namespace NMeta;

namespace {

// The text shown for a stored number that has no meaning here. The number itself still goes into
// the node, so an unexpected value is kept in the tree while the user sees this text.
constexpr unsigned kNullText = 3433;

using Cond = CGasAdsAnalysisCond;

// Captures a pointer to member and turns it into a function that finds that field in whatever
// record it is handed. The `void*` must have been made from a `Cond*`, because the cast back is
// unchecked. The result points into the record, so nothing is copied and it is valid only as long
// as the record lives.
template <typename M>
std::function<const void*(const void*)> At(M Cond::*member) {
    return
        [member](const void* o) -> const void* { return &(static_cast<const Cond*>(o)->*member); };
}

// 320 is the analysis adsorptive.
std::function<const void*(const void*)> PartAt(int subsetId) {
    // The adsorptive parts are reached by subset id through `AdsorptivePart`, not by a pointer to
    // member, so `At` cannot serve them. The id is captured now and looked up each time a record
    // is described.
    return [subsetId](const void* o) -> const void* {
        return &static_cast<const Cond*>(o)->AdsorptivePart(static_cast<uint16_t>(subsetId));
    };
}

// Bundles the three things a member needs: how to describe it, its name and where it lies in the
// owning object. The describer casts the located address to a fixed type, so the describer and the
// field's type must agree; the compiler cannot check this through `void*`.
SMemberInfo Member(DescribeFn describe, unsigned nameId,
                   std::function<const void*(const void*)> at) {
    return SMemberInfo{std::move(describe), TextFromId(nameId), std::move(at)};
}

// Adds one child under the node, which owns it from then on. The stored value comes first and the
// display text second; both are `CStr`, so swapping them would compile and put the shown text in
// place of the stored one.
void Leaf(STypeValue& node, const CStr& value, const CStr& display, const TextGetter& name) {
    node.m_first.push_back(std::make_unique<STypeValue>(value, display, name));
}

// Describes the 16-bit analysis mode. Mode 0 shows text 8706 and mode 1 shows 8707; a 2 shows
// `kNullText` but keeps "2" as its value.
DescribeFn Mode() {
    return [](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        // A null object means the owner has nothing at this place. It must be handled before the
        // cast below reads through the pointer, and it still leaves a null member under the node.
        // The other describers written out here begin with the same test.
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        const uint16_t v = *static_cast<const uint16_t*>(d.object);
        const unsigned text = v == 0 ? 8706 : v == 1 ? 8707 : kNullText;
        Leaf(node, CStr::FromUtf8(std::to_string(v)), CStr::CStrFromResource(text), d.getter);
        return node;
    };
}

DescribeFn Adsorptive() {
    // The record's own class is asked for at description time. With a polymorphic record, `typeid`
    // of the dereferenced pointer gives the derived class, which is why the derived adsorptive
    // classes get registrations of their own in `RegisterAnalysisCondDescriptions`.
    return DescribeRecordPointer([](const void* o) -> const std::type_info& {
        return typeid(*static_cast<const qvx::CGasAdsAdsorptiveData*>(o));
    });
}

using Prep = CGasAdsAnalysisPrep;

// The same accessor as `At`, for a field of the preparation; here the `void*` must be the address
// of a `Prep`, not of the whole conditions.
template <typename M>
std::function<const void*(const void*)> PrepAt(M Prep::*member) {
    return
        [member](const void* o) -> const void* { return &(static_cast<const Prep*>(o)->*member); };
}

// A value of a value class: the stored number, shown as its formatter edits it, with the unit.
DescribeFn PrepFormatted(const TFormatter<double>& formatter) {
    // The formatter is captured by reference, so it must outlive the registered description. It is
    // used only when a record is described, not when the description is registered.
    return [&formatter](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        const double v = *static_cast<const double*>(d.object);
        char text[40];
        // Fourteen significant digits hide the rounding noise of a double: 0.1 + 0.2 is written as
        // 0.3, not 0.30000000000000004. The longest result, with sign, point and a three-digit
        // exponent, stays well below the 40 characters.
        std::snprintf(text, sizeof text, "%.14g", v);
        CStr display = formatter.FormatEditText(v);
        const CStr unit = formatter.GetUnitsText();
        // The unit is added to the display text only, so the stored value stays a bare number. A
        // formatter without a unit adds nothing, which avoids a trailing space.
        if (!unit.IsEmpty()) display.Append(CStr(u" ") + unit);
        Leaf(node, CStr::FromUtf8(text), display, d.getter);
        return node;
    };
}

// Describes a 16-bit number with the same digits as value and display. It also serves fields that
// are not counts, such as the free-space type and the scan time, so those appear as plain numbers
// without a text. The field must be a `uint16_t`.
DescribeFn PrepCount() {
    return [](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        const CStr text = CStr::FromUtf8(std::to_string(*static_cast<const uint16_t*>(d.object)));
        Leaf(node, text, text, d.getter);
        return node;
    };
}

// The elevator handling by its value; one the program does not know is described as such.
DescribeFn PrepElevator() {
    return [](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        // The elevator choice is read as 32 bits, unlike the 16-bit analysis mode, so
        // `GroupChoice` cannot describe it. Being unsigned, it needs only the upper bound: 1 shows
        // text 3456, while 7 shows `kNullText` and keeps "7" as its value.
        const uint32_t v = *static_cast<const uint32_t*>(d.object);
        static const unsigned kTexts[] = {3454, 3456, 3457};
        Leaf(node, CStr::FromUtf8(std::to_string(v)),
             CStr::CStrFromResource(v <= 2 ? kTexts[v] : kNullText), d.getter);
        return node;
    };
}

// Values with a formatter of their own show their unit; the `DescribeReal14` ones are described as
// plain reals. The two evacuation rates share text 8667, and the per-minute one is told apart by
// joining 8714 to it. The degas table is only named by its type here; `RegisterGroupDescriptions`
// supplies its description.
void RegisterPreparationDescription() {
    RegisterType(
        typeid(Prep),
        MakeRecordDesc(
            {Member(DescribeYesNoFlag(), 8669, PrepAt(&Prep::FastEvacuation)),
             Member(DescribeReal14(), 8667, PrepAt(&Prep::EvacuationRate)),
             Member(DescribeReal14(), 8668, PrepAt(&Prep::EvacuationPressure)),
             Member(DescribeReal14(), 8672, PrepAt(&Prep::EvacuationTime)),
             Member(DescribeYesNoFlag(), 8686, PrepAt(&Prep::TimedStepEnabled)),
             Member(PrepCount(), 8687, PrepAt(&Prep::TimedStepDuration)),
             Member(DescribeYesNoFlag(), 8708, PrepAt(&Prep::PrepOptionFlag)),
             Member(PrepFormatted(DVacSet::Formatter()), 8671, PrepAt(&Prep::VacuumSetpoint)),
             Member(PrepFormatted(DVacuumLevel::Formatter()), 8670, PrepAt(&Prep::VacuumLevel)),
             SMemberInfo{DescribeReal14(), JoinParen(TextFromId(8667), TextFromId(8714)),
                         PrepAt(&Prep::EvacuationRatePerMinute)},
             Member(DescribeYesNoFlag(), 8689, PrepAt(&Prep::PrepBackfill)),
             Member(DescribeYesNoFlag(), 8690, PrepAt(&Prep::PrepHeating)),
             Member(PrepFormatted(DHLTempTarget::Formatter()), 8666,
                    PrepAt(&Prep::HeatingTargetTemperature)),
             Member(PrepFormatted(DHeatingMantleRampRate::Formatter()), 8665,
                    PrepAt(&Prep::HeatingRampRate)),
             Member(PrepFormatted(DHLHoldPress::Formatter()), 8674, PrepAt(&Prep::HoldPressure)),
             Member(DescribeRecord(typeid(CDegasTable)), 8677, PrepAt(&Prep::DegasTable)),
             Member(PrepElevator(), 3534, PrepAt(&Prep::ElevatorOperation))},
            TextFromId(6665)));
}

// The other groups of the conditions: a member of any of them by its pointer.
template <typename C, typename M>
std::function<const void*(const void*)> GroupAt(M C::*member) {
    // The owner class is a template parameter here, deduced from the pointer to member. The
    // describing code must pass an object of exactly that class, since the cast is unchecked.
    return [member](const void* o) -> const void* { return &(static_cast<const C*>(o)->*member); };
}

// Builds a name from two texts, for members whose own text would be ambiguous, such as the lower
// and upper limits that share 8737.
TextGetter GroupJoined(unsigned first, unsigned second) {
    return JoinParen(TextFromId(first), TextFromId(second));
}

// A 16-bit choice by its value text; a value without one is described as unknown.
DescribeFn GroupChoice(std::vector<unsigned> texts) {
    // The texts are moved into the describer, which then owns them, and a value is an index into
    // that list. With {8707, 8749}, 0 shows 8707 and 1 shows 8749; 2 is past the end and shows
    // `kNullText`.
    return [texts = std::move(texts)](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        const uint16_t v = *static_cast<const uint16_t*>(d.object);
        Leaf(node, CStr::FromUtf8(std::to_string(v)),
             CStr::CStrFromResource(v < texts.size() ? texts[v] : kNullText), d.getter);
        return node;
    };
}

// An element of a fixed array of records: its node joins the array's list.
DescribeFn GroupElement(const std::type_info& type) {
    const std::type_info* t = &type;
    // The type is fixed by the caller and the element itself is not consulted, unlike in
    // `Adsorptive`. Keeping a pointer is enough because `type_info` objects live until the program
    // ends.
    return DescribeRecordPointer([t](const void*) -> const std::type_info& { return *t; });
}

// The dosing options keep their points in a list: the count is its length.
DescribeFn DosePointCount() {
    // The object here is the whole dosing record, not a field, since there is no count field to
    // point at. It therefore has to be registered with an accessor that returns the record
    // unchanged.
    return [](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        const CStr text = CStr::FromUtf8(
            std::to_string(static_cast<const CGasAdsDoseOpt*>(d.object)->Entries.size()));
        Leaf(node, text, text, d.getter);
        return node;
    };
}

// Like `GroupChoice`, but the text comes from `DegasTypeText`, so the naming of degas types stays
// in one place.
DescribeFn DegasTypeChoice() {
    return [](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        const uint16_t v = *static_cast<const uint16_t*>(d.object);
        Leaf(node, CStr::FromUtf8(std::to_string(v)), DegasTypeText(v), d.getter);
        return node;
    };
}

void RegisterGroupDescriptions() {
    using PO = CGasAdsPressureOpt;
    // The volume increment switch and its amount share text 8741; joining 3526 to it names the
    // switch.
    RegisterType(
        typeid(PO),
        MakeRecordDesc(
            {Member(DescribeYesNoFlag(), 8735, GroupAt(&PO::FirstLowDoseSwitch)),
             Member(DescribeReal14(), 8736, GroupAt(&PO::FirstLowDose)),
             SMemberInfo{DescribeReal14(), GroupJoined(3549, 8737), GroupAt(&PO::LowerLimit)},
             SMemberInfo{DescribeReal14(), GroupJoined(3550, 8737), GroupAt(&PO::UpperLimit)},
             Member(DescribeYesNoFlag(), 8738, GroupAt(&PO::SecondLowDoseSwitch)),
             Member(DescribeReal14(), 8739, GroupAt(&PO::SecondLowDose)),
             SMemberInfo{DescribeYesNoFlag(), GroupJoined(3526, 8741),
                         GroupAt(&PO::MaxVolumeIncrementSwitch)},
             Member(DescribeReal14(), 8741, GroupAt(&PO::MaxVolumeIncrement)),
             Member(DescribeReal14(), 8742, GroupAt(&PO::AbsoluteTolerance)),
             Member(DescribeReal14(), 8743, GroupAt(&PO::RelativeTolerance)),
             Member(DescribeReal14(), 8744, GroupAt(&PO::MaxDecants)),
             Member(DescribeReal14(), 8745, GroupAt(&PO::HighPressureDelay))},
            TextFromId(8696)));

    using BF = CGasAdsAnalysisBackf;
    RegisterType(typeid(BF),
                 MakeRecordDesc({Member(DescribeYesNoFlag(), 3541, GroupAt(&BF::BackfillSwitch)),
                                 Member(DescribeYesNoFlag(), 3542, GroupAt(&BF::TerminalBackfill)),
                                 Member(DescribeText(), 3469, GroupAt(&BF::BackfillGas))},
                                TextFromId(8693)));

    using DE = CGasAdsDoseOptEntry;
    // The dose type's two texts are also the names of the two amounts: type 0 shows 8707, the name
    // of `DoseIncrement`, and type 1 shows 8749, the name of `DoseValue`. Both amounts are
    // described whichever type is chosen.
    RegisterType(typeid(DE),
                 MakeRecordDesc({SMemberInfo{DescribeReal14(), GroupJoined(3542, 3514),
                                             GroupAt(&DE::RelativePressure)},
                                 SMemberInfo{GroupChoice({8707, 8749}), GroupJoined(3465, 3471),
                                             GroupAt(&DE::DoseType)},
                                 Member(DescribeReal14(), 8707, GroupAt(&DE::DoseIncrement)),
                                 Member(DescribeReal14(), 8749, GroupAt(&DE::DoseValue))}));
    using DO = CGasAdsDoseOpt;
    // All ten places of a point are described; those past the count as missing.
    const auto point = [](const void* o, size_t i) -> const void* {
        const auto& entries = static_cast<const DO*>(o)->Entries;
        // The list holds only the points in use, so an index past its end must give null instead
        // of an address. With three points, indexes 0 to 2 give elements and index 3 onwards gives
        // null.
        return i < entries.size() ? &entries[i] : nullptr;
    };
    // The count and the point array both take the whole record as their object, because both work
    // from `Entries`. The array gets an empty name, unlike the interval and degas step arrays,
    // which carry names of their own.
    RegisterType(
        typeid(DO),
        MakeRecordDesc(
            {Member(DosePointCount(), 3548, [](const void* o) -> const void* { return o; }),
             SMemberInfo{DescribeArray(DO::kMaxEntries, GroupElement(typeid(DE)), point),
                         {},
                         [](const void* o) -> const void* { return o; }},
             Member(DescribeYesNoFlag(), 8735, GroupAt(&DO::LowDoseSwitch)),
             Member(DescribeReal14(), 8736, GroupAt(&DO::LowDose)),
             SMemberInfo{DescribeReal14(), GroupJoined(3549, 8737), GroupAt(&DO::RangeLow)},
             SMemberInfo{DescribeReal14(), GroupJoined(3550, 8737), GroupAt(&DO::RangeHigh)}},
            TextFromId(8697)));

    using EQ = CGasAdsAnalysisEquil;
    RegisterType(typeid(EQ::SEquil),
                 MakeRecordDesc({Member(PrepCount(), 3536, GroupAt(&EQ::SEquil::interval)),
                                 SMemberInfo{DescribeReal14(), GroupJoined(3514, 3543),
                                             GroupAt(&EQ::SEquil::pressure)}}));
    // No check against `Count` is made, so places beyond the rows in use are described with
    // whatever they hold. The index must stay below `kMaxEntries`, the bound given to
    // `DescribeArray`.
    const auto interval = [](const void* o, size_t i) -> const void* {
        return &static_cast<const EQ*>(o)->Entries[i];
    };
    RegisterType(
        typeid(EQ),
        MakeRecordDesc(
            {Member(PrepCount(), 3536, GroupAt(&EQ::Count)),
             Member(DescribeArray(EQ::kMaxEntries, GroupElement(typeid(EQ::SEquil)), interval),
                    3537, [](const void* o) -> const void* { return o; }),
             Member(PrepCount(), 3538, GroupAt(&EQ::HighPressureDelay)),
             Member(GroupChoice({8693, 3535}), 3539, GroupAt(&EQ::AnalysisMethod)),
             Member(PrepCount(), 3540, GroupAt(&EQ::ScanTime))},
            TextFromId(8694)));

    // The preparation's degas table: every one of its five places, whatever the count.
    using DS = CDegasTableEntry;
    // The three ramp rates all carry text 8665, so their names do not distinguish them and their
    // order in this list matters.
    RegisterType(typeid(DS),
                 MakeRecordDesc({Member(DescribeReal14(), 8666, GroupAt(&DS::SoakTemp)),
                                 Member(DescribeReal14(), 8665, GroupAt(&DS::BXRampRate)),
                                 Member(DescribeReal14(), 8665, GroupAt(&DS::HLRampRate)),
                                 Member(DescribeReal14(), 8665, GroupAt(&DS::MantleRampRate)),
                                 Member(PrepCount(), 8673, GroupAt(&DS::StepSoakTime))}));
    using DT = CDegasTable;
    const auto step = [](const void* o, size_t i) -> const void* {
        return &static_cast<const DT*>(o)->Entries[i];
    };
    RegisterType(
        typeid(DT),
        MakeRecordDesc({Member(PrepCount(), 3464, GroupAt(&DT::Count)),
                        Member(DescribeArray(DT::kMaxSteps, GroupElement(typeid(DS)), step), 3466,
                               [](const void* o) -> const void* { return o; }),
                        Member(DegasTypeChoice(), 3465, GroupAt(&DT::DegasType))},
                       TextFromId(8677)));

    using FS = CGasAdsFreespace;
    // The type and the two switches are described as plain numbers, not as choices or yes/no
    // flags. The last two volumes reuse the texts of the entered ones, 8701 and 8700, with 3462
    // joined to mark them as the type 1 values.
    RegisterType(
        typeid(FS),
        MakeRecordDesc(
            {Member(PrepCount(), 3465, GroupAt(&FS::Type)),
             Member(PrepCount(), 8715, GroupAt(&FS::MeasuredSwitch)),
             Member(DescribeReal14(), 8672, GroupAt(&FS::EvacuationTime)),
             Member(PrepCount(), 8716, GroupAt(&FS::OutgasTest)),
             Member(DescribeReal14(), 8717, GroupAt(&FS::OutgasDuration)),
             Member(DescribeReal14(), 8701, GroupAt(&FS::EnteredAmbient)),
             Member(DescribeReal14(), 8700, GroupAt(&FS::EnteredAnalysis)),
             Member(DescribeReal14(), 8718, GroupAt(&FS::Type1EvacuationTime)),
             SMemberInfo{DescribeReal14(), GroupJoined(3462, 8701), GroupAt(&FS::Type1Ambient)},
             SMemberInfo{DescribeReal14(), GroupJoined(3462, 8700), GroupAt(&FS::Type1Analysis)}},
            TextFromId(8692)));
}

}  // namespace

// Registers the groups first and the conditions that contain them last. No record is read here:
// the accessors and describers run later, when an actual object is described.
void RegisterAnalysisCondDescriptions() {
    RegisterPreparationDescription();
    RegisterGroupDescriptions();
    // The adsorptive parts are described by their adsorptive record.
    qvx::RegisterGasDescriptions();
    RegisterSampleModelDescriptions();
    // The gas descriptions must be registered by now, because this starts from the adsorptive's
    // own entry. It works on a copy, so the new name 3468 applies to the analysis adsorptive alone
    // and the general description keeps its name.
    STypeDesc analysisAdsorptive = FindTypeDesc(typeid(qvx::CGasAdsAdsorptiveData));
    analysisAdsorptive.getter = TextFromId(3468);
    RegisterType(typeid(qvx::CAnalysisCondAdsorptiveData), analysisAdsorptive);
    // The two backfill gases have no descriptions of their own: they show the adsorptive's
    // members under the conditions' member names.
    STypeDesc backfill = FindTypeDesc(typeid(qvx::CGasAdsAdsorptiveData));
    // Each class needs its own entry because `Adsorptive` looks a part up by its run-time class.
    // The copy is taken afresh, so it does not carry the analysis adsorptive's name.
    RegisterType(typeid(qvx::CPrepBackfillAdsorptiveData), backfill);
    RegisterType(typeid(qvx::CTermBackfillAdsorptiveData), backfill);

    // Ordinary fields are located with `At`; the four adsorptives at the end go through `PartAt`
    // with their subset ids. Each has a member name of its own, which tells the two backfill gases
    // apart although they share one description. A field added to the conditions does not appear
    // in the tree until it is listed here with a describer that matches its type.
    RegisterType(
        typeid(Cond),
        MakeRecordDesc(
            {Member(DescribeText(), 3464, At(&Cond::Description)),
             Member(Mode(), 8679, At(&Cond::AnalysisMode)),
             Member(DescribeRecord(typeid(CGasAdsAnalysisPrep)), 8691, At(&Cond::Preparation)),
             Member(DescribeRecord(typeid(CGasAdsFreespace)), 8692, At(&Cond::FreeSpace)),
             Member(DescribeRecord(typeid(CGasAdsAnalysisEquil)), 8693, At(&Cond::Equilibration)),
             Member(DescribeRecord(typeid(CGasAdsAnalysisBackf)), 8694, At(&Cond::Backfill)),
             Member(DescribePressureTableRows(), 8695, At(&Cond::PressureTable)),
             Member(DescribeRecord(typeid(CGasAdsPressureOpt)), 8696, At(&Cond::PressureOptions)),
             Member(DescribeRecord(typeid(CGasAdsDoseOpt)), 8697, At(&Cond::DoseOptions)),
             Member(DescribeRecord(typeid(qvx::PoAndTDC)), 8680, At(&Cond::PoAndT)),
             Member(DescribeYesNoFlag(), 8681, At(&Cond::AbsolutePressure)),
             Member(DescribeYesNoFlag(), 8682, At(&Cond::ReportOnly)),
             Member(Adsorptive(), 3468, PartAt(320)),
             Member(Adsorptive(), 8683, PartAt(qvx::CPrepBackfillAdsorptiveData::kId)),
             Member(Adsorptive(), 8684, PartAt(qvx::CPsatAdsorptiveData::kId)),
             Member(Adsorptive(), 8685, PartAt(qvx::CTermBackfillAdsorptiveData::kId))},
            TextFromId(3436)));
}
