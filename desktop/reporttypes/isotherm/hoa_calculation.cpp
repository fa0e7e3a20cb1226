/*
 * Turns isotherms of several samples into isosteres and their heats. Calculate first checks that
 * the samples can be combined, then calls InvertIsotherm once per sample to find the pressures at
 * the listed quantities, and collects them as points under each quantity. Isosteres left with
 * fewer than two points are dropped before the rest are fitted. The heats are not stored: GetHeat
 * and GetHeatError derive them from the fit when asked, so they mean something only after
 * Calculate has run.
 */
#include "desktop/reporttypes/isotherm/hoa_calculation.h"

#include <algorithm>
#include <cmath>

#include "desktop/calc/akima.h"

double SHOAIsostere::GetHeat() const {
    // The slope is in kelvin, so a slope of -2000 gives -2000 * -0.00831441, about 16.63 kJ/mol.
    return fit.m_valid ? fit.m_slope * -CHOACalculation::kGasConstant : 0;
}

double SHOAIsostere::GetHeatError() const {
    return fit.m_valid ? fit.m_slopeError * CHOACalculation::kGasConstant : 0;
}

size_t InvertIsotherm(const std::vector<double>& x, const std::vector<double>& y,
                      const std::vector<double>& targets, std::vector<double>& results) {
    results.clear();
    const size_t n = std::min(x.size(), y.size());
    if (n < 2) return 0;
    std::vector<qvx::CAxisPoint> table;
    for (size_t k = 0; k < n; ++k) table.push_back({x[k], y[k]});
    qvx::CAkima spline;
    // Both searches below rely on quantities that rise with pressure.
    spline.Fit(table, n, 0, 0, false, false);
    auto value = [&](double p) {
        if (spline.IsValid()) return spline.Evaluate(p);
        // Straight lines between the points when no spline could be fitted.
        for (size_t k = 1; k < n; ++k)
            if (p <= x[k]) return y[k - 1] + (y[k] - y[k - 1]) * (p - x[k - 1]) / (x[k] - x[k - 1]);
        return y[n - 1];
    };
    for (double v : targets) {
        // The 0 holds the target's place, so that results[k] still belongs to targets[k];
        // Calculate later leaves out pressures that are not above 0.
        if (v < y[0]) {
            results.push_back(0);
            continue;
        }
        // Ending here instead of skipping keeps the results a prefix of the targets, which is why
        // the targets should come in ascending order.
        if (v > y[n - 1]) break;
        size_t j = 0;
        while (j < n && v > y[j]) ++j;
        if (j == 0) {
            results.push_back(x[0]);
            continue;
        }
        // The target now lies between points j-1 and j, and d starts at 1 so that the halving can
        // begin.
        double lo = x[j - 1], hi = x[j], mid = (lo + hi) / 2, d = 1.0;
        // Halves the bracket until it is 1e-9 wide or the curve is within 1e-6 of the target. With
        // straight lines through (10, 1) and (20, 3), target 2 starts at mid 15, where the curve
        // gives exactly 2, and stops there.
        while (hi - lo > 1e-9 && std::fabs(d) > 1e-6) {
            mid = (lo + hi) / 2;
            d = v - value(mid);
            if (d > 0)
                lo = mid;
            else
                hi = mid;
        }
        results.push_back(mid);
    }
    return results.size();
}

bool CHOACalculation::Calculate(const std::vector<SHOASample>& samples,
                                const std::vector<double>& quantities) {
    m_isosteres.clear();
    m_error = eNone;
    if (samples.size() < 2) {
        m_error = eTooFewSamples;
        return false;
    }
    // An isostere joins states of one gas: isotherms of different adsorptives give no heat.
    for (const SHOASample& s : samples)
        if (s.adsorptive.ToUtf8() != samples.front().adsorptive.ToUtf8()) {
            m_error = eMixedAdsorptives;
            return false;
        }
    bool twoTemperatures = false;
    for (const SHOASample& s : samples)
        if (std::fabs(s.temperatureK - samples.front().temperatureK) > 1e-6) twoTemperatures = true;
    if (!twoTemperatures) {
        m_error = eOneTemperature;
        return false;
    }
    // One isostere per quantity, in the same order, so that index m means the same quantity here,
    // in the inverted pressures and in the sample's flags.
    for (double q : quantities) {
        SHOAIsostere iso;
        iso.quantity = q;
        m_isosteres.push_back(iso);
    }
    for (const SHOASample& s : samples) {
        // Written as a negated test so that a temperature that is not a number is left out along
        // with zero and negative ones.
        if (!(s.temperatureK > 0)) continue;
        std::vector<double> p;
        const size_t done = InvertIsotherm(s.pressures, s.quantities, quantities, p);
        for (size_t m = 0; m < done; ++m)
            if (p[m] > 0 && s.Uses(m)) {
                m_isosteres[m].inverseT.push_back(1 / s.temperatureK);
                m_isosteres[m].lnP.push_back(std::log(p[m]));
            }
    }
    // Must wait until every sample has added its points, because erasing shifts the indices;
    // afterwards an isostere is identified by its quantity member, not by its position.
    std::erase_if(m_isosteres, [](const SHOAIsostere& i) { return i.inverseT.size() < 2; });
    for (SHOAIsostere& i : m_isosteres) i.fit.FitPoints(i.inverseT, i.lnP);
    if (m_isosteres.empty()) {
        m_error = eNoIsostere;
        return false;
    }
    return true;
}

CStr CHOACalculation::GetErrorText() const {
    switch (m_error) {
        case eTooFewSamples:
            return CStr::CStrFromResource(kTxtHoaTooFewSamples);
        case eMixedAdsorptives:
            return CStr::CStrFromResource(kTxtHoaMixedAdsorptives);
        case eOneTemperature:
            return CStr::CStrFromResource(kTxtHoaOneTemperature);
        case eNoIsostere:
            return CStr::CStrFromResource(kTxtHoaNoIsostere);
        default:
            return CStr();
    }
}
