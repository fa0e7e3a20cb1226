// The script pipe object of a module, in its module block: the script log, the recorded-data
// tables, the interpreter, the script control and the recorder, all in shared memory so that the
// link process can read them; and the byte protocol of script commands on the module's key pipe
// (request code 129, a sub-code, and the sub-code's data).
#pragma once

#include <cstddef>
#include <cstdint>

#include "controller/scrctrl.h"
#include "controller/scrlogm.h"
#include "controller/scrprcs.h"
#include "controller/scrrec.h"
#include "linklib/semaphore.h"

class CEventGroup;

class CScrSystemArm {
public:
    static constexpr uint16_t kLogSize = 16384;
    static constexpr uint16_t kRecBlocks = 256;
    static constexpr size_t kRecBufferSize =
        (size_t(kRecBlocks) + 1) * (sizeof(CScrRecBlock) + CScrRecBlock::kBlockSize);
    // The largest script taken: a bound on what the link process allocates and the pipe carries.
    static constexpr uint32_t kMaxScriptSize = 256 * 1024;
    static constexpr uint8_t kCommandHeaderSize = 2;
    enum ESub : uint8_t {
        eExecute = 0,
        eContinue = 1,
        eContinueData = 2,
        eSkip = 3,
        eSuspend = 4,
        eResume = 5,
        eCancel = 6,
        eDone = 7
    };

    CScrSystemArm(CEventGroup& group, unsigned short id);
    ~CScrSystemArm();
    CScrSystemArm(const CScrSystemArm&) = delete;
    CScrSystemArm& operator=(const CScrSystemArm&) = delete;

    // The module console read request code 129: the rest of the command follows on `fd`.
    void ReadPipeCommand(int fd);

    static bool PipeHeader(int fd, char code, char sub);
    static bool PipeCommandExecute(int fd, char code, const char* bytes, unsigned length);
    static bool PipeCommandContinueData(int fd, char code, float value);

    CScrProcess& Process() { return m_cProcess; }
    CScrControl& Control() { return m_cControl; }
    CScrLogMonitor& Log() { return m_cLog; }
    CScrRecData& RecData() { return m_cRecData; }
    CScrRecTask& RecTask() { return m_cRecTask; }
    CSemaphore& Semaphore() { return m_cSemaphore; }

private:
    char m_acLog[kLogSize];
    alignas(alignof(std::max_align_t)) char m_acRecBuffer[kRecBufferSize];
    CSemaphore m_cSemaphore;
    CScrProcess m_cProcess;
    CScrControl m_cControl;
    CScrLogMonitor m_cLog;
    CScrRecData m_cRecData;
    CScrRecTask m_cRecTask;
};
