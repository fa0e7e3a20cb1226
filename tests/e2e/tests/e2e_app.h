// The one application object of the end-to-end test program: the desktop program's own (a widget
// application, on the offscreen platform unless one is chosen), made by whichever test needs one
// first, in any order, and kept to the end of the process as main()'s is: it is not destroyed
// among the static objects, after Qt's own.
#pragma once

#include <QCoreApplication>

#include "desktop/shell/base_app.h"

namespace e2e {

inline QCoreApplication& TestApp() {
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "6573";
        static char* argv[] = {name, nullptr};
        new CShellApplication(argc, argv);
    }
    return *QCoreApplication::instance();
}

}  // namespace e2e
