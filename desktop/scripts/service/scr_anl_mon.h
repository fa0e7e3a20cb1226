// The wizard state that runs one script on an instrument and follows it to its end: it sends the
// byte code, fetches every block of recorded data the instrument's tables produce (one request at
// a time, the table furthest behind first), watches the numbers of the script's log entries,
// shows the operator prompts the script asks for and answers them, keeps the port states, and
// when the instrument reports the script finished or cancelled drains the last data, sends the
// end of the run and waits until the instrument has unloaded the script. What is done with the
// data is left to the hooks of a concrete state.
#pragma once

#include <QDialog>
#include <QPointer>
#include <array>
#include <cstdint>
#include <memory>

#include "desktop/control/wizard.h"
#include "desktop/core/debug_state.h"
#include "desktop/core/str.h"
#include "desktop/instrument/scr_comm_transport.h"
#include "desktop/scripts/service/service_document.h"
#include "linklib/tm1shot.h"
#include "linklib/tmtimer.h"

class CInstConfigBase;
class CScrAnlMon;
class CServiceTestSamplesData;
class QDoubleSpinBox;
class QLabel;
struct SScrLibrary;

class CScrAnlMonCtrl;

// The script waits for the operator to continue (template 1132: the text in control 2017). OK
// continues the script, Cancel cancels it.
class CScrWaitPrompt : public QDialog {
public:
    static constexpr int kText = 2017;
    CScrWaitPrompt(CScrAnlMonCtrl* owner, const CStr& caption, const CStr& text);
    void accept() override;
    void reject() override;
    QString Text() const;

private:
    CScrAnlMonCtrl* m_pOwner;
    QLabel* m_pText;
};

// The script waits for the operator to enter a value: OK sends GetValue as a 32-bit real.
class CScrWaitPromptData : public QDialog {
public:
    explicit CScrWaitPromptData(CScrAnlMonCtrl* owner);
    virtual double GetValue() const = 0;
    void accept() override;
    void reject() override;

protected:
    CScrAnlMonCtrl* m_pOwner;
};

// The value prompt of a signal (template 1133): value field 2018 shaped by the signal's width and
// decimals and bounded to the largest value of that shape, the signal's name (2019) and unit
// (2123), and the prompt text (2017).
class CScrWaitPromptDataDefault : public CScrWaitPromptData {
public:
    static constexpr int kValue = 2018, kName = 2019, kUnit = 2123, kText = 2017;
    CScrWaitPromptDataDefault(CScrAnlMonCtrl* owner, const SScrLibrary& library, uint16_t signal,
                              const CStr& caption, const CStr& text);
    double GetValue() const override;
    QDoubleSpinBox* Field() const { return m_pValue; }
    // The largest value a field of this width and number of decimals shows (6, 2: 9999.99).
    static double LargestValue(uint16_t width, uint16_t decimals);

private:
    QDoubleSpinBox* m_pValue;
};

// Follows the script state: end, suspend and resume, operator waits; times the settling after the
// end.
class CScrAnlMonCtrl : public CScrStateNotify, public CTimeOneShotEvH {
public:
    static constexpr uint32_t kSettleMs = 2000;
    CScrAnlMonCtrl(CScrAnlMon& monitor, uint32_t kind);
    ~CScrAnlMonCtrl() override;

    void OnScriptState(uint8_t state) override;
    void OnSuspendChanged(bool suspended) override;
    void OnExternalWait(bool waiting, uint8_t kind, uint16_t textLine) override;
    void OnExternalDataWait(bool waiting, uint16_t signal) override;
    void TimeExpired() override;

    // The prompts' answers.
    void AnswerWait(bool ok);
    void AnswerData(bool ok);
    CScrWaitPrompt* GetWaitPrompt() const { return m_pWait.data(); }
    CScrWaitPromptData* GetDataPrompt() const { return m_pData.data(); }
    bool IsSettling() const { return m_Settle.IsRunning(); }

private:
    void CloseWait();
    void CloseData();

    CScrAnlMon& m_rMonitor;
    uint32_t m_uiKind;
    QPointer<CScrWaitPrompt> m_pWait;
    QPointer<CScrWaitPromptData> m_pData;
    CTimeOneShot m_Settle;
};

// Fetches the recorded blocks of up to 128 tables, one request at a time.
class CScrAnlMonTable : public CScrDataNotify, public CTimeOneShotEvH {
public:
    static constexpr uint16_t kSlots = 128;
    static constexpr uint32_t kPollMs = 5000;
    static constexpr uint32_t kAgeMs = 5000;
    enum EPhase : int { kIdle = 0, kRunning = 1, kFinalSweep = 2 };
    struct SSlot {
        uint16_t newest = 0;     // newest block the instrument holds
        uint16_t oldest = 0;     // oldest block the instrument holds
        uint16_t newestPts = 0;  // points in the newest block
        uint16_t next = 0;       // next block to fetch
        uint16_t received = 0;   // points of that block already received
    };

    explicit CScrAnlMonTable(CScrAnlMon& monitor);
    void OnTableInfo(uint16_t table, uint16_t oldestBlock, uint16_t newestBlock,
                     uint16_t points) override;
    void OnTableBlock(const CScrRecBlock& block) override;
    void TimeExpired() override { FetchNext(); }
    void FetchNext();

    void SetPhase(EPhase phase) { m_ePhase = phase; }
    EPhase GetPhase() const { return m_ePhase; }
    bool IsRequestOutstanding() const { return m_fOutstanding; }
    uint16_t RequestedTable() const { return m_uiTable; }
    uint16_t RequestedBlock() const { return m_uiBlock; }
    bool IsPolling() const { return m_Poll.IsRunning(); }
    const SSlot& Slot(uint16_t n) const { return m_aSlots.at(n); }
    void RestartAges();
    void Write(COutStream& out) const;
    bool Read(CInStream& in);

private:
    int ChooseSlot() const;

    CScrAnlMon& m_rMonitor;
    std::array<SSlot, kSlots> m_aSlots{};
    std::array<CTimeTimer, kSlots> m_aAges;
    CTimeOneShot m_Poll;
    EPhase m_ePhase = kIdle;
    uint16_t m_uiTable = 0;
    uint16_t m_uiBlock = 0;
    bool m_fOutstanding = false;
};

// Watches the numbers of the script's log entries (the instrument's log monitor fetches them).
class CScrAnlMonLog : public CScrDataNotify {
public:
    enum EPhase : int { kIdle = 0, kRunning = 1, kFinishing = 2 };
    CScrAnlMonLog(CScrAnlMon& monitor, CScrCommTransport* channel);
    void OnLogRange(uint16_t oldest, uint16_t next) override;
    void OnLogNumber(uint16_t number) override;
    // The settle time has passed: the log is complete once the last entry has come.
    void Finish();

    void SetPhase(EPhase phase) { m_ePhase = phase; }
    EPhase GetPhase() const { return m_ePhase; }
    uint16_t GetNewest() const { return m_uiNewest; }
    uint16_t GetLastReceived() const { return m_uiLast; }
    void Set(uint16_t newest, uint16_t last) {
        m_uiNewest = newest;
        m_uiLast = last;
    }

private:
    void Complete();

    CScrAnlMon& m_rMonitor;
    uint16_t m_uiNewest = 0;
    uint16_t m_uiLast = 0;
    EPhase m_ePhase = kIdle;
};

class CScrAnlMon : public CWizzardState, public CDebugShowStateItem, public CTimeOneShotEvH {
public:
    static constexpr int32_t kStateKind = 1290;
    static constexpr uint32_t kScriptCapacity = 1024000;
    static constexpr uint32_t kEndFirstMs = 2000;
    static constexpr uint32_t kEndAgainMs = 1000;
    static constexpr uint16_t kVersion = 1;

    struct SInit {
        CWizzardStateMgr* wizard = nullptr;
        CScrCommTransport* channel = nullptr;
        std::shared_ptr<CInstConfigBase> config;
        std::shared_ptr<CServiceTestSamplesData> samples;
    };

    explicit CScrAnlMon(const SInit& init);
    ~CScrAnlMon() override;

    void Enter() override;
    bool Resume() override;
    virtual int32_t GetStateKind() const { return kStateKind; }
    uint32_t GetStateSize() const override;
    void ReadState(CInStream& in) override;
    void WriteState(COutStream& out) const override;
    // The debug state list's line: the last script state and the end conditions still due.
    void WriteState(std::string& out) const override;
    void TimeExpired() override;

    // Hooks.
    virtual CStr GetPromptTitle() const = 0;
    virtual CStr GetWaitText(uint8_t waitType, uint16_t textLine) const = 0;
    virtual SScrWrittenScript WriteScript(uint32_t capacity) = 0;
    virtual uint16_t GetStepCount() const = 0;
    virtual void OnRecordingStarted() = 0;
    virtual void OnRecordingFinishing() = 0;
    virtual void OnRunStarted() = 0;
    virtual void StoreBlock(const CScrRecBlock& block, uint16_t alreadyStored) = 0;
    virtual void OnLogStarted() = 0;
    virtual void OnLogFinished() = 0;
    virtual void OnRunEnded() = 0;
    virtual CStr GetDataPromptText(uint16_t step, uint16_t signal) const {
        (void)step;
        (void)signal;
        return CStr();
    }
    // A value prompt of the script's own; none gives the default prompt.
    virtual CScrWaitPromptData* CreateDataPrompt(CScrAnlMonCtrl* owner, uint16_t step,
                                                 uint16_t signal, const CStr& caption) {
        (void)owner;
        (void)step;
        (void)signal;
        (void)caption;
        return nullptr;
    }
    virtual void OnSuspendChanged(bool suspended);
    virtual void SaveSamples();
    virtual void SetPortState(uint16_t port, uint16_t state);

    // The state observer's report of a new script state.
    void OnScriptState(uint8_t state);
    // One of the three end conditions (settle time, log complete, final sweep) is met.
    void DecreasePending();

    CScrCommTransport* GetChannel() const { return m_pChannel; }
    CInstConfigBase* GetConfig() const { return m_pConfig.get(); }
    const std::shared_ptr<CServiceTestSamplesData>& GetSamples() const { return m_pSamples; }
    CWizzardStateMgr* GetWizard() const { return m_pWizard; }
    CScrAnlMonCtrl& Ctrl() { return *m_pCtrl; }
    CScrAnlMonTable& Tables() { return *m_pTable; }
    CScrAnlMonLog& LogWatch() { return *m_pLog; }
    uint8_t GetLastScriptState() const { return m_uiLastState; }
    uint16_t GetPending() const { return m_uiPending; }
    bool IsEndTimerRunning() const { return m_EndTimer.IsRunning(); }
    const CStr& GetDebugName() const { return m_DebugName; }

protected:
    CWizzardStateMgr* m_pWizard;

private:
    std::unique_ptr<CScrAnlMonCtrl> m_pCtrl;
    std::unique_ptr<CScrAnlMonTable> m_pTable;
    std::unique_ptr<CScrAnlMonLog> m_pLog;
    CStr m_DebugName;
    CTimeOneShot m_EndTimer;
    uint8_t m_uiLastState = 0;
    uint16_t m_uiPending = 0;
    std::shared_ptr<CInstConfigBase> m_pConfig;
    CScrCommTransport* m_pChannel;
    std::shared_ptr<CServiceTestSamplesData> m_pSamples;
};
