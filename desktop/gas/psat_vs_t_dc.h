// Saturation pressure against bath temperature as a saved record: up to ten (P, T) points, P in
// mmHg and T in kelvin. The curve fitted through them belongs to the calculations, which build it
// from these points.
#pragma once

#include <cstddef>
#include <pugixml.hpp>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/records/data_container.h"

namespace qvx {

class IGasReportPage;

class CPsatVsTDC : public CDataContainer {
public:
    static constexpr size_t kMaxPoints = 10;
    static constexpr uint8_t kVersion = 2;
    struct SPoint {
        double psat;
        double temperatureK;
    };

    CPsatVsTDC() { SetDefaults(); }

    // The point table. AddPoint and InsertPoint drop points beyond the tenth.
    void AddPoint(double psat, double temperatureK);
    void InsertPoint(size_t index, double psat, double temperatureK);
    void RemovePoint(size_t index);
    void Clear() { m_points.clear(); }
    size_t GetCount() const { return m_points.size(); }
    double GetPsatAt(size_t index) const;
    double GetTemperatureAt(size_t index) const;
    void SetPsatAt(size_t index, double value);
    void SetTemperatureAt(size_t index, double value);
    const std::vector<SPoint>& Points() const { return m_points; }

    uint8_t GetVersion() const override { return kVersion; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override { return static_cast<uint32_t>(GetCount() * 16 + 5); }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    // One "point" element per point under the parent.
    void WriteXml(pugi::xml_node parent) const;

    // The options-report table: title text 3232, columns (none, 3233 with the pressure unit,
    // 3234 with the temperature unit) and per point its number, pressure and temperature as
    // edit texts in the current units.
    struct SReportTable {
        CStr title;
        std::vector<CStr> columns;
        std::vector<std::vector<CStr>> rows;
    };
    SReportTable GetReportTable() const;
    // Appends that table to a report page below `after`; `after` becomes the table.
    void AddReportTable(IGasReportPage& page, void*& after) const;

    bool operator==(const CPsatVsTDC& other) const;

private:
    std::vector<SPoint> m_points;
};

// The point a new grid row gets when it is inserted at `index` (index == count appends): the
// linear extrapolation at either end, kept within the pressure and temperature ranges, or the
// midpoint between two points.
CPsatVsTDC::SPoint NewPsatPoint(const CPsatVsTDC& table, size_t index);

}  // namespace qvx
