// Gas properties from a REFPROP shared library that the user installed. The library's path comes
// from the settings (SetLibraryPath); its fluid files are in the "fluids" folder beside it. When
// there is no library, IsRefPropInstalled() is false and callers keep to their property tables.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "desktop/calc/gas_compressibility.h"

namespace qvx {

// One program-wide object: the loaded library, its fluid list and the fluid it has set up.
class CNISTRefProp {
public:
    virtual ~CNISTRefProp();

    // Where the library is. Set from the settings before the first GetRefProp(); an empty path
    // means the program folder's "librefprop.so".
    static void SetLibraryPath(const std::string& path);
    static std::string GetLibraryPath();
    static std::string GetFluidFolder();

    static CNISTRefProp& GetRefProp();

    bool IsLoaded() const { return m_module != nullptr; }
    const std::string& GetCurrentFluid() const { return m_currentFluid; }
    // Number of fluid set-ups made (each switch of fluid costs one).
    int GetSetupCount() const { return m_setupCount; }

    void SetFluid(const std::string& name);

    struct SConstants {
        double molarMassGPerMol = 0;
        double triplePointTemperatureK = 0;
        double criticalTemperatureK = 0;
        double criticalPressureKPa = 0;
    };
    bool ReadConstants(const std::string& fluid, SConstants& out);
    // Saturation at a temperature: pressure in kPa and the liquid density in mol/L.
    bool SaturationAtTemperature(const std::string& fluid, double temperatureK, bool sublimation,
                                 double& pressureKPa, double& liquidDensityMolPerL);
    bool SaturationAtPressure(const std::string& fluid, double pressureKPa, bool sublimation,
                              double& temperatureK);
    // Density (mol/L) of the gas at a temperature and pressure.
    bool Density(const std::string& fluid, double temperatureK, double pressureKPa,
                 double& densityMolPerL);

    // The fluid file stem whose chemical formula or stem equals `name` without regard to case.
    std::string FindFluid(const std::string& name) const;
    const std::vector<std::pair<std::string, std::string>>& GetFluidList() const {
        return m_fluids;
    }

    // Loads a library from an explicit path (the program-wide object uses the configured one).
    explicit CNISTRefProp(const std::string& libraryPath);

private:
    void* Symbol(const char* name) const;

    std::string m_currentFluid;
    std::string m_folder;  // the library's folder, ending in '/'
    void* m_module = nullptr;
    int m_setupCount = 0;
    std::vector<std::pair<std::string, std::string>> m_fluids;  // (chemical formula, file stem)
};

// True when the configured library file and its "fluids" folder exist.
bool IsRefPropInstalled();
std::string FindRefPropFluid(const std::string& name);

// A gas property source over REFPROP for one gas, named by its formula ("N2") or fluid stem.
class CNISTRefPropCompressibility : public CGasCompressibilityBase {
public:
    explicit CNISTRefPropCompressibility(const std::string& gasName);
    // The same over a given library object (tests use their own).
    CNISTRefPropCompressibility(CNISTRefProp& library, const std::string& gasName);

    double GetCompressibility(double pressureMmHg, double temperatureK) override;
    bool GetSaturationPressure(double& pressureMmHg, double temperatureK,
                               bool sublimation) override;
    bool GetSaturationTemperature(double& temperatureK, double pressureMmHg,
                                  bool sublimation) override;
    double GetLiquidMolarVolume(double temperatureK) override;
    int GetNumberOfAtoms() override { return 1; }
    double GetMolarMass() override { return m_molarMass; }
    double GetCriticalTemperature() override { return m_criticalTemperatureK; }
    double GetCriticalPressure() override { return m_criticalPressureMmHg; }
    double GetTriplePointTemperature() override { return m_triplePointTemperatureK; }

    const std::string& GetFluidName() const { return m_fluidName; }

private:
    CNISTRefProp& m_library;
    std::string m_fluidName;
    double m_molarMass = 0;
    double m_criticalTemperatureK = 0;
    double m_criticalPressureMmHg = 0;
    double m_triplePointTemperatureK = 0;
};

}  // namespace qvx
