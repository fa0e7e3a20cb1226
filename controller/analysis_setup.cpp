#include "controller/analysis_setup.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/board/paths.h"

namespace {

constexpr int kLastDataFileNumber = 99999;

std::string DataFileName(int n) {
    char name[16];
    std::snprintf(name, sizeof name, "%05d.dat", n);
    return name;
}

// The number of the newest data file in `dir` ("NNNNN.dat"), 0 when there is none. Temporary
// files, the calibration files and files kept aside do not count.
int NewestDataFileNumber(const std::string& dir) {
    int newest = 0;
    DIR* d = opendir(dir.c_str());
    if (!d) return 0;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() != 9 || name.compare(5, 4, ".dat") != 0) continue;
        bool digits = true;
        for (size_t i = 0; i < 5; ++i) digits = digits && name[i] >= '0' && name[i] <= '9';
        if (digits) newest = std::max(newest, std::stoi(name.substr(0, 5)));
    }
    closedir(d);
    return newest;
}

// The value after "label" on a line of its own; false when the line is not that label's.
bool ReadLabelled(std::istream& in, const char* label, std::string& value) {
    std::string line;
    if (!std::getline(in, line) || line.rfind(label, 0) != 0) return false;
    value = line.substr(std::strlen(label));
    return true;
}

bool ReadLabelledNumber(std::istream& in, const char* label, double& value) {
    std::string text;
    if (!ReadLabelled(in, label, text)) return false;
    std::istringstream is(text);
    double v = 0.0;
    if (!(is >> v) || !std::isfinite(v)) return false;
    value = v;
    return true;
}

}  // namespace

SRunSetup SRunSetup::Defaults() {
    SRunSetup g;
    // Twenty points: twelve up the adsorption branch, eight down the desorption branch.
    g.adAdsorption = {0.05, 0.075, 0.10, 0.125, 0.15, 0.175, 0.20, 0.225, 0.25, 0.275, 0.30, 0.40};
    g.adDesorption = {0.35, 0.30, 0.25, 0.20, 0.175, 0.15, 0.125, 0.10};
    return g;
}

SRunSetup& SRunSetup::Current() {
    static SRunSetup g = Defaults();
    return g;
}

CCollectedData::CCollectedData(std::string model, std::string serial)
    : m_sModel(std::move(model)), m_sSerial(std::move(serial)) {}

double CCollectedData::Po(int i) const {
    if (m_aPoints.empty()) return 0.0;
    if (i < 0 || static_cast<size_t>(i) >= m_aPoints.size()) return m_aPoints.back().dPoMmHg;
    return m_aPoints[static_cast<size_t>(i)].dPoMmHg;
}

double CalculateFreeSpace(double volumeCorrection, double mass, double density,
                          double temperatureK) {
    // Standard temperature as the analyzer has always held it, in single precision.
    constexpr double kStandardK = static_cast<double>(273.15f);
    // A density or temperature of zero would make every quantity infinite: the sample's volume
    // then counts as nothing.
    double sample = 0.0;
    if (density > 0.0 && temperatureK > 0.0) sample = mass * kStandardK / density / temperatureK;
    return (volumeCorrection - sample) / 760.0;
}

double CalculateFreeSpaceAdjustment(double pressure, double newFreeSpace, double oldFreeSpace,
                                    double nonidealityPctPerAtm) {
    // 76000: percent per atmosphere to a fraction per mmHg.
    return (1.0 + nonidealityPctPerAtm / 76000.0 * pressure) *
           ((oldFreeSpace - newFreeSpace) * pressure);
}

double CCollectedData::GetFreeSpaceAdjustment(double pressure, double newFreeSpace) const {
    return CalculateFreeSpaceAdjustment(pressure, newFreeSpace, m_dFreeSpace,
                                        SRunSetup::Current().dNonidealityPctPerAtm);
}

void CCollectedData::ApplyFreeSpaceAdjustment(double volumeCorrection, double mass,
                                              double density) {
    const double freeSpace =
        CalculateFreeSpace(volumeCorrection, mass, density, m_sSample.dBathTemperatureK);
    if (freeSpace == m_dFreeSpace) return;
    // Each point measured with the old free space is brought to the new one before it is kept.
    for (SDataPoint& p : m_aPoints)
        p.dQuantityCm3Stp += GetFreeSpaceAdjustment(p.dPressureMmHg, freeSpace);
    m_dFreeSpace = freeSpace;
}

void CCollectedData::SetStartOfAnalysis(const std::string& serial) {
    m_sSerial = serial;
    m_aPoints.clear();
    m_fEnded = false;
    m_lStart = static_cast<int64_t>(std::time(nullptr));
}

void CCollectedData::SetEndOfAnalysis() {
    m_fEnded = true;
}

std::string ModuleFolder(const std::string& model, const std::string& serial,
                         const std::string& kind) {
    std::string s;
    for (char c : serial)
        if (c != ' ') s += c;
    std::string board = std::string(qvx::board::kPathSystemFiles) + model + "/" + kind + "/";
    if (!s.empty()) board += s + "/";
    qvx::board::MakeParentDirs(board + "x");
    return qvx::board::BoardPath(board);
}

std::string CCollectedData::Text() const {
    std::ostringstream os;
    // One line per field: a line break in the identification would split the file's layout.
    std::string id = m_sSample.sSampleId;
    for (char& c : id)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    os << "Sample ID: " << id << "\n";
    os << "Serial: " << m_sSerial << "\n";
    os << "Mass (g): " << m_sSample.dMassG << "\n";
    os << "Po (mmHg): " << m_sSample.dPoMmHg << "\n";
    os << "Free space (cm3 STP/mmHg): " << m_dFreeSpace << "\n";
    os << "Status: " << (m_fEnded ? "complete" : "running") << "\n";
    os << "Points: " << m_aPoints.size() << "\n";
    char line[160];
    for (const SDataPoint& p : m_aPoints) {
        std::snprintf(line, sizeof line, "%c %10.4f %10.5f %10.4f %9.5f %8u %u\n",
                      p.fDesorption ? 'D' : 'A', p.dPressureMmHg, p.dQuantityCm3Stp, p.dPoMmHg,
                      p.dPortDifferential, p.ulElapsedMs, p.ulAssignment);
        os << line;
    }
    return os.str();
}

bool CCollectedData::Save(bool newFile) {
    if (newFile || m_sFile.empty()) {
        // Numbered past the newest, never into a gap: the highest number is the newest data set.
        const std::string dir = ModuleFolder(m_sModel, m_sSerial, "data");
        const int next = NewestDataFileNumber(dir) + 1;
        if (next > kLastDataFileNumber) return false;
        m_sFile = dir + DataFileName(next);
    }
    if (m_sFile.empty()) return false;
    // Whole file under a temporary name, then renamed: a power failure leaves the old or the new.
    std::string tmp = m_sFile + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        if (!out) return false;
        out << Text();
        out.flush();
        if (!out) return false;
    }
    return std::rename(tmp.c_str(), m_sFile.c_str()) == 0;
}

bool CCollectedData::Load() {
    const std::string dir = ModuleFolder(m_sModel, m_sSerial, "data");
    const int newest = NewestDataFileNumber(dir);
    if (newest == 0) {
        // Nothing stored (or the storage was just cleared): no points, and no file that a later
        // save would bring back.
        m_aPoints.clear();
        m_sFile.clear();
        m_fEnded = false;
        m_dFreeSpace = 0.0;
        return true;
    }
    const std::string path = dir + DataFileName(newest);
    std::ifstream in(path);
    CCollectedData read(m_sModel, m_sSerial);
    read.m_sSample = m_sSample;
    std::string serial, status, count;
    double mass = 0.0, po = 0.0, freeSpace = 0.0;
    bool ok = in.is_open() && ReadLabelled(in, "Sample ID: ", read.m_sSample.sSampleId) &&
              ReadLabelled(in, "Serial: ", serial) && ReadLabelledNumber(in, "Mass (g): ", mass) &&
              ReadLabelledNumber(in, "Po (mmHg): ", po) &&
              ReadLabelledNumber(in, "Free space (cm3 STP/mmHg): ", freeSpace) &&
              ReadLabelled(in, "Status: ", status) &&
              (status == "complete" || status == "running") && ReadLabelled(in, "Points: ", count);
    size_t points = 0;
    if (ok) {
        std::istringstream is(count);
        ok = (is >> points) && points <= 100000;
    }
    for (size_t i = 0; ok && i < points; ++i) {
        std::string line;
        ok = static_cast<bool>(std::getline(in, line));
        if (!ok) break;
        std::istringstream ls(line);
        char branch = 0;
        SDataPoint p;
        ok = (ls >> branch >> p.dPressureMmHg >> p.dQuantityCm3Stp >> p.dPoMmHg >>
              p.dPortDifferential >> p.ulElapsedMs >> p.ulAssignment) &&
             (branch == 'A' || branch == 'D') && std::isfinite(p.dPressureMmHg) &&
             std::isfinite(p.dQuantityCm3Stp) && std::isfinite(p.dPoMmHg);
        p.fDesorption = branch == 'D';
        read.m_aPoints.push_back(p);
    }
    if (!ok) {
        // The bytes may still mean something to somebody: aside, not overwritten, not deleted.
        std::rename(path.c_str(), (path + ".damaged").c_str());
        m_aPoints.clear();
        m_sFile.clear();
        m_fEnded = false;
        m_dFreeSpace = 0.0;
        return false;
    }
    read.m_sSample.dMassG = mass;
    read.m_sSample.dPoMmHg = po;
    m_sSample = read.m_sSample;
    m_aPoints = std::move(read.m_aPoints);
    m_dFreeSpace = freeSpace;
    m_fEnded = status == "complete";
    m_sFile = path;
    return true;
}
