// The data file of an instrument of another kind (".HIsh", with its helium companion "HIHe"):
// its dosing steps turned into an isotherm, with a status for every way reading can fail.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/records/data_container.h"

enum EForeignFileStatus {
    kForeignOk = 0,
    kForeignCompanionMissing = 1,
    kForeignCompanionUnreadable = 2,
    kForeignFileMissing = 3,
    kForeignFileUnreadable = 4,
    kForeignNoRefProp = 5,
    kForeignCompanionUnreadableOld = 6,
};

class CForeignDataFile {
public:
    static constexpr size_t kHeaderSize = 366;
    static constexpr size_t kConditionsSize = 762;
    static constexpr size_t kPointSize = 108;
    static constexpr size_t kPointsPerGroup = 4;

    struct SPoint {
        std::array<double, 13> r{};
    };

    explicit CForeignDataFile(const std::string& path);

    bool IsValid() const { return m_status == kForeignOk; }
    EForeignFileStatus GetStatus() const { return m_status; }
    CStr GetErrorText() const;
    int GetVersion() const;
    double GetHighestPressure() const;
    // Reads one file of the layout into the object; false as soon as the bytes run out.
    bool ReadFile(const std::string& path);

    std::vector<double> m_pressures;   // mmHg
    std::vector<double> m_quantities;  // cm3 STP, cumulative
    CStr m_versionText;
    CStr m_gasName;
    bool m_flag = false;
    double m_temperature1K = 0, m_temperature2K = 0;
    double m_storedFreeSpace1 = 0, m_storedFreeSpace2 = 0;
    double m_volume1 = 0, m_volume2 = 0;
    std::vector<SPoint> m_points;
    double m_freeSpace1 = 0, m_freeSpace2 = 0;
    double m_saturationPressure = 760.0;
    size_t m_highestIndex = 0;
    double m_meanSampleTemperature = 0, m_meanManifoldTemperature = 0;
    double m_molarMass = 1.0;
    bool m_saturationComputed = false;

private:
    EForeignFileStatus m_status = kForeignOk;
    std::string m_path;
    std::string m_companion;
};

enum EForeignMessage : unsigned { kMsgForeignNoRefProp = 6637, kMsgForeignUnreadable = 6638 };
