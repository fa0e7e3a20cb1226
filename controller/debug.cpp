/*
 * Failed internal checks are routed to one handler, which prints a message and ends the process
 * with status 255. The handler is looked up at each failure, so a replaced ms_pHandler takes
 * effect without installing again.
 */
#include "controller/debug.h"

#include <unistd.h>

#include <cstdio>

#include "linklib/qvx_assert.h"

CDebugHandler* CDebugHandler::ms_pHandler = nullptr;

void CDebugHandler::ShowTestString(const char* text) {
    if (text) std::fputs(text, stderr);
}

CDebugHandler* CDebugHandler::CreateHandler() {
    static CDebugHandlerCon handler;
    return &handler;
}

CDebugHandler* CDebugHandler::Get() {
    if (ms_pHandler == nullptr) ms_pHandler = CreateHandler();
    return ms_pHandler;
}

void CDebugHandler::InstallAsAssertHandler() {
    SetQvxAssertHandler(
        [](int level, const char* file, int line) { Get()->AssertFailed(level, file, line); });
}

void CDebugHandlerCon::AssertFailed(int, const char*, int) {
    std::fputs("Internal Error: Program exiting.\n", stdout);
    // Flushes every output stream, because _exit leaves stdio buffers unwritten.
    std::fflush(nullptr);
    // Without static destructors: they would reset the serial ports that the controller's other
    // processes share.
    _exit(255);
}
