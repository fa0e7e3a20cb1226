// The processes of qvx_app: the front panel and link (TaskUI), the module chain (TaskChain) and
// one process per module slot (TaskControl).
#pragma once

#include <signal.h>
#include <sys/select.h>
#include <sys/types.h>

#include "controller/analysis_info.h"

class CExternalReference;

// Every child starts with the default actions for the signals main handles itself, and ends
// when main ends (g_iMainPid: main's process id, set before the first fork).
extern pid_t g_iMainPid;
void ResetChildSignals();

// SIGWINCH in TaskUI: the CPU quality test takes and gives back the first serial port.
extern volatile sig_atomic_t g_fCOMPortFree;
void TaskCOMPort(int);

// Standard input or a serial port read raw and passed on to a module's key pipe.
class CInputStream {
public:
    explicit CInputStream(int fd);
    virtual ~CInputStream() = default;
    int FD() const { return m_iFD; }
    void InitFDSet(fd_set* set) const;
    // Reads up to 32 bytes when ready and passes them to `keyPipe` (dropped in remote mode).
    bool CheckFDActivity(fd_set* set, int keyPipe, bool remote);
    // Bytes that go on to a key pipe: link requests (128 and up) cannot come from a terminal.
    static size_t FilterKeys(char* bytes, size_t count);

private:
    int m_iFD;
};

class CSerialStream : public CInputStream {
public:
    explicit CSerialStream(int fd) : CInputStream(fd) {}
};

[[noreturn]] void TaskUI(const STaskUIData* data, int count);
[[noreturn]] void TaskChain(const STaskChainModule* modules, const STaskControlData& slot0,
                            int count, int mainPid, int uiPid);
[[noreturn]] void TaskControl(const STaskControlData& data, CExternalReference& reference,
                              int uiPid);

// The chain process's start: brings module 0 up (flashing it when needed). Returns the number of
// modules counted (0 or 1) and whether the start succeeded; shows its messages on `console`.
class CAMChain;
class CVirtualConsole;
struct SChainStart {
    int iDevices = 0;
    bool fSuccess = false;
};
SChainStart BringUpChain(CAMChain& chain, CVirtualConsole& console);
