// The isotherm recalculation, the report data, and the isotherm replacement and text import of
// the collected data.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <sstream>

#include "desktop/calc/akima.h"
#include "desktop/calc/isotherm_conversions.h"
#include "desktop/calc/num_nnls.h"
#include "desktop/sample/collected_data.h"

using qvx::CFreeSpace;
using qvx::CPoAndT;

// The result is null without a Po source, so callers test the source and the free space before
// using either. Mass, density and factor are read from the sample at each call, so later changes
// to them are followed.
std::shared_ptr<CFreeSpace> CGasAdsCollectedData::MakeFreeSpace(const CPoAndT* source) const {
    if (!source) return nullptr;
    return m_freespace->GetFreeSpace(SampleMass(), SampleDensity(), GetFreeSpaceFactor(), source);
}

// Turns the doses D at pressures P into quantities per unit of sample mass by the first method
// that applies: the quasi reference points, the cold free space with one factor, the split form,
// or the compressibility source. The order of the tests decides which wins when several options
// are set. D and P must have the same length, because one index walks both. After false, out must
// not be used.
bool CGasAdsCollectedData::ComputeQuantitiesAdsorbed(std::vector<double>& out,
                                                     const std::vector<double>& P,
                                                     const std::vector<double>& D,
                                                     const std::vector<uint32_t>& timesMs,
                                                     const CPoAndT* source) {
    auto fs = MakeFreeSpace(source);
    if (!source || !fs) return false;
    const double m = SampleMass();
    const CSubsetOptions& options = GetOptionFlags();
    // Without reference points the quasi-equilibrium free space has nothing to correct by: the
    // quantities are worked out with the free space it stands in for (the entered one) rather
    // than left as they were (0 for a run's new points).
    if (m_freespace->m_type == CGasCollFreespace::kQuasi &&
        m_freespace->m_reference.GetCount() > 0) {
        m_freespace->CorrectQuasiQuantities(out, D, P, timesMs, m, SampleDensity(),
                                            GetFreeSpaceFactor(), source, GetNonIdealityFactor(),
                                            GetNonIdealityCorrection());
        // An empty result counts as a failure unless there were no points to correct.
        return !out.empty() || D.empty();
    }
    // The negated comparison also refuses a NaN mass, which m <= 0 would let through to the
    // division. The quasi branch above has already returned and does not pass this test.
    if (!(m > 0)) return false;
    if (options.IsEnabled(kOptCompressibilityFactorModel)) {
        const double a = GetNonIdealityFactor();
        const double vcold = fs->GetCold(true);
        // The gas left in the cold free space is taken off the dose before dividing by the mass.
        // With D = 50, vcold = 30, P = 380, a = 0 and m = 0.5 that is (50 - 30 * 380 / 760) / 0.5
        // = (50 - 15) / 0.5 = 70.
        out.assign(D.size(), 0.0);
        for (size_t i = 0; i < D.size(); ++i)
            out[i] = (D[i] - vcold * P[i] * (1 + a * P[i]) / 760.0) / m;
        return true;
    }
    if (options.IsEnabled(kOptNonIdealFreeSpace) && m_freespace->m_useNonIdealityFactor) {
        qvx::AdsorbedFromDosedSplit(out, D, P, m, *fs, *source, GetNonIdealityFactor(),
                                    GetNonIdealityCorrection());
        return true;
    }
    qvx::CGasCompressibilityBase* gas = GetCompressibilitySource();
    // The correction stays 0 unless the gas data ask for it and an adsorptive is present to give
    // the density factor.
    double correction = 0;
    if (m_gasData->m_useFSCorrection == 1 && m_adsorptive)
        correction =
            m_adsorptive->GetDensityConversionFactor(source->GetAnalysisTemperature(), gas) *
            22414.0;
    qvx::AdsorbedFromDosedWithZ(out, D, P, m, *fs, *source, *gas, correction);
    return true;
}

// Recomputes the derived columns from the measured pressure, the quantity dosed and the time,
// writes them back into the table and returns a kRecalc code. A code other than kRecalcDone does
// not mean the table is untouched: the columns that could be formed are still written.
int CGasAdsCollectedData::RecalculateIsotherm(bool thermalTranspiration) {
    CGasCollPressTable& table = *m_pressureTable;
    const uint16_t n = table.GetRowCount();
    std::vector<double> P(n), D(n);
    std::vector<uint32_t> t(n);
    for (uint16_t i = 0; i < n; ++i) {
        const CPressureData& row = table.Row(i);
        P[i] = row.ValueAt(kColMeasuredPressure);
        D[i] = row.ValueAt(kColQuantityDosed);
        // Row times are in minutes and Po is looked up in milliseconds, so 2 minutes become
        // 120000.
        t[i] = row.m_time * 60000u;
    }
    // A holds absolute pressures, B relative pressures and V quantities adsorbed. Without a Po
    // source A stays empty, so the loop that writes back changes no row.
    std::vector<double> A, B, V;
    size_t relativeCount = 0;
    bool volumes = false;
    int code = kRecalcDone;
    auto source = m_poAndT->CreatePoSource();
    if (source) {
        if (thermalTranspiration && m_reportOptions) {
            const double d2 = m_adsorptive ? m_adsorptive->GetHardSphereDiameter() : 0.0;
            qvx::CorrectThermalTranspiration(A, P, m_reportOptions->GetTubeInsideDiameter(), d2,
                                             *source, 0.99);
        } else {
            A = P;
        }
        B.assign(n, 0.0);
        // Counting stops at the first time without a positive Po, so relativeCount is the length
        // of the leading run of usable values in B. With a missing Po at row 3, rows 0 to 2 get
        // new relative pressures.
        for (; relativeCount < n; ++relativeCount) {
            const double po = source->GetPo(t[relativeCount]);
            if (!(po > 0)) break;
            B[relativeCount] = A[relativeCount] / po;
        }
        const bool formed = relativeCount == n;
        // A negative analysis temperature is reported ahead of missing relative pressures, and
        // only under temperature option 1.
        if (m_poAndT->m_temperatureOption == 1 && source->GetAnalysisTemperature() < 0)
            code = kRecalcTemperatureBelowZero;
        else
            code = formed ? kRecalcDone : kRecalcNoRelativePressures;
        table.m_relativeValid = formed;
        // The quantities are worked out from the measured pressures P, not from the corrected A. A
        // result of another length is dropped as a whole, so V is read by row index only when it
        // covers every row.
        volumes = ComputeQuantitiesAdsorbed(V, P, D, t, source.get()) && V.size() == n;
    }
    if (m_reportOptions && m_reportOptions->GetSmoothIsotherm()) {
        // The smoother works on pairs of pressure and quantity. When no new quantities were
        // formed, the value the row already holds in column 4 stands in.
        std::vector<qvx::CAxisPoint> points;
        for (size_t i = 0; i < A.size(); ++i)
            points.push_back(
                {A[i], volumes ? V[i] : table.Row(static_cast<uint16_t>(i)).ValueAt(4)});
        qvx::CIsothermSmooth smoother;
        const bool smoothed = !points.empty() && smoother.Smooth(GetPo(), points);
        if (smoothed) {
            A.resize(points.size());
            for (size_t i = 0; i < points.size(); ++i) A[i] = points[i][0];
        }
        // An earlier failure keeps its code, since it tells more than the smoothing that followed
        // it.
        if (code == kRecalcDone && !smoothed) code = kRecalcSmoothingFailed;
    }
    // Where a column could not be formed the row keeps its earlier value.
    for (size_t i = 0; i < A.size() && i < n; ++i) {
        CPressureData& row = table.Row(static_cast<uint16_t>(i));
        // Rows from the first missing Po onwards keep their relative pressure while their absolute
        // pressure is still renewed.
        if (i < relativeCount) row.ValueAt(kColRelativePressure) = B[i];
        row.ValueAt(kColAbsolutePressure) = A[i];
        if (volumes) row.ValueAt(kColVolumeAdsorbed) = V[i];
    }
    // The composition depends on the spectra and not on Po, so it is worked out even when no
    // pressures could be formed.
    AnalyzeGasComposition();
    return code;
}

// Without report options the thermal transpiration correction is off.
int CGasAdsCollectedData::RecalculateWithReportOptions() {
    return RecalculateIsotherm(m_reportOptions && m_reportOptions->GetUseThermTransCorrection());
}

// Recalculates the table first and then reads it, so the call changes the data. The return code is
// not passed on: a column that could not be formed delivers its earlier values.
size_t CGasAdsCollectedData::GetIsothermVectors(std::vector<double>& absolute,
                                                std::vector<double>& relative,
                                                std::vector<double>& adsorbed,
                                                bool thermalTranspiration) {
    RecalculateIsotherm(thermalTranspiration);
    const uint16_t n = GetPointCount();
    absolute.resize(n);
    relative.resize(n);
    adsorbed.resize(n);
    for (uint16_t i = 0; i < n; ++i) {
        const CPressureData& row = m_pressureTable->Row(i);
        absolute[i] = row.ValueAt(kColAbsolutePressure);
        relative[i] = row.ValueAt(kColRelativePressure);
        adsorbed[i] = row.ValueAt(kColVolumeAdsorbed);
    }
    return n;
}

// Finds for each point the non-negative mixture of the components' relative intensities that best
// matches the measured channels, and stores it as percentages with a misfit value.
void CGasAdsCollectedData::AnalyzeGasComposition() {
    std::vector<CStr> names =
        m_adsorptive ? m_adsorptive->GetComponentNames() : std::vector<CStr>();
    // The composition has five columns: further components are not analysed.
    if (names.size() > kMaxComponents) names.resize(kMaxComponents);
    // The component columns are reset before the early return, so the table follows the current
    // adsorptive even when nothing can be analysed.
    m_pressureTable->m_table.ResetComponents(names);
    if (!GetMassSpectraStatus().IsEmpty() || names.empty() || !m_adsorptive) return;
    const unsigned channels = static_cast<unsigned>(m_channels.size());
    const unsigned k = static_cast<unsigned>(names.size());
    // One row per channel and one column per component. The matrix depends only on the adsorptive
    // and the channels, so it is built once for all points.
    qvx::CNumMatrix<double> r(channels, k);
    for (unsigned j = 0; j < channels; ++j)
        for (unsigned c = 0; c < k; ++c)
            r(j, c) = m_adsorptive->GetRelativeIntensity(c, m_channels[j]);
    for (uint16_t i = 0; i < GetPointCount(); ++i) {
        std::vector<double> s(channels);
        for (unsigned j = 0; j < channels; ++j) s[j] = m_spectra(i, j);
        qvx::CNumNNLS solver(r, s);
        solver.Run();
        std::vector<double> x = solver.GetSolution();
        // Padding with zeros lets the loops below index all k components even if the solver
        // returns fewer.
        x.resize(k, 0.0);
        double fit = 0;
        for (unsigned j = 0; j < channels; ++j) {
            // A channel that measured nothing cannot weigh the misfit.
            if (s[j] == 0) continue;
            double f = 0;
            for (unsigned c = 0; c < k; ++c) f += r(j, c) * x[c];
            fit += (f - s[j]) * (f - s[j]) / s[j];
        }
        double sum = 0;
        for (double v : x) sum += v;
        // The shares are scaled to 100: a solution of 1 and 3 becomes 25 and 75. A sum of 0 would
        // divide by zero, so the raw values are stored then.
        CPressureData& row = m_pressureTable->Row(i);
        for (unsigned c = 0; c < k; ++c)
            row.ValueAt(kColFirstComponent + c) = sum != 0 ? x[c] * 100.0 / sum : x[c];
        row.ValueAt(kColFitValue) = fit;
    }
}

// ---- report data ----

void FindIsothermBranches(const std::vector<double>& values, size_t start, bool ascending,
                          size_t& peak, size_t& trough) {
    // peak and trough are left as they were here, so callers must initialise them.
    if (values.empty() || start >= values.size()) return;
    // Steps against the direction of up to 2 % of the largest value count as noise and do not end
    // a branch. For 0.1, 0.5, 0.99, 0.8, 0.3 the tolerance is 0.0198: 0.8 ends the rise, giving
    // peak 2 and trough 4.
    const double tol = 0.02 * *std::max_element(values.begin(), values.end());
    double cur = values[start];
    peak = start;
    size_t i = start;
    if (ascending) {
        for (i = start + 1; i < values.size(); ++i) {
            if (values[i] < cur - tol) break;
            // With >= the last of several equal highest values becomes the peak, so a plateau
            // belongs to the rise.
            if (values[i] >= cur) {
                cur = values[i];
                peak = i;
            }
        }
    }
    // The fall is followed from the value that ended the rise; points skipped in between lie
    // within the tolerance of the peak. If the rise ran to the end, trough stays equal to peak,
    // which tells callers there is no falling branch.
    trough = peak;
    for (; i < values.size(); ++i) {
        if (values[i] > cur + tol) break;
        if (values[i] <= cur) {
            cur = values[i];
            trough = i;
        }
    }
}

// The recalculation must come before the points are copied, or the report would show old columns.
// Its code is returned for the caller to report, and the data set is filled whatever it is.
int CGasAdsCollectedData::FillReportData(CReportDataSet& data) {
    data.Reset();
    const int code = RecalculateWithReportOptions();
    const CGasCollPressTable& table = *m_pressureTable;
    data.m_desorptionStart = table.m_desorptionStart;
    data.m_analysisTemperatureK = GetAnalysisTemperature();
    data.m_adsorptiveName = m_adsorptive ? m_adsorptive->GetName() : CStr();
    data.m_densityConversionFactor =
        m_adsorptive ? m_adsorptive->GetDensityConversionFactor(data.m_analysisTemperatureK,
                                                                GetCompressibilitySource())
                     : 0.0;
    data.m_crossSectionNm2 = m_adsorptive ? m_adsorptive->GetCrossSectionNm2() : 0.0;
    data.m_hardSphereDiameter = m_adsorptive ? m_adsorptive->GetHardSphereDiameter() : 0.0;
    data.m_modelLetter = GetInstrumentLetter();
    data.m_points = table.m_table.Items();
    if (SCollectedDataSettings::Get().overrideFSFactor)
        data.m_headerNotes.push_back(
            CStr(u"OverrideFSFactor is set: free-space factor "
                 u"and non-ideality correction from the settings"));
    const size_t n = table.GetRowCount();
    const size_t d = table.m_desorptionStart;
    // e is the number of points the report keeps; it stays n unless a second rise after the
    // desorption has to be cut off.
    size_t e = n;
    if (d < n) {
        std::vector<double> relative(n);
        for (size_t i = 0; i < n; ++i)
            relative[i] = table.Row(static_cast<uint16_t>(i)).ValueAt(kColRelativePressure);
        size_t peak = 0, trough = 0;
        FindIsothermBranches(relative, 0, true, peak, trough);
        // The cut is made only when the stored desorption start agrees with the peak found. With
        // 10 points, peak 5, trough 7 and d = 6, e becomes 8 and the desorption has 2 points.
        if (d == peak + 1 && peak < trough) e = trough + 1;
    }
    // A desorption start beyond the points (a damaged or hand-made table) gives no branch.
    const size_t desorption = e > d ? e - d : 0;
    data.m_desorptionCount =
        static_cast<uint16_t>(desorption + (m_poAndT->m_havePoOverSample ? 0 : 1));
    if (data.m_points.size() > e) {
        // The branches are analysed while the points after the trough are still there; only then
        // are those points removed.
        data.AnalyzeBranches();
        for (int guard = 0; data.m_points.size() > e && guard < 100001; ++guard)
            data.m_points.pop_back();
    }
    return code;
}

// ---- replacing the isotherm ----

bool CGasAdsCollectedData::ReplaceIsotherm(bool relative, const std::vector<double>& pressures,
                                           const std::vector<double>& quantities,
                                           bool* valuesRefused) {
    // The flag separates the two kinds of failure: true for values that cannot be held, false for
    // a missing Po source or free space.
    if (valuesRefused) *valuesRefused = false;
    auto refuse = [valuesRefused] {
        if (valuesRefused) *valuesRefused = true;
        return false;
    };
    // The inputs are checked before anything is dropped.
    const size_t n = pressures.size();
    // Rows are indexed with 16 bits, so more than 65535 points cannot be held.
    if (n == 0 || quantities.size() != n || n > 0xFFFF) return refuse();
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(pressures[i]) || !std::isfinite(quantities[i]) || pressures[i] < 0)
            return refuse();
    auto source = m_poAndT->CreatePoSource();
    auto fs = MakeFreeSpace(source.get());
    if (!source || !fs) return false;
    // The given points carry no times, so a single Po, that of time 0, serves them all. With Po =
    // 760 a relative pressure of 0.3 becomes 228 absolute, and 228 absolute becomes 0.3.
    const double po = source->GetPo(0);
    std::vector<double> absolute(n), rel(n, 0.0);
    for (size_t i = 0; i < n; ++i) {
        if (relative) {
            rel[i] = pressures[i];
            absolute[i] = pressures[i] * po;
        } else {
            absolute[i] = pressures[i];
            // Without a positive Po the relative pressures stay 0 instead of becoming infinite or
            // NaN.
            if (po > 0) rel[i] = pressures[i] / po;
        }
    }
    const double m = SampleMass();
    // The doses are worked back from the quantities with the free space and Po of the sample, so
    // that a later recalculation has a dose to start from.
    std::vector<double> dosed;
    if (GetOptionFlags().IsEnabled(kOptNonIdealFreeSpace) && m_freespace->m_useNonIdealityFactor)
        qvx::DosedFromAdsorbedSplit(dosed, quantities, absolute, m, *fs, *source,
                                    GetNonIdealityFactor(), GetNonIdealityCorrection());
    else
        qvx::DosedFromAdsorbedWithZ(dosed, quantities, absolute, m, *fs, *source,
                                    m_gasData->m_table);
    // A value that is finite as given can overflow once multiplied by Po (a relative pressure
    // of 1e307) or in the dose it implies: the point could not be held, so nothing is taken.
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(absolute[i]) || !std::isfinite(rel[i]) ||
            (i < dosed.size() && !std::isfinite(dosed[i])))
            return refuse();
    size_t peak = 0, trough = 0;
    FindIsothermBranches(rel, 0, true, peak, trough);
    if (dosed.size() != n || peak >= n) return false;
    CGasCollPressTable& table = *m_pressureTable;
    // Everything that can fail has returned by now, so a refused replacement leaves the old points
    // in place.
    table.m_table.RemoveAll();
    // The desorption starts right after the peak. For pressures that only rise, peak is n - 1 and
    // the start equals n, which means no desorption.
    table.m_desorptionStart = static_cast<uint16_t>(peak + 1);
    for (size_t i = 0; i < n; ++i) {
        CPressureData row(absolute[i], rel[i], quantities[i], dosed[i], 0);
        table.m_table.Append(row);
    }
    return true;
}

namespace {

// Each byte is replaced by one byte, so positions found in the lowered text are valid in the
// original too. The cast is needed because tolower is undefined for negative char values, such as
// bytes above 127 where char is signed.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct SKeyword {
    const char* text;
    int code;
};

// The position just after the one keyword of the list that occurs; npos when none or several.
size_t FindUniqueKeyword(const std::string& lowered, const std::vector<SKeyword>& list, int& code) {
    size_t found = std::string::npos;
    for (const auto& k : list) {
        size_t at = lowered.find(Lower(k.text));
        if (at == std::string::npos) continue;
        // The code of the first match has already been stored here, so callers must test the
        // position before they trust the code.
        if (found != std::string::npos) return std::string::npos;
        found = at + std::string(k.text).size();
        code = k.code;
    }
    return found;
}

// Lies apart from the unit codes 32 to 34 and marks a relative pressure, which needs no unit
// conversion.
constexpr int kUnitRelative = 32767;

// Scales by the standard atmosphere: 101.325 kPa and 1013.25 mbar both give 760. Other codes pass
// unchanged.
double PressureToMmHg(double v, int unit) {
    switch (unit) {
        case 32:
            return v * 760.0 / 101.325;  // kPa
        case 33:
            return v * 760.0 / 1013.25;  // mbar
        default:
            return v;  // mmHg
    }
}

// 2 mmol/g become 44.828 cm3/g; quantities already in cm3/g pass unchanged.
double QuantityToCm3Stp(double v, int unit) {
    return unit == 26 ? v * 22.414 : v;  // mmol/g to cm3/g STP
}

}  // namespace

namespace {

// Why value pairs that were read became no points at all: values the isotherm cannot hold, or a
// sample without a Po or a free space to compute the points with.
enum class ERefusal { kNone, kValues, kSetUp };

constexpr unsigned kTextValuesRefused = 39150;
constexpr unsigned kTextSetUpMissing = 39151;

// What the import of an isotherm text warns of: a text without a valid header, or nothing
// kept, or two and more value pairs that did not become points. Empty when all went well.
CStr IsothermImportWarning(bool validHeader, size_t read, size_t kept, const CStr& name,
                           ERefusal refusal) {
    const std::wstring who = name.IsEmpty() ? CStr::CStrFromResource(8128).ToWide() : name.ToWide();
    // Signed copies keep n - r from wrapping around.
    const long long n = static_cast<long long>(read), r = static_cast<long long>(kept);
    auto text = [](unsigned id) { return CStr::CStrFromResource(id).ToWide(); };
    const std::wstring counts = (LoadFormat(8141) % n).str() + L"\n" +
                                (LoadFormat(8142) % r).str() + L"\n" +
                                (LoadFormat(8143) % (n - r)).str();
    std::wstring out;
    if (!validHeader || r == 0) {
        out = (LoadFormat(8129) % who).str() + L"\n\n";
        if (refusal != ERefusal::kNone) {
            out += text(refusal == ERefusal::kValues ? kTextValuesRefused : kTextSetUpMissing) +
                   L"\n\n" + counts;
        } else if (validHeader) {
            out += text(8131) + L"\n\n" + counts + L"\n\n" + text(8146);
        } else {
            out += text(8132) + L"\n" + text(8133) + L"\n\n";
            for (unsigned id = 8134; id <= 8140; ++id) out += text(id) + L"\n";
        }
    } else if (n - r >= 2) {
        // A single lost pair gives no warning: 10 read and 9 kept stays silent, 10 and 8 does not.
        out = (LoadFormat(8130) % who).str() + L"\n\n" + text(8131) + L"\n\n" + counts + L"\n\n" +
              text(8144) + L"\n" + text(8145);
    }
    return CStr::FromWide(out);
}

}  // namespace

// Finds the heading line by its unit words, reads one pair from each later line, converts to mmHg
// and cm3/g and hands the pairs to ReplaceIsotherm. Returns the number of pairs read, or 0 when
// the sample kept its old points.
size_t CGasAdsCollectedData::ImportIsothermText(const std::string& text, const CStr& name,
                                                CStr* messages) {
    const std::string lowered = Lower(text);
    int pressureUnit = 0, quantityUnit = 0;
    const size_t p = FindUniqueKeyword(
        lowered, {{"Relative", kUnitRelative}, {"mmHg", 34}, {"kPa", 32}, {"mbar", 33}},
        pressureUnit);
    // "cm³/g" comes as the single Windows-1252 byte of older files, or as UTF-8 from newer files
    // and the clipboard.
    const size_t q = FindUniqueKeyword(
        lowered, {{"cm3/g", 27}, {"cm\xb3/g", 27}, {"cm\xc2\xb3/g", 27}, {"mmol/g", 26}},
        quantityUnit);
    const bool absolute = lowered.find("absolute") != std::string::npos;
    // The word absolute must go with a pressure unit and must be missing for relative pressures; a
    // text with both meanings is refused.
    bool valid = p != std::string::npos && q != std::string::npos &&
                 absolute == (pressureUnit != kUnitRelative);
    size_t lineEnd = valid ? text.find('\n', p) : std::string::npos;
    // Both words must stand on one line, pressure first, because the first number of each pair is
    // taken as the pressure.
    if (valid) valid = p < q && (lineEnd == std::string::npos || q <= lineEnd);
    std::vector<double> pressures, quantities;
    if (valid && lineEnd != std::string::npos) {
        std::istringstream rest(text.substr(lineEnd + 1));
        std::string line;
        while (std::getline(rest, line)) {
            if (line.size() > 1000) line.resize(1000);
            // Commas, tabs and carriage returns become blanks, so that "0.1,25.3" reads as two
            // numbers. A comma therefore separates values and is no decimal mark.
            for (char& c : line)
                if (c == ',' || c == '\t' || c == '\r') c = ' ';
            std::istringstream values(line);
            double a = 0, b = 0;
            // Blank lines and lines without two leading numbers are skipped; anything after the
            // second number is ignored.
            if (!(values >> a >> b)) continue;
            pressures.push_back(pressureUnit == kUnitRelative ? a
                                                              : PressureToMmHg(a, pressureUnit));
            quantities.push_back(QuantityToCm3Stp(b, quantityUnit));
        }
    }
    const size_t n = pressures.size();
    // Values the isotherm cannot hold are refused as a whole: the sample keeps its points, and
    // none of the pairs read counts as imported.
    const bool holdable = n <= 0xFFFF &&
                          std::all_of(pressures.begin(), pressures.end(),
                                      [](double p) { return std::isfinite(p) && p >= 0; }) &&
                          std::all_of(quantities.begin(), quantities.end(),
                                      [](double q) { return std::isfinite(q); });
    bool valuesRefused = false;
    const bool replaced =
        valid && n > 0 && holdable &&
        ReplaceIsotherm(pressureUnit == kUnitRelative, pressures, quantities, &valuesRefused);
    ERefusal refusal = ERefusal::kNone;
    // Good values that were still not taken point to the sample's set-up, all others to the values
    // themselves.
    if (valid && n > 0 && !replaced)
        refusal = holdable && !valuesRefused ? ERefusal::kSetUp : ERefusal::kValues;
    const size_t r = replaced ? GetPointCount() : 0;
    if (messages) *messages = IsothermImportWarning(valid, n, r, name, refusal);
    return replaced ? n : 0;
}

// ---- old date texts ----

namespace {

// A two-digit field; false when either character is not a digit.
bool TwoDigits(const std::string& s, size_t at, int& out) {
    // The length is tested first, so a short text is refused instead of being read past its end.
    if (at + 1 >= s.size() || !std::isdigit(static_cast<unsigned char>(s[at])) ||
        !std::isdigit(static_cast<unsigned char>(s[at + 1])))
        return false;
    out = (s[at] - '0') * 10 + (s[at + 1] - '0');
    return true;
}

}  // namespace

// Reads dates such as 03/15/99, with day and month swapped for dayFirst, or Mar 15 99, and a time
// such as 14:05:30. Fields are found by position and the separators are not checked. 0 means the
// text could not be used.
int64_t ParseOldDateTime(const std::string& date, const std::string& time, bool dayFirst) {
    std::tm tm{};
    // Tells mktime to take the time as standard time and not to decide on daylight saving itself.
    tm.tm_isdst = 0;
    int year = 0, month = 0, day = 0;
    if (date.empty()) return 0;
    if (static_cast<unsigned char>(date[0]) <= '9') {
        if (!TwoDigits(date, 6, year)) return 0;
        if (!(dayFirst ? TwoDigits(date, 0, day) && TwoDigits(date, 3, month)
                       : TwoDigits(date, 0, month) && TwoDigits(date, 3, day)))
            return 0;
        month -= 1;
    } else {
        static const std::string kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
        // The position must be a multiple of 3, or a text such as "anF" would match across two
        // names. "Mar" is found at 6 and gives month 2, counted from 0.
        size_t at = date.size() >= 3 ? kMonths.find(date.substr(0, 3)) : std::string::npos;
        if (at == std::string::npos || at % 3 != 0) return 0;
        month = static_cast<int>(at / 3);
        if (!TwoDigits(date, 4, day) || !TwoDigits(date, 7, year)) return 0;
    }
    int hour = 0, minute = 0, second = 0;
    if (!TwoDigits(time, 0, hour) || !TwoDigits(time, 3, minute) || !TwoDigits(time, 6, second))
        return 0;
    // An old date text is checked before use: a field out of its range is not a date.
    if (month < 0 || month > 11 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return 0;
    // tm_year counts from 1900: 99 stays 99 for 1999, and 5 becomes 105 for 2005. The turn is at
    // 80.
    tm.tm_year = year < 80 ? year + 100 : year;
    tm.tm_mon = month;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // mktime reads the fields as local time. Its error value -1 and times before 1970 both become
    // 0.
    const time_t t = std::mktime(&tm);
    return t < 0 ? 0 : static_cast<int64_t>(t);
}

// Refills the adsorbed column with whole-sample amounts that include the gas in the cold free
// space. It reads only pressures and doses, so running it twice gives the same result.
// AddAmbientGasBeforeVersion7 changes those doses, so the order of the two matters.
void CGasAdsCollectedData::ConvertQuantitiesBeforeVersion5() {
    if (!m_pressureTable->m_table.IsModeOrOverride()) return;
    auto source = m_poAndT->CreatePoSource();
    auto fs = MakeFreeSpace(source.get());
    if (!source || !fs) return;
    const uint16_t n = GetPointCount();
    std::vector<double> P(n), D(n), q;
    for (uint16_t i = 0; i < n; ++i) {
        P[i] = m_pressureTable->Row(i).ValueAt(kColAbsolutePressure);
        D[i] = m_pressureTable->Row(i).ValueAt(kColQuantityDosed);
    }
    const double m = SampleMass(), a = GetNonIdealityFactor();
    qvx::AdsorbedFromDosedSplit(q, D, P, m, *fs, *source, a, 0.0);
    const double vcold = fs->GetCold(true);
    // Undoes the division by mass and adds the cold gas back: q = 70, m = 0.5, vcold = 30, P = 380
    // and a = 0 give 35 + 15 = 50.
    for (uint16_t i = 0; i < n && i < q.size(); ++i)
        m_pressureTable->Row(i).ValueAt(kColVolumeAdsorbed) =
            q[i] * m + vcold * P[i] * (1 + a * P[i]) / 760.0;
}

// Adds the gas of the warm free space to each dose in place. It must run only once on the same
// data, since a second call would add the gas again. Without a Po source or a free space the doses
// stay as they are.
void CGasAdsCollectedData::AddAmbientGasBeforeVersion7() {
    auto source = m_poAndT->CreatePoSource();
    if (!source) return;
    const double density = m_sampleInfo ? m_sampleInfo->GetSampleDensityGPerCm3() : 1.0;
    auto fs = m_freespace->CreateFreeSpace(CGasCollFreespace::kFromReference, SampleMass(), density,
                                           GetFreeSpaceFactor(), source.get(),
                                           CGasCollFreespace::kEntered);
    if (!fs) return;
    // Without an adsorptive the factor is 0, which leaves the gas ideal in the sum below.
    const double a = m_adsorptive ? m_adsorptive->GetNonIdealityFactor() : 0.0;
    const double warm = fs->GetWarm(true);
    for (uint16_t i = 0; i < GetPointCount(); ++i) {
        CPressureData& row = m_pressureTable->Row(i);
        const double p = row.ValueAt(kColAbsolutePressure);
        row.ValueAt(kColQuantityDosed) += warm * p * (1 + a * p) / 760.0 * 0.9986842105263158;
    }
}
