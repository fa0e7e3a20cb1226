/*
 * Keeps the rows of a pressure table with their report selections, stores and loads them in
 * several layouts, and turns them into the target list of a start-analysis record. Selections are
 * masks by position in the report list while in memory and codes when stored, so sizing and
 * writing make the codes first and reading rebuilds the masks last. CPressureTable adds its
 * absolute-only word to the base layout and picks the row reader by stored version. ExpandTargets
 * feeds FillTargets, which cuts the list to the record's fixed room.
 */
#include "desktop/conditions/pressure_table.h"

#include <cmath>
#include <cstring>

#include "desktop/core/formatted_value.h"

CPressureTableBase::CPressureTableBase(const CReportListBase& reports) : m_reports(reports) {}

void CPressureTableBase::SetDefaults() {
    for (auto& row : m_items) row.SetDefaults();
    m_mode = 1;
    m_override = 0;
}

uint16_t CPressureTableBase::SetModeIfEmpty(uint16_t m) {
    if (m_items.empty()) m_mode = m;
    return m_mode;
}

void CPressureTableBase::SetAllRowFlags(bool on) {
    for (auto& row : m_items) row.SetAllFlags(on);
}

void CPressureTableBase::SetCurrentReport(uint16_t i) {
    m_currentReport = i;
    for (auto& row : m_items) row.m_currentReport = static_cast<uint8_t>(i);
}

// Rows and report list are copied together because the row masks are positions in that list. The
// default row and the stored version stay those of this table.
void CPressureTableBase::AssignBaseTable(const CPressureTableBase& other) {
    if (this == &other) return;
    m_items = other.m_items;
    m_currentReport = other.m_currentReport;
    m_assignmentFlag = other.m_assignmentFlag;
    m_mode = other.m_mode;
    m_override = other.m_override;
    m_reports = other.m_reports;
}

void CPressureTableBase::SyncCodesFromMasks() const {
    // The codes are the stored form of the masks; the write path keeps them in step.
    auto& rows = const_cast<std::vector<CPressureData>&>(m_items);
    for (auto& row : rows) row.ReportCodesFromFlags(m_reports);
}

void CPressureTableBase::MasksFromCodes() {
    for (auto& row : m_items) row.FlagsFromReportCodes(m_reports);
}

uint32_t CPressureTableBase::GetDataSize() const {
    SyncCodesFromMasks();
    return TDynamicTableDC::GetDataSize() + 2;
}

uint16_t CPressureTableBase::WriteData(COutStream& out) const {
    SyncCodesFromMasks();
    if (!TDynamicTableDC::WriteData(out)) return 0;
    out.PutU16(m_mode);
    return 1;
}

// The masks are rebuilt last and against m_reports, so the report list must be in place before the
// call. A result of 0 can leave the table resized and partly filled; its content counts only after
// a result of 1.
uint16_t CPressureTableBase::ReadData(CInStream& in) {
    uint16_t count = 0, reserved = 0;
    if (!in.Get(count) || !in.Get(reserved)) return 0;
    m_default.Read(in);
    // Every row takes at least 27 bytes (the headerless form): a count beyond what is left is
    // damage, and nothing is allocated for it.
    if (!in.Ok() || !in.Has(static_cast<size_t>(count) * 27)) return 0;
    if (count != m_items.size()) Resize(count);
    for (auto& row : m_items)
        if (!row.Read(in)) break;
    m_mode = in.GetU16();
    m_override = 0;
    if (!in.Ok()) return 0;
    // A start of 0 in a later row means that it continues from the row before: with ends 0.3 and
    // 0.6 and no starts, the second row gets start 0.3.
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (i != 0 && m_items[i].GetStartPressure() == 0)
            m_items[i].SetStartPressure(m_items[i - 1].ValueAt(1));
    }
    MasksFromCodes();
    return 1;
}

// Unlike ReadData, this leaves later rows with a start of 0 as they are.
uint16_t CPressureTableBase::ReadLegacy(CInStream& in) {
    uint16_t count = 0, ignored = 0;
    if (!in.Get(count) || !in.Get(ignored)) return 0;
    m_default.Read(in);
    if (!in.Ok() || !in.Has(static_cast<size_t>(count) * 28)) return 0;
    Resize(count);
    in.Skip(1);
    for (auto& row : m_items) {
        if (!in.Ok()) break;
        if (!row.ReadOldTableRow(in)) return 0;
    }
    bool before = in.Ok();
    m_mode = in.GetU16();
    m_override = 0;
    if (!(before && in.Ok())) return 0;
    MasksFromCodes();
    return 1;
}

void CPressureTableBase::ExpandTargets(std::vector<double>& targets,
                                       uint16_t& adsorptionCount) const {
    ExpandTargets(targets, adsorptionCount, DPressureRel::Formatter().GetDisplayFormat().precision);
}

// Walks on from the first row's start pressure; later rows continue from the target before them,
// and their own start is not looked at. With start 0, ends 0.3 and then 0.1, steps of 0.1 and 3
// decimals, the targets are 0.1, 0.2, 0.3, 0.2, 0.1 and adsorptionCount is 3. An empty table gives
// no targets and a count of 0.
void CPressureTableBase::ExpandTargets(std::vector<double>& targets, uint16_t& adsorptionCount,
                                       int decimals) const {
    targets.clear();
    adsorptionCount = 0;
    if (m_items.empty()) return;
    double previous = m_items[0].GetStartPressure();
    if (previous > 1e-9) {
        targets.push_back(previous);
        adsorptionCount = 1;
    }
    // Repeated addition drifts, so a step can land just short of the target and would give nearly
    // the same point twice. With 3 decimals the margin is 0.0005.
    const double tolerance = 0.5 * std::pow(10.0, -decimals);
    bool descending = false;
    for (const auto& row : m_items) {
        const double target = row.ValueAt(1);
        // A step that is not positive would never reach the target: it stands for one target.
        const double step = row.GetStep() > 0 ? row.GetStep() : 0;
        if (target > previous) {
            if (!descending) ++adsorptionCount;
            if (step != 0) {
                for (double next = previous + step; next < target - tolerance; next += step) {
                    targets.push_back(next);
                    if (!descending) ++adsorptionCount;
                }
            }
        } else {
            // Stays set for the remaining rows, so a later rise adds targets but no longer counts
            // as adsorption. A target equal to the previous one also comes here.
            descending = true;
            if (step != 0) {
                for (double next = previous - step; next > target + tolerance; next -= step)
                    targets.push_back(next);
            }
        }
        targets.push_back(target);
        previous = target;
    }
}

CPressureTable::CPressureTable(const CReportListBase& reports) : CPressureTableBase(reports) {}

void CPressureTable::SetDefaults() {
    for (auto& row : m_items) {
        row = CPressureData();
        row.ValueAt(3) = 1e-5;
        row.ValueAt(1) = 1e-9;
    }
    m_mode = 1;
    m_override = 0;
    m_absoluteOnly = 0;
}

uint32_t CPressureTable::GetDataSize() const {
    return CPressureTableBase::GetDataSize() + 2;
}

uint16_t CPressureTable::WriteData(COutStream& out) const {
    if (!CPressureTableBase::WriteData(out)) return 0;
    out.PutU16(m_absoluteOnly);
    return 1;
}

// The version decides which old bytes are stepped over: version 5 skips 20 + 2 + 36 = 58 and then
// reads the absolute-only word, version 6 skips 36, version 7 nothing. Version 3 skips the same 58
// but has no such word, so the flag stays 0.
uint16_t CPressureTable::ReadData(CInStream& in) {
    const uint8_t v = m_version;
    uint16_t result = (v == 3 || v == 4) ? ReadLegacy(in) : CPressureTableBase::ReadData(in);
    // Fields of older versions that no longer mean anything.
    if (v >= 2 && v <= 5) {
        if (!in.Skip(20)) result = 0;
    }
    if (v >= 3) {
        if (v <= 5 && !in.Skip(2)) result = 0;
        if (v <= 6 && !in.Skip(36)) result = 0;
    }
    m_absoluteOnly = 0;
    if (v >= 4) m_absoluteOnly = in.GetU16();
    return result && in.Ok() ? 1 : 0;
}

void CPressureTable::AssignBase(const CPressureTableBase& other) {
    AssignBaseTable(other);
    m_absoluteOnly = 0;
}

void CPressureTable::AssignTable(const CPressureTable& other) {
    m_absoluteOnly = other.m_absoluteOnly;
    AssignBaseTable(other);
}

bool CPressureTable::ConvertOldPressureKind() {
    if (m_version > 1) return false;
    SetPressureKind(0);
    return true;
}

// Bit 0x01 acts only if the report list has both BET and Langmuir; other codes missing from the
// list are passed over. With the codes of AssignFromOldFlags, a byte of 0x05 selects BET, Langmuir
// and BJH adsorption. Rows past the end of a short record stay cleared: 830 bytes serve rows 0 to
// 2.
uint16_t CPressureTable::AssignFromOldBits(const std::vector<uint8_t>& oldRecord,
                                           const uint16_t (&codes)[5]) {
    // codes: bit 0x01 pairs BET with Langmuir; then the codes of bits 0x02, 0x04, 0x08, 0x10.
    const int bet = m_reports.IndexOfCode(kReportBet);
    const int langmuir = m_reports.IndexOfCode(kReportLangmuir);
    int index[5] = {bet, -1, -1, -1, -1};
    for (int b = 1; b < 5; ++b) index[b] = m_reports.IndexOfCode(codes[b]);
    SetAllRowFlags(false);
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (827 + i >= oldRecord.size()) break;
        const uint8_t flags = oldRecord[827 + i];
        auto& row = m_items[i];
        if ((flags & 0x01) && bet >= 0 && langmuir >= 0) {
            row.SetFlag(static_cast<uint16_t>(bet), true);
            row.SetFlag(static_cast<uint16_t>(langmuir), true);
        }
        for (int b = 1; b < 5; ++b)
            if ((flags & (1 << b)) && index[b] >= 0)
                row.SetFlag(static_cast<uint16_t>(index[b]), true);
    }
    return GetRowCount();
}

uint16_t CPressureTable::AssignFromOldFlags(const std::vector<uint8_t>& oldRecord) {
    static const uint16_t codes[5] = {kReportBet, kReportTPlot, kReportBjhAdsorption,
                                      kReportBjhDesorption, kReportSummary};
    return AssignFromOldBits(oldRecord, codes);
}

uint16_t CPressureTable::AssignFromOldMicroFlags(const std::vector<uint8_t>& oldRecord) {
    static const uint16_t codes[5] = {kReportBet, kReportTPlot, kReportHorvathKawazoe,
                                      kReportDubinin, kReportMp};
    return AssignFromOldBits(oldRecord, codes);
}

void CPressureTable::AppendSegment(double start, double end, double step, double dose,
                                   uint16_t interval) {
    CPressureData row;
    row.SetStartPressure(start);
    row.ValueAt(1) = end;
    row.SetStep(step);
    row.SetDoseIncrement(dose);
    row.SetEquilibrationInterval(interval);
    Append(row);
}

namespace NStartAnalysis {
// A record of another size is refused before anything is written. The block of 4 + 2000 * 4 = 8004
// bytes runs from 108 to 8112, inside the record, and replaces every old slot, so no target of an
// earlier fill remains.
bool FillTargets(const CPressureTableBase& table, std::vector<uint8_t>& record) {
    if (record.size() != kRecordSize) return false;
    std::vector<double> targets;
    uint16_t adsorption = 0;
    table.ExpandTargets(targets, adsorption);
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
}  // namespace NStartAnalysis
