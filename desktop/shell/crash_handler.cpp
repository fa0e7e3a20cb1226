/*
 * Turns a fatal signal or an uncaught exception into a text report on disk and then ends the
 * process. The constructor copies the folder and version into global buffers and installs the
 * handlers, which call WriteCrashReport and leave through _exit. Each report's path is also
 * appended to a hidden list in the same folder. TakeUntoldReports reads that list at a later time
 * and deletes it, so a report is announced once.
 */
#include "desktop/shell/crash_handler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace {
// Fixed buffers: a signal handler must not allocate.
char g_logFolder[1024] = "";
char g_version[128] = "";

// Beside the reports, hidden: the paths of the reports the user has not been told of, one a line.
constexpr const char* kUntoldName = ".untold";

// SIGINT and SIGTERM are requests to end, not faults: the application ends in order on them.
const int kSignals[] = {SIGABRT, SIGFPE, SIGSEGV, SIGILL, SIGBUS};

// snprintf cuts text that is too long and always ends it with a null: a buffer of 1024 keeps 1023
// bytes.
void CopyTo(char* dest, size_t size, const std::string& text) {
    std::snprintf(dest, size, "%s", text.c_str());
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped. It gives up on
// an error or when nothing was written.
void WriteText(int fd, const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(fd, text, left);
        if (n <= 0) {
            return;
        }
        text += n;
        left -= static_cast<size_t>(n);
    }
}

// The cases match kSignals; a signal added there without a case here is reported just as "signal".
const char* SignalName(int sig) {
    switch (sig) {
        case SIGABRT:
            return "SIGABRT";
        case SIGFPE:
            return "SIGFPE";
        case SIGSEGV:
            return "SIGSEGV";
        case SIGILL:
            return "SIGILL";
        case SIGBUS:
            return "SIGBUS";
        default:
            return "signal";
    }
}

[[noreturn]] void OnFatalSignal(int sig) {
    char reason[64];
    std::snprintf(reason, sizeof reason, "fatal signal %d (%s)", sig, SignalName(sig));
    CCrashHandler::WriteCrashReport(reason);
    // _exit runs no exit handlers or static destructors, which could stumble over the state that
    // caused the fault.
    _exit(1);
}

// A terminate handler must not return. Ending here also avoids abort, whose SIGABRT would lead to
// a second report.
[[noreturn]] void OnTerminate() {
    CCrashHandler::WriteCrashReport("terminate called (an exception nobody caught)");
    _exit(1);
}
}  // namespace

// 14:05 on 3 March 2024 gives "log_14.05_March-03-2024", with the month name taken from the
// locale. WriteCrashReport repeats the format string, so the two must change together.
std::string CrashReportStem(const std::tm& localTime) {
    char text[96];
    std::strftime(text, sizeof text, "log_%H.%M_%B-%d-%Y", &localTime);
    return text;
}

uint32_t CrashDumpTypeFromEnvironment() {
    static const struct {
        const char* name;
        uint32_t value;
    } kTypes[] = {
        {"MiniDumpNormal", 0},
        {"MiniDumpWithDataSegs", 1},
        {"MiniDumpWithFullMemory", 2},
        {"MiniDumpWithHandleData", 4},
        {"MiniDumpFilterMemory", 8},
        {"MiniDumpScanMemory", 16},
        {"MiniDumpWithUnloadedModules", 32},
        {"MiniDumpWithIndirectlyReferencedMemory", 64},
        {"MiniDumpFilterModulePaths", 128},
        {"MiniDumpWithProcessThreadData", 256},
        {"MiniDumpWithPrivateReadWriteMemory", 512},
        {"MiniDumpWithoutOptionalData", 1024},
        {"MiniDumpWithFullMemoryInfo", 2048},
        {"MiniDumpWithThreadInfo", 4096},
        {"MiniDumpWithCodeSegs", 8192},
        {"MiniDumpWithoutAuxiliaryState", 16384},
        {"MiniDumpWithFullAuxiliaryState", 32768},
        {"MiniDumpWithPrivateWriteCopyMemory", 65536},
        {"MiniDumpIgnoreInaccessibleMemory", 131072},
        {"MiniDumpWithTokenInformation", 262144},
        {"MiniDumpValidTypeFlags", 2097151},
    };
    // The match is exact and takes one name: a number such as "64" or a combination of names falls
    // through to 2, the value of MiniDumpWithFullMemory.
    const char* value = std::getenv("QVX_MINI_DUMP_TYPE");
    if (value != nullptr) {
        for (const auto& t : kTypes) {
            if (std::strcmp(value, t.name) == 0) {
                return t.value;
            }
        }
    }
    return 2;
}

CCrashHandler::CCrashHandler(const std::string& logFolder, const std::string& version) {
    // The buffers are filled before the handlers go in, so a fault right after finds its folder.
    // All state is global, so the handlers keep working after this object is gone.
    CopyTo(g_logFolder, sizeof g_logFolder, logFolder);
    CopyTo(g_version, sizeof g_version, version);
    struct sigaction sa {};
    sa.sa_handler = OnFatalSignal;
    sigemptyset(&sa.sa_mask);
    // A fault inside the handler is not caught again: the default action ends the process.
    sa.sa_flags = SA_RESETHAND;
    for (int sig : kSignals) {
        sigaction(sig, &sa, nullptr);
    }
    std::set_terminate(OnTerminate);
}

// An empty folder name switches reports off. Reports already written stay in the earlier folder,
// together with their list.
void CCrashHandler::SetLogFolder(const std::string& logFolder) {
    CopyTo(g_logFolder, sizeof g_logFolder, logFolder);
}

// Builds its text in stack buffers and writes it through plain descriptors. The result of mkdir is
// ignored, since the folder usually exists already; if it could not be made, the opens below fail
// instead.
std::string CCrashHandler::WriteCrashReport(const char* reason) {
    if (g_logFolder[0] == '\0') {
        return {};
    }
    ::mkdir(g_logFolder, 0700);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stem[96];
    std::strftime(stem, sizeof stem, "log_%H.%M_%B-%d-%Y", &local);
    // Two faults in one minute (or two processes) never overwrite each other's report.
    char path[1300];
    int fd = -1;
    // O_EXCL makes open fail on an existing name, so the loop takes the first free one: for
    // process 4321 the stem is followed by "_4321.txt", then "_4321-1.txt", up to "-999". In a
    // folder that cannot be written all the tries fail and fd stays negative.
    for (int n = 0; n < 1000 && fd < 0; ++n) {
        if (n == 0) {
            std::snprintf(path, sizeof path, "%s/%s_%d.txt", g_logFolder, stem,
                          static_cast<int>(getpid()));
        } else {
            std::snprintf(path, sizeof path, "%s/%s_%d-%d.txt", g_logFolder, stem,
                          static_cast<int>(getpid()), n);
        }
        fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    }
    if (fd < 0) {
        WriteText(2, "6573: the crash report file could not be created\n");
        return {};
    }
    char line[512];
    char when[64];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(line, sizeof line,
                  "6573 crash report\nreason: %s\nversion: %s\ntime: %s\nprocess: %d\n"
                  "dump type: %u (no memory is written)\nbacktrace:\n",
                  reason, g_version, when, static_cast<int>(getpid()),
                  CrashDumpTypeFromEnvironment());
    WriteText(fd, line);
    // backtrace_symbols_fd writes straight to the descriptor, whereas backtrace_symbols would
    // allocate its result. At most 64 frames are listed.
    void* frames[64];
    const int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, fd);
    ::fsync(fd);
    ::close(fd);
    char untold[1300];
    std::snprintf(untold, sizeof untold, "%s/%s", g_logFolder, kUntoldName);
    // Noted only after the report is synced and closed, so the list names finished reports.
    // O_APPEND keeps earlier entries and puts the oldest first. If the list cannot be opened, the
    // report still stands but is not announced later.
    const int note = ::open(untold, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (note >= 0) {
        WriteText(note, path);
        WriteText(note, "\n");
        ::fsync(note);
        ::close(note);
    }
    WriteText(2, "6573: the program met an error it cannot recover from; report written to ");
    WriteText(2, path);
    WriteText(2, "\n");
    return path;
}

// A missing list is the normal case and gives an empty result. The list is deleted once read, so
// the caller must show the paths now; the reports themselves stay, and whether they still exist is
// not checked.
std::vector<std::string> CCrashHandler::TakeUntoldReports(const std::string& logFolder) {
    std::vector<std::string> reports;
    const std::string untold = logFolder + '/' + kUntoldName;
    std::FILE* f = std::fopen(untold.c_str(), "r");
    if (f == nullptr) return reports;
    // Larger than the 1300-byte path buffer of the writer plus its newline, so one fgets reads a
    // whole entry.
    char line[1400];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        std::string path(line);
        while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
        if (!path.empty()) reports.push_back(path);
    }
    std::fclose(f);
    ::unlink(untold.c_str());
    return reports;
}
