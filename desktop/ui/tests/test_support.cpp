#include "test_support.h"

#include <gtest/gtest.h>

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}

QApplication& TestApp() {
    static int argc = 1;
    static char arg0[] = "desktop_ui_tests";
    static char* argv[] = {arg0, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

void Pump() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void FocusOn(QWidget* w) {
    QWidget* top = w->window();
    if (!top->isVisible()) top->show();
    top->activateWindow();
    (void)QTest::qWaitForWindowActive(top, 200);
    w->setFocus(Qt::OtherFocusReason);
    Pump();
}
