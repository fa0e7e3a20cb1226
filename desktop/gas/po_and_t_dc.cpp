/*
 * Holds the choice of how Po and the analysis temperature are obtained, moves it to and from a
 * versioned stream, and turns it into report rows and captions. poOption and temperatureOption
 * steer the rest: they pick which stored Po value GetPoValue() hands out and which rows
 * GetOptionsRows() builds for AddOptionsTable(). ReadData() accepts older layouts and brings them
 * to the current fields, while WriteData() knows just the newest one. The free functions at the
 * end join the two options into one index for the condition editors and turn an index back into
 * text.
 */
#include "desktop/gas/po_and_t_dc.h"

#include <cmath>

#include "desktop/core/base_units.h"
#include "desktop/core/units.h"
#include "desktop/gas/gas_ads_adsorptive.h"
#include "desktop/gas/gas_report.h"

namespace qvx {

namespace {

constexpr int32_t kOptionAmbient = 1051;
constexpr int32_t kOptionPoInterval = 1032;

// Options 0, 4 and 7 are left out: they keep their own Po value even when the temperature follows
// from Po.
bool UsesComputedPo(uint16_t option) {
    return option == 1 || option == 2 || option == 3 || option == 5 || option == 6 || option == 8;
}

// Stores a value read from a file as it stands (no clamping: the file's value is the value).
void ReadPoTValue(CInStream& in, TFormattedNumeric<double>& value) {
    double x = 0;
    if (in.Get(x)) value.SetValue(x);
}

// The text with its placeholders filled with the current label of the Po unit.
CStr WithPoUnits(uint32_t textId) {
    CStr label;
    CBaseUnits::Instance().FormatUnitsText(
        label, CUnitsTypeList::CUnitsTypeListOf(GasPo_T::Instance()), true);
    // The label goes in three times to serve texts with several placeholders; texts without one
    // pass through here as well.
    return CStr(LoadFormat(textId) % label.ToWide() % label.ToWide() % label.ToWide());
}

}  // namespace

PoAndTDC::PoAndTDC(CCoordSubset* owner, CPsatAdsorptiveData* psatAdsorptive)
    : CLinkSubsetOptions(owner), m_psatAdsorptive(psatAdsorptive) {
    // Called from a constructor, this runs the version of this class even when a derived object is
    // being built.
    SetDefaults();
}

void PoAndTDC::SetDefaults() {
    poOption = 0;
    temperatureOption = 0;
    poInterval.SetValue(poInterval.Formatter().GetDefault());
    po.SetValue(po.Formatter().GetDefault());
    bathTemperature.SetValue(bathTemperature.Formatter().GetDefault());
    poOption4.SetValue(poOption4.Formatter().GetDefault());
    poComputedT.SetValue(poComputedT.Formatter().GetDefault());
    ambientTemperature.SetValue(ambientTemperature.Formatter().GetDefault());
    psatGasName = CStr(u"N2");
    psatGasDescription = CStr(u"Nitrogen");
    psatVsT.SetDefaults();
    psatManifoldPressure = kDefaultPsatManifold;
}

uint32_t PoAndTDC::GetDataSize() const {
    // Of the 61 bytes, 60 are the fixed fields of WriteData(): two u16 and seven doubles, 4 + 56.
    // A new field there has to be counted here too.
    return 61 + psatGasName.GetStreamSize() + psatGasDescription.GetStreamSize() +
           psatVsT.GetDataSize();
}

// Returns 0 as soon as a required part is missing; the fields read up to then keep their new
// values, so a failed read leaves a mixed record.
uint16_t PoAndTDC::ReadData(CInStream& in) {
    const uint8_t v = m_version;
    if (!in.Get(poOption) || !in.Get(temperatureOption)) return 0;
    if (v >= 7) {
        ReadPoTValue(in, poInterval);
        ReadPoTValue(in, po);
        ReadPoTValue(in, bathTemperature);
        ReadPoTValue(in, poOption4);
        ReadPoTValue(in, ambientTemperature);
    } else {
        // Up to version 6 the interval is a u16, there is no value for option 4, and the ambient
        // temperature is not stored at this place.
        uint16_t minutes = 0;
        if (in.Get(minutes)) poInterval.SetValue(minutes);
        ReadPoTValue(in, po);
        ReadPoTValue(in, bathTemperature);
        poOption4.SetValue(poOption4.Formatter().GetDefault());
    }
    // ReadPoTValue() reports no failure itself, so a short stream shows up in this test.
    if (!in.Ok()) return 0;

    // Up to version 4 the gas name takes 4 bytes, in version 5 it takes 6, and the description
    // takes 41 in both. Version 1 has no description, so a fixed text stands in. Later versions
    // use strings that read themselves.
    if (v <= 4) {
        if (!ReadFixedAnsiText(in, 4, psatGasName)) return 0;
        if (v == 1) {
            psatGasDescription = CStr(u"Old Sample File");
        } else if (!ReadFixedAnsiText(in, 41, psatGasDescription)) {
            return 0;
        }
    } else if (v == 5) {
        if (!ReadFixedAnsiText(in, 6, psatGasName) ||
            !ReadFixedAnsiText(in, 41, psatGasDescription))
            return 0;
    } else if (!psatGasName.Read(in) || !psatGasDescription.Read(in)) {
        return 0;
    }

    psatVsT.Read(in);
    if (in.Ok()) {
        if (v <= 2)
            psatManifoldPressure = kDefaultPsatManifold;
        else
            in.Get(psatManifoldPressure);
    }
    // Versions 4 to 6 keep the ambient temperature here, behind the manifold pressure; version 7
    // moved it up to the other values, where it has already been read.
    if (in.Ok() && v <= 6) {
        if (v <= 3)
            ambientTemperature.SetValue(ambientTemperature.Formatter().GetDefault());
        else
            ReadPoTValue(in, ambientTemperature);
    }
    // Older files had no separate "Po from the entered temperature" option.
    if (v <= 7 && poOption == 2 && temperatureOption == 0) poOption = 7;
    if (psatManifoldPressure < 1.0) psatManifoldPressure = kDefaultPsatManifold;
    if (bathTemperature.GetValue() < 1.0) bathTemperature.SetValue(1.0);
    // A damaged record's NaN or infinity would pass every later comparison: it takes the default.
    if (!std::isfinite(bathTemperature.GetValue()))
        bathTemperature.SetValue(bathTemperature.Formatter().GetDefault());
    // This value is the last in the record and exists from version 9 on; earlier records would run
    // past their end if it were read.
    if (v >= 9)
        ReadPoTValue(in, poComputedT);
    else
        poComputedT.SetValue(poComputedT.Formatter().GetDefault());
    return in.Ok() ? 1 : 0;
}

// The order must stay the one ReadData() follows for the current version. A field added or moved
// here needs a higher kVersion and a branch there, or existing files are read wrongly.
uint16_t PoAndTDC::WriteData(COutStream& out) const {
    out.PutU16(poOption);
    out.PutU16(temperatureOption);
    out.PutF64(poInterval.GetValue());
    out.PutF64(po.GetValue());
    out.PutF64(bathTemperature.GetValue());
    out.PutF64(poOption4.GetValue());
    out.PutF64(ambientTemperature.GetValue());
    psatGasName.Write(out);
    psatGasDescription.Write(out);
    if (!psatVsT.Write(out)) return 0;
    out.PutF64(psatManifoldPressure);
    out.PutF64(poComputedT.GetValue());
    return 1;
}

bool PoAndTDC::UsesComputedTemperaturePo() const {
    return temperatureOption == 1 && UsesComputedPo(poOption);
}

// The reference goes to the stored field itself, so SetPoValue() writes to whichever value the
// options select at that moment. With temperatureOption 1, option 2 gives poComputedT, but option
// 4 still gives poOption4. Set the options before the value.
TFormattedNumeric<double>& PoAndTDC::GetPoValue() {
    if (UsesComputedTemperaturePo()) return poComputedT;
    if (poOption == 4) return poOption4;
    return po;
}

double PoAndTDC::GetAmbientTemperature() const {
    // Without an owner, or with the feature off, the stored ambient temperature is ignored and 298
    // K is used.
    return IsLinkedOptionEnabled(kOptionAmbient) ? ambientTemperature.GetValue() : kFixedAmbientK;
}

std::vector<SPoReportRow> PoAndTDC::GetOptionsRows() const {
    static constexpr uint32_t kOptionTexts[] = {6232, 6330, 8260, 6236, 6235,
                                                6331, 8259, 6234, 8261};
    std::vector<SPoReportRow> rows;
    // An option of 9 or more, as a file may hold, would index past the table; its row gets an
    // empty value instead.
    uint32_t optionText = poOption < 9 ? kOptionTexts[poOption] : 0;
    // The same feature flag swaps the text of option 1 and drops its interval row in the switch
    // below, so both tests have to change together.
    if (poOption == 1 && IsLinkedOptionEnabled(kOptionPoInterval)) optionText = 6334;
    rows.push_back({6231, optionText ? CStr::CStrFromResource(optionText) : CStr()});
    switch (poOption) {
        case 0:
            rows.push_back({6237, po.FormatWithUnits(0)});
            break;
        case 1:
            if (!IsLinkedOptionEnabled(kOptionPoInterval))
                rows.push_back({6240, poInterval.FormatWithUnits(0)});
            break;
        case 2:
            rows.push_back({6332, m_psatAdsorptive ? m_psatAdsorptive->GetDescription() : CStr()});
            break;
        case 4:
            rows.push_back({8262, poOption4.FormatWithUnits(0)});
            break;
        default:
            break;
    }
    rows.push_back(
        {8263, temperatureOption == 0 ? CStr::CStrFromResource(6232) : WithPoUnits(6333)});
    // The entered bath temperature is listed just for choice 0; otherwise the temperature follows
    // from Po.
    if (temperatureOption == 0) rows.push_back({6335, bathTemperature.FormatWithUnits(0)});
    if (IsLinkedOptionEnabled(kOptionAmbient))
        rows.push_back({6252, ambientTemperature.FormatWithUnits(0)});
    return rows;
}

void* PoAndTDC::AddOptionsTable(IGasReportPage& page, void*& after, bool show) const {
    std::unique_ptr<IGasOptionTable> table = page.AddOptionTable(after, WithPoUnits(6230), show);
    // Labels that name the Po take the unit label; the others have no placeholder.
    for (const SPoReportRow& row : GetOptionsRows())
        table->AddRow(WithPoUnits(row.label), row.value);
    return after;
}

void* PoAndTDC::AddOptionsTable(void* section, void* model, void*& after, bool show) const {
    std::unique_ptr<IGasReportPage> page = MakeGasReportPage(section, model, nullptr);
    return page ? AddOptionsTable(*page, after, show) : after;
}

// Pairs without an entry fall back to 5, the index of entered Po with entered temperature: (0, 7)
// gives 3 and (1, 2) gives 0, but (1, 3) gives 5. The numbers must agree with kPoOfIndex in
// FormatCombinedPoOptionText().
int GetCombinedPoOptionIndex(int temperatureOption, int poOption) {
    if (temperatureOption == 0) {
        switch (poOption) {
            case 1:
                return 4;
            case 2:
                return 10;
            case 3:
                return 7;
            case 4:
                return 6;
            case 5:
                return 8;
            case 6:
                return 9;
            case 7:
                return 3;
            default:
                return 5;
        }
    }
    if (temperatureOption == 1) {
        if (poOption == 0) return 2;
        if (poOption == 1) return 1;
        if (poOption == 2) return 0;
    }
    return 5;
}

CStr FormatPoOptionText(int poOption, bool flag) {
    // Option 5 gives 6265. The flag matters for option 3 alone, which then takes 6253 instead of
    // 6263.
    const uint32_t id = flag && poOption == 3 ? 6253u : 6260u + static_cast<uint32_t>(poOption);
    return WithPoUnits(id);
}

CStr FormatCombinedPoOptionText(int index) {
    // The Po option each combined index stands for; indexes 0-2 take their temperature from Po.
    static constexpr int kPoOfIndex[11] = {2, 1, 0, 7, 1, 0, 4, 3, 5, 6, 2};
    if (index >= 0 && index <= 2) return WithPoUnits(6271u + static_cast<uint32_t>(index));
    // An index outside the table is treated as option 0. Index 10 gives option 2 and so text 6262,
    // while index 0, the same option, was answered above with 6271.
    return FormatPoOptionText(index > 0 && index < 11 ? kPoOfIndex[index] : 0, false);
}

}  // namespace qvx
