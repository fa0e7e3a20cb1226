// The reflected description of the analysis conditions: the named tree of their values that the
// XML form of a sample and the change tracking of the editors are built from.
#include <cstdio>
#include <string>
#include <typeinfo>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/conditions/cond_values.h"
#include "desktop/gas/gas_ads_adsorptive.h"
#include "desktop/gas/gas_meta.h"
#include "desktop/records/meta.h"
#include "desktop/sample/degas_cond.h"
#include "desktop/sample/sample_meta.h"
#include "desktop/sample/value_formats.h"

using namespace NMeta;

namespace {

constexpr unsigned kNullText = 3433;

using Cond = CGasAdsAnalysisCond;

template <typename M>
std::function<const void*(const void*)> At(M Cond::*member) {
    return
        [member](const void* o) -> const void* { return &(static_cast<const Cond*>(o)->*member); };
}

// 320 is the analysis adsorptive.
std::function<const void*(const void*)> PartAt(int subsetId) {
    return [subsetId](const void* o) -> const void* {
        return &static_cast<const Cond*>(o)->AdsorptivePart(static_cast<uint16_t>(subsetId));
    };
}

SMemberInfo Member(DescribeFn describe, unsigned nameId,
                   std::function<const void*(const void*)> at) {
    return SMemberInfo{std::move(describe), TextFromId(nameId), std::move(at)};
}

void Leaf(STypeValue& node, const CStr& value, const CStr& display, const TextGetter& name) {
    node.m_first.push_back(std::make_unique<STypeValue>(value, display, name));
}

DescribeFn Switch() {
    return [](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        const uint16_t v = *static_cast<const uint16_t*>(d.object);
        Leaf(node, CStr::FromUtf8(std::to_string(v)), BoolText(v != 0)(), d.getter);
        return node;
    };
}

DescribeFn Mode() {
    return [](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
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

// The table: one child per row, each described as a pressure row.
DescribeFn TableRows() {
    return [](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        auto table = std::make_unique<STypeValue>(CStr(), CStr(), d.getter);
        const auto& rows = static_cast<const CPressureTable*>(d.object)->Items();
        const STypeDesc& rowDesc = FindTypeDesc(typeid(CPressureData));
        for (size_t i = 0; i < rows.size(); ++i) {
            auto row = std::make_unique<STypeValue>(
                CStr(), CStr(), TextFromLiteral(CStr::FromUtf8(std::to_string(i + 1))));
            if (rowDesc.describe) rowDesc.describe(SMemberDesc{&rows[i], rowDesc.getter}, *row);
            table->m_first.push_back(std::move(row));
        }
        node.m_second.push_back(std::move(table));
        return node;
    };
}

DescribeFn Adsorptive() {
    return DescribeRecordPointer([](const void* o) -> const std::type_info& {
        return typeid(*static_cast<const qvx::CGasAdsAdsorptiveData*>(o));
    });
}

using Prep = CGasAdsAnalysisPrep;

template <typename M>
std::function<const void*(const void*)> PrepAt(M Prep::*member) {
    return
        [member](const void* o) -> const void* { return &(static_cast<const Prep*>(o)->*member); };
}

// A real as stored, to fourteen significant digits.
DescribeFn PrepReal() {
    return [](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        char text[40];
        std::snprintf(text, sizeof text, "%.14g", *static_cast<const double*>(d.object));
        Leaf(node, CStr::FromUtf8(text), CStr::FromUtf8(text), d.getter);
        return node;
    };
}

// A value of a value class: the stored number, shown as its formatter edits it, with the unit.
DescribeFn PrepFormatted(const TFormatter<double>& formatter) {
    return [&formatter](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        const double v = *static_cast<const double*>(d.object);
        char text[40];
        std::snprintf(text, sizeof text, "%.14g", v);
        CStr display = formatter.FormatEditText(v);
        const CStr unit = formatter.GetUnitsText();
        if (!unit.IsEmpty()) display.Append(CStr(u" ") + unit);
        Leaf(node, CStr::FromUtf8(text), display, d.getter);
        return node;
    };
}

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
        const uint32_t v = *static_cast<const uint32_t*>(d.object);
        static const unsigned kTexts[] = {3454, 3456, 3457};
        Leaf(node, CStr::FromUtf8(std::to_string(v)),
             CStr::CStrFromResource(v <= 2 ? kTexts[v] : kNullText), d.getter);
        return node;
    };
}

void RegisterPreparationDescription() {
    RegisterType(
        typeid(Prep),
        MakeRecordDesc(
            {Member(Switch(), 8669, PrepAt(&Prep::FastEvacuation)),
             Member(PrepReal(), 8667, PrepAt(&Prep::EvacuationRate)),
             Member(PrepReal(), 8668, PrepAt(&Prep::EvacuationPressure)),
             Member(PrepReal(), 8672, PrepAt(&Prep::EvacuationTime)),
             Member(Switch(), 8686, PrepAt(&Prep::TimedStepEnabled)),
             Member(PrepCount(), 8687, PrepAt(&Prep::TimedStepDuration)),
             Member(Switch(), 8708, PrepAt(&Prep::PrepOptionFlag)),
             Member(PrepFormatted(DVacSet::Formatter()), 8671, PrepAt(&Prep::VacuumSetpoint)),
             Member(PrepFormatted(DVacuumLevel::Formatter()), 8670, PrepAt(&Prep::VacuumLevel)),
             SMemberInfo{PrepReal(), JoinParen(TextFromId(8667), TextFromId(8714)),
                         PrepAt(&Prep::EvacuationRatePerMinute)},
             Member(Switch(), 8689, PrepAt(&Prep::PrepBackfill)),
             Member(Switch(), 8690, PrepAt(&Prep::PrepHeating)),
             Member(PrepFormatted(DHLTempTarget::Formatter()), 8666,
                    PrepAt(&Prep::HeatingTargetTemperature)),
             Member(PrepFormatted(DHeatingMantleRampRate::Formatter()), 8665,
                    PrepAt(&Prep::HeatingRampRate)),
             Member(PrepFormatted(DHLHoldPress::Formatter()), 8674, PrepAt(&Prep::HoldPressure)),
             Member(DescribeRecord(typeid(CDegasTable)), 8677, PrepAt(&Prep::DegasTable)),
             Member(PrepElevator(), 3534, PrepAt(&Prep::ElevatorOperation))},
            TextFromId(6665)));
}

}  // namespace

void RegisterAnalysisCondDescriptions() {
    RegisterPreparationDescription();
    // The adsorptive parts are described by their adsorptive record.
    qvx::RegisterGasDescriptions();
    RegisterSampleModelDescriptions();
    STypeDesc analysisAdsorptive = FindTypeDesc(typeid(qvx::CGasAdsAdsorptiveData));
    analysisAdsorptive.getter = TextFromId(3468);
    RegisterType(typeid(qvx::CAnalysisCondAdsorptiveData), analysisAdsorptive);
    // The two backfill gases have no descriptions of their own: they show the adsorptive's
    // members under the conditions' member names.
    STypeDesc backfill = FindTypeDesc(typeid(qvx::CGasAdsAdsorptiveData));
    RegisterType(typeid(qvx::CPrepBackfillAdsorptiveData), backfill);
    RegisterType(typeid(qvx::CTermBackfillAdsorptiveData), backfill);

    RegisterType(
        typeid(Cond),
        MakeRecordDesc(
            {Member(DescribeText(), 3464, At(&Cond::Description)),
             Member(Mode(), 8679, At(&Cond::AnalysisMode)),
             Member(DescribeRecord(typeid(CGasAdsAnalysisPrep)), 8691, At(&Cond::Preparation)),
             Member(DescribeRecord(typeid(CGasAdsFreespace)), 8692, At(&Cond::FreeSpace)),
             Member(DescribeRecord(typeid(CGasAdsAnalysisEquil)), 8693, At(&Cond::Equilibration)),
             Member(DescribeRecord(typeid(CGasAdsAnalysisBackf)), 8694, At(&Cond::Backfill)),
             Member(TableRows(), 8695, At(&Cond::PressureTable)),
             Member(DescribeRecord(typeid(CGasAdsPressureOpt)), 8696, At(&Cond::PressureOptions)),
             Member(DescribeRecord(typeid(CGasAdsDoseOpt)), 8697, At(&Cond::DoseOptions)),
             Member(DescribeRecord(typeid(qvx::PoAndTDC)), 8680, At(&Cond::PoAndT)),
             Member(Switch(), 8681, At(&Cond::AbsolutePressure)),
             Member(Switch(), 8682, At(&Cond::ReportOnly)), Member(Adsorptive(), 3468, PartAt(320)),
             Member(Adsorptive(), 8683, PartAt(qvx::CPrepBackfillAdsorptiveData::kId)),
             Member(Adsorptive(), 8684, PartAt(qvx::CPsatAdsorptiveData::kId)),
             Member(Adsorptive(), 8685, PartAt(qvx::CTermBackfillAdsorptiveData::kId))},
            TextFromId(3436)));
}
