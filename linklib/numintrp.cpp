/*
 * Turns measured points into a table of strictly ascending x and evaluates it as straight segments
 * or as Akima cubics. The setters and readers fill the table or leave it empty through Refuse, and
 * the evaluators depend on that order, since they divide by the width of an interval. Akima slopes
 * are derived at the first evaluation and dropped when the points or the type change. The search
 * position and these slopes are caches written by const methods without a lock, so threads sharing
 * one object must take turns.
 */
#include "linklib/numintrp.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "linklib/qvx_assert.h"

CNumInterpolate::CNumInterpolate(EType type) : m_eType(type) {}

// A constructor can't return the setter's result; refused input shows as a table with no points.
CNumInterpolate::CNumInterpolate(unsigned int n, const double* x, const double* y, EType type)
    : m_eType(type) {
    Set(n, x, y);
}

CNumInterpolate::CNumInterpolate(const CNumVector<double>& x, const CNumVector<double>& y,
                                 EType type)
    : m_eType(type) {
    Set(x, y);
}

// The points stay; the next evaluation derives what the new type needs.
void CNumInterpolate::Set(EType type) {
    m_eType = type;
    ClearExtra();
}

// Has to run whenever points or type change, or Prepare would take slopes of the old table for
// current ones.
void CNumInterpolate::ClearExtra() {
    m_fPrepared = false;
    m_vSlopes.SetDim(0);
    m_vPointSlopes.SetDim(0);
}

// Returns false so that a setter can empty the table and report failure in one statement. The type
// is kept. The readers also call it first, to start from an empty table.
bool CNumInterpolate::Refuse() {
    m_vX.SetDim(0);
    m_vY.SetDim(0);
    m_uiLastSegment = 0;
    ClearExtra();
    return false;
}

// The count is tested first, so null arrays are accepted for an empty table. NaN is refused in x
// because it has no place in an order; in y it passes and shows up in the results.
bool CNumInterpolate::CheckInput(unsigned int n, const double* x, const double* y) {
    if (n == 0) return true;
    if (!x || !y) return false;
    for (unsigned int i = 0; i < n; ++i)
        if (std::isnan(x[i])) return false;
    return true;
}

bool CNumInterpolate::IsStrictlyAscending() const {
    // Written as "not less" so that a NaN beside another x fails too. Read needs this, as it
    // doesn't go through CheckInput.
    for (unsigned int i = 1; i < m_vX.GetDim(); ++i)
        if (!(m_vX[i - 1] < m_vX[i])) return false;
    return true;
}

bool CNumInterpolate::Set(unsigned int n, const double* x, const double* y) {
    if (!CheckInput(n, x, y)) return Refuse();
    ClearExtra();
    m_uiLastSegment = 0;
    m_vX.SetDim(n);
    m_vY.SetDim(n);
    if (n == 0) return true;
    std::copy(x, x + n, m_vX.GetData());
    std::copy(y, y + n, m_vY.GetData());

    bool sorted = true;
    for (unsigned int k = 0; k + 1 < n; ++k)
        if (m_vX[k + 1] < m_vX[k]) sorted = false;
    // The sort takes about n*n/2 comparisons, so input already in order skips it.
    if (!sorted) {
        // Selection sort, taking the first of equal smallest x: the order in which equal x land
        // decides the order of the y sum below, and so its last bit.
        for (unsigned int i = 0; i + 1 < n; ++i) {
            unsigned int m = i;
            for (unsigned int j = i + 1; j < n; ++j)
                if (m_vX[j] < m_vX[m]) m = j;
            if (m != i) {
                std::swap(m_vX[i], m_vX[m]);
                std::swap(m_vY[i], m_vY[m]);
            }
        }
    }

    unsigned int duplicates = 0;
    for (unsigned int k = 0; k + 1 < n; ++k)
        if (m_vX[k + 1] == m_vX[k]) ++duplicates;
    // Points (3,10), (1,4), (3,20) are sorted to x = 1, 3, 3 with one duplicate, so two points are
    // kept: (1,4) and (3,15).
    if (duplicates) {
        // Each run of equal x becomes one point with the mean of the run's y.
        const unsigned int kept = n - duplicates;
        unsigned int out = 0;
        for (unsigned int i = 0; i < n;) {
            unsigned int j = i;
            double sum = 0.0;
            while (j < n && m_vX[j] == m_vX[i]) sum += m_vY[j++];
            if (out >= kept) {
                QVX_ASSERT(out < kept);
                return Refuse();
            }
            // Compacts in place: out never passes i, so no point is overwritten before it has been
            // read.
            m_vX[out] = m_vX[i];
            m_vY[out] = sum / double(j - i);
            ++out;
            i = j;
        }
        m_vX.SetDim(kept, true);
        m_vY.SetDim(kept, true);
    }
    return true;
}

bool CNumInterpolate::Set(const CNumVector<double>& x, const CNumVector<double>& y) {
    if (x.GetDim() != y.GetDim()) return Refuse();
    return Set(x.GetDim(), x.GetData(), y.GetData());
}

// Comparing with the last kept x is enough, as that is the largest so far. From the front x = 1,
// 3, 2, 4 keeps 1, 3, 4; from the end 4, 1, 3, 2 keeps 2, 3, 4. Points passed over are lost, not
// averaged as in Set.
bool CNumInterpolate::KeepRising(unsigned int n, const double* x, const double* y, bool fromEnd) {
    if (!CheckInput(n, x, y)) return Refuse();
    ClearExtra();
    m_uiLastSegment = 0;
    std::vector<double> kx, ky;
    for (unsigned int k = 0; k < n; ++k) {
        const unsigned int i = fromEnd ? n - 1 - k : k;
        if (kx.empty() || x[i] > kx.back()) {
            kx.push_back(x[i]);
            ky.push_back(y[i]);
        }
    }
    const auto kept = static_cast<unsigned int>(kx.size());
    m_vX.SetDim(kept);
    m_vY.SetDim(kept);
    std::copy(kx.begin(), kx.end(), m_vX.begin());
    std::copy(ky.begin(), ky.end(), m_vY.begin());
    return true;
}

bool CNumInterpolate::SetAscending(unsigned int n, const double* x, const double* y) {
    return KeepRising(n, x, y, false);
}

bool CNumInterpolate::SetAscending(const CNumVector<double>& x, const CNumVector<double>& y) {
    if (x.GetDim() != y.GetDim()) return Refuse();
    return SetAscending(x.GetDim(), x.GetData(), y.GetData());
}

bool CNumInterpolate::SetDescending(unsigned int n, const double* x, const double* y) {
    return KeepRising(n, x, y, true);
}

bool CNumInterpolate::SetDescending(const CNumVector<double>& x, const CNumVector<double>& y) {
    if (x.GetDim() != y.GetDim()) return Refuse();
    return SetDescending(x.GetDim(), x.GetData(), y.GetData());
}

// The flag is set for linear tables too, which have nothing to derive. Every public evaluator
// calls this before it uses the slopes.
void CNumInterpolate::Prepare() const {
    if (m_fPrepared) return;
    m_fPrepared = true;
    if (m_eType == eAkima) AkimaSetup();
}

// Needs at least two points, or the subtraction would wrap; the public methods deal with 0 and 1
// beforehand. The walk starts at the interval found last, so neighbouring queries cost few steps.
// An x outside the table gets the nearest end interval, and an x equal to an inner point may get
// the interval on either side, depending on where the walk began.
unsigned int CNumInterpolate::LinearFind(double x) const {
    const unsigned int last = m_vX.GetDim() - 2;
    unsigned int i = m_uiLastSegment;
    if (i > last) i = 0;
    while (i > 0 && x < m_vX[i]) --i;
    while (i < last && x > m_vX[i + 1]) ++i;
    m_uiLastSegment = i;
    return i;
}

// Outside the table the end segment is extended: with (0,0) and (1,2), x = 3 gives 6. Akima holds
// the end value instead.
double CNumInterpolate::LinearInterp(double x) const {
    const unsigned int i = LinearFind(x);
    return m_vY[i] + (m_vY[i + 1] - m_vY[i]) * (x - m_vX[i]) / (m_vX[i + 1] - m_vX[i]);
}

double CNumInterpolate::LinearSlope(double x) const {
    const unsigned int i = LinearFind(x);
    return (m_vY[i + 1] - m_vY[i]) / (m_vX[i + 1] - m_vX[i]);
}

void CNumInterpolate::AkimaSetup() const {
    const unsigned int n = m_vX.GetDim();
    if (n < 2) return;
    m_vSlopes.SetDim(n + 4);
    m_vPointSlopes.SetDim(n);
    double* s = m_vSlopes.GetData() + 2;  // s[-2] .. s[n+1]
    for (unsigned int j = 0; j + 1 < n; ++j)
        s[j] = (m_vY[j + 1] - m_vY[j]) / (m_vX[j + 1] - m_vX[j]);
    if (n > 2) {
        // The low end continues the trend of the first two slopes: 1 and 3 give -1 and then -3.
        // This needs a second interval, hence the separate case for two points, where all slopes
        // are equal and the curve is a straight line.
        s[-1] = 2 * s[0] - s[1];
        s[-2] = 2 * s[-1] - s[0];
    } else {
        s[-1] = s[-2] = s[0];
    }
    // The high end repeats the last slope rather than extrapolating it.
    s[n - 1] = s[n] = s[n + 1] = s[n - 2];
    for (unsigned int k = 0; k < n; ++k) {
        const int i = static_cast<int>(k);
        // Each neighbouring slope is weighted by the change of slope on the other side, so the
        // steadier side wins. Slopes 0, 0, 1, 3 around a point give w1 = 2, w2 = 0 and a point
        // slope of 0, which keeps a flat run flat. When both sides are steady the weights vanish,
        // and the plain mean avoids dividing by zero.
        const double w1 = std::fabs(S(i + 1) - S(i));
        const double w2 = std::fabs(S(i - 1) - S(i - 2));
        m_vPointSlopes[k] =
            (w1 + w2 == 0.0) ? (S(i - 1) + S(i)) / 2 : (w1 * S(i - 1) + w2 * S(i)) / (w1 + w2);
    }
}

double CNumInterpolate::AkimaInterp(double x) const {
    const unsigned int n = m_vX.GetDim();
    if (x <= m_vX[0]) return m_vY[0];
    if (x >= m_vX[n - 1]) return m_vY[n - 1];
    const unsigned int i = LinearFind(x);
    const double h = m_vX[i + 1] - m_vX[i];
    const double d = x - m_vX[i];
    const double s = S(static_cast<int>(i));
    const double t0 = m_vPointSlopes[i], t1 = m_vPointSlopes[i + 1];
    // The cubic through both points with slopes t0 and t1. At d = h the terms in t0 and t1 cancel
    // and s * h remains, which lands on the next y.
    double v = m_vY[i] + t0 * d + (3 * s - 2 * t0 - t1) * d * d / h +
               (t0 + t1 - 2 * s) * d * d * d / (h * h);
    // Keep the curve inside the band of the two neighbouring points.
    const double lo = std::min(m_vY[i], m_vY[i + 1]);
    const double hi = std::max(m_vY[i], m_vY[i + 1]);
    if (v > hi) v = hi;
    if (v < lo) v = lo;
    return v;
}

// Zero outside the table, in line with the constant value there; at the end points themselves the
// point slope counts. This is the derivative of the cubic before AkimaInterp limits it to the
// band.
double CNumInterpolate::AkimaSlope(double x) const {
    const unsigned int n = m_vX.GetDim();
    if (x < m_vX[0] || x > m_vX[n - 1]) return 0.0;
    const unsigned int i = LinearFind(x);
    const double h = m_vX[i + 1] - m_vX[i];
    const double d = x - m_vX[i];
    const double s = S(static_cast<int>(i));
    const double t0 = m_vPointSlopes[i], t1 = m_vPointSlopes[i + 1];
    return t0 + 2 * (3 * s - 2 * t0 - t1) * d / h + 3 * (t0 + t1 - 2 * s) * d * d / (h * h);
}

// Walks the intervals from x upwards and solves for a zero derivative in each. An x below the
// table starts at the first point; when nothing is found the last x is returned.
double CNumInterpolate::AkimaNextExtreme(double x) const {
    const unsigned int n = m_vX.GetDim();
    const double x0 = std::max(x, m_vX[0]);
    if (x0 >= m_vX[n - 1]) return m_vX[n - 1];
    for (unsigned int i = LinearFind(x0); i + 1 < n; ++i) {
        const double h = m_vX[i + 1] - m_vX[i];
        const double s = S(static_cast<int>(i));
        const double t0 = m_vPointSlopes[i], t1 = m_vPointSlopes[i + 1];
        // The derivative over the interval is A d^2 + B d + K, d measured from x[i].
        const double A = 3 * (t0 + t1 - 2 * s) / (h * h);
        const double B = 2 * (3 * s - 2 * t0 - t1) / h;
        const double K = t0;
        const double disc = B * B - 4 * A * K;
        // No real root means that the curve only rises or only falls here.
        if (disc < 0) continue;
        // The numerically stable pair of quadratic roots.
        const double q = B > 0 ? -(B + std::sqrt(disc)) / 2 : -(B - std::sqrt(disc)) / 2;
        // When a divisor is zero that root doesn't exist; x0 takes its place and is then rejected
        // by the strict comparison. With A = 0, B = -2, K = 1, q is 2 and the one root lies at d =
        // 0.5.
        const double r1 = A != 0.0 ? m_vX[i] + q / A : x0;
        const double r2 = q != 0.0 ? m_vX[i] + K / q : x0;
        const double roots[2] = {std::min(r1, r2), std::max(r1, r2)};
        // The smaller root is tried first to get the nearest. The interval is open at its upper
        // end, so a turning point on an inner table point is found in the interval that begins
        // there.
        for (double r : roots)
            if (x0 < r && m_vX[i] <= r && r < m_vX[i + 1]) return r;
    }
    return m_vX[n - 1];
}

double CNumInterpolate::Interpolate(double x) const {
    Prepare();
    const unsigned int n = m_vX.GetDim();
    if (n == 0) return 0.0;
    if (n == 1) return m_vY[0];
    return m_eType == eAkima ? AkimaInterp(x) : LinearInterp(x);
}

// The search position carries over between calls, so ascending xs walk through the table once.
CNumVector<double> CNumInterpolate::Interpolate(const CNumVector<double>& xs) const {
    CNumVector<double> out(xs.GetDim());
    for (unsigned int i = 0; i < xs.GetDim(); ++i) out[i] = Interpolate(xs[i]);
    return out;
}

double CNumInterpolate::Slope(double x) const {
    Prepare();
    if (m_vX.GetDim() <= 1) return 0.0;
    return m_eType == eAkima ? AkimaSlope(x) : LinearSlope(x);
}

double CNumInterpolate::NextExtreme(double x) const {
    Prepare();
    const unsigned int n = m_vX.GetDim();
    if (n == 0) return 0.0;
    if (n == 1) return m_vX[0];
    // A linear table isn't searched for turning points; the answer is its last x.
    return m_eType == eAkima ? AkimaNextExtreme(x) : m_vX[n - 1];
}

namespace {

bool ReadU32(std::istream& is, uint32_t& v) {
    uint8_t b[4];
    if (!is.read(reinterpret_cast<char*>(b), 4)) return false;
    v = qvx::CByteReader::Decode<uint32_t>(b);
    return true;
}

// Reads one counted array of doubles, in slices so that a damaged count on a short stream
// allocates no more than what is really there.
bool ReadArray(std::istream& is, std::vector<double>& out) {
    uint32_t count = 0;
    if (!ReadU32(is, count)) return false;
    // Refused before anything is allocated. The fail bit is set by hand, as the stream itself has
    // read without error.
    if (count > CNumInterpolate::kMaxPoints) {
        is.setstate(std::ios::failbit);
        return false;
    }
    out.clear();
    uint8_t raw[8 * 512];
    for (uint32_t done = 0; done < count;) {
        // A count of 1000 is read as 512 and then 488 values.
        const uint32_t take = std::min<uint32_t>(512, count - done);
        if (!is.read(reinterpret_cast<char*>(raw), std::streamsize(take) * 8)) return false;
        for (uint32_t i = 0; i < take; ++i)
            out.push_back(qvx::CByteReader::Decode<double>(raw + 8 * i));
        done += take;
    }
    return true;
}

}  // namespace

// Emptying the table first means that each early return leaves no old points behind.
bool CNumInterpolate::Read(std::istream& is) {
    Refuse();
    uint32_t type = 0;
    std::vector<double> x, y;
    if (!ReadU32(is, type) || !ReadArray(is, x) || !ReadArray(is, y)) {
        is.setstate(std::ios::failbit);
        return false;
    }
    // A type outside the named values is kept as it is, and Write puts the same number back.
    m_eType = static_cast<EType>(type);
    if (x.size() != y.size()) {
        is.setstate(std::ios::failbit);
        return false;
    }
    const auto n = static_cast<unsigned int>(x.size());
    m_vX.SetDim(n);
    m_vY.SetDim(n);
    std::copy(x.begin(), x.end(), m_vX.begin());
    std::copy(y.begin(), y.end(), m_vY.begin());
    if (!IsStrictlyAscending()) {
        is.setstate(std::ios::failbit);
        return Refuse();
    }
    return true;
}

void CNumInterpolate::Write(std::ostream& os) const {
    // The 12 bytes are the type and the two counts; three points take 6 * 8 + 12 = 60 bytes.
    qvx::CByteWriter w(size_t(m_vX.GetDim() + m_vY.GetDim()) * 8 + 12);
    w.PutU32(m_eType);
    w.PutU32(m_vX.GetDim());
    for (double v : m_vX) w.PutF64(v);
    w.PutU32(m_vY.GetDim());
    for (double v : m_vY) w.PutF64(v);
    os.write(reinterpret_cast<const char*>(w.Bytes().data()), std::streamsize(w.Size()));
}

unsigned short CNumInterpolate::GetComputeDataSize() const {
    // Exact up to 4,095 points, which take 65,532 bytes.
    return static_cast<unsigned short>((m_vX.GetDim() + m_vY.GetDim()) * 8 + 12);
}

// The text form has one count followed by x y pairs, unlike the raw form with its two arrays. The
// digits written depend on the precision set on the stream.
std::ostream& operator<<(std::ostream& os, const CNumInterpolate& t) {
    os << static_cast<uint32_t>(t.m_eType) << '\n' << t.m_vX.GetDim() << '\n';
    for (unsigned int i = 0; i < t.m_vX.GetDim(); ++i) os << t.m_vX[i] << ' ' << t.m_vY[i] << '\n';
    return os;
}

std::istream& operator>>(std::istream& is, CNumInterpolate& t) {
    t.Refuse();
    uint32_t type = 0, count = 0;
    is >> type >> count;
    if (!is) return is;
    t.m_eType = static_cast<CNumInterpolate::EType>(type);
    if (count > CNumInterpolate::kMaxPoints) {
        is.setstate(std::ios::failbit);
        return is;
    }
    std::vector<double> x, y;
    for (uint32_t i = 0; i < count; ++i) {
        double a = 0, b = 0;
        // Points are gathered outside the table, so input that ends early leaves it empty.
        if (!(is >> a >> b)) return is;
        x.push_back(a);
        y.push_back(b);
    }
    t.m_vX.SetDim(count);
    t.m_vY.SetDim(count);
    std::copy(x.begin(), x.end(), t.m_vX.begin());
    std::copy(y.begin(), y.end(), t.m_vY.begin());
    if (!t.IsStrictlyAscending()) {
        is.setstate(std::ios::failbit);
        t.Refuse();
    }
    return is;
}
