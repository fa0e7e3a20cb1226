// The calibration controller of one degas unit: it keeps the desktop's copy of the unit's
// calibration in step with the unit (every record the unit sends is merged by date, and the
// desktop's copy goes back when it is the newer one), completes the calibrations the unit was
// asked for with a log entry and a note, restores the calibration from a file or exports it, and
// writes the calibration report.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "desktop/prep/halvicon/hlv_cal_data.h"
#include "desktop/prep/halvicon/hlv_front_ends.h"
#include "desktop/prep/halvicon/hlv_sources.h"

class CInstConfig941;
class CInstLog;
class CInstrumentHLV;

class CCalSystemHLV : public CComHLVOpFENotify, public COperHLVSnk {
public:
    enum : unsigned {
        kMsgExported = 2597,
        kMsgRestored = 2598,
        kMsgUnitOlder = 2705,
        kMsgUnitNewer = 2706,
        kMsgResetLog = 8443,
        kMsgNotCalibrated = 8499,
        kMsgResetNote = 8444,
        kMsgScaleLog = 8445,
        kMsgScaleNote = 8446,
        kMsgVacuumLog = 8447,
        kMsgVacuumNote = 8448,
    };
    // What the unit was last asked to calibrate; completed by the next record it sends.
    enum EPending : int32_t { kNone = 0, kPressureScale = 1, kPressureReset = 2, kVacuumLevel = 3 };
    // The modes of a calibration record on the wire.
    enum EMode : uint32_t { kModeInit = 0, kModeUpdate = 1, kModeReplace = 2 };

    CCalSystemHLV(std::shared_ptr<CInstConfig941> config, std::shared_ptr<CInstLog> log);
    ~CCalSystemHLV() override;
    CCalSystemHLV(const CCalSystemHLV&) = delete;
    CCalSystemHLV& operator=(const CCalSystemHLV&) = delete;

    // The unit is connected: its calibration counter is followed from now on.
    void Attach(std::shared_ptr<CInstrumentHLV> instrument);

    // Merges a record the unit sent (in `mode`), sends the desktop's copy back when the unit
    // should have it, and completes a pending calibration.
    void MergeUnitRecord(const CComHLVOpTypes::SHLVCalibrationMsg& message, CComHLVOpFE* fe);

    // The calibrations this controller runs itself. False when the command could not be sent.
    // Mode 0 resets the transducer to its nominal offset and scale; mode 1 scales it to the
    // pressure the unit holds now.
    bool ApplyPressureScale(int mode, double pressure);
    bool ApplyVacuumLevel(double vacuum);

    // The calibration from a file the user chose, or into one; false after a warning.
    bool RestoreFromFile(const std::string& path);
    bool ExportToFile(const std::string& path);
    std::string WriteReport() const;

    CCalData941& Data() { return *m_pData; }
    int32_t Pending() const { return m_iPending; }

    void OnCalibrationCounter(uint32_t value) override;
    void OnCalibration(const SHLVCalibrationMsg& message) override;

private:
    CComHLVOpFE* FrontEnd() const;
    void CompletePending();

    std::shared_ptr<CInstConfig941> m_pConfig;
    std::shared_ptr<CInstLog> m_pLog;
    std::shared_ptr<CInstrumentHLV> m_pInstrument;
    std::unique_ptr<CCalData941> m_pData;
    int32_t m_iPending = kNone;
    double m_dPendingValue = 0;
};
