#include "desktop/control/analysis_wizard.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include <unistd.h>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/control/busy_cursor.h"
#include "desktop/control/sample_selection.h"
#include "desktop/control/wizard_record.h"
#include "desktop/core/app_paths.h"
#include "desktop/core/base_units.h"
#include "desktop/core/datetime.h"
#include "desktop/core/log.h"
#include "desktop/core/units.h"
#include "desktop/gas/gas_ads_adsorptive.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/instrument/inst_system.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/records/hub.h"
#include "desktop/records/subset_file.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_id_control.h"
#include "desktop/sample/sample_tube.h"
#include "desktop/sample/sample_tube_data.h"
#include "desktop/sample/value_formats.h"

namespace {

const SAnalysisModeInfo kModes[4] = {
    {"AnalysisWindow", 30096, 30, 30045, 1082},
    {"QuickStartWindow", 30098, 31, 30046, 1085},
    {"BlankWindow", 30097, 32, 30047, 1083},
    {"PCPWindow", 30099, 43, 30048, 1084},
};

template <typename T>
void PutAt(CAnalysisDataTypes::SStartAnalysis& r, size_t at, T value) {
    if (at + sizeof(T) > r.bytes.size()) return;
    qvx::CByteWriter::Encode(value, reinterpret_cast<uint8_t*>(r.data() + at));
}

uint16_t U16From(const CAnalysisDataTypes::SStartAnalysis& r, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(r.bytes[at]) |
                                 static_cast<uint8_t>(r.bytes[at + 1]) << 8);
}

float F32From(const CAnalysisDataTypes::SStartAnalysis& r, size_t at) {
    uint32_t bits = 0;
    for (size_t i = 0; i < 4; ++i)
        bits |= static_cast<uint32_t>(static_cast<uint8_t>(r.bytes[at + i])) << (8 * i);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

std::string FormatNumber(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A pressure as the analyst reads it: Po's format in the chosen unit, with the unit.
CStr PoWithUnits(double mmHg) {
    const TFormatter<double>& f = DPoPress::Formatter();
    return f.FormatEditText(mmHg) + CStr(u" ") + f.GetUnitsText();
}

// Nitrogen's cross-section (nm2) and liquid density conversion (cm3 liquid per cm3 STP), for
// conditions whose adsorptive gives neither.
constexpr double kNitrogenCrossSectionNm2 = 0.162;
constexpr double kNitrogenDensityConversion = 0.0015468;

}  // namespace

const SAnalysisModeInfo& AnalysisModeInfo(int32_t mode) {
    return kModes[mode >= 0 && mode < 4 ? mode : 0];
}

bool ReadSampleConditions(const CGasAdsSample& sample, CGasAdsAnalysisCond& cond) {
    CCoordSubset* part = sample.GetPart(kSubsetAnalysisConditions);
    // With the conditions' part factory registered the sample holds the record itself; without
    // it, the part's stored bytes.
    if (const auto* record = dynamic_cast<const CGasAdsAnalysisCond*>(part)) {
        COutStream out;
        if (record->Write(out) == 0) return false;
        CInStream in(out.Bytes());
        return cond.Read(in) != 0;
    }
    auto* raw = dynamic_cast<CRawSamplePart*>(part);
    if (!raw || raw->Bytes().empty()) return false;
    CInStream in(raw->Bytes());
    return cond.Read(in) != 0;
}

bool WriteSampleConditions(CGasAdsSample& sample, const CGasAdsAnalysisCond& cond) {
    CCoordSubset* part = sample.GetPart(kSubsetAnalysisConditions);
    if (!part) return false;
    COutStream out;
    if (cond.Write(out) == 0) return false;
    CInStream in(out.Bytes());
    // The record reads itself; the stored bytes of a part without its factory are replaced.
    if (auto* record = dynamic_cast<CGasAdsAnalysisCond*>(part)) return record->Read(in) != 0;
    auto* raw = dynamic_cast<CRawSamplePart*>(part);
    return raw && raw->Read(in) != 0;
}

// ---- the start check and the start record

CStr CheckStartSample(CGasAdsSample* sample, const SStartInputs& in) {
    using namespace NStartCheck;
    if (!sample) return FormatMessageId(kNoSample, {});
    CStr errors;
    auto add = [&errors](const CStr& line) {
        if (!errors.IsEmpty()) errors += CStr(u"\n");
        errors += line;
    };
    // The check only reads: a start refused here or declined later leaves the sample as it was.
    CGasAdsAnalysisCond cond;
    const bool haveConditions = ReadSampleConditions(*sample, cond);
    if (!haveConditions) {
        add(FormatMessageId(kNoConditions, {}));
    } else {
        std::vector<double> targets;
        uint16_t adsorption = 0;
        cond.PressureTable.ExpandTargets(targets, adsorption);
        if (targets.empty()) add(FormatMessageId(kEmptyTable, {}));
        // The record holds 2,000 targets; sending fewer than asked would run another analysis.
        if (targets.size() > NStartAnalysis::kMaxTargets)
            add(FormatMessageId(kTooManyTargets, {CStr::FromUtf8(std::to_string(targets.size())),
                                                  CStr::FromUtf8("2000")}));
    }
    // Every quantity the run reports is per gram: a sample that weighs nothing, or less than
    // nothing (weighings read the wrong way round), gives no result.
    if (auto* info = dynamic_cast<const ISampleInformationLink*>(
            sample->GetPart(kSubsetSampleInformation))) {
        const double mass = info->GetSampleMassG();
        if (!(mass > 0.0))
            add(FormatMessageId(kNoSampleMass, {CStr::FromUtf8(FormatNumber(mass, 4))}));
    }
    // The run follows the Po option of the conditions; the collected data takes it at the start.
    const uint16_t poOption = haveConditions ? cond.PoAndT.poOption : 0;
    // The analyzer measures Po in its Po tube with every point for each option that measures it;
    // the record carries no other way of measuring.
    const bool poMeasured = CGasCollPoAndT::IsMeasuredByAnalyzer(poOption);
    if (poMeasured && in.analyzer && !in.analyzer->hasPoTube) add(FormatMessageId(kNoPoTube, {}));
    // An adsorptive with no saturation pressure at the bath temperature has no Po to measure or
    // to take from its saturation data: only an entered Po can serve.
    // The adsorptive is a subset of its own beside the conditions: the sample's record holds it.
    auto* condRecord =
        dynamic_cast<CGasAdsAnalysisCond*>(sample->GetPart(kSubsetAnalysisConditions));
    const bool nonCondensable =
        condRecord &&
        condRecord->AdsorptivePart(qvx::CAdsorptiveDataSubset::kSubsetId).IsNonCondensable();
    // The temperature follows from Po through a saturation-pressure table: the Po it is taken
    // from is the one the analyst gives for it (on this window, saved into the conditions).
    const bool temperatureFromPo =
        haveConditions && cond.PoAndT.temperatureOption == 1 &&
        (poOption == CGasCollPoAndT::kEnter || cond.PoAndT.UsesComputedTemperaturePo());
    if (nonCondensable && poOption != CGasCollPoAndT::kEnter) {
        CStr unit;
        CBaseUnits::Instance().FormatUnitsText(
            unit, CUnitsTypeList::CUnitsTypeListOf(GasPressure_T::Instance()), true);
        add(FormatMessageId(kPoForAdsorptive, {unit}));
    } else if (temperatureFromPo) {
        const double po = in.keepSamplePo ? cond.PoAndT.GetPoValue().GetValue() : in.poMmHg;
        // The saturation-pressure gas's table for Po from the saturation pressure, else the
        // adsorptive's; a family that takes the temperature from its gas-property tables has
        // no table here to be outside of.
        const bool psatGasTable = poOption == CGasCollPoAndT::kCalculateFromPsat;
        qvx::CPsatVsT table;
        if (psatGasTable) {
            for (const auto& point : cond.PoAndT.psatVsT.Points())
                table.AddPoint(point.psat, point.temperatureK);
        } else if (condRecord) {
            for (const auto& point :
                 condRecord->AdsorptivePart(qvx::CAdsorptiveDataSubset::kSubsetId)
                     .GetPsatVsTTable()
                     .Points())
                table.AddPoint(point.psat, point.temperatureK);
        }
        double temperature = 0;
        if (table.GetCount() > 0 && !(table.GetTemperature(po, temperature) && temperature > 0)) {
            double low = table.GetPsatAt(0), high = low;
            for (size_t i = 1; i < table.GetCount(); ++i) {
                low = std::min(low, table.GetPsatAt(i));
                high = std::max(high, table.GetPsatAt(i));
            }
            add(FormatMessageId(kPoOutsidePsatTable,
                                {PoWithUnits(po), PoWithUnits(low), PoWithUnits(high)}));
        } else if (psatGasTable && temperature > 0) {
            // The adsorptive's own table must reach the temperature the gas's gives.
            CGasAdsCollectedData* cd = sample->GetCollectedData();
            if (!(cd && cd->GetPoAndT().PoAtTemperature(temperature) > 0))
                add(FormatMessageId(kNoPoAtTemperature,
                                    {CStr::FromUtf8(FormatNumber(temperature, 2) + " K")}));
        }
    } else if (haveConditions && (poOption == CGasCollPoAndT::kCalculateFromT ||
                                  poOption == CGasCollPoAndT::kCalculateFromPsat)) {
        // Po from saturation data: the adsorptive's (and for the saturation-pressure gas, that
        // gas's) must cover the bath, or the run would take a table's end for Po.
        CGasAdsCollectedData* cd = sample->GetCollectedData();
        bool covered = cd && cd->GetPoAndT().PoAtTemperature(in.bathTemperatureK) > 0;
        if (covered && poOption == CGasCollPoAndT::kCalculateFromPsat) {
            qvx::CPsatVsT psatGas;
            for (const auto& point : cond.PoAndT.psatVsT.Points())
                psatGas.AddPoint(point.psat, point.temperatureK);
            double po = 0;
            covered = psatGas.GetPsat(in.bathTemperatureK, po) && po > 0;
        }
        if (!covered)
            add(FormatMessageId(kNoPoAtTemperature,
                                {CStr::FromUtf8(FormatNumber(in.bathTemperatureK, 2) + " K")}));
    }
    // Po from the saturation-pressure gas: the analyzer fills its Po tube with the adsorptive, and
    // the gas's table turns those readings into the bath's temperature. A table of another gas
    // would give a temperature that no reading of it means. The gases are told apart by the
    // adsorptive name the gas records key them by (the description is only their caption).
    if (haveConditions && condRecord && poOption == CGasCollPoAndT::kCalculateFromPsat) {
        CStr adsorptive =
            condRecord->AdsorptivePart(qvx::CAdsorptiveDataSubset::kSubsetId).GetAdsorptiveName();
        CStr psatGas = cond.PoAndT.psatGasName;
        adsorptive.Trim();
        psatGas.Trim();
        // An adsorptive record that names no gas (read from no gas file) cannot be told apart.
        if (!adsorptive.IsEmpty() && adsorptive.CompareNoCase(psatGas) != 0)
            add(FormatMessageId(kPsatGasNotAdsorptive, {psatGas, adsorptive}));
    }
    // Absolute target pressures are sent as fractions of the run's Po: only a Po known before
    // the run (entered or calculated) turns them into the pressures the analyst asked for.
    if (haveConditions && cond.AbsolutePressure != 0 && poMeasured)
        add(FormatMessageId(kAbsoluteNeedsKnownPo, {}));
    // The description goes out as 8-bit text of at most 64 bytes: a longer one (or one with
    // characters that have no 8-bit form) would reach the analyzer cut or changed.
    const CStr description = sample->GetSampleDescription();
    bool fits = description.GetLength() <= static_cast<int>(kDescriptionWidth);
    for (char16_t c : description.Text()) fits = fits && c <= 0xFF;
    if (!fits) add(FormatMessageId(kDescriptionTooLong, {description}));
    if (errors.IsEmpty()) return errors;
    return FormatMessageId(kHeading, {sample->GetFileSpec().GetCompactPath(54)}) + CStr(u"\n") +
           errors;
}

bool AskStartQuestion(const SStartInputs& in, unsigned id, const CStr& text) {
    if (in.askYesNoText) return in.askYesNoText(id, text);
    return in.askYesNo && in.askYesNo(id);
}

namespace {

// The sample's tube record when the free space is calculated from an empty tube's free space
// and the record still holds the default it was made with (no analyzer's empty tube measures
// it): nullptr otherwise.
const CSampleTubeData* TubeAtDefault(const CGasAdsSample& sample, uint16_t freeSpaceType) {
    if (freeSpaceType != CGasCollFreespace::kCalculated) return nullptr;
    auto* tube = dynamic_cast<const CSampleTube*>(sample.GetPart(kSubsetSampleTube));
    if (!tube) return nullptr;
    const CSampleTubeData& data = tube->Data();
    if (data.m_tubeType == CSampleTubeData::kFromGeometry) return nullptr;
    return data.m_analysisFreeSpace == kTubeVolumeDefault ? &data : nullptr;
}

// A free space is the gas the tube's free volume holds at one atmosphere: cm3 STP, as the
// report's header names it, not a bare volume.
constexpr unsigned kTextCm3Stp = 1163;
CStr FreeSpaceWithUnits(double cm3) {
    return DFreespaceVolume(cm3).FormatWithUnits(kTextCm3Stp);
}

// Nothing here measures the quasi-equilibrium reference: a sample without one from an earlier
// run is reduced with the entered free space.
bool QuasiWithoutReference(CGasAdsSample& sample, uint16_t freeSpaceType) {
    if (freeSpaceType != CGasCollFreespace::kQuasi) return false;
    CGasAdsCollectedData* cd = sample.GetCollectedData();
    return !cd || cd->GetFreespace().m_reference.GetCount() == 0;
}

}  // namespace

bool AskStartQuestions(const CGasAdsSample& sample, const SStartInputs& in) {
    CGasAdsAnalysisCond cond;
    if (!ReadSampleConditions(sample, cond)) return true;
    const SAnalyzerProfile defaults;
    const SAnalyzerProfile& an = in.analyzer ? *in.analyzer : defaults;
    std::vector<double> targets;
    uint16_t adsorption = 0;
    cond.PressureTable.ExpandTargets(targets, adsorption);
    // Without the tall elevator the analyzer leaves the desorption points out: the question
    // says how many go and how many are measured.
    if (targets.size() > adsorption && !an.hasTallElevator) {
        const CStr text =
            FormatMessageId(NStartCheck::kNoTallElevator,
                            {CStr::FromUtf8(std::to_string(targets.size() - adsorption)),
                             CStr::FromUtf8(std::to_string(adsorption))});
        if (!AskStartQuestion(in, NStartCheck::kNoTallElevator, text)) return false;
    }
    // The free space the run will be reduced with, where it is not what the choice names.
    const uint16_t fsType = cond.FreeSpace.Type;
    if (QuasiWithoutReference(const_cast<CGasAdsSample&>(sample), fsType)) {
        const CStr text = FormatMessageId(NStartCheck::kQuasiAsk,
                                          {FreeSpaceWithUnits(cond.FreeSpace.EnteredAnalysis)});
        if (!AskStartQuestion(in, NStartCheck::kQuasiAsk, text)) return false;
    }
    if (const CSampleTubeData* tube = TubeAtDefault(sample, fsType)) {
        const CStr text = FormatMessageId(NStartCheck::kTubeDefaultAsk,
                                          {FreeSpaceWithUnits(tube->m_analysisFreeSpace),
                                           FreeSpaceWithUnits(an.volumeCorrection)});
        if (!AskStartQuestion(in, NStartCheck::kTubeDefaultAsk, text)) return false;
    }
    return true;
}

bool FillStartRecord(CGasAdsSample& sample, const SStartInputs& in,
                     CAnalysisDataTypes::SStartAnalysis& record) {
    CGasAdsAnalysisCond cond;
    if (!ReadSampleConditions(sample, cond)) return false;
    CGasAdsCollectedData* cd = sample.GetCollectedData();
    if (!cd) return false;
    const SAnalyzerProfile defaults;
    const SAnalyzerProfile& an = in.analyzer ? *in.analyzer : defaults;

    // The page's Po and bath temperature become the sample's own (a sample whose gas differs
    // from the other ports' keeps its Po).
    if (!in.keepSamplePo) cond.PoAndT.SetPoValue(in.poMmHg);
    cond.PoAndT.bathTemperature.SetValue(in.bathTemperatureK);
    WriteSampleConditions(sample, cond);
    cd->GetPoAndT().m_enteredPo = cond.PoAndT.GetPoValue().GetValue();
    cd->GetPoAndT().m_enteredTemperature = in.bathTemperatureK;

    std::vector<uint8_t> bytes(NStartAnalysis::kRecordSize, 0);
    // Evacuation time (hours to minutes), method, first equilibration interval, scan time and
    // the targets (at most 2,000).
    if (!NStartAnalysis::FillFromConditions(cond, bytes)) return false;
    std::copy(bytes.begin(), bytes.end(), record.bytes.begin());

    PutAt(record, 8124, static_cast<float>(an.volumeCorrection));
    double mass = 1.0, density = 1.0;
    if (auto* info =
            dynamic_cast<const ISampleInformationLink*>(sample.GetPart(kSubsetSampleInformation))) {
        mass = info->GetSampleMassG();
        density = info->GetSampleDensityGPerCm3();
    }
    PutAt(record, 0, static_cast<float>(mass));
    PutAt(record, 4, static_cast<float>(density));
    const CStr description = sample.GetSampleDescription();
    for (int i = 0; i < description.GetLength() && i < 64; ++i)
        record.bytes[8 + static_cast<size_t>(i)] = static_cast<char>(description.GetAt(i) & 0xFF);
    PutAt(record, 72, static_cast<float>(cond.Preparation.EvacuationRatePerMinute));

    CGasCollFreespace& fs = cd->GetFreespace();
    const uint32_t fsMode = CAnlysisState::StartFreeSpaceMode(cond.FreeSpace.Type);
    // After the run the free space of the third form counts as measured.
    const uint16_t fsType = fsMode == 3 ? uint16_t{0} : cond.FreeSpace.Type;
    // The second measured form keeps its own entered volumes until the analyzer's arrive.
    const bool secondForm = cond.FreeSpace.Type == CGasCollFreespace::kMeasuredSecond;
    const double enteredAnalysis =
        secondForm ? cond.FreeSpace.Type1Analysis : cond.FreeSpace.EnteredAnalysis;
    const double enteredAmbient =
        secondForm ? cond.FreeSpace.Type1Ambient : cond.FreeSpace.EnteredAmbient;
    if (fsMode == 1) PutAt(record, 84, static_cast<float>(cond.FreeSpace.EnteredAnalysis / 760.0));
    PutAt(record, 80, fsMode);
    // A free space the analyzer measures in this run is this run's: one measured by an earlier
    // run of the sample (at another bath, perhaps) must not stand for it, nor keep the run from
    // asking for the new one.
    if (fsMode == 0) {
        fs.m_haveMeasuredAnalysis = 0;
        fs.m_haveMeasuredAmbient = 0;
    }
    // The analyzer calculates this free space from the volume correction it is sent, less the
    // sample's volume at the run's bath: the sample reduces from the same reference, never from
    // one an earlier run left in it. The quantities dosed it keeps are then the analyzer's, so a
    // free space chosen afterwards works from them too.
    if (fsMode == 2) fs.m_referenceAnalysis = an.volumeCorrection;
    // What the run leaves out or takes in place of what the conditions name goes into the
    // sample's log, which the report shows.
    CDateTime now;
    now.SetTime(CDateTime::Now());
    if (QuasiWithoutReference(sample, cond.FreeSpace.Type))
        sample.AddLogEntry(now, FormatMessageId(NStartCheck::kQuasiUsesEntered,
                                                {FreeSpaceWithUnits(enteredAnalysis)}));
    if (const CSampleTubeData* tube = TubeAtDefault(sample, cond.FreeSpace.Type))
        sample.AddLogEntry(now, FormatMessageId(NStartCheck::kTubeDefaultUsed,
                                                {FreeSpaceWithUnits(tube->m_analysisFreeSpace)}));
    {
        std::vector<double> targets;
        uint16_t adsorption = 0;
        cond.PressureTable.ExpandTargets(targets, adsorption);
        if (targets.size() > adsorption && !an.hasTallElevator)
            sample.AddLogEntry(
                now, FormatMessageId(NStartCheck::kDesorptionLeftOut,
                                     {CStr::FromUtf8(std::to_string(targets.size() - adsorption)),
                                      CStr::FromUtf8(std::to_string(adsorption))}));
    }

    // Po and the bath temperature come from the conditions' Po and temperature group. The analyzer
    // knows two ways to its Po: one sent with the record (entered, or calculated here from the
    // bath temperature), or measured in its Po tube with every point; each measured option keeps
    // the readings it names.
    qvx::PoAndTDC& poT = cond.PoAndT;
    const uint16_t poOption = poT.poOption;
    double sentPo = poT.GetPoValue().GetValue();
    if (CGasCollPoAndT::IsMeasuredByAnalyzer(poOption)) {
        PutAt(record, 88, uint32_t{2});
    } else {
        if (poOption == CGasCollPoAndT::kCalculateFromT)
            sentPo = cd->GetPoAndT().PoAtTemperature(poT.bathTemperature.GetValue());
        if (!(sentPo > 0)) return false;
        PutAt(record, 88, uint32_t{0});
        PutAt(record, 92, static_cast<float>(sentPo));
        // Absolute targets (mmHg / 1000 in the table) go out as fractions of the Po sent, so
        // that the analyzer doses to the pressures asked for and reduces with the real Po.
        if (cond.AbsolutePressure != 0) {
            const size_t count = U16From(record, NStartAnalysis::kTargetCountOffset);
            for (size_t i = 0; i < count && i < NStartAnalysis::kMaxTargets; ++i) {
                const size_t at = NStartAnalysis::kTargetCountOffset + 4 + 4 * i;
                PutAt(record, at, static_cast<float>(F32From(record, at) * 1000.0 / sentPo));
            }
        }
    }
    const double bathTemperature = poT.bathTemperature.GetValue();
    PutAt(record, 96, static_cast<float>(bathTemperature));

    // The collected data starts afresh with the conditions of this run.
    SCollectedConditions cc;
    cc.poOption = poOption;
    cc.enteredPo = poT.GetPoValue().GetValue();
    cc.temperatureOption = static_cast<int16_t>(poT.temperatureOption);
    cc.enteredTemperature = bathTemperature;
    cc.ambientTemperature = poT.GetAmbientTemperature();
    cc.freeSpaceType = fsType;
    cc.enteredAnalysisFreeSpace = enteredAnalysis;
    cc.enteredAmbientFreeSpace = enteredAmbient;
    cc.nonIdealityFactor = fs.GetNonIdealityFactor();
    cc.portVolume = 0;
    cd->ApplyAnalysisConditions(cc, true);
    // The run's points take the place of those the sample held (the analyst agreed): the run
    // appends from the points already collected, so a run before would leave its isotherm in
    // place of the new run's first points.
    cd->GetPressureTable().SetDefaults();
    cd->GetPoAndT().m_eachPoint.Clear();
    cd->GetPoAndT().m_havePoOverSample = 0;
    // The psat gas's table turns the readings of option 2 into temperatures.
    if (poOption == CGasCollPoAndT::kCalculateFromPsat) {
        cd->GetPoAndT().m_ownPsat = poT.psatVsT;
        cd->GetPoAndT().m_psatGasName = poT.psatGasName;
    }
    for (PoTable* t : {&cd->GetPoAndT().m_interval, &cd->GetPoAndT().m_port3,
                       &cd->GetPoAndT().m_psat, &cd->GetPoAndT().m_overSource})
        t->Clear();
    if (sample.Create(CFileSpec()) == 0) return false;

    // Per mmHg here, %/atm on the wire.
    PutAt(record, 8112, static_cast<float>(cd->GetNonIdealityFactor() * 760.0 * 100.0));
    // The adsorptive's liquid density conversion at the bath temperature (with its gas property
    // table) and its cross-section; conditions that name neither keep nitrogen's.
    // The adsorptive parts are subsets of their own beside the conditions: the sample's record
    // holds them (conditions kept as stored bytes name none).
    double liquid = 0, area = 0;
    if (auto* record =
            dynamic_cast<CGasAdsAnalysisCond*>(sample.GetPart(kSubsetAnalysisConditions))) {
        qvx::CGasAdsAdsorptiveData& adsorptive = record->AdsorptivePart(320);
        liquid = adsorptive.GetDensityConversionFactor(bathTemperature,
                                                       adsorptive.GetCompressibilityTable());
        area = record->GetCrossSectionNm2();
    }
    if (!(liquid > 0)) liquid = kNitrogenDensityConversion;
    if (!(area > 0)) area = kNitrogenCrossSectionNm2;
    PutAt(record, 8116, static_cast<float>(liquid));
    PutAt(record, 8120, static_cast<float>(area));
    return true;
}

// ---- the calibration check of each analyzer

namespace {

std::map<const CInstConfigBase*, std::function<void()>>& CalibrationChecks() {
    static std::map<const CInstConfigBase*, std::function<void()>> checks;
    return checks;
}

}  // namespace

void SetCalibrationCheck(const CInstConfigBase* config, std::function<void()> check) {
    if (!config) return;
    if (check)
        CalibrationChecks()[config] = std::move(check);
    else
        CalibrationChecks().erase(config);
}

void RunCalibrationCheck(const CInstConfigBase* config) {
    auto it = CalibrationChecks().find(config);
    if (it == CalibrationChecks().end()) return;
    // A copy: the check may register anew while it runs.
    const std::function<void()> check = it->second;
    check();
}

// ---- the wizard

CAnalysisWizardNormal::CAnalysisWizardNormal(int32_t mode, SContext context)
    : m_iMode(mode >= 0 && mode < 4 ? mode : 0),
      m_Ctx(std::move(context)),
      m_pSamples(std::make_shared<CGasAnalysisSamplesData>(m_Ctx.hub, 1)) {
    SetDefaults();
    SetState(nullptr, 0, false);
    AddTransition(0, 0, 1);
    AddTransition(1, 3, 0);
    AddTransition(1, 1, 2);
    // A run that cannot start (its sample is gone or cannot be saved) hands the choice back.
    AddTransition(2, 3, 1);
    if (m_iMode == kModeQuickStart) {
        AddTransition(2, 1, 1);
        AddTransition(2, 2, 1);
    } else {
        AddTransition(2, 2, 3);
        AddTransition(2, 1, 3);
        AddTransition(3, 1, 1);
        AddTransition(3, 3, 0);
    }
    ReadSaved();
    // A window of the same analyzer that went with a lost connection left its run's restart hold
    // behind: this one takes it over, and lets it go below when the run is not picked up. Where
    // the registration went meanwhile (the program that held it ended), this one holds it anew.
    if (HeldByGoneWindows().erase(HoldKey()) > 0 && IsRunOnceHeld()) m_fRestartHeld = true;
    Resume();
    HoldRestartWhileRunning();
    m_fSavingSuppressed = false;
    SaveState();
}

CAnalysisWizardNormal::~CAnalysisWizardNormal() {
    // The states go before the links they use.
    m_pState.reset();
    // The program ends, or the analyzer's windows go with a lost connection: a running analysis
    // keeps its saved record and its restart hold, which the analyzer's next window takes over.
    if (m_fRestartHeld) HeldByGoneWindows().insert(HoldKey());
    SetBusy(false);
}

std::set<std::string>& CAnalysisWizardNormal::HeldByGoneWindows() {
    static std::set<std::string> held;
    return held;
}

std::string CAnalysisWizardNormal::HoldKey() const {
    return m_Ctx.settingsFile + "#" + std::to_string(m_iMode);
}

void CAnalysisWizardNormal::HoldRestartWhileRunning() {
    const bool hold = IsRunning();
    if (hold == m_fRestartHeld) return;
    m_fRestartHeld = hold;
    if (hold)
        AcquireRunOnce();
    else
        ReleaseRunOnce();
}

void CAnalysisWizardNormal::OnKey(int32_t key) {
    CWizzardHandler::OnKey(key);
    HoldRestartWhileRunning();
}

void CAnalysisWizardNormal::SetBusy(bool busy) {
    if (busy == m_fBusy) return;
    m_fBusy = busy;
    if (!m_Ctx.config) return;
    if (busy)
        m_Ctx.config->BeginBusy();
    else
        m_Ctx.config->EndBusy();
}

void CAnalysisWizardNormal::SetDefaults() {
    m_pSamples->SetDefaults();
    m_ReportDest1.SetDefaults();
    m_ReportDest2.SetDefaults();
    m_ReferenceSerial = CStr();
    m_dPoPressure = 760.0;
    m_dBathTemperature = 77.35;
    m_dReferenceVolume = 50.0;
    m_iReferenceKind = 2;
    m_uiBackupCounter = 0;
    std::fill(std::begin(m_auReferenceCounters), std::end(m_auReferenceCounters), uint16_t{0});
}

CAnlysisState* CAnalysisWizardNormal::RunState() const {
    return m_iStateId == 2 ? dynamic_cast<CAnlysisState*>(m_pState.get()) : nullptr;
}

std::unique_ptr<CWizzardState> CAnalysisWizardNormal::CreateState(int16_t id) {
    std::unique_ptr<CWizzardState> state;
    switch (id) {
        case 1:
            m_pSamples->SetDefaults();
            if (m_iMode == kModeBlank) {
                if (auto blank = CreateBlankSample()) m_pSamples->SetSample(0, std::move(blank));
            } else if (m_iMode == kModeQuickStart) {
                if (auto quick = CreateQuickStartSample()) {
                    // The page opens on the Po and bath temperature the new sample carries.
                    CGasAdsAnalysisCond cond;
                    if (ReadSampleConditions(*quick, cond)) {
                        m_dPoPressure = cond.PoAndT.GetPoValue().GetValue();
                        m_dBathTemperature = cond.PoAndT.bathTemperature.GetValue();
                    }
                    m_pSamples->SetSample(0, std::move(quick));
                }
            }
            state = std::make_unique<CAnalysisSelectSamplesState>(this, m_pSamples, m_iMode);
            break;
        case 2:
            state = MakeRunState();
            break;
        case 3:
            state = std::make_unique<CGasReviewState>(this, m_pSamples);
            break;
        default:
            break;
    }
    SetupButtons(id);
    return state;
}

std::unique_ptr<CAnlysisState> CAnalysisWizardNormal::MakeRunState() {
    // The destinations are read when the run ends: an edit on the page after a restart counts.
    auto publish = [this](const std::shared_ptr<CGasAdsSample>& sample) {
        if (m_Ctx.publish) m_Ctx.publish(sample);
        PublishRunReports(sample->GetFileSpec(), m_ReportDest1, m_ReportDest2, m_Ctx.reports);
    };
    return std::make_unique<CAnlysisState>(this, m_pSamples, m_iMode, m_iReferenceKind, m_Ctx.links,
                                           &m_StartRecord, publish);
}

void CAnalysisWizardNormal::SetupButtons(int16_t id) {
    struct SRow {
        bool shown[4];
        bool enabled[4];
        unsigned text[4];  // 0 keeps the text
    };
    static const SRow kRows[3] = {
        {{false, true, false, true}, {true, true, true, true}, {0, 2030, 0, 2028}},
        {{false, false, true, true}, {false, false, true, false}, {0, 0, kTextCancelRun, 2028}},
        {{false, true, false, true}, {false, true, false, true}, {0, 2026, 0, 0}},
    };
    if (id < 1 || id > 3) return;
    const SRow& r = kRows[id - 1];
    for (int n = 0; n < 4; ++n) {
        if (r.text[n]) SetButtonText(n, CStr::CStrFromResource(r.text[n]));
        SetButtonVisible(n, r.shown[n]);
        SetButtonEnabled(n, r.enabled[n]);
    }
}

CWizzardContent* CAnalysisWizardNormal::CreateView() {
    if (m_iStateId < 1 || m_iStateId > 3) return nullptr;
    CWizzardContent* view = CWizzardHandler::CreateView();
    SetupButtons(m_iStateId);
    SaveState();
    return view;
}

void CAnalysisWizardNormal::Enter() {
    CWizzardStateMgr::Enter();
    SetState(CreateState(1), 1, true);
    HoldRestartWhileRunning();
    SetBusy(true);
    SaveState();
}

void CAnalysisWizardNormal::Leave() {
    SetState(nullptr, -1, false);
    if (!m_fSavingSuppressed) HoldRestartWhileRunning();
    m_pSamples->SetDefaults();
    CWizzardHandler::Leave();
    SaveState();
    SetBusy(false);
}

bool CAnalysisWizardNormal::Resume() {
    if (!m_pState) return false;
    if (m_pState->Resume()) {
        SetBusy(true);
        m_iStatus = kActive;
        return true;
    }
    SetBusy(false);
    m_iStatus = kActive;
    SetState(nullptr, 0, false);
    return false;
}

void CAnalysisWizardNormal::OnButton3() {
    m_pSamples->SetDefaults();
    SaveState();
    OnKey(3);
}

void CAnalysisWizardNormal::OnButton1() {
    if (m_iStateId != 1) {
        OnKey(1);
        return;
    }
    // An editor open on a sample would go on editing the file the run writes its points to.
    // Every question comes before anything of the sample is written: a start declined at any of
    // them leaves the sample file as it was.
    if (!AnalyzerIsIdle() || !m_pSamples->CloseSampleEditors(m_Ctx.closeSampleEditor) ||
        !AskBeforeStart() || !ConfirmAnalyst() || !PrepareStart()) {
        if (m_StartRefused) m_StartRefused();
        return;
    }
    OnKey(1);
}

bool CAnalysisWizardNormal::AnalyzerIsIdle() {
    const CStatusSource* status = m_Ctx.links.status;
    // The operation state's status word: 0 only while the analyzer runs nothing (an operation
    // started at its front panel reads as running too).
    if (!status || status->GetLastState().U32At(8) == 0) return true;
    const CStr text = FormatMessageId(CAnlysisState::kMsgAnalyzerBusy, {});
    if (m_Ctx.showError)
        m_Ctx.showError(text);
    else
        CLogMessage().ShowWarning(text);
    return false;
}

bool CAnalysisWizardNormal::ConfirmAnalyst() {
    IInstrumentHost* host = GetInstrumentHost();
    if (!host || !host->IsOptionKeySet(kOptionAccountFlag)) return true;
    if (!m_Ctx.confirmLogin) {
        const CStr text = CStr::CStrFromResource(kMsgNoLoginPrompt);
        if (m_Ctx.showError)
            m_Ctx.showError(text);
        else
            CLogMessage().ShowWarning(text);
        return false;
    }
    CStr analyst;
    if (!m_Ctx.confirmLogin(analyst)) return false;
    // The run's own saves start from the file: the analyst is written into it now.
    if (!m_pSamples->SetAnalyst(analyst)) {
        const CStr text = FormatMessageId(CAnlysisState::kMsgNotSaved,
                                          {m_pSamples->GetFileSpec(0).GetFullPath()});
        if (m_Ctx.showError)
            m_Ctx.showError(text);
        else
            CLogMessage().ShowWarning(text);
        return false;
    }
    return true;
}

SStartInputs CAnalysisWizardNormal::StartInputs() const {
    SStartInputs in;
    in.poMmHg = m_dPoPressure;
    in.bathTemperatureK = m_dBathTemperature;
    in.analyzer = m_Ctx.links.analyzer;
    in.askYesNo = m_Ctx.askYesNo;
    in.askYesNoText = m_Ctx.askYesNoText;
    in.keepSamplePo = !SameAdsorptive(*m_pSamples);
    return in;
}

bool CAnalysisWizardNormal::AskBeforeStart() {
    auto sample = m_pSamples->GetSample(0);
    const SStartInputs in = StartInputs();
    // The run's points take the place of the sample's: an isotherm it holds goes only when the
    // analyst says so.
    const CGasAdsCollectedData* held = sample ? sample->GetCollectedData() : nullptr;
    if (held && held->GetPointCount() > 0 &&
        (!in.askYesNo || !in.askYesNo(NStartCheck::kReplacesIsotherm)))
        return false;
    CStr errors;
    {
        // The analyst waits while the sample is checked; a message is never shown under the
        // busy cursor.
        CBusyCursor busy;
        errors = CheckStartSample(sample.get(), in);
    }
    if (!errors.IsEmpty()) {
        if (m_Ctx.showError)
            m_Ctx.showError(errors);
        else
            CLogMessage().ShowWarning(errors);
        return false;
    }
    return AskStartQuestions(*sample, in);
}

bool CAnalysisWizardNormal::PrepareStart() {
    if (m_CommitPage && !m_CommitPage()) return false;
    auto sample = m_pSamples->GetSample(0);
    if (!sample) return false;
    const SStartInputs in = StartInputs();
    CStr errors;
    bool filled = false;
    {
        // The analyst waits while the sample is prepared and written.
        CBusyCursor busy;
        // What the page put into the sample (its rows' descriptions) is checked as well.
        errors = CheckStartSample(sample.get(), in);
        filled = errors.IsEmpty() && FillStartRecord(*sample, in, m_StartRecord);
    }
    if (!errors.IsEmpty()) {
        if (m_Ctx.showError)
            m_Ctx.showError(errors);
        else
            CLogMessage().ShowWarning(errors);
        return false;
    }
    if (!filled) return false;
    if (m_Ctx.checkCalibration)
        m_Ctx.checkCalibration();
    else
        RunCalibrationCheck(m_Ctx.config);
    return true;
}

CFileSpec CAnalysisWizardNormal::NextBlankSpec(const std::string& folder) {
    auto name = [&folder](unsigned n) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "BK%d-%07u.smp", 1, n);
        return folder + "/" + buf;
    };
    std::error_code ec;
    std::string candidate = name(m_uiBackupCounter + 1u);
    if (std::filesystem::exists(candidate, ec)) {
        do {
            ++m_uiBackupCounter;
            candidate = name(m_uiBackupCounter);
        } while (std::filesystem::exists(candidate, ec) && m_uiBackupCounter != 0xFFFF);
    }
    return CFileSpec(CStr::FromUtf8(candidate));
}

namespace {

// 0 when new files can be made in the folder, else the message that says why not.
unsigned FolderProblem(const std::string& folder) {
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec))
        return CAnalysisSelectSamplesState::kMsgFolderMissing;
    if (access(folder.c_str(), W_OK) != 0) return CAnalysisSelectSamplesState::kMsgFolderReadOnly;
    return 0;
}

void SetSampleDescription(CGasAdsSample& sample, const CStr& text) {
    if (CCoordSubset* info = sample.GetPart(kSubsetSampleInformation)) info->SetDescription(text);
}

}  // namespace

std::shared_ptr<CGasAdsSample> CAnalysisWizardNormal::CreateQuickStartSample() {
    const std::string folder =
        m_Ctx.sampleFolder.empty() ? SampleDataFolder().ToUtf8() : m_Ctx.sampleFolder;
    if (const unsigned problem = FolderProblem(folder)) {
        CLogMessage().ShowWarning(FormatMessageId(problem, {CStr::FromUtf8(folder)}));
        return nullptr;
    }
    // The sample is named and set up by the program's default sample: its ID template names the
    // file (never one that exists, so an earlier quick-start sample is not overwritten), its
    // set-up is the new sample's, and its ID fills the descriptions. Without a default sample
    // the wizard's own generator names it.
    CFileSubsystem* files = GetFileSubsystem();
    auto* def =
        files ? dynamic_cast<CGasAdsSample*>(files->GetDefaultDocument(kSubsetSample)) : nullptr;
    std::shared_ptr<CGasAdsSample> sample;
    if (def) {
        CFileSpec sampleFile(CStr::FromUtf8(folder + "/*.SMP"));
        MakeNewSampleFileSpec(sampleFile, kSubsetSample);
        if (sampleFile.GetStem().IsEmpty() || sampleFile.GetStem().Find(CStr(u"*")) >= 0)
            return nullptr;
        sample = std::make_shared<CGasAdsSample>(m_Ctx.hub, sampleFile, kAccessExclusive);
        if (!sample->InitFromTemplate(def->GetFileSpec(), true)) {
            CLogMessage().ShowWarning(
                FormatMessageId(kMsgNoDefaultSetUp, {def->GetFileSpec().GetFullPath()}));
            return nullptr;
        }
    } else {
        m_QuickIds.Folder = CStr::FromUtf8(folder);
        const CStr id = m_QuickIds.MakeId(true, CStr());
        const CFileSpec sampleFile =
            m_QuickIds.MakeNewSampleFileSpec(CStr::FromUtf8(folder), CStr(u"smp"));
        if (sampleFile.IsEmpty()) return nullptr;
        sample = std::make_shared<CGasAdsSample>(m_Ctx.hub, sampleFile, kAccessExclusive);
        SetSampleDescription(*sample, id);
    }
    if (sample->Create(CFileSpec()) == 0) {
        CLogMessage().ShowWarning(FormatMessageId(CAnalysisSelectSamplesState::kMsgFolderReadOnly,
                                                  {CStr::FromUtf8(folder)}));
        return nullptr;
    }
    return sample;
}

std::shared_ptr<CGasAdsSample> CAnalysisWizardNormal::CreateBlankSample() {
    const std::string folder =
        m_Ctx.blankFolder.empty() ? GetProgramFolder().ToUtf8() + "/data/blank" : m_Ctx.blankFolder;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (FolderProblem(folder) != 0) return nullptr;
    const CFileSpec sampleFile = NextBlankSpec(folder);
    auto sample = std::make_shared<CGasAdsSample>(m_Ctx.hub, sampleFile, kAccessExclusive);
    // A blank holds no sample: mass and density stay 1.
    SetSampleDescription(*sample, sampleFile.GetStem());
    if (sample->Create(CFileSpec()) == 0) return nullptr;
    return sample;
}

std::vector<uint8_t> CAnalysisWizardNormal::WriteRecord() const {
    COutStream out;
    out.PutU8(kVersion);
    out.PutU8(kMarker);
    m_pSamples->Write(out);
    m_ReportDest2.Write(out);
    m_ReportDest1.Write(out);
    out.PutF64(m_dPoPressure);
    out.PutF64(m_dBathTemperature);
    out.Put(m_iReferenceKind);
    out.PutU16(m_uiBackupCounter);
    out.PutBytes(m_abBackupTail, 4);
    for (uint16_t c : m_auReferenceCounters) out.PutU16(c);
    m_ReferenceSerial.Write(out);
    out.PutF64(m_dReferenceVolume);
    out.Put(m_iStateId);
    if (m_iStateId == 2 && m_pState) m_pState->WriteState(out);
    return out.Take();
}

bool CAnalysisWizardNormal::ReadRecordValues(CInStream& in, const SRecordValues& v,
                                             int16_t& stateId) {
    const uint8_t version = in.GetU8();
    if (!in.Ok()) return false;
    if (version < kVersion) return true;  // older records: the defaults
    if (in.GetU8() != kMarker || !in.Ok()) return false;
    if (!v.samples.Read(in)) return false;
    if (v.dest2.Read(in) == 0 || v.dest1.Read(in) == 0 || !in.Ok()) return false;
    v.po = in.GetF64();
    v.bath = in.GetF64();
    v.referenceKind = in.GetI32();
    v.backupCounter = in.GetU16();
    in.GetBytes(v.backupTail, 4);
    for (uint16_t& c : v.referenceCounters) c = in.GetU16();
    if (!v.referenceSerial.Read(in)) return false;
    v.referenceVolume = in.GetF64();
    stateId = in.GetI16();
    return in.Ok();
}

bool CAnalysisWizardNormal::ReadRecord(CInStream& in, int16_t& stateId) {
    return ReadRecordValues(
        in,
        {*m_pSamples, m_ReportDest1, m_ReportDest2, m_dPoPressure, m_dBathTemperature,
         m_iReferenceKind, m_uiBackupCounter, m_abBackupTail, m_auReferenceCounters,
         m_ReferenceSerial, m_dReferenceVolume},
        stateId);
}

bool CAnalysisWizardNormal::RecordsARun(const std::string& settingsFile, int32_t mode) {
    std::vector<uint8_t> bytes;
    if (settingsFile.empty() ||
        !LoadWizardRecord(settingsFile, AnalysisModeInfo(mode).subsetId, bytes))
        return false;
    CInStream in(bytes);
    CGasAnalysisSamplesData samples(nullptr, 1);
    CReportDest dest1, dest2;
    double po = 0, bath = 0, volume = 0;
    int32_t kind = 0;
    uint16_t counter = 0;
    uint8_t tail[4] = {};
    uint16_t counters[5] = {};
    CStr serial;
    int16_t id = 0;
    return ReadRecordValues(
               in, {samples, dest1, dest2, po, bath, kind, counter, tail, counters, serial, volume},
               id) &&
           id == 2;
}

bool CAnalysisWizardNormal::ReadSaved() {
    std::vector<uint8_t> bytes;
    if (!LoadWizardRecord(m_Ctx.settingsFile, GetSubsetId(), bytes)) return false;
    CInStream in(bytes);
    int16_t id = 0;
    if (!ReadRecord(in, id)) {
        SetDefaults();
        return false;
    }
    if (id != 2) return true;
    auto state = MakeRunState();
    state->ReadState(in);
    if (!in.Ok()) return true;
    SetState(std::move(state), 2, false);
    SetupButtons(2);
    return true;
}

void CAnalysisWizardNormal::SaveState() {
    if (m_fSavingSuppressed || m_Ctx.settingsFile.empty()) return;
    const bool ok = SaveWizardRecord(m_Ctx.settingsFile, GetSubsetId(), WriteRecord());
    m_fSaveFailed = !ok;
    // A running analysis that cannot be recorded would not be picked up after a restart: say so
    // once, not on every change of state.
    if (!ok && !m_fSaveErrorShown) {
        m_fSaveErrorShown = true;
        CLogMessage().ShowWarning(CStr::FromUtf8("Cannot write the settings file ") +
                                  CStr::FromUtf8(m_Ctx.settingsFile));
    }
    if (ok) m_fSaveErrorShown = false;
}
