/*
 * Loads a shared library at run time, finds its entry points by name and turns its results in kPa
 * and mol/L into gas properties in the program's units. CNISTRefProp holds the module and the list
 * of fluids, and CNISTRefPropCompressibility puts its questions for one fluid through it. The
 * library works on one current fluid that all callers share, so the queries select theirs with
 * SetFluid before they call. When the library or an entry point is missing, they report failure
 * through their return value.
 */
#include "desktop/gas/nist_refprop.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "desktop/core/ascii_text.h"

namespace qvx {

namespace {

// The library speaks kPa; the program's base pressure unit is mmHg.
constexpr double kKPaPerMmHg = 0.1333224;
// Gas constant in J/(mol K) with the density in mol/L and the pressure in kPa.
constexpr double kGasConstant = 8.31441;
// These lengths size the buffers and are also passed to the library, so buffer and argument must
// change together.
constexpr size_t kErrorTextLength = 256;
constexpr size_t kPathLength = 256;
constexpr size_t kMaxComponents = 20;  // the library's composition arrays have this many slots

// The library's calling convention: every argument by address, the lengths of the character
// arguments appended at the end.
using FnSetMod = void (*)(int32_t*, char*, char*, char*, int32_t*, char*, long, long, long, long);
using FnSetup = void (*)(int32_t*, char*, char*, char*, int32_t*, char*, long, long, long, long);
using FnInfo = void (*)(int32_t*, double*, double*, double*, double*, double*, double*, double*,
                        double*, double*, double*);
using FnSat = void (*)(double*, double*, int32_t*, double*, double*, double*, double*, double*,
                       int32_t*, char*, long);
using FnTpRho = void (*)(double*, double*, double*, int32_t*, int32_t*, double*, int32_t*, char*,
                         long);

// Guards the path string below, and nothing else.
std::mutex g_pathMutex;
std::string g_libraryPath;

std::string ProgramFolder() {
    std::error_code ec;
    // The link names the running executable whatever the working directory is; if it cannot be
    // read, the current directory stands in.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "./";
    return exe.parent_path().string() + "/";
}

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Text longer than the buffer is cut, and no terminating zero is written, so the receiver depends
// on the length passed with it. "EOS" in four characters becomes "EOS" and one blank.
void CopyText(char* buffer, size_t size, const std::string& text) {
    std::memset(buffer, ' ', size);  // fixed-length character arguments are blank-padded
    std::memcpy(buffer, text.data(), std::min(size, text.size()));
}

// One saturation call for a pure fluid: the known state variable in, the other one and the liquid
// density out (both saturation entry points take the same arguments). The outputs are written
// only when the library reports no error.
bool CallSaturation(FnSat sat, double known, bool sublimation, double& unknown,
                    double& liquidDensityMolPerL) {
    // Arguments go by address, so the library gets locals and cannot write into the caller's
    // variables.
    double in = known, out = 0, dl = 0, dv = 0;
    // A pure fluid has the whole composition in the first slot; the initializer sets the other
    // slots to zero.
    double x[kMaxComponents] = {1.0}, xl[kMaxComponents] = {}, xv[kMaxComponents] = {};
    int32_t phase = sublimation ? 3 : 2, ierr = 0;
    char herr[kErrorTextLength];
    CopyText(herr, sizeof herr, "");
    sat(&in, x, &phase, &out, &dl, &dv, xl, xv, &ierr, herr, kErrorTextLength);
    if (ierr != 0) return false;
    unknown = out;
    liquidDensityMolPerL = dl;
    return true;
}

}  // namespace

// Must run before the first GetRefProp call. Later it changes the path reported by GetLibraryPath
// and the check in IsRefPropInstalled, but not the module already loaded.
void CNISTRefProp::SetLibraryPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_pathMutex);
    g_libraryPath = path;
}

std::string CNISTRefProp::GetLibraryPath() {
    std::lock_guard<std::mutex> lock(g_pathMutex);
    // Returns a copy made under the lock, so a later SetLibraryPath does not affect the caller's
    // string.
    if (!g_libraryPath.empty()) return g_libraryPath;
    return ProgramFolder() + "librefprop.so";
}

std::string CNISTRefProp::GetFluidFolder() {
    return std::filesystem::path(GetLibraryPath()).parent_path().string() + "/fluids/";
}

// Both the library file and the folder with the fluid files must be there. With the error code
// argument a failed check counts as false instead of throwing.
bool IsRefPropInstalled() {
    std::error_code ec;
    return std::filesystem::is_regular_file(CNISTRefProp::GetLibraryPath(), ec) &&
           std::filesystem::is_directory(CNISTRefProp::GetFluidFolder(), ec);
}

CNISTRefProp& CNISTRefProp::GetRefProp() {
    // Built on the first call and kept until the program ends. Without an installation the path is
    // empty, and the object then has no module to load.
    static CNISTRefProp instance(IsRefPropInstalled() ? CNISTRefProp::GetLibraryPath() : "");
    return instance;
}

std::string FindRefPropFluid(const std::string& name) {
    return CNISTRefProp::GetRefProp().FindFluid(name);
}

CNISTRefProp::CNISTRefProp(const std::string& libraryPath) {
    if (libraryPath.empty()) return;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(libraryPath, ec)) return;
    // RTLD_NOW resolves the library's symbols at once, so an incomplete library fails here and not
    // in the middle of a later call. RTLD_LOCAL keeps its names out of the lookup for other
    // modules.
    m_module = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_module) return;
    m_folder = std::filesystem::path(libraryPath).parent_path().string() + "/";

    // The fluid list: each ".fld" file's chemical formula, from the line that names it.
    const std::filesystem::path fluids = m_folder + "fluids";
    // If the folder cannot be opened, the error code makes the loop run zero times and the list
    // stays empty.
    for (const auto& entry : std::filesystem::directory_iterator(fluids, ec)) {
        std::string ext = entry.path().extension().string();
        if (!EqualNoCaseAscii(ext, ".fld") || !entry.is_regular_file(ec)) continue;
        std::ifstream file(entry.path());
        std::string line;
        while (std::getline(file, line)) {
            if (line.size() > 1000) line.resize(1000);
            size_t at = line.find("!chemical formula");
            // The formula is the text in front of the marker: "N2   !chemical formula" gives "N2",
            // stored with the file's name without extension. A marker at the very start has no
            // formula before it and is passed over.
            if (at != std::string::npos && at > 0) {
                m_fluids.emplace_back(Trim(line.substr(0, at)), entry.path().stem().string());
                break;
            }
        }
    }

    // Done before SetFluid below makes the first SETUPdll call. The trailing lengths repeat the
    // buffer sizes in the order of the character arguments.
    if (auto setmod = reinterpret_cast<FnSetMod>(Symbol("SETMODdll"))) {
        int32_t nc = 1, ierr = 0;
        char mix[4], ij[4], rules[4], herr[kErrorTextLength];
        CopyText(mix, 4, "EOS");
        CopyText(ij, 4, "NBS");
        CopyText(rules, 4, "NBS");
        CopyText(herr, sizeof herr, "Ok");
        setmod(&nc, mix, ij, rules, &ierr, herr, 4, 4, 4, kErrorTextLength);
    }
    SetFluid("N2");
}

CNISTRefProp::~CNISTRefProp() {
    // Every pointer obtained from Symbol is dead after this.
    if (m_module) dlclose(m_module);
    m_module = nullptr;
}

// Null if there is no module or it lacks the name; callers test the result before they call
// through it.
void* CNISTRefProp::Symbol(const char* name) const {
    return m_module ? dlsym(m_module, name) : nullptr;
}

// Accepts a formula or a file name in any letter case, and the first match wins. It returns the
// file name in both cases, since SetFluid builds the path from it; an unknown gas gives an empty
// string.
std::string CNISTRefProp::FindFluid(const std::string& name) const {
    for (const auto& [formula, stem] : m_fluids)
        if (EqualNoCaseAscii(formula, name) || EqualNoCaseAscii(stem, name)) return stem;
    return {};
}

void CNISTRefProp::SetFluid(const std::string& name) {
    // Saves a new setup when the fluid is already current. The count matters because the name is
    // stored even when SETUPdll is missing, and a stored name alone does not mean that a setup was
    // made.
    if (EqualNoCaseAscii(name, m_currentFluid) && m_setupCount > 0) return;
    m_currentFluid = name;
    auto setup = reinterpret_cast<FnSetup>(Symbol("SETUPdll"));
    if (!setup) return;
    int32_t nc = 1, ierr = 0;
    char file[kPathLength], mix[kPathLength], ref[4], herr[kErrorTextLength];
    CopyText(file, sizeof file, m_folder + "fluids/" + name + ".fld");
    CopyText(mix, sizeof mix, m_folder + "fluids/HMX.BNC");
    CopyText(ref, sizeof ref, "DEF");
    CopyText(herr, sizeof herr, "Ok");
    ++m_setupCount;
    setup(&nc, file, mix, ref, &ierr, herr, kPathLength, kPathLength, 4, kErrorTextLength);
}

bool CNISTRefProp::ReadConstants(const std::string& fluid, SConstants& out) {
    auto info = reinterpret_cast<FnInfo>(Symbol("INFOdll"));
    if (!info) return false;
    SetFluid(fluid);
    int32_t component = 1;
    double v[10] = {};
    // The library fills all ten values, and only four are passed on. They stay in its own units
    // here, with the pressure in kPa.
    info(&component, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9]);
    out.molarMassGPerMol = v[0];
    out.triplePointTemperatureK = v[1];
    out.criticalTemperatureK = v[3];
    out.criticalPressureKPa = v[4];
    return true;
}

bool CNISTRefProp::SaturationAtTemperature(const std::string& fluid, double temperatureK,
                                           bool sublimation, double& pressureKPa,
                                           double& liquidDensityMolPerL) {
    auto satt = reinterpret_cast<FnSat>(Symbol("SATTdll"));
    if (!satt) return false;
    SetFluid(fluid);
    // On failure both outputs keep the values they had before the call.
    return CallSaturation(satt, temperatureK, sublimation, pressureKPa, liquidDensityMolPerL);
}

bool CNISTRefProp::SaturationAtPressure(const std::string& fluid, double pressureKPa,
                                        bool sublimation, double& temperatureK) {
    auto satp = reinterpret_cast<FnSat>(Symbol("SATPdll"));
    if (!satp) return false;
    SetFluid(fluid);
    // CallSaturation also delivers a density, which is dropped here. Pressure is the known value
    // this time and temperature the result.
    double liquidDensity = 0;
    return CallSaturation(satp, pressureKPa, sublimation, temperatureK, liquidDensity);
}

bool CNISTRefProp::Density(const std::string& fluid, double temperatureK, double pressureKPa,
                           double& densityMolPerL) {
    auto tprho = reinterpret_cast<FnTpRho>(Symbol("TPRHOdll"));
    if (!tprho) return false;
    SetFluid(fluid);
    // Temperature and pressure go in and the density comes back in d, which reaches the caller
    // only if ierr is zero.
    double t = temperatureK, p = pressureKPa, d = 0;
    double x[kMaxComponents] = {1.0};
    int32_t phase = 2, guess = 0, ierr = 0;
    char herr[kErrorTextLength];
    CopyText(herr, sizeof herr, "");
    tprho(&t, &p, x, &phase, &guess, &d, &ierr, herr, kErrorTextLength);
    if (ierr != 0) return false;
    densityMolPerL = d;
    return true;
}

// ---- a source for one gas
// ------------------------------------------------------------------------

CNISTRefPropCompressibility::CNISTRefPropCompressibility(const std::string& gasName)
    : CNISTRefPropCompressibility(CNISTRefProp::GetRefProp(), gasName) {}

// Resolves the gas name once and keeps the file name for later queries. The constants are read
// here too, because the saturation methods check their ranges against the critical point.
CNISTRefPropCompressibility::CNISTRefPropCompressibility(CNISTRefProp& library,
                                                         const std::string& gasName)
    : m_library(library), m_fluidName(library.FindFluid(gasName)) {
    CNISTRefProp::SConstants c;
    if (m_library.ReadConstants(m_fluidName, c)) {
        m_molarMass = c.molarMassGPerMol;
        m_triplePointTemperatureK = c.triplePointTemperatureK;
        m_criticalTemperatureK = c.criticalTemperatureK;
        // Converted once, so that later checks compare mmHg with mmHg: 1000 kPa becomes about
        // 7500.6 mmHg.
        m_criticalPressureMmHg = c.criticalPressureKPa / kKPaPerMmHg;
    }
}

// Returns pressure / (density * R * temperature), or -1 if there is no result. For 900 mmHg, which
// is 119.99 kPa, at 300 K and a density of 0.05 mol/L, that is 119.99 / 124.72, or about 0.962.
double CNISTRefPropCompressibility::GetCompressibility(double pressureMmHg, double temperatureK) {
    if (temperatureK <= 1e-9) return -1.0;
    const double pKPa = pressureMmHg * kKPaPerMmHg;
    double density = 0;
    if (!m_library.Density(m_fluidName, temperatureK, pKPa, density)) return -1.0;
    const double denominator = density * kGasConstant * temperatureK;
    // A zero density would otherwise lead to a division by zero.
    if (denominator == 0) return -1.0;
    return pKPa / denominator;
}

bool CNISTRefPropCompressibility::GetSaturationPressure(double& pressureMmHg, double temperatureK,
                                                        bool sublimation) {
    // Above the critical temperature liquid and vapour no longer coexist, so there is no
    // saturation pressure to ask for. The critical temperature itself is let through.
    if (temperatureK > m_criticalTemperatureK || temperatureK <= 0) return false;
    double pKPa = 0, dl = 0;
    if (!m_library.SaturationAtTemperature(m_fluidName, temperatureK, sublimation, pKPa, dl))
        return false;
    pressureMmHg = pKPa / kKPaPerMmHg;
    return true;
}

// The counterpart of GetSaturationPressure, bounded by the critical pressure. The argument is
// converted to kPa for the call, and the temperature needs no conversion.
bool CNISTRefPropCompressibility::GetSaturationTemperature(double& temperatureK,
                                                           double pressureMmHg, bool sublimation) {
    if (pressureMmHg > m_criticalPressureMmHg || pressureMmHg <= 0) return false;
    double t = 0;
    if (!m_library.SaturationAtPressure(m_fluidName, pressureMmHg * kKPaPerMmHg, sublimation, t))
        return false;
    temperatureK = t;
    return true;
}

double CNISTRefPropCompressibility::GetLiquidMolarVolume(double temperatureK) {
    double pKPa = 0, dl = 0;
    if (!m_library.SaturationAtTemperature(m_fluidName, temperatureK, false, pKPa, dl)) return 0;
    if (dl <= 0) return 0;
    // The density is in mol/L and a litre has 1000 cm3, so 25 mol/L gives 40 cm3/mol. A result of
    // 0 means no value, unlike the -1 of GetCompressibility.
    return 1000.0 / dl;
}

}  // namespace qvx
