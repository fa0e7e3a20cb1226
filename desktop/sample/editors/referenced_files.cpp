/*
 * Opening a referenced file ends here in one of two ways: a THK path goes to the caller's dialog,
 * an ALS path is written from the active sample. For the table, the sample's report columns up to
 * the adsorption end pass to WriteAlphaSTableFile, which divides each quantity by the spline's
 * value at the reference pressure.
 */
#include "desktop/sample/editors/referenced_files.h"

#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <fstream>

#include "desktop/core/log.h"
#include "desktop/sample/pressure_table.h"
#include "desktop/sample/report_data.h"
#include "desktop/sample/sample.h"

namespace {

constexpr unsigned kMsgNoAdsorptionPoints = 7361;
constexpr double kReferenceRelativePressure = 0.4;

// The natural cubic spline through the points (x ascending, equal x merged to their mean),
// evaluated at `at`; a straight line for two points, the value itself for one.
double SplineAt(std::vector<std::pair<double, double>> points, double at) {
    std::sort(points.begin(), points.end());
    std::vector<double> x, y;
    // Equal x values would give zero-width intervals and divisions by zero below. Points (0.1, 2)
    // and (0.1, 4) become the single point (0.1, 3).
    for (size_t i = 0; i < points.size();) {
        size_t j = i;
        double sum = 0;
        while (j < points.size() && points[j].first == points[i].first) sum += points[j++].second;
        x.push_back(points[i].first);
        y.push_back(sum / static_cast<double>(j - i));
        i = j;
    }
    const size_t n = x.size();
    // Must come before the clamp below, whose upper bound n - 1 would be 0, under its lower bound
    // 1.
    if (n == 1) return y[0];
    // Second derivatives by the tridiagonal system of the natural spline.
    std::vector<double> m(n, 0.0), u(n, 0.0);
    for (size_t i = 1; i + 1 < n; ++i) {
        const double sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
        const double p = sig * m[i - 1] + 2.0;
        m[i] = (sig - 1.0) / p;
        const double d =
            (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
        u[i] = (6.0 * d / (x[i + 1] - x[i - 1]) - sig * u[i - 1]) / p;
    }
    m[n - 1] = 0.0;
    // Back substitution from the last knot; the test before the decrement ends the unsigned loop
    // after k = 0.
    for (size_t k = n - 1; k-- > 0;) m[k] = m[k] * m[k + 1] + u[k];
    // For x = 0.1, 0.3, 0.5 and at = 0.4, hi is 2 and lo is 1, so a and b are both 0.5. Outside
    // the points the clamp extends the first or last segment.
    size_t hi = static_cast<size_t>(std::upper_bound(x.begin(), x.end(), at) - x.begin());
    hi = std::clamp<size_t>(hi, 1, n - 1);
    const size_t lo = hi - 1;
    const double h = x[hi] - x[lo];
    const double a = (x[hi] - at) / h, b = (at - x[lo]) / h;
    return a * y[lo] + b * y[hi] +
           ((a * a * a - a) * m[lo] + (b * b * b - b) * m[hi]) * h * h / 6.0;
}

}  // namespace

bool WriteAlphaSTableFile(const std::vector<double>& relativePressures,
                          const std::vector<double>& quantitiesAdsorbed, const std::string& path) {
    const size_t n = std::min(relativePressures.size(), quantitiesAdsorbed.size());
    if (n == 0) return false;
    std::vector<std::pair<double, double>> points;
    for (size_t i = 0; i < n; ++i) points.emplace_back(relativePressures[i], quantitiesAdsorbed[i]);
    const double reference = SplineAt(points, kReferenceRelativePressure);
    // Written as a negation so that NaN is refused too, and placed before the file is opened, so a
    // refusal leaves an existing file untouched.
    if (!(reference > 0)) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    char line[96];
    for (size_t i = 0; i < n; ++i) {
        // With a reference of 20, a quantity of 25 is written as 1.25.
        std::snprintf(line, sizeof line, "%.9g\t%.4g\n", relativePressures[i],
                      quantitiesAdsorbed[i] / reference);
        out << line;
    }
    // Flushing first lets a failed buffered write show in the result.
    return static_cast<bool>(out.flush());
}

bool WriteAlphaSTable(CGasAdsSample& sample, const std::string& path) {
    CGasAdsCollectedData* data = sample.GetCollectedData();
    if (!data || data->GetPointCount() == 0 || data->GetDesorptionStart() == 0) {
        const CStr name = CStr::FromQString(QFileInfo(QString::fromStdString(path)).fileName());
        CLogMessage().ShowWarning(CStr(LoadFormat(kMsgNoAdsorptionPoints) % name.ToWide()));
        return false;
    }
    CReportDataSet set;
    data->FillReportData(set);
    const size_t end = set.GetAdsorptionEnd();
    return WriteAlphaSTableFile(set.Column(kColRelativePressure, 0, end),
                                set.Column(kColVolumeAdsorbed, 0, end), path);
}

bool OpenReferencedSampleFile(CGasAdsSample* active, const QString& path,
                              const std::function<bool(const QString&)>& thicknessDialog) {
    // Only the kinds of file the sample registered, and only while the main frame shows it.
    if (!active || !active->HasFileType(CFileSpec(CStr::FromQString(path)))) return false;
    const QString suffix = QFileInfo(path).suffix().toUpper();
    if (suffix != "ALS" && suffix != "THK") return false;
    if (suffix == "THK") return thicknessDialog && thicknessDialog(path);
    // The answer true means the file was handled; it does not tell whether a table was written.
    WriteAlphaSTable(*active, path.toStdString());
    return true;
}
