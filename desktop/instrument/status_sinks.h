// The distributors of an analyzer's status and their receivers. The poller hands every operation
// state and every full hardware status it receives to a distributor, which compares it with the
// record it kept and calls one notification per changed group of fields on every connected
// receiver, synchronously and in connection order. A receiver that connects first gets the whole
// current picture.
//
// Receivers may disconnect themselves or others, or connect new ones, from inside a notification:
// the distributor keeps the index of its pass in the object and reads the receiver count again
// after every call, and removing a receiver moves that index back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/instrument/wire_records.h"

class CComOperFE;
class CComManualFE;
class CStatusSource;
class CManualStatusSource;

// Receiver of operation-state changes. Every notification is empty here.
class CStatusSnk : public CComOperTypes {
public:
    explicit CStatusSnk(CStatusSource* source);
    CStatusSnk(const CStatusSnk&) = delete;
    CStatusSnk& operator=(const CStatusSnk&) = delete;
    virtual ~CStatusSnk();

    // Joins the distributor and receives every kind of notification once. A second call while
    // connected does nothing (the receiver would otherwise be listed twice).
    void Connect();
    // Leaves the distributor; safe inside a notification.
    void Disconnect();
    bool IsConnected() const { return m_fConnected; }
    CStatusSource* GetSource() const { return m_pSource; }

    virtual void OnSampleInfo(const CStr& name, const CStr& description, uint8_t relHidden) {
        (void)name;
        (void)description;
        (void)relHidden;
    }
    virtual void OnStage(uint32_t stage, uint32_t second, uint16_t percent) {
        (void)stage;
        (void)second;
        (void)percent;
    }
    // Never raised: the controller does not say what it would carry.
    virtual void OnReserved(uint32_t value) { (void)value; }
    virtual void OnPointCount(bool shown, uint16_t point, uint16_t total) {
        (void)shown;
        (void)point;
        (void)total;
    }
    virtual void OnPressure(bool shown, double value) {
        (void)shown;
        (void)value;
    }
    virtual void OnRelativePressure(bool shown, double value) {
        (void)shown;
        (void)value;
    }
    virtual void OnDataReady(bool flag) { (void)flag; }
    virtual void OnQuantityAdsorbed(bool shown, double value) {
        (void)shown;
        (void)value;
    }
    virtual void OnPo(bool shown, double value) {
        (void)shown;
        (void)value;
    }
    virtual void OnElapsedTime(bool shown, uint16_t minutes) {
        (void)shown;
        (void)minutes;
    }
    virtual void OnStatusText(const CStr& text) { (void)text; }
    virtual void OnOperationState(uint32_t state) { (void)state; }
    virtual void OnDataAvailable() {}
    virtual void OnLeadingValues(uint16_t first, uint16_t second) {
        (void)first;
        (void)second;
    }
    // An operation the analyzer runs that the desktop did not start (begun at its front panel):
    // its text id at the analyzer (0 when none runs), and the number of its operator prompt while
    // one stands (0 otherwise; each prompt has its own).
    virtual void OnPanelOperation(uint32_t operation, uint16_t prompt) {
        (void)operation;
        (void)prompt;
    }
    // Whether the analyzer's analysis module answers it (false while the analyzer says its module
    // does not: the readings in the record are then the module's last ones).
    virtual void OnModuleAnswers(bool answers) { (void)answers; }

private:
    friend class CStatusSource;
    CStatusSource* m_pSource;
    bool m_fConnected = false;
};

// Distributor of the 100-byte operation state.
class CStatusSource : public CComOperTypes {
public:
    // Offsets of the fields read here.
    static constexpr size_t kLeadingFirst = 0;
    static constexpr size_t kLeadingSecond = 4;
    static constexpr size_t kOperationState = 8;
    static constexpr size_t kPointsAvailable = 12;
    static constexpr size_t kCountA = 14;
    static constexpr size_t kCountB = 16;
    // u16: the number of the analyzer's operator prompt while it stands, else 0 (a field the
    // record keeps free).
    static constexpr size_t kOperatorPrompt = 18;
    // The mass of the running analysis's sample (f32 in a field the record keeps free for it; 0
    // where the analyzer does not fill it): the desktop knows no mass of a run started at the
    // analyzer's front panel.
    static constexpr size_t kSampleMass = 20;
    // u32: the analyzer's text id of an operation begun at its front panel, 0 otherwise (a field
    // the record keeps free).
    static constexpr size_t kPanelOperation = 24;
    static constexpr size_t kFreeSpaceAvailable = 28;
    static constexpr size_t kStage = 32;
    static constexpr size_t kPercent = 36;
    static constexpr size_t kStatusCode = 38;
    static constexpr size_t kStatusValue = 40;
    static constexpr size_t kRunning = 56;
    static constexpr size_t kElapsed = 60;
    static constexpr size_t kPoint = 64;
    static constexpr size_t kPointTotal = 66;
    static constexpr size_t kDataReady = 68;
    static constexpr size_t kPressureValid = 72;
    static constexpr size_t kPressure = 76;
    static constexpr size_t kRelativePressure = 80;
    static constexpr size_t kQuantity = 84;
    static constexpr size_t kPoValid = 88;
    static constexpr size_t kPo = 92;
    // u16 of module flags (a field the record keeps free; an older analyzer leaves it 0): bit 0
    // while the analysis module does not answer the analyzer.
    static constexpr size_t kModuleState = 98;
    static constexpr uint16_t kModuleSilent = 1;

    // Notification kinds, in the order a pass raises them.
    enum EKind {
        eSampleInfo = 0,
        eOperationState,
        eDataAvailable,
        eStage,
        ePointCount,
        ePressure,
        eRelativePressure,
        eDataReady,
        eQuantity,
        ePo,
        eElapsed,
        eStatusText,
        eLeadingValues,
        ePanelOperation,
        eModule,
        kKindCount
    };

    // Texts of status codes 1 to 14: message kStatusTextBase + code.
    static constexpr unsigned kStatusTextBase = 30136;

    CStatusSource(const SOperationState& first, CComOperFE* oper);
    CStatusSource(const CStatusSource&) = delete;
    CStatusSource& operator=(const CStatusSource&) = delete;
    // Receivers still connected are let go: their own destruction then touches nothing.
    ~CStatusSource();

    void Update(const SOperationState& state);
    // Stores the sample's texts, flag and mass (≤ 0 is taken as 1) and tells every receiver. A
    // named sample's mass is the one the quantity is divided by; without one (a run started at
    // the analyzer's front panel) the mass the analyzer reports for its run is.
    void SetSampleInfo(const CStr& name, const CStr& description, uint8_t relHidden, double mass);

    const SOperationState& GetLastState() const { return m_Last; }
    // False while the analyzer says that its analysis module does not answer.
    bool ModuleAnswers() const;
    CComOperFE* GetOperFE() const { return m_pOper; }
    size_t GetSinkCount() const { return m_Sinks.size(); }
    double GetMass() const { return m_dMass; }
    // The mass the quantity adsorbed is divided by (see SetSampleInfo).
    double QuantityMass() const;

    // The status line of a code and its value (empty for codes outside 1 to 14).
    static CStr BuildStatusText(uint16_t code, float value);
    // The analyzer's name of an operation by its text id there ("System Check" for 4506, say;
    // "Operation n" for one it does not name).
    static CStr PanelOperationName(uint32_t operation);

private:
    friend class CStatusSnk;
    void AddSink(CStatusSnk* sink);
    void RemoveSink(CStatusSnk* sink);
    void SendCurrentState(CStatusSnk* sink);
    void NotifyAll(int kind);
    void Dispatch(CStatusSnk* sink, int kind);

    std::vector<CStatusSnk*> m_Sinks;
    CStatusSnk* m_pPrimed = nullptr;
    ptrdiff_t m_iPass = 0;
    SOperationState m_Last;
    CStr m_SampleName;
    CStr m_SampleDescription;
    CStr m_StatusText;
    double m_dMass = 1.0;
    uint8_t m_uRelHidden = 0;
    CComOperFE* m_pOper;
};

// Receiver of full-hardware-status changes. Every notification is empty here.
class CManualSnk : public CComManualTypes {
public:
    explicit CManualSnk(CManualStatusSource* source);
    CManualSnk(const CManualSnk&) = delete;
    CManualSnk& operator=(const CManualSnk&) = delete;
    virtual ~CManualSnk();

    // Joins the distributor and receives every kind once; a second call while connected does
    // nothing.
    void Connect();
    void Disconnect();
    // Receives every kind again (after a change of units, say).
    void Refresh();
    bool IsConnected() const { return m_fConnected; }
    CManualStatusSource* GetSource() const { return m_pSource; }

    virtual void OnValve(int index, bool open) {
        (void)index;
        (void)open;
    }
    // The 4 elevator flag bytes.
    virtual void OnElevator(const uint8_t* flags) { (void)flags; }
    // The 16-byte servo groups.
    virtual void OnSampleServo(const uint8_t* group) { (void)group; }
    virtual void OnBalanceServo(const uint8_t* group) { (void)group; }
    virtual void OnSamplePressure(float value, uint32_t raw) {
        (void)value;
        (void)raw;
    }
    virtual void OnQuantityAdsorbed(float value, uint32_t raw) {
        (void)value;
        (void)raw;
    }
    virtual void OnPortDifferentialPressure(float value, uint32_t raw) {
        (void)value;
        (void)raw;
    }
    virtual void OnPoPressure(float value, uint32_t raw) {
        (void)value;
        (void)raw;
    }
    virtual void OnReservoirTemperature(float value, uint32_t raw) {
        (void)value;
        (void)raw;
    }
    virtual void OnUpdateEnd() {}

private:
    friend class CManualStatusSource;
    bool m_fConnected = false;
    CManualStatusSource* m_pSource;
};

// Distributor of the 116-byte full hardware status.
class CManualStatusSource : public CComManualTypes {
public:
    static constexpr size_t kElevator = 0;
    static constexpr size_t kSampleServo = 4;
    static constexpr size_t kBalanceServo = 20;
    static constexpr size_t kServoGroupSize = 16;
    static constexpr size_t kSamplePressureRaw = 36;
    static constexpr size_t kSamplePressure = 40;
    static constexpr size_t kQuantityRaw = 44;
    static constexpr size_t kQuantity = 48;
    static constexpr size_t kPortDiffRaw = 52;
    static constexpr size_t kPortDiff = 56;
    static constexpr size_t kReservoirTempRaw = 60;
    static constexpr size_t kReservoirTemp = 64;
    static constexpr size_t kPoPressureRaw = 68;
    static constexpr size_t kPoPressure = 72;
    static constexpr size_t kValves = 76;
    static constexpr int kValveCount = 10;

    enum EKind {
        eValve0 = 0,  // to eValve0 + 9
        eElevator = 10,
        eSampleServo,
        eBalanceServo,
        eSamplePressure,
        eQuantity,
        ePortDiff,
        ePoPressure,
        eReservoirTemp,
        eUpdateEnd,
        kKindCount
    };

    CManualStatusSource(const SFullHardwareState& first, CComManualFE* manual);
    CManualStatusSource(const CManualStatusSource&) = delete;
    CManualStatusSource& operator=(const CManualStatusSource&) = delete;
    ~CManualStatusSource();

    void Update(const SFullHardwareState& state);

    const SFullHardwareState& GetLastState() const { return m_Last; }
    CComManualFE* GetManualFE() const { return m_pManual; }
    size_t GetSinkCount() const { return m_Sinks.size(); }
    static bool ValveOpen(const SFullHardwareState& state, int index);

private:
    friend class CManualSnk;
    void AddSink(CManualSnk* sink);
    void RemoveSink(CManualSnk* sink);
    void SendCurrentState(CManualSnk* sink);
    void Dispatch(int kind);
    void DispatchTo(CManualSnk* sink, int kind);

    CComManualFE* m_pManual;
    SFullHardwareState m_Last;
    // Grows as needed: a fixed table would lose (or overrun with) a receiver beyond its size.
    std::vector<CManualSnk*> m_Sinks;
    CManualSnk* m_pPrimed = nullptr;
    ptrdiff_t m_iPass = 0;
};
