/*
 * Holds a sample's isotherm points as rows of a pressure table, with m_desorptionStart one past
 * the last adsorption row and 0 when there is none. Points arrive singly through SetPoint,
 * together from lists, or from another copy of the record. SyncReportAssignments converts the row
 * flags of older records, which name the points a report uses, into a pressure range plus flags
 * for the points excluded from it.
 */
#include "desktop/sample/coll_press_table.h"

#include <algorithm>
#include <limits>

CGasCollPressTable::CGasCollPressTable(const CReportListBase* reports) : m_table(reports) {
    m_autoAssign = 1;
    CGasCollPressTable::SetDefaults();
}

void CGasCollPressTable::SetDefaults() {
    m_table.RemoveAll();
    m_table.SetDefaults();
    m_desorptionStart = 0;
    m_layoutFlag = 0;
}

uint16_t CGasCollPressTable::ReadData(CInStream& in) {
    if (!m_table.Read(in) || !in.Ok()) return 0;
    in.Get(m_desorptionStart);
    in.Get(m_layoutFlag);
    // Versions 1 and 2 end with m_autoAssign. WriteData does not store it, so after reading
    // version 3 the member keeps the value it had.
    if (m_version == 1 || m_version == 2) in.Get(m_autoAssign);
    return in.Ok() ? 1 : 0;
}

uint16_t CGasCollPressTable::WriteData(COutStream& out) const {
    if (!m_table.Write(out)) return 0;
    out.PutU16(m_desorptionStart);
    out.PutU16(m_layoutFlag);
    return 1;
}

// Without calculated free space the turning point belongs to both branches: a start of 5 gives 4,
// so row 4 ends adsorption and also opens desorption. With it the branches do not overlap and the
// result is 5. A start of 0 is caught first because subtracting 1 would wrap to 65535.
uint16_t CGasCollPressTable::GetAdsorptionEnd() const {
    if (m_desorptionStart == 0) return 0;
    return m_calculatedFreeSpace ? m_desorptionStart : static_cast<uint16_t>(m_desorptionStart - 1);
}

uint16_t CGasCollPressTable::SetPoint(uint16_t index, double pressure, double dosed,
                                      uint16_t minutes, bool adsorption) {
    // Row counts are 16-bit: the last index has no room after it.
    if (index == 0xFFFF) return m_desorptionStart;
    const uint32_t next = static_cast<uint32_t>(index) + 1;
    if (m_table.GetRowCount() < next) m_table.SetSize(static_cast<uint16_t>(next));
    CPressureData& row = m_table.GetAt(index);
    row.ValueAt(kColMeasuredPressure) = pressure;
    row.ValueAt(kColAbsolutePressure) = pressure;
    row.ValueAt(kColQuantityDosed) = dosed;
    row.m_time = minutes;
    // An adsorption point can push the start up, and any point below the start pulls it back. With
    // a start of 5, an adsorption point at index 5 makes it 6, while a point at index 2 makes it 3
    // and the former 5 is returned.
    if (adsorption && m_desorptionStart < next) m_desorptionStart = static_cast<uint16_t>(next);
    const uint16_t before = m_desorptionStart;
    if (next < m_desorptionStart) m_desorptionStart = static_cast<uint16_t>(next);
    return before;
}

void CGasCollPressTable::BuildFromLists(const std::vector<double>& pressures,
                                        const std::vector<double>& relative,
                                        const std::vector<double>& adsorbed,
                                        const std::vector<double>& dosed,
                                        size_t lastAdsorptionIndex) {
    m_table.RemoveAll();
    const size_t n = pressures.size();
    // The empty case is tested before n - 1, which would wrap to the largest size_t. The 0xFFFF
    // limit keeps the row count and lastAdsorptionIndex + 1 within 16 bits.
    if (relative.size() != n || adsorbed.size() != n || dosed.size() != n || n == 0 ||
        lastAdsorptionIndex > n - 1 || n > 0xFFFF)
        return;
    m_desorptionStart = static_cast<uint16_t>(lastAdsorptionIndex + 1);
    for (size_t i = 0; i < n; ++i) {
        CPressureData row(pressures[i], relative[i], adsorbed[i], dosed[i], 0);
        m_table.Append(row);
    }
}

void CGasCollPressTable::ResetToOnePoint() {
    SetDefaults();
    m_table.RemoveAll();
    m_table.Append(CPressureData());
    m_desorptionStart = 1;
}

bool CGasCollPressTable::AssignPoints(const CGasCollPressTable& other) {
    m_desorptionStart = other.m_desorptionStart;
    m_calculatedFreeSpace = other.m_calculatedFreeSpace;
    const uint16_t mine = GetRowCount(), theirs = other.GetRowCount();
    if (theirs < mine) return false;
    // Rows beyond ours are copied whole. Rows that both tables have take over columns 0, 2 and 3
    // and the time, so our report flags and other columns survive.
    for (uint16_t i = mine; i < theirs; ++i) m_table.Append(other.Row(i));
    if (GetRowCount() != theirs) return false;
    for (uint16_t i = 0; i < mine; ++i) {
        CPressureData& row = Row(i);
        const CPressureData& src = other.Row(i);
        for (unsigned c : {0u, 3u, 2u}) row.ValueAt(c) = src.ValueAt(c);
        row.m_time = src.m_time;
    }
    return true;
}

// Uses our row count for both tables, so `other` needs at least as many rows.
void CGasCollPressTable::AssignFlags(const CGasCollPressTable& other) {
    for (uint16_t i = 0; i < GetRowCount(); ++i)
        for (uint16_t r = 0; r < 30; ++r) Row(i).SetFlag(r, other.Row(i).HasFlag(r));
}

namespace {

ReportAssignmentOptionsMaker& AssignmentOptionsMaker() {
    static ReportAssignmentOptionsMaker maker;
    return maker;
}

}  // namespace

void RegisterReportAssignmentOptions(ReportAssignmentOptionsMaker maker) {
    AssignmentOptionsMaker() = std::move(maker);
}

std::unique_ptr<IReportAssignmentOptions> MakeReportAssignmentOptions(
    const IReportOptionsLink* options) {
    if (!options || !AssignmentOptionsMaker()) return nullptr;
    return AssignmentOptionsMaker()(*options);
}

// Run this once per loaded record: flags read as "used" are rewritten as "excluded", so a second
// run would take them the wrong way round.
bool CGasCollPressTable::SyncReportAssignments(IReportAssignmentOptions& options, bool force) {
    if (!force && m_version >= 2) return false;
    const CReportListBase& reports = m_table.GetReportList();
    const uint16_t count = GetRowCount();
    // A stored start may exceed the row count, so both branch limits are cut to it before they
    // index rows.
    const uint16_t adsorptionEnd = std::min(GetAdsorptionEnd(), count);
    const uint16_t desorptionStart = std::min(m_desorptionStart, count);
    // New marks are gathered here and stored at the end of each pass, because the old flags are
    // still needed to find the range.
    std::vector<uint8_t> marks(count);
    const int reportCount = std::min(reports.GetCount(), int{CPressureData::kMaxReportCodes});
    for (int index = 0; index < reportCount; ++index) {
        const auto r = static_cast<uint16_t>(index);
        const uint16_t code = reports.GetAt(index);
        std::fill(marks.begin(), marks.end(), uint8_t{0});
        const bool desorption = code == kReportBjhDesorption || code == kReportDesorption121;
        const uint16_t first = desorption ? adsorptionEnd : 0;
        const uint16_t end = desorption ? count : desorptionStart;
        IReportRangeTarget* type = options.FindReportType(code);
        if (!type) continue;
        if (m_autoAssign == 0) {
            for (uint16_t i = first; i < end; ++i) marks[i] = Row(i).IsPreselected() ? 1 : 0;
        } else if (code == kReportSummary) {
            // Slot 0 is adsorption and slot 1 desorption. The last flagged row of a branch wins,
            // and -1 stands for none.
            double single[2] = {-1.0, -1.0};
            for (uint16_t i = 0; i < count; ++i)
                if (Row(i).HasFlag(r))
                    single[i < adsorptionEnd ? 0 : 1] = Row(i).ValueAt(kColRelativePressure);
            type->SetSinglePointPressure(0, single[0]);
            type->SetSinglePointPressure(1, single[1]);
            type->SetRangeBounds(0, 1.0);
        } else if (code == kReportIsotherm) {
            type->SetRangeBounds(0, 1.0);
        } else {
            const bool relative = type->IsRangeRelative();
            const unsigned column = relative ? kColRelativePressure : kColMeasuredPressure;
            const double defaultHigh = relative ? 1.0 : 1000.0;  // the largest absolute pressure
            int firstFlagged = -1, lastFlagged = -1;
            for (uint16_t i = first; i < end; ++i)
                if (Row(i).HasFlag(r)) {
                    if (firstFlagged < 0) firstFlagged = i;
                    lastFlagged = i;
                }
            // With no flagged point the range stays empty at the upper limit. For relative
            // adsorption pressures 0.1, 0.2, 0.3 and 0.4 with 0.2 and 0.4 flagged, the lower bound
            // is 0.15, the upper side is open at 1.0, and 0.3 becomes an excluded point.
            double low = defaultHigh, high = defaultHigh;
            if (firstFlagged >= 0) {
                const auto p = [&](int i) { return Row(static_cast<uint16_t>(i)).ValueAt(column); };
                // The bounds lie half-way to the neighbours that were not used; a branch that
                // was used from its first or to its last point is open at that side.
                const double lower = firstFlagged != 0 && firstFlagged != first
                                         ? (p(firstFlagged) + p(firstFlagged - 1)) / 2
                                         : (desorption ? defaultHigh : 0.0);
                const double upper = end != 0 && lastFlagged != end - 1
                                         ? (p(lastFlagged) + p(lastFlagged + 1)) / 2
                                         : (desorption ? 0.0 : defaultHigh);
                // Desorption pressures normally fall as the index rises, so the bound at the first
                // flagged point can be the larger one; min and max put the two in order.
                low = std::max(0.0, std::min(lower, upper));
                high = std::max(lower, upper);
                if (low == std::numeric_limits<double>::max() || high < 0) low = high = defaultHigh;
            }
            type->SetRangeBounds(low, high);
            // Inside the range, the points that were not used are now excluded.
            for (uint16_t i = first; i < end; ++i)
                if (!Row(i).HasFlag(r) && Row(i).ValueAt(column) > low &&
                    Row(i).ValueAt(column) < high)
                    marks[i] = 1;
        }
        for (uint16_t i = 0; i < count; ++i) Row(i).SetFlag(r, marks[i] != 0);
    }
    return true;
}
