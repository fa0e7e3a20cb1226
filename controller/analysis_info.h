// What the controller's processes share: per module slot a module block (STaskUIShared) and a
// status segment (SAMStatus), both System V segments attached by main before the first fork, so
// every process sees them at the same address; and the hand-over records main gives each child.
#pragma once

#include <cstdint>

#include "controller/am_control_base.h"
#include "controller/eventgroup.h"
#include "controller/scrlogm.h"
#include "controller/scrsysarm.h"
#include "linklib/semaphore.h"

inline constexpr int kModuleSlots = 6;
inline constexpr uint32_t kOperationIdle = 3400;  // named value "Idle"

// The operation state of a module in the link's record forms, so the link handlers send them
// unchanged.
struct SSharedAnalysisInfo {
    static constexpr size_t kOperationStateSize = 100;
    static constexpr size_t kAnalysisDataSize = 32012;
    static constexpr size_t kFreespaceSize = 8;
    static constexpr size_t kVolumeCalSize = 168;

    uint32_t ulCurrentOperation;
    uint8_t abOperationState[kOperationStateSize];
    uint8_t abAnalysisData[kAnalysisDataSize];
    uint8_t abFreespace[kFreespaceSize];
    uint8_t abVolumeCal[kVolumeCalSize];

    SSharedAnalysisInfo();
    // Resets the operation-state record, keeping the current operation and the record's first
    // eight and last four bytes.
    void ClearOperationState();
};

// A module's screen as the module's console writes it and the display driver reads it.
struct STaskUIScreenData {
    char szTopLine[21];
    char aacLines[3][20];
    uint8_t bCursorVisible;
    uint32_t ulCursorPosition;  // row in bits 8-15, column in bits 0-7
    uint8_t bRemote;
};

inline constexpr size_t kModuleLogRingSize = 1024;

// The module block.
struct STaskUIShared {
    SSharedAnalysisInfo sInfo;
    CSemaphore cModuleSemaphore;
    STaskUIScreenData sScreen;
    // The module log ring; its monitor (and the script pipe object that follows the event group)
    // join the block with the link server's channels.
    uint8_t abModuleLogRing[kModuleLogRingSize];
    CScrLogMonitor cModuleLog;  // over the ring, guarded by the module semaphore
    CEventGroup cEventGroup;
    CScrSystemArm cScript;  // the module's scripts: interpreter, control, log, recorded data
    uint8_t bPressureReferenceReady;
    float fPressureReference;  // -1.0 when the gauge gave no valid reading

    STaskUIShared();
};

// Presence states of a slot.
enum EPresence : uint32_t { ePresenceUnknown = 0, ePresent = 1, eAbsent = 2 };
inline constexpr uint32_t kModuleStatusIdle = 73;    // 'I'
inline constexpr uint32_t kModuleStatusActive = 65;  // 'A'

// The status segment of a slot, filled by the chain process: its semaphore, then the fields it
// guards (kept apart so that a reader can copy them in one piece).
struct SAMStatusData {
    uint32_t ulPresence = ePresenceUnknown;
    char szSerial[8] = {};
    uint32_t ulStatus = 0;
    uint32_t ulLED = 0;
    uint32_t ulHardware = 0;
    uint32_t ulSpareValves = 0;
    uint32_t ulSampleRaw = 0;
    uint32_t ulPoRaw = 0;
    uint32_t ulPortDiffRaw = 0;
    uint32_t ulResDiffRaw = 0;
    uint32_t ulResTempRaw = 0;
    uint32_t ulSampleFiltered = 0;
    uint32_t ulPoFiltered = 0;
    uint32_t ulResDiffFiltered = 0;
    uint32_t ulResTempFiltered = 0;
    uint32_t ulSampleServoTarget = 0;
    uint32_t ulBalanceServoTarget = 0;
    SCalibrationARM sCalibration;
    SReferenceCalibration sReference;
    uint8_t bBalanceServoEnabled = 0;
    uint8_t bOperationQueued = 0;
    // Rounds of readings the module has answered since the chain process started (0 until the
    // first), so that a reader can tell a reading taken after a moment from one taken before it.
    uint32_t ulRefreshes = 0;
    // 1 while the module does not answer: its last readings stand, but they are no readings.
    uint32_t ulSilent = 0;
};

struct SAMStatus {
    CSemaphore cSemaphore;
    SAMStatusData d;
};

// Hand-over records.
struct STaskControlData {
    int iSlot = 0;
    int iKeyPipeRead = -1;
    int iCommandPipeWrite = -1;
    STaskUIShared* pShared = nullptr;
    SAMStatus* pStatus = nullptr;
};

struct STaskUIData {
    STaskUIShared* pShared = nullptr;
    int iKeyPipeWrite = -1;
    SAMStatus* pStatus = nullptr;
};

struct STaskChainModule {
    int iCommandPipeRead = -1;
    SAMStatus* pStatus = nullptr;
};
