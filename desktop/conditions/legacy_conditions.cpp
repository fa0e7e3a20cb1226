/*
 * Turns the raw byte blocks of older sample formats into analysis conditions, and old per-point
 * flags into report assignments on a pressure table. Each converter checks the block's length
 * first, and those with pressure lists also read, clean or divide them in local vectors before the
 * first write to the record, so a refused block changes nothing. The byte readers do no bounds
 * checks and rely on those length checks. Form 1 resets the record to its defaults; the others
 * write over what the caller passes in, so a setting they don't touch keeps its earlier value.
 */
#include "desktop/conditions/legacy_conditions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace NLegacyConditions {
namespace {

// Compares by subtraction because at + n could wrap around for a huge count; testing `at` first
// keeps the subtraction from going below zero.
bool Has(const std::vector<uint8_t>& b, size_t at, size_t n) {
    return at <= b.size() && b.size() - at >= n;
}
// The caller must have covered these four bytes with a length check; the pointer is formed without
// one.
float F32(const std::vector<uint8_t>& b, size_t at) {
    qvx::CByteReader in(b.data() + at, 4);
    return in.GetF32();
}
double F64(const std::vector<uint8_t>& b, size_t at) {
    qvx::CByteReader in(b.data() + at, 8);
    return in.GetF64();
}
// Low byte first: the bytes 0x2C 0x01 give 300.
uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// Replaces all rows. Just the first value of each row comes from the list; the rest stays as a new
// CPressureData has it.
void SetRows(CPressureTable& table, const std::vector<double>& pressures) {
    table.Resize(0);
    for (double p : pressures) {
        CPressureData row;
        row.ValueAt(0) = p;
        table.Append(row);
    }
}

// The saturation pressure the third to fifth forms divide by.
double Divisor(const std::vector<uint8_t>& b, size_t flagAt, size_t poAt, double po) {
    // A `po` of 0 stands for no Po found, so a block marked as measured then still falls back on
    // its own value.
    return (b[flagAt] != 0 && po != 0) ? po : F32(b, poAt);
}

// Po measured (the given option) when the block says so and the reader found a Po, else entered;
// the block's Po value and measurement interval either way.
void SetPo(CGasAdsAnalysisCond& cond, const std::vector<uint8_t>& b, size_t flagAt,
           size_t intervalAt, size_t poAt, double po, uint16_t measuredOption) {
    cond.PoAndT.poOption = (b[flagAt] != 0 && po != 0) ? measuredOption : 0;
    cond.PoAndT.SetPoValue(F32(b, poAt));
    cond.PoAndT.poInterval.SetValue(static_cast<int16_t>(U16(b, intervalAt)));
}

// An older block can hold a bath temperature no analysis could use (0 where it was never
// entered): it takes the default once, here, so that the imported value is the one kept.
void SetBath(CGasAdsAnalysisCond& cond, double kelvin) {
    cond.PoAndT.temperatureOption = 0;
    const auto& format = cond.PoAndT.bathTemperature.Formatter();
    // The finite test is needed because every comparison with NaN is false and would let it pass
    // as in range. The floor is the larger of 1 K and the field's own minimum, so 0 is replaced
    // even where the field would accept it.
    if (!std::isfinite(kelvin) || kelvin < std::max(1.0, format.GetMinimum()) ||
        kelvin > format.GetMaximum())
        kelvin = format.GetDefault();
    cond.PoAndT.bathTemperature.SetValue(kelvin);
}

}  // namespace

// The output is emptied first, so no values of an earlier call survive a refusal. A count of zero
// or less is a valid empty list and returns true.
bool ReadPressureList(const std::vector<uint8_t>& block, size_t countAt, size_t listAt,
                      std::vector<double>& out) {
    out.clear();
    if (!Has(block, countAt, 2)) return false;
    const int16_t count = static_cast<int16_t>(U16(block, countAt));
    if (count <= 0) return true;
    // The count is positive here, so the cast to size_t can't turn a negative number into a huge
    // one. With a count of 3 and listAt 90, bytes 90 to 101 must exist.
    if (!Has(block, listAt, 4u * static_cast<size_t>(count))) return false;
    for (int16_t i = 0; i < count; ++i)
        out.push_back(F32(block, listAt + 4u * static_cast<size_t>(i)));
    return true;
}

bool DividePressures(std::vector<double>& pressures, double divisor) {
    // Tested before the loop, so the pressures are either all divided or all left alone; 380 with
    // a divisor of 760 becomes 0.5.
    if (!std::isfinite(divisor) || divisor <= 0) return false;
    for (double& p : pressures) p /= divisor;
    return true;
}

// Finds the turning points first, then walks once from the lowest pressure. For 0.2, 0.1, 0.5,
// 0.4, 0.9, 0.6, 0.7, 0.3 the walk starts at 0.1 and turns at 0.9; 0.2, 0.4 and 0.7 are left out,
// giving 0.1, 0.5, 0.9, 0.6, 0.3. Equal neighbours are kept, and an empty list gives an empty
// result.
std::vector<double> WellFormedIsotherm(const std::vector<double>& p, bool& skipped) {
    std::vector<double> out;
    skipped = false;
    const size_t n = p.size();
    size_t top = 0, start = 0;
    if (n >= 2) {
        for (size_t i = 1; i < n; ++i) {
            // The strict comparison keeps the first of several equal maxima, so repeats of the
            // maximum belong to the falling part.
            if (p[i] > p[top]) top = i;
            if (p[i] < p[start]) start = i;
        }
    }
    bool ascending = true;
    double previous = 0.0;
    for (size_t i = start; i < n; ++i) {
        if (ascending) {
            if (p[i] < previous) {
                skipped = true;
                continue;
            }
            out.push_back(p[i]);
            previous = p[i];
            // The rise ends at the index of the maximum, not at the first falling value; otherwise
            // a single dip on the way up would be taken for desorption.
            if (i == top) ascending = false;
        } else {
            if (p[i] > previous) {
                skipped = true;
                continue;
            }
            out.push_back(p[i]);
            previous = p[i];
        }
    }
    if (start > 0) skipped = true;
    return out;
}

bool ConvertLegacyForm1(CGasAdsAnalysisCond& cond, const std::vector<uint8_t>& block) {
    // This length covers every fixed offset read below, so only the two lists need checks of their
    // own.
    if (block.size() < 19604) return false;
    std::vector<double> ads, des;
    if (!ReadPressureList(block, 274, 278, ads) || !ReadPressureList(block, 4278, 4280, des))
        return false;
    cond.SetDefaults();
    cond.Preparation.EvacuationTime = F32(block, 256);
    cond.Equilibration.SetSingleInterval(U16(block, 8282));
    cond.FreeSpace.Type = 0;
    cond.PoAndT.poOption = 0;
    cond.PoAndT.SetPoValue(F32(block, 8524));
    // The temperature is fixed for this form, but still goes through SetBath so that the field's
    // limits apply.
    SetBath(cond, 77.15);
    // The first desorption pressure repeats the last adsorption pressure.
    if (!des.empty()) des.erase(des.begin());
    // Adsorption 0.1, 0.5, 0.9 and desorption 0.9, 0.4 become the rows 0.1, 0.5, 0.9, 0.4.
    ads.insert(ads.end(), des.begin(), des.end());
    SetRows(cond.PressureTable, ads);
    cond.PressureTable.SetMode(0);
    return true;
}

namespace {
// Writes the settings that the third and fifth forms store at the same offsets. Po, free space,
// bath temperature and rows are left to the caller.
bool FormThreeCommon(CGasAdsAnalysisCond& cond, const std::vector<uint8_t>& b) {
    if (!Has(b, 0, 90)) return false;
    const char* text = reinterpret_cast<const char*>(b.data());
    // The text fills bytes 0 to 24 and may have no terminating zero, so the length is capped at
    // 25; byte 25 is already the fast-evacuation flag.
    cond.Description = CStr(DecodeWindows1252(std::string_view(text, strnlen(text, 25))));
    cond.Equilibration.SetSingleInterval(U16(b, 29));
    cond.PressureOptions.MaxVolumeIncrementSwitch = 0;
    cond.PressureOptions.AbsoluteTolerance = F32(b, 31);
    cond.PressureOptions.RelativeTolerance = F32(b, 35);
    cond.PressureOptions.FirstLowDoseSwitch = 0;
    cond.PressureOptions.SecondLowDoseSwitch = 0;
    cond.Backfill.BackfillSwitch = 1;
    cond.Backfill.TerminalBackfill = 1;
    cond.Backfill.BackfillGas = CStr(u"N2");
    cond.Preparation.EvacuationPressure = 10.0;
    cond.Preparation.FastEvacuation = b[25] != 0;
    cond.Preparation.TimedStepEnabled = b[26] != 0;
    cond.Preparation.TimedStepDuration = U16(b, 27);
    return true;
}
}  // namespace

bool ConvertLegacyForm3(CGasAdsAnalysisCond& cond, const std::vector<uint8_t>& block, bool absolute,
                        double po) {
    std::vector<double> p;
    if (!Has(block, 0, 90) || !ReadPressureList(block, 88, 90, p)) return false;
    if (!absolute && !DividePressures(p, Divisor(block, 39, 42, po))) return false;
    // The first write to the record. The 90 bytes it needs were checked above, so it can't refuse
    // the block halfway.
    if (!FormThreeCommon(cond, block)) return false;
    SetPo(cond, block, 39, 40, 42, po, 1);
    if (block[62] == 1) {
        cond.FreeSpace.MeasuredSwitch = 0;
        cond.FreeSpace.OutgasTest = 1;
        cond.FreeSpace.OutgasDuration = U16(block, 40);
    }
    SetBath(cond, 77.15);
    SetRows(cond.PressureTable, p);
    cond.PressureTable.SetMode(0);
    return true;
}

bool ConvertLegacyForm5(CGasAdsAnalysisCond& cond, const std::vector<uint8_t>& block, bool absolute,
                        double po, bool& skipped, uint16_t kind, uint16_t freeSpaceSwitch) {
    skipped = false;
    std::vector<double> p;
    // The count lies at 87 and the list at 89, one byte earlier than in the third form.
    if (!Has(block, 0, 90) || !ReadPressureList(block, 87, 89, p)) return false;
    std::vector<double> rows = WellFormedIsotherm(p, skipped);
    if (!absolute && !DividePressures(rows, Divisor(block, 39, 42, po))) return false;
    if (!FormThreeCommon(cond, block)) return false;
    const float low = F32(block, 46);
    // Must follow FormThreeCommon, which turns this switch off. Without a positive dose the
    // record's SecondLowDose value stays as it was.
    cond.PressureOptions.SecondLowDoseSwitch = low > 0 ? 1 : 0;
    if (low > 0) cond.PressureOptions.SecondLowDose = low;
    if (kind == 4) {
        cond.FreeSpace.MeasuredSwitch = freeSpaceSwitch != 0;
        if (freeSpaceSwitch != 0) cond.FreeSpace.EvacuationTime = 0.25;
        SetPo(cond, block, 39, 40, 42, po, 2);
        cond.FreeSpace.OutgasTest = 1;
        cond.FreeSpace.OutgasDuration = U16(block, 40);
    } else {
        SetPo(cond, block, 39, 40, 42, po, 1);
    }
    SetBath(cond, 77.15);
    SetRows(cond.PressureTable, rows);
    cond.PressureTable.SetMode(0);
    return true;
}

bool ConvertLegacyForm2(CGasAdsAnalysisCond& cond, const std::vector<uint8_t>& block) {
    // The last value read is the f64 at 448, which ends exactly at byte 456.
    if (!Has(block, 0, 456)) return false;
    cond.Description = CStr::CStrFromResource(8620);
    cond.Description.Append(CStr(u"  (NIST REFPROP 8.0)"));
    cond.FreeSpace.Type = 0;
    cond.FreeSpace.EnteredAmbient = F64(block, 416);
    cond.FreeSpace.EnteredAnalysis = F64(block, 424);
    cond.PoAndT.poOption = 0;
    cond.PoAndT.SetPoValue(F64(block, 432));
    SetBath(cond, F64(block, 448));
    cond.AbsolutePressure = 1;
    cond.ReportOnly = 0;
    cond.PressureTable.SetMode(1);
    return true;
}

bool ConvertLegacyForm4(CGasAdsAnalysisCond& cond, const std::vector<uint8_t>& block, bool absolute,
                        double po) {
    std::vector<double> p;
    // The list starts at 117, right after its count, so a block of just 117 bytes passes if it
    // holds no pressures.
    if (!Has(block, 0, 117) || !ReadPressureList(block, 115, 117, p)) return false;
    if (!absolute && !DividePressures(p, Divisor(block, 48, 51, po))) return false;
    const char* text = reinterpret_cast<const char*>(block.data());
    cond.Description = CStr(DecodeWindows1252(std::string_view(text, strnlen(text, 25))));
    cond.Preparation.EvacuationTime = F32(block, 25);
    cond.Equilibration.SetSingleInterval(U16(block, 55));
    cond.PressureOptions.MaxVolumeIncrementSwitch = 0;
    cond.PressureOptions.AbsoluteTolerance = F32(block, 57);
    cond.PressureOptions.RelativeTolerance = F32(block, 61);
    cond.Backfill.BackfillSwitch = 1;
    cond.Backfill.TerminalBackfill = 1;
    cond.Backfill.BackfillGas = CStr(u"N2");
    cond.Preparation.FastEvacuation = block[29] != 0;
    cond.Preparation.EvacuationPressure = F32(block, 30);
    cond.Preparation.TimedStepEnabled = block[34] != 0;
    cond.Preparation.TimedStepDuration = U16(block, 35);
    cond.PressureOptions.FirstLowDoseSwitch = 1;
    cond.PressureOptions.SecondLowDoseSwitch = 0;
    cond.PressureOptions.FirstLowDose = F32(block, 44);
    cond.PressureOptions.LowerLimit = F32(block, 65);
    cond.PressureOptions.UpperLimit = F32(block, 69);
    const bool entered = block[73] == 0;
    cond.FreeSpace.Type = entered ? 2 : 0;
    if (entered) {
        // A stored zero is taken as no value, and the record's own free space is kept; the same
        // goes for the analysis value.
        if (const float v = F32(block, 74); v != 0) cond.FreeSpace.EnteredAmbient = v;
        if (const float v = F32(block, 78); v != 0) cond.FreeSpace.EnteredAnalysis = v;
    }
    cond.FreeSpace.EvacuationTime = F32(block, 82);
    cond.FreeSpace.OutgasTest = block[34] != 0;
    cond.FreeSpace.OutgasDuration = U16(block, 37);
    SetPo(cond, block, 48, 49, 51, po, 1);
    SetBath(cond, F32(block, 39));
    SetRows(cond.PressureTable, p);
    cond.PressureTable.SetMode(0);
    return true;
}

}  // namespace NLegacyConditions

namespace NLegacyConditions {

bool AssignFromOldSample(CPressureTable& table, const SOldSamplePoints& old) {
    const CReportListBase& reports = table.GetReportList();
    const int bet = reports.IndexOfCode(kReportBet);
    const int langmuir = reports.IndexOfCode(kReportLangmuir);
    const int tplot = reports.IndexOfCode(kReportTPlot);
    const int bjhAds = reports.IndexOfCode(kReportBjhAdsorption);
    const int bjhDes = reports.IndexOfCode(kReportBjhDesorption);
    const int summary = reports.IndexOfCode(kReportSummary);
    // Cleared before the Po test, so a false return also leaves the rows without assignments.
    table.SetAllRowFlags(false);
    // A zero or damaged saturation pressure would make every relative pressure meaningless.
    if (!(old.po > 0) || !std::isfinite(old.po)) return false;
    // The shortest of the three lists sets the limit, so every index below is valid in the table,
    // the pressures and the flags.
    const size_t rows = std::min<size_t>(
        {static_cast<size_t>(table.GetRowCount()), old.absolutePressures.size(), old.flags.size()});
    auto assign = [&table](size_t row, int index) {
        // A negative index means the table's report list lacks that report; the assignment is then
        // dropped.
        if (index >= 0)
            table.GetAt(static_cast<uint16_t>(row)).SetFlag(static_cast<uint16_t>(index), true);
    };
    bool ascending = true;
    float previous = 0;
    std::vector<float> relative(rows);
    for (size_t i = 0; i < rows; ++i) {
        // Single precision, as the old program computed it.
        const float rel = old.absolutePressures[i] / old.po;
        relative[i] = rel;
        // Once a pressure falls, the flag never returns to true: with 0.2, 0.5, 0.9, 0.6, 0.7 the
        // first three rows go to BJH adsorption, the last two to desorption.
        if (i > 0 && rel < previous) ascending = false;
        previous = rel;
        const uint8_t f = old.flags[i];
        if ((f & 0x01) && bet >= 0 && langmuir >= 0) {
            assign(i, bet);
            assign(i, langmuir);
        }
        if (f & 0x02) assign(i, tplot);
        if (rel < 1.0f) assign(i, ascending ? bjhAds : bjhDes);
    }
    const uint8_t mode = old.singlePointMode;
    if (rows == 0 || (mode != 1 && mode != 2)) return true;
    // The first of the highest pressures; none when no pressure is above 0.
    std::optional<size_t> top;
    for (size_t i = 0; i < rows; ++i)
        if (old.absolutePressures[i] > 0 &&
            (!top || old.absolutePressures[i] > old.absolutePressures[*top]))
            top = i;
    std::optional<size_t> k;
    // Mode 1 searches back from the highest pressure, mode 2 forward from the point after it, each
    // for the first one below Po. With Po 760 and pressures 300, 740, 765, 750, mode 1 picks 740
    // and mode 2 picks 750.
    if (mode == 1) {
        if (top)
            for (size_t i = *top + 1; i-- > 0;)
                if (old.absolutePressures[i] < old.po) {
                    k = i;
                    break;
                }
    } else {
        for (size_t i = top ? *top + 1 : 0; i < rows; ++i)
            if (old.absolutePressures[i] < old.po) {
                k = i;
                break;
            }
    }
    if (!k) return true;
    assign(*k, summary);
    // If the pressures never fall, mode 1 flags a second row: the one before k when the last point
    // is below saturation, otherwise two before it. With 0.3, 0.9, 0.98, k is row 2 and row 1 is
    // added.
    if (ascending && mode == 1 && summary >= 0) {
        if (relative[rows - 1] < 1.0f) {
            if (*k >= 1) assign(*k - 1, summary);
        } else if (*k >= 2) {
            assign(*k - 2, summary);
        }
    }
    return true;
}

}  // namespace NLegacyConditions
