/*
 * Reads an instrument's binary data file and its helium companion and turns the dosing steps into
 * a cumulative isotherm. The constructor does all the work, and both files pass through ReadFile
 * into the same members, so the companion is read first and its free spaces are taken before the
 * main file overwrites its values. The first failure sets the status and ends construction,
 * leaving later results at their defaults. Gas volumes, molar mass and saturation pressure come
 * from REFPROP, which is needed only once both files have been read.
 */
#include "desktop/report/foreign_data_file.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "desktop/calc/gas_ads_arithmetic.h"
#include "desktop/gas/nist_refprop.h"
#include "desktop/records/file_spec.h"

namespace {

// The offset carries single-precision rounding, about 273.149994, and is both added to
// temperatures and used as the limit that tells Celsius from kelvin.
constexpr double kCelsiusOffset = static_cast<double>(273.15f);
constexpr double kMmHgPerBar = 1.0 / 0.00133322;
constexpr double kMmHgToCm3Stp = 1.3332237e-5;

double TempK(int16_t celsius) {
    return celsius + kCelsiusOffset;
}

CStr FixedAscii(qvx::CByteReader& in, int width) {
    CStr s;
    s.ReadAscii(in, width);
    return s;
}

}  // namespace

CForeignDataFile::CForeignDataFile(const std::string& path) : m_path(path) {
    namespace fs = std::filesystem;
    if (!fs::exists(path)) {
        m_status = kForeignFileMissing;
        return;
    }
    // Only the extension changes, so run.HIsh is paired with run.HIHe in the same folder.
    m_companion = fs::path(path).replace_extension("HIHe").string();
    if (!fs::exists(m_companion)) {
        m_status = kForeignCompanionMissing;
        return;
    }
    if (!ReadFile(m_companion)) {
        // ReadFile stores the version text before most of its checks, so it can be used after a
        // failure. A file that cannot be opened leaves it empty, which gives version 0 and the old
        // status.
        m_status = GetVersion() < 6 ? kForeignCompanionUnreadableOld : kForeignCompanionUnreadable;
        return;
    }
    // A companion with fewer than two helium steps gives no measured free space: the stored
    // values serve, as for a measurement that gave none.
    if (m_points.size() >= 2) {
        const auto& a = m_points[0].r;
        const auto& b = m_points[1].r;
        // The dose and final readings have the zero reading r[4] taken off. m_volume1 is still the
        // companion's value at this point.
        m_freeSpace1 = qvx::FreeSpaceFromExpansion(m_volume1, a[1] - a[4], a[10] - a[4], a[9]);
        m_freeSpace2 = qvx::FreeSpaceFromExpansion(m_volume1, b[1] - b[4], b[10] - b[4], b[9]);
    }
    // ReadFile clears the points only after its own checks pass, so without this a main file that
    // fails early would leave the companion's steps in place.
    m_points.clear();
    if (!ReadFile(path)) {
        m_status = kForeignFileUnreadable;
        return;
    }
    // The free spaces are replaced as a pair: one that is zero or negative discards both. The
    // stored values are by now those of the main file.
    if (m_freeSpace1 <= 0 || m_freeSpace2 <= 0) {
        m_freeSpace1 = m_storedFreeSpace1;
        m_freeSpace2 = m_storedFreeSpace2;
    }
    if (!qvx::IsRefPropInstalled()) {
        m_status = kForeignNoRefProp;
        return;
    }
    qvx::CNISTRefPropCompressibility gas(m_gasName.ToUtf8());
    m_molarMass = gas.GetMolarMass();
    double sumSample = 0, sumManifold = 0, previousP = 0, previousQ = 0, maxP = 0;
    for (size_t i = 0; i < m_points.size(); ++i) {
        const auto& r = m_points[i].r;
        double dose = r[1], fin = r[10], zero = r[4], volume = m_volume1;
        // A zero dose reading, final reading or first volume switches the whole step to the second
        // set of readings, with its own zero r[2] and m_volume2, so the two sets are never mixed.
        if (r[1] == 0 || r[10] == 0 || m_volume1 == 0) {
            dose = r[6];
            fin = r[8];
            zero = r[2];
            volume = m_volume2;
        }
        const double doseMmHg = (dose - zero) * kMmHgPerBar;
        const double finalMmHg = (fin - zero) * kMmHgPerBar;
        // The gas dosed is the amount in the volume before the step less the amount left after it,
        // each at its own temperature, r[7] and r[9].
        const double dosed = qvx::GasVolumeAtStp(doseMmHg, volume, r[7], gas) -
                             qvx::GasVolumeAtStp(finalMmHg, volume, r[9], gas);
        // The total builds on the step before, less a small term in its final pressure. With 2
        // dosed, a previous total of 5 and a previous pressure of 100 mmHg, this gives 2 - 0.00133
        // + 5 = 6.99867. The first step has neither term.
        const double q = dosed - previousP * kMmHgToCm3Stp + previousQ;
        m_pressures.push_back(finalMmHg);
        m_quantities.push_back(q);
        previousP = finalMmHg;
        previousQ = q;
        sumSample += r[11];
        sumManifold += r[9];
        // On equal pressures the later step wins. Because maxP starts at 0, negative pressures are
        // passed over.
        if (finalMmHg >= maxP) {
            maxP = finalMmHg;
            m_highestIndex = i;
        }
    }
    if (!m_points.empty()) {
        m_meanSampleTemperature = sumSample / static_cast<double>(m_points.size());
        m_meanManifoldTemperature = sumManifold / static_cast<double>(m_points.size());
    }
    // A saturation pressure exists only below the critical temperature. Otherwise, or when the
    // calculation fails, the default of 760 stays and m_saturationComputed remains false.
    if (gas.GetCriticalTemperature() > m_meanSampleTemperature) {
        double p = 0;
        if (gas.GetSaturationPressure(p, m_meanSampleTemperature, false)) {
            m_saturationPressure = p;
            m_saturationComputed = true;
        }
    }
}

// The fields are read strictly in sequence, so every skip must match the layout's widths. Values
// read before a failure stay in the object.
bool CForeignDataFile::ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)),
                               std::istreambuf_iterator<char>());
    qvx::CByteReader in(bytes);
    // Header.
    in.GetU16();
    FixedAscii(in, 32);
    FixedAscii(in, 32);
    m_versionText = FixedAscii(in, 10);
    in.Skip(kHeaderSize - 2 - 32 - 32 - 10);
    // Four text groups, thirty unused texts and two spare bytes.
    in.Skip(4 * 132 + 15 * 12 + 15 * 8 + 2);
    // Conditions.
    const size_t condStart = in.Pos();
    m_temperature1K = TempK(in.GetI16());
    in.Skip(4 * 2 + 3 * 4 + 400 + 2 * 4 + 10);
    m_gasName = FixedAscii(in, 40);
    m_flag = in.GetU8() != 0;
    in.Skip(1 + 204);
    m_temperature2K = TempK(in.GetI16());
    in.Skip(3 * 2 + 4 + 2 * 2);
    m_storedFreeSpace1 = in.GetF32();
    in.Skip(12);
    m_storedFreeSpace2 = in.GetF32();
    in.Skip(12);
    m_volume2 = in.GetF32();
    m_volume1 = in.GetF32();
    in.Skip(2 * 4 + 12);
    // The widths read and skipped since condStart must add up to 762 bytes; a changed field width
    // makes this check refuse every file.
    if (!in.Ok() || in.Pos() - condStart != kConditionsSize) return false;
    // Point groups: the count is checked against the bytes present before anything is kept.
    uint32_t groups = in.GetU32();
    // A group takes 4 * 108 = 432 bytes, so ten groups need 4320. The count is widened before
    // multiplying so that a large one does not wrap in 32 bits.
    if (!in.Ok() || !in.Has(static_cast<size_t>(groups) * kPointsPerGroup * kPointSize))
        return false;
    m_points.clear();
    for (uint32_t g = 0; g < groups; ++g) {
        SPoint p;
        in.GetU16();
        in.GetU16();
        for (double& v : p.r) v = in.GetF64();
        // r[3] alone decides for all five temperatures: at 25 they are taken as Celsius and
        // shifted, at 300 they are left as kelvin.
        if (p.r[3] < kCelsiusOffset)
            for (int k : {3, 5, 7, 9, 11}) p.r[static_cast<size_t>(k)] += kCelsiusOffset;
        m_points.push_back(p);
        // Only the first point of each group of four is kept; the other three, 324 bytes, are
        // passed over.
        in.Skip((kPointsPerGroup - 1) * kPointSize);
    }
    return in.Ok();
}

// The version is the leading digit of the text, so "7.01" gives 7; empty text, a zero or a letter
// gives 0.
int CForeignDataFile::GetVersion() const {
    if (m_versionText.IsEmpty()) return 0;
    int v = m_versionText.GetAt(0) - u'0';
    return v > 0 && v <= 9 ? v : 0;
}

double CForeignDataFile::GetHighestPressure() const {
    // m_highestIndex is 0 even when there are no steps, so the list has to be checked before
    // indexing.
    return m_pressures.empty() ? 0 : m_pressures[m_highestIndex];
}

CStr CForeignDataFile::GetErrorText() const {
    auto unreadable = [](const std::string& p) {
        CWideFormat f = LoadFormat(kMsgForeignUnreadable);
        f % CFileSpec(CStr::FromUtf8(p)).GetCompactPath(54).ToWide();
        return CStr(f);
    };
    switch (m_status) {
        case kForeignOk:
            return CStr();
        case kForeignCompanionMissing:
        case kForeignCompanionUnreadable:
        case kForeignCompanionUnreadableOld:
            return unreadable(m_companion);
        case kForeignFileMissing:
        case kForeignFileUnreadable:
            return unreadable(m_path);
        case kForeignNoRefProp:
            return CStr::CStrFromResource(kMsgForeignNoRefProp);
    }
    // Reached only by a status outside the enumeration.
    return CStr();
}
