// The x/y point record of calculations, report types and isotherm data, and the readers of the
// two gas-data files that lie beside samples of the oldest layouts.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "desktop/core/str.h"
#include "desktop/records/data_container.h"

class CMMPoint : public CBaseDataContainer, public NMeta::IsDataContainer {
public:
    CMMPoint() = default;
    CMMPoint(double x, double y) : m_x(x), m_y(y) {}
    CMMPoint(const CMMPoint& other) = default;
    CMMPoint& operator=(const CMMPoint& other) {
        m_x = other.m_x;
        m_y = other.m_y;
        return *this;
    }

    // Only the lowest bit of the axis counts: even is x, odd is y.
    double& Coord(int axis) { return (axis & 1) ? m_y : m_x; }
    CMMPoint operator-(const CMMPoint& o) const { return CMMPoint(m_x - o.m_x, m_y - o.m_y); }

    void SetDefaults() override { m_x = m_y = 0; }
    uint32_t GetDataSize() const override { return 18; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    double m_x = 0;
    double m_y = 0;
};

// The gas names that samples of the oldest layouts refer to by index. Each import gets a table of
// its own, filled from the gas-data file beside the imported file, so one import never sees the
// names another read.
struct SLegacyGasName {
    CStr longName;   // at most 40 characters
    CStr shortName;  // at most 5 characters
};

class CLegacyGasNames {
public:
    CLegacyGasNames();
    // The first table (samples that come with "GASDAT.DAT") and the second ("GASDATM.DAT").
    std::array<SLegacyGasName, 5> m_first;
    std::array<SLegacyGasName, 4> m_second;
};

// "GASDAT.DAT": 532 bytes, gas name (16 UTF-16 characters), short name (4), numeric data.
class GasDataRecord {
public:
    static constexpr size_t kFileSize = 532;
    void SetDefaults();
    // Reads the file at the path (the folder above the imported file) and puts its names into
    // entry 1 of the first table; a missing or short file gives "OTHER" and "OTH".
    GasDataRecord& ReadFile(const std::string& path, CLegacyGasNames& names);
    bool ReadBytes(const std::vector<uint8_t>& bytes);

    CStr m_gasName;
    CStr m_shortName;
};

// "GASDATM.DAT": 496 bytes, the same names, 16 bytes and ten records of 44 bytes.
class GasDataRecordM {
public:
    static constexpr size_t kFileSize = 496;
    void SetDefaults();
    GasDataRecordM& ReadFile(const std::string& path, CLegacyGasNames& names);
    bool ReadBytes(const std::vector<uint8_t>& bytes);

    CStr m_gasName;
    CStr m_shortName;
};

// Reads up to `limit` bytes of a file; empty when it cannot be opened.
std::vector<uint8_t> ReadFileBytes(const std::string& path, size_t limit);
