// The degas table: up to five heating steps (soak temperature, ramp rate, soak time). The degas
// conditions of a sample own one, the analysis preparation holds one, the new-method wizard
// fills one. Every step carries the ramp rate of each heat source; the table's degas type says
// which of them applies.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/records/data_container.h"

// One heating step of a degas table.
class CDegasTableEntry : public CDataContainer {
public:
    CDegasTableEntry() { SetDefaults(); }
    void SetDefaults() override;
    uint32_t GetDataSize() const override { return 35; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    uint8_t GetVersion() const override { return 4; }

    double SoakTemp = 30;        // deg C, 20 to 450
    double BXRampRate = 10;      // flowing-gas prep unit, deg C/min
    double HLRampRate = 10;      // vacuum prep unit, deg C/min
    double MantleRampRate = 10;  // heating mantle, deg C/min
    uint16_t StepSoakTime = 10;  // minutes
};

enum EDegasType : uint16_t {
    kDegasFlowing = 0,
    kDegasVacuumSingle = 1,
    kDegasVacuumTable = 2,
    kDegasMantle = 3
};

class CDegasTable : public CDataContainer {
public:
    static constexpr uint16_t kMaxSteps = 5;
    explicit CDegasTable(uint16_t type = kDegasMantle) : DegasType(type) { SetDefaults(); }
    void SetDefaults() override;
    uint32_t GetDataSize() const override { return 5u + 35u * Count; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    uint8_t GetVersion() const override { return 2; }

    uint16_t GetCount() const { return Count; }
    // The steps in use; an index at or beyond the count gives null.
    CDegasTableEntry* GetEntry(uint16_t index);
    const CDegasTableEntry* GetEntry(uint16_t index) const;
    // Puts a copy of `step` at `index` (at most the count) and moves the later steps up; false
    // and nothing changed when the table is full or the index lies beyond the last step.
    bool Insert(const CDegasTableEntry& step, uint16_t index);
    // Takes the step out and moves the later ones down; false for an index not in use.
    bool Remove(uint16_t index);
    void Clear() { Count = 0; }
    void SetDegasType(uint16_t type) { DegasType = type; }

    // The grid's columns: 0 soak temperature, 1 the ramp rate of the degas type, 2 soak time.
    // Each column takes the limits of the member it edits (the ramp rates of the prep units and
    // of the mantle differ), so a value the member cannot hold is never accepted.
    struct SRange {
        double min, max;
        int decimals;
    };
    bool ColumnRange(int column, SRange& range) const;
    double* RampRateOf(CDegasTableEntry& e) const;
    // The ramp rate of the degas type; false (and `rate` untouched) for a type without one.
    bool RampRate(const CDegasTableEntry& e, double& rate) const;
    // Stores a typed cell value; false (nothing stored) for a row not in use or a value outside
    // the column's limits at its display precision.
    bool CommitCell(uint16_t row, int column, double value);

    // The steps report table: four column titles and one row of cells per step in use (the
    // ramp-rate cell is empty for a degas type without a ramp rate).
    struct SReportTable {
        CStr title;
        std::array<CStr, 4> columns;
        std::vector<std::array<CStr, 4>> rows;
    };
    SReportTable DescribeAsTable(const CStr& title) const;

    uint16_t Count = 0;
    std::array<CDegasTableEntry, kMaxSteps> Entries;
    uint16_t DegasType;
};

// The value text of a degas type.
CStr DegasTypeText(uint16_t type);

// A stored soak temperature outside 20..450 deg C (compared at the display's whole degrees) is
// pulled in, once, where it is read; a missing one (NaN) becomes the default 30.
double ClampSoak(double t);
