// The script interpreter of a module: walks the byte code that the desktop program sends (records
// of u32 opcode, u32 payload length, payload) and runs each record as one of its own control
// records or as a microstep of the analyzer. It lives in the module block, so that the link
// process can read its state for the status record; only the module process runs it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "linklib/tmtimer.h"

class CScrControl;
class CScrProcess;

// A heap buffer of the process that allocated it. The interpreter sits in shared memory that every
// controller process maps, and main destroys it at the end: only the allocating process may free
// what the pointer points to.
class CProcessBytes {
public:
    CProcessBytes() = default;
    ~CProcessBytes() { Free(); }
    CProcessBytes(const CProcessBytes&) = delete;
    CProcessBytes& operator=(const CProcessBytes&) = delete;
    // Takes over a buffer allocated with new[] by this process.
    void Adopt(unsigned char* bytes, size_t size);
    void Allocate(size_t size);
    void Free();
    unsigned char* Get() const { return m_p; }
    size_t Size() const { return m_n; }

private:
    unsigned char* m_p = nullptr;
    size_t m_n = 0;
    int m_iOwner = 0;
};

class CScrProcessMon {
public:
    virtual ~CScrProcessMon() = default;
    virtual void OnReset(CScrProcess*) {}
    virtual void OnStart(CScrProcess*) {}
    virtual void OnTerminate(CScrProcess*) {}
    virtual void OnDone(CScrProcess*) {}
    virtual void OnStep(unsigned short, CScrProcess*) {}
};

class CScrProcess {
public:
    enum EState : uint32_t {
        eIdle = 0,
        eRunning = 1,
        eTerminating = 2,
        eCompleted = 3,
        eCompletedCancelled = 4
    };
    enum EOpcode : uint32_t {
        eStepNotifications = 32752,
        eStep = 32753,
        eRepeatStart = 32754,
        eRepeatEnd = 32755,
        eTerminationSection = 32756,
        eConditionalRepeat = 32757,
        eDoIf = 32758,
        eDoIfEnd = 32759,
        eRecordTables = 32760,
        eRecordSetupTable = 32761,
        eRecordStart = 32762,
        eRecordStop = 32763,
        eRecordPoint = 32764,
        eStepMarker = 32765
    };
    static constexpr unsigned kMaxRepeatDepth = 16;
    static constexpr unsigned kMaxMonitors = 8;
    static constexpr size_t kMinParameterBuffer = 1024;

    using Microstep = void (*)(void* params, unsigned long length, CScrControl*);
    using Condition = bool (*)(void* params, unsigned long length, CScrControl*);
    using RepeatEndCallback = void (*)(unsigned short condition, unsigned short count,
                                       CScrControl*);

    explicit CScrProcess(unsigned long id);
    ~CScrProcess();
    CScrProcess(const CScrProcess&) = delete;
    CScrProcess& operator=(const CScrProcess&) = delete;

    static void SetMicrosteps(const Microstep* table, unsigned count);
    static void SetRepeatCondition(const Condition* table, unsigned count);
    static void SetRepeatEndCallback(RepeatEndCallback fn);
    static void SetDoIfCondition(const Condition* table, unsigned count);

    // Takes the script only while idle; an owned script is freed with delete[] when done.
    bool SetScript(unsigned char* code, unsigned long length, bool owned);
    // Runs the script to its end (only from idle).
    void StartScript();
    void CancelScript() { m_fCancel = true; }
    // From completed back to idle.
    void DoneScript();
    void Add(CScrProcessMon* monitor);
    void Remove(CScrProcessMon* monitor);
    void SetControl(CScrControl* control) { m_pControl = control; }

    uint32_t State() const { return m_ulState; }
    uint16_t CurrentStep() const { return m_usStep; }
    uint16_t HighestStep() const { return m_usHighestStep; }
    uint32_t RecordsExecuted() const { return m_ulRecords; }
    uint16_t GetID() const { return m_usID; }
    bool IsChanged() const { return m_fChanged; }
    void ClearChanged() { m_fChanged = false; }
    // Milliseconds since the script started (log entries carry it).
    uint32_t RunMs() const { return m_cStopwatch.Elapsed().Msec(); }

private:
    struct SLoopStatus {
        size_t loopStart = 0;
        uint16_t iteration = 1;
        uint16_t count = 0;
        uint16_t condition = 0;
        size_t paramsAt = 0;
        uint32_t paramsLength = 0;
    };

    void ExecuteScript();
    // Reads the record at `pos` (false at a record that does not fit the script: the script ends).
    bool GetStepParameters(size_t& pos, uint32_t& opcode, uint32_t& length);
    void Execute(uint32_t opcode, uint32_t length, size_t& pos);
    void RepeatEnd(size_t& pos);
    void SkipDoIfBlock(size_t& pos);
    void Step(uint16_t step, bool marker);
    template <typename F>
    void Notify(F f);
    uint16_t U16(size_t offset) const;
    uint32_t U32(size_t offset) const;

    unsigned char* m_pScript = nullptr;
    unsigned long m_ulLength = 0;
    CProcessBytes m_cOwnedScript;
    CProcessBytes m_cParams;
    uint16_t m_usID;
    uint32_t m_ulState = eIdle;
    uint16_t m_usStep = 0;
    uint16_t m_usHighestStep = 0;
    uint32_t m_ulRecords = 0;
    uint16_t m_usDepth = 0;
    SLoopStatus m_aLoops[kMaxRepeatDepth];
    bool m_fCancel = false;
    CTimeTimer m_cStopwatch;
    bool m_fNotifySteps = false;
    CScrProcessMon* m_apMonitors[kMaxMonitors] = {};
    CScrControl* m_pControl = nullptr;
    bool m_fChanged = false;
};
