/*
 * Registers, by type, how gas records are turned into a tree of labelled values. Each member entry
 * joins a describing function, a label getter and an accessor that goes from an untyped record
 * pointer to an untyped member pointer. The describing function casts that pointer back, reads the
 * value and adds a node with a raw text and a display text; a null pointer goes to AddNullMember
 * instead. Records that contain or derive from another described record hand its address on to
 * that type's description. RegisterGasDescriptions does the fixed set once, and
 * RegisterAnalysisBackfDescription adds a type whose accessors the caller supplies.
 */
#include "desktop/gas/gas_meta.h"

#include <cstdio>
#include <mutex>
#include <sstream>

#include "desktop/gas/adsorptive_data.h"
#include "desktop/gas/gas_ads_adsorptive.h"
#include "desktop/gas/po_and_t_dc.h"
#include "desktop/records/meta.h"

namespace qvx {

namespace {

using namespace NMeta;
using Data = CAdsorptiveDataSubset::SData;

// Makes an accessor for one member of the adsorptive data, reached through Data(). The record
// pointer must be the address of the CAdsorptiveDataSubset itself, because a cast from void*
// cannot adjust the address of a derived object.
template <typename M>
std::function<const void*(const void*)> In(M Data::*member) {
    return [member](const void* o) -> const void* {
        return &(static_cast<const CAdsorptiveDataSubset*>(o)->Data().*member);
    };
}

// Single values go into m_first of the node; a nested group goes into m_second, as Components
// does.
void Leaf(STypeValue& node, const CStr& value, const CStr& display, const TextGetter& name) {
    node.m_first.push_back(std::make_unique<STypeValue>(value, display, name));
}

DescribeFn Real() {
    return DescribeReal(14);
}

// For a bare double that carries no formatter of its own. The formatter is captured by reference,
// so it must live as long as the registered function.
DescribeFn DescribeFormatted(const TFormatter<double>& formatter) {
    return [&formatter](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        const double v = *static_cast<const double*>(d.object);
        // Stream defaults apply, so the raw text has six significant digits: 1234567 becomes
        // 1.23457e+06.
        std::wostringstream raw;
        raw << v;
        CStr display = formatter.FormatEditText(v);
        const CStr units = formatter.GetUnitsText();
        // A value without a unit gets no trailing space.
        if (!units.IsEmpty()) {
            display.AppendChar(u' ');
            display.Append(units);
        }
        Leaf(node, CStr::FromWide(raw.str()), display, d.getter);
        return node;
    };
}

// The raw text is the decimal number and the display is whatever the given function returns for
// it. The member must be a uint16_t.
DescribeFn Enum(CStr (*text)(uint16_t)) {
    return [text](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        const uint16_t v = *static_cast<const uint16_t*>(d.object);
        Leaf(node, CStr::FromUtf8(std::to_string(v)), text(v), d.getter);
        return node;
    };
}

// Joins the values into one leaf, with the same text as raw and display: 1.5, 2 and 30 give "1.5,
// 2, 30". An empty vector still adds a leaf, with empty text.
DescribeFn Reals() {
    return [](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        const auto& values = *static_cast<const std::vector<double>*>(d.object);
        std::ostringstream text;
        for (size_t i = 0; i < values.size(); ++i) text << (i ? ", " : "") << values[i];
        const CStr s = CStr::FromUtf8(text.str());
        Leaf(node, s, s, d.getter);
        return node;
    };
}

// The component list, walked from its head.
DescribeFn Components() {
    return [](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        const auto& list = *static_cast<const CMassSpecList*>(d.object);
        // The branch is added even when the list is empty, so the member still appears in the
        // tree.
        auto branch = std::make_unique<STypeValue>(CStr(), CStr(), d.getter);
        for (const auto* n = list.Head(); n; n = n->next.get()) {
            // Masses and intensities are parallel, and peaks of zero intensity are left out:
            // masses 28 and 14 with intensities 100 and 0 give "28:100 ".
            std::ostringstream peaks;
            for (size_t k = 0; k < n->entry.masses.size(); ++k)
                if (n->entry.intensities[k] != 0)
                    peaks << n->entry.masses[k] << ":" << n->entry.intensities[k] << " ";
            const CStr name = n->entry.name;
            // The raw text is the name, a space and the peaks, while the display is the name
            // alone. With no peaks left the raw text ends in that one space.
            branch->m_first.push_back(std::make_unique<STypeValue>(
                CStr::FromUtf8(name.ToUtf8() + " " + peaks.str()), name, TextFromId(3450)));
        }
        node.m_second.push_back(std::move(branch));
        return node;
    };
}

// Writes each point as pressure first, then temperature, so a point of 760 at 77.35 gives "(760,
// 77.35) ". Both the adsorptive data and PoAndTDC use it for their psatVsT tables.
DescribeFn PsatPoints() {
    return [](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        const auto& table = *static_cast<const CPsatVsTDC*>(d.object);
        std::ostringstream text;
        for (const auto& p : table.Points())
            text << "(" << p.psat << ", " << p.temperatureK << ") ";
        const CStr s = CStr::FromUtf8(text.str());
        Leaf(node, s, s, d.getter);
        return node;
    };
}

// Any non-zero number displays as true, but the raw text keeps the number itself, so 2 stays "2".
// The member must be a uint16_t, not a bool.
DescribeFn Flag() {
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

// A value with its own formatter: the raw number, and the edit text with the unit for display.
DescribeFn Numeric() {
    return [](const SMemberDesc& d, STypeValue& node) -> STypeValue& {
        if (!d.object) {
            AddNullMember(d, node);
            return node;
        }
        // The pointer must already be that of the TFormattedNumeric base, which InPoValue
        // provides; the plain InPo accessor would pass the address of the derived value type.
        const auto& value = *static_cast<const TFormattedNumeric<double>*>(d.object);
        std::wostringstream raw;
        raw << value.GetValue();
        CStr display = value.FormatEdit();
        const CStr units = value.GetUnitsText();
        if (!units.IsEmpty()) {
            display.AppendChar(u' ');
            display.Append(units);
        }
        Leaf(node, CStr::FromWide(raw.str()), display, d.getter);
        return node;
    };
}

// Builds a label from two texts, so that members sharing one text can still be told apart: the two
// option members of PoAndTDC share 3465 and differ in the second id.
TextGetter Pair(unsigned a, unsigned b) {
    return JoinParen(TextFromId(a), TextFromId(b));
}

// The counterpart of In for PoAndTDC, whose members are reached directly and not through Data().
template <typename M>
std::function<const void*(const void*)> InPo(M PoAndTDC::*member) {
    return [member](const void* o) -> const void* {
        return &(static_cast<const PoAndTDC*>(o)->*member);
    };
}

// A formatted value member, handed on as its formatted-value base.
template <typename M>
std::function<const void*(const void*)> InPoValue(M PoAndTDC::*member) {
    return [member](const void* o) -> const void* {
        // The conversion to the base must happen while the type is still known. Once the address
        // is a void pointer, Numeric can only cast it straight to the base.
        const TFormattedNumeric<double>& value = static_cast<const PoAndTDC*>(o)->*member;
        return &value;
    };
}

// Nothing checks that the describing function fits the accessor, since the member type is lost in
// between. Pairing Flag with a double, for example, would compile and read two of its bytes as a
// number.
SMemberInfo Member(DescribeFn describe, TextGetter name,
                   std::function<const void*(const void*)> at) {
    return SMemberInfo{std::move(describe), std::move(name), std::move(at)};
}

void RegisterAll() {
    // The formatted doubles here are stored bare, so each entry names the value type whose
    // formatter supplies the display text and unit. Changing a member's type in SData means
    // changing its describing function here too.
    std::vector<SMemberInfo> members = {
        Member(DescribeText(), TextFromId(3464), In(&Data::description)),
        Member(DescribeText(), TextFromId(3470), In(&Data::adsorptiveName)),
        Member(Enum(&CAdsorptiveDataSubset::DosingModeText), TextFromId(3471),
               In(&Data::dosingMode)),
        Member(DescribeFormatted(DManifoldPress::Formatter()), TextFromId(3482),
               In(&Data::manifoldPressure)),
        Member(Flag(), TextFromId(3483), In(&Data::nonCondensable)),
        Member(Real(), TextFromId(3484), In(&Data::nonIdealityFactor)),
        Member(Real(), TextFromId(3485), In(&Data::densityConversionFactor)),
        Member(Real(), TextFromId(3486), In(&Data::hardSphereDiameter)),
        Member(DescribeFormatted(DAdsorbateCSArea::Formatter()), TextFromId(3487),
               In(&Data::crossSectionalArea)),
        Member(DescribeFormatted(DAdsorbateMolWeight::Formatter()), TextFromId(3489),
               In(&Data::molecularWeight)),
        Member(DescribeFormatted(DMFCGasConstant::Formatter()), TextFromId(3490),
               In(&Data::mfcGasConstant)),
        Member(PsatPoints(), TextFromId(3491), In(&Data::psatVsT)),
        Member(DescribeText(), TextFromId(3492), In(&Data::fpiFileName)),
        Member(Enum(&CAdsorptiveDataSubset::CompressibilityCorrectionText), TextFromId(3493),
               In(&Data::compressibilityCorrection)),
        Member(Enum(&CAdsorptiveDataSubset::VaporPressureRelationText), TextFromId(3494),
               In(&Data::vaporPressureRelation)),
        Member(DescribeFormatted(DVaporParamA::Formatter()), TextFromLiteral(CStr(u"A")),
               In(&Data::vaporParamA)),
        Member(DescribeFormatted(DVaporParamB::Formatter()), TextFromLiteral(CStr(u"B")),
               In(&Data::vaporParamB)),
        Member(DescribeFormatted(DVaporParamC::Formatter()), TextFromLiteral(CStr(u"C")),
               In(&Data::vaporParamC)),
        Member(DescribeFormatted(DKelvin3::Formatter()), TextFromId(3496), In(&Data::vaporTempLow)),
        Member(DescribeFormatted(DKelvin3::Formatter()), TextFromId(3497),
               In(&Data::vaporTempHigh)),
        Member(Components(), TextFromId(3476), In(&Data::massSpecList)),
        Member(Reals(), TextFromLiteral(CStr(u"massSpecValues")), In(&Data::massSpecValues)),
        Member(DescribeRecord(typeid(CCompressibilityDataContainer)), TextFromId(3498),
               In(&Data::compressibilityData)),
        Member(Flag(), TextFromId(3499), In(&Data::dosingOptionA)),
        Member(Flag(), TextFromId(3500), In(&Data::dosingOptionB)),
        Member(Flag(), TextFromId(3501), In(&Data::vaporTempControlled)),
        Member(DescribeFormatted(DVaporTemperature::Formatter()), TextFromId(3502),
               In(&Data::vaporTemperature)),
        Member(DescribeFormatted(DThermalConductivity::Formatter()), TextFromId(3503),
               In(&Data::thermalConductivity)),
        Member(Flag(), TextFromId(3505), In(&Data::isMixture)),
        Member(DescribeFormatted(DActiveGasPctConc::Formatter()), TextFromId(3506),
               In(&Data::activeGasPercent)),
        Member(DescribeText(), TextFromId(3507), In(&Data::balanceGasFile)),
        Member(DescribeText(), TextFromId(3508), In(&Data::activeGasFile)),
    };
    RegisterType(typeid(CAdsorptiveDataSubset), MakeRecordDesc(members));
    RegisterType(
        typeid(CCompressibilityDataContainer),
        MakeRecordDesc({Member(Flag(), TextFromId(3510), [](const void* o) -> const void* {
            // In serves only the adsorptive data, so this accessor is written out. Flag reads the
            // member as a uint16_t.
            return &static_cast<const CCompressibilityDataContainer*>(o)->m_useFSCorrection;
        })}));
    // The gas-adsorption record and its parts are described by their adsorptive record.
    auto asAdsorptive =
        MakeRecordDesc({Member(DescribeRecord(typeid(CAdsorptiveDataSubset)), TextFromId(3203),
                               [](const void* o) -> const void* {
                                   // Cast first to the exact type the void pointer came from, then
                                   // to the base, so that any address shift is applied. The result
                                   // is the pointer that the accessors made by In expect.
                                   return static_cast<const CAdsorptiveDataSubset*>(
                                       static_cast<const CGasAdsAdsorptiveData*>(o));
                               })});
    RegisterType(typeid(CGasAdsAdsorptiveData), asAdsorptive);
    // The Psat adsorptive is its gas-adsorption part under a label of its own.
    RegisterType(typeid(CPsatAdsorptiveData),
                 MakeRecordDesc({Member(DescribeRecord(typeid(CGasAdsAdsorptiveData)), &DefaultText,
                                        [](const void* o) -> const void* {
                                            // Steps up one level only. The gas-adsorption
                                            // description then steps up to the adsorptive record,
                                            // whose own entries read the members.
                                            return static_cast<const CGasAdsAdsorptiveData*>(
                                                static_cast<const CPsatAdsorptiveData*>(o));
                                        })},
                                TextFromId(8684)));

    // Formatted values use InPoValue with Numeric; the rest use InPo. The manifold pressure is a
    // bare double here, hence Real, and the two options show as plain numbers.
    RegisterType(
        typeid(PoAndTDC),
        MakeRecordDesc(
            {
                Member(DescribePlain<uint16_t>(), Pair(3465, 3582), InPo(&PoAndTDC::poOption)),
                Member(DescribePlain<uint16_t>(), Pair(3465, 3509),
                       InPo(&PoAndTDC::temperatureOption)),
                Member(Numeric(), TextFromId(3536), InPoValue(&PoAndTDC::poInterval)),
                Member(Numeric(), Pair(3460, 3582), InPoValue(&PoAndTDC::po)),
                Member(Numeric(), TextFromId(3509), InPoValue(&PoAndTDC::bathTemperature)),
                Member(Numeric(), Pair(3462, 8753), InPoValue(&PoAndTDC::poOption4)),
                Member(Numeric(), Pair(3551, 3509), InPoValue(&PoAndTDC::ambientTemperature)),
                Member(DescribeText(), TextFromId(3470), InPo(&PoAndTDC::psatGasName)),
                Member(DescribeText(), TextFromId(3531), InPo(&PoAndTDC::psatGasDescription)),
                Member(PsatPoints(), TextFromId(3491), InPo(&PoAndTDC::psatVsT)),
                Member(Real(), TextFromId(3482), InPo(&PoAndTDC::psatManifoldPressure)),
                Member(Numeric(), Pair(3462, 3582), InPoValue(&PoAndTDC::poComputedT)),
            },
            TextFromId(8680)));
}

}  // namespace

// May be called repeatedly and from several threads: later callers wait for the first to finish,
// and if it throws, the next call tries again.
void RegisterGasDescriptions() {
    static std::once_flag once;
    std::call_once(once, RegisterAll);
}

// The accessors receive the address of an object of the given type. The two options must lead to
// uint16_t members and the gas to a text that DescribeText can read; an option accessor may return
// null, which Flag handles. Each call registers again, as no once-guard applies here.
void RegisterAnalysisBackfDescription(const std::type_info& type, FMemberAt option1,
                                      FMemberAt option2, FMemberAt gas) {
    RegisterType(type, MakeRecordDesc({Member(Flag(), TextFromId(3541), std::move(option1)),
                                       Member(Flag(), TextFromId(3542), std::move(option2)),
                                       Member(DescribeText(), TextFromId(3469), std::move(gas))},
                                      TextFromId(8693)));
}

}  // namespace qvx
