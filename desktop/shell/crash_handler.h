// The last word of the program when it meets a fault it cannot handle: a fatal signal, a
// terminate call. A short text report (what happened, version, time, backtrace) goes to the "Log"
// folder of the program's home under a name no earlier report has; never memory contents. The
// process then ends with exit code 1. A window cannot be opened safely from a fault: the report
// is noted in the folder as not yet told, and the next start tells the user of it.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

class CCrashHandler {
public:
    // Installs the handlers for the life of the process; `logFolder` is made when the first
    // report is written.
    CCrashHandler(const std::string& logFolder, const std::string& version);
    virtual ~CCrashHandler() = default;
    CCrashHandler(const CCrashHandler&) = delete;
    CCrashHandler& operator=(const CCrashHandler&) = delete;

    // Points later reports at another folder (the home is known only once start-up has read it).
    static void SetLogFolder(const std::string& logFolder);
    // Writes one report for the reason and answers its path (empty when none could be written).
    static std::string WriteCrashReport(const char* reason);
    // The reports written into `logFolder` that the user has not been told of yet, oldest first;
    // from now on they count as told.
    static std::vector<std::string> TakeUntoldReports(const std::string& logFolder);
};

// "log_%H.%M_%B-%d-%Y" of the local time: the stem every report name begins with.
std::string CrashReportStem(const std::tm& localTime);
// The dump type named by QVX_MINI_DUMP_TYPE (one of the system's type names), 2 otherwise. The
// report never holds memory whatever the type; it is written into the report's header.
uint32_t CrashDumpTypeFromEnvironment();
