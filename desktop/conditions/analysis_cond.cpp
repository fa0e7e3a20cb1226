#include "desktop/conditions/analysis_cond.h"

#include <algorithm>
#include <cstring>

namespace {
// Bytes that follow the Po and temperature record, by record version.
size_t TrailingBytes(uint8_t v) {
    if (v >= 11) return 4;
    if (v >= 8) return 2;
    if (v == 6) return 14;
    return 0;
}
}  // namespace

CStr CGasAdsAnalysisCond::DefaultDescription() {
    return CStr(u"Analysis conditions");
}

CGasAdsAnalysisCond::CGasAdsAnalysisCond(const CReportListBase& reports)
    : PressureTable(reports),
      m_adsorptives{COpaquePart(320, CStr(u"N2")), COpaquePart(334, CStr(u"N2")),
                    COpaquePart(335, CStr(u"N2")), COpaquePart(336, CStr(u"N2"))} {
    SetDefaults();
}

COpaquePart& CGasAdsAnalysisCond::AdsorptivePart(uint16_t subsetId) {
    for (auto& p : m_adsorptives)
        if (p.GetSubsetId() == subsetId) return p;
    return m_adsorptives[0];
}

void CGasAdsAnalysisCond::SetDefaults() {
    Description = DefaultDescription();
    AnalysisMode = kTargetPressures;
    PressureOptions.SetDefaults();
    DoseOptions.SetDefaults();
    Preparation.SetDefaults();
    FreeSpace.SetDefaults();
    Equilibration.SetDefaults();
    Backfill.SetDefaults();
    PressureTable.SetDefaults();
    PoAndT.Clear();
    AbsolutePressure = 0;
    ReportOnly = 0;
    PressureTable.SetMode(0);
}

uint32_t CGasAdsAnalysisCond::GetDataSize() const {
    return Description.GetStreamSize() + Preparation.GetDataSize() + FreeSpace.GetDataSize() +
           Equilibration.GetDataSize() + Backfill.GetDataSize() + PressureTable.GetDataSize() +
           PressureOptions.GetDataSize() + DoseOptions.GetDataSize() +
           static_cast<uint32_t>(PoAndT.GetStoredBytes().size()) + 7;
}

uint16_t CGasAdsAnalysisCond::WriteData(COutStream& out) const {
    Description.Write(out);
    out.PutU16(AnalysisMode);
    Preparation.Write(out);
    FreeSpace.Write(out);
    Equilibration.Write(out);
    Backfill.Write(out);
    PressureTable.Write(out);
    PressureOptions.Write(out);
    DoseOptions.Write(out);
    const auto& pot = PoAndT.GetStoredBytes();
    out.PutBytes(pot.data(), pot.size());
    out.PutU16(AbsolutePressure);
    out.PutU16(ReportOnly);
    return 1;
}

bool CGasAdsAnalysisCond::ReadPoAndT(CInStream& in, size_t trailing) {
    if (!in.Ok() || in.Remaining() < trailing) return false;
    std::vector<uint8_t> bytes;
    if (!in.GetBytes(bytes, in.Remaining() - trailing)) return false;
    PoAndT.SetStoredBytes(std::move(bytes));
    return true;
}

uint16_t CGasAdsAnalysisCond::ReadData(CInStream& in) {
    const uint8_t v = m_version;
    AbsolutePressure = 0;
    if (v == 1)
        ReadFixedAnsiText(in, 60, Description);
    else if (v <= 8)
        ReadFixedAnsiText(in, 41, Description);
    else if (!Description.Read(in))
        return 0;

    if (v >= 5) {
        AnalysisMode = in.GetU16();
        // A group that cannot be read leaves the stream at an unknown place: reading on would
        // take its bytes for the next group's data, so the whole record fails and takes its
        // defaults instead.
        CDataContainer* groups[] = {&Preparation,   &FreeSpace,       &Equilibration, &Backfill,
                                    &PressureTable, &PressureOptions, &DoseOptions};
        for (CDataContainer* g : groups)
            if (!in.Ok() || !g->Read(in)) return 0;
        if (!ReadPoAndT(in, TrailingBytes(v))) return 0;
        if (v >= 8) AbsolutePressure = in.GetU16();
        ReportOnly = v >= 11 ? in.GetU16() : 0;
    } else {
        if (!ReadOldLayout(in, v)) return 0;
    }

    if (v <= 6) {
        uint16_t method = 0, scan = 10;
        double rate = 300.0;
        if (v == 6) {
            method = in.GetU16();
            rate = in.GetF64();
            scan = in.GetU16();
            in.GetU16();  // no longer used
        }
        Equilibration.AnalysisMethod = method;
        Equilibration.ScanTime = scan;
        Preparation.EvacuationRatePerMinute = rate;
    }
    PressureTable.SetMode(0);
    return in.Ok() ? 1 : 0;
}

uint16_t CGasAdsAnalysisCond::ReadOldLayout(CInStream& in, uint8_t v) {
    uint16_t interval = in.GetU16();
    uint16_t maxIncSwitch = in.GetU16();
    double maxInc = in.GetF64();
    double relTol = in.GetF64();
    double absTol = in.GetF64();
    uint16_t hpDelay = in.GetU16();
    uint16_t fastEvac = in.GetU16();
    double evacPressure = in.GetF64();
    uint16_t timedStep = in.GetU16();
    uint16_t timedDuration = in.GetU16();
    double evacTime = in.GetF64();
    if (v >= 3) in.Skip(1);
    uint16_t gas = in.GetU16();
    uint16_t backfillSwitch = 0, terminal = 0;
    if (v >= 3) {
        backfillSwitch = in.GetU16();
        terminal = in.GetU16();
    }
    AnalysisMode = kTargetPressures;
    if (!in.Ok()) return 0;

    Equilibration.SetSingleInterval(interval);
    Equilibration.SetHighPressureDelay(hpDelay);
    Preparation.FastEvacuation = fastEvac;
    Preparation.EvacuationPressure = evacPressure;
    Preparation.TimedStepEnabled = timedStep;
    Preparation.TimedStepDuration = timedDuration;
    Preparation.EvacuationTime = evacTime;
    Backfill.BackfillGas = CStr(gas == 0 ? u"He" : u"N2");
    if (v >= 3) {
        Backfill.BackfillSwitch = backfillSwitch;
        Backfill.TerminalBackfill = terminal;
    }
    // The same rule as the new layout: a group that fails ends the read of the record.
    if (!PressureTable.Read(in) || !FreeSpace.Read(in) || !PressureOptions.Read(in)) return 0;
    if (!ReadPoAndT(in, 0)) return 0;
    // These four came inline before the pressure-options record had them.
    PressureOptions.MaxVolumeIncrementSwitch = static_cast<int16_t>(maxIncSwitch);
    PressureOptions.MaxVolumeIncrement = maxInc;
    PressureOptions.RelativeTolerance = relTol;
    PressureOptions.AbsoluteTolerance = absTol;
    if (v <= 3) PressureTable.ConvertOldPressureKind();
    return 1;
}

void CGasAdsAnalysisCond::GetEquilibrationIntervalRange(uint16_t& low, uint16_t& high,
                                                        bool option1047) const {
    low = high = Equilibration.Entries[0].interval;
    if (!option1047 || PressureTable.GetRowCount() == 0) return;
    low = high = PressureTable.GetAt(0).GetEquilibrationInterval();
    for (const auto& row : PressureTable.Items()) {
        low = std::min(low, row.GetEquilibrationInterval());
        high = std::max(high, row.GetEquilibrationInterval());
    }
}

double CGasAdsAnalysisCond::GetLowPressureDose(bool option1047) const {
    if (PressureOptions.FirstLowDoseSwitch) return PressureOptions.FirstLowDose;
    if (PressureOptions.SecondLowDoseSwitch) return PressureOptions.SecondLowDose;
    if (option1047 && PressureTable.GetRowCount() > 0)
        return PressureTable.GetAt(0).GetDoseIncrement();
    return 0;
}

namespace NStartAnalysis {
bool FillTargets(const CPressureTableBase& table, std::vector<uint8_t>& record) {
    if (record.size() != kRecordSize) return false;
    std::vector<double> targets;
    uint16_t adsorption = 0;
    // A row whose increment cannot be used still gives its own target: the record is filled
    // with what the expansion produced.
    (void)table.ExpandTargets(targets, adsorption);
    const size_t count = targets.size() < kMaxTargets ? targets.size() : kMaxTargets;
    if (adsorption > kMaxTargets) adsorption = static_cast<uint16_t>(kMaxTargets);
    qvx::CByteWriter out;
    out.PutU16(static_cast<uint16_t>(count));
    out.PutU16(adsorption);
    for (size_t i = 0; i < kMaxTargets; ++i)
        out.PutF32(i < count ? static_cast<float>(targets[i]) : 0.0f);
    std::memcpy(record.data() + kTargetCountOffset, out.Bytes().data(), out.Size());
    return true;
}

bool FillFromConditions(const CGasAdsAnalysisCond& cond, std::vector<uint8_t>& record) {
    if (record.size() != kRecordSize) return false;
    auto put = [&record](size_t at, auto value) {
        qvx::CByteWriter out;
        out.Put(value);
        std::copy(out.Bytes().begin(), out.Bytes().end(),
                  record.begin() + static_cast<std::ptrdiff_t>(at));
    };
    put(kEvacuationTimeOffset, static_cast<float>(cond.Preparation.EvacuationTime * 60.0));
    put(kAnalysisModeOffset, cond.Equilibration.ControllerAnalysisMode());
    put(kEquilibrationTimeOffset, cond.Equilibration.Entries[0].interval);
    put(kScanTimeOffset, cond.Equilibration.ScanTime);
    return FillTargets(cond.PressureTable, record);
}
}  // namespace NStartAnalysis
