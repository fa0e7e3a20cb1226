// The desktop program `6573`.
#include "desktop/shell/base_app.h"
#include "desktop/shell/crash_handler.h"

int main(int argc, char** argv) {
    // Before anything else: a fault from here on leaves a report.
    static CCrashHandler crashHandler("", kProductVersion);
    CShellApplication qtApp(argc, argv);
    C6573App app(ParseAppOptions(QCoreApplication::arguments()));
    const bool started = app.InitInstance();
    int code = 0;
    if (started) {
        code = app.Run();
    } else {
        app.ExitInstance();
        // A second start that handed its files over has done its job.
        code = app.HandedOver() ? 0 : 1;
    }
    return code;
}
