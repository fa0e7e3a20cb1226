/*
 * Keeps the heating steps of a degas run in a fixed array in which the first Count slots are live,
 * and reads, writes, edits and reports them. The table's DegasType selects which of a step's three
 * ramp rates is in use, along with its permitted range and decimals. Edits pass through
 * CommitCell, which takes its limits from ColumnRange and its target from RampRateOf, so those two
 * must recognise the same degas types.
 */
#include "desktop/sample/degas_table.h"

#include <cmath>
#include <cstdio>

#include "desktop/core/formatted_value.h"

// The limits are tested on the rounded value, but an accepted temperature is returned unrounded:
// 19.6 stays 19.6 and 450.4 stays 450.4, while 19.4 becomes 20 and 450.6 becomes 450. NaN needs
// its own test because it fails both comparisons and would be returned as it is.
double ClampSoak(double t) {
    double shown = std::round(t);
    if (std::isnan(t)) return 30;
    if (shown < 20) return 20;
    if (shown > 450) return 450;
    return t;
}

namespace {

CStr Number(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return CStr::FromUtf8(buf);
}

CStr WithUnit(unsigned id, const CStr& unit) {
    return CStr(LoadFormat(id) % unit.ToWide());
}
}  // namespace

CStr DegasTypeText(uint16_t type) {
    switch (type) {
        case kDegasFlowing:
            return CStr::CStrFromResource(8702);
        case kDegasVacuumSingle:
            return CStr::CStrFromResource(8703);
        case kDegasVacuumTable:
            return CStr::CStrFromResource(8704);
        case kDegasMantle:
            return CStr::CStrFromResource(3533);
        default:
            return CStr::CStrFromResource(3433);
    }
}

// ---- one step ----

void CDegasTableEntry::SetDefaults() {
    SoakTemp = 30;
    // A rate of 10 lies within the ramp range of each degas type in ColumnRange; for the vacuum
    // types it is the upper limit.
    BXRampRate = 10;
    HLRampRate = 10;
    MantleRampRate = 10;
    StepSoakTime = 10;
}

// Each version has its own field order and widths. A rate missing from the layout keeps its
// earlier value, except that versions 2 and 3 copy the BX rate to the mantle rate. The soak
// temperature is clamped, the rates are not.
uint16_t CDegasTableEntry::ReadData(CInStream& in) {
    switch (m_version) {
        case 1:
            SoakTemp = ClampSoak(in.GetU16());
            BXRampRate = in.GetU16();
            StepSoakTime = in.GetU16();
            break;
        case 2:
            SoakTemp = ClampSoak(in.GetF64());
            // Stored as a whole-number rate in the internal unit (deg C/min).
            BXRampRate = in.GetU16();
            MantleRampRate = BXRampRate;
            StepSoakTime = in.GetU16();
            break;
        case 3:
            SoakTemp = ClampSoak(in.GetF64());
            BXRampRate = in.GetF64();
            HLRampRate = in.GetF64();
            StepSoakTime = in.GetU16();
            MantleRampRate = BXRampRate;
            break;
        default:
            SoakTemp = ClampSoak(in.GetF64());
            BXRampRate = in.GetF64();
            HLRampRate = in.GetF64();
            MantleRampRate = in.GetF64();
            StepSoakTime = in.GetU16();
            break;
    }
    return in.Ok() ? 1 : 0;
}

uint16_t CDegasTableEntry::WriteData(COutStream& out) const {
    out.PutF64(SoakTemp);
    out.PutF64(BXRampRate);
    out.PutF64(HLRampRate);
    out.PutF64(MantleRampRate);
    out.PutU16(StepSoakTime);
    return 1;
}

// ---- the table ----

void CDegasTable::SetDefaults() {
    Count = 1;
    for (auto& e : Entries) e.SetDefaults();
}

uint16_t CDegasTable::ReadData(CInStream& in) {
    uint16_t count = 0;
    // The count is checked before it is stored, so a count too large for the array leaves the
    // table untouched. Zero is accepted.
    if (!in.Get(count) || count > kMaxSteps) return 0;
    Count = count;
    bool all = true;
    for (uint16_t i = 0; i < Count && all; ++i) all = Entries[i].Read(in) != 0;
    if (m_version > 1 && all) DegasType = in.GetU16();
    return in.Ok() ? 1 : 0;
}

uint16_t CDegasTable::WriteData(COutStream& out) const {
    out.PutU16(Count);
    for (uint16_t i = 0; i < Count; ++i) Entries[i].Write(out);
    out.PutU16(DegasType);
    return 1;
}

// The pointer refers to a slot, not to a step: after Insert or Remove the same slot may hold
// another step.
CDegasTableEntry* CDegasTable::GetEntry(uint16_t index) {
    return index < Count ? &Entries[index] : nullptr;
}

const CDegasTableEntry* CDegasTable::GetEntry(uint16_t index) const {
    return index < Count ? &Entries[index] : nullptr;
}

bool CDegasTable::Insert(const CDegasTableEntry& step, uint16_t index) {
    if (Count >= kMaxSteps || index > Count) return false;
    // `step` may be a slot of this table that the move below overwrites.
    CDegasTableEntry copy;
    copy = step;
    // Moves from the top down so that no step is overwritten before it is copied. With Count 3 and
    // index 1, slot 2 goes to 3 and slot 1 to 2, which frees slot 1. An index equal to Count moves
    // nothing and appends.
    for (uint16_t i = Count; i > index; --i) Entries[i] = Entries[i - 1];
    Entries[index] = copy;
    ++Count;
    return true;
}

bool CDegasTable::Remove(uint16_t index) {
    if (index >= Count) return false;
    // Closes the gap from below: with Count 3 and index 0, slot 1 goes to 0 and slot 2 to 1. The
    // old last slot keeps its contents but is no longer live.
    for (uint16_t i = index; i + 1 < Count; ++i) Entries[i] = Entries[i + 1];
    --Count;
    return true;
}

// Columns count from the soak temperature, without the step number. On false, for an unknown
// column or degas type, the range is left unchanged.
bool CDegasTable::ColumnRange(int column, SRange& range) const {
    switch (column) {
        case 0:
            range = {20, 450, 0};
            return true;
        case 1:
            if (DegasType == kDegasFlowing)
                range = {5, 20, 0};
            else if (DegasType == kDegasVacuumSingle || DegasType == kDegasVacuumTable)
                range = {0.1, 10, 1};
            else if (DegasType == kDegasMantle)
                range = {0.1, 20, 1};
            else
                return false;
            return true;
        case 2:
            range = {0, 10000, 0};
            return true;
        default:
            return false;
    }
}

double* CDegasTable::RampRateOf(CDegasTableEntry& e) const {
    switch (DegasType) {
        case kDegasFlowing:
            return &e.BXRampRate;
        case kDegasVacuumSingle:
        case kDegasVacuumTable:
            return &e.HLRampRate;
        case kDegasMantle:
            return &e.MantleRampRate;
        default:
            return nullptr;
    }
}

bool CDegasTable::RampRate(const CDegasTableEntry& e, double& rate) const {
    // The cast is harmless to a const step because RampRateOf just picks an address and the rate
    // is only read through it.
    const double* r = RampRateOf(const_cast<CDegasTableEntry&>(e));
    if (!r) return false;
    rate = *r;
    return true;
}

bool CDegasTable::CommitCell(uint16_t row, int column, double value) {
    SRange r;
    if (row >= Count || !ColumnRange(column, r)) return false;
    const double scale = std::pow(10.0, r.decimals);
    // The value is judged as it would be displayed. For a vacuum type with one decimal, 10.04
    // rounds to 10.0 and passes, while 10.06 rounds to 10.1 and is refused.
    const double shown = std::round(value * scale) / scale;
    if (std::isnan(value) || shown < r.min || shown > r.max) return false;
    CDegasTableEntry& e = Entries[row];
    // Temperature and rate keep the digits as entered, but the soak time is stored rounded, so
    // 12.6 becomes 13. Its limit of 10000 fits the 16-bit field.
    if (column == 0)
        e.SoakTemp = value;
    else if (column == 1)
        *RampRateOf(e) = value;
    else
        e.StepSoakTime = static_cast<uint16_t>(shown);
    return true;
}

CDegasTable::SReportTable CDegasTable::DescribeAsTable(const CStr& title) const {
    SReportTable table;
    table.title = title;
    const CStr temperature = DSoakTemp::Formatter().GetUnitsText();
    table.columns = {CStr::CStrFromResource(8325), WithUnit(8326, temperature),
                     WithUnit(8327, temperature),
                     WithUnit(8328, UISoakTime::Formatter().GetUnitsText())};
    SRange ramp{0, 0, 1};
    // An unknown degas type has no ramp range, and its ramp cells are then left empty. Otherwise
    // the range supplies the decimals, so a flowing rate of 7.6 is shown as 8.
    const bool hasRamp = ColumnRange(1, ramp);
    for (uint16_t i = 0; i < Count; ++i) {
        const CDegasTableEntry& e = Entries[i];
        double rate = 0;
        table.rows.push_back({Number(i + 1, 0), Number(e.SoakTemp, 0),
                              hasRamp && RampRate(e, rate) ? Number(rate, ramp.decimals) : CStr(),
                              Number(e.StepSoakTime, 0)});
    }
    return table;
}
