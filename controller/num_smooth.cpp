/*
 * Smooths sampled readings with least-squares polynomial weights. FindSmooth derives the weights
 * for a window shape through ComputeCoefficients and SolveLu and caches them, and both classes
 * form weighted sums with those sets. CNumSmoothSG keeps the latest samples in a ring with a
 * running sum, and SetCoeff decides whether its results come from weight sets or from the plain
 * mean and slope. CNumSmoothSGFull smooths a whole series, either in one call or as a state
 * machine driven by AddRaw, GetSmooth and EndOfData. In the second form the caller must fetch the
 * ready values before adding the next sample or ending the series.
 */
#include "controller/num_smooth.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

namespace {

// The windows with a ready set: which of them carry a smoothing and a first-derivative set. The
// coefficients themselves come from the rule (FindSmooth); the second-derivative set is always
// computed.
struct SCoefEntry {
    unsigned short left;
    unsigned short right;
    unsigned short order;
    bool smooth;
    // Where this is false, SetCoeff leaves m_pDeriv1 null and Deriv1() falls back to a
    // straight-line slope, as for {5, 5, 2}.
    bool deriv1;
};
constexpr SCoefEntry s_asCoef[] = {
    {2, 2, 2, true, false},  {3, 3, 2, true, false},  {4, 4, 2, true, false},
    {5, 5, 2, true, false},  {5, 0, 2, true, true},   {6, 4, 2, true, false},
    {7, 3, 2, true, false},  {8, 2, 2, true, false},  {9, 1, 2, true, false},
    {10, 0, 2, true, true},  {20, 0, 2, true, true},  {5, 0, 4, true, true},
    {10, 0, 4, true, true},  {20, 0, 4, true, true},  {15, 15, 2, true, true},
    {12, 12, 2, true, true}, {30, 30, 2, true, true},
};

// Solves a * x = b in place (b becomes x) by LU decomposition with partial pivoting, the pivot
// chosen on rows scaled by their largest element; a zero pivot becomes 1e-20.
void SolveLu(std::vector<std::vector<double>>& a, std::vector<double>& b) {
    constexpr double kTiny = 1e-20;
    const size_t n = a.size();
    std::vector<double> scale(n);
    std::vector<size_t> index(n);
    for (size_t i = 0; i < n; ++i) {
        double big = 0.0;
        for (size_t j = 0; j < n; ++j) big = std::max(big, std::fabs(a[i][j]));
        // A row of zeros gets scale 1, which avoids a division by zero.
        scale[i] = big == 0.0 ? 1.0 : 1.0 / big;
    }
    for (size_t j = 0; j < n; ++j) {
        // The factors overwrite a column by column: each element subtracts products of factors
        // already stored to its left and above, so the loop order must stay.
        for (size_t i = 0; i < j; ++i) {
            double sum = a[i][j];
            for (size_t k = 0; k < i; ++k) sum -= a[i][k] * a[k][j];
            a[i][j] = sum;
        }
        double big = 0.0;
        size_t imax = j;
        for (size_t i = j; i < n; ++i) {
            double sum = a[i][j];
            for (size_t k = 0; k < j; ++k) sum -= a[i][k] * a[k][j];
            a[i][j] = sum;
            const double figure = scale[i] * std::fabs(sum);
            if (figure >= big) {
                big = figure;
                imax = i;
            }
        }
        if (j != imax) {
            std::swap(a[imax], a[j]);
            // Row j's old scale follows its row to imax. scale[j] needs no update, because later
            // columns look for pivots only below row j.
            scale[imax] = scale[j];
        }
        index[j] = imax;
        if (a[j][j] == 0.0) a[j][j] = kTiny;
        if (j + 1 != n) {
            const double inverse = 1.0 / a[j][j];
            for (size_t i = j + 1; i < n; ++i) a[i][j] *= inverse;
        }
    }
    // Forward substitution, unscrambling the permutation as it goes, then back substitution.
    for (size_t i = 0; i < n; ++i) {
        const size_t ip = index[i];
        double sum = b[ip];
        b[ip] = b[i];
        for (size_t j = 0; j < i; ++j) sum -= a[i][j] * b[j];
        b[i] = sum;
    }
    for (size_t i = n; i-- > 0;) {
        double sum = b[i];
        for (size_t j = i + 1; j < n; ++j) sum -= a[i][j] * b[j];
        b[i] = sum / a[i][i];
    }
}

// Builds the normal equations of the fit, a[i][j] being the sum of k^(i+j) over the window's
// offsets, and solves them for the unit vector of the wanted term. The solution is a polynomial in
// k whose value at each offset is that sample's weight. For left 2, right 2, order 2, derivative 0
// the sums are 5, 0, 10, 0, 34, the solution is 17/35, 0, -1/7, and the weights are -3/35, 12/35,
// 17/35, 12/35, -3/35.
std::vector<double> ComputeCoefficients(unsigned left, unsigned right, unsigned order,
                                        unsigned derivative) {
    const int lo = -static_cast<int>(left);
    const int hi = static_cast<int>(right);
    std::vector<double> coef(size_t(left) + right + 1, 0.0);
    // A fit without the requested term has no such derivative: all coefficients stay 0.
    if (derivative > order) return coef;
    const size_t m = size_t(order) + 1;
    std::vector<std::vector<double>> a(m, std::vector<double>(m, 0.0));
    for (size_t i = 0; i < m; ++i) {
        for (size_t j = 0; j < m; ++j) {
            double sum = 0.0;
            for (int k = lo; k <= hi; ++k) sum += std::pow(double(k), double(i + j));
            a[i][j] = sum;  // std::pow(0, 0) is 1
        }
    }
    std::vector<double> b(m, 0.0);
    b[derivative] = 1.0;
    SolveLu(a, b);
    for (int k = lo; k <= hi; ++k) {
        double value = 0.0;
        // Horner's scheme, from the highest power down.
        for (size_t p = m; p-- > 0;) value = value * k + b[p];
        coef[size_t(k - lo)] = value;
    }
    return coef;
}

}  // namespace

// The returned pointer stays valid because map nodes do not move when others are inserted and no
// entry is erased; callers keep it and read it without the lock. The lock also covers the
// computation, so two threads asking for the same new set compute it once.
const double* CNumSmoothSG::FindSmooth(unsigned left, unsigned right, unsigned order,
                                       unsigned derivative) {
    // The smoothers live in the sequencer and the diagnostics' threads alike.
    static std::mutex s_mutex;
    static std::map<std::tuple<unsigned, unsigned, unsigned, unsigned>, std::vector<double>>
        s_cache;
    const std::lock_guard<std::mutex> lock(s_mutex);
    const auto key = std::make_tuple(derivative, order, left, right);
    auto it = s_cache.find(key);
    if (it == s_cache.end())
        it = s_cache.emplace(key, ComputeCoefficients(left, right, order, derivative)).first;
    return it->second.data();
}

// ---------------------------------------------------------------------------------------------

CNumSmoothSG::CNumSmoothSG(unsigned left, unsigned right, unsigned order) {
    SetCoeff(left, right, order, nullptr, 0);
}

CNumSmoothSG::CNumSmoothSG(unsigned n) {
    SetCoeff(n / 2, n / 2, 2, nullptr, 0);
}

CNumSmoothSG::CNumSmoothSG(unsigned left, unsigned right, unsigned order,
                           const CNumVector<double>& v) {
    SetCoeff(left, right, order, v.GetData(), v.GetDim());
}

CNumSmoothSG::CNumSmoothSG(unsigned left, unsigned right, unsigned order, const double* samples) {
    SetCoeff(left, right, order, samples, left + right + 1);
}

CNumSmoothSG::CNumSmoothSG(const CNumVector<double>& v) {
    SetCoeff(v.GetDim() / 2, v.GetDim() / 2, 2, v.GetData(), v.GetDim());
}

CNumSmoothSG::CNumSmoothSG(unsigned n, const double* samples) {
    SetCoeff(n / 2, n / 2, 2, samples, n);
}

CNumSmoothSG::~CNumSmoothSG() = default;

// Builds the new window completely before it replaces the old one, then picks the weight sets. A
// null m_pSmooth or m_pDeriv1 is a valid choice that tells Smooth() or Deriv1() to use its
// fallback; a null m_pDeriv2 makes Deriv2() return 0.
void CNumSmoothSG::SetCoeff(unsigned left, unsigned right, unsigned order, const double* samples,
                            unsigned count) {
    auto window = std::make_unique<SWindow>();
    const unsigned width = left + right + 1;
    if (samples && count) {
        // The coefficient sets are width long: more samples than that would be read past them,
        // so only the newest width samples are kept.
        if (count > width) {
            // Samples come oldest first, so skipping the front drops the oldest: 12 samples for a
            // width of 9 start at the fourth.
            samples += count - width;
            count = width;
        }
        window->n = count;
        window->samples.assign(samples, samples + count);
        window->start = 0;
        // A window built from samples starts full, so IsInitialized() is true at once and the next
        // AddPoint replaces the oldest sample.
        window->held = count;
        for (unsigned i = 0; i < count; ++i) window->sum += samples[i];
    } else {
        window->n = width;
        window->samples.assign(width, 0.0);
    }
    m_pWindow = std::move(window);

    const SCoefEntry* entry = nullptr;
    for (const SCoefEntry& e : s_asCoef) {
        if (e.left == left && e.right == right && e.order == order) {
            entry = &e;
            break;
        }
    }
    // Three cases: {5, 0, 2} is in the table with both sets; {7, 7, 2} is not, but is centred and
    // of low order, so it gets the mean and slope; {7, 0, 2} is neither, so all three sets are
    // computed.
    if (entry) {
        m_pSmooth = entry->smooth ? FindSmooth(left, right, order, 0) : nullptr;
        m_pDeriv1 = entry->deriv1 ? FindSmooth(left, right, order, 1) : nullptr;
        m_pDeriv2 = FindSmooth(left, right, order, 2);
    } else if (order < 3 && left == right) {
        // Centred low-order windows outside the table use the plain mean and slope.
        m_pSmooth = m_pDeriv1 = m_pDeriv2 = nullptr;
    } else {
        m_pSmooth = FindSmooth(left, right, order, 0);
        m_pDeriv1 = FindSmooth(left, right, order, 1);
        m_pDeriv2 = FindSmooth(left, right, order, 2);
    }
}

void CNumSmoothSG::SetDim(unsigned left, unsigned right, unsigned order) {
    if (!m_pWindow) return;
    const std::vector<double> copy = m_pWindow->samples;
    SetCoeff(left, right, order, copy.data(), static_cast<unsigned>(copy.size()));
}

// Adds the newest sample in constant time, keeping sum equal to the total of the held samples.
// Without a window, or with one of length 0, the sample is ignored.
void CNumSmoothSG::AddPoint(double x) {
    if (!m_pWindow || m_pWindow->n == 0) return;
    SWindow& w = *m_pWindow;
    // In a full ring the oldest slot takes the new sample and start moves on. With n 3 and start
    // 2, slot 2 is overwritten and start wraps to 0.
    if (w.held == w.n) {
        w.sum -= w.samples[w.start];
        w.samples[w.start] = x;
        w.start = (w.start + 1) % w.n;
    } else if (w.start != kNever) {
        w.samples[(w.start + w.held) % w.n] = x;
    } else {
        w.start = 0;
        w.samples[0] = x;
    }
    w.sum += x;
    if (w.held < w.n) ++w.held;
}

// Adds offset to the held samples only and corrects the sum to match, so the mean moves by offset
// while slopes stay as they were.
void CNumSmoothSG::ShiftData(double offset) {
    if (!m_pWindow || m_pWindow->n == 0) return;
    SWindow& w = *m_pWindow;
    for (unsigned i = 0; i < w.held; ++i) w.samples[(w.start + i) % w.n] += offset;
    w.sum += w.held * offset;
}

// Empties the window but keeps its length and the chosen weight sets; start returns to kNever
// until the next AddPoint.
void CNumSmoothSG::Clear() {
    if (!m_pWindow) return;
    auto fresh = std::make_unique<SWindow>();
    fresh->n = m_pWindow->n;
    fresh->samples.assign(fresh->n, 0.0);
    m_pWindow = std::move(fresh);
}

// Needs a window and i below Held(). In an empty window start is still kNever and gives no usable
// index.
double CNumSmoothSG::Sample(unsigned i) const {
    return m_pWindow->samples[(m_pWindow->start + i) % m_pWindow->n];
}

double CNumSmoothSG::Apply(const double* coef) const {
    double sum = 0.0;
    for (unsigned i = 0; i < m_pWindow->held; ++i) sum += coef[i] * Sample(i);
    return sum;
}

// Without a weight set the mean comes from the running sum, so the samples are not walked; an
// empty window gives 0.
double CNumSmoothSG::Smooth() const {
    if (!m_pWindow) return 0.0;
    if (!m_pSmooth) return m_pWindow->held ? m_pWindow->sum / m_pWindow->held : 0.0;
    return Apply(m_pSmooth);
}

// Without a weight set this is the regression slope over the held samples. It needs an odd count
// of at least 3; otherwise the result is 0, which a caller cannot tell from a flat signal.
double CNumSmoothSG::Deriv1() const {
    if (!m_pWindow) return 0.0;
    if (m_pDeriv1) return Apply(m_pDeriv1);
    const unsigned held = m_pWindow->held;
    if (held < 2 || held % 2 == 0) return 0.0;
    // Index of the middle sample. The distances i - h add up to 0, so the samples' mean need not
    // be subtracted: for 1, 3, 5, h is 1, sxy is 4, sxx is 2 and the slope is 2.
    const double h = (held - 1) / 2.0;
    double sxy = 0.0;
    double sxx = 0.0;
    for (unsigned i = 0; i < held; ++i) {
        sxy += (i - h) * Sample(i);
        sxx += (i - h) * (i - h);
    }
    return sxy / sxx;
}

double CNumSmoothSG::Deriv2() const {
    if (!m_pDeriv2 || !m_pWindow || m_pWindow->held == 0) return 0.0;
    // The set yields the factor of the squared term, half the second derivative; for samples
    // following k * k that is 1, and the result is 2.
    return 2.0 * Apply(m_pDeriv2);
}

// ---------------------------------------------------------------------------------------------

CNumSmoothSGFull::CNumSmoothSGFull(unsigned short left, unsigned short right, unsigned short order)
    : m_usLeft(left), m_usRight(right), m_usOrder(order), m_uWidth(unsigned(left) + right + 1) {}

// input and output must not overlap, because later windows still read input values at positions
// whose output is already written.
void CNumSmoothSGFull::Smooth(unsigned count, const double* input, double* output) const {
    const unsigned w = unsigned(m_usLeft) + m_usRight + 1;
    if (count < w) {
        std::copy(input, input + count, output);
        return;
    }
    auto apply = [](const double* coef, const double* x, unsigned n) {
        double sum = 0.0;
        for (unsigned k = 0; k < n; ++k) sum += coef[k] * x[k];
        return sum;
    };
    // The first outputs share the first w samples and differ only in the point at which the fit is
    // evaluated. With left 2 and right 2, output 0 uses offsets 0 to 4 and output 1 uses -1 to 3.
    for (unsigned i = 0; i < m_usLeft; ++i)
        output[i] = apply(CNumSmoothSG::FindSmooth(i, w - 1 - i, m_usOrder, 0), input, w);
    const double* centred = CNumSmoothSG::FindSmooth(m_usLeft, m_usRight, m_usOrder, 0);
    for (unsigned i = m_usLeft; i + m_usRight < count; ++i)
        output[i] = apply(centred, input + (i - m_usLeft), w);
    // The mirror case at the end: the last w samples serve the final m_usRight outputs, written
    // from the last one backwards.
    for (unsigned j = 0; j < m_usRight; ++j)
        output[count - 1 - j] =
            apply(CNumSmoothSG::FindSmooth(w - 1 - j, j, m_usOrder, 0), input + (count - w), w);
}

double CNumSmoothSGFull::Apply(const double* coef) const {
    double sum = 0.0;
    for (unsigned i = 0; i < m_uWidth; ++i) sum += coef[i] * m_adBuffer[i];
    return sum;
}

void CNumSmoothSGFull::Finish() {
    m_eState = eIdle;
    m_usHeld = 0;
    m_fMayAdd = false;
    m_fReady = false;
}

// Collects a full window first, then slides it by one sample per call. In the states where a value
// is waiting to be fetched the sample is dropped, so MayAdd() has to be checked first.
void CNumSmoothSGFull::AddRaw(double x) {
    if (m_eState == eIdle) {
        m_uWidth = unsigned(m_usLeft) + m_usRight + 1;
        if (m_uWidth > m_adBuffer.size()) m_adBuffer.resize(m_uWidth);
        m_usHeld = 0;
        m_eState = eFilling;
    }
    if (m_eState == eFilling) {
        m_adBuffer[m_usHeld++] = x;
        if (m_usHeld == m_uWidth) {
            m_eState = eHead;
            m_usPosition = 0;
            m_fMayAdd = false;
            m_fReady = true;
        }
    } else if (m_eState == eWaiting) {
        // The oldest sample leaves at the front, so the buffer stays in time order and Apply can
        // walk it without wrapping.
        std::copy(m_adBuffer.begin() + 1, m_adBuffer.begin() + m_uWidth, m_adBuffer.begin());
        m_adBuffer[m_uWidth - 1] = x;
        m_eState = eBodyReady;
        m_fMayAdd = false;
        m_fReady = true;
    }
}

// Returns the next output and advances the state; with nothing ready it returns 0. For left 2,
// right 2 and 8 samples, the head gives 3 values, the body 3 and the tail 2, one per sample.
double CNumSmoothSGFull::GetSmooth() {
    double value = 0.0;
    switch (m_eState) {
        case eHead:
            m_pCoef =
                CNumSmoothSG::FindSmooth(m_usPosition, m_uWidth - 1 - m_usPosition, m_usOrder, 0);
            value = Apply(m_pCoef);
            // The last head position is the regular window itself, so m_pCoef then holds the set
            // that eBodyReady reuses for each later sample.
            if (m_usPosition != m_usLeft) {
                ++m_usPosition;
            } else {
                m_eState = eWaiting;
                m_fMayAdd = true;
                m_fReady = false;
            }
            break;
        case eBodyReady:
            value = Apply(m_pCoef);
            m_eState = eWaiting;
            m_fMayAdd = true;
            m_fReady = false;
            break;
        case eTail:
            value = Apply(
                CNumSmoothSG::FindSmooth(m_uWidth - 1 - m_usPosition, m_usPosition, m_usOrder, 0));
            if (m_usPosition != 0)
                --m_usPosition;
            else
                Finish();
            break;
        case eShort:
            // Fewer samples than a window are handed back unsmoothed, as Smooth() does for a short
            // series.
            value = m_adBuffer[m_usPosition++];
            if (m_usPosition >= m_usHeld) Finish();
            break;
        default:
            break;
    }
    return value;
}

// Acts on a series that is idle, still filling or waiting for a sample. While head or body values
// are unfetched it changes nothing, so they must be fetched before the call.
void CNumSmoothSGFull::EndOfData() {
    switch (m_eState) {
        case eIdle:
            Finish();
            break;
        case eFilling:
            if (m_usHeld == 0) {
                Finish();
            } else {
                m_eState = eShort;
                m_usPosition = 0;
                m_fMayAdd = false;
                m_fReady = true;
            }
            break;
        case eWaiting:
            if (m_usRight >= 1) {
                m_eState = eTail;
                // The position counts the samples to the right of the output, from m_usRight - 1
                // down to 0; the body has already delivered the one with m_usRight to its right.
                m_usPosition = static_cast<unsigned short>(m_usRight - 1);
                m_fMayAdd = false;
                m_fReady = true;
            } else {
                Finish();
            }
            break;
        default:
            break;
    }
}
