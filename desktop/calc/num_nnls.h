// Non-negative least squares, min |A x - b| subject to x >= 0, by the active-set method of Lawson
// and Hanson; every inner least-squares problem is solved by their HFTI procedure (Householder
// triangularisation with column interchanges and a pseudo-rank). The solver runs in steps so a
// caller can drive it step by step or run it to the end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "desktop/calc/num_matrix.h"

namespace qvx {

// A computation that runs in steps.
class CNumLongFunction {
public:
    enum ERunState { eIdle = 0, eRunning = 1, eFinished = 2 };

    virtual ~CNumLongFunction() = default;
    virtual void Init() = 0;
    virtual void Finish() = 0;
    // One step; true while there is more to do.
    virtual bool Step() = 0;

    void Run();
    void Reset();
    ERunState GetRunState() const { return m_runState; }

protected:
    ERunState m_runState = eIdle;
};

struct SHftiWork {
    std::vector<double> w;  // gathered columns, column-major
    std::vector<double> rhs;
    std::vector<double> h;        // squared column norms
    std::vector<double> up;       // Householder scalars (left)
    std::vector<double> upRight;  // Householder scalars (right)
    std::vector<size_t> pivot;
    std::vector<double> x;
};

class CNumNNLS : public CNumLongFunction {
public:
    enum ESolverState { eStart = 0, eUnconstrained = 1, eIterating = 2, eDone = 3 };
    using TraceSink = std::function<void(const std::string& text, uint16_t channel)>;

    CNumNNLS() = default;
    // A and b are referenced, not copied: they must outlive the run.
    CNumNNLS(const CNumMatrix<double>& a, const std::vector<double>& b);
    ~CNumNNLS() override;

    void SetProblem(const CNumMatrix<double>& a, const std::vector<double>& b);

    void SetTolerance(double v) { m_tolerance = v, Reset(); }
    void SetMaxIterations(int v) { m_maxIterations = v, Reset(); }
    // 0: every variable starts held at zero; 1: start from the unconstrained solution.
    void SetStartMode(int v) { m_startMode = v, Reset(); }
    void SetGradientTolerance(double v) { m_gradientTolerance = v, Reset(); }
    // 0: w = r.a; 1: w = (r.a) weight / (a.a); 2: w = (r.a)^2 / (a.a).
    void SetSelectionMode(int v) { m_selectionMode = v, Reset(); }
    void SetWeights(const double* weights) { m_weights = weights, Reset(); }
    // Number of earlier fixed sets remembered to detect a cycle (0: no check).
    void SetHistoryLength(uint16_t v);
    void SetTrace(TraceSink sink, uint16_t channel, int level) {
        m_trace = std::move(sink);
        m_channel = channel;
        m_traceLevel = level;
    }

    void Init() override;
    void Finish() override;
    bool Step() override;

    const std::vector<double>& GetSolution() const { return m_x; }
    int GetIterations() const { return m_iterations; }
    ESolverState GetSolverState() const { return m_state; }

    // The HFTI least-squares solve of the columns `columns` of the column-major m x n matrix
    // `colMajor` against b; writes the solution into z at those columns and returns the
    // pseudo-rank. Exposed for the tests of the rank handling.
    static size_t SolveHFTI(const std::vector<double>& colMajor, size_t m,
                            const std::vector<size_t>& columns, const std::vector<double>& b,
                            double tolerance, std::vector<double>& z, SHftiWork& work);

private:
    void Trace(int level, const std::string& text);
    size_t SolveFree();
    // The same solve in the iterations, from a QR factor of the free columns that is updated as
    // columns come and go rather than rebuilt (HFTI serves when the factor looks rank-deficient).
    void SolveFreeUpdated();
    void ApplyReflection(size_t q, double* v) const;
    bool AppendColumn(size_t j);
    void RebuildFrom(size_t position);
    bool SelectNext(size_t& chosen);
    void FixVariable(size_t j);

    ESolverState m_state = eStart;
    TraceSink m_trace;
    uint16_t m_channel = 0;
    int m_traceLevel = 0;

    double m_tolerance = 1e-6;
    int m_maxIterations = 500;
    int m_startMode = 0;
    double m_gradientTolerance = 1e-6;
    int m_selectionMode = 0;
    const double* m_weights = nullptr;
    uint16_t m_historyLength = 0;

    const CNumMatrix<double>* m_a = nullptr;
    const std::vector<double>* m_b = nullptr;
    size_t m_m = 0, m_n = 0;

    std::vector<double> m_x;
    std::vector<double> m_z;
    std::vector<double> m_colMajor;  // A, column by column, for the column gathers
    std::vector<uint8_t> m_fixed;    // the set Z
    std::vector<uint8_t> m_free;     // the set P
    std::vector<uint8_t>
        m_rejected;  // chosen, but came out non-positive at once; skip until x moves
    int m_iterations = 0;
    bool m_lastStepRejected = false;  // the fixed set then repeats without being a cycle
    std::vector<std::vector<uint8_t>> m_history;
    std::vector<size_t> m_freeList;
    std::vector<double> m_residual;
    SHftiWork m_work;
    // Updated factor of the iterations: free columns in the order they entered, their Householder
    // reduction (column q at m_qr[q * m]), the reflection scalars, and Q^T b.
    std::vector<size_t> m_order;
    std::vector<double> m_qr;
    std::vector<double> m_up;
    std::vector<double> m_qtb;
    bool m_factorUsable = true;
};

}  // namespace qvx
