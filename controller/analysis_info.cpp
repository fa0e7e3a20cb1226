/*
 * Puts a module's shared block into its starting state: idle, with a reset operation-state record
 * and a blank screen. The log is built over the ring and semaphore beside it, and the script
 * object over the event group, so those members must stay declared first.
 */
#include "controller/analysis_info.h"

#include <cstring>

namespace {
void PutF32(uint8_t* at, float value) {
    // Shifting the bits out lowest byte first fixes the byte order whatever the processor: 760.0f
    // is 0x443E0000 and is stored as 00 00 3E 44.
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(bits >> (8 * i));
}
}  // namespace

SSharedAnalysisInfo::SSharedAnalysisInfo() : ulCurrentOperation(kOperationIdle) {
    ClearOperationState();
}

void SSharedAnalysisInfo::ClearOperationState() {
    // The two cleared ranges and the three floats together cover bytes 8 to 95 exactly once.
    std::memset(abOperationState + 8, 0, 76 - 8);
    std::memset(abOperationState + 84, 0, 92 - 84);
    PutF32(abOperationState + 76, 760.0f);
    PutF32(abOperationState + 80, 0.001f);
    PutF32(abOperationState + 92, 760.0f);
}

STaskUIShared::STaskUIShared()
    : cModuleLog(cModuleSemaphore, reinterpret_cast<char*>(abModuleLogRing), kModuleLogRingSize),
      cEventGroup(cModuleSemaphore),
      cScript(cEventGroup, 0) {
    sScreen.szTopLine[0] = 0;
    sScreen.bRemote = 0;
    std::memset(sScreen.aacLines, ' ', sizeof sScreen.aacLines);
    sScreen.bCursorVisible = 0;
    sScreen.ulCursorPosition = 0;
    bPressureReferenceReady = 0;
    fPressureReference = 0.0f;
}
