// The degas side of a connected vacuum degas unit: its configuration (which ports are in use),
// the record of which sample is degassed on which port (kept in the unit's status file, so that a
// run outlives the program), and the degas control that starts runs and finishes the samples when
// the unit reports their ends.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/instrument/inst_config.h"
#include "desktop/instrument/scr_log_monitor.h"
#include "desktop/prep/halvicon/hlv_sources.h"
#include "desktop/records/coord_subset.h"
#include "desktop/records/data_container.h"
#include "desktop/records/file_spec.h"

class CDegasCond;
class CGasAdsSample;
class CInstLog;
class CInstrumentHLV;

// The configuration of one unit: section "Halvicon %d", files in "Halvicon" beside the settings,
// command base 3100 + (unit - 1) * 100, and the six ports' in-use flags every wizard sees.
class CInstConfig941 : public CInstConfigBase {
public:
    static constexpr int32_t kMenuBase = 3100;
    // The units' own folder, apart from the analyzers' "Hardware".
    static constexpr const char* kHardwareSubfolder = "Halvicon";
    // The folder earlier versions kept the units' files in.
    static constexpr const char* kOldHardwareSubfolder = "hardware";
    // The names of the files this unit keeps in its folder.
    std::vector<std::string> OwnFileNames() const;
    // Moves this unit's files that `folder` holds and the unit's own folder lacks into the
    // latter; answers how many moved.
    int TakeFilesFromFolder(const std::string& folder) const;
    CInstConfig941(uint16_t unit, CProfileFile& profile, const std::string& programFolder);
    int GetInstrumentKind() const override { return 1; }

    void SetPortInUse(int port);
    void ClearPortInUse(int port);
    bool IsPortInUse(int port) const;
    bool HasFreePort() const;
    // An operation holds the unit: a run (degas, evacuation or backfill) on one of its ports, or
    // a function that holds the whole unit (a calibration, a service test) by its busy mark.
    bool IsInUse() const override;
    bool IsAnyPortInUse() const;
    // The calibration record is complete (a demonstration unit always counts as calibrated).
    bool IsCalibrationValid() const { return m_fCalibrationValid || IsDemo(); }
    void SetCalibrationValid(bool valid) { m_fCalibrationValid = valid; }
    // The status file ("<serial>.sst") with the degas samples record. The degas control holds it
    // open for the unit's whole connection.
    std::string GetStatusFileSpec() const { return CInstConfigBase::GetSettingsFileSpec(); }
    // The records that other parts write on their own, each opening the file as it saves (the
    // confirm-and-monitor functions' states, the script-log monitor's read position), go to a
    // file of their own beside it: two writers that do not know of each other never share one
    // file.
    std::string GetSettingsFileSpec() const override;

private:
    std::array<bool, 6> m_InUse{};
    bool m_fCalibrationValid = false;
};

namespace NEvacBackfill {

// The conditions of an evacuation or a backfill of ports (values in the base units: mmHg,
// mmHg/s), as one record: the three evacuation values, the backfill target and the backfill
// gas. Version 1 had no gas name. A stored value outside its value type's range (or not a
// number) is refused as an unknown version is: the record goes back to its defaults, so that
// nothing the fields and the unit would not take is kept and written again.
class CCond : public CDataContainer {
public:
    // Reads past a stored record without taking it (the older degas samples layout carries one
    // that is dropped): false only when its version or its length is not a record's.
    static bool Skip(CInStream& in);
    // The value types' defaults and no gas name; SetDefaults also names the gas "N2".
    CCond();
    void SetDefaults() override;
    uint8_t GetVersion() const override { return 2; }
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    double evacRate;
    double unrestrictedEvac;
    double vacuumLevel;
    double backfillPressure;
    CStr gasName;
};

}  // namespace NEvacBackfill

namespace NHLV {

// Seconds since 1970 for the entries the degas control writes (replaceable in tests).
void SetTimeSource(std::function<int64_t()> source);
int64_t Now();

// One port's entry: the file whose conditions were started there, the name shown, how the run
// ended, and the sample document while the file is a sample.
class CPortState : public CDataContainer, public IScrPortSample {
public:
    CPortState() = default;
    CPortState(const CFileSpec& file, const CStr& name);
    ~CPortState() override;

    void SetDefaults() override;
    uint8_t GetVersion() const override { return 1; }
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    bool IsOccupied() const { return !sampleFile.IsEmpty(); }
    // The sample goes to state 32 with `text` in its log.
    void BeginRun(const CStr& text);
    // The sample (when still in state 32) goes to state 64 with the end entry in its log.
    void EndRun(bool endedWithState2);
    // The unit no longer has the run and never reported its end (it was reset, or a
    // demonstration unit went with the program): a sample still in state 32 is not degassed and
    // goes back to state 8 with `text` in its log, so that it can be degassed again. True when
    // the sample was given back.
    bool LoseRun(const CStr& text);
    // An entry in the sample's log, saved at once.
    void LogToSample(int64_t seconds, const CStr& text);
    // What the unit logs for this port while the run is bound to it (the script-log monitor).
    void AddLogEntry(const CDateTime& time, const CStr& text) override;
    CGasAdsSample* Sample() const { return sample.get(); }

    uint32_t endFlag = 0;
    // Set when the unit reported the run's end while this program followed it (not stored).
    bool ended = false;
    CFileSpec sampleFile;
    CStr portName;

private:
    void OpenSample();
    std::unique_ptr<CGasAdsSample> sample;
};

// Subset 1385 of the unit's status file: the six port entries.
class CDegasSamplesData : public CCoordSubset {
public:
    static constexpr uint16_t kSubsetId = 1385;
    static constexpr int kPorts = 6;
    explicit CDegasSamplesData(const CInstConfig941& config);
    ~CDegasSamplesData() override;

    uint16_t GetSubsetId() const override { return kSubsetId; }
    uint8_t GetVersion() const override { return 2; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    // The record, then the conditions last started on each port (children 1386 to 1391).
    uint16_t LoadFromFile(CSubsetFile* file) override;
    uint16_t SaveToFile(CSubsetFile* file) override;

    CPortState& Port(int port) { return *portStates.at(static_cast<size_t>(port)); }
    // The degas conditions last started on the port; null above port 5 or without a file.
    CDegasCond* PortConditions(int port) const {
        return port >= 0 && port < kPorts ? portConditions[static_cast<size_t>(port)].get()
                                          : nullptr;
    }
    // The port's entry as the script-log monitor holds it: a run that is replaced or released
    // leaves the monitor's reference empty.
    std::weak_ptr<CPortState> PortRef(int port) const {
        return portStates.at(static_cast<size_t>(port));
    }
    // Binds a run to the port and fills its 112-byte entry of the start command; answers the
    // new `warned` (one note about limited ramp rates per start).
    bool PreparePort(int port, const CStr& name, const CFileSpec& file,
                     const CDegasCond& conditions, const CStr& logText, bool warned, char* entry);
    // Frees the port: a note for an occupied port, an empty entry, saved.
    void ReleasePort(int port, const std::string& unitName);
    bool Save();

private:
    std::array<std::shared_ptr<CPortState>, kPorts> portStates;
    std::array<std::unique_ptr<CDegasCond>, kPorts> portConditions;
    // A record of the file that could not be read is kept there as it is, until a run started
    // here replaces it: from then on what the program started is written over it, so that the
    // run is known after a restart.
    bool m_fStarted = false;
    std::array<bool, kPorts> m_ConditionsStarted{};
};

// Subset 1385 of the unit's settings file: the degas conditions of each port that a start
// requested at the unit itself uses (children 1386 to 1391).
class CQuickStartData : public CCoordSubset {
public:
    static constexpr uint16_t kSubsetId = 1385;
    explicit CQuickStartData(const CInstConfig941& config);
    ~CQuickStartData() override;

    uint16_t GetSubsetId() const override { return kSubsetId; }
    uint8_t GetVersion() const override { return 1; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override { return 1; }
    uint16_t ReadData(CInStream&) override { return 1; }
    uint16_t WriteData(COutStream&) const override { return 1; }
    uint16_t LoadFromFile(CSubsetFile* file) override;
    uint16_t SaveToFile(CSubsetFile* file) override;

    // The port's conditions; null above port 5 or when the file could not be opened.
    CDegasCond* GetCondition(int port) const;
    bool Save();

private:
    std::array<std::unique_ptr<CDegasCond>, 6> m_Conditions;
};

}  // namespace NHLV

// The degas control of one connected unit.
class CDegasSystem941 : public CManualHLVSnk, public COperHLVSnk {
public:
    // Message ids of the entries it writes.
    enum : unsigned {
        kMsgStarted = 8470,
        kMsgEndedCancelled = 8471,
        kMsgEndedComplete = 8472,
        kMsgReleased = 8528,
        kMsgReleasedComplete = 8529,
        kMsgReleasedCancelled = 8530,
        kMsgSampleComplete = 8533,
        kMsgSampleCancelled = 8534,
        kMsgPortName = 8535,
        kMsgLostPort = 8536,
        kMsgReleasedUnknown = 8537,
        kMsgSampleRunLost = 8561,
        kMsgReleasedLost = 8577,
        kMsgRampLimited = 8623,
    };
    CDegasSystem941(std::shared_ptr<CInstConfig941> config, std::shared_ptr<CInstrumentHLV> unit,
                    std::shared_ptr<CInstLog> log);
    ~CDegasSystem941() override;
    CDegasSystem941(const CDegasSystem941&) = delete;
    CDegasSystem941& operator=(const CDegasSystem941&) = delete;

    void SetBusy(bool busy) { m_fBusy = busy; }
    bool CanStart() const;
    // A calibration or a service test holds the whole unit: a run function opened before it
    // started is refused (with a warning that says why) until it has ended. True when refused.
    bool RefuseWhileHeld() const;
    // What one port is started with: the conditions and the file they came from (a sample file,
    // whose state and log follow the run, or a degas-conditions file).
    struct SPortStart {
        std::shared_ptr<const CDegasCond> conditions;
        CFileSpec file;
    };
    // Starts a degas run on every port with conditions that is not in use; false when the
    // command could not be sent.
    bool StartDegasRun(const std::array<SPortStart, 6>& ports, bool namePorts);
    // Evacuates or backfills the listed ports that are not in use; no sample is involved.
    bool StartEvacuationRun(const std::vector<int>& ports, const NEvacBackfill::CCond& cond);
    bool StartBackfillRun(const std::vector<int>& ports, const NEvacBackfill::CCond& cond);
    // The conditions the evacuation (true) and the backfill dialog offer: what was last started
    // with them while the unit is connected.
    NEvacBackfill::CCond& EvacBackfillConditions(bool evacuate) {
        return evacuate ? m_EvacCond : m_BackfillCond;
    }
    // The evacuate and backfill functions keep their conditions with their saved state in the
    // unit's file of separately saved records, under these ids; a record in the layout of the
    // earlier dialogs (version 1: the conditions, then six port flags) is read at connection.
    static constexpr uint16_t kEvacStateRecord = 1394;
    static constexpr uint16_t kBackfillStateRecord = 1395;
    // The unit stopped answering: every running port's sample gets an entry saying so and stays
    // as it is (being degassed, never reported done); the records are kept for the next
    // connection.
    void OnUnitLost();
    // Posted after every start (opens the unit's status window); none in tests.
    std::function<void()> notifyRunStarted;

    // The quick-start conditions of a port; null above port 5.
    const CDegasCond* GetQuickStartCondition(int port) const {
        return m_pQuickStart->GetCondition(port);
    }
    NHLV::CDegasSamplesData& Samples() { return *m_pSamples; }
    NHLV::CQuickStartData& QuickStart() { return *m_pQuickStart; }
    const CInstConfig941& Config() const { return *m_pConfig; }

    void OnPortState(int port, uint32_t code, const CStr& text) override;
    void OnStartRequest(const std::vector<int>& ports) override;
    void OnStopRequest(const std::vector<int>& ports) override;

private:
    // What runs on a port, for its entries in the unit's log: a run this connection did not
    // start (one left from before the program started) is of a kind not known here.
    enum class ERun : uint8_t { kUnknown, kDegas, kEvacuation, kBackfill };
    // Marks a started port in use with its restart hold; answers false for a port in use.
    bool TakePort(int port);
    // The unit's log entry of a run's start (end code 0) or end (1 complete, 2 cancelled).
    CStr RunText(ERun run, int port, uint32_t endCode) const;
    void LogStarts(const std::vector<int>& ports, ERun run);

    std::shared_ptr<CInstConfig941> m_pConfig;
    std::shared_ptr<CInstrumentHLV> m_pUnit;
    std::shared_ptr<CInstLog> m_pLog;
    std::unique_ptr<NHLV::CQuickStartData> m_pQuickStart;
    std::unique_ptr<NHLV::CDegasSamplesData> m_pSamples;
    NEvacBackfill::CCond m_EvacCond;
    NEvacBackfill::CCond m_BackfillCond;
    std::array<bool, 6> m_RunOnceHeld{};
    std::array<ERun, 6> m_Runs{};
    // Idle reports still ignored for a port just started: a status that left the unit before
    // the start reached it must not free the port (and end its sample's run) at once.
    static constexpr int kStaleIdleReports = 2;
    std::array<int, 6> m_StaleIdle{};
    bool m_fBusy = false;
};
