/*
 * Fits a straight line to log quantity against powers of log10(1/P) and turns slope and intercept
 * into micropore volume, energy, surface area and, for DA, a pore-width distribution. CalcDataSet
 * runs CalcAstakhov and then CalcRadushkevich on one shared result; both write logQuantity, so the
 * DR values stand wherever DR gets as far as its point loop. Both methods collect the usable
 * points of their pressure range, fit them with CLinearFit and derive physical quantities only
 * from an accepted fit. Problems are appended to m_messages as an identifier or a finished text,
 * and the return value tells whether the method succeeded.
 */
#include "desktop/calc/dubinin_calc.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "desktop/calc/linear_fit.h"
#include "desktop/calc/physical_constants.h"

namespace qvx {

namespace {
// R ln 10 in kJ/(mol K), with ln 10 taken as 2.303.
constexpr double kRTFactor = 0.01914808623;
// Natural logarithm of the largest double, about 709.78: the ceiling CalcAstakhov sets for slope,
// intercept and intercept error before it accepts a fit.
const double kMaxExp = std::log(DBL_MAX);

// The per-point tables show 1e-9 where a logarithm does not exist; such a point never enters a
// fit, since a made-up ordinate would move the line (one (0, 0) point shifts the micropore
// volume by about 10 %).
double SafeLog10(double v) {
    return v > 0 ? std::log10(v) : 1e-9;
}

std::string LeftOutText(const char* method, size_t count) {
    char buf[192];
    std::snprintf(buf, sizeof buf,
                  "%s: %zu point(s) with a pressure or quantity that is not positive left out of "
                  "the fit.",
                  method, count);
    return buf;
}

// Why a line could not be fitted, in the user's words: which range and how many points it held.
std::string NoLineText(const char* method, size_t count, double low, double high, size_t needed) {
    char buf[320];
    if (count < needed)
        std::snprintf(buf, sizeof buf,
                      "%s cannot be calculated: %zu usable point(s) lie in the relative pressure "
                      "range %.4g to %.4g, at least %zu are needed. Widen the range or collect "
                      "more points in it.",
                      method, count, low, high, needed);
    else
        std::snprintf(buf, sizeof buf,
                      "%s cannot be calculated: the %zu points in the relative pressure range "
                      "%.4g to %.4g do not determine a straight line.",
                      method, count, low, high);
    return buf;
}
}  // namespace

// Allocates one element more than there are points. The loops fill indexes 0 to n - 1, so the last
// element stays zero, and the size checks in both fits count on n + 1.
SDubininResult::SDubininResult(size_t n)
    : daWidth(n + 1, 0.0),
      daDistribution(n + 1, 0.0),
      daX(n + 1, 0.0),
      daUsed(n + 1, 0),
      drX(n + 1, 0.0),
      drUsed(n + 1, 0),
      logQuantity(n + 1, 0.0) {}

double CDubininCalc::GammaPolynomial(double u) {
    static const double c[] = {1.0,          -0.577191652, 0.988205891,  -0.897056937, 0.918206857,
                               -0.756704078, 0.482199394,  -0.193527818, 0.035868343};
    // Sums in ascending powers, p holding u^k. Both ends agree with Gamma(1) = Gamma(2) = 1: u = 0
    // leaves only the first term, and at u = 1 the coefficients add up to 1.
    double sum = 0, p = 1;
    for (double k : c) {
        sum += k * p;
        p *= u;
    }
    return sum;
}

bool CDubininCalc::CalcDataSet(const SDubininInput& in, SDubininResult& r) {
    if (std::min(in.x1.size(), in.y1.size()) < 3) {
        char buf[160];
        std::snprintf(buf, sizeof buf,
                      "Dubinin cannot be calculated: the data set has %zu point(s), at least 3 "
                      "are needed.",
                      std::min(in.x1.size(), in.y1.size()));
        Add(0, buf);
        return false;
    }
    // Both outcomes are stored before they are combined, so DR runs even after DA has failed and
    // the messages cover both. A method that is not wanted still runs, but its failure does not
    // affect the return value.
    const bool da = CalcAstakhov(in, r);
    const bool dr = CalcRadushkevich(in, r);
    return (!m_wantDA || da) && (!m_wantDR || dr);
}

bool CDubininCalc::CalcRadushkevich(const SDubininInput& in, SDubininResult& r) {
    const size_t n = std::min(in.x1.size(), in.y3.size());
    if (n < 2) {
        Add(5753);
        r.valid = false;
        return false;
    }
    // The energy formula divides by beta, so zero has to be turned away before any work is done.
    if (in.beta == 0) {
        Add(5773);
        return false;
    }
    // A result that is too small is replaced whole, which also clears the scalars; one that is
    // large enough is kept, so DR adds to what DA has stored.
    if (r.drX.size() < n + 1) r = SDubininResult(n);
    std::vector<double> fx, fy;
    for (size_t i = 0; i < n; ++i) {
        const double p = in.x1[i];
        // P = 0.01 gives l = 2 and drX = 4. A zero or negative pressure gets the placeholder, and
        // hasLogs keeps it out of the fit.
        const double l = (p != 0 && 1 / p > 0) ? std::log10(1 / p) : 1e-9;
        r.drX[i] = l * l;
        r.logQuantity[i] = SafeLog10(in.y3[i]);
        const bool used = p >= in.drLow && p <= in.drHigh;
        const bool hasLogs = p > 0 && in.y3[i] > 0;
        if (used && !hasLogs) ++r.drLeftOut;
        r.drUsed[i] = used && hasLogs ? 1 : 0;
        if (r.drUsed[i]) {
            fx.push_back(r.drX[i]);
            fy.push_back(r.logQuantity[i]);
        }
    }
    r.drFitCount = fx.size();
    if (r.drLeftOut > 0) Add(0, LeftOutText("Dubinin-Radushkevich", r.drLeftOut));
    CLinearFit fit;
    if (!fit.FitPoints(fx, fy) || !fit.m_valid) {
        Add(0, NoLineText("Dubinin-Radushkevich", fx.size(), in.drLow, in.drHigh, 2));
        r.valid = false;
        return false;
    }
    r.drSlope = fit.m_slope;
    r.drSlopeError = fit.m_slopeError;
    r.drIntercept = std::min(fit.m_intercept, 1e10);
    r.drInterceptError = fit.m_interceptError;
    r.drCorrelation = std::fabs(fit.m_correlation);
    r.drV0 = std::pow(10.0, r.drIntercept);
    r.drMicroporeVolume = in.densityConversion * r.drV0;
    // The intercept is a base-10 logarithm, so its error acts as a factor on the volume: an error
    // of 0.01 gives 10^0.01 - 1, about 2.3 % of the micropore volume.
    r.drMicroporeVolumeError =
        (std::pow(10.0, r.drInterceptError) - 1) * in.densityConversion * r.drV0;
    // The slope is negative for a falling line, hence the absolute value. With slope -0.05, 77.35
    // K and beta 1, root is about 0.339 and the energy about 4.36 kJ/mol; a flat line gives 0
    // instead of a division by zero.
    const double root = std::sqrt(std::fabs(r.drSlope) * 2.303);
    r.drEnergyKJPerMol = root > 0 ? in.temperatureK * kRTFactor / (root * in.beta) : 0;
    r.drSurfaceArea = in.crossSectionNm2 * r.drV0 * kAvogadro / kStpMolarVolumeScaled;
    // Success leaves r.valid as it was; only CalcAstakhov sets it to true.
    return true;
}

bool CDubininCalc::CalcAstakhov(const SDubininInput& in, SDubininResult& r) {
    const size_t n = std::min(in.x1.size(), in.y1.size());
    if (n < 2) {
        Add(0, NoLineText("Dubinin-Astakhov", n, in.daLow, in.daHigh, 2));
        r.valid = false;
        return false;
    }
    if (in.beta == 0) {
        Add(5773);
        return false;
    }
    if (r.daX.size() < n + 1) r = SDubininResult(n);
    // X and Y keep a value for every point so that the tables can be filled later, while fx and fy
    // hold just the points that enter the fit.
    std::vector<double> X(n), Y(n), fx, fy;
    for (size_t i = 0; i < n; ++i) {
        const double p = in.x1[i];
        X[i] = (p != 0 && 1 / p > 0) ? SafeLog10(1 / p) : 1e-9;
        Y[i] = SafeLog10(in.y1[i]);
        const bool used = p >= in.daLow && p <= in.daHigh;
        const bool hasLogs = p > 0 && in.y1[i] > 0;
        if (used && !hasLogs) ++r.daLeftOut;
        r.daUsed[i] = used && hasLogs ? 1 : 0;
        if (r.daUsed[i]) {
            fx.push_back(X[i]);
            fy.push_back(Y[i]);
        }
    }
    r.daFitCount = fx.size();
    if (r.daLeftOut > 0) Add(0, LeftOutText("Dubinin-Astakhov", r.daLeftOut));
    // Raises the stored logarithms to the trial exponent in a fresh vector, so fx stays unchanged
    // for the next trial.
    auto fitAt = [&](double exponent, CLinearFit& fit) {
        std::vector<double> tx(fx.size());
        for (size_t i = 0; i < fx.size(); ++i) tx[i] = std::pow(fx[i], exponent);
        return fit.FitPoints(tx, fy);
    };

    double exponent = m_fixedExponent;
    CLinearFit best;
    bool haveFit = false;
    if (m_optimiseExponent) {
        if (fx.size() > 2) {
            // Grid search for the exponent with the largest absolute correlation. The first pass
            // tries 1 to 10 in steps of 0.25; later passes halve the step and try only the
            // neighbours of the best value, e.g. 2.125 and 2.375 around 2.25 at step 0.125. The
            // last step tried is about 1.5e-5.
            double lo = 1, hi = 10, step = 0.25, bestN = 0, bestCorr = -1;
            while (step > 7.62939454e-6) {
                for (double e = lo; e <= hi + 1e-12; e += step) {
                    // The steps are powers of two, so the middle of the window equals bestN
                    // exactly and its fit need not be repeated.
                    if (haveFit && e == bestN) continue;
                    CLinearFit fit;
                    if (!fitAt(e, fit)) {
                        Add(0, NoLineText("The Dubinin-Astakhov exponent", fx.size(), in.daLow,
                                          in.daHigh, 3));
                        return false;
                    }
                    if (std::fabs(fit.m_correlation) > bestCorr) {
                        bestCorr = std::fabs(fit.m_correlation);
                        bestN = e;
                        best = fit;
                        haveFit = true;
                    }
                }
                step /= 2;
                lo = std::max(1.0, bestN - step);
                hi = std::min(10.0, bestN + step);
            }
            exponent = bestN;
        } else {
            // With two points or fewer the exponent remains m_fixedExponent. Control goes on to
            // the acceptance test, which fails, so 5770 is reported too and the tables are still
            // filled.
            Add(5756);
            char buf[128];
            std::snprintf(buf, sizeof buf, "%g %g", in.daLow, in.daHigh);
            Add(5757, buf);
            r.valid = false;
        }
    } else if (fx.size() > 2) {
        haveFit = fitAt(exponent, best);
    }

    // NaN fails the <= comparisons, so a slope, intercept or intercept error that is not a number
    // also leads to rejection.
    const bool accepted = haveFit && best.m_valid && best.m_slope <= kMaxExp &&
                          best.m_intercept <= kMaxExp && best.m_interceptError <= kMaxExp &&
                          fx.size() > 2;
    if (accepted) {
        r.daSlope = best.m_slope;
        r.daSlopeError = best.m_slopeError;
        r.daIntercept = std::min(best.m_intercept, 1e10);
        r.daInterceptError = best.m_interceptError;
        r.daCorrelation = std::fabs(best.m_correlation);
    } else {
        Add(5770);
        r.valid = false;
    }
    // Filled before the return below, so the transformed points are available even when the fit
    // was rejected.
    for (size_t i = 0; i < n; ++i) {
        r.daX[i] = std::pow(X[i], exponent);
        r.logQuantity[i] = Y[i];
    }
    if (!accepted) return false;
    // Only a fixed exponent can be 0, since the search stays within 1 to 10; the formulas below
    // divide by it.
    if (exponent == 0) {
        Add(0, NoLineText("The Dubinin-Astakhov exponent", fx.size(), in.daLow, in.daHigh, 3));
        return false;
    }

    const double q = 3 * exponent;
    const double g = GammaPolynomial(1 / q);
    const double D = in.densityConversion;
    r.daExponent = exponent;
    r.daV0 = std::pow(10.0, r.daIntercept);
    r.daW0 = D * r.daV0;
    r.daW0Error = (std::pow(10.0, r.daInterceptError) - 1) * r.daW0;
    // For n = 2 this is the same square root as in the DR energy. Zero means a flat line, for
    // which no energy exists.
    const double slopeTerm = std::pow(std::fabs(r.daSlope) * 2.303, 1 / exponent);
    if (slopeTerm == 0) {
        Add(5770);
        r.valid = false;
        return false;
    }
    r.daEnergyKJPerMol = in.temperatureK * kRTFactor / slopeTerm / in.beta;
    const double k = r.daEnergyKJPerMol / 8969;
    const double k3 = std::cbrt(k);
    // Closed forms of the distribution computed per point below: daTwiceMode is twice the radius
    // at its peak and daMaximum its height there. For n = 2 and an energy of 4.36, k is about
    // 4.86e-4 and daTwiceMode about 24.8.
    r.daTwiceMode = 2 * std::cbrt(std::pow(q / (q + 1), 1 / exponent) / k);
    r.daMaximum = std::pow((q + 1) / q, 1 / q) * r.daW0 * (q + 1) / 2 * std::exp(-(q + 1) / q) * k3;
    r.daMeanWidth = 2 * std::cbrt(1 / k) / g;
    // Equivalent to 40000 * daW0 / daMeanWidth, so volume, mean width and area agree with one
    // another.
    r.daSurfaceArea = r.daW0 * 20000 * k3 * g;

    const double H = std::pow(1 / k, exponent);
    double previous = 0;
    for (size_t i = 0; i < n; ++i) {
        const double quantity = in.y1[i];
        // The filled volume must stay below daW0 to make the logarithm negative and the power's
        // base positive. A quantity of 0 gives width 0 and distribution 0. Points that do not
        // qualify repeat the last computed width, or 0 if there is none yet.
        if (r.daW0 > quantity * D && quantity >= 0) {
            const double width = 2 * std::pow(-(H / std::log(D * quantity / r.daW0)), 1 / q);
            const double radius = width / 2;
            r.daWidth[i] = width;
            // Derivative of daW0 * exp(-H * radius^-q) with respect to the radius, halved because
            // the distribution is per unit of width.
            r.daDistribution[i] = radius > 0 ? std::exp(-std::pow(radius, -q) * H) *
                                                   std::pow(radius, -(q + 1)) * q * r.daW0 * H / 2
                                             : 0;
            previous = width;
        } else {
            r.daWidth[i] = previous;
            r.daDistribution[i] = 0;
        }
    }
    // Reached only after a complete analysis, so a failed one leaves the previous exponent in
    // place.
    m_lastExponent = exponent;
    r.valid = true;
    return true;
}

}  // namespace qvx
