#include "desktop/sample/pressure_table.h"

#include <cmath>

CPressureTableBase::CPressureTableBase(const CReportListBase* reports) {
    if (reports) m_reports = *reports;
}

CPressureTableBase::CPressureTableBase(const CPressureTableBase& other)
    : TDynamicTableDC<CPressureData, 0, 1>(other), AssignmentTable(other) {
    Assign(other);
}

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
    for (auto& row : m_items) row.SetDefaults();
    m_mode = 1;
    m_modeOverride = 0;
}

void CPressureTableBase::SyncCodesFromMasks() const {
    // The codes are the stored form of the masks; bringing them up to date changes no value.
    auto& rows = const_cast<std::vector<CPressureData>&>(m_items);
    for (auto& row : rows) {
        for (int i = 0; i < m_reports.GetCount(); ++i) {
            uint16_t code = m_reports.GetCodeAt(i);
            row.SetReportCode(code, (i < 31 && row.HasFlag(static_cast<uint16_t>(i))) ? 1 : 0);
        }
    }
}

uint32_t CPressureTableBase::GetDataSize() const {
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

void CPressureTableBase::RebuildMasks() {
    for (auto& row : m_items) row.FlagsFromReportCodes(m_reports);
}

uint16_t CPressureTableBase::ReadData(CInStream& in) {
    uint16_t count = in.GetU16();
    in.Skip(2);
    if (!in.Ok()) return 0;
    m_default.Read(in);
    // Every stored row takes at least nine bytes (the headerless form): a count beyond what is
    // left is damage, and nothing is allocated for it.
    if (!in.Has(static_cast<size_t>(count) * 9)) return 0;
    if (count != m_items.size()) SetSize(count);
    for (auto& row : m_items)
        if (!row.Read(in)) break;
    in.Get(m_mode);
    OnLoaded();
    if (in.Ok()) {
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (i != 0 && m_items[i].m_startPressure == 0.0)
                m_items[i].m_startPressure = m_items[i - 1].ValueAt(kColRelativePressure);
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
    if (!in.Has(static_cast<size_t>(count) * 10)) {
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
    targets.clear();
    adsorptionCount = 0;
    if (m_items.empty()) return true;
    // A negative or non-numeric increment would walk away from its target for ever: refuse the
    // table rather than guess what the row meant.
    for (const auto& row : m_items)
        if (!(row.m_step >= 0) || !std::isfinite(row.m_step)) return false;
    double previous = m_items[0].m_startPressure;
    if (previous > 1e-9) {
        targets.push_back(previous);
        adsorptionCount = 1;
    }
    const double tolerance = 0.5 * std::pow(10.0, -kRelativePressureDecimals);
    bool descending = false;
    for (const auto& row : m_items) {
        const double target = row.ValueAt(kColRelativePressure);
        const double step = row.m_step;
        if (target > previous) {
            if (!descending) ++adsorptionCount;
            if (step != 0) {
                for (double next = previous + step;
                     next < target - tolerance && targets.size() < kMaxTargets; next += step) {
                    targets.push_back(next);
                    if (!descending) ++adsorptionCount;
                }
            }
        } else {
            descending = true;
            if (step != 0) {
                for (double next = previous - step;
                     next > target + tolerance && targets.size() < kMaxTargets; next -= step)
                    targets.push_back(next);
            }
        }
        targets.push_back(target);
        previous = target;
    }
    return true;
}

// ---- CPressureTable ----

void CPressureTable::SetDefaults() {
    CPressureTableBase::SetDefaults();
    m_absoluteOnly = 0;
}

uint16_t CPressureTable::ReadData(CInStream& in) {
    const uint8_t v = m_version;
    bool result = (v == 3 || v == 4) ? ReadLegacy(in) : CPressureTableBase::ReadData(in) != 0;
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
