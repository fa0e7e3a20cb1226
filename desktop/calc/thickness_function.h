// Statistical thickness t (angstrom) of the adsorbed layer at a relative pressure: one of the
// published thickness equations, or an Akima curve through a reference table.
#pragma once

#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "linklib/numintrp.h"

namespace qvx {

class CThicknessFunction {
public:
    enum EType {
        eHalsey = 0,
        eHarkinsJura = 1,
        eCarbonBlack = 2,
        eBroekhoffDeBoer = 3,
        eReference = 4,
        eKrukJaroniecSayari = 5,
    };

    explicit CThicknessFunction(int type = eHalsey);
    CThicknessFunction(const CThicknessFunction& other);
    CThicknessFunction& operator=(const CThicknessFunction& other);

    void SetDefaults();
    void SetTable(const std::vector<double>& relativePressures,
                  const std::vector<double>& thicknessesAngstrom);
    void UpdateInterpolation();
    // t in angstrom at relative pressure x; -1 where the curve has no value (reference table
    // outside its range, Broekhoff-de Boer without a root).
    double GetThickness(double x) const;
    bool IsUsable() const;
    static std::string GetTypeName(int type);
    static std::string GetTypeXmlId(int type);

    // <thicknessCurve>: the type name, then the table points (reference type) or the three
    // constants as float elements.
    void WriteXml(pugi::xml_node parent) const;
    // The select list "thicknessEquation" with the six types, the given one selected.
    static void WriteThicknessEquationXml(pugi::xml_node parent, int type);

    int m_type = eHalsey;
    double m_param0 = 0, m_param1 = 0, m_param2 = 0;
    std::vector<double> m_referencePressures;
    std::vector<double> m_referenceThicknesses;

private:
    double BroekhoffDeBoer(double x) const;
    CNumInterpolate m_interpolation{CNumInterpolate::eAkima};
};

// The t-plot: quantity adsorbed against thickness over a thickness range, fitted by a straight
// line; the slope gives the external surface area and the intercept the micropore volume.
struct STPlotInput {
    std::vector<double> x;                 // relative pressure
    std::vector<double> y;                 // quantity adsorbed, cm3/g STP
    double densityConversion = 0.0015468;  // liquid volume per gas volume at STP
    const CThicknessFunction* thickness = nullptr;
    double thicknessLowAngstrom = 0;
    double thicknessHighAngstrom = 0;
    double referenceAreaM2PerG = 0;
    double areaDivisor = 1;  // F
};

class CTPlotCalc {
public:
    enum EStatus {
        eComputed = 0,
        eNoReferenceArea = 1,
        eNotComputed = 2,
        eTooFewPoints = 3,
        eTooFewPointsInRange = 4,
        eNoThicknessCurve = 5,
        // The points in the range all have one thickness, so no line can be fitted.
        eNoLine = 6,
    };

    CTPlotCalc() = default;
    explicit CTPlotCalc(const STPlotInput& input);

    double m_slope = 0;  // cm3/g STP per angstrom
    double m_slopeError = 0;
    double m_intercept = 0;  // cm3/g STP
    double m_interceptError = 0;
    double m_correlation = 0;
    double m_microporeVolumeCm3PerG = 0;
    double m_microporeVolumeError = 0;
    double m_microporeAreaM2PerG = 0;
    double m_externalAreaM2PerG = 0;
    double m_externalAreaError = 0;

    double m_low = 0, m_high = 0, m_densityConversion = 0, m_areaDivisor = 0, m_referenceArea = 0;
    std::vector<double> m_x, m_y, m_thickness;
    int m_status = eNotComputed;
};

}  // namespace qvx
