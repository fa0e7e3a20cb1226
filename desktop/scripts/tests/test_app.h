// The one Qt application of the script library's window tests.
#pragma once

#include <QApplication>

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "scripts_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}
