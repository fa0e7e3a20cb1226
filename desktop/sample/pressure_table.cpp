/*
 * Keeps the rows of a pressure table together with the report list that their mask bits index,
 * reads and writes them, and expands target rows into a list of pressures. Bit i of a row stands
 * for entry i of m_reports, while the stored form is report codes. Sizing and writing therefore
 * bring the codes up to date first, and reading or exchanging the list rebuilds the masks from
 * them. CPressureTable adds one stored word and handles the older layouts, which it chooses by
 * m_version, so the version must be known before its ReadData runs.
 */
#include "desktop/sample/pressure_table.h"

#include <cmath>

#include "desktop/core/formatted_value.h"

CPressureTableBase::CPressureTableBase(const CReportListBase& reports) : m_reports(reports) {}

CPressureTableBase::CPressureTableBase(const CReportListBase* reports) {
    if (reports) m_reports = *reports;
}

CPressureTableBase::CPressureTableBase(const CPressureTableBase& other)
    : TDynamicTableDC<CPressureData, 0, 1>(other), AssignmentTable(other) {
    Assign(other);
}

// Rows and report list are copied together, because the row masks have a meaning only against the
// list they index.
CPressureTableBase& CPressureTableBase::Assign(const CPressureTableBase& other) {
    if (this == &other) return *this;
    CDataContainer::operator=(other);
    m_items = other.m_items;
    m_currentReport = other.m_currentReport;
    m_assignmentFlag = other.m_assignmentFlag;
    m_mode = other.m_mode;
    m_modeOverride = other.m_modeOverride;
    m_reports = other.m_reports;
    m_components = other.m_components;
    return *this;
}

void CPressureTableBase::SetDefaults() {
    // The number of rows stays; only their contents are reset.
    for (auto& row : m_items) row.SetDefaults();
    m_mode = 1;
    m_modeOverride = 0;
}

void CPressureTableBase::SyncCodesFromMasks() const {
    // The codes are the stored form of the masks; bringing them up to date changes no value.
    // Entries from index 31 on have no mask bit: their codes are removed.
    auto& rows = const_cast<std::vector<CPressureData>&>(m_items);
    for (auto& row : rows) row.ReportCodesFromFlags(m_reports);
}

uint32_t CPressureTableBase::GetDataSize() const {
    // Each code adds two bytes to its row, so a flag changed since the last sync would otherwise
    // give a size that differs from what WriteData puts out.
    SyncCodesFromMasks();
    uint32_t size = 5 + m_default.GetDataSize() + 2;
    for (const auto& row : m_items) size += row.GetDataSize();
    return size;
}

uint16_t CPressureTableBase::WriteData(COutStream& out) const {
    SyncCodesFromMasks();
    out.PutU16(static_cast<uint16_t>(m_items.size()));
    out.PutU16(0);
    if (!m_default.Write(out)) return 0;
    for (const auto& row : m_items)
        if (!row.Write(out)) return 0;
    out.PutU16(m_mode);
    return 1;
}

// Works in two steps around the exchange: codes from masks under the old list, then masks from
// codes under the new one. If the lists are A, B and then B, A, a row with bit 1 set gets code B
// and ends with bit 0 set.
void CPressureTableBase::SetReportList(const CReportListBase& reports) {
    // The codes are the stored form: the bits set since the last write reach them first. A list
    // that only overrides its accessors (the report options' own) is copied code by code.
    SyncCodesFromMasks();
    CReportListBase codes;
    for (int i = 0; i < reports.GetCount(); ++i) codes.Add(reports.GetAt(i));
    m_reports = codes;
    RebuildMasks();
}

void CPressureTableBase::RebuildMasks() {
    for (auto& row : m_items) row.FlagsFromReportCodes(m_reports);
}

uint16_t CPressureTableBase::ReadData(CInStream& in) {
    uint16_t count = in.GetU16();
    in.Skip(2);
    if (!in.Ok()) return 0;
    m_default.Read(in);
    // Every stored row takes at least 28 bytes (the headerless form without codes): a count
    // beyond what is left is damage, and nothing is allocated for it.
    if (!in.Ok() || !in.Has(static_cast<size_t>(count) * kMinRowBytes)) return 0;
    if (count != m_items.size()) SetSize(count);
    for (auto& row : m_items)
        if (!row.Read(in)) break;
    in.Get(m_mode);
    // Called after a failed read too; the derived starts and masks below are set only when the
    // stream is still good.
    OnLoaded();
    if (in.Ok()) {
        for (size_t i = 0; i < m_items.size(); ++i) {
            // A row before it without a usable relative pressure (NaN in a damaged or odd file)
            // gives nothing to start from: the row keeps its stored 0.
            const double before = i != 0 ? m_items[i - 1].ValueAt(kColRelativePressure) : 0.0;
            // With rows ending at 0.1 and 0.3 and a stored start of 0 in the second, the second
            // starts at 0.1. The first row has nothing before it and keeps what was stored.
            if (i != 0 && m_items[i].m_startPressure == 0.0 && std::isfinite(before))
                m_items[i].TakeDerivedStartPressure(before);
            // Codes of reports the list lacks, or at index 31 and later, leave no mask bit.
            m_items[i].FlagsFromReportCodes(m_reports);
        }
    }
    m_modeOverride = 0;
    return in.Ok() ? 1 : 0;
}

bool CPressureTableBase::ReadLegacy(CInStream& in) {
    uint16_t count = in.GetU16();
    in.Skip(2);
    if (!in.Ok()) return false;
    m_default.Read(in);
    // The older rows carry one more byte each.
    if (!in.Ok() || !in.Has(static_cast<size_t>(count) * (kMinRowBytes + 1))) {
        // Asks for one byte more than is left, so the stream fails and the caller, which goes on
        // to skip the trailing fields, cannot take the table for a good one.
        in.Skip(in.Remaining() + 1);
        return false;
    }
    SetSize(count);
    in.Skip(1);
    for (auto& row : m_items) {
        if (!in.Ok()) break;
        if (!row.ReadOldTableRow(in)) return false;
    }
    bool goodBefore = in.Ok();
    in.Get(m_mode);
    bool result = goodBefore && in.Ok();
    OnLoaded();
    if (result) RebuildMasks();
    m_modeOverride = 0;
    return result;
}

// The mode is fixed once there are rows. The result is the mode in force, so asking for 2 on a
// filled table in mode 1 gives 1.
uint16_t CPressureTableBase::SetModeIfEmpty(uint16_t mode) {
    if (m_items.empty()) m_mode = mode;
    return m_mode;
}

void CPressureTableBase::SetAssignmentFlag(uint8_t flag) {
    m_assignmentFlag = flag;
    for (auto& row : m_items) row.m_assignmentFlag = flag;
}

void CPressureTableBase::SetCurrentReport(uint16_t index) {
    m_currentReport = index;
    // Each row holds its own copy of the index because IsAssigned tests the row's mask without
    // reaching the table.
    for (auto& row : m_items) row.m_currentReport = static_cast<uint8_t>(index & 0xFF);
}

void CPressureTableBase::SetAllAssigned(bool on) {
    for (auto& row : m_items) row.SetAllFlags(on);
}

void CPressureTableBase::GetPoints(std::vector<CMMPoint>& points, unsigned column) const {
    points.clear();
    for (const auto& row : m_items)
        points.emplace_back(row.ValueAt(column), row.ValueAt(kColVolumeAdsorbed));
}

bool CPressureTableBase::ExpandTargets(std::vector<double>& targets,
                                       uint16_t& adsorptionCount) const {
    return ExpandTargets(targets, adsorptionCount,
                         DPressureRel::Formatter().GetDisplayFormat().precision);
}

// Each row runs from the target of the row before it to its own; only the first row's start
// pressure is used. adsorptionCount is the number of targets before the first row that does not
// rise, and later rising rows do not add to it. A false result means that some increment was
// unusable; the targets are filled all the same.
bool CPressureTableBase::ExpandTargets(std::vector<double>& targets, uint16_t& adsorptionCount,
                                       int decimals) const {
    targets.clear();
    adsorptionCount = 0;
    if (m_items.empty()) return true;
    bool usable = true;
    double previous = m_items[0].m_startPressure;
    // A start at or near zero is no target of its own, only the point from which the first row
    // steps.
    if (previous > 1e-9) {
        targets.push_back(previous);
        adsorptionCount = 1;
    }
    // Half a unit of the last decimal: 0.0005 for three decimals. It keeps rounding from leaving a
    // step just short of the end. From 0.1 to 0.3 by 0.1, the loop adds 0.2 and stops near 0.3,
    // and the target itself follows, which gives 0.1, 0.2, 0.3 and a count of 3.
    const double tolerance = 0.5 * std::pow(10.0, -decimals);
    bool descending = false;
    for (const auto& row : m_items) {
        const double target = row.ValueAt(kColRelativePressure);
        // A negative or non-numeric increment would walk away from its target for ever: the row
        // stands for its target alone, as with an increment of 0, and the caller is told.
        double step = row.m_step;
        if (!(step >= 0) || !std::isfinite(step)) {
            usable = false;
            step = 0;
        }
        if (target > previous) {
            // Counts the row's own target, which is appended after the steps.
            if (!descending) ++adsorptionCount;
            if (step != 0) {
                for (double next = previous + step;
                     next < target - tolerance && targets.size() < kMaxTargets; next += step) {
                    targets.push_back(next);
                    if (!descending) ++adsorptionCount;
                }
            }
        } else {
            // A target equal to the previous one also lands here and ends the counted part.
            descending = true;
            if (step != 0) {
                for (double next = previous - step;
                     next > target + tolerance && targets.size() < kMaxTargets; next -= step)
                    targets.push_back(next);
            }
        }
        // The exact target is stored and the next row starts from it, so the rounding of repeated
        // steps does not carry over from row to row.
        targets.push_back(target);
        previous = target;
    }
    return usable;
}

// ---- CPressureTable ----

void CPressureTable::SetDefaults() {
    for (auto& row : m_items) {
        // Assignment leaves the row's current report and assignment flag as the table set them,
        // while values, codes and mask are cleared.
        row = CPressureData();
        row.ValueAt(kColAbsolutePressure) = 1e-5;
        row.ValueAt(kColRelativePressure) = 1e-9;
    }
    m_mode = 1;
    m_modeOverride = 0;
    m_absoluteOnly = 0;
}

uint16_t CPressureTable::ReadData(CInStream& in) {
    const uint8_t v = m_version;
    bool result = (v == 3 || v == 4) ? ReadLegacy(in) : CPressureTableBase::ReadData(in) != 0;
    // The fields after the base table depend on the version: 2 has 20 bytes to skip, 3 to 5 have
    // 20, 2 and 36, 6 has only the 36, and later ones have none. Version 4 thus skips 58 bytes
    // before it reads m_absoluteOnly, which exists from that version on.
    if (v >= 2 && v <= 5) {
        in.Skip(20);
        if (!in.Ok()) result = false;
    }
    if (v >= 3) {
        if (v <= 5) in.Skip(2);
        if (v <= 6) in.Skip(36);
        if (!in.Ok()) result = false;
    }
    if (v >= 4)
        in.Get(m_absoluteOnly);
    else
        m_absoluteOnly = 0;
    return result && in.Ok() ? 1 : 0;
}

uint16_t CPressureTable::WriteData(COutStream& out) const {
    if (!CPressureTableBase::WriteData(out)) return 0;
    out.PutU16(m_absoluteOnly);
    return 1;
}

void CPressureTable::AssignBase(const CPressureTableBase& other) {
    Assign(other);
    m_absoluteOnly = 0;
}

void CPressureTable::AssignTable(const CPressureTable& other) {
    m_absoluteOnly = other.m_absoluteOnly;
    Assign(other);
}

bool CPressureTable::ConvertOldPressureKind() {
    // Only tables of versions 0 and 1 are converted; the result tells the caller whether the kind
    // was set.
    if (m_version > 1) return false;
    SetPressureKind(0);
    return true;
}

// Turns one flag byte per row, from offset 827 of the old record, into mask bits. Flags 0x05 set
// BET and Langmuir through bit 0x01 and codes[2] through bit 0x04. m_reports must already hold the
// sample's reports, since a code that is not in it is passed over.
uint16_t CPressureTable::AssignFromOldBits(const std::vector<uint8_t>& oldRecord,
                                           const uint16_t (&codes)[5]) {
    // codes: bit 0x01 pairs BET with Langmuir; then the codes of bits 0x02, 0x04, 0x08, 0x10.
    const int bet = m_reports.IndexOfCode(kReportBet);
    const int langmuir = m_reports.IndexOfCode(kReportLangmuir);
    int index[5] = {bet, -1, -1, -1, -1};
    for (int b = 1; b < 5; ++b) index[b] = m_reports.IndexOfCode(codes[b]);
    SetAllRowFlags(false);
    for (size_t i = 0; i < m_items.size(); ++i) {
        // Rows beyond the end of the record stay without flags, as they were cleared above.
        if (827 + i >= oldRecord.size()) break;
        const uint8_t flags = oldRecord[827 + i];
        auto& row = m_items[i];
        // The pair is set together or not at all: with either report absent from the list, the bit
        // has no effect.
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

// Differs from AssignFromOldFlags in the three upper bits: 0x04 means BJH adsorption there and
// Horvath-Kawazoe here.
uint16_t CPressureTable::AssignFromOldMicroFlags(const std::vector<uint8_t>& oldRecord) {
    static const uint16_t codes[5] = {kReportBet, kReportTPlot, kReportHorvathKawazoe,
                                      kReportDubinin, kReportMp};
    return AssignFromOldBits(oldRecord, codes);
}

void CPressureTable::AppendSegment(double start, double end, double step, double dose,
                                   uint16_t interval) {
    CPressureData row;
    // Set directly and not as a derived start, so the row stores it as given.
    row.m_startPressure = start;
    row.ValueAt(kColRelativePressure) = end;
    row.m_step = step;
    row.m_doseIncrement = dose;
    row.m_equilibration = interval;
    Append(row);
}
