// One flowing-gas degas unit with six ports: what it reports through its channel, kept in six
// port records; the run's events written into each port's sample; its degas programs, its three
// menu commands and its status window.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "desktop/prep/flowgas/brennix_com.h"
#include "desktop/prep/flowgas/brennix_sample.h"
#include "desktop/records/file_spec.h"

class CBrennixChain;
class CShowBrennixStatusFrame;
class QWidget;

// What the status window shows of a port.
struct SBrennixPortInfo {
    CStr sampleText;
    CStr statusText;
    uint16_t reading = 0;
    uint16_t setPoint = 0;
    uint16_t valveOpen = 0;
};

class CBrennix : public CBrennixSnk {
public:
    static constexpr int kPorts = 6;
    static constexpr int kCompactPath = 54;
    static constexpr uint16_t kResendAfterRecords = 20;
    static constexpr const char16_t* kModelNumber = u"947";

    enum EConnState : int { kNotIdentified = 0, kUsable = 1, kNotUsable = 2 };
    enum ERunState : int { kNoStart = 0, kPreparing = 1, kProgramSent = 2 };
    enum EMessageKind : int {
        kNoMessage = 0,
        kMessageS = 1,
        kMessageF = 2,
        kMessageT = 3,
        kMessageE = 4,
        kMessageK = 5,
        kMessageC = 6
    };

    struct SPort {
        uint16_t reading = 0;
        uint16_t setPoint = 0;
        uint16_t valveOpen = 0;
        int phase = 0;
        uint16_t step = 0;
        uint16_t soakMinutes = 0;
        CStr statusText;
        int messageKind = kNoMessage;
        uint16_t messageStep = 0;
        uint16_t messageMinute = 0;
    };

    CBrennix(CBrennixChain* chain, int menuBase, int comPort, int unitIndex,
             const CFileSpec& unitFile);
    ~CBrennix() override;
    CBrennix(const CBrennix&) = delete;
    CBrennix& operator=(const CBrennix&) = delete;

    void CreateCom(CSimpleCom* line, bool reset);
    // Detaches and deletes the channel (the chain rebuilds the line).
    void DeleteCom();

    bool Cancel(int port);
    bool Skip(int port);
    bool SetTemperature(int port, unsigned t);
    bool SetValve(int port, bool open);
    void LogEvent(int port, const CStr& text);
    SBrennixPortInfo GetPortInfo(int port) const;
    void ResetPort(int port, bool full);
    void FinishRunPort(int port);
    void SendDegasProgram(int port);
    void ShowStatusIfRunning();

    // Menu commands (ids menuBase, + 1, + 2) and their state.
    void OnShowStatus();
    void OnStartDegas();
    void OnShowInfo();
    // Enabled state of a command id of this unit.
    bool IsCommandEnabled(int id) const;

    // CBrennixSnk
    int OnIdentified(const CStr& text2, const CStr& text1, const CStr& identification) override;
    void OnLost() override { m_lost = 1; }
    void OnPortReading(uint16_t port, uint16_t reading, uint16_t setPoint,
                       uint16_t valveOpen) override;
    void OnPortIdle(uint16_t port) override;
    void OnPortRamp(uint16_t port, uint16_t step) override;
    void OnPortSoak(uint16_t port, uint16_t step, uint16_t minutes) override;
    void OnPortPhaseC(uint16_t port) override;
    void OnPortNoMessage(uint16_t port) override;
    void OnPortMessageS(uint16_t port, uint16_t step, uint16_t minute) override;
    void OnPortMessageF(uint16_t port, uint16_t minute) override;
    void OnPortMessageT(uint16_t port, uint16_t minute, uint16_t t1, uint16_t t2) override;
    void OnPortMessageE(uint16_t port, uint16_t minute) override;
    void OnPortMessageK(uint16_t port, uint16_t minute) override;
    void OnPortMessageC(uint16_t port, uint16_t minute) override;
    void OnPortRecordEnd(uint16_t port) override;

    // The status window tells the unit it is gone; the chain closes it.
    void StatusWindowGone() { m_statusWindow = nullptr; }
    void CloseStatusWindow();
    CShowBrennixStatusFrame* GetStatusWindow() const { return m_statusWindow; }

    int GetConnState() const { return m_connState; }
    bool IsLost() const { return m_lost != 0; }
    int GetComPort() const { return m_comPort; }
    int GetUnitIndex() const { return m_unitIndex; }
    int GetMenuBase() const { return m_menuBase; }
    const CStr& GetIdentification() const { return m_identification; }
    const CStr& GetText1() const { return m_text1; }
    const CStr& GetText2() const { return m_text2; }
    const SPort& Port(int port) const { return m_ports.at(static_cast<size_t>(port)); }
    int GetRunState(int port) const { return m_runState.at(static_cast<size_t>(port)); }
    void SetRunState(int port, int state) { m_runState.at(static_cast<size_t>(port)) = state; }
    CBrennixCom* GetCom() const { return m_com.get(); }
    CBrennixSampleArray& Samples() const { return *m_samples; }
    const CFileSpec& GetUnitFile() const { return m_unitFile; }
    CBrennixChain* GetChain() const { return m_chain; }
    CStr GetTitle(unsigned messageId) const;

private:
    static bool ValidPort(uint16_t port) { return port < kPorts; }
    SPort& P(uint16_t port) { return m_ports[port]; }
    std::shared_ptr<CBrennixSample> Record(int port) const { return m_samples->GetSample(port); }
    // The sample's degas conditions and the number of steps of its table, when `step` is one.
    CDegasCond* StepConditions(uint16_t port, uint16_t step, uint16_t& steps) const;
    void ShowStatusText(uint16_t port);
    void ShowMessage(unsigned withoutIdentification, unsigned withIdentification);
    // Stores a message's kind and numbers; true when they changed.
    bool TakeMessage(uint16_t port, int kind, uint16_t step, uint16_t minute);
    void ClearAfterMessage(uint16_t port);

    int m_connState = kNotIdentified;
    CStr m_text1, m_text2;
    CFileSpec m_unitFile;
    std::unique_ptr<CBrennixCom> m_com;
    CBrennixChain* m_chain;
    CShowBrennixStatusFrame* m_statusWindow = nullptr;
    std::shared_ptr<CBrennixSampleArray> m_samples;
    std::array<SPort, kPorts> m_ports;
    std::array<int, kPorts> m_runState{};
    std::array<uint16_t, kPorts> m_resendCount{};
    int m_menuBase;
    int m_comPort;
    int m_unitIndex;
    CStr m_identification;
    uint8_t m_identifiedOnce = 0;
    uint8_t m_lost = 0;
};
