// Dubinin-Radushkevich and Dubinin-Astakhov micropore analysis of one data set: log V against
// log^2(Po/P) (DR) and log^n(Po/P) with n given or optimised (DA), with the DA pore-width
// distribution. The Dubinin report type prepares the inputs and calls these operations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvx {

struct SDubininInput {
    bool hasTwoPoints = false;
    double densityConversion = 0.0015468;  // D
    double crossSectionNm2 = 0.162;
    double temperatureK = 77.35;
    double beta = 1;  // affinity coefficient
    double drLow = 0, drHigh = 1, daLow = 0, daHigh = 1;
    std::vector<double> x1, y1;  // point table 1: relative pressure, quantity (cm3/g STP)
    std::vector<double> y3;      // point table 3's quantities (the DR fit uses them)
};

struct SDubininResult {
    explicit SDubininResult(size_t points = 0);
    // DA per point
    std::vector<double> daWidth, daDistribution, daX;
    std::vector<uint16_t> daUsed;
    size_t daFitCount = 0;
    // Points in the DA range left out of the fit because their pressure or quantity is not
    // positive (no logarithm); they are flagged unused and reported in the messages.
    size_t daLeftOut = 0;
    double daEnergyKJPerMol = 0, daSlope = 0, daSlopeError = 0, daIntercept = 0,
           daInterceptError = 0, daCorrelation = 0, daV0 = 0, daW0 = 0, daW0Error = 0,
           daTwiceMode = 0, daMaximum = 0, daMeanWidth = 0, daSurfaceArea = 0, daExponent = 0;
    // DR per point
    std::vector<double> drX;
    std::vector<uint16_t> drUsed;
    size_t drFitCount = 0;
    size_t drLeftOut = 0;  // as daLeftOut, for the DR range
    double drV0 = 0, drMicroporeVolume = 0, drMicroporeVolumeError = 0, drSurfaceArea = 0,
           drEnergyKJPerMol = 0, drSlope = 0, drSlopeError = 0, drIntercept = 0,
           drInterceptError = 0, drCorrelation = 0;
    std::vector<double> logQuantity;
    bool allocationFailed = false;
    bool valid = false;
};

// A message for the report's error list: a text identifier (0 for a literal text) and the text.
struct SDubininMessage {
    int id = 0;
    std::string text;
};

class CDubininCalc {
public:
    // Report-type settings used by the calculations.
    double m_lastExponent = 2;
    bool m_optimiseExponent = true;
    double m_fixedExponent = 2;
    bool m_wantDA = true;
    bool m_wantDR = true;

    std::vector<SDubininMessage> m_messages;

    bool CalcDataSet(const SDubininInput& input, SDubininResult& result);
    bool CalcAstakhov(const SDubininInput& input, SDubininResult& result);
    bool CalcRadushkevich(const SDubininInput& input, SDubininResult& result);

    // Gamma(1 + u) for u in [0, 1] by the 8th-degree polynomial the distribution formulas use.
    static double GammaPolynomial(double u);

private:
    void Add(int id, const std::string& text = {}) { m_messages.push_back({id, text}); }
};

}  // namespace qvx
