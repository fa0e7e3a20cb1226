/*
 * Fills one sample's report table from its collected data, divides the rows into branches and
 * cycles, and serves curve points, quantities at a pressure and exclusion flags from them. Branch
 * limits are worked out on demand from the two stored counts and the table size, so the counts and
 * the table must be set together. m_points serves the branch queries, while m_allPoints and the
 * cycle lists serve the cycle queries and are set by SetAllPoints. A report code becomes a flag
 * index through the options; without options no point is excluded.
 */
#include "desktop/report/gas_ads_data.h"

#include <cmath>
#include <string>
#include <vector>

#include "desktop/report/report_options.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample.h"
#include "linklib/numintrp.h"

namespace {
constexpr unsigned kTextUnreadHeaderNote = 39474;
}  // namespace

GAD::GAD(CGasAdsSample* sample, const CReportOptionsBase* options)
    : m_sample(sample), m_options(options) {
    CReportDataSet::Reset();
}

// A sample without collected data also returns 0, so 0 does not prove that there are points. A
// filler error is returned only at the end, after the notes and cycles have been prepared.
int GAD::Fill() {
    if (!m_sample || !m_sample->GetCollectedData()) return 0;
    // Emptied first because the test after filling uses it to tell whether the filler handed over
    // the full table in this run.
    m_allPoints.clear();
    int code = m_sample->GetCollectedData()->FillReportData(*this);
    // A report of a sample whose file could not be read whole says so above its results: the
    // parts named show their defaults, not the sample's values.
    const std::vector<CStr> unread = m_sample->UnreadPartNames();
    if (!unread.empty()) {
        std::wstring names;
        // The names are joined with semicolons, as in "A; B".
        for (const CStr& n : unread) names += (names.empty() ? L"" : L"; ") + n.ToWide();
        m_headerNotes.push_back(CStr(LoadFormat(kTextUnreadHeaderNote) % names));
    }
    // The filler hands over every point only when there are more than the first cycle's.
    if (m_allPoints.empty()) SetAllPoints(m_points);
    return code;
}

void GAD::Reset() {
    CReportDataSet::Reset();
    m_cycleStarts.clear();
    m_cycleEnds.clear();
    m_hasCycles = 0;
}

// Tells whether the highest point is counted in both branches, which shows when the counts do not
// add up to the table size. With 10 rows and counts of 6 and 5 the sum is 11, so the result is 1;
// with 6 and 4 it is 0.
size_t GAD::SharedTop() const {
    return static_cast<size_t>(m_desorptionStart) + m_desorptionCount != m_points.size() ? 1 : 0;
}

// Desorption starts one row early when the top point is shared: with counts of 6 and 5 over 10
// rows it starts at row 5, the last adsorption row. The other modes start at row 0.
size_t GAD::BranchFirst(int mode) const {
    if (mode != kDesorption) return 0;
    size_t k = SharedTop();
    return m_desorptionStart >= k ? m_desorptionStart - k : 0;
}

// kDesorption and kBothBranches end at the same row and differ only in where they start. For
// counts of 6 and 5 over 10 rows that end is 6 + 5 - 1 = 10.
size_t GAD::BranchLast(int mode) const {
    size_t k = SharedTop();
    size_t end = mode == kAdsorption
                     ? m_desorptionStart
                     : (static_cast<size_t>(m_desorptionStart) + m_desorptionCount >= k
                            ? m_desorptionStart + m_desorptionCount - k
                            : 0);
    // Counts that claim more rows than there are never reach past the table.
    return std::min(end, m_points.size());
}

size_t GAD::GetBranchStart(bool adsorption) const {
    return BranchFirst(adsorption ? kAdsorption : kDesorption);
}

// Unlike BranchLast, this is not limited to the rows present, so a caller must check the table
// size before indexing with it.
size_t GAD::GetBranchEnd(bool adsorption) const {
    size_t k = SharedTop();
    if (adsorption) return m_desorptionStart;
    size_t sum = static_cast<size_t>(m_desorptionStart) + m_desorptionCount;
    return sum >= k ? sum - k : 0;
}

// A negative result means there is no flag for the code: the readers then treat every point as
// included, and the writers change nothing.
int GAD::FlagIndex(uint16_t code) const {
    return m_options ? m_options->IndexOfCode(code) : -1;
}

// Rows keep their table order. A row is dropped when it is excluded for the code, lies outside the
// range, or has a negative quantity while skipNegative is set.
void GAD::SelectPoints(CXYPoints& out, unsigned column, uint16_t code, const CPressureRange& range,
                       int branchMode, bool skipNegative) const {
    out.clear();
    const int bit = FlagIndex(code);
    for (size_t i = BranchFirst(branchMode); i < BranchLast(branchMode); ++i) {
        const CPressureData& row = m_points[i];
        if (bit >= 0 && row.HasFlag(static_cast<uint16_t>(bit))) continue;
        double y = row.ValueAt(kQuantity);
        double p = row.ValueAt(kRelative);
        double a = row.ValueAt(kAbsolute);
        double x = row.ValueAt(column);
        if (y < 0 && skipNegative) continue;
        // The range's own flag says which pressure its limits refer to: 1 for relative, anything
        // else for absolute. Both limits are inclusive.
        double v = range.GetFlag() == 1 ? p : a;
        if (range.GetLow() <= v && v <= range.GetHigh()) out.push_back({x, y});
    }
}

void GAD::GetReportPoints(CXYPoints& out, unsigned column, uint16_t code) const {
    CPressureRange range;
    if (CReportType* t = FindReportType(code)) range = t->pressureRange;
    // The two desorption reports receive the whole isotherm, not just the desorption rows; every
    // other code receives adsorption only.
    int mode =
        (code == kCodeBjhDesorption || code == kCodeDhDesorption) ? kBothBranches : kAdsorption;
    SelectPoints(out, column, code, range, mode, true);
}

void GAD::GetPointVectors(std::vector<double>& xs, std::vector<double>& ys, unsigned column,
                          uint16_t code, const CPressureRange& range, int branchMode) const {
    CXYPoints pts;
    SelectPoints(pts, column, code, range, branchMode, true);
    xs.clear();
    ys.clear();
    for (const SXYPoint& p : pts) {
        xs.push_back(p.x);
        ys.push_back(p.y);
    }
}

// Exclusions and ranges are not applied here. Both lists keep the row numbers of m_allPoints,
// which GetCyclePoints relies on when it indexes them with cycle limits.
void GAD::GetAllPoints(CXYPoints& relative, CXYPoints& absolute) const {
    relative.clear();
    absolute.clear();
    for (const CPressureData& r : m_allPoints) {
        relative.push_back({r.ValueAt(kRelative), r.ValueAt(kQuantity)});
        absolute.push_back({r.ValueAt(kAbsolute), r.ValueAt(kQuantity)});
    }
}

// Copies the table and finds its cycles. A cycle's start is the row of its highest point and its
// end is its last row; the rows leading up to the top begin at the end of the cycle before. An
// empty table returns early and leaves the cycle lists as they were.
void GAD::SetAllPoints(const std::vector<CPressureData>& table) {
    m_allPoints = table;
    const size_t n = m_allPoints.size();
    if (n == 0) return;
    std::vector<double> xs(n);
    for (size_t i = 0; i < n; ++i) xs[i] = m_allPoints[i].ValueAt(kRelative);
    m_cycleStarts.clear();
    m_cycleEnds.clear();
    const size_t k = SharedTop();
    const size_t a = m_desorptionStart, d = m_desorptionCount;
    // The first cycle comes from the counts, not from a search. With counts of 6 and 5 and 10 rows
    // in m_points it has start 5 and end 9, and the search goes on from row 10. The conditions
    // keep the unsigned subtractions from wrapping.
    m_cycleStarts.push_back(static_cast<uint32_t>(a > 0 ? a - 1 : 0));
    m_cycleEnds.push_back(static_cast<uint32_t>(a + d > k ? a + d - k - 1 : 0));
    size_t m = a + d >= k ? a + d - k : 0;
    // The limit on passes ends the loop even if a search fails to move forward.
    for (int guard = 0; m < n && guard < kMaxCycleSearches; ++guard) {
        size_t hi = m, lo = m;
        FindIsothermBranches(xs, m, true, hi, lo);
        // Both results are held inside the table and the end is never before the top, so the
        // stored limits can be used as row numbers.
        hi = std::min(hi, n - 1);
        lo = std::min(std::max(lo, hi), n - 1);
        m_cycleStarts.push_back(static_cast<uint32_t>(hi));
        m_cycleEnds.push_back(static_cast<uint32_t>(lo));
        m_hasCycles = 1;
        if (hi == n - 1 || lo == n - 1) break;
        m = lo + 1;
    }
}

// m_hasCycles is set only once a cycle after the first is found; until then the count is 1,
// whatever the lists hold.
int GAD::GetCycleCount() const {
    return m_hasCycles ? static_cast<int>(m_cycleStarts.size()) : 1;
}

void GAD::GetCyclePoints(CXYPoints& relative, CXYPoints& absolute, size_t cycle, int part) const {
    relative.clear();
    absolute.clear();
    // Cycle 0 gives empty lists, because a cycle's rising part needs the end of the one before it.
    if (cycle == 0 || cycle >= m_cycleStarts.size() || cycle >= m_cycleEnds.size()) return;
    if (part < 0 || part > 2) part = 0;
    const bool withAdsorption = part == 0 || part == 2;
    const bool withDesorption = part == 1 || part == 2;
    // Part 0 is the rise, 1 the fall and 2 both; other values count as 0. With starts 5 and 15 and
    // ends 9 and 20, cycle 1 gives rows 9 to 15, 15 to 20 or 9 to 20. The turning rows belong to
    // both neighbours, so the curves join.
    size_t from = withAdsorption ? m_cycleEnds[cycle - 1] : m_cycleStarts[cycle];
    size_t to = withDesorption ? m_cycleEnds[cycle] : m_cycleStarts[cycle];
    CXYPoints rel, abs;
    GetAllPoints(rel, abs);
    for (size_t i = from; i <= to && i < rel.size(); ++i) {
        relative.push_back(rel[i]);
        absolute.push_back(abs[i]);
    }
}

// p is both the pressure asked for and, on return, the one the answer belongs to. When no row
// qualifies q keeps the caller's value and the result tests only q, so pass it in as 0 to have
// that case return false.
bool GAD::GetQuantityAtPressure(double& p, double& q, uint16_t code, const CPressureRange& range,
                                int branchMode, bool interpolate) const {
    double low = range.GetLow(), high = range.GetHigh();
    // An empty or reversed range stands for the report type's own range, if the options have that
    // type.
    if (high <= low) {
        if (CReportType* t = FindReportType(code)) {
            low = t->pressureRange.GetLow();
            high = t->pressureRange.GetHigh();
        }
    }
    const int bit = FlagIndex(code);
    // A row 10 or more away in relative pressure is never taken as the nearest.
    double best = 10.0;
    const CPressureData* bestRow = nullptr;
    std::vector<double> xs, ys;
    bool found = false;
    for (size_t i = BranchFirst(branchMode); i < BranchLast(branchMode); ++i) {
        const CPressureData& row = m_points[i];
        if (bit >= 0 && row.HasFlag(static_cast<uint16_t>(bit))) continue;
        double rp = row.ValueAt(kRelative);
        if (rp < low || rp > high) continue;
        // An exact match ends the scan in both modes, so a measured quantity is preferred to an
        // interpolated one.
        if (rp == p) {
            q = row.ValueAt(kQuantity);
            found = true;
            break;
        }
        if (interpolate) {
            xs.push_back(rp);
            ys.push_back(row.ValueAt(kQuantity));
        } else if (std::fabs(rp - p) < best) {
            best = std::fabs(rp - p);
            bestRow = &row;
        }
    }
    if (!found && !interpolate && bestRow) {
        // Without interpolation the nearest row answers, and p moves to that row's pressure.
        p = bestRow->ValueAt(kRelative);
        q = bestRow->ValueAt(kQuantity);
    }
    // With fewer than two rows and no exact match there is nothing to interpolate, and p and q
    // stay as given.
    if (!found && interpolate && xs.size() >= 2) {
        CPressureRange span(xs.front(), xs.back(), 1);
        if (span.Contains(p)) {
            CNumInterpolate akima(static_cast<unsigned>(xs.size()), xs.data(), ys.data(),
                                  CNumInterpolate::eAkima);
            q = akima.Interpolate(p);
        } else if (std::fabs(xs.back() - p) <= std::fabs(xs.front() - p)) {
            // Outside the measured span nothing is extrapolated; the nearer end answers and p
            // moves to it. For rows from 0.05 to 0.30 and p at 0.35, the answer is the row at
            // 0.30.
            p = xs.back();
            q = ys.back();
        } else {
            p = xs.front();
            q = ys.front();
        }
    }
    return q > 0;
}

void GAD::GetPointSelection(bool adsorption, uint16_t code, std::vector<uint16_t>& flags) const {
    const size_t start = GetBranchStart(adsorption);
    const size_t count = adsorption ? m_desorptionStart : m_desorptionCount;
    // A longer vector keeps its length, and entries past the branch are not touched; an empty
    // branch clears it.
    if (flags.size() < count || count == 0) flags.resize(count);
    const int bit = FlagIndex(code);
    for (size_t i = 0; i < count; ++i) {
        size_t r = start + i;
        // Rows beyond the table, and codes without a flag, read as not excluded.
        flags[i] =
            (bit >= 0 && r < m_points.size() && m_points[r].HasFlag(static_cast<uint16_t>(bit)))
                ? 1
                : 0;
    }
}

// The length of flags, not the branch count, decides how many rows change, starting at the
// branch's first row. A shared top row is one row, so changing it through either branch changes it
// for both.
void GAD::SetPointSelection(bool adsorption, uint16_t code, const std::vector<uint16_t>& flags) {
    const int bit = FlagIndex(code);
    if (bit < 0) return;
    const size_t start = GetBranchStart(adsorption);
    CGasAdsCollectedData* cd = m_sample ? m_sample->GetCollectedData() : nullptr;
    for (size_t i = 0; i < flags.size(); ++i) {
        size_t r = start + i;
        if (r >= m_points.size()) break;
        m_points[r].SetFlag(static_cast<uint16_t>(bit), flags[i] != 0);
        // The same row number is used in the sample's own table, so the two must be in the same
        // order; the check covers a shorter sample table.
        if (cd && r < cd->GetPressureTable().GetRowCount())
            cd->GetPressureTable()
                .Row(static_cast<uint16_t>(r))
                .SetFlag(static_cast<uint16_t>(bit), flags[i] != 0);
    }
}

// Writes cleared flags as well as set ones, so the sample's rows end up matching the report's for
// this code; flags of other codes are not touched.
void GAD::CopyExclusionsToSample(uint16_t code) {
    const int bit = FlagIndex(code);
    CGasAdsCollectedData* cd = m_sample ? m_sample->GetCollectedData() : nullptr;
    if (bit < 0 || !cd) return;
    for (size_t i = 0; i < m_points.size() && i < cd->GetPressureTable().GetRowCount(); ++i)
        cd->GetPressureTable()
            .Row(static_cast<uint16_t>(i))
            .SetFlag(static_cast<uint16_t>(bit), m_points[i].HasFlag(static_cast<uint16_t>(bit)));
}

CReportType* GAD::FindReportType(uint16_t code) const {
    return m_options ? m_options->FindReportType(code) : nullptr;
}

CFileSpec GAD::GetSampleFileSpec() const {
    return m_sample ? m_sample->GetFileSpec() : CFileSpec();
}

CStr GAD::FormatTitle() const {
    const CStr stem = GetSampleFileSpec().GetStem();
    const CStr description = m_sample ? m_sample->GetSampleDescription() : CStr();
    // A sample whose description is its file's name (or empty) is named once: a legend that
    // reads "MESO-01 MESO-01" names nothing more.
    CStr shown = description;
    // Only the copy used for the comparison is trimmed; the title shows the description as it was
    // entered.
    shown.Trim();
    if (shown.IsEmpty() || shown == stem) return stem;
    CWideFormat f = LoadFormat(5059);
    f % stem.ToWide();
    f % description.ToWide();
    return CStr(f);
}

bool GAD::IsStale() const {
    CGasAdsCollectedData* cd = m_sample ? m_sample->GetCollectedData() : nullptr;
    if (!cd) return false;
    size_t rows = cd->GetPressureTable().GetRowCount();
    // Both tables are compared because m_points may hold just the first cycle. With 10 rows there
    // and 25 in m_allPoints, a sample of 25 rows is current and one of 26 is stale. Values edited
    // without adding rows are not noticed.
    return rows > m_points.size() && rows > m_allPoints.size();
}

// A position equal to the count appends. The list takes ownership, and a set refused for its
// position is destroyed on return, because it was passed by value.
bool GADList::InsertAt(size_t pos, std::unique_ptr<GAD> set) {
    if (pos > m_sets.size() || !set) return false;
    m_sets.insert(m_sets.begin() + static_cast<long>(pos), std::move(set));
    return true;
}

// Destroys the data set, so pointers obtained from GetAt for it become invalid, and later sets
// move down one place.
void GADList::RemoveAt(size_t i) {
    if (i < m_sets.size()) m_sets.erase(m_sets.begin() + static_cast<long>(i));
}

double GAD::GetCompressibilityAtTop(double& shift) const {
    shift = 0;
    const size_t end = GetAdsorptionEnd();
    if (end == 0 || !m_sample) return 0;
    CGasAdsCollectedData* cd = m_sample->GetCollectedData();
    qvx::CGasCompressibilityBase* gas = cd ? cd->GetCompressibilitySource() : nullptr;
    if (!gas) return 0;
    const double pressure = m_points[end - 1].ValueAt(kAbsolute);
    // Starts at the analysis temperature so that shift is 0 unless the gas source reports another
    // one; an analysis at 77.3 answered for 78.0 gives a shift of 0.7.
    double used = m_analysisTemperatureK;
    const double z = gas->GetCompressibilityClamped(pressure, m_analysisTemperatureK, &used);
    shift = used - m_analysisTemperatureK;
    return z;
}
