#include "sim/isotherm.h"

#include <algorithm>
#include <cmath>

namespace qvx::sim {
namespace {

// Thickness of one nitrogen layer (nm): the liquid that one monolayer's gas makes, spread over
// its area.
constexpr double kMonolayerNm = 1e7 * kCm3StpPerM2Monolayer / kCm3StpPerCm3Liquid / 1e4;

// Statistical film thickness (Harkins and Jura), in nm.
double FilmNm(double x) {
    return 0.1 * std::sqrt(13.99 / (0.034 - std::log10(x)));
}

// Smallest relative pressure at which a pore of radius r (nm) condenses or evaporates, for a
// Kelvin constant k (nm): r = k / ln(1/x) + t(x). The right side grows with x, so bisect.
double KelvinPressure(double radiusNm, double kNm) {
    double lo = 1e-6;
    double hi = 1.0 - 1e-9;
    for (int i = 0; i < 80; ++i) {
        double mid = 0.5 * (lo + hi);
        double r = kNm / std::log(1.0 / mid) + FilmNm(mid);
        if (r < radiusNm)
            lo = mid;
        else
            hi = mid;
    }
    return 0.5 * (lo + hi);
}

}  // namespace

double CIsotherm::FillPressure(double diameterNm) {
    return KelvinPressure(0.5 * diameterNm, 0.4765);
}

double CIsotherm::EmptyPressure(double diameterNm) {
    return KelvinPressure(0.5 * diameterNm, 0.953);
}

namespace {

// A cylinder's wall area (m2) per cm3 of its volume, for a diameter in nm.
double WallAreaM2PerCm3(double diameterNm) {
    return 4000.0 / diameterNm;
}

}  // namespace

CIsotherm::CIsotherm(const SScenario& s)
    : m_vm(s.betAreaM2PerG * kCm3StpPerM2Monolayer),
      m_externalVm(m_vm),
      m_c(s.betC),
      m_layers(s.betLayers),
      m_microCm3StpPerG(s.microporeVolumeCm3PerG * kCm3StpPerCm3Liquid),
      m_microD(s.microporeCharacteristic) {
    if (s.mesoporeVolumeCm3PerG <= 0.0) return;
    const double total = s.mesoporeVolumeCm3PerG * kCm3StpPerCm3Liquid;
    auto add = [&](double d, double volume) {
        const double wall =
            volume / kCm3StpPerCm3Liquid * WallAreaM2PerCm3(d) * kCm3StpPerM2Monolayer;
        m_bins.push_back({volume, wall, FillPressure(d), EmptyPressure(d), false});
        m_externalVm -= wall;
    };
    if (s.mesoporeSpreadNm <= 0.0) {
        add(s.mesoporeDiameterNm, total);
    } else {
        const int count = 60;
        double lo = std::max(2.0, s.mesoporeDiameterNm - 4.0 * s.mesoporeSpreadNm);
        double hi = s.mesoporeDiameterNm + 4.0 * s.mesoporeSpreadNm;
        std::vector<double> weights;
        double sum = 0.0;
        for (int i = 0; i < count; ++i) {
            double d = lo + (hi - lo) * (i + 0.5) / count;
            double z = (d - s.mesoporeDiameterNm) / s.mesoporeSpreadNm;
            double w = std::exp(-0.5 * z * z);
            weights.push_back(w);
            sum += w;
        }
        for (int i = 0; i < count; ++i)
            add(lo + (hi - lo) * (i + 0.5) / count, total * weights[static_cast<size_t>(i)] / sum);
    }
    // The BET area is the whole surface the film covers; pore walls beyond it leave no outer
    // surface (a scenario whose pores need more wall than its area has none outside them).
    m_externalVm = std::max(0.0, m_externalVm);
}

double CIsotherm::FilmLayers(double x) const {
    if (x <= 0.0) return 0.0;
    x = std::min(x, 0.995);
    double bet = 0.0;
    if (m_layers <= 0) {
        bet = m_c * x / ((1.0 - x) * (1.0 - x + m_c * x));
    } else {
        // BET for a limited number of layers n, bounded as x approaches 1.
        const double n = m_layers;
        double xn = std::pow(x, n);
        double num = m_c * x * (1.0 - (n + 1.0) * xn + n * xn * x);
        double den = (1.0 - x) * (1.0 + (m_c - 1.0) * x - m_c * xn * x);
        bet = num / den;
    }
    // Above about p/p° 0.35 the BET equation overstates the multilayer: there the film is as
    // thick as the statistical thickness a nitrogen film has on a flat oxide surface.
    return std::min(bet, FilmNm(x) / kMonolayerNm);
}

double CIsotherm::ExternalFilm(double x) const {
    return m_externalVm * FilmLayers(x);
}

double CIsotherm::PoreWallFilm(double x) const {
    // An open pore's film grows on its walls until it would fill the pore (as thick as the
    // radius); condensation fills it before that.
    const double layers = FilmLayers(x);
    double v = 0.0;
    for (const auto& b : m_bins)
        if (!b.filled) v += std::min(b.volumeCm3StpPerG, b.wallMonolayer * layers);
    return v;
}

double CIsotherm::MicroporePart(double x) const {
    if (x <= 0.0 || m_microCm3StpPerG <= 0.0) return 0.0;
    double a = std::log(1.0 / std::min(x, 1.0)) / m_microD;
    return m_microCm3StpPerG * std::exp(-a * a);
}

double CIsotherm::MesoporePart() const {
    double v = 0.0;
    for (const auto& b : m_bins)
        if (b.filled) v += b.volumeCm3StpPerG;
    return v;
}

double CIsotherm::Uptake(double x) {
    for (auto& b : m_bins) {
        if (x >= b.fill)
            b.filled = true;
        else if (x <= b.empty)
            b.filled = false;
    }
    return MicroporePart(x) + MesoporePart() + PoreWallFilm(x) + ExternalFilm(x);
}

double CIsotherm::UptakeFor(double x) const {
    CIsotherm copy = *this;
    return copy.Uptake(x);
}

}  // namespace qvx::sim
