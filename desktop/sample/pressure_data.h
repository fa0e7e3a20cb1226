// One row of every pressure table: eleven values by index, the elapsed time, the report types the
// row is assigned to (stored as report type codes, kept in memory as a mask by report index), a
// start pressure and the three per-segment settings of a target pressure table.
#pragma once

#include <array>
#include <cstdint>

#include "desktop/records/data_container.h"
#include "desktop/sample/report_list.h"

class AssignmentData {
public:
    virtual ~AssignmentData() = default;
    virtual bool IsAssigned() const = 0;

    uint8_t m_currentReport = 0;
    uint8_t m_assignmentFlag = 1;

protected:
    AssignmentData() = default;
    AssignmentData(const AssignmentData&) = default;
    AssignmentData& operator=(const AssignmentData&) = default;
};

class CPressureData : public CBaseDataContainer,
                      public NMeta::IsDataContainer,
                      public AssignmentData {
public:
    static constexpr int kValueCount = 11;
    static constexpr uint16_t kMaxCodes = 31;
    static constexpr uint16_t kStoredVersion = 5;
    // The default equilibration interval of a segment, seconds.
    static constexpr uint16_t kDefaultEquilibrationS = 5;

    CPressureData();
    // Values 0, 1, 4 and 2 in this order, and the time.
    CPressureData(double v0, double v1, double v4, double v2, uint16_t time);
    CPressureData(const CPressureData& other);
    CPressureData& operator=(const CPressureData& other) { return Assign(other); }

    void SetDefaults() override;
    uint32_t GetDataSize() const override { return 66u + 2u * m_codeCount; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    // The row as tables of versions 3 and 4 store it: the row and one preselect byte.
    uint16_t ReadOldTableRow(CInStream& in);

    bool IsAssigned() const override;

    CPressureData& Assign(const CPressureData& other);
    double& ValueAt(unsigned i) { return m_values[i < 10 ? i : 10]; }
    double ValueAt(unsigned i) const { return m_values[i < 10 ? i : 10]; }
    double& GetValue(unsigned i) { return ValueAt(i); }

    bool HasFlag(uint16_t i) const { return i < 31 && (m_mask >> i & 1u) != 0; }
    void SetFlag(uint16_t i, bool on);
    void SetAllFlags(bool on) { m_mask = on ? 0xFFFFFFFFu : 0u; }
    void FlagsFromReportCodes(const CReportListBase& list);
    void ReportCodesFromFlags(const CReportListBase& list);
    void SetReportCode(uint16_t code, uint16_t on);
    bool IsPreselected() const { return m_preselect != 0; }

    uint16_t GetCodeCount() const { return m_codeCount; }
    uint16_t GetCode(uint16_t i) const { return i < kMaxCodes ? m_codes[i] : 0; }

    uint16_t m_time = 0;
    std::array<double, kValueCount> m_values{};
    uint8_t m_preselect = 0;
    uint32_t m_mask = 0;
    double m_startPressure = 0;
    // Relative-pressure step, dose increment (numbers of their formatted values) and the
    // equilibration interval in seconds of a target segment.
    double m_step = 0;
    double m_doseIncrement = 0;
    uint16_t m_equilibration = kDefaultEquilibrationS;

private:
    bool ReadLegacy(CInStream& in);
    bool ReadCodes(CInStream& in, uint32_t count);

    uint16_t m_codeCount = 0;
    std::array<uint16_t, kMaxCodes> m_codes{};
};
