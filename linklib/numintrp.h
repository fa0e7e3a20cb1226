// Interpolation of a table y(x), piecewise linear or by Akima's method (a cubic per interval with
// point slopes taken as weighted means of the neighbouring interval slopes, which keeps the curve
// from overshooting between points as ordinary cubic splines do). Besides values it gives slopes
// and the next turning point of the curve.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "linklib/numvector.h"

class CNumInterpolate {
public:
    // Stored as a 32-bit value; any value other than Akima behaves as linear.
    enum EType : uint32_t { eLinear = 0, eAkima = 1 };

    // Largest point count accepted from a stored table.
    static constexpr uint32_t kMaxPoints = 10'000'000;

    explicit CNumInterpolate(EType type = eLinear);
    CNumInterpolate(unsigned int n, const double* x, const double* y, EType type);
    CNumInterpolate(const CNumVector<double>& x, const CNumVector<double>& y, EType type);

    void Set(EType type);

    // Setters. Each returns false and leaves the table empty when the input cannot make a table:
    // x and y of different lengths, a missing array, or an x that is not a number. n = 0 gives an
    // empty table.
    // Set: points in any order; sorted by x, and points of equal x merged into one with the mean y.
    bool Set(unsigned int n, const double* x, const double* y);
    bool Set(const CNumVector<double>& x, const CNumVector<double>& y);
    // SetAscending: keeps the first point and every later point whose x exceeds all x kept so far.
    bool SetAscending(unsigned int n, const double* x, const double* y);
    bool SetAscending(const CNumVector<double>& x, const CNumVector<double>& y);
    // SetDescending: the same rule from the last point towards the first; stored ascending.
    bool SetDescending(unsigned int n, const double* x, const double* y);
    bool SetDescending(const CNumVector<double>& x, const CNumVector<double>& y);

    double Interpolate(double x) const;
    CNumVector<double> Interpolate(const CNumVector<double>& xs) const;
    double Slope(double x) const;
    double NextExtreme(double x) const;

    // Raw form: u32 type, u32 x count, x doubles, u32 y count, y doubles (little-endian).
    // A stored table is taken only when both counts are within kMaxPoints, equal, and x is
    // strictly ascending; otherwise the stream's fail state is set and the table left empty.
    bool Read(std::istream& is);
    void Write(std::ostream& os) const;
    // Size of the raw form, as the 16-bit value the stored records carry.
    unsigned short GetComputeDataSize() const;

    EType GetType() const { return m_eType; }
    unsigned int GetNumPoints() const { return m_vX.GetDim(); }
    const CNumVector<double>& GetX() const { return m_vX; }
    const CNumVector<double>& GetY() const { return m_vY; }

    friend std::ostream& operator<<(std::ostream& os, const CNumInterpolate& t);
    friend std::istream& operator>>(std::istream& is, CNumInterpolate& t);

private:
    bool Refuse();
    bool CheckInput(unsigned int n, const double* x, const double* y);
    bool KeepRising(unsigned int n, const double* x, const double* y, bool fromEnd);
    bool IsStrictlyAscending() const;
    void Prepare() const;

    unsigned int LinearFind(double x) const;
    double LinearInterp(double x) const;
    double LinearSlope(double x) const;
    void AkimaSetup() const;
    double AkimaInterp(double x) const;
    double AkimaSlope(double x) const;
    double AkimaNextExtreme(double x) const;
    void ClearExtra();
    // Interval slope j, for j from -2 to n.
    double S(int j) const { return m_vSlopes[static_cast<unsigned int>(j + 2)]; }

    EType m_eType;
    CNumVector<double> m_vX;
    CNumVector<double> m_vY;
    // Search hint and derived Akima data: caches, so const operations may update them.
    mutable uint32_t m_uiLastSegment = 0;
    mutable bool m_fPrepared = false;
    mutable CNumVector<double> m_vSlopes;       // n + 4 interval slopes, two extra at each end
    mutable CNumVector<double> m_vPointSlopes;  // n point slopes
};
