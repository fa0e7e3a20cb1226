/*
 * Keeps a gas's properties over temperature and pressure, answers lookups from them and converts
 * them to and from a text file and a binary stream. The Z grid has a row per pressure and a column
 * per temperature, and the psat, psub, gamma and vliquid columns run parallel to the temperature
 * axis. Lookups find the enclosing interval with Locate and interpolate in it. SetData and
 * ReadData check everything before they change the table, while LoadFromText fills it in place, so
 * a failed text load can leave it partly filled, with the reason in m_status.
 */
#include "desktop/gas/gas_compressibility_table.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

#include "desktop/core/ascii_text.h"

namespace qvx {

namespace {

// Limits of the text form: a table larger than this is refused rather than allocated.
constexpr size_t kMaxWordsPlusLines = 16000;
constexpr size_t kMaxGridCells = 144000;
// Limits of the binary stream form (the sizes a 32-bit allocation of reals allowed).
constexpr uint32_t kMaxAxisCount = 10000000;
constexpr uint32_t kMaxGridRows = 357913941;
// At 8 bytes a value this many columns take 4294967288 bytes, just under 2^32.
constexpr uint32_t kMaxGridColumns = 536870911;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The words are views into the line, so the text behind it must outlive them. A run of blanks
// counts as one separator: two tabs in a row do not make an empty word.
std::vector<std::string_view> SplitWords(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        size_t start = i;
        while (i < line.size() && !IsBlank(line[i])) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// A number read the way a classic-locale stream reads one: the leading number of the word counts,
// whatever follows it.
template <typename T>
bool ParseLeadingNumber(std::string_view word, T& out) {
    // std::from_chars ignores the locale but accepts no leading plus sign, so that is stepped over
    // here. "12abc" gives 12, and "3.7" read as an integer gives 3. Without a leading number the
    // call fails and leaves the output as it was.
    const char* b = word.data();
    const char* e = b + word.size();
    if (b != e && *b == '+') ++b;
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr != b;
}

bool ParseReal(std::string_view word, double& out) {
    return ParseLeadingNumber(word, out);
}

bool ParseInt(std::string_view word, int32_t& out) {
    return ParseLeadingNumber(word, out);
}

// Lines end at LF or CR LF. A final line without its line end still counts.
std::vector<std::string_view> SplitLines(std::string_view text) {
    // Empty lines are kept as entries, because LoadFromText works out the number of pressure rows
    // from the number of lines. The entries are views into the text.
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos) end = text.size();
        size_t stop = end;
        if (stop > start && text[stop - 1] == '\r') --stop;
        lines.push_back(text.substr(start, stop - start));
        start = next;
    }
    return lines;
}

bool IsBlankLine(std::string_view line) {
    for (char c : line)
        if (!IsBlank(c) && c != '\r') return false;
    return true;
}

// Finds the interval between axis[i] and axis[i + 1] for x, walking from the hint so that
// neighbouring lookups take few steps. The axis must increase. With two or more entries the result
// is at most n - 2, so i + 1 is a valid index; x outside the axis gets the first or last interval.
// On 0, 100, 200, 300 with hint 0, x = 250 moves to 1, then 2, and stops there. A hint too large
// for the axis is replaced by 0.
size_t Locate(const std::vector<double>& axis, double x, size_t hint) {
    const size_t n = axis.size();
    size_t i = hint + 2 <= n ? hint : 0;
    while (i > 0 && axis[i] > x) --i;
    while (i + 2 < n && x > axis[i + 1]) ++i;
    return i;
}

void PutReals(CByteWriter& out, const std::vector<double>& v) {
    out.PutU32(static_cast<uint32_t>(v.size()));
    for (double d : v) out.PutF64(d);
}

// The count is checked against the limit and the bytes left before the vector grows, so a damaged
// count cannot ask for a huge allocation.
bool GetReals(CByteReader& in, std::vector<double>& v, uint32_t limit) {
    uint32_t n = 0;
    if (!in.Get(n)) return false;
    if (n > limit || !in.Has(static_cast<size_t>(n) * 8)) return false;
    v.resize(n);
    for (auto& d : v) d = in.GetF64();
    return in.Ok();
}

// The shortest text that reads back as the same double: with fewer digits two close pressures
// could be written as one and the saved table would then be refused.
std::string FormatReal(double v) {
    // The shortest form of a double needs at most 24 characters, so the conversion cannot run out
    // of room and its error code needs no test.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace

// These values also serve files and streams of versions that lack a field: a version 2 text file,
// for instance, keeps 1 atom and a specific heat capacity of 1.0.
void CGasCompressibilityTable::ResetConstants() {
    m_numberOfAtoms = 1;
    m_molarMass = 0;
    m_mfcFactor = 1.0;
    m_kalrez = 0;
    m_hardSphereDiameter = 0;
    m_thermalConductivity = 0;
    m_specificHeatCapacity = 1.0;
    m_criticalTemperatureK = 0;
    m_criticalPressureMmHg = 0;
    m_triplePointTemperatureK = 0;
    m_triplePointPressureMmHg = 0;
}

// Both axes and the Z grid stay. The columns are zeroed at the length of the temperature axis, so
// that they remain parallel to it.
void CGasCompressibilityTable::Reset() {
    ResetConstants();
    const size_t n = m_temperaturesK.size();
    m_psatMmHg.assign(n, 0.0);
    m_psubMmHg.assign(n, 0.0);
    m_gamma.assign(n, 0.0);
    m_vliquidCm3PerMol.assign(n, 0.0);
}

bool CGasCompressibilityTable::SetData(const std::vector<double>& pressuresMmHg,
                                       const std::vector<double>& temperaturesK,
                                       const std::vector<std::vector<double>>& zGrid,
                                       const std::vector<double>& psatMmHg,
                                       const std::vector<double>& psubMmHg,
                                       const std::vector<double>& gamma,
                                       const std::vector<double>& vliquidCm3PerMol) {
    // All sizes are compared before the first assignment, so a refused call leaves the table
    // unchanged. The axes must come in increasing order, since Locate depends on it.
    const size_t nT = temperaturesK.size();
    if (zGrid.size() != pressuresMmHg.size()) return false;
    for (const auto& row : zGrid)
        if (row.size() != nT) return false;
    if (psatMmHg.size() != nT || psubMmHg.size() != nT || gamma.size() != nT ||
        vliquidCm3PerMol.size() != nT)
        return false;
    m_pressuresMmHg = pressuresMmHg;
    m_temperaturesK = temperaturesK;
    m_z = zGrid;
    m_psatMmHg = psatMmHg;
    m_psubMmHg = psubMmHg;
    m_gamma = gamma;
    m_vliquidCm3PerMol = vliquidCm3PerMol;
    // The hints are positions on the previous axes and mean nothing on the new ones.
    m_pressureHint = m_temperatureHint = 0;
    return true;
}

// ---- lookups -----------------------------------------------------------------------------------

double CGasCompressibilityTable::GetCompressibility(double pressureMmHg, double temperatureK) {
    // Interpolation needs two points on each axis; with fewer the gas is treated as ideal and the
    // factor is 1.0. A result of -1.0 means something else: the table could be searched, but the
    // enclosing cell holds no usable factor.
    if (m_pressuresMmHg.size() < 2 || m_temperaturesK.size() < 2 ||
        m_z.size() != m_pressuresMmHg.size())
        return 1.0;
    const size_t i = Locate(m_pressuresMmHg, pressureMmHg, m_pressureHint);
    const size_t j = Locate(m_temperaturesK, temperatureK, m_temperatureHint);
    // Storing the hints makes a lookup change the object, so threads that share one table need a
    // lock even when they only look up.
    m_pressureHint = i;
    m_temperatureHint = j;
    // Interpolates one pressure row over temperature. A factor of 0 or less marks a missing value,
    // and its neighbour is then used unchanged. Between 80 K with 0.98 and 90 K with 0.96, 85 K
    // gives 0.97; if the second value is missing, the result is 0.98.
    auto rowValue = [&](size_t row) {
        const auto& z = m_z[row];
        if (z.size() < j + 2) return -1.0;
        double z0 = z[j], z1 = z[j + 1];
        if (z0 > 0) {
            if (z1 <= 0) return z0;
            return z0 + (z1 - z0) * (temperatureK - m_temperaturesK[j]) /
                            (m_temperaturesK[j + 1] - m_temperaturesK[j]);
        }
        return z1 > 0 ? z1 : -1.0;
    };
    // The same rule holds between the two rows: both present are interpolated over pressure, one
    // alone is taken as it is. Pressures beyond the axis are extrapolated from the outermost pair
    // of rows.
    const double v0 = rowValue(i), v1 = rowValue(i + 1);
    if (v0 <= 0) return v1 > 0 ? v1 : -1.0;
    if (v1 <= 0) return v0;
    return v0 + (pressureMmHg - m_pressuresMmHg[i]) * (v1 - v0) /
                    (m_pressuresMmHg[i + 1] - m_pressuresMmHg[i]);
}

// Fits ln p = a + b / T through points k and k + 1 of a column. For 10 mmHg at 100 K and 100 mmHg
// at 125 K, b is about -1151.3 and a about 13.816, which puts 31.6 mmHg at 111.1 K. Zero or equal
// temperatures and pressures are refused, because they would lead to a division by zero, the
// logarithm of zero or a flat curve that cannot be inverted.
bool CGasCompressibilityTable::ClausiusClapeyron(const std::vector<double>& column, size_t k,
                                                 double& a, double& b) const {
    if (k + 1 >= m_temperaturesK.size() || k + 1 >= column.size()) return false;
    const double t0 = m_temperaturesK[k], t1 = m_temperaturesK[k + 1];
    const double p0 = column[k], p1 = column[k + 1];
    if (t0 == 0 || t1 == 0 || t0 == t1) return false;
    if (!(p0 > 0) || !(p1 > 0) || p0 == p1) return false;
    b = (std::log(p1) - std::log(p0)) / (1.0 / t1 - 1.0 / t0);
    a = std::log(p0) - b / t0;
    return true;
}

bool CGasCompressibilityTable::GetSaturationPressure(double& pressureMmHg, double temperatureK,
                                                     bool sublimation) {
    // There is no saturation above the critical point. A critical temperature still at its default
    // 0 therefore refuses every temperature. The pressure argument is written only on success.
    if (IsEmpty() || temperatureK > m_criticalTemperatureK || temperatureK <= 0) return false;
    if (m_temperaturesK.size() < 2) return false;
    // Temperatures outside the axis use the first or last interval, so the curve is extended
    // beyond its end points.
    const size_t k = Locate(m_temperaturesK, temperatureK, 0);
    double a = 0, b = 0;
    if (!ClausiusClapeyron(sublimation ? m_psubMmHg : m_psatMmHg, k, a, b)) return false;
    pressureMmHg = std::exp(a + b / temperatureK);
    return true;
}

// Inverts the fitted curve: T = b / (ln P - a). The interval is searched in the pressure column
// instead of the temperature axis. A critical pressure of 0 refuses every pressure, and the
// temperature argument is written only on success.
bool CGasCompressibilityTable::GetSaturationTemperature(double& temperatureK, double pressureMmHg,
                                                        bool sublimation) {
    if (IsEmpty() || pressureMmHg > m_criticalPressureMmHg || pressureMmHg <= 0) return false;
    if (m_temperaturesK.size() < 2) return false;
    const std::vector<double>* column = &m_psatMmHg;
    size_t k = 0;
    bool chosen = false;
    if (sublimation && m_psubMmHg.size() >= 2) {
        k = Locate(m_psubMmHg, pressureMmHg, 0);
        // A zero at either end means that the sublimation curve has no values around this
        // pressure, and the psat column is used instead. GetSaturationPressure has no such
        // fallback.
        if (m_psubMmHg[k] != 0 && m_psubMmHg[k + 1] != 0) {
            column = &m_psubMmHg;
            chosen = true;
        }
    }
    if (!chosen) {
        if (m_psatMmHg.size() < 2) return false;
        k = Locate(m_psatMmHg, pressureMmHg, 0);
    }
    double a = 0, b = 0;
    if (!ClausiusClapeyron(*column, k, a, b)) return false;
    // ln P = a would need an infinite temperature: the curve has no answer there, and neither
    // has a result that is not a positive, finite temperature.
    const double d = std::log(pressureMmHg) - a;
    const double t = d != 0 ? b / d : 0;
    if (!(t > 0) || !std::isfinite(t)) return false;
    temperatureK = t;
    return true;
}

// Works on the first unbroken run of positive volumes and ignores values after a gap. With 0, 34,
// 35, 0 at 60, 70, 80 and 90 K the run is 70 to 80 K: 75 K gives 34.5, 65 K gives 33.5 by
// extrapolation, and 85 K gives 0, meaning no liquid volume. A run of a single value holds for its
// own temperature and below.
double CGasCompressibilityTable::GetLiquidMolarVolume(double temperatureK) {
    const size_t n = std::min(m_vliquidCm3PerMol.size(), m_temperaturesK.size());
    size_t first = 0;
    while (first < n && !(m_vliquidCm3PerMol[first] > 0)) ++first;
    size_t end = first;
    while (end < n && m_vliquidCm3PerMol[end] > 0) ++end;
    if (end == first) return 0;
    if (temperatureK > m_temperaturesK[end - 1]) return 0;
    if (end - first == 1) return m_vliquidCm3PerMol[first];
    // Linear interpolation within the run, extrapolating below it from its first segment.
    size_t i = first;
    while (i + 2 < end && temperatureK > m_temperaturesK[i + 1]) ++i;
    const double t0 = m_temperaturesK[i], t1 = m_temperaturesK[i + 1];
    const double v0 = m_vliquidCm3PerMol[i], v1 = m_vliquidCm3PerMol[i + 1];
    return v0 + (temperatureK - t0) * (v1 - v0) / (t1 - t0);
}

// ---- text file ---------------------------------------------------------------------------------

int CGasCompressibilityTable::LoadFromFile(const std::string& path) {
    m_status = kOk;
    m_path = path;
    // Binary mode hands over the line ends as they are stored, so SplitLines sees the same text on
    // each platform. If the file cannot be opened, only the status and the path have changed.
    std::ifstream file(path, std::ios::binary);
    if (!file) return m_status = kCannotOpenForReading;
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return m_status = kReadFailed;
    return LoadFromText(text);
}

int CGasCompressibilityTable::LoadFromText(const std::string& text) {
    m_status = kOk;
    // Raises the status but never lowers it, so a later, milder finding cannot hide a graver one.
    // This relies on the numeric order of the status values. Raising does not end the load; fatal
    // cases return.
    auto raise = [this](int s) {
        if (s > m_status) m_status = s;
    };
    const std::vector<std::string_view> lines = SplitLines(text);
    size_t idx = 0;

    // 1. Version line, or none (version 1, the first line is data).
    int version = 1;
    // "FPIv7" gives version 7 and "FPIv0" counts as 1, while "FPIvx" fails. A number above
    // kFileVersion is accepted and read by the rules of the newest layout.
    if (!lines.empty() && lines[0].size() >= 5 && lines[0].substr(0, 4) == "FPIv") {
        int32_t v = 0;
        if (!ParseInt(lines[0].substr(4), v)) return m_status = kReadFailed;
        version = v < 1 ? 1 : v;
        idx = 1;
    }
    if (version < kFileVersion) raise(kOlderVersion);

    // 2. Comment lines at this place only.
    while (idx < lines.size() && !lines[idx].empty() && lines[idx][0] == '#') ++idx;

    // 3. Scalars.
    ResetConstants();
    m_pressuresMmHg.clear();
    m_temperaturesK.clear();
    m_psatMmHg.clear();
    m_psubMmHg.clear();
    m_gamma.clear();
    m_vliquidCm3PerMol.clear();
    m_z.clear();
    m_pressureHint = m_temperatureHint = 0;

    if (version >= 2) {
        // One line of the scalar block: its key, the first version that has it, and the field to
        // fill. Just one of the two pointers is set, and it decides how the value is parsed.
        struct Scalar {
            const char* key;
            int fromVersion;
            double* real;
            int32_t* integer;
        };
        // The entries stand in file order, and LoadFromText expects the lines in that order.
        // SaveToText has to write them in the same sequence.
        const Scalar scalars[] = {
            {"number_of_atoms", 7, nullptr, &m_numberOfAtoms},
            {"MW", 2, &m_molarMass, nullptr},
            {"MFC", 2, &m_mfcFactor, nullptr},
            {"Kalrez", 2, nullptr, &m_kalrez},
            {"HSD", 2, &m_hardSphereDiameter, nullptr},
            {"TC", 4, &m_thermalConductivity, nullptr},
            {"specific_heat_capacity", 7, &m_specificHeatCapacity, nullptr},
            {"Tcrit", 2, &m_criticalTemperatureK, nullptr},
            {"Pcrit", 2, &m_criticalPressureMmHg, nullptr},
            {"Ttrip", 2, &m_triplePointTemperatureK, nullptr},
            {"Ptrip", 2, &m_triplePointPressureMmHg, nullptr},
        };
        for (const Scalar& s : scalars) {
            // A field newer than the file is skipped without using up a line, so a version 2 file
            // starts with MW. Words after the value are ignored.
            if (s.fromVersion > version) continue;
            if (idx >= lines.size()) return m_status = kReadFailed;
            auto words = SplitWords(lines[idx++]);
            if (words.empty() || words[0].size() > 63 || !EqualNoCaseAscii(words[0], s.key))
                return m_status = kBadKeyOrCount;
            if (words.size() < 2) return m_status = kReadFailed;
            bool ok = s.real ? ParseReal(words[1], *s.real) : ParseInt(words[1], *s.integer);
            if (!ok) return m_status = kReadFailed;
        }
    }

    // 4. Size everything from the temperature line and the number of lines after it. Blank lines
    // at the very end of the file are not rows.
    if (idx >= lines.size()) return m_status = kBadKeyOrCount;
    size_t lastLine = lines.size();
    while (lastLine > idx + 1 && IsBlankLine(lines[lastLine - 1])) --lastLine;
    const auto tempWords = SplitWords(lines[idx]);
    // The first word is the key and does not count. The clamp bounds the product formed below, and
    // a clamped count is still refused, since 16000 + 1 already exceeds the limit.
    const size_t nT = tempWords.empty() ? 0 : std::min(tempWords.size() - 1, kMaxWordsPlusLines);
    const size_t following = lastLine - idx - 1;
    // Version 1 has the lines psat, gamma and vliquid; later versions add psub.
    const size_t arrays = version >= 2 ? 4 : 3;
    if (following + 1 < arrays) return m_status = kBadKeyOrCount;
    if (nT + 1 + following > kMaxWordsPlusLines || nT * (following + 1) > kMaxGridCells)
        return m_status = kTableTooLarge;
    if (nT == 0) return m_status = kReadFailed;
    // The added row is the one for pressure 0, which the file does not contain. With 10 lines
    // after the temperatures in a version 7 file, 4 are columns and 6 are pressures, so nP is 7.
    const size_t nP = following - arrays + 1;
    m_pressuresMmHg.assign(nP, 0.0);
    m_temperaturesK.assign(nT, 0.0);
    m_psatMmHg.assign(nT, 0.0);
    m_psubMmHg.assign(nT, 0.0);
    m_gamma.assign(nT, 0.0);
    m_vliquidCm3PerMol.assign(nT, 0.0);
    m_z.assign(nP, std::vector<double>(nT, 0.0));

    // Reads one array line: the key (any word for the version-1 temperature line), then exactly
    // nT values and nothing after them.
    auto readArray = [&](const char* key, std::vector<double>& out) -> bool {
        if (idx >= lastLine) {
            raise(kReadFailed);
            return false;
        }
        auto words = SplitWords(lines[idx++]);
        if (words.empty()) {
            raise(kBadKeyOrCount);
            return false;
        }
        if (key && !EqualNoCaseAscii(words[0], key)) {
            raise(kBadKeyOrCount);
            return false;
        }
        // Array lines need an exact word count: 3 temperatures mean 4 words. The grid rows further
        // down are more lenient and only raise the status.
        if (words.size() != nT + 1) {
            raise(kBadKeyOrCount);
            return false;
        }
        for (size_t j = 0; j < nT; ++j) {
            if (!ParseReal(words[j + 1], out[j])) {
                raise(kReadFailed);
                return false;
            }
        }
        return true;
    };

    // 6, 7. Temperatures, strictly increasing.
    if (!readArray(version >= 2 ? "temperature" : nullptr, m_temperaturesK)) return m_status;
    // Equal neighbours would put a zero divisor into the interpolation. Written as a negated
    // comparison, the test also refuses a NaN.
    for (size_t j = 1; j < nT; ++j)
        if (!(m_temperaturesK[j] > m_temperaturesK[j - 1]))
            return m_status = kTemperaturesNotIncreasing;

    // 8. The columns.
    if (!readArray("psat", m_psatMmHg)) return m_status;
    if (version >= 2 && !readArray("psub", m_psubMmHg)) return m_status;
    if (!readArray("gamma", m_gamma)) return m_status;
    if (!readArray("vliquid", m_vliquidCm3PerMol)) return m_status;

    // 9. The grid: row 0 is pressure 0 with Z = 1; each further line a pressure and its factors.
    if (nP == 0) return m_status;
    // Any gas behaves ideally as its pressure goes to 0, hence the factor 1. Since pressures must
    // increase, the first one in the file has to be above 0.
    m_pressuresMmHg[0] = 0;
    m_z[0].assign(nT, 1.0);
    for (size_t r = 1; r < nP; ++r) {
        // No bounds test is needed here: nP was derived from the line count, so exactly nP - 1
        // lines are left after the arrays. A blank line among them fails the load.
        auto words = SplitWords(lines[idx++]);
        if (words.empty() || !ParseReal(words[0], m_pressuresMmHg[r]))
            return m_status = kReadFailed;
        if (!(m_pressuresMmHg[r] > m_pressuresMmHg[r - 1]))
            return m_status = kPressuresNotIncreasing;
        // Values missing at the end of a row become -1.0, which GetCompressibility takes as
        // absent, and the load goes on with a raised status. A word that is not a number ends it.
        for (size_t j = 0; j < nT; ++j) {
            if (j + 1 >= words.size()) {
                m_z[r][j] = -1.0;
                raise(kRowValuesMissingOrExtra);
            } else if (!ParseReal(words[j + 1], m_z[r][j])) {
                return m_status = kReadFailed;
            }
        }
        if (words.size() > nT + 1) raise(kRowValuesMissingOrExtra);
    }
    return m_status;
}

// Writes the layout that LoadFromText expects for kFileVersion, so keys and order must stay in
// step with it.
std::string CGasCompressibilityTable::SaveToText() const {
    std::string s;
    const char* eol = "\r\n";
    s += "FPIv" + std::to_string(kFileVersion) + eol;
    auto scalar = [&](const char* key, double v) {
        s += key;
        s += '\t';
        s += FormatReal(v);
        s += eol;
    };
    scalar("number_of_atoms", m_numberOfAtoms);
    scalar("MW", m_molarMass);
    scalar("MFC", m_mfcFactor);
    scalar("Kalrez", m_kalrez ? 1 : 0);
    scalar("HSD", m_hardSphereDiameter);
    scalar("TC", m_thermalConductivity);
    scalar("specific_heat_capacity", m_specificHeatCapacity);
    scalar("Tcrit", m_criticalTemperatureK);
    scalar("Pcrit", m_criticalPressureMmHg);
    scalar("Ttrip", m_triplePointTemperatureK);
    scalar("Ptrip", m_triplePointPressureMmHg);
    const size_t nT = m_temperaturesK.size();
    auto array = [&](const char* key, const std::vector<double>& v) {
        s += key;
        // A column shorter than the axis is filled up with zeros, because the loader refuses an
        // array line without exactly one value per temperature.
        for (size_t j = 0; j < nT; ++j) {
            s += '\t';
            s += FormatReal(j < v.size() ? v[j] : 0.0);
        }
        s += eol;
    };
    array("temperature", m_temperaturesK);
    array("psat", m_psatMmHg);
    array("psub", m_psubMmHg);
    array("gamma", m_gamma);
    array("vliquid", m_vliquidCm3PerMol);
    // Starts at 1 because the loader supplies the row for pressure 0 itself. Absent grid values
    // are written as -1.0, the mark for a missing factor.
    for (size_t r = 1; r < m_pressuresMmHg.size(); ++r) {
        s += FormatReal(m_pressuresMmHg[r]);
        for (size_t j = 0; j < nT; ++j) {
            s += '\t';
            s += FormatReal(r < m_z.size() && j < m_z[r].size() ? m_z[r][j] : -1.0);
        }
        s += eol;
    }
    return s;
}

int CGasCompressibilityTable::SaveToFile(const std::string& path) {
    m_status = kOk;
    m_path = path;
    // Text mode on Windows would turn the CR LF of the text into CR CR LF.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return m_status = kCannotCreateForWriting;
    const std::string text = SaveToText();
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Some write errors appear only when the buffer is emptied, so the flush has to come before
    // the final test.
    file.flush();
    if (!file) return m_status = kWriteFailed;
    return m_status;
}

// ---- stream form -------------------------------------------------------------------------------

void CGasCompressibilityTable::WriteData(CByteWriter& out) const {
    // Field order and widths are fixed by the stream. A change here needs a matching one in
    // ReadData and GetDataSize, and a new stream version.
    out.PutU8(kStreamVersion);
    out.PutI32(m_numberOfAtoms);
    out.PutF64(m_molarMass);
    out.PutF64(m_mfcFactor);
    out.PutI32(m_kalrez);
    out.PutF64(m_hardSphereDiameter);
    out.PutF64(m_thermalConductivity);
    out.PutF64(m_specificHeatCapacity);
    out.PutF64(m_criticalTemperatureK);
    out.PutF64(m_criticalPressureMmHg);
    out.PutF64(m_triplePointTemperatureK);
    out.PutF64(m_triplePointPressureMmHg);
    PutReals(out, m_pressuresMmHg);
    PutReals(out, m_temperaturesK);
    // The width of row 0 counts for the whole grid: shorter rows are filled up with -1.0 and
    // longer ones cut, so the stream holds a full rectangle.
    const uint32_t cols = m_z.empty() ? 0 : static_cast<uint32_t>(m_z[0].size());
    out.PutU32(static_cast<uint32_t>(m_z.size()));
    out.PutU32(cols);
    for (const auto& row : m_z)
        for (uint32_t j = 0; j < cols; ++j) out.PutF64(j < row.size() ? row[j] : -1.0);
    PutReals(out, m_psatMmHg);
    PutReals(out, m_psubMmHg);
    PutReals(out, m_gamma);
    PutReals(out, m_vliquidCm3PerMol);
}

size_t CGasCompressibilityTable::GetDataSize() const {
    size_t reals = m_pressuresMmHg.size() + m_temperaturesK.size() + m_psatMmHg.size() +
                   m_psubMmHg.size() + m_gamma.size() + m_vliquidCm3PerMol.size();
    const size_t cols = m_z.empty() ? 0 : m_z[0].size();
    reals += m_z.size() * cols;
    // The fixed part is 1 version byte, two 4-byte integers, nine doubles and eight 4-byte counts:
    // 1 + 8 + 72 + 32 = 113. A table of 3 pressures and 2 temperatures with full columns has 19
    // reals and takes 265 bytes.
    return 113 + 8 * reals;
}

bool CGasCompressibilityTable::ReadData(CByteReader& in) {
    CGasCompressibilityTable t;  // read aside; the table changes only when everything was read
    uint8_t version = 0;
    if (!in.Get(version) || version < 1 || version > kStreamVersion) return false;
    // The tests stand in stream order, not in version order. Fields that the version lacks keep
    // the values of the fresh table, and a stream that ends early is caught by the Ok() test after
    // the block.
    if (version >= 7) in.Get(t.m_numberOfAtoms);
    if (version >= 3) in.Get(t.m_molarMass);
    if (version >= 4) in.Get(t.m_mfcFactor);
    if (version >= 5) in.Get(t.m_kalrez);
    if (version >= 3) in.Get(t.m_hardSphereDiameter);
    if (version >= 6) in.Get(t.m_thermalConductivity);
    if (version >= 7) in.Get(t.m_specificHeatCapacity);
    if (version >= 3) {
        in.Get(t.m_criticalTemperatureK);
        in.Get(t.m_criticalPressureMmHg);
        in.Get(t.m_triplePointTemperatureK);
        in.Get(t.m_triplePointPressureMmHg);
    }
    if (!in.Ok()) return false;
    if (!GetReals(in, t.m_pressuresMmHg, kMaxAxisCount)) return false;
    if (!GetReals(in, t.m_temperaturesK, kMaxAxisCount)) return false;
    uint32_t rows = 0, cols = 0;
    if (!in.Get(rows) || !in.Get(cols)) return false;
    if (rows > kMaxGridRows || cols > kMaxGridColumns) return false;
    // The grid must match the axes, or a lookup would index past a row.
    // An empty grid is written with 0 columns; a column count beside 0 rows may only be the
    // temperature count, never a number that nothing in the stream backs.
    if (rows != t.m_pressuresMmHg.size() ||
        (cols != t.m_temperaturesK.size() && (rows > 0 || cols != 0)))
        return false;
    // Makes sure that the bytes of the grid are really there before memory is set aside for it.
    if (!in.Has(static_cast<size_t>(rows) * cols * 8)) return false;
    t.m_z.assign(rows, {});
    for (auto& row : t.m_z) row.assign(cols, 0.0);
    for (auto& row : t.m_z)
        for (auto& v : row) v = in.GetF64();
    const size_t nT = t.m_temperaturesK.size();
    // Version 1 stores no columns and version 2 no psub. Those stay at zero, which the saturation
    // and liquid volume lookups treat as no value.
    t.m_psatMmHg.assign(nT, 0.0);
    t.m_psubMmHg.assign(nT, 0.0);
    t.m_gamma.assign(nT, 0.0);
    t.m_vliquidCm3PerMol.assign(nT, 0.0);
    if (version == 2) {
        // A version-2 record carried a text here that nothing uses: tagged or legacy string form.
        uint8_t tag = 0;
        // The tagged form is a tag byte, a 16-bit number and a 32-bit length, followed by that
        // many bytes to skip.
        if (in.Has(1) && in.Current()[0] == 0xE0) {
            uint16_t one = 0;
            uint32_t bytes = 0;
            in.Get(tag);
            in.Get(one);
            in.Get(bytes);
            if (!in.Skip(bytes)) return false;
        } else {
            uint32_t marker = 0;
            if (!in.Get(marker)) return false;
            // After this marker come a count and count + 1 bytes. With a different marker only its
            // own four bytes are consumed. The largest count is refused because adding 1 would
            // wrap to 0 where size_t has 32 bits.
            if (marker == 0x05765768u) {
                uint32_t n = 0;
                if (!in.Get(n) || n == UINT32_MAX || !in.Skip(static_cast<size_t>(n) + 1))
                    return false;
            }
        }
    }
    auto readColumn = [&](std::vector<double>& column) {
        std::vector<double> v;
        if (!GetReals(in, v, kMaxAxisCount)) return false;
        if (v.size() != nT) return false;  // the columns run parallel to the temperature axis
        column = std::move(v);
        return true;
    };
    if (version >= 2) {
        if (!readColumn(t.m_psatMmHg)) return false;
        if (version >= 3 && !readColumn(t.m_psubMmHg)) return false;
        if (!readColumn(t.m_gamma)) return false;
        if (!readColumn(t.m_vliquidCm3PerMol)) return false;
    }
    if (!in.Ok()) return false;
    // Status and path belong to this object and not to the stream, so they are carried over before
    // the move replaces everything.
    t.m_status = m_status;
    t.m_path = m_path;
    *this = std::move(t);
    return true;
}

}  // namespace qvx
