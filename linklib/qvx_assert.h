// Failed internal consistency checks. Library code that finds its own state impossible (not bad
// outside input, which is refused and reported normally) calls QvxAssertFailed. What happens then
// is the program's decision: each program installs its handler at start-up. The controller ends
// itself, since a process that has lost track of its own data must not go on driving hardware.
#pragma once

#include <functional>

// Severity passed by the link library and the interpolation.
inline constexpr int kQvxAssertLevel = 10;

using QvxAssertHandler = std::function<void(int level, const char* file, int line)>;

// Reports a failed check to the installed handler. When the handler returns (a test, or a program
// that prefers to go on), the caller continues on a safe path and must not rely on the checked
// condition.
void QvxAssertFailed(int level, const char* file, int line);

// Installs the handler and returns the one it replaces. An empty handler restores the default,
// which writes the level, file and line to standard error and aborts.
QvxAssertHandler SetQvxAssertHandler(QvxAssertHandler handler);

// The controller's handler: prints "Internal Error: Program exiting." and ends the process with
// exit status -1.
void QvxAssertExitHandler(int level, const char* file, int line);

// Checks a condition that cannot fail unless the program itself is wrong.
#define QVX_ASSERT(cond)                                                   \
    do {                                                                   \
        if (!(cond)) QvxAssertFailed(kQvxAssertLevel, __FILE__, __LINE__); \
    } while (0)
