// The isotherm points an analysis collected for a sample: one pressure row per point in a
// pressure table, and the index at which the desorption branch starts.
#pragma once

#include <cstdint>
#include <vector>

#include "desktop/sample/pressure_table.h"
#include "desktop/sample/sample_links.h"

class CGasCollPressTable : public CDataContainer {
public:
    static constexpr uint8_t kVersion = 3;

    explicit CGasCollPressTable(const CReportListBase* reports = nullptr);
    CGasCollPressTable(const CGasCollPressTable& other) = default;
    CGasCollPressTable& operator=(const CGasCollPressTable& other) = default;

    uint8_t GetVersion() const override { return kVersion; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override { return m_table.GetDataSize() + 5; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    uint16_t GetRowCount() const { return m_table.GetRowCount(); }
    CPressureData& Row(uint16_t i) { return m_table.GetAt(i); }
    const CPressureData& Row(uint16_t i) const { return m_table.GetAt(i); }
    CPressureTable& Table() { return m_table; }
    const CPressureTable& Table() const { return m_table; }

    uint16_t GetAdsorptionEnd() const;
    // Fills row `index` (growing the table) and moves the desorption start; returns the start
    // as it was before the last step.
    uint16_t SetPoint(uint16_t index, double pressure, double dosed, uint16_t minutes,
                      bool adsorption);
    void BuildFromLists(const std::vector<double>& pressures, const std::vector<double>& relative,
                        const std::vector<double>& adsorbed, const std::vector<double>& dosed,
                        size_t lastAdsorptionIndex);
    void ResetToOnePoint();
    bool AssignPoints(const CGasCollPressTable& other);
    void AssignFlags(const CGasCollPressTable& other);
    // Older records assigned points to a report by flagging the points it uses; now a report
    // takes the points inside its pressure range except those flagged. Brings the rows and the
    // ranges of the options' report types into that form; false (nothing done) for a record
    // of version 2 or newer unless forced.
    bool SyncReportAssignments(IReportAssignmentOptions& options, bool force);

    CPressureTable m_table;
    uint16_t m_desorptionStart = 0;
    uint8_t m_calculatedFreeSpace = 0;
    uint16_t m_layoutFlag = 0;
    uint16_t m_autoAssign = 1;
    // Set by the recalculation: the relative pressures were formed for every point.
    bool m_relativeValid = false;
    // The conditions measure Po over the sample.
    bool m_poKindFlag = false;
};
