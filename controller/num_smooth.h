// Savitzky-Golay smoothing: the least-squares polynomial fit over a window of samples, evaluated
// at one point of the window. CNumSmoothSG follows a stream of readings in a fixed ring (the
// sequencer and the diagnostics ask it whether a pressure has settled); CNumSmoothSGFull smooths
// a whole series, in one call or point by point, with one-sided windows at both ends.
#pragma once

#include <memory>
#include <vector>

#include "linklib/numvector.h"

class CNumSmoothSG {
public:
    CNumSmoothSG(unsigned left, unsigned right, unsigned order);
    // A centred quadratic over n / 2 samples each side (an even n gives a window of n + 1).
    explicit CNumSmoothSG(unsigned n);
    CNumSmoothSG(unsigned left, unsigned right, unsigned order, const CNumVector<double>& v);
    CNumSmoothSG(unsigned left, unsigned right, unsigned order, const double* samples);
    explicit CNumSmoothSG(const CNumVector<double>& v);
    CNumSmoothSG(unsigned n, const double* samples);
    virtual ~CNumSmoothSG();
    CNumSmoothSG(const CNumSmoothSG&) = delete;
    CNumSmoothSG& operator=(const CNumSmoothSG&) = delete;

    // Replaces the window and the coefficients. With initial samples (oldest first) the window
    // is as long as they are; without, it is an empty window of left + right + 1.
    void SetCoeff(unsigned left, unsigned right, unsigned order, const double* samples,
                  unsigned count);
    // New coefficients over the samples as they lie in the window's storage.
    void SetDim(unsigned left, unsigned right, unsigned order);

    void AddPoint(double x);
    void ShiftData(double offset);
    void Clear();

    double Smooth() const;
    double Deriv1() const;
    double Deriv2() const;

    bool IsInitialized() const { return m_pWindow && m_pWindow->held == m_pWindow->n; }
    unsigned Dim() const { return m_pWindow ? m_pWindow->n : 0; }
    const double* Data() const { return m_pWindow ? m_pWindow->samples.data() : nullptr; }
    // Samples held so far (at most Dim()).
    unsigned Held() const { return m_pWindow ? m_pWindow->held : 0; }

    // The coefficients of offsets -left .. right (left first) for the value (derivative 0), the
    // slope per sample (1) or half the second derivative (2) at offset 0. Computed once per
    // request and kept for the life of the program.
    static const double* FindSmooth(unsigned left, unsigned right, unsigned order,
                                    unsigned derivative);

private:
    static constexpr unsigned kNever = ~0U;
    struct SWindow {
        unsigned n = 0;
        std::vector<double> samples;
        unsigned start = kNever;
        unsigned held = 0;
        double sum = 0.0;
    };
    // Sample i, oldest first.
    double Sample(unsigned i) const;
    double Apply(const double* coef) const;

    std::unique_ptr<SWindow> m_pWindow;
    // Shared with the coefficient cache, never freed here.
    const double* m_pSmooth = nullptr;
    const double* m_pDeriv1 = nullptr;
    const double* m_pDeriv2 = nullptr;
};

class CNumSmoothSGFull {
public:
    CNumSmoothSGFull(unsigned short left, unsigned short right, unsigned short order);

    // Smooths count values of input into output (a series shorter than the window is copied).
    void Smooth(unsigned count, const double* input, double* output) const;

    // Point by point: add while MayAdd(), fetch while Ready(), and call EndOfData() after the
    // last sample; each input then yields exactly one output, in order.
    void AddRaw(double x);
    double GetSmooth();
    void EndOfData();
    bool MayAdd() const { return m_fMayAdd; }
    bool Ready() const { return m_fReady; }

private:
    enum EState : unsigned {
        eIdle,
        eFilling,
        eHead,
        eBodyReady,
        eWaiting,
        eTail,
        eShort,
    };
    double Apply(const double* coef) const;
    void Finish();

    unsigned short m_usLeft;
    unsigned short m_usRight;
    unsigned short m_usOrder;
    unsigned m_uWidth = 0;
    std::vector<double> m_adBuffer;
    EState m_eState = eIdle;
    unsigned short m_usHeld = 0;
    unsigned short m_usPosition = 0;
    const double* m_pCoef = nullptr;
    bool m_fMayAdd = true;
    bool m_fReady = false;
};
