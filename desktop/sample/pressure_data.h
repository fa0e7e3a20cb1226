// One row of every pressure table: eleven values by index, the elapsed time, a preselect flag, the
// report types the row is assigned to (stored as report type codes, at most 31, kept in memory as
// a mask by report index), a start pressure and the three per-segment settings of a target
// pressure table (step, dose increment, equilibration interval).
#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "desktop/records/data_container.h"
#include "desktop/sample/report_list.h"

class AssignmentData {
public:
    virtual ~AssignmentData() = default;
    virtual bool IsAssigned() const = 0;

    // Set by the owning table on all its rows together.
    uint8_t m_currentReport = 0;
    uint8_t m_assignmentFlag = 1;

protected:
    AssignmentData() = default;
    AssignmentData(const AssignmentData&) = default;
    AssignmentData& operator=(const AssignmentData&) = default;
};

namespace NPressureData {
// The eleven values of a row, by index. A type of its own so that the values have a description
// of their own in the type registry.
struct SData : std::array<double, 11> {};
}  // namespace NPressureData

class CPressureData : public CBaseDataContainer,
                      public NMeta::IsDataContainer,
                      public AssignmentData {
public:
    static constexpr int kValueCount = 11;
    static constexpr uint16_t kMaxReportCodes = 31;
    static constexpr uint16_t kStoredVersion = 5;
    static constexpr uint16_t kDefaultEquilibrationInterval = 5;  // seconds

    CPressureData();
    // Values 0, 1, 4 and 2, in this order, and the time value; value 3 copies value 0.
    CPressureData(double v0, double v1, double v4, double v2, uint16_t time);
    // The assignment bytes belong to the table a row sits in: a copy starts with its own.
    CPressureData(const CPressureData& other);
    CPressureData& operator=(const CPressureData& other) { return Assign(other); }

    void SetDefaults() override;
    uint32_t GetDataSize() const override { return 66u + 2u * m_codeCount; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    // The rows of table versions 3 and 4 carry one more byte: the preselect flag.
    virtual uint16_t ReadOldTableRow(CInStream& in);

    bool IsAssigned() const override;

    CPressureData& Assign(const CPressureData& other);
    double& ValueAt(unsigned i) { return m_values[i < 10 ? i : 10]; }
    double ValueAt(unsigned i) const { return m_values[i < 10 ? i : 10]; }
    double& GetValue(unsigned i) { return ValueAt(i); }

    bool HasFlag(uint16_t i) const { return i < kMaxReportCodes && ((m_mask >> i) & 1u) != 0; }
    void SetFlag(uint16_t i, bool on);
    void SetAllFlags(bool on) { m_mask = on ? 0xFFFFFFFFu : 0u; }
    uint32_t GetMask() const { return m_mask; }
    void FlagsFromReportCodes(const CReportListBase& list);
    void ReportCodesFromFlags(const CReportListBase& list);
    // on == 1 appends the code when absent and room is left; any other value removes it.
    void SetReportCode(uint16_t code, uint16_t on);
    uint16_t GetCodeCount() const { return m_codeCount; }
    uint16_t GetCode(uint16_t i) const { return i < m_codeCount ? m_codes[i] : 0; }
    // True when the last read found more report codes than a row can hold and kept the first
    // 31 (the rest were skipped so that the stream stays aligned for the following data).
    bool WasCodeListCut() const { return m_codesCut; }

    bool IsPreselected() const { return m_preselect != 0; }
    void SetPreselected(bool on) { m_preselect = on ? 1 : 0; }
    uint16_t GetTime() const { return m_time; }
    void SetTime(uint16_t t) { m_time = t; }
    double GetStartPressure() const { return m_startPressure; }
    void SetStartPressure(double p) { m_startPressure = p; }
    // A row stored with a start pressure of 0 starts where the row before it ends: the table
    // fills that in when it reads, and the row writes 0 again while it holds that value, so that
    // opening and saving a file leaves its bytes as they were.
    void TakeDerivedStartPressure(double p) {
        m_startPressure = p;
        m_derivedStart = p;
    }
    // Relative-pressure increment between the targets of a segment; 0 = one target at its end.
    double GetStep() const { return m_step; }
    void SetStep(double s) { m_step = s; }
    double GetDoseIncrement() const { return m_doseIncrement; }
    void SetDoseIncrement(double d) { m_doseIncrement = d; }
    // Seconds.
    uint16_t GetEquilibrationInterval() const { return m_equilibration; }
    void SetEquilibrationInterval(uint16_t s) { m_equilibration = s; }

    uint16_t m_time = 0;
    NPressureData::SData m_values{};
    uint8_t m_preselect = 0;
    uint32_t m_mask = 0;
    double m_startPressure = 0;
    double m_derivedStart = std::numeric_limits<double>::quiet_NaN();
    // Relative-pressure step, dose increment (numbers of their formatted values) and the
    // equilibration interval in seconds of a target segment.
    double m_step = 0;
    double m_doseIncrement = 0;
    uint16_t m_equilibration = kDefaultEquilibrationInterval;

private:
    uint16_t ReadCodes(CInStream& in, uint16_t n);
    uint16_t ReadLegacy(CInStream& in);

    uint16_t m_codeCount = 0;
    std::array<uint16_t, kMaxReportCodes> m_codes{};
    bool m_codesCut = false;
};
