/*
 * Checks the non-negative least-squares solver CNumNNLS against answers known by other means. For
 * small random problems the reference is an exhaustive search: BruteForceNnls solves one plain
 * least-squares problem per subset of columns through SubsetLeastSquares and keeps the best one
 * without negative values. The remaining tests build problems whose answer follows by hand or by
 * construction, and look at the iteration count, solver state, rank and trace text as well as the
 * solution. ToMatrix turns the nested vectors of the test data into the matrix type the solver
 * takes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "desktop/calc/num_nnls.h"

using namespace qvx;

namespace {

// A small deterministic generator so the problems are the same on every run.
struct Lcg {
    // The seed is the whole state, so two generators with the same s give the same sequence.
    uint64_t s;
    double Next() {
        // Unsigned arithmetic wraps modulo 2^64, which is the modulus this generator relies on.
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        // Dropping 11 bits leaves 53, which a double holds exactly; dividing by 2^53 gives a value
        // from 0 up to but not including 1.
        return static_cast<double>(s >> 11) / 9007199254740992.0;
    }
};

// Least squares on a subset of columns by the normal equations (Gauss-Jordan with pivoting);
// fine for the tiny, well-conditioned problems of the reference.
bool SubsetLeastSquares(const std::vector<std::vector<double>>& a, const std::vector<double>& b,
                        const std::vector<size_t>& cols, std::vector<double>& x) {
    // Row i of the k by k+1 system holds the products of column i with the chosen columns, and its
    // last entry the product with b. For cols {0, 2} the system is 2 by 3, and x comes back in the
    // order of cols, not of the full problem.
    const size_t k = cols.size(), m = a.size();
    std::vector<std::vector<double>> n(k, std::vector<double>(k + 1, 0.0));
    for (size_t i = 0; i < k; ++i) {
        for (size_t j = 0; j < k; ++j)
            for (size_t r = 0; r < m; ++r) n[i][j] += a[r][cols[i]] * a[r][cols[j]];
        for (size_t r = 0; r < m; ++r) n[i][k] += a[r][cols[i]] * b[r];
    }
    for (size_t c = 0; c < k; ++c) {
        size_t p = c;
        for (size_t r = c + 1; r < k; ++r)
            if (std::fabs(n[r][c]) > std::fabs(n[p][c])) p = r;
        // A vanishing pivot means the chosen columns are linearly dependent. The caller skips such
        // a subset.
        if (std::fabs(n[p][c]) < 1e-14) return false;
        std::swap(n[c], n[p]);
        for (size_t r = 0; r < k; ++r) {
            if (r == c) continue;
            const double f = n[r][c] / n[c][c];
            // Starting at c is enough because earlier columns of the pivot row are already zero. f
            // is taken before the loop, as the first step overwrites n[r][c].
            for (size_t j = c; j <= k; ++j) n[r][j] -= f * n[c][j];
        }
    }
    x.assign(k, 0.0);
    // Rows above the pivot were cleared too, so the matrix is diagonal here and no back
    // substitution is needed.
    for (size_t i = 0; i < k; ++i) x[i] = n[i][k] / n[i][i];
    return true;
}

// The non-negative least-squares optimum found by trying every support: the optimum is the
// unconstrained solution on its own support, so the best feasible subset solution is it.
std::vector<double> BruteForceNnls(const std::vector<std::vector<double>>& a,
                                   const std::vector<double>& b) {
    const size_t n = a[0].size(), m = a.size();
    std::vector<double> best(n, 0.0);
    double bestResidual = 0;
    // The empty support, x = 0, has the sum of squares of b as its residual. Starting from it
    // covers that case, so the masks can begin at 1.
    for (double v : b) bestResidual += v * v;
    // Bit j of mask selects column j. The 32-bit mask needs n below 32, and the work doubles with
    // each column; the random test stays at n = 6 or less, which is at most 63 subsets.
    for (uint32_t mask = 1; mask < (1u << n); ++mask) {
        std::vector<size_t> cols;
        for (size_t j = 0; j < n; ++j)
            if (mask & (1u << j)) cols.push_back(j);
        std::vector<double> xs;
        if (!SubsetLeastSquares(a, b, cols, xs)) continue;
        bool feasible = true;
        for (double v : xs) feasible = feasible && v >= 0;
        if (!feasible) continue;
        std::vector<double> x(n, 0.0);
        // Spread the subset solution back over all n variables; columns outside the support stay
        // 0.
        for (size_t i = 0; i < cols.size(); ++i) x[cols[i]] = xs[i];
        double res = 0;
        for (size_t r = 0; r < m; ++r) {
            double e = b[r];
            for (size_t j = 0; j < n; ++j) e -= a[r][j] * x[j];
            res += e * e;
        }
        // The margin keeps rounding noise from replacing an equally good solution found earlier.
        if (res < bestResidual - 1e-15) {
            bestResidual = res;
            best = x;
        }
    }
    return best;
}

// Needs at least one row, since the column count is taken from a[0].
CNumMatrix<double> ToMatrix(const std::vector<std::vector<double>>& a) {
    CNumMatrix<double> m(static_cast<unsigned>(a.size()), static_cast<unsigned>(a[0].size()));
    for (unsigned r = 0; r < a.size(); ++r)
        for (unsigned c = 0; c < a[0].size(); ++c) m(r, c) = a[r][c];
    return m;
}

}  // namespace

TEST(NumNNLS, MatchesBruteForceSupportEnumerationOnRandomProblems) {
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        Lcg g{seed};
        // Both sizes move with seed % 4, from 6 by 3 to 9 by 6, so there are always three more
        // rows than unknowns.
        const size_t m = 6 + seed % 4, n = 3 + seed % 4;
        std::vector<std::vector<double>> a(m, std::vector<double>(n));
        std::vector<double> b(m);
        // Entries of both signs make some unconstrained solutions go negative, so that the
        // constraint matters.
        for (auto& row : a)
            for (auto& v : row) v = g.Next() * 2 - 1;
        for (auto& v : b) v = g.Next() * 2 - 1;
        const std::vector<double> expected = BruteForceNnls(a, b);
        for (int startMode : {0, 1, 2}) {
            CNumMatrix<double> am = ToMatrix(a);
            CNumNNLS nnls;
            // Mode 2 of this loop: start 0 with a cycle history, which must not stop a solve that
            // never revisits a fixed set.
            if (startMode == 2) nnls.SetHistoryLength(3);
            nnls.SetProblem(am, b);
            nnls.SetTolerance(1e-12);
            nnls.SetGradientTolerance(1e-12);
            nnls.SetStartMode(startMode == 1 ? 1 : 0);
            nnls.Run();
            const auto& x = nnls.GetSolution();
            // An assertion rather than an expectation, because the loop below indexes x up to n.
            ASSERT_EQ(x.size(), n);
            for (size_t j = 0; j < n; ++j)
                EXPECT_NEAR(x[j], expected[j], 1e-8)
                    << "seed " << seed << " start " << startMode << " j " << j;
        }
    }
}

// At x = 0 the products of the columns with b are -7.5 and -4.5. Raising either variable could
// only increase the residual, so zero is already the optimum and no iteration is due.
TEST(NumNNLS, NegativeTargetGivesZeroAtOnce) {
    CNumMatrix<double> a = ToMatrix({{1, 2}, {3, 1}, {1, 1}});
    std::vector<double> b{-1, -2, -0.5};
    CNumNNLS nnls(a, b);
    nnls.Run();
    EXPECT_EQ(nnls.GetSolution(), std::vector<double>(2, 0.0));
    EXPECT_EQ(nnls.GetIterations(), 0);
    EXPECT_EQ(nnls.GetSolverState(), CNumNNLS::eDone);
}

TEST(NumNNLS, DuplicateColumnGetsZeroAndHftiReportsTheRank) {
    CNumMatrix<double> a = ToMatrix({{1, 1, 0}, {2, 2, 1}, {0, 0, 1}, {1, 1, 2}});
    std::vector<double> b{2, 5, 1, 4};  // = 2 a0 + 1 a2
    CNumNNLS nnls(a, b);
    nnls.Run();
    const auto& x = nnls.GetSolution();
    // Columns 0 and 1 are equal, so only the sum of their values is determined by the data.
    EXPECT_NEAR(x[0] + x[1], 2, 1e-10);
    // Compared with exact zero: the twin that is left out has to be 0 itself, not a small
    // remainder.
    EXPECT_TRUE(x[0] == 0 || x[1] == 0);
    EXPECT_NEAR(x[2], 1, 1e-10);

    // Two equal columns: rank 1 and the shortest solution shares the value equally.
    const std::vector<double> colMajor{1, 2, 3, 1, 2, 3};
    std::vector<double> z(2, 0.0);
    SHftiWork work;
    // The target is twice the column, so any pair with z0 + z1 = 2 fits exactly; the pair of least
    // length is (1, 1).
    EXPECT_EQ(CNumNNLS::SolveHFTI(colMajor, 3, {0, 1}, {2, 4, 6}, 1e-10, z, work), 1u);
    EXPECT_NEAR(z[0], 1, 1e-12);
    EXPECT_NEAR(z[1], 1, 1e-12);
}

TEST(NumNNLS, StartFromPositiveUnconstrainedSolutionNeedsNoIteration) {
    CNumMatrix<double> a = ToMatrix({{2, 0}, {0, 1}, {1, 1}});
    std::vector<double> b{2, 3, 4};  // exact solution (1, 3)
    CNumNNLS nnls(a, b);
    // Start mode 1 begins from the unconstrained solution. As (1, 3) has no negative part, it is
    // the constrained optimum too.
    nnls.SetStartMode(1);
    nnls.Run();
    EXPECT_NEAR(nnls.GetSolution()[0], 1, 1e-12);
    EXPECT_NEAR(nnls.GetSolution()[1], 3, 1e-12);
    EXPECT_EQ(nnls.GetIterations(), 0);
}

TEST(NumNNLS, IterationLimitEndsWithLastFeasibleSolutionAndRunIsIdempotent) {
    Lcg g{7};
    std::vector<std::vector<double>> a(12, std::vector<double>(8));
    for (auto& row : a)
        for (auto& v : row) v = g.Next();
    std::vector<double> b(12);
    for (auto& v : b) v = g.Next() * 3;
    CNumMatrix<double> am = ToMatrix(a);
    CNumNNLS nnls(am, b);
    nnls.SetMaxIterations(2);
    nnls.Run();
    // The count may end one above the limit of 2.
    EXPECT_LE(nnls.GetIterations(), 3);
    const auto first = nnls.GetSolution();
    size_t positive = 0;
    for (double v : first) {
        EXPECT_GE(v, 0);
        positive += v > 0;
    }
    // Two iterations can leave at most two variables above zero, as all of them start at zero.
    EXPECT_LE(positive, 2u);
    nnls.Run();  // finished: nothing changes
    EXPECT_EQ(nnls.GetSolution(), first);
}

TEST(NumNNLS, MoreThan256VariablesAreSolved) {
    // Column indices are not held in bytes: 300 variables must work.
    const size_t n = 300, m = 320;
    Lcg g{11};
    std::vector<std::vector<double>> a(m, std::vector<double>(n));
    for (auto& row : a)
        for (auto& v : row) v = g.Next() - 0.3;
    // b is built from this vector without noise, and there are more rows than columns, so the
    // solver must return the vector itself. Positive values sit at 0, 7, ... 294 and at 299.
    std::vector<double> truth(n, 0.0);
    for (size_t j = 0; j < n; j += 7) truth[j] = 1 + g.Next();
    // An index above 255, which a byte would turn into 43.
    truth[299] = 2.5;
    std::vector<double> b(m, 0.0);
    for (size_t r = 0; r < m; ++r)
        for (size_t j = 0; j < n; ++j) b[r] += a[r][j] * truth[j];
    CNumMatrix<double> am = ToMatrix(a);
    CNumNNLS nnls(am, b);
    nnls.SetTolerance(1e-12);
    nnls.SetGradientTolerance(1e-10);
    nnls.SetMaxIterations(1000);
    nnls.Run();
    const auto& x = nnls.GetSolution();
    ASSERT_EQ(x.size(), n);
    for (size_t j = 0; j < n; ++j) EXPECT_NEAR(x[j], truth[j], 1e-7) << j;
}

TEST(NumNNLS, TraceReportsIterations) {
    CNumMatrix<double> a = ToMatrix({{1, 0}, {0, 1}});
    std::vector<double> b{1, 2};
    // The callback writes here by reference, so the vector is declared before the solver and
    // outlives it.
    std::vector<std::string> lines;
    CNumNNLS nnls(a, b);
    nnls.SetTrace(
        [&](const std::string& text, uint16_t channel) {
            // The channel number given to SetTrace comes back with the text.
            EXPECT_EQ(channel, 3);
            lines.push_back(text);
        },
        3, 1);
    nnls.Run();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "1. Iteration for non-negative constraint");
}
