#include "desktop/control/busy_cursor.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace {
// Without a window system (the command-line tools and the controller's tests run a plain
// QCoreApplication) there is no cursor to change. `qGuiApp` would cast such an application to
// the GUI one blindly.
bool BusyCursorHasWindowSystem() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}
}  // namespace

void CBusyCursor::Show() {
    if (m_shown || !BusyCursorHasWindowSystem()) return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    m_shown = true;
}

void CBusyCursor::Hide() {
    if (!m_shown) return;
    m_shown = false;
    if (BusyCursorHasWindowSystem()) QGuiApplication::restoreOverrideCursor();
}
