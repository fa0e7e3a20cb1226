/*
 * Passes failed internal checks to one process-wide handler kept under a mutex, and falls back to
 * a built-in one that reports to standard error and aborts while none is installed.
 */
#include "linklib/qvx_assert.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace {

std::mutex g_handlerMutex;
QvxAssertHandler g_handler;

void DefaultHandler(int level, const char* file, int line) {
    std::fprintf(stderr, "Internal error (level %d) at %s:%d\n", level, file ? file : "?", line);
    std::fflush(stderr);
    std::abort();
}

}  // namespace

void QvxAssertFailed(int level, const char* file, int line) {
    QvxAssertHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_handlerMutex);
        handler = g_handler;
    }
    // The copy is called outside the lock, so a handler may itself install another one.
    if (handler) {
        handler(level, file, line);
    } else {
        DefaultHandler(level, file, line);
    }
}

QvxAssertHandler SetQvxAssertHandler(QvxAssertHandler handler) {
    std::lock_guard<std::mutex> lock(g_handlerMutex);
    // Handing back the old handler lets a caller restore it later.
    return std::exchange(g_handler, std::move(handler));
}

void QvxAssertExitHandler(int, const char*, int) {
    std::fputs("Internal Error: Program exiting.\n", stdout);
    std::fflush(stdout);
    // Unlike abort, std::exit still runs the atexit handlers and static destructors.
    std::exit(-1);
}
