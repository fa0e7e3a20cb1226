/*
 * Finds the non-negative x that brings A x closest to b in the least-squares sense, with an
 * active-set method. Variables are either fixed at zero or free; each iteration frees the one that
 * promises the most improvement, solves for the free ones alone and pushes back to zero those that
 * would not stay positive. A QR factor of the free columns is carried from one iteration to the
 * next, and a pivoting solver takes over when those columns are nearly dependent. Run drives Init,
 * repeated Step calls and Finish; a finished object does nothing more until it is reset.
 */
#include "desktop/calc/num_nnls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qvx {

namespace {
// The two inner loops of the Householder steps, written with independent partial sums so the
// compiler can keep several multiply-adds in flight (this is where a DFT fit spends its time).
inline double Dot(const double* a, const double* b, size_t n) {
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        s0 += a[i] * b[i];
        s1 += a[i + 1] * b[i + 1];
        s2 += a[i + 2] * b[i + 2];
        s3 += a[i + 3] * b[i + 3];
    }
    // The up to three elements left over join the first sum: for n = 10, two blocks of four and
    // then indices 8 and 9.
    for (; i < n; ++i) s0 += a[i] * b[i];
    return (s0 + s1) + (s2 + s3);
}

inline void Axpy(double t, const double* x, double* y, size_t n) {
    for (size_t i = 0; i < n; ++i) y[i] += t * x[i];
}
}  // namespace

void CNumLongFunction::Run() {
    if (m_runState == eFinished) return;
    if (m_runState == eIdle) {
        Init();
        m_runState = eRunning;
    }
    while (m_runState == eRunning) {
        if (!Step()) {
            m_runState = eFinished;
            Finish();
        }
    }
}

// A run that was under way is closed first, so its working storage is released before the next
// Init.
void CNumLongFunction::Reset() {
    if (m_runState == eRunning) Finish();
    m_runState = eIdle;
}

CNumNNLS::CNumNNLS(const CNumMatrix<double>& a, const std::vector<double>& b) {
    SetProblem(a, b);
}

CNumNNLS::~CNumNNLS() = default;

// Only the addresses of the matrix and the vector are kept, so both must outlive the run and stay
// unchanged during it. The history rows are as long as the number of variables and have to be
// rebuilt with each new problem.
void CNumNNLS::SetProblem(const CNumMatrix<double>& a, const std::vector<double>& b) {
    Reset();
    m_a = &a;
    m_b = &b;
    m_m = a.GetRows();
    m_n = a.GetCols();
    m_history.assign(m_historyLength, std::vector<uint8_t>(m_n, 0));
}

// Abandons any progress: the next Run starts again from Init with an empty history.
void CNumNNLS::SetHistoryLength(uint16_t v) {
    m_historyLength = v;
    Reset();
    m_history.assign(m_historyLength, std::vector<uint8_t>(m_n, 0));
}

void CNumNNLS::Trace(int level, const std::string& text) {
    if (m_trace && m_traceLevel > level) m_trace(text, m_channel);
}

void CNumNNLS::Init() {
    m_x.assign(m_n, 0.0);
    m_z.assign(m_n, 0.0);
    m_fixed.assign(m_n, 1);
    m_free.assign(m_n, 0);
    m_rejected.assign(m_n, 0);
    m_iterations = 0;
    m_lastStepRejected = false;
    m_state = eStart;
    m_colMajor.resize(m_m * m_n);
    const size_t rows = m_b ? std::min(m_m, m_b->size()) : 0;
    // A right-hand side shorter than the matrix cuts off the surplus rows. This must be settled
    // before the copy below, because the row count is also the stride of the column-major array.
    m_m = m_a ? std::min<size_t>(m_a->GetRows(), rows) : 0;
    for (size_t r = 0; r < m_m; ++r)
        for (size_t c = 0; c < m_n; ++c) m_colMajor[c * m_m + r] = (*m_a)(r, c);
    m_residual.resize(m_m);
    m_order.clear();
    m_qr.clear();  // grown as columns enter the iterations' factor
    m_up.clear();
    m_qtb.assign(m_m, 0.0);
    if (m_b) std::copy_n(m_b->begin(), m_m, m_qtb.begin());
    m_factorUsable = true;
}

// The solution and the iteration count are left in place for the caller; only working storage
// goes.
void CNumNNLS::Finish() {
    m_z.clear();
    m_z.shrink_to_fit();
    m_fixed.clear();
    m_free.clear();
    m_rejected.clear();
    m_colMajor.clear();
    m_colMajor.shrink_to_fit();
    m_qr.clear();
    m_qr.shrink_to_fit();
    m_order.clear();
}

// The two flag arrays must stay exact opposites, and a fixed variable must have the value 0,
// because the residual and the history comparison rely on it.
void CNumNNLS::FixVariable(size_t j) {
    m_free[j] = 0;
    m_fixed[j] = 1;
    m_x[j] = 0;
}

// Solves the least-squares problem for the listed columns by Householder QR with column pivoting
// and returns the rank it found. Only the listed entries of z are written, so z must already be
// long enough for the largest index, and b must hold at least m values. When columns depend on one
// another the shortest of the equally good solutions is returned. The work buffers are reused
// between calls.
size_t CNumNNLS::SolveHFTI(const std::vector<double>& colMajor, size_t m,
                           const std::vector<size_t>& columns, const std::vector<double>& b,
                           double tolerance, std::vector<double>& z, SHftiWork& work) {
    const size_t k = columns.size();
    for (size_t c : columns) z[c] = 0;
    if (k == 0 || m == 0) return 0;
    auto& w = work.w;
    w.resize(m * k);
    for (size_t c = 0; c < k; ++c)
        std::copy_n(colMajor.begin() + static_cast<ptrdiff_t>(columns[c] * m), m,
                    w.begin() + static_cast<ptrdiff_t>(c * m));
    work.rhs.assign(b.begin(), b.begin() + static_cast<ptrdiff_t>(m));
    work.h.assign(k, 0.0);
    work.up.assign(k, 0.0);
    work.pivot.assign(k, 0);
    auto W = [&](size_t r, size_t c) -> double& { return w[c * m + r]; };
    const size_t steps = std::min(m, k);
    double hmax = 0;

    for (size_t j = 0; j < steps; ++j) {
        size_t lmax = j;
        bool recompute = j == 0;
        if (!recompute) {
            for (size_t l = j; l < k; ++l) {
                const double a = W(j - 1, l);
                // The squared length of what remains of a column drops by the square of the
                // element that just became part of R, which spares a full recomputation.
                work.h[l] -= a * a;
                if (work.h[l] > work.h[lmax]) lmax = l;
            }
            // Repeated subtraction wears these lengths down to rounding noise. They are computed
            // afresh once a thousandth of the largest vanishes when added to hmax: with hmax = 1
            // and a length of 1e-13, adding 1e-16 changes nothing.
            recompute = !((hmax + 0.001 * work.h[lmax]) - hmax > 0);
        }
        if (recompute) {
            lmax = j;
            double best = -1;
            for (size_t l = j; l < k; ++l) {
                const double* col = &w[l * m];
                const double s = Dot(col + j, col + j, m - j);
                work.h[l] = s;
                if (s > best) {
                    best = s;
                    lmax = l;
                }
            }
            hmax = work.h[lmax];
        }
        work.pivot[j] = lmax;
        if (lmax != j) {
            std::swap_ranges(w.begin() + static_cast<ptrdiff_t>(j * m),
                             w.begin() + static_cast<ptrdiff_t>((j + 1) * m),
                             w.begin() + static_cast<ptrdiff_t>(lmax * m));
            // The column moved out of position j takes its length along; the entry at j itself is
            // not needed again.
            work.h[lmax] = work.h[j];
        }
        // Householder reflection of column j over rows j..m-1, sign opposite to the pivot.
        double* cj = &w[j * m];
        double s = 0;
        for (size_t r = j; r < m; ++r) s += cj[r] * cj[r];
        s = std::sqrt(s);
        // The opposite sign makes the next subtraction an addition in magnitude, so no digits
        // cancel. For the column (3, 4), sigma = -5, u = 8 and beta = -40; applied to the column
        // itself, t = (24 + 16) / -40 = -1 turns it into (-5, 0).
        const double sigma = cj[j] >= 0 ? -s : s;
        const double u = cj[j] - sigma;
        cj[j] = sigma;
        // The diagonal now holds the element of R, so the first element of the reflection vector
        // needs its own place; the others stay below the diagonal.
        work.up[j] = u;
        const double beta = sigma * u;
        if (beta == 0) continue;
        auto apply = [&](double* v) {
            const double t = (u * v[j] + Dot(cj + j + 1, v + j + 1, m - j - 1)) / beta;
            if (t == 0) return;
            v[j] += t * u;
            Axpy(t, cj + j + 1, v + j + 1, m - j - 1);
        };
        for (size_t c = j + 1; c < k; ++c) apply(&w[c * m]);
        apply(work.rhs.data());
    }

    // Pseudo-rank: leading diagonal elements that stand out of the first one.
    size_t rank = 0;
    // Pivoting puts the largest remaining column first, so the diagonal does not grow and the
    // first small element ends the rank. If the first is 0, the rank is 0 and z keeps its zeros.
    const double r00 = std::fabs(W(0, 0));
    while (rank < steps && std::fabs(W(rank, rank)) > tolerance * r00) ++rank;
    if (rank == 0) return 0;

    auto& x = work.x;
    x.assign(k, 0.0);
    work.upRight.assign(rank, 0.0);
    if (rank < k) {
        // Reduce the trapezoid to a triangle with reflections from the right (row i, elements i
        // and rank..k-1), so the solution is the shortest one of the dependent columns.
        for (size_t ii = rank; ii-- > 0;) {
            double s = W(ii, ii) * W(ii, ii);
            for (size_t c = rank; c < k; ++c) s += W(ii, c) * W(ii, c);
            s = std::sqrt(s);
            const double sigma = W(ii, ii) >= 0 ? -s : s;
            const double u = W(ii, ii) - sigma;
            W(ii, ii) = sigma;
            work.upRight[ii] = u;
            const double beta = sigma * u;
            if (beta == 0) continue;
            for (size_t r = 0; r < ii; ++r) {
                double t = W(r, ii) * u;
                for (size_t c = rank; c < k; ++c) t += W(r, c) * W(ii, c);
                t /= beta;
                if (t == 0) continue;
                W(r, ii) += t * u;
                for (size_t c = rank; c < k; ++c) W(r, c) += t * W(ii, c);
            }
        }
    }
    // Back substitution over the leading triangle. The elements from rank on are still 0 here, and
    // the reflections that follow spread the solution over them.
    for (size_t ii = rank; ii-- > 0;) {
        double s = work.rhs[ii];
        for (size_t c = ii + 1; c < rank; ++c) s -= W(ii, c) * x[c];
        x[ii] = s / W(ii, ii);
    }
    if (rank < k) {
        for (size_t ii = 0; ii < rank; ++ii) {
            const double u = work.upRight[ii];
            const double beta = W(ii, ii) * u;
            if (beta == 0) continue;
            double t = x[ii] * u;
            for (size_t c = rank; c < k; ++c) t += x[c] * W(ii, c);
            t /= beta;
            x[ii] += t * u;
            for (size_t c = rank; c < k; ++c) x[c] += t * W(ii, c);
        }
    }
    // The swaps are undone last to first, since each was made on the order the earlier ones had
    // left.
    for (size_t j = steps; j-- > 0;)
        if (work.pivot[j] != j) std::swap(x[j], x[work.pivot[j]]);
    for (size_t c = 0; c < k; ++c) z[columns[c]] = x[c];
    return rank;
}

size_t CNumNNLS::SolveFree() {
    m_freeList.clear();
    for (size_t j = 0; j < m_n; ++j)
        if (m_free[j]) m_freeList.push_back(j);
    const size_t rank = SolveHFTI(m_colMajor, m_m, m_freeList, *m_b, m_tolerance, m_z, m_work);
    if (m_traceLevel > 2) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "hfti: rank = %zu\n", rank);
        Trace(2, buf);
    }
    return rank;
}

// Applies stored reflection q to a vector of full row length, changing elements q and below only.
// Reflections must be applied in rising order of q, as the factor was built.
void CNumNNLS::ApplyReflection(size_t q, double* v) const {
    const double* col = &m_qr[q * m_m];
    const double u = m_up[q];
    const double beta = col[q] * u;
    if (beta == 0) return;
    const double t = (u * v[q] + Dot(col + q + 1, v + q + 1, m_m - q - 1)) / beta;
    if (t == 0) return;
    v[q] += t * u;
    Axpy(t, col + q + 1, v + q + 1, m_m - q - 1);
}

// Adds free column j at the end of the factor: the earlier reflections applied to it, then its own
// reflection, which is applied to Q^T b as well. False when there are more columns than rows.
bool CNumNNLS::AppendColumn(size_t j) {
    const size_t q = m_order.size();
    // The column enters the order even when it does not fit, so that the order still names every
    // free variable and the pivoting solver can use it.
    m_order.push_back(j);
    if (q >= m_m) return false;
    if (m_qr.size() < (q + 1) * m_m) {
        // Doubling keeps the number of reallocations small. The column pointer is taken only
        // afterwards because growing may move the storage.
        m_qr.resize(std::max((q + 1) * m_m, 2 * m_qr.size()));
        m_up.resize(m_qr.size() / m_m);
    }
    double* col = &m_qr[q * m_m];
    std::copy_n(&m_colMajor[j * m_m], m_m, col);
    for (size_t i = 0; i < q; ++i) ApplyReflection(i, col);
    const double s = std::sqrt(Dot(col + q, col + q, m_m - q));
    const double sigma = col[q] >= 0 ? -s : s;
    m_up[q] = col[q] - sigma;
    col[q] = sigma;
    ApplyReflection(q, m_qtb.data());
    return true;
}

// Recomputes the factor from a position on, after columns were taken out of the order there.
void CNumNNLS::RebuildFrom(size_t position) {
    const std::vector<size_t> tail(m_order.begin() + static_cast<ptrdiff_t>(position),
                                   m_order.end());
    m_order.resize(position);
    // The transformed right-hand side also contains reflections of the removed columns, so it
    // restarts from b. The reflections before the position depend only on the columns before it
    // and remain valid.
    std::copy_n(m_b->begin(), m_m, m_qtb.begin());
    for (size_t i = 0; i < std::min(position, m_m); ++i) ApplyReflection(i, m_qtb.data());
    m_factorUsable = position <= m_m;
    for (size_t j : tail)
        if (!AppendColumn(j)) m_factorUsable = false;
}

// Solves for the free variables using the carried factor and leaves the result in m_z. Removals
// are handled before additions, because appended columns build on all reflections ahead of them.
void CNumNNLS::SolveFreeUpdated() {
    // Bring the factor's column order in line with the free set: drop what left, append what came.
    size_t firstRemoved = m_order.size();
    std::vector<size_t> kept;
    kept.reserve(m_order.size());
    for (size_t q = 0; q < m_order.size(); ++q) {
        if (m_free[m_order[q]])
            kept.push_back(m_order[q]);
        else if (firstRemoved == m_order.size())
            firstRemoved = q;
    }
    if (firstRemoved < m_order.size()) {
        // With the order {4, 1, 7, 2} and variable 1 gone, firstRemoved is 1 and the tail is {7,
        // 2}: the reflection of column 4 is kept and two columns are redone.
        const std::vector<size_t> tail(kept.begin() + static_cast<ptrdiff_t>(firstRemoved),
                                       kept.end());
        m_order.resize(firstRemoved);
        m_order.insert(m_order.end(), tail.begin(), tail.end());
        RebuildFrom(firstRemoved);
    }
    std::vector<uint8_t> inOrder(m_n, 0);
    for (size_t j : m_order) inOrder[j] = 1;
    for (size_t j = 0; j < m_n; ++j)
        if (m_free[j] && !inOrder[j] && !AppendColumn(j)) m_factorUsable = false;

    m_freeList = m_order;
    const size_t k = m_order.size();
    for (size_t j : m_order) m_z[j] = 0;
    if (k == 0) return;
    // This factor is not pivoted, so its largest diagonal element can be anywhere and has to be
    // searched for before the others are judged against it.
    double largest = 0;
    if (m_factorUsable)
        for (size_t q = 0; q < k; ++q) largest = std::max(largest, std::fabs(m_qr[q * m_m + q]));
    bool wellConditioned = m_factorUsable && largest > 0;
    for (size_t q = 0; q < k && wellConditioned; ++q)
        if (!(std::fabs(m_qr[q * m_m + q]) > m_tolerance * largest)) wellConditioned = false;
    if (!wellConditioned) {
        // A (nearly) dependent column: the pivoting solve decides the rank and the shortest
        // solution, as it does everywhere else.
        SolveHFTI(m_colMajor, m_m, m_order, *m_b, m_tolerance, m_z, m_work);
        return;
    }
    auto& x = m_work.x;
    x.assign(k, 0.0);
    for (size_t q = k; q-- > 0;) {
        double sum = m_qtb[q];
        for (size_t c = q + 1; c < k; ++c) sum -= m_qr[c * m_m + q] * x[c];
        x[q] = sum / m_qr[q * m_m + q];
    }
    for (size_t q = 0; q < k; ++q) m_z[m_order[q]] = x[q];
}

// Picks the fixed variable to free next and returns false when none promises enough, which is the
// normal end of the iteration. The chosen index is meaningful only when true is returned.
bool CNumNNLS::SelectNext(size_t& chosen) {
    // Residual of the current solution (only free variables are non-zero).
    for (size_t r = 0; r < m_m; ++r) m_residual[r] = (*m_b)[r];
    for (size_t j = 0; j < m_n; ++j) {
        if (!m_free[j] || m_x[j] == 0) continue;
        const double* col = &m_colMajor[j * m_m];
        for (size_t r = 0; r < m_m; ++r) m_residual[r] -= col[r] * m_x[j];
    }
    double wmax = 0;
    bool found = false;
    for (size_t j = 0; j < m_n; ++j) {
        if (!m_fixed[j] || m_rejected[j]) continue;
        const double* col = &m_colMajor[j * m_m];
        double ra = 0, aa = 0;
        for (size_t r = 0; r < m_m; ++r) ra += m_residual[r] * col[r];
        double wj = ra;
        if (m_selectionMode == 1 || m_selectionMode == 2) {
            for (size_t r = 0; r < m_m; ++r) aa += col[r] * col[r];
            if (aa <= 0) continue;  // an empty column can never reduce the residual
            // With ra = 6 and aa = 4, mode 1 without weights scores 1.5, the best value of that
            // variable on its own, while mode 2 scores 9, the drop in the squared residual it
            // would bring.
            wj = m_selectionMode == 1 ? ra * (m_weights ? m_weights[j] : 1.0) / aa : ra * ra / aa;
        }
        if (wj > wmax) {
            wmax = wj;
            chosen = j;
            found = true;
        }
    }
    if (m_traceLevel > 2) {
        char buf[128];
        std::snprintf(buf, sizeof buf, "jmax = %zu wmax = %e / %e\n", found ? chosen : 0, wmax,
                      m_gradientTolerance);
        Trace(2, buf);
    }
    return found && wmax >= m_gradientTolerance;
}

// Performs one transition of the state machine and returns false when the run is over. From the
// start it goes either straight to the iterations with x = 0 or first through an unconstrained
// solution that supplies a better starting set.
bool CNumNNLS::Step() {
    switch (m_state) {
        case eStart:
            if (m_startMode == 1) {
                Trace(0, "Solving without constraint.");
                std::fill(m_free.begin(), m_free.end(), 1);
                std::fill(m_fixed.begin(), m_fixed.end(), 0);
                m_state = eUnconstrained;
            } else {
                std::fill(m_fixed.begin(), m_fixed.end(), 1);
                std::fill(m_free.begin(), m_free.end(), 0);
                std::fill(m_x.begin(), m_x.end(), 0.0);
                m_state = eIterating;
            }
            return true;

        case eUnconstrained: {
            SolveFree();
            double s = 0;
            for (size_t j : m_freeList) s += m_z[j];
            bool changed = false;
            for (size_t j : m_freeList) {
                // Values that are negative or tiny against the sum are fixed and the rest is
                // solved again on the next call. Each repetition fixes at least one variable, so
                // this phase ends.
                if (m_z[j] < m_tolerance * s) {
                    FixVariable(j);
                    m_z[j] = 0;
                    changed = true;
                }
            }
            if (!changed) {
                for (size_t j = 0; j < m_n; ++j) m_x[j] = m_free[j] ? m_z[j] : 0.0;
                m_state = eIterating;
            }
            return true;
        }

        case eIterating: {
            if (m_historyLength > 0 && !m_history.empty()) {
                const size_t seen =
                    std::min<size_t>(static_cast<size_t>(m_iterations), m_historyLength);
                // Returning to an earlier set of fixed variables means the iteration is going
                // round in circles; the current step is still carried out and then the run stops.
                // After a rejection the set is unchanged by design, so the comparison is skipped.
                for (size_t h = 0; h < seen && !m_lastStepRejected; ++h)
                    if (m_history[h] == m_fixed) m_state = eDone;
                // The ring is indexed with the count before it is raised below, so it holds the
                // sets of the latest iterations.
                m_history[static_cast<size_t>(m_iterations) % m_historyLength] = m_fixed;
            }
            size_t j = 0;
            if (!SelectNext(j)) {
                m_state = eDone;
                return false;
            }
            if (++m_iterations > m_maxIterations) {
                m_state = eDone;
                return false;
            }
            if (m_traceLevel > 0)
                Trace(0, std::to_string(m_iterations) + ". Iteration for non-negative constraint");
            if (m_traceLevel > 1) Trace(1, "add " + std::to_string(j));
            m_free[j] = 1;
            m_fixed[j] = 0;
            m_lastStepRejected = false;
            bool first = true;
            for (;;) {
                SolveFreeUpdated();
                for (size_t v = 0; v < m_n; ++v)
                    if (!m_free[v]) m_z[v] = 0;
                double s = 0;
                for (double v : m_z) s += v;
                // Keeps the limit positive, so zero and negative values still fail the comparison
                // when the sum is not positive.
                if (s <= 0 || m_n == 0) s = 1e-20;
                const double limit = m_tolerance * s;
                if (first && m_z[j] <= limit) {
                    // The chosen variable cannot enter with a positive value: leave x as it was
                    // and choose among the others next time (otherwise it would be chosen again
                    // and again until the iteration limit).
                    FixVariable(j);
                    m_rejected[j] = 1;
                    m_lastStepRejected = true;
                    break;
                }
                first = false;
                bool feasible = true;
                for (size_t v : m_freeList)
                    if (!(m_z[v] > limit)) feasible = false;
                if (feasible) {
                    // Only a solution with every free value above the limit replaces x. The
                    // residual is then different, so variables rejected earlier deserve another
                    // try.
                    m_x = m_z;
                    std::fill(m_rejected.begin(), m_rejected.end(), 0);
                    break;
                }
                double alpha = 2;
                size_t blocking = m_n;
                for (size_t v : m_freeList) {
                    if (m_z[v] > limit) continue;
                    const double d = m_x[v] - m_z[v];
                    if (d <= 0) continue;
                    // The fraction of the way from x to z at which the variable reaches zero. For
                    // x = 3 and z = -1 it is 3/4, and 3 + 0.75 * (-4) = 0. The smallest fraction
                    // keeps all of them from going negative.
                    const double a = m_x[v] / d;
                    if (a < alpha) {
                        alpha = a;
                        blocking = v;
                    }
                }
                // Above 1 means either no blocking variable was found or its z is still positive
                // but under the limit. Then x is not moved, and the test below only takes
                // variables out.
                if (alpha > 1) alpha = 0;
                for (size_t v : m_freeList) m_x[v] += alpha * (m_z[v] - m_x[v]);
                for (size_t v : m_freeList) {
                    // The blocking variable leaves whatever rounding left of it, so the loop
                    // always makes progress.
                    if (m_x[v] <= limit || v == blocking || (blocking == m_n && m_z[v] <= limit)) {
                        if (m_traceLevel > 1) Trace(1, "remove " + std::to_string(v) + "  ");
                        FixVariable(v);
                    }
                }
            }
            return m_state != eDone;
        }

        case eDone:
        default:
            return false;
    }
}

}  // namespace qvx
