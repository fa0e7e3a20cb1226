// The desktop's end of the script channel (channel 4 of an analyzer link): it sends scripts, the
// operator's answers and the control commands, turns the status record the instrument pushes
// into change notifications for its status and data observers, and hands log entries and table
// blocks to the one observer that asked for them.
//
// Requests that carry data (log request, table request, continue value, script) keep their bytes
// here until the message layer reports them sent or reset: the layer does not copy them.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <vector>

#include "desktop/core/debug_state.h"
#include "desktop/core/str.h"
#include "desktop/instrument/script_log_record.h"
#include "linklib/comtrns.h"

class CScrAnlScript;
class CScrCommTransport;
class CScrRecBlock;

// Told when the script status asked for during the start of an analyzer has arrived.
class CInitItemNotify {
public:
    virtual ~CInitItemNotify() = default;
    virtual void OnScriptStatus() = 0;
};

// What the instrument system's script log monitor needs to hear of a script run.
class CScrRunClock {
public:
    virtual ~CScrRunClock() = default;
    // A script was sent for execution at this time (seconds since 1970).
    virtual void OnScriptStart(int64_t startTime) = 0;
    // The run is over: its start time no longer applies.
    virtual void OnScriptDone() = 0;
};

// The observers live in a namespace of their own (code elsewhere names them by it); the
// using-declarations below give the plain names.
namespace NScrChannel {

// A receiver of the script status. Every notification is empty by default.
class CScrStateNotify {
public:
    CScrStateNotify() = default;
    virtual ~CScrStateNotify();
    CScrStateNotify(const CScrStateNotify&) = delete;
    CScrStateNotify& operator=(const CScrStateNotify&) = delete;

    void Subscribe(CScrCommTransport* transport);
    void Unsubscribe();
    bool IsSubscribed() const { return m_fSubscribed; }

    virtual void OnScriptState(uint8_t state) { (void)state; }
    virtual void OnSuspendChanged(bool suspended) { (void)suspended; }
    virtual void OnRecordCount(uint32_t count) { (void)count; }
    virtual void OnStep(uint16_t current, uint16_t highest) {
        (void)current;
        (void)highest;
    }
    virtual void OnStepCount(uint16_t count) { (void)count; }
    virtual void OnExternalWait(bool waiting, uint8_t kind, uint16_t textLine) {
        (void)waiting;
        (void)kind;
        (void)textLine;
    }
    virtual void OnExternalDataWait(bool waiting, uint16_t signal) {
        (void)waiting;
        (void)signal;
    }
    virtual void OnStatusEnd() {}
    virtual void OnScriptName(const CStr& name, const CScrAnlScript* script) {
        (void)name;
        (void)script;
    }

private:
    CScrCommTransport* m_pTransport = nullptr;
    bool m_fSubscribed = false;
};

// A receiver of the log range, the tables' recording state, log entries and table blocks.
class CScrDataNotify {
public:
    CScrDataNotify() = default;
    virtual ~CScrDataNotify();
    CScrDataNotify(const CScrDataNotify&) = delete;
    CScrDataNotify& operator=(const CScrDataNotify&) = delete;

    void Subscribe(CScrCommTransport* transport);
    void Unsubscribe();
    bool IsSubscribed() const { return m_fSubscribed; }

    virtual void OnLogRange(uint16_t oldest, uint16_t next) {
        (void)oldest;
        (void)next;
    }
    virtual void OnTableInfo(uint16_t table, uint16_t oldestBlock, uint16_t newestBlock,
                             uint16_t points) {
        (void)table;
        (void)oldestBlock;
        (void)newestBlock;
        (void)points;
    }
    virtual void OnLogEntry(const SScriptLogRecord& entry) { (void)entry; }
    virtual void OnLogEnd() {}
    virtual void OnLogNumber(uint16_t number) { (void)number; }
    virtual void OnTableBlock(const CScrRecBlock& block) { (void)block; }

private:
    CScrCommTransport* m_pTransport = nullptr;
    bool m_fSubscribed = false;
};

}  // namespace NScrChannel

using NScrChannel::CScrDataNotify;
using NScrChannel::CScrStateNotify;

// Lists itself in the debug state list (when the list exists) under "CScrCommTransport", with a
// line giving the link's connection state and the number of messages waiting to be sent.
class CScrCommTransport : public CCommTransport, public CDebugShowStateItem {
public:
    static constexpr int kChannel = 4;
    static constexpr unsigned kMaxObservers = 20;
    static constexpr uint16_t kMaxTables = 128;
    static constexpr size_t kHeadSize = 28;
    static constexpr size_t kTableEntrySize = 8;
    // Replies are never this long; anything announced longer is refused.
    static constexpr unsigned long kMaxReply = 65535;
    static constexpr uint16_t kNoStepCount = 0xFFFF;

    enum ERequest : unsigned char {
        eReqUploadStatus = 0,
        eReqLogData = 1,
        eReqTableBlock = 2,
        eExecuteScript = 3,
        eContinueExternal = 4,
        eContinueExternalData = 5,
        eSkip = 6,
        eSuspend = 7,
        eResume = 8,
        eCancel = 9,
        eDoneScript = 10
    };
    enum EReply : unsigned char { eRepStatus = 11, eRepLogData = 12, eRepTableBlock = 13 };
    enum EState : uint8_t {
        eNoScript = 0,
        eRunning = 1,
        eCleanUp = 2,
        eFinished = 3,
        eCancelled = 4
    };

    CScrCommTransport(CCommDataLink* link, int channel = kChannel);
    ~CScrCommTransport() override;

    // Each sends one message and answers whether the message layer took it.
    bool ReqUploadStatus();
    bool ReqLogData(uint16_t first, CScrDataNotify* requester);
    bool ReqTableBlock(uint16_t table, uint16_t block, CScrDataNotify* requester);
    // Sends the byte code (taken over) as it stands; an empty script is sent with no bytes.
    bool ExecuteScript(std::vector<char> script, uint16_t stepCount);
    bool ContinueExternal();
    bool ContinueExternalData(float value);
    bool Skip();
    bool Suspend();
    bool Resume();
    bool Cancel();
    bool DoneScript();

    // Called once, when the first status record arrives.
    void SetInitItem(CInitItemNotify* item) { m_pInitItem = item; }
    void SetRunClock(CScrRunClock* clock) { m_pRunClock = clock; }
    CScrRunClock* GetRunClock() const { return m_pRunClock; }

    void SetScriptName(const CStr& name, const CScrAnlScript* script);
    void SetStepCount(uint16_t count);
    void ClearScript() { m_pScript = nullptr; }
    const CStr& GetScriptName() const { return m_ScriptName; }
    const CScrAnlScript* GetScript() const { return m_pScript; }
    uint16_t GetStepCount() const { return m_usStepCount; }

    uint16_t GetCurrentStep() const;
    uint8_t GetScriptState() const { return m_Head[4]; }
    bool HasStatus() const { return m_fHaveStatus; }
    bool IsRunning() const { return GetScriptState() == eRunning || GetScriptState() == eCleanUp; }

    void AddStateObserver(CScrStateNotify* observer);
    void RemoveStateObserver(CScrStateNotify* observer);
    void AddDataObserver(CScrDataNotify* observer);
    void RemoveDataObserver(CScrDataNotify* observer);
    // Whether a log request of this observer is still waiting for its reply (a reset of the
    // channel forgets the requests of the old connection).
    bool IsLogRequester(const CScrDataNotify* observer) const {
        return observer && m_pLogRequester == observer;
    }

    void ResetChannel() override;

    void WriteState(std::string& out) const override;

protected:
    char* GetMemory(unsigned char id, unsigned long size) override;
    void MessageRecieved(unsigned char id, char* data, unsigned long size) override;
    void DiscardMemory(unsigned char id, char* data, unsigned long size) override;
    void MessageSent(unsigned char id, const char* data, unsigned long size) override;
    void MessageReset(unsigned char id, const char* data, unsigned long size) override;

private:
    bool Send(unsigned char id, std::vector<char> body);
    void Release(const char* data);
    void OnStatus(const char* data, size_t size);
    void OnLogData(const char* data, size_t size);
    void OnTableBlockData(char* data, size_t size);
    void TellNewStateObserver(CScrStateNotify* observer);
    template <typename F>
    void ForStateObservers(F f);
    template <typename F>
    void ForDataObservers(F f);

    std::array<uint8_t, kHeadSize> m_Head{};
    std::array<std::array<uint8_t, kTableEntrySize>, kMaxTables> m_Tables{};
    bool m_fHaveStatus = false;
    bool m_fInitReported = false;
    CInitItemNotify* m_pInitItem = nullptr;
    std::array<CScrStateNotify*, kMaxObservers> m_StateObservers{};
    std::array<CScrDataNotify*, kMaxObservers> m_DataObservers{};
    CScrDataNotify* m_pLogRequester = nullptr;
    CScrDataNotify* m_pBlockRequester = nullptr;
    CScrRunClock* m_pRunClock = nullptr;
    CStr m_ScriptName;
    const CScrAnlScript* m_pScript = nullptr;
    uint16_t m_usStepCount = kNoStepCount;
    // Bodies of messages the layer has taken and not yet handed back.
    std::list<std::vector<char>> m_Sending;
    std::vector<char> m_In;
};
