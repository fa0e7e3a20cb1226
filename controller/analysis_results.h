// The reductions of a data set that the module reports itself at the end of an analysis: surface
// areas by multi-point BET, single-point BET and Langmuir, and the total pore volume of each
// branch. Plain numbers in, a result with its validity out.
#pragma once

#include <vector>

struct SIsothermPoint {
    double dRelativePressure = 0.0;  // P/Po
    double dPressureMmHg = 0.0;
    double dQuantityCm3StpPerG = 0.0;
};

struct SAreaResult {
    bool fValid = false;
    double dAreaM2PerG = 0.0;
    // The line fit behind a multi-point result (BET: y = 1/(q(Po/P - 1)) against P/Po; Langmuir:
    // P/q against P), its correlation coefficient, the monolayer quantity (cm3 STP/g) and the
    // constant of the model (BET c, Langmuir b). Single-point BET keeps only the area.
    double dSlope = 0.0;
    double dIntercept = 0.0;
    double dCorrelation = 0.0;
    double dMonolayerCm3PerG = 0.0;
    double dConstant = 0.0;
    // A BET fit whose C is negative (a negative intercept) describes no monolayer: its area is
    // kept and shown, but always marked as no surface area.
    bool NegativeBetConstant() const { return fValid && dConstant < 0.0; }
};
// What the printed report says under such a fit.
inline constexpr const char* kNegativeBetConstantNote =
    "C is negative: the BET method does not apply to these points.";

// Square metres covered per cm3 STP of monolayer and per nm2 of molecular cross-section.
inline constexpr double kAreaPerMonolayerCm3Nm2 = 6.02214076e23 / 22414.0 * 1e-18;

// Multi-point BET over the given points (at least two, inside 0 < P/Po < 1).
SAreaResult BetMultiPointArea(const std::vector<SIsothermPoint>& points, double molecularAreaNm2);
// Single-point BET from the point of highest relative pressure among the given points.
SAreaResult BetSinglePointArea(const std::vector<SIsothermPoint>& points, double molecularAreaNm2);
// Langmuir: P/V against P is a straight line of slope 1/Vm (at least two points).
SAreaResult LangmuirArea(const std::vector<SIsothermPoint>& points, double molecularAreaNm2);

struct SMeasuredPoint;
struct SPoreVolumeResult {
    bool fValid = false;
    double dVolumeCm3PerG = 0.0;        // liquid volume
    double dRelativePressure = 0.0001;  // P/Po of the point it was taken at
};
// The liquid volume of the gas held on one branch at the point nearest saturation: from the
// point of highest pressure (the earlier of equals), the turning point of the isotherm, the
// first point below its own Po going back towards the first point (adsorption) or on towards
// the last one (desorption, which starts after the turning point). Quantities are cm3 STP of the
// whole sample; no such point, or no mass, gives no result.
SPoreVolumeResult TotalPoreVolume(const std::vector<SMeasuredPoint>& points, bool desorption,
                                  double massG, double densityConversion);

// ---- Thickness curves and the t-method ----

// The thickness curves (choice values of the thickness-curve option).
namespace ThicknessCurve {
inline constexpr int kHarkinsJura = 1900;
inline constexpr int kHalsey = 1901;
inline constexpr int kMageeStsa = 1902;
}  // namespace ThicknessCurve

// The statistical thickness (angstrom) of the adsorbed layer at a relative pressure by a curve
// and its three parameters; 0 where the curve gives none.
double AdsorbedLayerThickness(double relativePressure, int curve, const double parameters[3]);

struct STMethodOptions {
    int eCurve = ThicknessCurve::kHarkinsJura;
    double adParameter[3] = {13.99, 0.034, 0.5};
    double dMinimumThickness = 3.5;  // angstrom
    double dMaximumThickness = 5.0;
    double dAreaCorrection = 1.0;
    double dDensityConversion = 0.0015468;  // cm3 liquid per cm3 STP
};

struct STMethodResult {
    bool fValid = false;
    double dSlope = 0.0;      // cm3 STP/g per angstrom
    double dIntercept = 0.0;  // cm3 STP/g
    double dCorrelation = 0.0;
    double dExternalAreaM2PerG = 0.0;
    double dMicroporeVolumeCm3PerG = 0.0;
    double dMicroporeAreaM2PerG = 0.0;
};

// The t-plot over the t-method points in index order (at most the first 50 inside the thickness
// window are fitted); the micropore area is what the reference area leaves over the external one.
STMethodResult TMethod(const std::vector<SIsothermPoint>& points, double referenceAreaM2PerG,
                       const STMethodOptions& options);

// The reference area of the t-method when no surface-area method gave one: the single-point
// formula at the point nearest 0.3 Po. `points` are all points in index order (their own Po each
// is P over the relative pressure); `lastPoMmHg` is the Po of the last point.
double NearestPointReferenceArea(const std::vector<SIsothermPoint>& points, double lastPoMmHg,
                                 double molecularAreaNm2);

// ---- BJH pore distribution ----

// One point of the data set as it was measured: pressure, its own Po, uptake of the whole sample.
struct SMeasuredPoint {
    double dPressureMmHg = 0.0;
    double dPoMmHg = 0.0;
    double dQuantityCm3Stp = 0.0;
    bool fDesorption = false;  // as measured; only Horvath-Kawazoe reads it
};

struct SBJHOptions {
    int eCurve = ThicknessCurve::kHalsey;
    double adParameter[3] = {3.54, 5.0, 0.333};
    double dMinimumDiameter = 17.0;  // angstrom
    double dMaximumDiameter = 3000.0;
    double dDensityConversion = 0.0015468;
};

struct SBJHResult {
    bool fValid = false;
    int iGroups = 0;
    int iFirst = 0, iEnd = 0;  // the groups reported, [first, end)
    std::vector<double> adLength, adBoundary, adDiameter;
    std::vector<double> adArea, adVolume, adCumulativeArea, adCumulativeVolume;  // reported only
    std::vector<unsigned> auPoints;  // the data set's points the branch was taken from
    // The cumulative pore volume over the reported groups (cm3/g), 0 with none.
    double CumulativeVolume() const {
        return adCumulativeVolume.empty() ? 0.0 : adCumulativeVolume.back();
    }
};

// The branch's points from the top of the branch down (at most 200): Q in cm3 STP and x = P/Po.
// `used`, when given, receives the index of each point taken.
void BJHBranchPoints(const std::vector<SMeasuredPoint>& points, bool desorption,
                     std::vector<double>& quantities, std::vector<double>& relativePressures,
                     std::vector<unsigned>* used = nullptr);
// Barrett-Joyner-Halenda for cylindrical pores on one branch of the data set.
SBJHResult BJH(const std::vector<SMeasuredPoint>& points, bool desorption, double massG,
               const SBJHOptions& options);

// ---- Horvath-Kawazoe micropore distribution ----

namespace PoreGeometry {
inline constexpr int kSlit = 2000;
inline constexpr int kCylinder = 2001;
inline constexpr int kSphere = 2002;
}  // namespace PoreGeometry

struct SHKOptions {
    int eGeometry = PoreGeometry::kSlit;
    double dInteraction = 3.49e-43;  // erg cm4
    double dRangeFrom = 0.0, dRangeTo = 0.18;
    bool fChengYang = false;
    double dAdsorptiveDiameter = 3.0;  // angstrom
    double dAdsorbentDiameter = 3.04;
    double dMeanZeroDiameter = 2.5915;
    double dAdsorptiveSpherical = 4.25146e-38;
    double dAdsorbentSpherical = 6.05156e-38;
    double dDensityConversion = 0.0015468;
    bool fSmooth = false;  // "Smooth diff.?"
};

struct SHKResult {
    bool fValid = false;
    bool fConsistent = true;
    bool fSmoothed = false;       // the derivatives are the smoothed ones
    double dMedianWidth = 0.0;    // angstrom
    double dMaximumVolume = 0.0;  // cm3/g
    double dMaximumVolumeRelativePressure = 0.0;
    std::vector<double> adWidth, adVolume, adDerivative;
    std::vector<unsigned> auIndex;
};

// ln(P/Po) at which pores of the given width (angstrom) fill, at the bath temperature (K).
double HKFillingFunction(const SHKOptions& options, double width, double temperatureK);
// The distribution over the adsorption points inside the H-K range (desorption points never
// take part); invalid without any point selected. The derivative is the plain difference
// quotient, smoothed with HKSmoothDerivative when the options ask for it.
SHKResult HorvathKawazoe(const std::vector<SMeasuredPoint>& points, double massG,
                         double temperatureK, const SHKOptions& options);

// Replaces the derivatives dV/dW by those of a smooth curve through the cumulative volumes V
// against log10 W: an Akima curve through the points, differentiated on a grid of 200 equal
// steps of log10 W by a nine-point difference, and read back at each point by a second Akima
// curve. A width of 0 (a point left unsolved) stands at log10 W = 1e-9. False, with the
// derivatives as they were, when the widths do not span a rising grid (fewer than two points,
// or the last log10 W not above the first).
bool HKSmoothDerivative(const std::vector<double>& W, const std::vector<double>& V,
                        std::vector<double>& dVdW);

// The limits a report judges a result by: inside them (both included) the result passes.
struct SResultRange {
    double dMinimum = 0.0;
    double dMaximum = 9999.9999;
    bool Contains(double value) const { return dMinimum <= value && value <= dMaximum; }
};

// The isotherm branch a per-branch result belongs to (any other value acts as desorption).
enum EIsothermType : int { eAdsorptionIsotherm = 0, eDesorptionIsotherm = 1 };

class DSurfaceArea;
class DSpecificVolume;
class DPoreVolume;
class DRelativePressure;
class DPoreWidth;

// Every result the module calculates from a data set, each with its validity.
struct SAnalysisResults {
    SAreaResult sBet, sLangmuir, sBetSingle;
    SPoreVolumeResult sAdsorptionVolume, sDesorptionVolume;
    STMethodResult sTMethod;
    SBJHResult sBJHAdsorption, sBJHDesorption;
    SHKResult sHK;
    // The pass/fail ranges of the results that have one, as the report options gave them when
    // the results were calculated; until then each value's own range (m2/g, cm3/g, angstrom).
    struct SRanges {
        SResultRange sBetSingle, sBet, sLangmuir;
        SResultRange sTExternalArea, sTMicroporeArea;
        SResultRange sTMicroporeVolume{0.0, 999.999999};
        SResultRange sAdsorptionVolume, sDesorptionVolume;
        SResultRange sBJHAdsorption{0.0, 999.999999}, sBJHDesorption{0.0, 999.999999};
        SResultRange sHKVolume{0.0, 999.999999};
        SResultRange sHKWidth{0.0, 99999.999};
    } sRanges;

    // The results as they are shown and judged: each in its kind of quantity (unit, width and
    // decimals following the unit settings), its range the pass/fail range above, so that a
    // value outside its range is the one a report marks as failed.
    DSurfaceArea SinglePointSurfaceArea() const;
    DSurfaceArea BetSurfaceArea() const;
    DSurfaceArea LangmuirSurfaceArea() const;
    DSurfaceArea ExternalSurfaceArea() const;
    DSurfaceArea MicroporeArea() const;
    DSpecificVolume MicroporeVolume() const;
    DPoreVolume PoreVolume(EIsothermType type) const;
    // The relative pressure the branch's total pore volume was taken at.
    DRelativePressure PoreVolumeRelativePressure(EIsothermType type) const;
    DSpecificVolume BJHPoreVolume(EIsothermType type) const;
    DSpecificVolume HKMaximumVolume() const;
    DRelativePressure HKMaximumVolumeRelativePressure() const;
    DPoreWidth HKMedianWidth() const;
};
