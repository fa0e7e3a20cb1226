// The controller's debug handler: where failed internal checks (QvxAssertFailed) end up. The
// console handler prints "Internal Error: Program exiting." and ends the process; main then takes
// the whole controller down.
#pragma once

class CDebugHandler {
public:
    virtual ~CDebugHandler() = default;
    // level, source file, line; the base does nothing.
    virtual void AssertFailed(int, const char*, int) {}
    virtual void ShowTestString(const char* text);
    virtual void ShowTestString2(const char* text) { ShowTestString(text); }

    // The current handler, created on first use.
    static CDebugHandler* Get();
    static CDebugHandler* CreateHandler();
    // Routes the link library's QvxAssertFailed to the current handler (main calls it first).
    static void InstallAsAssertHandler();

    static CDebugHandler* ms_pHandler;
};

class CDebugHandlerCon : public CDebugHandler {
public:
    [[noreturn]] void AssertFailed(int level, const char* file, int line) override;
};
