// The calibration hub of one analyzer: owns its calibration data, starts the calibrations the
// wizards ask for, takes the calibration record the controller sends back for them, logs it and
// dates it. The requests leave through ICalLink (the channel front ends in the program, a script
// in the tests); what the program around it provides (log, notes, questions, rights, the
// instrument's state) comes through ICalHost.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/control/calibration/cal_dat.h"
#include "linklib/tm1shot.h"

// The requests of the calibrations, one per link message.
class ICalLink {
public:
    virtual ~ICalLink() = default;
    // Operation channel.
    virtual bool Cancel() = 0;
    virtual bool DoneToIdle() = 0;
    virtual bool StartScaleTransducer(uint32_t sample, uint32_t po, float pressure) = 0;
    virtual bool StartZeroTransducer(const uint32_t options[4]) = 0;
    virtual bool StartConfirmTransducerEnter() = 0;
    virtual bool StartZeroPressSaveAsRef(uint32_t flag) = 0;
    virtual bool StartMatchTransducers() = 0;
    virtual bool StartDosingServoCal() = 0;
    virtual bool StartBalanceServoCal() = 0;
    virtual bool StartVolumeAdsorbedCal(float first, float second) = 0;
    virtual bool ReqVolumeCalData() = 0;
    virtual bool StartPo(uint32_t value) = 0;
    // Init channel; the record comes back through CCalSystem::RcvCalibration.
    virtual bool ReqCalibration() = 0;
    virtual bool ReqSendCalibration(const CCalRecord& record) = 0;
    virtual bool ReqResetPressureCal() = 0;
    // Manual channel.
    virtual bool ReqOpenValve(uint32_t valve, uint32_t flag) = 0;
    virtual bool ReqCloseValve(uint32_t valve, uint32_t flag) = 0;
    virtual bool ReqServoSampleOn(uint32_t flag) = 0;
    virtual bool ReqServoBalanceEnable(uint32_t flag) = 0;
    virtual bool ReqPressureReference() = 0;
};

// The program around the calibrations.
class ICalHost {
public:
    virtual ~ICalHost() = default;
    virtual int64_t Now() = 0;  // seconds since 1970
    // Entries of the instrument log and notes: a text id and the texts it is formatted with.
    virtual void LogCalibration(int textId, const std::vector<std::string>& args) = 0;
    virtual void LogMessage(int textId, const std::vector<std::string>& args) = 0;
    virtual void PostNote(int textId, const std::vector<std::string>& args) = 0;
    virtual bool AskYesNo(int textId) = 0;
    // The cancel confirmation of a running calibration: true when the user confirms.
    virtual bool ConfirmCancel(int textId) = 0;
    virtual void ReportCalibrationState(bool fullyCalibrated) = 0;
    virtual bool ServiceMode() const = 0;
    virtual bool FullRights() const = 0;
    virtual std::string Title() const = 0;
    virtual bool HasPoTube() const = 0;
    virtual bool HasTallElevator() const = 0;
    virtual bool IsBusy() const = 0;
    virtual void BeginBusy() = 0;
    virtual void EndBusy() = 0;
    virtual bool ManualControl() const = 0;
    virtual void AcquireRunOnce() = 0;
    virtual void ReleaseRunOnce() = 0;
    virtual bool IsRunOnceHeld() const = 0;
    // The configuration's Po pressure (mmHg), which the analysis start reads.
    virtual void SetPoPressure(double mmHg) = 0;
};

class CCalSystem : public CTimeOneShotEvH {
public:
    enum EPending : uint32_t {
        eNone = 0,
        eResetPressure = 1,
        eScale = 2,
        eZero = 3,
        eMatch = 4,
        eDosingServo = 5,
        eBalanceServo = 6,
        eQuantity = 7
    };
    // How long a requested calibration record may take before the request is given up.
    static constexpr int kRecordTimeoutMs = 30000;

    CCalSystem(Hub* hub, const CFileSpec& calFile, ICalHost& host, ICalLink& link, bool demo);
    ~CCalSystem() override;
    CCalSystem(const CCalSystem&) = delete;
    CCalSystem& operator=(const CCalSystem&) = delete;

    // The instrument-log text of an analyzer that is not calibrated.
    static constexpr int kTxtNotCalibratedEntry = 1422;
    // A restore's note: the file loaded, the analyzer and the backup of the calibration used
    // before.
    static constexpr int kMsgRestoredWithBackup = 2278;

    // Reports the calibration state once the link is up (the analysis start does the same
    // through CheckCalibrationState).
    void Attach();
    // The check each analysis start runs: whether the analyzer is fully calibrated. The user is
    // told that it is not once (until it has been fully calibrated again); later checks only log
    // it.
    bool CheckCalibrationState();

    CCalDat& Data() { return *m_pData; }
    ICalHost& Host() { return m_rHost; }
    ICalLink& Link() { return m_rLink; }

    void RcvCalibration(const CCalRecord& record);
    // Asks for the record that ends the pending calibration.
    bool RequestCalibration();
    bool SendCalibration();
    void StartCalibration(uint32_t kind, double first, double second);
    void StartScaleTransducer(uint32_t sample, uint32_t po, float pressure);
    void StartZeroTransducer(const uint32_t options[4]);
    // A calibration that was cancelled or failed gives no result: its pending request goes.
    void CancelPending();
    uint32_t Pending() const { return m_ulPending; }
    bool AwaitingRecord() const { return m_fAwaiting; }

    void LogEvent(int textId, const std::vector<std::string>& args = {});
    void LogAndNote(int logId, int noteId);
    void ReportRangeResult(int inRangeId, int outOfRangeId, int noteId, double value);

    bool UpdateResetPressureCalMenu() const;
    void OnResetPressureCal();
    bool LoadCalibrationFile(const CFileSpec& file);
    // Restore Calibration: `file` is read, the calibration in use is written to `backup` (which
    // may be `file` itself), then the calibration read becomes the one in use, as
    // LoadCalibrationFile makes it, with its one note. Nothing is replaced when the file cannot
    // be read or the backup cannot be written (note 2275 or 2276).
    bool RestoreCalibrationFile(const CFileSpec& file, const CFileSpec& backup);
    // Writes the calibration data to `file` (Save Calibration): note 2597 with the file's path and
    // the analyzer's title when written, note 2276 otherwise. The data stays on its own file.
    bool SaveCalibrationFile(const CFileSpec& file);
    // The calibration summary of the analyzer's information file: quantity adsorbed, sample
    // transducer, Po transducer, balance transducer, sample servo and balance servo, in this
    // order; lines end in CR LF.
    std::string WriteSummary();

    void TimeExpired() override;

private:
    // The record in memory, read from `file` over a snapshot of the one before, goes onto the
    // calibration's own file and to the analyzer, with its note; where it cannot be written, the
    // one before comes back. A restore names the backup that keeps the calibration used before.
    bool KeepLoadedCalibration(const CFileSpec& file, const CFileSpec& own,
                               const CFileSpec* backup = nullptr);
    // Puts the data back on the analyzer's own file after a copy was written elsewhere and the
    // own file refused to be written again.
    void ReturnToOwnFile();
    // After a refused restore the backup gets back what it held before (`held`; restoring from
    // the backup itself, that is `chosen`); false when it could not.
    bool PutBackBackup(const CFileSpec& file, const CFileSpec& backup,
                       const std::optional<std::string>& held, const CCalRecord& chosen);
    ICalHost& m_rHost;
    ICalLink& m_rLink;
    std::unique_ptr<CCalDat> m_pData;
    bool m_fDemo = false;
    bool m_fToldUncalibrated = false;
    uint32_t m_ulPending = eNone;
    bool m_fAwaiting = false;  // a record was asked for the pending calibration
    CTimeOneShot m_cTimeout;
    uint32_t m_aulScale[2] = {0, 0};
    float m_fScalePressure = 760.0f;
    uint32_t m_aulZero[4] = {0, 0, 0, 0};
};

// The reference pressure of the scale calibration brought to two decimals, and whether it lies
// within 500 to 1000 mmHg.
double RoundToTwoDecimals(double value);
bool ScaleReferenceInRange(double value);
