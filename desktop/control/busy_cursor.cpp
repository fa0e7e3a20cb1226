#include "desktop/control/busy_cursor.h"

#include <QCursor>
#include <QGuiApplication>

void CBusyCursor::Show() {
    // Without a window system (the command-line tools) there is no cursor to change.
    if (m_shown || qGuiApp == nullptr) return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    m_shown = true;
}

void CBusyCursor::Hide() {
    if (!m_shown) return;
    m_shown = false;
    if (qGuiApp != nullptr) QGuiApplication::restoreOverrideCursor();
}
