// The gas property table: constants of a gas, its saturation, sublimation and liquid-volume columns
// over a temperature axis, and a grid of compressibility factors over pressure and temperature.
// It is imported from and exported to the ".FPI" text file and travels inside adsorptive and sample
// records in a binary stream form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "desktop/calc/gas_compressibility.h"
#include "linklib/bytestream.h"

namespace qvx {

class CGasCompressibilityTable : public CGasCompressibilityBase {
public:
    // Status of the last LoadFromFile or SaveToFile. 1 and 2 leave a usable table; 3 and above
    // stop the load and the table then holds what was read so far.
    enum EStatus {
        kOk = 0,
        kRowValuesMissingOrExtra = 1,
        kOlderVersion = 2,
        kBadKeyOrCount = 3,
        kTemperaturesNotIncreasing = 4,
        kPressuresNotIncreasing = 5,
        kReadFailed = 6,
        kWriteFailed = 7,
        kCannotOpenForReading = 8,
        kCannotCreateForWriting = 9,
        kTableTooLarge = 10,
    };

    static constexpr int kFileVersion = 7;
    static constexpr uint8_t kStreamVersion = 7;

    CGasCompressibilityTable() = default;

    void Reset();
    bool IsEmpty() const { return m_pressuresMmHg.empty() || m_temperaturesK.empty(); }

    // The ".FPI" text file. Both return the status and remember the path.
    int LoadFromFile(const std::string& path);
    int SaveToFile(const std::string& path);
    // The same operations under the names the collected-data editor uses.
    int Load(const std::string& path) { return LoadFromFile(path); }
    int Save(const std::string& path) { return SaveToFile(path); }
    // Parses or produces the text itself (the file operations wrap these).
    int LoadFromText(const std::string& text);
    std::string SaveToText() const;

    // Binary stream form. ReadData accepts stream versions 1..7 and changes the table only when
    // the whole record was read.
    void WriteData(CByteWriter& out) const;
    bool ReadData(CByteReader& in);
    size_t GetDataSize() const;

    // CGasCompressibilityBase
    double GetCompressibility(double pressureMmHg, double temperatureK) override;
    bool GetSaturationPressure(double& pressureMmHg, double temperatureK,
                               bool sublimation) override;
    bool GetSaturationTemperature(double& temperatureK, double pressureMmHg,
                                  bool sublimation) override;
    double GetLiquidMolarVolume(double temperatureK) override;
    int GetNumberOfAtoms() override { return m_numberOfAtoms; }
    double GetMolarMass() override { return m_molarMass; }
    double GetCriticalTemperature() override { return m_criticalTemperatureK; }
    double GetCriticalPressure() override { return m_criticalPressureMmHg; }
    double GetTriplePointTemperature() override { return m_triplePointTemperatureK; }

    // Fills the axes, columns and grid at once (the importers and tests build tables this way).
    // The grid is pressures.size() rows of temperatures.size() values. False when the sizes
    // disagree; the table is then unchanged.
    bool SetData(const std::vector<double>& pressuresMmHg, const std::vector<double>& temperaturesK,
                 const std::vector<std::vector<double>>& zGrid, const std::vector<double>& psatMmHg,
                 const std::vector<double>& psubMmHg, const std::vector<double>& gamma,
                 const std::vector<double>& vliquidCm3PerMol);

    int m_status = kOk;
    int32_t m_numberOfAtoms = 1;
    double m_molarMass = 0;  // g/mol
    double m_mfcFactor = 1.0;
    int32_t m_kalrez = 0;
    double m_hardSphereDiameter = 0;
    double m_thermalConductivity = 0;
    double m_specificHeatCapacity = 1.0;
    double m_criticalTemperatureK = 0;
    double m_criticalPressureMmHg = 0;
    double m_triplePointTemperatureK = 0;
    double m_triplePointPressureMmHg = 0;
    std::vector<double> m_pressuresMmHg;  // strictly increasing, first value 0
    std::vector<double> m_temperaturesK;  // strictly increasing
    std::vector<double> m_psatMmHg;       // parallel to the temperatures; <= 0: no value
    std::vector<double> m_psubMmHg;
    std::vector<double> m_gamma;
    std::vector<double> m_vliquidCm3PerMol;
    std::vector<std::vector<double>> m_z;  // one row per pressure, one value per temperature
    size_t m_pressureHint = 0;
    size_t m_temperatureHint = 0;
    std::string m_path;

private:
    void ResetConstants();
    bool ClausiusClapeyron(const std::vector<double>& column, size_t k, double& a, double& b) const;
};

}  // namespace qvx
