/*
 * Fits a measured isotherm as a non-negative sum of model isotherms, one per pore width, and turns
 * the solved areas into distributions. Both constructors lead to Run, which checks gas and
 * temperature, prepares the model on the measured points, builds the least-squares matrix with
 * optional smoothing rows and solves it. For a dual fit the two models are joined first, after
 * which the path is the same. An error stops Run before the distribution is filled, so the getters
 * then work on empty vectors.
 */
#include "desktop/calc/dft_calc.h"

#include <algorithm>
#include <cmath>

#include "desktop/calc/num_nnls.h"

namespace qvx {

namespace {

// Log step of width k of a grid: the forward ratio at the first, the backward at the last, half the
// centred ratio between; a ratio that is not positive counts as a tiny step.
double LogStep(const std::vector<double>& w, size_t k) {
    const size_t n = w.size();
    if (n < 2) return 1e-9;
    auto logRatio = [](double a, double b, double fallback) {
        const double r = b != 0 ? a / b : 0;
        return r > 0 ? std::log10(r) : fallback;
    };
    if (k == 0) return logRatio(w[1], w[0], 1e-9);
    if (k == n - 1) return logRatio(w[k], w[k - 1], 1e-9);
    const double r = w[k - 1] != 0 ? w[k + 1] / w[k - 1] : 0;
    return r > 0 ? std::log10(r) / 2 : 5e-10;
}

// Linear counterpart of LogStep. A grid of fewer than two widths gives 0, which GetDensity tests
// for before dividing.
double Step(const std::vector<double>& w, size_t k) {
    const size_t n = w.size();
    if (n < 2) return 0;
    if (k == 0) return w[1] - w[0];
    if (k == n - 1) return w[k] - w[k - 1];
    return (w[k + 1] - w[k - 1]) / 2;
}

// The weights of the logarithmic second difference at inner width j of the grid w (size n).
void LogSecondDifference(const std::vector<double>& w, size_t j, double s, double& left,
                         double& centre, double& right) {
    const size_t n = w.size();
    // The mean log step, used as the unit of length. On an evenly log-spaced grid d1, d2 and m are
    // all 1, and the weights reduce to the plain s, -2s, s.
    const double g = n <= 2 ? 1 : std::log10(w[n - 2] / w[0]) / static_cast<double>(n - 2);
    const double d1 = std::log10(w[j] / w[j - 1]) / g;
    const double d2 = std::log10(w[j + 1] / w[j]) / g;
    const double m = (d1 + d2) / 2;
    // Dividing by the step of the width itself turns an area into an area per log width, so it is
    // the density that is smoothed on an uneven grid.
    left = s / ((LogStep(w, j - 1) / g) * m * d1);
    centre = -2 * s / ((LogStep(w, j) / g) * d2 * d1);
    right = s / ((LogStep(w, j + 1) / g) * m * d2);
}

}  // namespace

CDFTCalc::CDFTCalc(const SDFTInput& in) : m_lambda(in.lambda), m_dual(in.dual) {
    if (!in.firstModel.given) {
        m_error = eNoModel;
        return;
    }
    CDFTModel first(in.firstModel.path);
    if (!first.IsValid()) {
        m_error = eNoModel;
        return;
    }
    // The second model is read in any case; it is used only for a dual fit.
    CDFTModel second(in.secondModel.path);
    Run(in, first, &second);
}

// The first model arrives by value because Run prepares it and may overwrite it with the joined
// model.
CDFTCalc::CDFTCalc(const SDFTInput& in, CDFTModel first, const CDFTModel* second)
    : m_lambda(in.lambda), m_dual(in.dual) {
    if (!in.firstModel.given || !first.IsValid()) {
        m_error = eNoModel;
        return;
    }
    Run(in, first, second);
}

void CDFTCalc::Run(const SDFTInput& in, CDFTModel& first, const CDFTModel* secondIn) {
    m_category = in.first.category;
    // Surplus entries of the longer vector are ignored. In a dual fit this count also marks where
    // the second data set starts in m_x and m_y.
    m_firstPointCount = std::min(in.first.x.size(), in.first.y.size());
    m_x.assign(in.first.x.begin(), in.first.x.begin() + static_cast<ptrdiff_t>(m_firstPointCount));
    m_y.assign(in.first.y.begin(), in.first.y.begin() + static_cast<ptrdiff_t>(m_firstPointCount));
    if (m_dual) {
        const size_t n2 = std::min(in.second.x.size(), in.second.y.size());
        m_x.insert(m_x.end(), in.second.x.begin(),
                   in.second.x.begin() + static_cast<ptrdiff_t>(n2));
        m_y.insert(m_y.end(), in.second.y.begin(),
                   in.second.y.begin() + static_cast<ptrdiff_t>(n2));
    }

    auto check = [](const SDFTDataSet& data, const SDFTModelChoice& choice, const CDFTModel& model,
                    int gasError, int temperatureError) {
        // A gas or temperature given with the model choice takes precedence over the header.
        const std::string gas = choice.gas.empty() ? model.m_header.gas : choice.gas;
        const double t =
            choice.bathTemperatureK > 0 ? choice.bathTemperatureK : model.m_header.bathTemperatureK;
        if (!EqualNoCaseAscii(data.adsorptive, gas)) return gasError;
        // The temperatures must differ by less than 2 K: data at 77.35 K accepts a model between
        // 75.35 and 79.35 K, both ends excluded. A NaN fails.
        if (!(data.temperatureK - 2 < t && t < data.temperatureK + 2)) return temperatureError;
        return 0;
    };
    int error = check(in.first, in.firstModel, first, eGasMismatch, eTemperatureMismatch);
    // Prepare runs even after a mismatch, and its failure replaces the mismatch error.
    if (first.Prepare(in.first.x, in.first.y) != CDFTModel::eReady) error = eModelDoesNotFit;
    if (error) {
        m_error = error;
        return;
    }
    if (m_dual) {
        if (!secondIn || !secondIn->IsValid()) {
            m_error = eModelsCannotBeJoined;
            return;
        }
        // Prepare changes the model, so it works on a copy of the caller's const one.
        CDFTModel second = *secondIn;
        error = check(in.second, in.secondModel, second, eSecondGasMismatch,
                      eSecondTemperatureMismatch);
        if (second.Prepare(in.second.x, in.second.y) != CDFTModel::eReady) error = eModelDoesNotFit;
        if (error) {
            m_error = error;
            return;
        }
        CDFTDualModel joined(&first, &second);
        if (!joined.IsValid()) {
            m_error = eModelsCannotBeJoined;
            return;
        }
        // From here on first holds the joined model, so single and dual fits share the rest of the
        // code.
        first.CopyFrom(joined);
    }

    const bool logSmoothing = in.logSmoothing && m_category != 1;
    std::vector<size_t> rows, cols;
    for (size_t i = 0; i < first.m_pressures.size(); ++i)
        if (i < first.m_pressureUsed.size() && first.m_pressureUsed[i] &&
            i >= first.m_firstPressure && i <= first.m_lastPressure)
            rows.push_back(i);
    for (size_t j = 0; j < first.m_widths.size(); ++j)
        if (first.m_widthUsed[j]) cols.push_back(j);
    const size_t nw = cols.size();
    std::vector<double> usedWidths(nw);
    for (size_t c = 0; c < nw; ++c) usedWidths[c] = first.m_widths[cols[c]];

    // A second difference takes three neighbouring widths; with fewer, lambda has no effect.
    const bool smoothing = m_lambda != 0 && nw >= 3;
    // There is one smoothing row per inner width: 80 data rows and 300 widths make 80 + 298 = 378
    // rows.
    const size_t m = rows.size() + (smoothing ? nw - 2 : 0);
    CNumMatrix<double> a(static_cast<unsigned>(m), static_cast<unsigned>(nw));
    std::vector<double> b(m, 0.0);
    double sumSquares = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < nw; ++c) {
            const double v =
                first.m_kernel(static_cast<unsigned>(rows[r]), static_cast<unsigned>(cols[c]));
            a(static_cast<unsigned>(r), static_cast<unsigned>(c)) = v;
            sumSquares += v * v;
        }
        // The right-hand side of the smoothing rows stays 0, which pulls the second differences of
        // the solution towards zero.
        b[r] = first.m_isotherm[rows[r]];
    }
    if (smoothing) {
        // The squares of 1, -2 and 1 add up to 6, and there are nw - 2 rows. With the plain
        // weights the smoothing block therefore has lambda squared times the sum of squares of the
        // kernel block, so lambda = 1 weighs both equally whatever the kernel's scale.
        const double s = m_lambda * std::sqrt(sumSquares / (6.0 * static_cast<double>(nw - 2)));
        for (size_t j = 1; j + 1 < nw; ++j) {
            const unsigned r = static_cast<unsigned>(rows.size() + j - 1);
            double left = s, centre = -2 * s, right = s;
            if (logSmoothing) LogSecondDifference(usedWidths, j, s, left, centre, right);
            a(r, static_cast<unsigned>(j - 1)) = left;
            a(r, static_cast<unsigned>(j)) = centre;
            a(r, static_cast<unsigned>(j + 1)) = right;
        }
    }

    // The gradient tolerance follows the largest measured value, so the stopping test does not
    // depend on the scale of the data.
    double bmax = 0;
    for (double v : b) bmax = std::max(bmax, v);
    CNumNNLS nnls(a, b);
    nnls.SetTolerance(1e-7);
    nnls.SetStartMode(1);
    nnls.SetGradientTolerance(1e-5 * bmax);
    constexpr int kMaxIterations = 100;
    nnls.SetMaxIterations(kMaxIterations);
    nnls.Run();
    const std::vector<double> x = nnls.GetSolution();
    // A fit that ran out of iterations, or that puts nothing anywhere, has no distribution to
    // report: a table of zeros would read as a result.
    const bool anyArea = std::any_of(x.begin(), x.end(), [](double v) { return v > 0; });
    if (nnls.GetIterations() > kMaxIterations || !anyArea) {
        m_error = eFitFailed;
        return;
    }

    // Only the data rows are compared with the measurement; smoothing rows would distort the
    // deviations.
    for (size_t r = 0; r < rows.size(); ++r) {
        m_fitPressures.push_back(first.m_pressures[rows[r]]);
        m_fitMeasured.push_back(b[r]);
        double fitted = 0;
        for (size_t c = 0; c < nw && c < x.size(); ++c)
            fitted += a(static_cast<unsigned>(r), static_cast<unsigned>(c)) * x[c];
        m_fitValues.push_back(fitted);
    }
    // Tells which fit rows belong to the first data set when two were joined.
    m_fitRowsFromFirst = m_dual ? first.m_rowsFromFirst : rows.size();

    for (size_t c = 0; c < nw && c < x.size(); ++c) {
        const size_t j = cols[c];
        // Volume is area times width over 4 for a cylinder and over 2 for a slit, and 1 m2 times 1
        // angstrom is 1e-4 cm3. An area of 100 and a width of 20 with factor 2 give 0.1 cm3.
        const double factor = first.GetGeometry(j) == 1 ? 4 : 2;
        const double v = x[c] / factor * first.m_widths[j] * 1e-4;
        const long jl = static_cast<long>(j);
        // Widths outside the model's range are kept out of the distribution: below it their volume
        // is summed, beyond it their area.
        if (jl < first.m_firstWidth) {
            m_volumeBelow += v;
        } else if (jl <= first.m_lastWidth) {
            m_widths.push_back(first.m_widths[j]);
            m_areaIncrements.push_back(x[c]);
            m_volumeIncrements.push_back(v);
        } else {
            m_areaBeyond += x[c];
        }
    }
    m_hasVolumeBelow = first.m_firstWidth > 0;
    m_hasAreaBeyond = first.m_lastWidth < static_cast<long>(first.m_widths.size()) - 1;
    // The cumulative volume starts from the volume below the range, except for category 1, which
    // starts at 0.
    double area = 0, volume = m_category == 1 ? 0 : m_volumeBelow;
    for (size_t i = 0; i < m_widths.size(); ++i) {
        area += m_areaIncrements[i];
        volume += m_volumeIncrements[i];
        m_areaCumulative.push_back(area);
        m_volumeCumulative.push_back(volume);
    }

    const size_t n = m_widths.size();
    // Roughness is the root mean square second difference of the areas. The weights are taken with
    // s = 1, so the figure is free of lambda and fits with different smoothing can be compared.
    if (logSmoothing && n >= 3) {
        double sum = 0;
        for (size_t j = 1; j + 1 < n; ++j) {
            double l = 0, c = 0, r = 0;
            LogSecondDifference(m_widths, j, 1.0, l, c, r);
            const double d =
                l * m_areaIncrements[j - 1] + c * m_areaIncrements[j] + r * m_areaIncrements[j + 1];
            sum += d * d;
        }
        m_roughness = std::sqrt(sum / static_cast<double>(n - 2));
    } else if (x.size() >= 3) {
        double sum = 0;
        for (size_t i = 2; i < x.size(); ++i) {
            const double d = x[i - 2] - 2 * x[i - 1] + x[i];
            sum += d * d;
        }
        m_roughness = std::sqrt(sum / static_cast<double>(x.size() - 2));
    }
}

std::vector<double> CDFTCalc::GetDensity() const {
    std::vector<double> out(m_widths.size());
    for (size_t i = 0; i < out.size(); ++i) {
        const double step = Step(m_widths, i);
        out[i] = step != 0 ? m_volumeIncrements[i] / step : 0;
    }
    return out;
}

std::vector<double> CDFTCalc::GetLogDensity() const {
    std::vector<double> out(m_widths.size());
    for (size_t i = 0; i < out.size(); ++i) out[i] = m_volumeIncrements[i] / LogStep(m_widths, i);
    return out;
}

double CDFTCalc::GetTotalVolume() const {
    return m_volumeCumulative.empty() ? 0 : m_volumeCumulative.back();
}

double CDFTCalc::GetTotalArea() const {
    const double last = m_areaCumulative.empty() ? 0 : m_areaCumulative.back();
    if (m_category == 1) return last;
    // Area beyond the range counts in the total but not in the cumulative curve, so the two can
    // differ.
    return m_hasAreaBeyond ? last + m_areaBeyond : last;
}

double CDFTCalc::GetFitDifference(size_t row) const {
    return row < m_fitMeasured.size() ? m_fitMeasured[row] - m_fitValues[row] : 0;
}

double CDFTCalc::GetRelativeDeviation(size_t row) const {
    if (row >= m_fitMeasured.size() || m_fitMeasured[row] == 0) return 0;
    // The limit keeps tiny measured values from giving unbounded ratios: measured 1 and fitted 20
    // give -19, returned as -9.9999.
    return std::clamp((m_fitMeasured[row] - m_fitValues[row]) / m_fitMeasured[row], -9.9999,
                      9.9999);
}

double CDFTCalc::GetFitRms() const {
    if (m_fitMeasured.empty()) return 0;
    double sum = 0;
    for (size_t i = 0; i < m_fitMeasured.size(); ++i) {
        const double d = m_fitMeasured[i] - m_fitValues[i];
        sum += d * d;
    }
    return sum == 0 ? 0 : std::sqrt(sum / static_cast<double>(m_fitMeasured.size()));
}

}  // namespace qvx
