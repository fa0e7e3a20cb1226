// The calibration wizards as state machines: the four calibrations that run by themselves (zero,
// match, dosing servo, balance servo), the scale-pressure and volume calibrations, and the
// pressure-zero (Po) function. Each keeps its state, its buttons and what its views show, takes
// the polled operation state of the analyzer, sends its requests through the calibration system
// and saves its record through ICalWizardStore, so that a calibration running when the program
// stops is picked up at the next start. The wizard pages bind to these.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/control/calibration/cal_system.h"

// The saved records of the wizards in the instrument's settings file, by subset id.
class ICalWizardStore {
public:
    virtual ~ICalWizardStore() = default;
    virtual bool Load(uint16_t subsetId, std::vector<uint8_t>& bytes) = 0;
    virtual bool Save(uint16_t subsetId, const std::vector<uint8_t>& bytes) = 0;
};

// What the controller's console asks while a calibration runs, by the status code it publishes
// with the question (the operation state's status id, the text id less 3411). The translated
// text of the question is for showing only.
namespace CalStatusCode {
inline constexpr uint16_t kConfirmVacuum = 1;    // 3412
inline constexpr uint16_t kSaveAsReference = 2;  // 3413
}  // namespace CalStatusCode

// Operation status of the polled operation state.
namespace CalOperation {
inline constexpr uint32_t kIdle = 0, kRunning = 1, kFinished = 2, kCancelled = 3;
}

struct SWizardButton {
    int caption = 0;
    bool enabled = false;
    bool visible = true;
    bool operator==(const SWizardButton&) const = default;
};

class CCalWizardBase {
public:
    // `runningState`: the state in which the controller runs the calibration; the controller's
    // status text is this wizard's only then.
    CCalWizardBase(CCalSystem& system, ICalWizardStore& store, uint16_t subsetId,
                   uint16_t runningState);
    virtual ~CCalWizardBase() = default;
    CCalWizardBase(const CCalWizardBase&) = delete;
    CCalWizardBase& operator=(const CCalWizardBase&) = delete;

    uint16_t State() const { return m_uState; }
    const SWizardButton& Button(int i) const { return m_aButtons[static_cast<size_t>(i)]; }
    // The window: open from enter (or resume) to leave.
    bool IsOpen() const { return m_fOpen; }
    // The controller's status text as the running view shows it (control 200).
    const std::string& MonitorText() const { return m_sMonitorText; }
    // Whether the analyzer has a Po tube (the pages offer the Po choices only then).
    bool HasPoTube() const { return m_rHost.HasPoTube(); }
    bool HasTallElevator() const { return m_rHost.HasTallElevator(); }

    // The analysis module's live readings, as its full hardware status last gave them (mmHg,
    // cm3 STP): the running views show the ones their calibration works on.
    enum EReading {
        eSamplePressure,
        ePoPressure,
        ePortDifferential,
        eQuantityAdsorbed,
        eServoTarget,
        kReadingCount
    };
    virtual void OnReading(EReading which, double value);
    bool HasReading(EReading which) const { return m_aHave[static_cast<size_t>(which)]; }
    double Reading(EReading which) const { return m_aReading[static_cast<size_t>(which)]; }

    // The window opens: enter from the idle state.
    virtual void Enter() = 0;
    virtual void OnButton(int button) = 0;
    virtual void OnOperationState(uint32_t status) = 0;
    // The status text with the status code it was made from.
    virtual void OnStatusText(uint16_t code, const std::string& text);

protected:
    void SetButton(int i, int caption, bool enabled, bool visible = true);
    void EnableButton(int i, bool enabled) { m_aButtons[static_cast<size_t>(i)].enabled = enabled; }
    // Loads the saved record; false when there is none or it is unreadable.
    bool LoadRecord();
    void SaveRecord();
    virtual std::vector<uint8_t> RecordBytes() const = 0;
    virtual bool ReadRecord(const std::vector<uint8_t>& bytes) = 0;
    // Resumes a saved running state when the controller still runs an operation.
    void Resume(uint16_t runningState, uint32_t lastStatus);
    // A new window or a new run starts without the status text of what ran before.
    void ClearMonitor() { m_sMonitorText.clear(); }
    // The cancel of a run, confirmed by the user with the question `textId`: false when the
    // user declined. Once sent, a controller that reports no operation (it never took the
    // start, or it ended without a word) ends the run as a cancel does.
    bool ConfirmAndCancel(int textId);
    // Whether the run's cancel was sent and the controller reports no operation.
    bool CancelledWithoutOperation(uint32_t status) const { return m_fCancelSent && status == 0; }

    CCalSystem& m_rSystem;
    ICalHost& m_rHost;
    ICalLink& m_rLink;
    ICalWizardStore& m_rStore;
    uint16_t m_uSubsetId;
    uint16_t m_uRunningState;
    uint16_t m_uState = 0;
    bool m_fCancelSent = false;
    bool m_fOpen = false;
    std::array<SWizardButton, 4> m_aButtons;
    std::string m_sMonitorText;
    std::array<double, kReadingCount> m_aReading{};
    std::array<bool, kReadingCount> m_aHave{};
};

// Zero transducer, match transducers (the pressure family, with the console's two questions),
// dosing servo and balance servo calibrations.
class CCalExtendedWizard : public CCalWizardBase {
public:
    enum EType { eZeroTransducer, eMatchTransducers, eDosingServo, eBalanceServo };
    enum EState : uint16_t { eIdle = 0, eReady = 1, eRunning = 2, eCancelled = 3 };
    // Options of the zero transducer.
    enum EOption { eSample = 0, ePo = 1, eBalance = 2, eQuantity = 3 };

    // `lastStatus`: the last polled operation status, for the resume at program start.
    CCalExtendedWizard(CCalSystem& system, ICalWizardStore& store, EType type, uint32_t lastStatus);

    EType Type() const { return m_eType; }
    bool PressureFamily() const {
        return m_eType == eZeroTransducer || m_eType == eMatchTransducers;
    }
    uint16_t Option(int i) const { return m_auOptions[static_cast<size_t>(i)]; }
    void SetOption(int i, bool on) { m_auOptions[static_cast<size_t>(i)] = on ? 1 : 0; }
    bool ConfirmationPending() const { return m_fConfirmPending; }
    bool SaveQuestionPending() const { return m_fSavePending; }
    // The menu command's state (command ids relative to the instrument's base).
    bool MenuEnabled() const;
    static int CommandId(EType type);
    static int CancelText(EType type);

    // The ready view is made: the zero options start all set, Po as the Po tube allows.
    void CreateReadyView();
    // Which value pairs the monitor shows (controls 210, 230, 241, 243).
    std::vector<int> MonitorControls() const;

    void Enter() override;
    void OnButton(int button) override;
    void OnOperationState(uint32_t status) override;
    void OnStatusText(uint16_t code, const std::string& text) override;

private:
    std::vector<uint8_t> RecordBytes() const override;
    bool ReadRecord(const std::vector<uint8_t>& bytes) override;
    void Start();
    void Cancel();
    void AnswerSaveQuestion(bool save);
    void Leave();

    EType m_eType;
    std::array<uint16_t, 4> m_auOptions{1, 1, 1, 1};
    bool m_fConfirmPending = false;
    bool m_fSavePending = false;
    bool m_fFinishSent = false;
    uint32_t m_ulLastStatus = 0xFFFFFFFF;
};

// The scale calibration of the pressure transducers.
class CCalScalePressureWizard : public CCalWizardBase {
public:
    enum EState : uint16_t {
        eIdle = 0,
        eChoice = 1,
        eReference = 2,
        eRunning = 3,
        eResult = 4,
        eCancelled = 5
    };
    static constexpr uint16_t kSubsetId = 1535;

    CCalScalePressureWizard(CCalSystem& system, ICalWizardStore& store, uint32_t lastStatus);

    double ReferencePressure() const { return m_dReference; }
    // The reference pressure field; false (button 0 disabled) outside 500 to 1000.
    bool SetReferencePressure(double mmHg);
    uint16_t SampleFlag() const { return m_uSample; }
    uint16_t PoFlag() const { return m_uPo; }
    void SetFlags(bool sample, bool po);
    float LastSample() const { return m_fLastSample; }
    float LastPo() const { return m_fLastPo; }
    bool MenuEnabled() const;

    void Enter() override;
    void OnButton(int button) override;
    void OnOperationState(uint32_t status) override;
    // Button 500 of the reference page: asks the analyzer for the pressure it reads now.
    bool RequestPressureReference();
    void OnPressureReference(float mmHg);
    // How many readings the reference page took: each replaces what the field shows.
    uint32_t ReferenceReads() const { return m_ulReferenceReads; }
    void OnSamplePressure(float mmHg);
    void OnPoPressure(float mmHg);
    void OnReading(EReading which, double value) override;

private:
    std::vector<uint8_t> RecordBytes() const override;
    bool ReadRecord(const std::vector<uint8_t>& bytes) override;
    void SafeState();
    void Leave();

    double m_dReference = 760.0;
    uint32_t m_ulReferenceReads = 0;
    uint16_t m_uSample = 1, m_uPo = 1;
    float m_fLastSample = 0.0f, m_fLastPo = 0.0f;
    bool m_fFinishSent = false;
    uint32_t m_ulLastStatus = 0xFFFFFFFF;
};

// The quantity-adsorbed (volume) calibration.
class CCalVolumeWizard : public CCalWizardBase {
public:
    enum EState : uint16_t { eIdle = 0, eInput = 1, eRunning = 2, eResult = 3, eCancelled = 4 };
    static constexpr uint16_t kSubsetId = 1534;

    CCalVolumeWizard(CCalSystem& system, ICalWizardStore& store, uint32_t lastStatus);

    // The reference volume (cm3) and the evacuation time (minutes) that the controller doses
    // and evacuates with; false (button 0 disabled) when either is outside its range.
    bool SetInputs(double first, double second);
    double FirstInput() const { return m_dFirst; }
    double SecondInput() const { return m_dSecond; }
    static constexpr double kFirstMin = 1.0, kFirstMax = 999.99, kSecondMin = 0.0,
                            kSecondMax = 999.0;
    double NewAdsorptionScale() const { return m_dNewAds; }
    double NewDesorptionScale() const { return m_dNewDes; }
    double OldAdsorptionScale() const { return m_dOldAds; }
    double OldDesorptionScale() const { return m_dOldDes; }
    bool MenuEnabled() const;

    void Enter() override;
    void OnButton(int button) override;
    void OnOperationState(uint32_t status) override;
    // The controller's new-volume-data flag.
    void OnDataReady(bool ready);
    // Reply 102: the two branches (168 bytes).
    void RcvVolumeCalData(const uint8_t* data, size_t size);

private:
    std::vector<uint8_t> RecordBytes() const override;
    bool ReadRecord(const std::vector<uint8_t>& bytes) override;
    void Leave();

    double m_dFirst = 50.0, m_dSecond = 30.0;
    double m_dOldAds = 0.0, m_dOldDes = 0.0, m_dNewAds = 0.0, m_dNewDes = 0.0;
    uint32_t m_ulLastStatus = 0xFFFFFFFF;
};

// The slope of the line with intercept through n points: 0 when the divisor is 0.
double CalLineSlope(unsigned n, const float* x, const float* y);

// The saturation pressure's name as the user chose it ("Po" or "p°"): the pressure zero's menu
// entry, window, page and log entries carry it.
CStr PoName();

// The pressure-zero (Po) function.
class CPressZeroWizard : public CCalWizardBase {
public:
    enum EState : uint16_t { eIdle = 0, eReady = 1, eRunning = 2 };
    static constexpr uint16_t kSubsetId = 1081;

    CPressZeroWizard(CCalSystem& system, ICalWizardStore& store);

    bool Option() const { return m_fOption; }
    void SetOption(bool option) { m_fOption = option; }
    double MeasuredPo() const { return m_dPo; }
    bool Waiting() const { return m_fWaiting; }
    bool Received() const { return m_fReceived; }
    bool MenuEnabled() const;

    void Enter() override;
    void OnButton(int button) override;
    void OnOperationState(uint32_t status) override;
    void OnPo(bool shown, double mmHg);

private:
    std::vector<uint8_t> RecordBytes() const override;
    bool ReadRecord(const std::vector<uint8_t>& bytes) override;
    void Leave();

    double m_dPo = 760.0;
    bool m_fWaiting = false, m_fReceived = false, m_fCancelSent = false;
    bool m_fOption = false;
    int64_t m_llStart = 0;
    uint32_t m_ulLastStatus = 0xFFFFFFFF;
};
