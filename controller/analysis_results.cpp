/*
 * Turns the measured points of an isotherm into surface areas, pore volumes and pore-size tables.
 * The BET, Langmuir and t-plot calculations pick their points, transform them to a straight line
 * and read the result from the slope and intercept that FitLine gives. BJH walks one branch from
 * high to low pressure and keeps a growing list of pore groups, so its steps depend on all earlier
 * ones. HorvathKawazoe instead searches, point by point, for the pore width whose filling pressure
 * matches the measured one. The functions share no changing state; SAnalysisResults at the end
 * pairs the stored numbers with their acceptance limits.
 */
#include "controller/analysis_results.h"

#include <algorithm>
#include <cmath>

#include "controller/setup_values.h"
#include "controller/value_types.h"
#include "linklib/numintrp.h"

namespace {
// The strict bounds protect the BET transform, which divides by the quantity and by 1 - p/po. A
// point at or above saturation, or with no uptake, is dropped rather than treated as an error.
bool Usable(const SIsothermPoint& p) {
    return p.dRelativePressure > 0.0 && p.dRelativePressure < 1.0 && p.dQuantityCm3StpPerG > 0.0;
}

// The correlation coefficient of the points (0 when x or y does not vary).
double Correlation(const std::vector<double>& x, const std::vector<double>& y) {
    // y must be at least as long as x, since the length of x drives the loops.
    const size_t n = x.size();
    if (n < 2) return 0.0;
    double mx = 0, my = 0;
    for (size_t i = 0; i < n; ++i) {
        mx += x[i] / static_cast<double>(n);
        my += y[i] / static_cast<double>(n);
    }
    // Sums are taken about the means, so a constant offset in x or y does not change the
    // coefficient.
    double sxx = 0, syy = 0, sxy = 0;
    for (size_t i = 0; i < n; ++i) {
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
        sxy += (x[i] - mx) * (y[i] - my);
    }
    if (sxx <= 0.0 || syy <= 0.0) return 0.0;
    return sxy / std::sqrt(sxx * syy);
}

// The least-squares line y = a + b x; false with fewer than two distinct x.
bool FitLine(const std::vector<double>& x, const std::vector<double>& y, double& a, double& b) {
    // On false, a and b are left as the caller set them. Example: x = 1, 2, 3 and y = 3, 5, 7 give
    // den = 3*14 - 6*6 = 6, b = (3*34 - 6*15)/6 = 2 and a = (15 - 2*6)/3 = 1.
    const size_t n = x.size();
    if (n < 2) return false;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < n; ++i) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
    }
    const double den = static_cast<double>(n) * sxx - sx * sx;
    if (den == 0.0) return false;
    b = (static_cast<double>(n) * sxy - sx * sy) / den;
    a = (sy - b * sx) / static_cast<double>(n);
    return true;
}
}  // namespace

// Fits r/(V(1 - r)) against r. On that line slope plus intercept equals 1/Vm, so the area follows
// from 1/(a + b) alone. Example: a = 0.001 and b = 0.099 give Vm = 10 cm3/g and a constant of 100.
SAreaResult BetMultiPointArea(const std::vector<SIsothermPoint>& points, double molecularAreaNm2) {
    std::vector<double> x, y;
    for (const SIsothermPoint& p : points) {
        if (!Usable(p)) continue;
        const double r = p.dRelativePressure;
        x.push_back(r);
        y.push_back(r / (p.dQuantityCm3StpPerG * (1.0 - r)));
    }
    double a = 0, b = 0;
    // A sum of zero or less would mean an infinite or negative monolayer, so the default result is
    // returned instead.
    if (!FitLine(x, y, a, b) || a + b <= 0.0) return {};
    SAreaResult r;
    r.fValid = true;
    r.dAreaM2PerG = kAreaPerMonolayerCm3Nm2 * molecularAreaNm2 / (a + b);
    r.dSlope = b;
    r.dIntercept = a;
    r.dCorrelation = Correlation(x, y);
    // A zero intercept has no finite constant. Constant and monolayer are then reported as 0 while
    // the area, which needs just a + b, stays valid.
    r.dConstant = a != 0.0 ? b / a + 1.0 : 0.0;
    r.dMonolayerCm3PerG = a != 0.0 && r.dConstant != 0.0 ? 1.0 / (a * r.dConstant) : 0.0;
    return r;
}

// Takes the line through the origin and one point, which reduces the monolayer to V(1 - r). The
// usable point of highest relative pressure is chosen, the earlier one on a tie. Example: V = 12
// at r = 0.3 gives 8.4 cm3/g.
SAreaResult BetSinglePointArea(const std::vector<SIsothermPoint>& points, double molecularAreaNm2) {
    const SIsothermPoint* best = nullptr;
    for (const SIsothermPoint& p : points)
        if (Usable(p) && (best == nullptr || p.dRelativePressure > best->dRelativePressure))
            best = &p;
    if (best == nullptr) return {};
    const double vm = best->dQuantityCm3StpPerG * (1.0 - best->dRelativePressure);
    SAreaResult r;
    r.fValid = true;
    r.dAreaM2PerG = kAreaPerMonolayerCm3Nm2 * molecularAreaNm2 * vm;
    return r;
}

// Fits P/V against the absolute pressure P, not the relative one. The slope is 1/Vm, so a slope of
// 0.1 means a monolayer of 10 cm3/g, and a slope of zero or less has no physical monolayer and
// gives the default result.
SAreaResult LangmuirArea(const std::vector<SIsothermPoint>& points, double molecularAreaNm2) {
    std::vector<double> x, y;
    for (const SIsothermPoint& p : points) {
        if (!Usable(p) || p.dPressureMmHg <= 0.0) continue;
        x.push_back(p.dPressureMmHg);
        y.push_back(p.dPressureMmHg / p.dQuantityCm3StpPerG);
    }
    double a = 0, b = 0;
    if (!FitLine(x, y, a, b) || b <= 0.0) return {};
    SAreaResult r;
    r.fValid = true;
    r.dAreaM2PerG = kAreaPerMonolayerCm3Nm2 * molecularAreaNm2 / b;
    r.dSlope = b;
    r.dIntercept = a;
    r.dCorrelation = Correlation(x, y);
    r.dMonolayerCm3PerG = 1.0 / b;
    // b = 1/(i Vm) = s/i; a zero intercept leaves no finite constant, reported as 0.
    r.dConstant = a != 0.0 ? b / a : 0.0;
    return r;
}

// Splits the run at its highest pressure and takes the point nearest to that peak which lies below
// its own Po. With Po = 760 and pressures 100, 700, 765, 740, adsorption walks back from 765 to
// 700 (0.921) and desorption walks on to 740 (0.974).
SPoreVolumeResult TotalPoreVolume(const std::vector<SMeasuredPoint>& points, bool desorption,
                                  double massG, double densityConversion) {
    if (points.empty() || massG <= 0.0) return {};
    // The strict comparison keeps the first of several equal peaks, so the later ones count as
    // desorption.
    size_t top = 0;
    for (size_t i = 1; i < points.size(); ++i)
        if (points[i].dPressureMmHg > points[top].dPressureMmHg) top = i;
    const SMeasuredPoint* found = nullptr;
    if (desorption) {
        // Starts after the peak: the peak itself belongs to the adsorption branch.
        for (size_t i = top + 1; i < points.size() && found == nullptr; ++i)
            if (points[i].dPressureMmHg < points[i].dPoMmHg) found = &points[i];
    } else {
        // The index is lowered inside the test, so the peak is the first point tried and index 0
        // the last, without an unsigned index running below zero in the body.
        for (size_t i = top + 1; i-- > 0 && found == nullptr;)
            if (points[i].dPressureMmHg < points[i].dPoMmHg) found = &points[i];
    }
    if (found == nullptr) return {};
    // The measured quantity is for the whole sample, so it is divided by the mass here. The
    // SIsothermPoint functions get theirs already per gram.
    return {true, found->dQuantityCm3Stp * densityConversion / massG,
            found->dPressureMmHg / found->dPoMmHg};
}

// Gives the thickness in angstrom of the layer adsorbed at relative pressure x; 0 stands for "no
// value". TMethod and BJH both call it, so a change to a curve moves both results.
double AdsorbedLayerThickness(double x, int curve, const double p[3]) {
    // Below the smallest normal single-precision value no curve is evaluated.
    if (x < 1.1754943508222875e-38) return 0.0;
    switch (curve) {
        // Computes (p0/(p1 - log10 x))^p2. Example: p = 13.99, 0.034, 0.5 at x = 0.1 gives
        // (13.99/1.034)^0.5 = 3.68. A divisor of zero or less is caught first, as the power would
        // be infinite or undefined.
        case ThicknessCurve::kHarkinsJura: {
            const double d = p[1] - std::log10(x);
            if (d <= 0.0) return 0.0;
            return std::pow(p[0] / d, p[2]);
        }
        case ThicknessCurve::kHalsey:
            // At x = 1 the logarithm is zero, and above 1 the base of the power would change sign.
            if (x >= 1.0) return 0.0;
            return p[0] * std::pow(-p[1] / std::log(x), p[2]);
        case ThicknessCurve::kMageeStsa:
            return p[0] * x * x + p[1] * x + p[2];
        default:
            return 0.0;
    }
}

// Plots quantity against layer thickness and fits the points inside the thickness limits, both
// ends included. The slope gives the external area and the intercept the micropore volume; the
// micropore area is what remains of the reference area the caller passes in.
STMethodResult TMethod(const std::vector<SIsothermPoint>& points, double referenceAreaM2PerG,
                       const STMethodOptions& o) {
    constexpr size_t kMaxFitPoints = 50;
    std::vector<double> t, q;
    for (const SIsothermPoint& p : points) {
        const double thickness =
            AdsorbedLayerThickness(p.dRelativePressure, o.eCurve, o.adParameter);
        if (thickness < o.dMinimumThickness || thickness > o.dMaximumThickness) continue;
        if (p.dQuantityCm3StpPerG < 0.0) continue;
        t.push_back(thickness);
        q.push_back(p.dQuantityCm3StpPerG);
        // Later points are ignored once 50 are taken, so the order of the input matters for long
        // isotherms.
        if (t.size() == kMaxFitPoints) break;
    }
    STMethodResult r;
    double intercept = 0.0, slope = 0.0;
    // Past this test the thicknesses vary, which is what makes the division by stt further down
    // possible.
    if (!FitLine(t, q, intercept, slope)) return r;
    const size_t n = t.size();
    double mt = 0.0, mq = 0.0;
    for (size_t i = 0; i < n; ++i) {
        mt += t[i] / static_cast<double>(n);
        mq += q[i] / static_cast<double>(n);
    }
    double stt = 0.0, sqq = 0.0, stq = 0.0;
    for (size_t i = 0; i < n; ++i) {
        stt += (t[i] - mt) * (t[i] - mt);
        sqq += (q[i] - mq) * (q[i] - mq);
        stq += (t[i] - mt) * (q[i] - mq);
    }
    r.fValid = true;
    r.dSlope = slope;
    r.dIntercept = intercept;
    // Perfectly level quantities count as a perfect fit here, unlike in Correlation, which returns
    // 0 for them.
    r.dCorrelation = sqq > 0.0 ? stq / std::sqrt(stt * sqq) : 1.0;
    // Slope in cm3 STP/g per angstrom: liquid cm3/g per angstrom of layer, 1e8 angstrom per cm,
    // 1e4 cm2 per m2.
    r.dExternalAreaM2PerG = slope * 1e10 * o.dDensityConversion / o.dAreaCorrection / 1e6;
    r.dMicroporeVolumeCm3PerG = intercept * o.dDensityConversion;
    // Example: a reference area of 200 and an external area of 15 leave 185 m2/g for the
    // micropores.
    r.dMicroporeAreaM2PerG = referenceAreaM2PerG - r.dExternalAreaM2PerG;
    return r;
}

// A one-point BET area from the point whose pressure lies closest to 0.3 Po. With Po = 760 the
// goal is 228 mmHg, so of points at 150 and 240 the second wins, by 12 mmHg against 78.
double NearestPointReferenceArea(const std::vector<SIsothermPoint>& points, double lastPoMmHg,
                                 double molecularAreaNm2) {
    if (points.empty() || lastPoMmHg <= 0.0) return 0.0;
    const SIsothermPoint* best = nullptr;
    double bestDistance = 1000.0;  // a point farther than this from 0.3 Po is not taken
    for (const SIsothermPoint& p : points) {
        // Each point's own Po is recovered from its pressure and relative pressure; the area
        // formula below uses lastPoMmHg instead.
        const double po = p.dRelativePressure > 0.0 ? p.dPressureMmHg / p.dRelativePressure : 0.0;
        const double distance = std::fabs(0.3 * po - p.dPressureMmHg);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = &p;
        }
    }
    if (best == nullptr) best = &points.front();
    // Quantity over 22414 cm3/mol times Avogadro's number gives molecules per gram. The other 1e18
    // in the divisor turns nm2 into m2.
    return (1.0 - best->dPressureMmHg / lastPoMmHg) * best->dQuantityCm3StpPerG * molecularAreaNm2 *
           6.02214129e23 / 2.2414e22;
}

namespace {
constexpr double kPi = 3.14159265;
constexpr double kKelvin = 9.53;  // angstrom
constexpr double kFloatMin = 1.1754943508222875e-38;
constexpr double kFloatMax = 3.4028234663852886e38;

// Keeps the logarithm in KelvinRadius away from zero and from minus infinity. The limits
// correspond to radii of about 47600 and 0.41 angstrom.
double BoundRelativePressure(double x) {
    return x > 0.9998 ? 0.9998 : (x < 1e-10 ? 1e-10 : x);
}
// The radius is -9.53/ln x, so x = 0.5 gives 13.75 angstrom. Zero is returned at x = 0, at x = 1
// and above 1, where the formula has no positive finite radius.
double KelvinRadius(double x) {
    if (x <= kFloatMin || std::log(x) == 0.0) return 0.0;
    const double r = -kKelvin / std::log(x);
    return r > kFloatMin ? r : 0.0;
}
// Takes two radii but returns a diameter: equal radii r give 2r. Radii 10 and 20 give
// 2*10*20*30/500 = 24. The guard avoids dividing by zero when both radii are 0.
double WeightAveragedDiameter(double r1, double r2) {
    const double d = r1 * r1 + r2 * r2;
    if (d < 2.2250738585072014e-308) return 0.0;
    return 2.0 * r1 * r2 * (r1 + r2) / d;
}
// The inverse of KelvinRadius, but taking a diameter: 27.5 angstrom leads back to a relative
// pressure of about 0.5.
double WeightAveragedRelativePressure(double diameter) {
    if (diameter < kFloatMin) return 0.9998;
    const double y = -2.0 * kKelvin / diameter;
    return y > 11.51293 ? 99999.0 : std::exp(y);
}
// Diameters are in angstrom and 1e-16 turns square angstrom into cm2, so that a length in cm gives
// a volume in cm3.
double CylinderSection(double d) {
    return kPi * (d / 2) * (d / 2) * 1e-16;
}
// The ring of thickness t outside a bore of diameter d, again in cm2.
double AnnulusSection(double d, double t) {
    return kPi * ((d / 2 + t) * (d / 2 + t) - (d / 2) * (d / 2)) * 1e-16;
}
double GroupVolume(double length, double d) {
    return length * kPi * (d / 2) * (d / 2) * 1e-16;
}
// The wall area in m2: 0.01 turns the length from cm to m and 1e-10 the diameter from angstrom to
// m.
double GroupArea(double length, double d) {
    return length * kPi * 0.01 * d * 1e-10;
}
// Gives the index of the first point with the highest pressure, or -1 for an empty list.
int HighestPressure(const std::vector<SMeasuredPoint>& points) {
    int best = -1;
    double top = -1.0;
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i].dPressureMmHg > top) {
            top = points[i].dPressureMmHg;
            best = static_cast<int>(i);
        }
    return best;
}
}  // namespace

// Lists one branch from high to low pressure, whichever way it was measured: adsorption is read
// backwards from the peak, desorption forwards. The optional list receives the index of each kept
// point in the input, in step with q and x.
void BJHBranchPoints(const std::vector<SMeasuredPoint>& points, bool desorption,
                     std::vector<double>& q, std::vector<double>& x, std::vector<unsigned>* used) {
    constexpr size_t kMaxBranchPoints = 200;
    q.clear();
    x.clear();
    if (used) used->clear();
    const int k = HighestPressure(points);
    if (k < 0) return;
    const int step = desorption ? 1 : -1;
    const int end = desorption ? static_cast<int>(points.size()) - 1 : 0;
    // The peak is the last point of its side, so there is no branch and the lists stay empty.
    if (k == end) return;
    // The branch starts at its first point below saturation.
    int i0 = k;
    while (i0 != end &&
           points[static_cast<size_t>(i0)].dPressureMmHg >= points[static_cast<size_t>(i0)].dPoMmHg)
        i0 += step;
    const SMeasuredPoint& first = points[static_cast<size_t>(i0)];
    q.push_back(first.dQuantityCm3Stp);
    x.push_back(BoundRelativePressure(first.dPressureMmHg / first.dPoMmHg));
    if (used) used->push_back(static_cast<unsigned>(i0));
    if (i0 == end) return;
    // The Po of the point after the start serves every later point of the branch.
    const int next = i0 + step;
    const double po = points[static_cast<size_t>(next)].dPoMmHg;
    for (int j = i0 + step; q.size() < kMaxBranchPoints; j += step) {
        const SMeasuredPoint& p = points[static_cast<size_t>(j)];
        const double xj = BoundRelativePressure(p.dPressureMmHg / po);
        // BJH needs both quantity and pressure to fall at each step, so a point that breaks this
        // is skipped and the next is compared with the last one kept. Quantities 50, 48, 49, 45 at
        // falling pressure keep 50, 48 and 45.
        if (p.dQuantityCm3Stp < q.back() && xj < x.back()) {
            q.push_back(p.dQuantityCm3Stp);
            x.push_back(xj);
            if (used) used->push_back(static_cast<unsigned>(j));
        }
        if (j == end) break;
    }
}

// Treats the branch as stepwise emptying. The volume lost in a step comes first from thinning the
// layer in pores already open; what is left over is assigned to a new group of pores that emptied
// in this step. L holds lengths per gram, D diameters, and B the group limits.
SBJHResult BJH(const std::vector<SMeasuredPoint>& points, bool desorption, double massG,
               const SBJHOptions& o) {
    SBJHResult r;
    std::vector<double> q, x;
    BJHBranchPoints(points, desorption, q, x, &r.auPoints);
    const size_t n = q.size();
    // The result returned here already carries the used point indices, but fValid has not been
    // set.
    if (n < 2 || massG <= 0.0) return r;
    // A closing point at zero quantity and pressure lets the last step use the same differences.
    // It removes the remaining layer but opens no new group.
    q.push_back(0.0);
    x.push_back(0.0);
    auto t = [&](double rel) {
        return rel >= kFloatMin ? AdsorbedLayerThickness(rel, o.eCurve, o.adParameter) : 0.0;
    };
    auto kelvinDiameter = [](double rel) { return 2.0 * KelvinRadius(rel); };
    std::vector<double>& L = r.adLength;
    std::vector<double>& B = r.adBoundary;
    std::vector<double>& D = r.adDiameter;
    // B starts one entry ahead of D and grows along with it, so group j lies between B[j] and B[j
    // + 1].
    B.push_back(kelvinDiameter(x[0]));
    for (size_t i = 0; i < n; ++i) {
        const double dt = t(x[i]) - t(x[i + 1]);
        double wall = 0.0;
        // The volume per gram that the thinning dt frees from the walls of all groups opened so
        // far.
        for (size_t j = 0; j < L.size(); ++j) wall += L[j] * AnnulusSection(D[j], dt);
        const double volume = (q[i] - q[i + 1]) * o.dDensityConversion / massG;
        const size_t existing = L.size();
        double widen = dt;
        if (wall < volume) {
            if (i < n - 1) {
                B.push_back(kelvinDiameter(x[i + 1]));
                const double dc =
                    WeightAveragedDiameter(KelvinRadius(x[i]), KelvinRadius(x[i + 1]));
                // The layer in the new pores thins from the pressure at which their average size
                // empties down to the end of the step, not over the whole step.
                const double tc = t(WeightAveragedRelativePressure(dc)) - t(x[i + 1]);
                const double area = CylinderSection(dc) + AnnulusSection(dc, tc);
                // The length follows from the leftover volume divided by the section that emptied,
                // the core plus the thinned ring. The largest float value replaces a division by
                // zero.
                L.push_back(area == 0.0 ? kFloatMax : (volume - wall) / area);
                D.push_back(dc + 2.0 * tc);
            }
        } else {
            // All thinning: the layer comes off the walls of the groups already open.
            double s = 0.0;
            for (size_t j = 0; j < existing; ++j) s += GroupArea(L[j], D[j]);
            // Spreads the step's volume over the open wall area: 0.001 cm3/g over 10 m2/g is 1e-10
            // m, so the layer thins by 1 angstrom.
            widen = s == 0.0
                        ? kFloatMax
                        : ((q[i] - q[i + 1]) / massG * o.dDensityConversion * 1e-6) / (s * 1e-10);
        }
        // Just the groups present before this step are widened. The new one already has its layer
        // of tc included, and widening it here would count that twice.
        for (size_t j = 0; j < existing; ++j) D[j] += 2.0 * widen;
        // One limit more than there were groups is moved; the limit added in this step already
        // belongs to its end pressure.
        for (size_t j = 0; j <= existing; ++j) B[j] += 2.0 * widen;
    }
    const int k = static_cast<int>(L.size());
    r.iGroups = k;
    // Trims groups outside the diameter limits from both ends, relying on the large pores standing
    // first. Diameters 3200, 900, 40, 12 with limits 17 to 3000 give iFirst = 1 and iEnd = 3, the
    // end being one past the last group.
    int first = 0;
    while (first < k && D[static_cast<size_t>(first)] > o.dMaximumDiameter) ++first;
    if (first == k) {
        r.iFirst = r.iEnd = 0;
    } else {
        int last = k - 1;
        while (last >= first && D[static_cast<size_t>(last)] < o.dMinimumDiameter) --last;
        r.iFirst = first;
        r.iEnd = last + 1;
    }
    double area = 0.0, volume = 0.0;
    // The area and volume tables start at group iFirst, so their entry 0 belongs to D[iFirst], not
    // to D[0].
    for (int j = r.iFirst; j < r.iEnd; ++j) {
        const size_t u = static_cast<size_t>(j);
        r.adArea.push_back(GroupArea(L[u], D[u]));
        r.adVolume.push_back(GroupVolume(L[u], D[u]));
        area += r.adArea.back();
        volume += r.adVolume.back();
        r.adCumulativeArea.push_back(area);
        r.adCumulativeVolume.push_back(volume);
    }
    r.fValid = true;
    return r;
}

namespace {
constexpr double kGasConstant = 8.31441e7;  // erg/(mol K)
constexpr double kAvogadro = 6.02214129e23;

// Squared series coefficients for the cylinder, built once on first use from a running product: 1,
// then 5.5*5.5 = 30.25. k must lie in 0 to 49, as the index is not tested.
double CylinderAlpha(int k) {
    static const std::vector<double> table = [] {
        std::vector<double> t(50, 1.0);
        for (int i = 1; i < 50; ++i) {
            const double f = (-4.5 - i) / i;
            t[static_cast<size_t>(i)] = f * f * t[static_cast<size_t>(i - 1)];
        }
        return t;
    }();
    return table[static_cast<size_t>(k)];
}
// The same scheme for the attractive term, starting 1, then 2.5*2.5 = 6.25.
double CylinderBeta(int k) {
    static const std::vector<double> table = [] {
        std::vector<double> t(50, 1.0);
        for (int i = 1; i < 50; ++i) {
            const double f = (-1.5 - i) / i;
            t[static_cast<size_t>(i)] = f * f * t[static_cast<size_t>(i - 1)];
        }
        return t;
    }();
    return table[static_cast<size_t>(k)];
}

// The Langmuir monolayer (cm3/g) of the given points for the Cheng-Yang correction; usable only
// with a straight fit (r at least 0.98) that the last point does not exceed.
bool ChengYangMonolayer(const std::vector<SMeasuredPoint>& points,
                        const std::vector<unsigned>& indices, double massG, double& qm) {
    // Same Langmuir transform as LangmuirArea, with the mass brought in here because the
    // quantities are for the whole sample.
    std::vector<double> x, y;
    for (unsigned i : indices) {
        const SMeasuredPoint& p = points[i];
        x.push_back(p.dPressureMmHg);
        // A zero quantity would divide by zero; the huge value stands in and spoils the straight
        // fit.
        y.push_back(p.dQuantityCm3Stp == 0.0 ? kFloatMax
                                             : p.dPressureMmHg * massG / p.dQuantityCm3Stp);
    }
    qm = 1.0;
    double i0 = 0.0, s = 0.0;
    if (!FitLine(x, y, i0, s)) return false;
    const double vm = s != 0.0 ? 1.0 / s : 0.0;
    double mx = 0.0, my = 0.0;
    const double n = static_cast<double>(x.size());
    for (size_t k = 0; k < x.size(); ++k) {
        mx += x[k] / n;
        my += y[k] / n;
    }
    double sxx = 0.0, syy = 0.0, sxy = 0.0;
    for (size_t k = 0; k < x.size(); ++k) {
        sxx += (x[k] - mx) * (x[k] - mx);
        syy += (y[k] - my) * (y[k] - my);
        sxy += (x[k] - mx) * (y[k] - my);
    }
    const double r = syy > 0.0 ? sxy / std::sqrt(sxx * syy) : 1.0;
    if (r < 0.98) return false;
    qm = vm;
    // x/y of the last point is its quantity per gram. qm is already set when this test fails, so
    // the caller must look at the return value before using it.
    return y.back() != 0.0 && x.back() / y.back() <= vm;
}
}  // namespace

// Returns the natural logarithm of the relative pressure at which a pore of size l, in angstrom,
// fills at temperature T. Callers take its exponential, so the 0 returned for sizes that would
// divide by zero reads as a relative pressure of 1.
double HKFillingFunction(const SHKOptions& o, double l, double T) {
    const double K = o.dInteraction * 1e32;  // erg angstrom4
    const double d = o.dAdsorptiveDiameter + o.dAdsorbentDiameter;
    const double d0 = d / 2.0;
    switch (o.eGeometry) {
        case PoreGeometry::kSlit: {
            // Both sizes make a divisor below zero: l - d in the prefactor, l - d/2 in the cubes
            // and ninth powers.
            if (l == d || l == d / 2.0) return 0.0;
            const double s4 = std::pow(o.dMeanZeroDiameter, 4),
                         s10 = std::pow(o.dMeanZeroDiameter, 10);
            const double h3 = std::pow(d / 2.0, 3), h9 = std::pow(d / 2.0, 9);
            const double e3 = std::pow(l - d / 2.0, 3), e9 = std::pow(l - d / 2.0, 9);
            return kAvogadro * K / (kGasConstant * T * s4) / (l - d) *
                   (s4 / (3.0 * e3) - s10 / (9.0 * e9) - s4 / (3.0 * h3) + s10 / (9.0 * h9));
        }
        case PoreGeometry::kCylinder: {
            if (l == 0.0) return 0.0;
            // The ratio of d0 to the pore radius. At the smallest size searched, l = 1.001 d, it
            // is about 0.999, so 1 - rho is tiny and the series ends after few terms.
            const double rho = d0 / (l / 2.0);
            double sum = 0.0;
            for (int k = 0; k < 50; ++k) {
                const double term = std::pow(1.0 - rho, 2 * k) *
                                    (0.65625 * CylinderAlpha(k) * std::pow(rho, 10) -
                                     CylinderBeta(k) * std::pow(rho, 4)) /
                                    (k + 1);
                sum += term;
                // Stops when a term no longer matters, at 1e-7 of the sum. Testing for a zero sum
                // first avoids dividing by it.
                if (sum == 0.0 || std::fabs(term / sum) < 1e-7) break;
            }
            return K * 5.675734444177655e24 / (3.325764e8 * T * std::pow(d0, 4)) * sum;
        }
        case PoreGeometry::kSphere: {
            // At l = d0 the length L is zero, and F divides by its cube.
            if (l == 0.0 || l == d0) return 0.0;
            const double p1 = o.dAdsorbentSpherical * 4.9098e-6 / (4.0 * std::pow(d0, 6));
            const double p2 =
                o.dAdsorptiveSpherical * 1.22745e-6 / (4.0 * std::pow(o.dAdsorptiveDiameter, 6));
            const double L = l - d0, u = L / l, a = d0 / l, t1 = 1.0 - u, t2 = 1.0 + u;
            const double a6 = (1 / std::pow(t1, 3) - 1 / std::pow(t2, 3)) / 12.0 +
                              (1 / std::pow(t2, 2) - 1 / std::pow(t1, 2)) / 8.0;
            const double a12 = (1 / std::pow(t1, 9) - 1 / std::pow(t2, 9)) / 90.0 +
                               (1 / std::pow(t2, 8) - 1 / std::pow(t1, 8)) / 80.0;
            const double F = (12.5663706 * L * L * p2 + 12.5663706 * l * l * p1) *
                             3.6132847739999997e56 * l * l * l / (kGasConstant * T * L * L * L);
            return (a12 * std::pow(a, 12) - a6 * std::pow(a, 6)) * F;
        }
        // With an unknown geometry the lowest pressure in HorvathKawazoe becomes exp(0) = 1, so no
        // point is searched and the widths stay 0.
        default:
            return 0.0;
    }
}

// Resamples volume against log10 of width on 200 even steps, differentiates there with a smoothing
// filter and interpolates back to the original widths. The output is not touched on failure, so
// the caller keeps the plain differences it already had.
bool HKSmoothDerivative(const std::vector<double>& W, const std::vector<double>& V,
                        std::vector<double>& dVdW) {
    const size_t n = W.size();
    if (n < 2 || V.size() != n) return false;
    constexpr int kGrid = 200;
    constexpr double kLn10 = 2.302585092994046;
    std::vector<double> g(n);
    for (size_t k = 0; k < n; ++k) g[k] = W[k] > 0.0 ? std::log10(W[k]) : 1e-9;
    const double step = (g[n - 1] - g[0]) / (kGrid - 1);
    // A grid that does not rise has no derivative to give.
    if (!(step > 0.0) || !std::isfinite(step)) return false;
    CNumInterpolate volume(CNumInterpolate::eAkima);
    if (!volume.SetAscending(static_cast<unsigned>(n), g.data(), V.data()) ||
        volume.GetNumPoints() < 2)
        return false;
    std::vector<double> grid(kGrid), v(kGrid), derivative(kGrid);
    for (int i = 0; i < kGrid; ++i) {
        grid[i] = g[0] + step * i;
        v[i] = volume.Interpolate(grid[i]);
    }
    // Beyond either end a value is the point reflection through the end value.
    auto at = [&](int i) {
        if (i < 0) return 2.0 * v[0] - v[-i];
        if (i >= kGrid) return 2.0 * v[kGrid - 1] - v[2 * (kGrid - 1) - i];
        return v[i];
    };
    for (int i = 0; i < kGrid; ++i) {
        // A nine-point least-squares slope. The divisor is 2*(16 + 9 + 4 + 1) = 60, so values
        // rising by 1 per step give exactly 1.
        const double d = (4.0 * (at(i + 4) - at(i - 4)) + 3.0 * (at(i + 3) - at(i - 3)) +
                          2.0 * (at(i + 2) - at(i - 2)) + (at(i + 1) - at(i - 1))) /
                         60.0;
        // dV/dlog10 W per grid step, to dV/dW.
        derivative[i] = d / (step * kLn10 * std::pow(10.0, grid[i]));
    }
    CNumInterpolate smooth(CNumInterpolate::eAkima);
    if (!smooth.SetAscending(kGrid, grid.data(), derivative.data())) return false;
    dVdW.resize(n);
    for (size_t k = 0; k < n; ++k) dVdW[k] = smooth.Interpolate(g[k]);
    return true;
}

// Selects rising adsorption points, finds a width for each by search, then derives volumes,
// derivative, maximum and median. The vectors all run parallel to auIndex; a point that gets no
// width keeps zeros in its place.
SHKResult HorvathKawazoe(const std::vector<SMeasuredPoint>& points, double m, double T,
                         const SHKOptions& o) {
    SHKResult r;
    if (m <= 0.0 || T <= 0.0) return r;
    const double d = o.dAdsorptiveDiameter + o.dAdsorbentDiameter;
    const double smallest = 1.001 * d;
    // The filling pressure at the smallest width allowed. A point below it has no width the search
    // could reach.
    const double xmin = std::exp(HKFillingFunction(o, smallest, T));
    auto rel = [&](unsigned i) { return points[i].dPressureMmHg / points[i].dPoMmHg; };
    // Selection: the rising points inside the range.
    constexpr double kTol = 9e-10;
    double xlast = 0.0;
    for (unsigned i = 0; i < points.size(); ++i) {
        if (points[i].dPoMmHg <= 0.0 || points[i].fDesorption) continue;
        const double x = rel(i);
        const bool above = x > o.dRangeFrom + kTol || std::fabs(x - o.dRangeFrom) < kTol;
        const bool below = x < o.dRangeTo + kTol || std::fabs(x - o.dRangeTo) < kTol;
        if (!above || !below) continue;
        // The first in-range point that does not rise ends the selection: 0.01, 0.05, 0.04, 0.1
        // keeps the first two and never reaches 0.1. Points outside the range are skipped without
        // ending it.
        if (x - xlast < kTol) break;
        r.auIndex.push_back(i);
        xlast = x;
    }
    const size_t n = r.auIndex.size();
    if (n == 0) return r;
    double qm = 1.0;
    // The order of the tests matters: qm is meaningful just when the monolayer fit succeeded.
    const bool corrected =
        o.fChengYang && ChengYangMonolayer(points, r.auIndex, m, qm) && qm != 0.0;
    std::vector<double>& W = r.adWidth;
    std::vector<double>& V = r.adVolume;
    std::vector<double>& dV = r.adDerivative;
    W.assign(n, 0.0);
    V.assign(n, 0.0);
    dV.assign(n, 0.0);
    for (size_t k = 0; k < n; ++k) {
        const unsigned ik = r.auIndex[k];
        const double x = rel(ik);
        if (x < xmin || x > 0.9999998807907104) continue;
        // Widths normally grow with pressure, so the previous width is a close starting point.
        const double w0 = k > 0 && W[k - 1] != 0.0 ? W[k - 1] : 1.5 * d;
        double c = 0.0;
        if (corrected) {
            const double theta = points[ik].dQuantityCm3Stp / (qm * m);
            if (!(theta < 0.9999 && theta != 0.0)) {
                // The fractional filling has reached the monolayer: the rest repeat the last width.
                const double last = k > 0 ? W[k - 1] : 0.0;
                for (size_t j = k; j < n; ++j) W[j] = last;
                r.fConsistent = false;
                break;
            }
            // The Cheng-Yang term for the filled fraction theta. At 0.5 it is 1 - 0.693/0.5 =
            // -0.386, which raises the calculated pressure by a factor of about 1.47. The checks
            // above keep theta from 0 and 1, where the expression breaks down.
            c = 1.0 - std::log(1.0 / (1.0 - theta)) / theta;
        }
        auto target = [&](double w) { return std::exp(HKFillingFunction(o, w, T) - c); };
        // Steps out by a tenth of the start width, then reverses with a tenth of the step each
        // time the target pressure is passed: from 10 angstrom the steps are 1, -0.1, 0.01. xc
        // starts at 0 so that the first step widens.
        double h = 0.1 * w0, w = w0, xc = 0.0;
        const double tau = 1e-5 * w0;
        while (true) {
            if (xc < x && h < 0) h = -0.1 * h;
            if (xc > x && h > 0) h = -0.1 * h;
            if (std::fabs(h) < tau) break;
            if (w + h >= smallest) {
                w += h;
            } else {
                // A step below the smallest width is replaced by that width plus a tenth of the
                // step, which keeps the filling function off its singular sizes.
                h = 0.1 * std::fabs(h);
                w = smallest;
                if (h < tau) break;
                w += h;
            }
            xc = target(w);
            // A match within 0.1 percent of the measured pressure is enough.
            if (std::fabs(xc / x - 1.0) <= 0.001) break;
        }
        W[k] = w;
        // A narrower pore at a higher pressure contradicts the model; the width is kept and the
        // result merely flagged.
        if (k > 0 && W[k] < W[k - 1]) r.fConsistent = false;
    }
    constexpr double kEps = 2.220446049250313e-12;
    for (size_t k = 0; k < n; ++k) {
        if (W[k] == 0.0) continue;
        // The search works with the distance between atom centres; removing the adsorbent diameter
        // leaves the open width. This must wait until the search is over, because each search
        // starts from the previous unreduced width.
        W[k] -= o.dAdsorbentDiameter;
        V[k] = o.dDensityConversion * points[r.auIndex[k]].dQuantityCm3Stp / m;
        if (k == 0) {
            dV[k] = std::fabs(W[0]) < kEps ? 0.0 : V[0] / W[0];
        } else {
            // If the point before got no width, its W and V are both 0 and the slope is taken from
            // the origin, as for the first point.
            dV[k] = std::fabs(W[k] - W[k - 1]) < kEps ? 0.0 : (V[k] - V[k - 1]) / (W[k] - W[k - 1]);
        }
    }
    if (o.fSmooth) r.fSmoothed = HKSmoothDerivative(W, V, dV);
    for (size_t k = 0; k < n; ++k)
        if (V[k] > r.dMaximumVolume) {
            r.dMaximumVolume = V[k];
            r.dMaximumVolumeRelativePressure = rel(r.auIndex[k]);
        }
    // The median is the width at half of the last point's volume.
    const double half = V[n - 1] / 2.0;
    if (V[0] >= half) {
        r.dMedianWidth = W[0];
    } else {
        for (size_t k = 1; k < n; ++k) {
            if (V[k] < half) continue;
            const size_t j = k - 1;
            // Interpolates on logarithms, so zero or negative volumes, zero widths and equal
            // volumes are ruled out. Example: 10 at 8 angstrom and 40 at 16, with half = 20, lie
            // midway in the logarithm and give 11.3 angstrom.
            if (V[j] > 0 && V[k] > 0 && W[j] != 0 && W[k] != 0 && V[j] != V[k])
                r.dMedianWidth = std::exp(std::log(W[j]) + (std::log(W[k]) - std::log(W[j])) *
                                                               (std::log(half) - std::log(V[j])) /
                                                               (std::log(V[k]) - std::log(V[j])));
            break;
        }
    }
    r.fValid = true;
    return r;
}

namespace {
// Works on its own copy of the value, so the stored results never carry limits.
template <class TValue>
TValue InRange(TValue value, const SResultRange& range) {
    value.SetMinimum(range.dMinimum);
    value.SetMaximum(range.dMaximum);
    return value;
}
}  // namespace

// Neither this accessor nor those below look at fValid, so a caller has to test it to tell a
// missing result from a real number.
DSurfaceArea SAnalysisResults::SinglePointSurfaceArea() const {
    return InRange(DSurfaceArea(sBetSingle.dAreaM2PerG), sRanges.sBetSingle);
}
DSurfaceArea SAnalysisResults::BetSurfaceArea() const {
    return InRange(DSurfaceArea(sBet.dAreaM2PerG), sRanges.sBet);
}
DSurfaceArea SAnalysisResults::LangmuirSurfaceArea() const {
    return InRange(DSurfaceArea(sLangmuir.dAreaM2PerG), sRanges.sLangmuir);
}
DSurfaceArea SAnalysisResults::ExternalSurfaceArea() const {
    return InRange(DSurfaceArea(sTMethod.dExternalAreaM2PerG), sRanges.sTExternalArea);
}
DSurfaceArea SAnalysisResults::MicroporeArea() const {
    return InRange(DSurfaceArea(sTMethod.dMicroporeAreaM2PerG), sRanges.sTMicroporeArea);
}
DSpecificVolume SAnalysisResults::MicroporeVolume() const {
    return InRange(DSpecificVolume(sTMethod.dMicroporeVolumeCm3PerG), sRanges.sTMicroporeVolume);
}
// A type other than adsorption is answered with the desorption result.
DPoreVolume SAnalysisResults::PoreVolume(EIsothermType type) const {
    return type == eAdsorptionIsotherm
               ? InRange(DPoreVolume(sAdsorptionVolume.dVolumeCm3PerG), sRanges.sAdsorptionVolume)
               : InRange(DPoreVolume(sDesorptionVolume.dVolumeCm3PerG), sRanges.sDesorptionVolume);
}
DRelativePressure SAnalysisResults::PoreVolumeRelativePressure(EIsothermType type) const {
    const SPoreVolumeResult& r =
        type == eAdsorptionIsotherm ? sAdsorptionVolume : sDesorptionVolume;
    // Uses fixed bounds in place of an entry in sRanges, as the pressure merely tells where the
    // volume was read.
    return DRelativePressure(r.dRelativePressure, 0.0001, 1.0);
}
DSpecificVolume SAnalysisResults::BJHPoreVolume(EIsothermType type) const {
    return type == eAdsorptionIsotherm
               ? InRange(DSpecificVolume(sBJHAdsorption.CumulativeVolume()), sRanges.sBJHAdsorption)
               : InRange(DSpecificVolume(sBJHDesorption.CumulativeVolume()),
                         sRanges.sBJHDesorption);
}
DSpecificVolume SAnalysisResults::HKMaximumVolume() const {
    return InRange(DSpecificVolume(sHK.dMaximumVolume), sRanges.sHKVolume);
}
DRelativePressure SAnalysisResults::HKMaximumVolumeRelativePressure() const {
    return DRelativePressure(sHK.dMaximumVolumeRelativePressure, 0.0001, 1.0);
}
DPoreWidth SAnalysisResults::HKMedianWidth() const {
    return InRange(DPoreWidth(sHK.dMedianWidth), sRanges.sHKWidth);
}
