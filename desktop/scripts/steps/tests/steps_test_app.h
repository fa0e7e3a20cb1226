// The one Qt application of the step library's window tests.
#pragma once

#include <QApplication>

inline QApplication& StepsTestApp() {
    static int argc = 1;
    static char name[] = "steps_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}
