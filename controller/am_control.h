// A module process's access to its analysis module: readings from the status segment that the
// chain process refreshes, commands as binary messages on the command pipe to the chain process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "controller/am_control_base.h"
#include "controller/analysis_info.h"

class CExternalReference;

// Command codes of the command pipe: the characters '0' to ':'.
namespace Command {
enum ECommand : uint32_t {
    eSetSerialNumber = 48,
    eSetPowerLED = 49,
    eSetHardwareState = 50,
    eSetSpareValves = 51,
    eSetSampleServoTarget = 52,
    eSetBalanceServoTarget = 53,
    eDoOperation = 54,
    eCancelOperation = 55,
    eAveragePressures = 56,
    eSetCalibration = 57,
    eSetReferenceOffsets = 58
};
// The payload size of each code (-1 for a code that is not a command).
int PayloadSize(uint32_t code);
// The largest message: code and calibration record.
inline constexpr size_t kMaxMessage = 4 + 144;
}  // namespace Command

// Creates a command pipe. Each message is one packet (the pipe keeps the writer's message
// boundaries), so a message of the wrong size or an unknown code is dropped whole and the next
// message is still read from its start.
bool CreateCommandPipe(int fds[2]);

// Read-only half, also used by the link process for status replies.
class CAMStatus {
public:
    explicit CAMStatus(SAMStatus& status) : m_rStatus(status) {}
    virtual ~CAMStatus() = default;

    std::string GetSerialNumber() const;
    std::string GetModelName() const;
    bool HasPoTube() const;
    bool HasTallElevator() const;
    double GetSamplePressure(unsigned long* counts = nullptr, bool filtered = false) const;
    double GetPoPressure(unsigned long* counts = nullptr, bool filtered = false) const;
    double GetPortDifferentialPressure(unsigned long* counts = nullptr) const;
    double GetQuantityAdsorbed(unsigned long* resDiff = nullptr, unsigned long* temp = nullptr,
                               bool filtered = false) const;
    double GetReservoirDifferentialPressure(unsigned long* counts = nullptr,
                                            bool filtered = false) const;
    double GetReservoirTemperature(unsigned long* counts = nullptr, bool filtered = false) const;
    EValveState GetValveState(CComManualTypes::EValve valve) const;
    CComManualTypes::ELEDState GetPowerLEDState() const;
    double GetServoTarget() const;
    EServoDirection GetServoDirection() const;
    bool GetServoOn() const;
    bool GetBalanceServoEnabled() const;
    double GetBalanceServoTarget() const;
    double GetReservoirDifferentialPressureGold() const;
    double GetSamplePressureGold() const;
    double GetBalancePressureGold() const;
    double GetPoPortPressureGold() const;
    int GetElevatorState() const;
    bool IsIdle() const;
    bool IsActive() const;
    bool IsOperationFinished() const;
    // Rounds of readings the module has answered (0 before the first).
    uint32_t Refreshes() const;
    // False while the module does not answer.
    bool Answering() const;

    // A copy of the segment taken under the status semaphore.
    SAMStatusData Snapshot() const;

private:
    SAMStatus& m_rStatus;
};

class CAMControl : public CAMControlBase {
public:
    // With `checkBroadcastSerial` the module's serial number is made to match the instrument's
    // broadcast identity (waiting up to 10 s for the module to take it).
    CAMControl(int slot, int commandPipe, SAMStatus& status, STaskUIShared& shared,
               bool checkBroadcastSerial = true);

    static void SetExternalReference(CExternalReference* reference) { ms_pReference = reference; }

    std::string GetSerialNumber() const override { return m_cStatus.GetSerialNumber(); }
    std::string GetModelName() const override { return m_cStatus.GetModelName(); }
    bool HasPoTube() const override { return m_cStatus.HasPoTube(); }
    bool HasTallElevator() const override { return m_cStatus.HasTallElevator(); }
    void SetSerialNumber(const std::string& serial) override;
    double GetSamplePressure(unsigned long* c = nullptr, bool f = false) override {
        return m_cStatus.GetSamplePressure(c, f);
    }
    double GetPoPressure(unsigned long* c = nullptr, bool f = false) override {
        return m_cStatus.GetPoPressure(c, f);
    }
    double GetPortDifferentialPressure(unsigned long* c = nullptr) override {
        return m_cStatus.GetPortDifferentialPressure(c);
    }
    double GetQuantityAdsorbed(unsigned long* r = nullptr, unsigned long* t = nullptr,
                               bool f = false) override {
        return m_cStatus.GetQuantityAdsorbed(r, t, f);
    }
    double GetReservoirDifferentialPressure(unsigned long* c = nullptr, bool f = false) override {
        return m_cStatus.GetReservoirDifferentialPressure(c, f);
    }
    EValveState GetValveState(CComManualTypes::EValve v) override {
        return m_cStatus.GetValveState(v);
    }
    CComManualTypes::ELEDState GetPowerLEDState() override { return m_cStatus.GetPowerLEDState(); }
    double GetServoTarget() override { return m_dServoTarget; }
    EServoDirection GetServoDirection() override;
    bool GetServoOn() override { return (m_ulShadow & HardwareBits::kSampleServoOn) != 0; }
    bool GetBalanceServoEnabled() override { return m_cStatus.GetBalanceServoEnabled(); }
    double GetBalanceServoTarget() override { return m_cStatus.GetBalanceServoTarget(); }
    double GetReservoirDifferentialPressureGold() override {
        return m_cStatus.GetReservoirDifferentialPressureGold();
    }
    double GetSamplePressureGold() override { return m_cStatus.GetSamplePressureGold(); }
    double GetBalancePressureGold() override { return m_cStatus.GetBalancePressureGold(); }
    double GetPoPortPressureGold() override { return m_cStatus.GetPoPortPressureGold(); }
    int GetElevatorState() override { return m_cStatus.GetElevatorState(); }
    void SetValveState(CComManualTypes::EValve valve, EValveState state) override;
    void SetValvePairState(CComManualTypes::EValve a, CComManualTypes::EValve b,
                           EValveState state) override;
    void SetAllValves(const EValveState states[8]) override;
    void PulseValvePair(CComManualTypes::EValve a, CComManualTypes::EValve b,
                        unsigned long ms) override;
    void PulseValve(CComManualTypes::EValve valve, unsigned long ms) override;
    void SetServo(bool on, EServoDirection direction, double target, bool nominal) override;
    void SetServoTarget(double pressure, bool nominal) override;
    void SetServoDirection(EServoDirection direction) override;
    void SetServoOn(bool on) override;
    void SetBalanceServoEnabled(bool enabled) override;
    void SetBalanceServoTarget(double value, bool nominal) override;
    void SetPowerLEDState(CComManualTypes::ELEDState state) override;
    void DoOperation(const SOperation& operation, bool wait) override;
    void AveragePressures(bool on) override;
    bool IsIdle() override { return m_cStatus.IsIdle(); }
    bool IsActive() override { return m_cStatus.IsActive(); }
    bool IsOperationFinished() override { return m_cStatus.IsOperationFinished(); }
    uint32_t StatusRefreshes() override { return m_cStatus.Refreshes(); }
    bool ModuleAnswers() override { return m_cStatus.Answering(); }
    SCalibrationARM GetCalibrationData() override;
    void CancelOperation() override;
    void ResetPressureCalibrations() override;
    void SetCalibrationData(const SCalibrationARM& calibration) override;
    void SetReferenceCalibrationData(const SReferenceCalibration& reference) override;
    void SetReferenceCalibrationByOptions(const std::vector<bool>& selection) override;
    void SaveReferenceOffsets(const std::vector<bool>& selection,
                              const SCalibrationARM& calibration);
    void SetElevator(CComManualTypes::EElevatorActuation actuation) override;
    int ZeroTransducers(const std::vector<bool>& selection, bool saveAsReference) override;
    int ScaleTransducers(const std::vector<bool>& selection, double pressure) override;
    int SetFirstServoCalibrationPoint() override;
    int SetSecondServoCalibrationPoint() override;
    int SetBalanceServoOffset() override;
    int SetQuantityAdsorbedCalibration(double above, double below) override;
    int MatchPoOffset() override;

    void Write(Command::ECommand code);
    void Write(Command::ECommand code, const void* payload, unsigned size);
    static void Wait();

    // Request 130 on the key pipe: reads one sub-command and acts on it.
    void ReadManualControl(int pipe);
    // Takes one request-130 command off a pipe without acting on it (a console without a module).
    static void SkipManualControl(int pipe);
    // The data size that follows a manual-control sub-code.
    static int ManualControlDataSize(uint8_t sub);

    // The link process's writers of request 130.
    static void PipeSetValve(int pipe, CComManualTypes::EValve valve, bool pair, bool open);
    static void PipePulseValve(int pipe, CComManualTypes::EValve valve, unsigned long ms);
    static void PipeServoBalanceEnable(int pipe, bool on);
    static void PipeServoSampleOn(int pipe, bool on);
    static void PipeServoDir(int pipe, uint32_t direction);
    static void PipeServoSampleTarget(int pipe, float target);
    static void PipeServoBalanceTarget(int pipe, float target);
    static void PipeElevator(int pipe, uint32_t actuation);
    static void PipeReqPressureReference(int pipe);

    uint32_t Shadow() const { return m_ulShadow; }
    uint32_t SpareShadow() const { return m_ulSpareShadow; }
    void SetShadow(uint32_t word) { m_ulShadow = word; }

private:
    void SendShadow();
    void SendSpare();
    void SendOperation(uint32_t first, uint32_t second, unsigned long ms, bool queued);
    void RequestPressureReference();

    // Not read: the commands reach the module through its pipe.
    [[maybe_unused]] int m_iSlot;
    int m_iCommandPipe;
    CAMStatus m_cStatus;
    SAMStatus& m_rStatus;
    STaskUIShared& m_rShared;
    uint32_t m_ulFirstServoCounts = 0;
    uint32_t m_ulFirstSampleCounts = 0;
    double m_dFirstPressure = 0.0;
    uint32_t m_ulShadow = 0;
    uint32_t m_ulSpareShadow = 0;
    double m_dServoTarget = 0.0;

    static CExternalReference* ms_pReference;
};

// Set in service mode only: sequences then print their intermediate readings.
extern bool g_fDiagnosticMode;
