#include "shell_test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}

QApplication& TestApp() {
    static int argc = 1;
    static char arg0[] = "desktop_shell_tests";
    static char* argv[] = {arg0, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

void Pump() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

CScratch::CScratch() {
    char templ[] = "/tmp/qvx-shell-XXXXXX";
    const char* p = mkdtemp(templ);
    m_path = QString::fromLocal8Bit(p ? p : "/tmp");
}

CScratch::~CScratch() {
    QDir(m_path).removeRecursively();
}

CSinkScope::CSinkScope() : m_sink(std::make_shared<CScriptedMessageSink>()) {
    m_old = GetMessageSink();
    SetMessageSink(m_sink);
}

CSinkScope::~CSinkScope() {
    SetMessageSink(m_old);
}
