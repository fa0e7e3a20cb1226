/*
 * Turns text into stored pore distributions, saves and restores them, and fills graph columns from
 * a distribution. ImportPoreDataText calls ImportPoreDataBlock until the text ends, the list is
 * full or a failure stops it; the shared stream position links one block to the next. A block goes
 * through header, unit factors, number pairs and an order check, and ends as widths in angstrom
 * that run from wide to narrow, with volumes in cm3/g. The text's own units and direction are not
 * kept.
 */
#include "desktop/report/imported_pore_data.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "desktop/core/base_units.h"
#include "desktop/gas/text_numbers.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_table.h"

namespace {

constexpr size_t kMaxLine = 999;
constexpr size_t kMaxPairs = 10000;

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return std::string();
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

std::string AsciiLower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A line of at most 999 characters; a longer one ends the reading of the text.
bool ReadLine(std::istream& in, std::string& line) {
    line.clear();
    char c;
    while (in.get(c)) {
        if (c == '\n') return true;
        if (line.size() >= kMaxLine) {
            in.setstate(std::ios::failbit);
            return false;
        }
        line += c;
    }
    // Text that ends without a newline still counts as a line; false here means the end came with
    // nothing read.
    return !line.empty();
}

// The fields as they stand in the text, with units not yet checked. A bound of -1 means that no
// further '(' follows the header, which marks the last block.
struct SHeader {
    std::string name, xUnit, yUnit, kind;
    bool radius = false;
    std::streamoff bound = -1;
};

// Takes a header such as "Silica (nm, cm3/g, Cumulative)": name before the bracket, then the x
// unit up to the first comma, the y unit up to the last comma, and the kind. With fewer than two
// commas it fails before h is written, so ParseForm2 can try the same line.
bool ParseForm1(const std::string& l, SHeader& h) {
    size_t open = l.find('(');
    if (open == std::string::npos || open == 0) return false;
    size_t c1 = l.find(',', open + 1);
    if (c1 == std::string::npos) return false;
    size_t c2 = l.rfind(',');
    if (c2 == std::string::npos || c2 <= c1) return false;
    size_t close = l.find(')', c2 + 1);
    if (close == std::string::npos) return false;
    h.name = Trim(l.substr(0, open));
    h.xUnit = Trim(l.substr(open + 1, c1 - open - 1));
    h.yUnit = Trim(l.substr(c1 + 1, c2 - c1 - 1));
    h.kind = Trim(l.substr(c2 + 1, close - c2 - 1));
    return true;
}

// Takes a column heading with two bracketed units. "Pore Radius (A) Incremental Volume (cm3/g)"
// gives x unit A, y unit cm3/g, radius set and kind Incremental; without that last word the kind
// is Cumulative. The line holds no sample name, so the caller's candidate is used.
bool ParseForm2(const std::string& l, const std::string& candidate, SHeader& h) {
    size_t open = l.find('(');
    if (open == std::string::npos || open == 0) return false;
    size_t close1 = l.find(')', open + 1);
    if (close1 == std::string::npos) return false;
    size_t open2 = l.rfind('(');
    if (open2 == std::string::npos || open2 <= close1) return false;
    size_t close2 = l.rfind(')');
    if (close2 == std::string::npos || close2 <= open2) return false;
    h.xUnit = Trim(l.substr(open + 1, close1 - open - 1));
    h.yUnit = Trim(l.substr(open2 + 1, close2 - open2 - 1));
    h.name = candidate;
    std::string low = AsciiLower(l);
    size_t r = low.find("radius");
    h.radius = r != std::string::npos && r > 0;
    h.kind = low.find("incremental") != std::string::npos ? "Incremental" : "Cumulative";
    return true;
}

// Remembers the latest non-blank line without '(' as the candidate name and passes over lines with
// a '(' that fit neither form. It then looks ahead for the next '(' and goes back to just after
// the header, ready for the numbers.
bool ReadHeader(std::istream& in, SHeader& h) {
    h = SHeader{};
    std::string line, candidate;
    for (;;) {
        if (!ReadLine(in, line)) return false;
        std::string t = Trim(line);
        if (t.empty()) continue;
        if (line.find('(') == std::string::npos) {
            candidate = t;
            continue;
        }
        if (ParseForm1(line, h) || ParseForm2(line, candidate, h)) break;
    }
    // The next block's header bounds this block's data.
    std::streamoff after = in.tellg();
    char c;
    while (in.get(c)) {
        if (c == '(') {
            h.bound = in.tellg();
            break;
        }
    }
    // The look-ahead may have run into the end of the text; the seek back would fail while that
    // error state is still set.
    in.clear();
    in.seekg(after);
    return true;
}

// Pore width in angstrom per unit of the header; 0 when not recognised.
double XFactor(const std::string& unit) {
    std::string u = AsciiLower(unit);
    if (u == "nm") return 10;
    // Compared in the original case, so a small "a" is refused. The ringed letter is accepted both
    // as one Latin-1 byte and as two UTF-8 bytes.
    if (unit == "A" || unit == "\xC5" || unit == "\xC3\x85") return 1;
    if (u == "um" || u == "\xB5m" || u == "\xC2\xB5m") return 10000;
    return 0;
}

// cm3/g per unit of the header; 0 when not recognised.
double YFactor(const std::string& unit) {
    if (unit.empty() || unit.size() > 7) return 0;
    std::string u = AsciiLower(unit);
    if (u == "cm3/g" || u == "cm\xB3/g" || u == "cm\xC2\xB3/g" || u == "ml/g") return 1;
    // 250 mm3/g becomes 0.25 cm3/g.
    if (u == "mm3/g" || u == "mm\xB3/g" || u == "mm\xC2\xB3/g") return 0.001;
    return 0;
}

CStr PoreMsg(unsigned id) {
    return CStr::CStrFromResource(id);
}

CStr MsgNumber(unsigned id, int n) {
    CWideFormat f = LoadFormat(id);
    f % n;
    return CStr(f);
}

}  // namespace

// ---- stored forms

uint32_t CImportedPoreDataSet::GetDataSize() const {
    // The 25 covers two 4-byte counts, the 8-byte first and last values and one byte that
    // WriteData does not write itself. It has to change together with WriteData.
    return m_name.GetStreamSize() +
           8u * static_cast<uint32_t>(m_boundaries.size() + m_values.size()) + 25;
}

uint16_t CImportedPoreDataSet::ReadData(CInStream& in) {
    CStr name;
    if (!name.Read(in)) return 0;
    std::vector<double> b, v;
    for (auto* list : {&b, &v}) {
        uint32_t n = in.GetU32();
        // The count is checked against kMaxPoints before it is multiplied, so 8 * n cannot
        // overflow, and against the bytes left before memory is taken for it.
        if (!in.Ok() || n > kMaxPoints || !in.Has(8u * n)) return 0;
        list->resize(n);
        for (double& x : *list) x = in.GetF64();
    }
    double first = 0, last = 0;
    // Version 1 has no separate first and last values: its value list is as long as the boundaries
    // and starts with the first value. Boundaries {30, 20, 10} with values {5, 2, 1} become first
    // 5 and values {2, 1}, one per interval; last stays 0.
    if (GetVersionByte() >= 2) {
        first = in.GetF64();
        last = in.GetF64();
    } else if (b.size() == v.size() && !b.empty()) {
        first = v.front();
        v.erase(v.begin());
    } else {
        // An older record whose counts differ is not refused: it loads as an empty distribution
        // that keeps its name.
        b.clear();
        v.clear();
    }
    if (!in.Ok()) return 0;
    // Members change only after the whole record has been read, so a failed read leaves the set as
    // it was.
    m_name = name;
    m_boundaries = b;
    m_values = v;
    m_firstValue = first;
    m_lastValue = last;
    return 1;
}

uint16_t CImportedPoreDataSet::WriteData(COutStream& out) const {
    m_name.Write(out);
    // The order must match ReadData: name, counted boundaries, counted values, then the first and
    // last values of version 2.
    out.PutU32(static_cast<uint32_t>(m_boundaries.size()));
    for (double x : m_boundaries) out.PutF64(x);
    out.PutU32(static_cast<uint32_t>(m_values.size()));
    for (double x : m_values) out.PutF64(x);
    out.PutF64(m_firstValue);
    out.PutF64(m_lastValue);
    return 1;
}

uint32_t CImportedPoreDataSetList::GetDataSize() const {
    uint32_t n = 5;
    for (const auto& s : m_sets) n += s.GetDataSize();
    return n;
}

uint16_t CImportedPoreDataSetList::ReadData(CInStream& in) {
    uint32_t count = in.GetU32();
    if (!in.Ok() || count > kMaxSets) return 0;
    // Sets are read into a separate vector, so one bad set fails the record and the present list
    // stays.
    std::vector<CImportedPoreDataSet> sets(count);
    for (auto& s : sets)
        if (s.Read(in) == 0) return 0;
    m_sets = std::move(sets);
    return 1;
}

uint16_t CImportedPoreDataSetList::WriteData(COutStream& out) const {
    out.PutU32(static_cast<uint32_t>(m_sets.size()));
    for (const auto& s : m_sets) s.Write(out);
    return 1;
}

bool CImportedPoreDataSetList::Add(CImportedPoreDataSet set) {
    if (m_sets.size() >= kMaxSets) return false;
    m_sets.push_back(std::move(set));
    return true;
}

void CImportedPoreDataSetList::RemoveAt(size_t i) {
    if (i < m_sets.size()) m_sets.erase(m_sets.begin() + static_cast<long>(i));
}

// ---- the text format

int ImportPoreDataBlock(std::istream& in, CImportedPoreDataSetList& list) {
    SHeader h;
    if (!ReadHeader(in, h)) return kPoreImportNoHeader;
    // A factor of 0 stands for an unknown unit, and the block is given up before its numbers are
    // read.
    const double xf = XFactor(h.xUnit);
    if (xf == 0) return kPoreImportBadXUnit;
    const double yf = YFactor(h.yUnit);
    if (yf == 0) return kPoreImportBadYUnit;
    const std::string kind = AsciiLower(h.kind);
    if (kind != "cumulative" && kind != "incremental") return kPoreImportBadKind;
    std::vector<double> xs, ys;
    if (!qvx::ReadNumberPairs(in, xs, ys, kMaxPairs, h.bound)) return kPoreImportReadFailed;
    if (xs.size() < 2) return kPoreImportTooFew;
    // Equal neighbours are accepted in a falling run but not in a rising one: 10, 10, 5 passes as
    // never rising, while 5, 10, 10 is neither and is refused.
    bool rising = true, neverRising = true;
    for (size_t i = 1; i < xs.size(); ++i) {
        if (!(xs[i] > xs[i - 1])) rising = false;
        if (xs[i] > xs[i - 1]) neverRising = false;
    }
    if (!rising && !neverRising) return kPoreImportNotMonotonic;
    // Both lists are turned together so that each value stays with its width.
    if (rising) {
        std::reverse(xs.begin(), xs.end());
        std::reverse(ys.begin(), ys.end());
    }
    // A radius is doubled into a width: 2 nm becomes 2 * 10 * 2 = 40 angstrom.
    for (double& x : xs) x *= xf * (h.radius ? 2 : 1);
    for (double& y : ys) y *= yf;
    double first = 0, last = 0;
    std::vector<double> increments;
    if (kind == "cumulative") {
        increments = ys;
        if (!qvx::CumulativeToIncrements(xs, increments, first, last))
            return kPoreImportNoIncrements;
    } else {
        // The value at the widest point has no interval before it and is kept apart as first; n
        // widths then leave n - 1 increments. The check for two pairs above ensures at least one
        // remains.
        first = ys.front();
        increments.assign(ys.begin() + 1, ys.end());
    }
    CImportedPoreDataSet set(CStr::FromUtf8(h.name), xs, increments, first, last);
    if (!set.IsValid()) return kPoreImportInvalid;
    list.Add(std::move(set));
    // The set is already in the list here, so a cut result still means imported data. A block of
    // exactly kMaxPairs pairs is reported as cut too.
    if (xs.size() >= kMaxPairs) return kPoreImportCut;
    return h.bound == -1 ? kPoreImportDone : kPoreImportMore;
}

int ImportPoreDataText(std::istream& in, CImportedPoreDataSetList& list, CStr& report,
                       const CStr& sourceName) {
    CStr lines;
    bool faulty = false, full = false;
    int lastImported = 0;
    for (int block = 1; in.good(); ++block) {
        const int r = ImportPoreDataBlock(in, list);
        bool stop = false;
        if (r == kPoreImportDone || r == kPoreImportMore) {
            // This is a block number, not a count: if block 1 has too few points and block 2
            // succeeds, 2 is returned.
            lastImported = block;
            lines += MsgNumber(3112, block) + u"\n";
            if (r == kPoreImportDone) break;
            if (list.GetCount() >= CImportedPoreDataSetList::kMaxSets) {
                lines += MsgNumber(3118, CImportedPoreDataSetList::kMaxSets) + u"\n";
                full = true;
                break;
            }
            continue;
        }
        faulty = true;
        unsigned reason = 0;
        switch (r) {
            case kPoreImportTooFew:
                reason = 3131;
                break;
            case kPoreImportCut:
                reason = 3116;
                // A cut block was stored, so it counts as imported although it also makes the
                // report appear.
                lastImported = block;
                break;
            case kPoreImportNoIncrements:
                reason = 3117;
                break;
            case kPoreImportNotMonotonic:
                reason = 3115;
                break;
            case kPoreImportNoHeader:
            case kPoreImportBadXUnit:
            case kPoreImportBadYUnit:
            case kPoreImportBadKind:
                reason = 3114;
                break;
            default:
                break;
        }
        lines += MsgNumber(3113, block) + (reason ? PoreMsg(reason) : CStr()) + u"\n";
        // After a cut or too short block the loop tries the next header; the other failures end
        // the import, and sets stored before them stay in the list.
        stop = !(r == kPoreImportCut || r == kPoreImportTooFew);
        if (stop) break;
    }
    if (faulty || full) {
        CWideFormat f = LoadFormat(3111);
        f % sourceName.ToWide();
        report = CStr(f) + u"\n\n" + lines + u"\n" + PoreMsg(3119) + u"\n\n" + PoreMsg(3120) +
                 u"\n\n" + PoreMsg(3127) + u"\n\n" + PoreMsg(3128) + u"\n" + PoreMsg(3129) +
                 u"\n\n" + PoreMsg(3122) + u"\n" + PoreMsg(3123) + u"\n" + PoreMsg(3124) + u"\n\n" +
                 PoreMsg(3125) + PoreMsg(3126);
    } else {
        report.Empty();
    }
    return lastImported;
}

void FillCurveColumns(const qvx::CImportedPoreDistribution& dist, int plotType, bool flag,
                      CDataSetColumn& x, CDataSetColumn& y, const CUnitsTypeList& xUnits) {
    // Cleared first, so that the early returns below leave empty columns and not an older curve.
    x.Clear();
    y.Clear();
    std::vector<double> xs, ys;
    switch (plotType) {
        case kPorePlotCumulative:
            if (!dist.GetCumulativeCurve(xs, ys, flag)) return;
            break;
        case kPorePlotIncremental:
            dist.GetEdgeValues(xs, ys);
            break;
        case kPorePlotDensity:
        case kPorePlotLogDensity: {
            if (!dist.IsValid()) return;
            const std::vector<double>& b = dist.GetBoundaries();
            // Densities belong to intervals, so n boundaries give n - 1 midpoints: 40, 20, 10 give
            // 30 and 15.
            for (size_t i = 0; i + 1 < b.size(); ++i) xs.push_back((b[i] + b[i + 1]) / 2);
            if (plotType == kPorePlotDensity)
                dist.GetDensity(ys, flag);
            else
                dist.GetLogDensity(ys, flag);
            break;
        }
        default:
            return;
    }
    const size_t n = std::min(xs.size(), ys.size());
    std::vector<double> cx(n), cy(ys.begin(), ys.begin() + static_cast<std::ptrdiff_t>(n));
    for (size_t i = 0; i < n; ++i) cx[i] = CBaseUnits::Instance().ConvertToDisplay(xs[i], xUnits);
    // A density is per unit of the widths: per the display unit they are drawn in, beside the
    // sample's own distribution (per nm where the widths are in nm, not per angstrom).
    if (plotType == kPorePlotDensity) {
        // With a scale of 0.1 display units per angstrom, a density of 0.02 becomes 0.2. A log
        // density needs no such step, since a change of unit leaves the difference between two
        // logarithms the same.
        const double perWidth = CBaseUnits::Instance().GetScale(xUnits);
        if (perWidth != 0)
            for (double& v : cy) v /= perWidth;
    }
    x.SetNumbers(cx);
    y.SetNumbers(cy);
}

bool FillCurveColumns(const qvx::CImportedPoreDistribution& dist, CRSGraphCurveData& curve,
                      int plotType, const CUnitsTypeList& xUnits, bool cumulativeForward,
                      bool smooth) {
    CDataSetColumn* x = curve.GetColumn(0);
    CDataSetColumn* y = curve.GetColumn(1);
    if (!x || !y || x == y) return false;
    // One flag serves both meanings; the incremental plot ignores it. True is returned even if the
    // distribution could give no points and the columns end up empty.
    const bool flag = plotType == kPorePlotCumulative ? cumulativeForward : smooth;
    FillCurveColumns(dist, plotType, flag, *x, *y, xUnits);
    return true;
}
