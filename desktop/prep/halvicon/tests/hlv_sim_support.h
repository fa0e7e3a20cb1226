// The one Qt application object of the degas unit's tests.
#pragma once

#include <QCoreApplication>

inline QCoreApplication& HLVTestApp() {
    static int argc = 1;
    static char arg0[] = "desktop_prep_halvicon_tests";
    static char* argv[] = {arg0, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}
