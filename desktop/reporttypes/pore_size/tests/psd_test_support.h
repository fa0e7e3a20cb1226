// An isotherm generated from a chosen pore-size distribution, shared by the pore-size report
// tests.
#pragma once

#include <cmath>
#include <vector>

#include "desktop/calc/thickness_function.h"

namespace psdtest {

// The Dubinin-Radushkevich equation with capacity 100 cm3/g STP and slope 0.15:
// log10 q = log10 100 - 0.15 log10^2(Po/P), q in cm3/g STP at relative pressure x.
inline double RadushkevichQuantity(double x) {
    const double l = std::log10(1 / x);
    return 100 * std::pow(10.0, -0.15 * l * l);
}

constexpr double kKelvinA = 9.53;       // N2 adsorbate property factor, angstrom
constexpr double kDensity = 0.0015468;  // N2 liquid cm3 per cm3 STP
constexpr double kTotalVolume = 0.40;   // cm3/g of the generated pores
constexpr double kPeak = 60;            // angstrom

// The generated sample: open cylinders whose liquid volume follows a Gaussian in diameter
// (centre 60 A, sigma 6 A, 0.40 cm3/g, in 0.5 A steps from 36 to 84 A). At relative pressure x
// (Harkins-Jura thickness t(x), hemispherical meniscus r = A / -ln x) a pore of diameter D below
// Dc(x) = 2 (r + t) is full; a wider one holds only its film, V (1 - (1 - 2t/D)^2). The quantity
// is the liquid over the density conversion factor. This is the model the BJH method inverts,
// written here from its definition, not from the calculation's code.
struct SGenerated {
    qvx::CThicknessFunction t{qvx::CThicknessFunction::eHarkinsJura};
    std::vector<double> d, v;
    // Added to every emptying diameter: 6 A for the Kruk-Jaroniec-Sayari form of the Kelvin
    // equation, d = 2 (r + t) + 0.3 nm.
    double shift = 0;
    // The Kelvin radius's divisor: 1 for the hemispherical meniscus of an emptying pore, 2 for
    // the cylindrical meniscus of an open cylinder filling.
    double meniscus = 1;
    // A few narrow pores of 12 A that empty only where the Kelvin radius is below the film.
    void AddNarrowPores(double volume) {
        d.push_back(12);
        v.push_back(volume);
    }
    SGenerated() {
        double sum = 0;
        for (double x = 36; x <= 84.001; x += 0.5) {
            d.push_back(x);
            v.push_back(std::exp(-0.5 * (x - kPeak) * (x - kPeak) / 36));
            sum += v.back();
        }
        for (double& y : v) y *= kTotalVolume / sum;
    }
    double Critical(double x) const {
        return 2 * (kKelvinA / -std::log(x) / meniscus + t.GetThickness(x)) + shift;
    }
    double Quantity(double x) const {
        const double dc = Critical(x), th = t.GetThickness(x);
        double liquid = 0;
        for (size_t j = 0; j < d.size(); ++j) {
            const double open = 1 - 2 * th / d[j];
            liquid += d[j] < dc ? v[j] : v[j] * (1 - open * open);
        }
        return liquid / kDensity;
    }
    // The pressure at which pores of diameter D empty, by bisection of Dc(x) = D.
    double PressureFor(double diameter) const {
        double lo = 0.05, hi = 0.9995;
        for (int i = 0; i < 80; ++i) {
            const double mid = (lo + hi) / 2;
            (Critical(mid) < diameter ? lo : hi) = mid;
        }
        return (lo + hi) / 2;
    }
    // n + 1 pressures, falling, whose emptying diameters are log-spaced from `from` to `to`.
    std::vector<double> Pressures(int n, double from, double to) const {
        std::vector<double> xs;
        for (int i = 0; i <= n; ++i)
            xs.push_back(PressureFor(from * std::pow(to / from, double(i) / n)));
        return xs;
    }
};

}  // namespace psdtest
