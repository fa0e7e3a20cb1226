// The stored table of pressure rows under both pressure tables of the system: the target
// pressures of the analysis conditions and the points of a sample's collected data; and the
// expansion of a target table into the ordered relative-pressure targets of an analysis. Rows are
// assigned to report types through a private copy of a report list; in memory the assignment is
// a mask per row, in the file a list of report type codes per row.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "desktop/records/data_container.h"
#include "desktop/sample/mm_point.h"
#include "desktop/sample/pressure_data.h"
#include "desktop/sample/report_list.h"

// Columns of a pressure row as the collected data uses them.
enum EPressureColumn : unsigned {
    kColMeasuredPressure = 0,
    kColRelativePressure = 1,
    kColQuantityDosed = 2,
    kColAbsolutePressure = 3,
    kColVolumeAdsorbed = 4,
    kColFirstComponent = 5,
    kColFitValue = 10,
};

class AssignmentTable {
public:
    virtual ~AssignmentTable() = default;
    virtual AssignmentData& GetAssignment(uint16_t index) = 0;
    virtual void SetCurrentReport(uint16_t index) { m_currentReport = index; }
    virtual uint16_t GetCount() const = 0;

    uint16_t m_currentReport = 0;
    uint8_t m_assignmentFlag = 1;

protected:
    AssignmentTable() = default;
    AssignmentTable(const AssignmentTable&) = default;
    AssignmentTable& operator=(const AssignmentTable&) = default;
};

class CPressureTableBase : public TDynamicTableDC<CPressureData, 0, 1>, public AssignmentTable {
public:
    // The smallest stored row: the headerless form without report codes.
    static constexpr size_t kMinRowBytes = 28;

    explicit CPressureTableBase(const CReportListBase& reports = CReportListBase());
    explicit CPressureTableBase(const CReportListBase* reports);
    CPressureTableBase(const CPressureTableBase& other);
    CPressureTableBase& operator=(const CPressureTableBase& other) { return Assign(other); }

    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    uint8_t GetVersion() const override { return 1; }
    // The layout of table versions 3 and 4: one more byte before the rows, a flag byte per row.
    bool ReadLegacy(CInStream& in);

    uint16_t GetRowCount() const { return static_cast<uint16_t>(m_items.size()); }
    bool RemoveAt(uint16_t n) { return Erase(n); }
    void RemoveAll() { Clear(); }
    uint16_t SetSize(uint16_t n) { return static_cast<uint16_t>(Resize(n)); }
    CPressureData& GetAt(uint16_t n) { return At(n); }
    const CPressureData& GetAt(uint16_t n) const { return (*this)[n]; }

    uint16_t SetModeIfEmpty(uint16_t mode);
    uint16_t GetMode() const { return m_mode; }
    void SetMode(uint16_t mode) { m_mode = mode; }
    void SetPressureKind(uint16_t mode) { m_mode = mode; }
    bool IsModeClear() const { return m_mode == 0; }
    bool IsModeOrOverride() const { return m_mode != 0 || m_modeOverride != 0; }
    bool IsModeClearOrOverride() const { return m_mode == 0 || m_modeOverride != 0; }
    void SetModeOverride(uint16_t value) { m_modeOverride = value; }

    CPressureTableBase& Assign(const CPressureTableBase& other);
    void SetAssignmentFlag(uint8_t flag);
    virtual bool IsOptionSet() const { return false; }

    // AssignmentTable
    AssignmentData& GetAssignment(uint16_t index) override { return At(index); }
    void SetCurrentReport(uint16_t index) override;
    uint16_t GetCount() const override { return GetRowCount(); }

    void SetAllAssigned(bool on);
    void SetAllRowFlags(bool on) { SetAllAssigned(on); }
    void SyncCodesFromMasks() const;
    const CReportListBase& GetReportList() const { return m_reports; }
    // Binds the rows to another report list: their bits are rebuilt from the codes they hold.
    void SetReportList(const CReportListBase& reports);

    // The isotherm points for plots: x from the given column, y the volume adsorbed.
    void GetPoints(std::vector<CMMPoint>& points, unsigned column) const;

    // The ordered relative-pressure targets and how many of them lie on the adsorption branch
    // (those before the first row whose target is not above the one before it). `decimals` is
    // that of the relative-pressure display: intermediate targets nearer a row's target than
    // half a unit of the last shown digit are left out; without it the display format's own.
    // An increment of 0 gives the row's target alone; so does one that is negative or not a
    // number, which would never reach the target: the answer is then false (the targets are
    // still produced). A tiny increment stops at kMaxTargets targets in all (the start-analysis
    // record holds far fewer).
    static constexpr size_t kMaxTargets = 65535;
    bool ExpandTargets(std::vector<double>& targets, uint16_t& adsorptionCount, int decimals) const;
    bool ExpandTargets(std::vector<double>& targets, uint16_t& adsorptionCount) const;

    // Names of the gas-mixture components of the composition columns.
    const std::vector<CStr>& GetComponents() const { return m_components; }
    void ResetComponents(const std::vector<CStr>& names) { m_components = names; }

protected:
    virtual void OnLoaded() {}
    void RebuildMasks();

    uint16_t m_mode = 1;
    uint16_t m_modeOverride = 0;
    CReportListBase m_reports;
    std::vector<CStr> m_components;
};

// A pressure table as a saved record: the base table and an absolute-only flag. It is the target
// table of the analysis conditions (a row per segment of targets), the point table of the
// collected data and of the report options.
class CPressureTable : public CPressureTableBase {
public:
    static constexpr uint8_t kVersion = 7;
    explicit CPressureTable(const CReportListBase& reports = CReportListBase())
        : CPressureTableBase(reports) {}
    explicit CPressureTable(const CReportListBase* reports) : CPressureTableBase(reports) {}

    uint8_t GetVersion() const override { return kVersion; }
    uint32_t GetDataSize() const override { return CPressureTableBase::GetDataSize() + 2; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    // Keeps the row count; every row becomes a default row with value 3 = 1e-5 and value 1 = 1e-9.
    void SetDefaults() override;
    bool IsOptionSet() const override { return m_absoluteOnly != 0; }

    bool IsAbsoluteOnly() const { return m_absoluteOnly != 0; }
    void SetAbsoluteOnly(bool on) { m_absoluteOnly = on ? 1 : 0; }
    // Copies a base table and clears the flag; AssignTable copies the flag as well.
    void AssignBase(const CPressureTableBase& other);
    void AssignTable(const CPressureTable& other);

    // For tables read from version 1 or older: the pressure-kind word becomes 0.
    bool ConvertOldPressureKind();

    // Old per-point flag bytes at 827 + i of an old record, one per row; answer the row count.
    uint16_t AssignFromOldFlags(const std::vector<uint8_t>& oldRecord);
    uint16_t AssignFromOldMicroFlags(const std::vector<uint8_t>& oldRecord);

    // Appends a row that is one segment of targets.
    void AppendSegment(double start, double end, double step, double dose = 0,
                       uint16_t interval = CPressureData::kDefaultEquilibrationInterval);

    uint16_t m_absoluteOnly = 0;

private:
    uint16_t AssignFromOldBits(const std::vector<uint8_t>& oldRecord, const uint16_t (&codes)[5]);
};
