// The one Qt application object of the degas unit's tests (a widget application: the program's
// own windows are tested here too).
#pragma once

#include <QApplication>

inline QApplication& HLVTestApp() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char arg0[] = "desktop_prep_halvicon_tests";
    static char* argv[] = {arg0, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}
