// The pressure table as a saved record: rows of CPressureData bound to a report list, the
// pressure-kind (mode) word and the absolute-only flag; and the expansion of an analysis target
// table into the ordered relative-pressure targets of the start-analysis record.
//
// The table base belongs with the sample model; until that lands, the conditions carry the part
// of it they need here (rows, default row, mode words, report list, stored form, expansion).
#pragma once

#include <cstdint>
#include <vector>

#include "desktop/conditions/pressure_data.h"
#include "desktop/conditions/report_codes.h"
#include "desktop/records/data_container.h"

class CPressureTableBase : public TDynamicTableDC<CPressureData, 0, 1> {
public:
    explicit CPressureTableBase(const CReportListBase& reports = CReportListBase());

    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    uint8_t GetVersion() const override { return 1; }

    // The layout of table versions 3 and 4: one more byte before the rows, a flag byte per row.
    uint16_t ReadLegacy(CInStream& in);

    const CPressureData& GetAt(uint16_t n) const { return (*this)[n]; }
    CPressureData& RowAt(uint16_t n) { return At(n); }
    uint16_t GetRowCount() const { return static_cast<uint16_t>(GetCount()); }

    uint16_t GetMode() const { return m_mode; }
    void SetMode(uint16_t m) { m_mode = m; }
    void SetPressureKind(uint16_t m) { m_mode = m; }
    uint16_t SetModeIfEmpty(uint16_t m);
    uint16_t GetSecondWord() const { return m_override; }
    void SetAllRowFlags(bool on);
    void SetCurrentReport(uint16_t i);
    const CReportListBase& Reports() const { return m_reports; }
    void AssignBaseTable(const CPressureTableBase& other);

    // The ordered relative-pressure targets and how many of them lie on the adsorption branch
    // (those before the first row whose target is not above the one before it). `decimals` is
    // that of the relative-pressure display: intermediate targets nearer a row's target than
    // half a unit of the last shown digit are left out.
    void ExpandTargets(std::vector<double>& targets, uint16_t& adsorptionCount, int decimals) const;
    void ExpandTargets(std::vector<double>& targets, uint16_t& adsorptionCount) const;

    // Row codes brought up to date with the masks (before every write and size).
    void SyncCodesFromMasks() const;

protected:
    void MasksFromCodes();

    uint16_t m_mode = 1;
    uint16_t m_override = 0;
    uint16_t m_currentReport = 0;
    uint8_t m_assignmentFlag = 1;
    CReportListBase m_reports;
};

class CPressureTable : public CPressureTableBase {
public:
    static constexpr uint8_t kVersion = 7;

    explicit CPressureTable(const CReportListBase& reports = CReportListBase());

    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    uint8_t GetVersion() const override { return kVersion; }

    bool IsAbsoluteOnly() const { return m_absoluteOnly != 0; }
    void SetAbsoluteOnly(bool on) { m_absoluteOnly = on ? 1 : 0; }
    void AssignBase(const CPressureTableBase& other);
    void AssignTable(const CPressureTable& other);

    // For tables read from version 1 or older: the pressure-kind word becomes 0.
    bool ConvertOldPressureKind();

    // Old per-point flag bytes at 827 + i of an old record, one per row; answer the row count.
    uint16_t AssignFromOldFlags(const std::vector<uint8_t>& oldRecord);
    uint16_t AssignFromOldMicroFlags(const std::vector<uint8_t>& oldRecord);

    // Appends a row that is one segment of targets.
    void AppendSegment(double start, double end, double step, double dose = 0,
                       uint16_t interval = 5);

private:
    uint16_t AssignFromOldBits(const std::vector<uint8_t>& oldRecord, const uint16_t (&codes)[5]);

    uint16_t m_absoluteOnly = 0;
};

// The target fields of the start-analysis record (8,128 bytes): u16 target count at 108, u16
// adsorption count at 110, then 2,000 f32 relative targets from 112; targets past the 2,000th
// are dropped and unused slots are 0. Returns false when the record is not 8,128 bytes.
namespace NStartAnalysis {
constexpr size_t kRecordSize = 8128;
constexpr size_t kTargetCountOffset = 108;
constexpr size_t kAdsorptionCountOffset = 110;
constexpr size_t kTargetsOffset = 112;
constexpr size_t kMaxTargets = 2000;
bool FillTargets(const CPressureTableBase& table, std::vector<uint8_t>& record);
}  // namespace NStartAnalysis
