/*
 * Sets defaults for, loads and saves the groups of analysis condition settings, and edits the
 * equilibration pressure table. ReadData takes its fields in stream order and uses m_version to
 * tell which of them the data holds, so m_version must be set before the call. WriteData knows
 * only the newest layout, which has to match the newest branch of ReadData field for field.
 * Neither handles the version byte, which GetDataSize does count. A change of layout therefore
 * touches the reader, the writer, the size and GetVersion together, while the older branches must
 * stay as they are.
 */
#include "desktop/conditions/condition_groups.h"

#include <cmath>

// ---- preparation ----

void CGasAdsAnalysisPrep::SetDefaults() {
    FastEvacuation = 0;
    EvacuationRate = 5.0;
    EvacuationPressure = 5.0;
    EvacuationTime = 0.1;
    TimedStepEnabled = 0;
    TimedStepDuration = 120;
    PrepOptionFlag = 0;
    VacuumSetpoint = 10;
    VacuumLevel = 0.05;
    EvacuationRatePerMinute = 300.0;
    PrepBackfill = 1;
    PrepHeating = 0;
    HeatingTargetTemperature = 30;
    HeatingRampRate = 10;
    HoldPressure = 100;
    DegasTable.SetDefaults();
    // Set after the table's own defaults so that they cannot replace the mantle type.
    DegasTable.DegasType = kDegasMantle;
    ElevatorOperation = 0;
}

uint16_t CGasAdsAnalysisPrep::ReadData(CInStream& in) {
    const uint8_t v = m_version;
    FastEvacuation = in.GetU16();
    EvacuationRate = in.GetF64();
    EvacuationPressure = in.GetF64();
    EvacuationTime = in.GetF64();
    TimedStepEnabled = in.GetU16();
    TimedStepDuration = in.GetU16();
    PrepOptionFlag = v >= 3 ? in.GetU16() : 0;
    VacuumSetpoint = v >= 2 ? in.GetF64() : 10;
    // Version 6 put this value ahead of the rate that version 4 added, so the tests here follow
    // stream order and not version order. Reading it anywhere else would shift the later fields by
    // eight bytes.
    VacuumLevel = v >= 6 ? in.GetF64() : 0.05;
    // Data before version 4 assigns nothing here, so the field keeps what the object already held,
    // 300.0 after SetDefaults.
    if (v >= 4) EvacuationRatePerMinute = in.GetF64();
    if (v >= 5) {
        PrepBackfill = in.GetU16();
        PrepHeating = in.GetU16();
        HeatingTargetTemperature = in.GetF64();
        HeatingRampRate = in.GetF64();
        HoldPressure = in.GetF64();
        // A failed table read leaves the stream where it failed: everything after it is damage.
        if (!DegasTable.Read(in)) return 0;
        // The type stored with the table is overridden: a preparation's table is for the mantle
        // whatever the stream said.
        DegasTable.DegasType = kDegasMantle;
        ElevatorOperation = in.GetU32();
    } else {
        PrepBackfill = 1;
        PrepHeating = 0;
        HeatingTargetTemperature = 30;
        HeatingRampRate = 10;
        HoldPressure = 100;
        DegasTable.SetDefaults();
        ElevatorOperation = 0;
    }
    return in.Ok() ? 1 : 0;
}

// The fixed fields come to 88 bytes, and the version byte makes the 89 that GetDataSize adds to
// the table's size.
uint16_t CGasAdsAnalysisPrep::WriteData(COutStream& out) const {
    out.PutU16(FastEvacuation);
    out.PutF64(EvacuationRate);
    out.PutF64(EvacuationPressure);
    out.PutF64(EvacuationTime);
    out.PutU16(TimedStepEnabled);
    out.PutU16(TimedStepDuration);
    out.PutU16(PrepOptionFlag);
    out.PutF64(VacuumSetpoint);
    out.PutF64(VacuumLevel);
    out.PutF64(EvacuationRatePerMinute);
    out.PutU16(PrepBackfill);
    out.PutU16(PrepHeating);
    out.PutF64(HeatingTargetTemperature);
    out.PutF64(HeatingRampRate);
    out.PutF64(HoldPressure);
    DegasTable.Write(out);
    out.PutU32(ElevatorOperation);
    return 1;
}

// ---- free space ----

void CGasAdsFreespace::SetDefaults() {
    Type = 0;
    MeasuredSwitch = 1;
    EvacuationTime = 0.1;
    OutgasTest = 0;
    OutgasDuration = 180;
    EnteredAmbient = 16.0;
    EnteredAnalysis = 45.0;
    Type1EvacuationTime = 0.1;
    Type1Ambient = 16.0;
    Type1Analysis = 45.0;
}

// There are two layouts. From version 4 the outgas fields come before the entered volumes and the
// duration is a double; earlier data has the volumes first and the duration as a 16-bit integer.
uint16_t CGasAdsFreespace::ReadData(CInStream& in) {
    const uint8_t v = m_version;
    Type = in.GetU16();
    MeasuredSwitch = in.GetU16();
    EvacuationTime = in.GetF64();
    if (v >= 4) {
        OutgasTest = in.GetU16();
        OutgasDuration = in.GetF64();
        EnteredAmbient = in.GetF64();
        EnteredAnalysis = in.GetF64();
        Type1EvacuationTime = in.GetF64();
        Type1Ambient = in.GetF64();
        Type1Analysis = in.GetF64();
        // Version 4 ends with one more 16-bit value, which is read only to step over it, so that
        // whatever follows this record is read from the right place. Version 5 no longer has it.
        if (v == 4) in.GetU16();
        return in.Ok() ? 1 : 0;
    }
    EnteredAmbient = in.GetF64();
    EnteredAnalysis = in.GetF64();
    OutgasTest = in.GetU16();
    OutgasDuration = in.GetU16();
    // Version 3 has a trailing value of the same kind to step over.
    if (v == 3) in.GetU16();
    // Version 4 put the second measured form in as type 1.
    if (Type != 0) ++Type;
    // The older layouts hold nothing for the second measured form, so its fields get their
    // defaults.
    Type1EvacuationTime = 0.1;
    Type1Ambient = 16.0;
    Type1Analysis = 45.0;
    if (v == 1) {
        // Rounds to the given number of decimals before testing the range, so 999.994 with two
        // decimals becomes 999.99 and passes, while 999.996 becomes 1000 and is replaced by the
        // default. NaN needs its own test because both comparisons are false for it.
        auto bad = [](double x, double lo, double hi, int decimals) {
            double scale = std::pow(10.0, decimals);
            double r = std::round(x * scale) / scale;
            return std::isnan(x) || r < lo || r > hi;
        };
        if (bad(EvacuationTime, 0, 999.99, 2)) EvacuationTime = 0.1;
        if (bad(OutgasDuration, 60, 99999, 0)) OutgasDuration = 180;
        if (bad(EnteredAmbient, 0, 9999, 4)) EnteredAmbient = 16.0;
        if (bad(EnteredAnalysis, 0, 9999, 4)) EnteredAnalysis = 45.0;
    }
    return in.Ok() ? 1 : 0;
}

uint16_t CGasAdsFreespace::WriteData(COutStream& out) const {
    out.PutU16(Type);
    out.PutU16(MeasuredSwitch);
    out.PutF64(EvacuationTime);
    out.PutU16(OutgasTest);
    out.PutF64(OutgasDuration);
    out.PutF64(EnteredAmbient);
    out.PutF64(EnteredAnalysis);
    out.PutF64(Type1EvacuationTime);
    out.PutF64(Type1Ambient);
    out.PutF64(Type1Analysis);
    return 1;
}

// ---- equilibration ----

void CGasAdsAnalysisEquil::SetDefaults() {
    Count = 1;
    Entries[0] = SEquil{5, 1.0};
    HighPressureDelay = 600;
    AnalysisMethod = kEquilibration;
    ScanTime = 10;
}

void CGasAdsAnalysisEquil::SetSingleInterval(uint16_t interval) {
    Count = 1;
    Entries[0] = SEquil{interval, 1.0};
}

// Walks the neighbouring pairs with p standing in for the stored value of the row, and changes
// nothing. With 0.1, 0.5, 0.9, row 2 may become 0.3 (up, then down), but row 1 may not become
// 0.05, since the step to 0.9 would rise after a fall. A single entry has no pairs, so its
// pressure is accepted whatever it is.
bool CGasAdsAnalysisEquil::AcceptsPressureAt(uint16_t row, double p) const {
    if (row >= Count) return false;
    bool fallen = false;
    for (uint16_t i = 1; i < Count; ++i) {
        const double prev = i - 1 == row ? p : Entries[i - 1].pressure;
        const double cur = i == row ? p : Entries[i].pressure;
        if (cur == prev) return false;
        if (cur < prev)
            fallen = true;
        else if (fallen)
            return false;
    }
    return true;
}

// The new pressure is chosen to fit between its neighbours: inserting at 1 in 0.2, 0.6 gives 0.4,
// and inserting at 0 gives 0.1, half the first. Inserting at Count is an append.
bool CGasAdsAnalysisEquil::InsertEntry(uint16_t at) {
    if (Count >= kMaxEntries || at > Count) return false;
    double p = 1.0;
    if (at > 0 && at < Count)
        p = (Entries[at - 1].pressure + Entries[at].pressure) / 2;
    else if (at == 0 && Count > 0)
        p = Entries[0].pressure / 2;
    else if (at == Count && Count > 0)
        return AppendEntry();
    // Runs from the end down, so that each entry is copied before it is overwritten.
    for (uint16_t i = Count; i > at; --i) Entries[i] = Entries[i - 1];
    Entries[at] = SEquil{5, p};
    ++Count;
    return true;
}

bool CGasAdsAnalysisEquil::AppendEntry() {
    if (Count >= kMaxEntries) return false;
    double p = 1.0;
    if (Count > 0) {
        const double last = Entries[Count - 1].pressure;
        const bool falling = Count >= 2 && Entries[Count - 2].pressure > last;
        // A table that is falling, or that has reached 1.0, goes on with half the last pressure;
        // one still rising goes halfway to 1. From the default single 1.0, appending gives 0.5 and
        // then 0.25, while a lone 0.5 is followed by 0.75.
        p = (last == 1.0 || falling) ? last / 2 : (last + 1) / 2;
    }
    Entries[Count++] = SEquil{5, p};
    return true;
}

bool CGasAdsAnalysisEquil::DeleteEntry(uint16_t at) {
    if (Count < 2 || at >= Count) return false;
    for (uint16_t i = at; i + 1 < Count; ++i) Entries[i] = Entries[i + 1];
    --Count;
    return true;
}

uint16_t CGasAdsAnalysisEquil::ReadData(CInStream& in) {
    if (m_version >= 3) {
        uint16_t count = in.GetU16();
        // The stream holds all ten slots whatever the count, so they are all read to reach the
        // fields behind them. A refused count leaves Count as it was, but the slots have been
        // overwritten by then.
        for (auto& e : Entries) {
            e.interval = in.GetU16();
            e.pressure = in.GetF64();
        }
        // Only ten entries exist; a larger count is damage.
        if (count < 1 || count > kMaxEntries) return 0;
        Count = count;
        HighPressureDelay = in.GetU16();
        AnalysisMethod = in.GetU16();
        ScanTime = in.GetU16();
        return in.Ok() ? 1 : 0;
    }
    // Before version 3 there was one interval and no table; it becomes a single entry at pressure
    // 1.0.
    SetSingleInterval(in.GetU16());
    HighPressureDelay = in.GetU16();
    if (m_version == 2) {
        AnalysisMethod = in.GetU16();
        ScanTime = in.GetU16();
    }
    return in.Ok() ? 1 : 0;
}

uint16_t CGasAdsAnalysisEquil::WriteData(COutStream& out) const {
    out.PutU16(Count);
    // Writes the unused slots too, which keeps the record at its fixed 109 bytes, version byte
    // included.
    for (const auto& e : Entries) {
        out.PutU16(e.interval);
        out.PutF64(e.pressure);
    }
    out.PutU16(HighPressureDelay);
    out.PutU16(AnalysisMethod);
    out.PutU16(ScanTime);
    return 1;
}

// ---- backfill ----

void CGasAdsAnalysisBackf::SetDefaults() {
    BackfillSwitch = 1;
    TerminalBackfill = 1;
    BackfillGas = CStr(u"N2");
}

uint16_t CGasAdsAnalysisBackf::ReadData(CInStream& in) {
    BackfillSwitch = in.GetU16();
    TerminalBackfill = in.GetU16();
    // The gas has had three forms: a code in version 1 (0 for He, any other value for N2),
    // fixed-length text of 16 in version 2, and a CStr record since.
    if (m_version == 1) {
        BackfillGas = CStr(in.GetU16() == 0 ? u"He" : u"N2");
    } else if (m_version == 2) {
        ReadFixedAnsiText(in, 16, BackfillGas);
    } else if (!BackfillGas.Read(in)) {
        return 0;
    }
    return in.Ok() ? 1 : 0;
}

uint16_t CGasAdsAnalysisBackf::WriteData(COutStream& out) const {
    out.PutU16(BackfillSwitch);
    out.PutU16(TerminalBackfill);
    BackfillGas.Write(out);
    return 1;
}

// ---- pressure options ----

void CGasAdsPressureOpt::SetDefaults() {
    SecondLowDoseSwitch = 0;
    SecondLowDose = 0.01;
    MaxVolumeIncrementSwitch = 0;
    MaxVolumeIncrement = 25.0;
    AbsoluteTolerance = 5.0;
    RelativeTolerance = 5.0;
    FirstLowDoseSwitch = 0;
    FirstLowDose = 0.01;
    LowerLimit = 0;
    UpperLimit = 999.0;
    MaxDecants = 6;
    HighPressureDelay = 600;
}

uint16_t CGasAdsPressureOpt::ReadData(CInStream& in) {
    const uint8_t v = m_version;
    FirstLowDoseSwitch = static_cast<int16_t>(in.GetU16());
    FirstLowDose = in.GetF64();
    LowerLimit = in.GetF64();
    UpperLimit = in.GetF64();
    if (v < 2) {
        SecondLowDoseSwitch = 0;
        SecondLowDose = 0.01;
    } else {
        SecondLowDoseSwitch = static_cast<int16_t>(in.GetU16());
        SecondLowDose = in.GetF64();
        // A stored dose of zero is taken as not set and becomes the default.
        if (SecondLowDose == 0) SecondLowDose = 0.01;
    }
    if (v >= 3) {
        MaxVolumeIncrementSwitch = static_cast<int16_t>(in.GetU16());
        MaxVolumeIncrement = in.GetF64();
        AbsoluteTolerance = in.GetF64();
        RelativeTolerance = in.GetF64();
    }
    // Version 5 put this value ahead of the delay from version 4, so in version 4 data the delay
    // directly follows the tolerances.
    MaxDecants = v >= 5 ? in.GetF64() : 6;
    HighPressureDelay = v >= 4 ? in.GetF64() : 600;
    return in.Ok() ? 1 : 0;
}

uint16_t CGasAdsPressureOpt::WriteData(COutStream& out) const {
    // The switches are signed in memory but 16-bit unsigned in the stream; the cast here and the
    // one in ReadData undo each other.
    out.PutU16(static_cast<uint16_t>(FirstLowDoseSwitch));
    out.PutF64(FirstLowDose);
    out.PutF64(LowerLimit);
    out.PutF64(UpperLimit);
    out.PutU16(static_cast<uint16_t>(SecondLowDoseSwitch));
    out.PutF64(SecondLowDose);
    out.PutU16(static_cast<uint16_t>(MaxVolumeIncrementSwitch));
    out.PutF64(MaxVolumeIncrement);
    out.PutF64(AbsoluteTolerance);
    out.PutF64(RelativeTolerance);
    out.PutF64(MaxDecants);
    out.PutF64(HighPressureDelay);
    return 1;
}

// ---- dosing options ----

void CGasAdsDoseOptEntry::SetDefaults() {
    RelativePressure = 0.1;
    DoseType = 0;
    DoseIncrement = 1;
    DoseValue = 10.0;
}

uint16_t CGasAdsDoseOptEntry::ReadData(CInStream& in) {
    RelativePressure = in.GetF64();
    DoseType = in.GetU16();
    DoseIncrement = in.GetF64();
    DoseValue = in.GetF64();
    return in.Ok() ? 1 : 0;
}

// Both the increment and the value are written whichever one DoseType selects, so the unselected
// one survives a save and the entry keeps a fixed size.
uint16_t CGasAdsDoseOptEntry::WriteData(COutStream& out) const {
    out.PutF64(RelativePressure);
    out.PutU16(DoseType);
    out.PutF64(DoseIncrement);
    out.PutF64(DoseValue);
    return 1;
}

void CGasAdsDoseOpt::SetDefaults() {
    Entries.clear();
    LowDoseSwitch = 0;
    LowDose = 0.01;
    RangeLow = 0;
    RangeHigh = 999.0;
}

uint16_t CGasAdsDoseOpt::ReadData(CInStream& in) {
    Entries.clear();
    uint16_t count = 0;
    // The count is checked before anything is sized from it. On refusal the list is already empty
    // and the other fields are untouched.
    if (!in.Get(count) || count > kMaxEntries) return 0;
    Entries.resize(count);
    for (auto& e : Entries)
        if (!e.Read(in)) break;  // the points after a failed one keep their defaults
    if (m_version >= 2) {
        LowDoseSwitch = in.GetU16();
        LowDose = in.GetF64();
        RangeLow = in.GetF64();
        RangeHigh = in.GetF64();
    } else {
        LowDoseSwitch = 0;
        LowDose = 0.01;
        RangeLow = 0;
        RangeHigh = 999.0;
    }
    return in.Ok() ? 1 : 0;
}

uint16_t CGasAdsDoseOpt::WriteData(COutStream& out) const {
    out.PutU16(static_cast<uint16_t>(Entries.size()));
    // Each entry is a record with its own version byte, 27 bytes in all, which is the factor
    // GetDataSize uses.
    for (const auto& e : Entries) e.Write(out);
    out.PutU16(LowDoseSwitch);
    out.PutF64(LowDose);
    out.PutF64(RangeLow);
    out.PutF64(RangeHigh);
    return 1;
}
