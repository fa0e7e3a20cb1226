// The analyzer's side of the script engine: the ten microsteps a script record can call, the
// recordable signals (ids 0-12, and 13-15 that may ask the user), the repeat condition "pressure
// not stable", and the module's script runner that writes the script events into the script log.
#pragma once

#include <cstdint>

#include "controller/analyzer.h"
#include "controller/scrctrl.h"
#include "controller/scrsysarm.h"
#include "controller/virtualconsole.h"

class CAMControlBase;
class CExternalReference;

// Log message codes the microsteps write (each with two values).
enum EScriptLogMessage : uint16_t {
    eLogTimedOut = 5,
    eLogStart = 6,
    eLogEnd = 7,
    eLogStable = 8,
    eLogFoundStable = 9,
    eLogRepeatEnded = 10
};
// Script event codes.
enum EScriptEvent : uint16_t {
    eEventStep = 0,
    eEventSuspend = 1,
    eEventResume = 2,
    eEventCancel = 3
};

// The microsteps and signals on a module's hardware; one per module process.
class CScr6573BE {
public:
    static constexpr unsigned kMicrosteps = 10;
    static constexpr unsigned kSignals = 16;

    CScr6573BE();
    ~CScr6573BE();
    CScr6573BE(const CScr6573BE&) = delete;
    CScr6573BE& operator=(const CScr6573BE&) = delete;

    static void SetAMControl(CAMControlBase* control);
    static void SetExternalReference(CExternalReference* reference);

    // Reads a transducer as the waits number them: 0 quantity adsorbed, 2 port differential, 3 Po
    // port, anything else the sample port.
    static double ReadTransducer(uint32_t transducer);
    // The slope per second of equally spaced readings (least squares).
    static double Slope(const double* values, unsigned count, double spacingSeconds);
};

// The script runner of one module process: a process and control monitor of the module's script
// pipe object, and the console's reader of script commands.
class CScrScript6573 : public CScrProcessMon, public CScrControlMon, public IScriptPipeReader {
public:
    // Registers the engine's tables (once per process).
    static void Init();

    explicit CScrScript6573(CScrSystemArm& script);
    ~CScrScript6573() override;

    void ReadPipeCommand(int fd) override { m_rScript.ReadPipeCommand(fd); }

    void OnStep(unsigned short step, CScrProcess*) override;
    void OnDone(CScrProcess*) override;
    void OnSuspend(CScrControl*) override;
    void OnResume(CScrControl*) override;
    void OnCancel(CScrControl*) override;

private:
    void Event(uint16_t code, const uint32_t* values, uint16_t count);

    CScrSystemArm& m_rScript;
};

// One entry of the script log with the run's time, kind 1, flag 1 and two values.
void LogMessage(CScrControl* control, uint16_t code, double a, double b);

// The analysis sequences' messages for the desktop program's log: they go into the module's script
// log (time 0, kind 7, flag 0, no values), which the desktop reads through the script channel.
class CFrontEndLogHandler : public ILogHandler {
public:
    explicit CFrontEndLogHandler(CScrSystemArm& script) : m_rScript(script) {}
    void SendLogMessage(ELogMessage code) override;
    void ClearMessages() override;

private:
    CScrSystemArm& m_rScript;
};

// The entry that opens the module log when a module process starts (kind 6, code 11).
void AddModuleLogFirstEntry(CScrLogMonitor& moduleLog);
