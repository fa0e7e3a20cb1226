/*
 * Turns a relative pressure into a layer thickness by one of five equations or by a table, and
 * fits adsorbed quantities against that thickness. The type number picks the row of the defaults
 * as well as the equation. The table vectors are public but the curve through them is private, so
 * code that changes the vectors directly must call UpdateInterpolation before it asks for a
 * thickness. CTPlotCalc does all its work in the constructor; its status tells where it stopped.
 */
#include "desktop/calc/thickness_function.h"

#include <cmath>

#include "desktop/calc/line_fit_core.h"
#include "desktop/calc/param_xml.h"

namespace qvx {

namespace {
// The least pressure that reaches a logarithm, whose decimal logarithm is -10. Three equations
// return 0 below it, while Broekhoff-de Boer raises the pressure to it.
constexpr double kMinPressure = 1e-10;
// Slack at both ends of the table for rounding: with a first pressure of 0.1, 0.09999995 is still
// accepted and 0.0999998 gives -1.
constexpr double kTableTolerance = 1e-7;

struct SDefaults {
    double p0, p1, p2;
    const char* name;
    const char* xmlId;
};
// Indexed by the type number, so the rows must keep the order of EType. The reference row serves
// for its names; its zeros are not copied to the parameters.
const SDefaults kDefaults[] = {
    {-5.0, 3.54, 0.333, "Halsey", "hal"},
    {13.99, 0.034, 0.5, "Harkins-Jura", "hj"},
    {0.88, 6.45, 2.98, "carbon-black-stsa", "cbs"},
    {-16.11, 0.1682, -0.1137, "broekhoff-de-boer", "bdb"},
    {0, 0, 0, "Reference", "ref"},
    {60.65, 0.03071, 0.3968, "Kruk-Jaroniec-Sayari", "kjs"},
};
}  // namespace

CThicknessFunction::CThicknessFunction(int type) : m_type(type) {
    SetDefaults();
}

CThicknessFunction::CThicknessFunction(const CThicknessFunction& other) {
    *this = other;
}

CThicknessFunction& CThicknessFunction::operator=(const CThicknessFunction& other) {
    if (this == &other) return *this;
    m_type = other.m_type;
    m_param0 = other.m_param0;
    m_param1 = other.m_param1;
    m_param2 = other.m_param2;
    m_referencePressures = other.m_referencePressures;
    m_referenceThicknesses = other.m_referenceThicknesses;
    // The curve is rebuilt from the copied vectors, so it agrees with them even if the other
    // object's vectors were changed without an update.
    m_interpolation = CNumInterpolate(CNumInterpolate::eAkima);
    UpdateInterpolation();
    return *this;
}

std::string CThicknessFunction::GetTypeName(int type) {
    return type >= 0 && type <= 5 ? kDefaults[type].name : "";
}

std::string CThicknessFunction::GetTypeXmlId(int type) {
    return type >= 0 && type <= 5 ? kDefaults[type].xmlId : "";
}

void CThicknessFunction::WriteXml(pugi::xml_node parent) const {
    pugi::xml_node curve = parent.append_child("thicknessCurve");
    curve.append_child("type").text().set(GetTypeName(m_type).c_str());
    if (m_type == eReference) {
        const size_t n = std::min(m_referencePressures.size(), m_referenceThicknesses.size());
        for (size_t i = 0; i < n; ++i) {
            pugi::xml_node point = curve.append_child("point");
            AppendNumberElement(point, "relativePressure", m_referencePressures[i]);
            AppendNumberElement(point, "thickness", m_referenceThicknesses[i]);
        }
        return;
    }
    AppendFloatElement(curve, "param0", m_param0);
    AppendFloatElement(curve, "param1", m_param1);
    AppendFloatElement(curve, "param2", m_param2);
}

// A type outside the six still writes the whole list, with no item selected.
void CThicknessFunction::WriteThicknessEquationXml(pugi::xml_node parent, int type) {
    pugi::xml_node list = AppendSelectList(parent, "thicknessEquation");
    // The order of the list as the option pages show it.
    for (int t :
         {eReference, eKrukJaroniecSayari, eHalsey, eHarkinsJura, eBroekhoffDeBoer, eCarbonBlack})
        AppendSelectItem(list, kDefaults[t].xmlId, kDefaults[t].name, t == type);
}

void CThicknessFunction::SetDefaults() {
    // A reference curve keeps its table; its curve is just built again.
    if (m_type == eReference) {
        UpdateInterpolation();
        return;
    }
    if (m_type < 0 || m_type > 5) return;
    m_param0 = kDefaults[m_type].p0;
    m_param1 = kDefaults[m_type].p1;
    m_param2 = kDefaults[m_type].p2;
}

void CThicknessFunction::SetTable(const std::vector<double>& relativePressures,
                                  const std::vector<double>& thicknessesAngstrom) {
    m_referencePressures = relativePressures;
    m_referenceThicknesses = thicknessesAngstrom;
    UpdateInterpolation();
}

void CThicknessFunction::UpdateInterpolation() {
    const size_t n = std::min(m_referencePressures.size(), m_referenceThicknesses.size());
    // A curve needs two pairs. With fewer it is emptied, and a point count of zero is what
    // IsUsable and GetThickness take as no table.
    if (n > 1)
        m_interpolation.Set(static_cast<unsigned>(n), m_referencePressures.data(),
                            m_referenceThicknesses.data());
    else
        m_interpolation.Set(0u, nullptr, nullptr);
}

bool CThicknessFunction::IsUsable() const {
    if (m_type < 0 || m_type > 5) return false;
    if (m_type == eReference) return m_interpolation.GetNumPoints() > 0;
    return true;
}

// Solves log10(x) = param0 / t^2 + param1 * exp(param2 * t) for t by Newton's method. Multiplying
// by t^2 gives the f below, which has no division by t. With the default constants, x = 0.5 gives
// c = -0.301 and a root near 6.5.
double CThicknessFunction::BroekhoffDeBoer(double x) const {
    const double c = std::log10(std::max(x, kMinPressure));
    if (m_param0 > 0) return -1;  // f(0) = -param0 must not be negative
    auto newton = [&](double t, double& root) {
        for (int updates = 0;;) {
            if (std::fabs(t) > 1e6) return false;
            const double e = std::exp(m_param2 * t);
            const double f = (c - m_param1 * e) * t * t - m_param0;
            if (std::fabs(f) < 1e-6) {
                root = t;
                return true;
            }
            const double fp = 2 * t * c - m_param1 * t * e * (m_param2 * t + 2);
            if (fp == 0) return false;
            t -= f / fp;
            // The limit also ends a run whose t has become NaN, because the comparisons above are
            // all false for it.
            if (++updates >= 10000) return false;
        }
    };
    double root = 0;
    // The far start is tried only when the near one finds no root.
    if (newton(5.0, root) || newton(1000.0, root)) return root;
    return -1;
}

double CThicknessFunction::GetThickness(double x) const {
    switch (m_type) {
        case eHalsey:
            if (x < kMinPressure) return 0;
            // Below saturation the logarithm is negative, so param0 must be negative too for the
            // power to have a positive base: at x = 0.5 the defaults give -5 / -0.693 = 7.21 and a
            // thickness of about 6.8.
            return m_param1 * std::pow(m_param0 / std::log(x), m_param2);
        case eHarkinsJura:
        case eKrukJaroniecSayari:
            if (x < kMinPressure) return 0;
            return std::pow(m_param0 / (m_param1 - std::log10(x)), m_param2);
        case eCarbonBlack:
            // No logarithm is taken, so this equation needs no lower bound; at x = 0 the defaults
            // give 2.98.
            return m_param0 * x * x + m_param1 * x + m_param2;
        case eBroekhoffDeBoer:
            return BroekhoffDeBoer(x);
        case eReference: {
            const unsigned n = m_interpolation.GetNumPoints();
            if (n == 0) return -1;
            const auto& xs = m_interpolation.GetX();
            if (x < xs[0] - kTableTolerance || x > xs[n - 1] + kTableTolerance) return -1;
            return m_interpolation.Interpolate(x);
        }
        default:
            return 0;
    }
}

CTPlotCalc::CTPlotCalc(const STPlotInput& in)
    : m_low(in.thicknessLowAngstrom),
      m_high(in.thicknessHighAngstrom),
      m_densityConversion(in.densityConversion),
      m_areaDivisor(in.areaDivisor),
      m_referenceArea(in.referenceAreaM2PerG),
      m_x(in.x),
      m_y(in.y) {
    m_status = eNotComputed;
    if (!in.thickness || !in.thickness->IsUsable()) {
        m_status = eNoThicknessCurve;
        return;
    }
    const size_t n = std::min(m_x.size(), m_y.size());
    if (n < 2) {
        m_status = eTooFewPoints;
        return;
    }
    // Thicknesses are kept for each pressure, even one without a quantity, so m_thickness stays
    // parallel to m_x. The fit uses the first n.
    m_thickness.resize(m_x.size());
    for (size_t i = 0; i < m_x.size(); ++i) m_thickness[i] = in.thickness->GetThickness(m_x[i]);
    std::vector<double> ts, qs;
    for (size_t i = 0; i < n; ++i) {
        // Both limits belong to the range. With a low limit of zero or more, the -1 of a pressure
        // without a thickness drops out here too.
        if (m_thickness[i] >= m_low && m_thickness[i] <= m_high && m_y[i] >= 0) {
            ts.push_back(m_thickness[i]);
            qs.push_back(m_y[i]);
        }
    }
    if (ts.size() < 2) {
        m_status = eTooFewPointsInRange;
        return;
    }
    const SLineFitResult fit = FitStraightLine(ts.data(), qs.data(), ts.size());
    if (!fit.ok) {
        m_status = eNoLine;
        return;
    }
    m_slope = fit.slope;
    m_slopeError = std::sqrt(fit.varSlope);
    m_intercept = fit.intercept;
    m_interceptError = std::sqrt(fit.varIntercept);
    m_correlation = fit.correlation;
    // Angstrom to m and cm3 to m3: the slope in cm3 liquid per g per angstrom becomes m2/g.
    const double toArea = 1e10 / (m_areaDivisor * 1e6);
    // With a zero divisor the areas stay 0 and the infinite factor is not used. With a divisor of
    // 1 the factor is 10000, so a slope of 10 at a conversion of 0.0015468 gives 154.68 m2/g.
    if (m_areaDivisor != 0) {
        m_externalAreaM2PerG = m_densityConversion * m_slope * toArea;
        m_externalAreaError = m_densityConversion * m_slopeError * toArea;
    }
    m_microporeAreaM2PerG = m_referenceArea - m_externalAreaM2PerG;
    m_microporeVolumeCm3PerG = m_densityConversion * m_intercept;
    m_microporeVolumeError = m_densityConversion * m_interceptError;
    // Without a reference area the fit, external area and micropore volume still hold; the status
    // marks that the micropore area, a difference from the reference, does not.
    m_status = m_referenceArea <= 0 ? eNoReferenceArea : eComputed;
}

}  // namespace qvx
