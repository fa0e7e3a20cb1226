// The parameter groups of the analysis conditions: preparation (with its degas table), free
// space, equilibration, backfill, pressure options and dosing options. Each is a versioned
// record of its own, embedded in the conditions record (version byte, then its data).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/records/data_container.h"
#include "desktop/sample/degas_table.h"

class CGasAdsAnalysisPrep : public CDataContainer {
public:
    CGasAdsAnalysisPrep() { SetDefaults(); }
    void SetDefaults() override;
    uint32_t GetDataSize() const override { return 89u + DegasTable.GetDataSize(); }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    uint8_t GetVersion() const override { return 6; }

    uint16_t FastEvacuation = 0;
    double EvacuationRate = 5.0;      // GasPressureRate_T
    double EvacuationPressure = 5.0;  // GasPressure_T
    double EvacuationTime = 0.1;      // hours; the start-analysis record carries minutes
    uint16_t TimedStepEnabled = 0;
    uint16_t TimedStepDuration = 120;
    uint16_t PrepOptionFlag = 0;
    double VacuumSetpoint = 10;
    double VacuumLevel = 0.05;
    double EvacuationRatePerMinute = 300.0;
    uint16_t PrepBackfill = 1;
    uint16_t PrepHeating = 0;
    double HeatingTargetTemperature = 30;
    double HeatingRampRate = 10;
    double HoldPressure = 100;
    CDegasTable DegasTable{kDegasMantle};
    uint32_t ElevatorOperation = 0;
};

class CGasAdsFreespace : public CDataContainer {
public:
    CGasAdsFreespace() { SetDefaults(); }
    void SetDefaults() override;
    uint32_t GetDataSize() const override { return 63; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    uint8_t GetVersion() const override { return 5; }

    uint16_t Type = 0;
    uint16_t MeasuredSwitch = 1;
    double EvacuationTime = 0.1;  // hours
    uint16_t OutgasTest = 0;
    double OutgasDuration = 180;  // seconds
    double EnteredAmbient = 16.0;
    double EnteredAnalysis = 45.0;
    double Type1EvacuationTime = 0.1;
    double Type1Ambient = 16.0;
    double Type1Analysis = 45.0;
};

class CGasAdsAnalysisEquil : public CDataContainer {
public:
    struct SEquil {
        uint16_t interval = 5;  // seconds
        double pressure = 1.0;  // relative (or absolute / 1000 under the absolute-pressure switch)
    };
    static constexpr uint16_t kMaxEntries = 10;
    // Analysis method as stored and sent to the controller: 0 equilibration, 1 scan.
    enum EnumAnalysisMethod : uint16_t { kEquilibration = 0, kScan = 1 };

    CGasAdsAnalysisEquil() { SetDefaults(); }
    void SetDefaults() override;
    uint32_t GetDataSize() const override { return 109; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    uint8_t GetVersion() const override { return 3; }

    void SetSingleInterval(uint16_t interval);
    // The analyzer knows two methods: 0 equilibration and any other value scan. The scan choice
    // stores 1; files written with another non-zero value (an editor once stored the scan
    // button's position, 3) still mean scan and go to the analyzer as 1.
    // The interval table's pressures rise and then fall, never repeating a neighbour: whether
    // entry `row` may take pressure p (the grid refuses the edit otherwise).
    bool AcceptsPressureAt(uint16_t row, double p) const;
    // Table edits of the grid; each refuses (false) at ten entries, delete at one.
    bool InsertEntry(uint16_t at);
    bool AppendEntry();
    bool DeleteEntry(uint16_t at);
    bool IsScan() const { return AnalysisMethod != kEquilibration; }
    void SetScan(bool on) { AnalysisMethod = on ? kScan : kEquilibration; }
    uint32_t ControllerAnalysisMode() const { return IsScan() ? 1u : 0u; }
    void SetHighPressureDelay(uint16_t seconds) { HighPressureDelay = seconds; }

    uint16_t Count = 1;
    std::array<SEquil, kMaxEntries> Entries{};
    uint16_t HighPressureDelay = 600;
    uint16_t AnalysisMethod = kEquilibration;
    uint16_t ScanTime = 10;
};

class CGasAdsAnalysisBackf : public CDataContainer {
public:
    CGasAdsAnalysisBackf() { SetDefaults(); }
    void SetDefaults() override;
    uint32_t GetDataSize() const override { return 5u + BackfillGas.GetStreamSize(); }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    uint8_t GetVersion() const override { return 3; }

    uint16_t BackfillSwitch = 1;
    uint16_t TerminalBackfill = 1;
    CStr BackfillGas{u"N2"};
};

class CGasAdsPressureOpt : public CDataContainer {
public:
    CGasAdsPressureOpt() { SetDefaults(); }
    void SetDefaults() override;
    uint32_t GetDataSize() const override { return 79; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    uint8_t GetVersion() const override { return 5; }

    int16_t SecondLowDoseSwitch = 0;  // 0 or 1; signed for the check-box binding
    double SecondLowDose = 0.01;
    int16_t MaxVolumeIncrementSwitch = 0;
    double MaxVolumeIncrement = 25.0;
    double AbsoluteTolerance = 5.0;
    double RelativeTolerance = 5.0;  // percent
    int16_t FirstLowDoseSwitch = 0;
    double FirstLowDose = 0.01;
    double LowerLimit = 0;
    double UpperLimit = 999.0;
    double MaxDecants = 6;
    double HighPressureDelay = 600;  // seconds
};

class CGasAdsDoseOptEntry : public CDataContainer {
public:
    CGasAdsDoseOptEntry() { SetDefaults(); }
    void SetDefaults() override;
    uint32_t GetDataSize() const override { return 27; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    uint8_t GetVersion() const override { return 2; }

    double RelativePressure = 0.1;
    uint16_t DoseType = 0;  // 0 dose increment, 1 dose value
    double DoseIncrement = 1;
    double DoseValue = 10.0;
};

class CGasAdsDoseOpt : public CDataContainer {
public:
    static constexpr uint16_t kMaxEntries = 10;
    CGasAdsDoseOpt() { SetDefaults(); }
    void SetDefaults() override;
    uint32_t GetDataSize() const override {
        return 29u + 27u * static_cast<uint32_t>(Entries.size());
    }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    uint8_t GetVersion() const override { return 2; }

    std::vector<CGasAdsDoseOptEntry> Entries;
    uint16_t LowDoseSwitch = 0;
    double LowDose = 0.01;
    double RangeLow = 0;
    double RangeHigh = 999.0;
};
