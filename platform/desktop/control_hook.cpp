/*
 * Watches one widget through a Qt event filter and passes its focus and key events to whichever
 * callbacks are set. A key press goes to onKeyDown first, then counts as a paste or as typed text.
 * Returning true from the filter keeps the event from the control; false lets it through.
 */
#include "platform/desktop/control_hook.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

CControlHook::CControlHook(QWidget* control) : QObject(control), m_control(control) {
    control->installEventFilter(this);
}

CControlHook::~CControlHook() {
    // The QPointer is already null when the widget's own destruction deletes this hook as its
    // child.
    if (m_control) m_control->removeEventFilter(this);
}

bool CControlHook::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_control) return false;
    switch (event->type()) {
        case QEvent::FocusIn:
            if (onFocusIn) onFocusIn(nullptr);
            break;
        case QEvent::FocusOut:
            if (onFocusOut) onFocusOut(QApplication::focusWidget());
            break;
        case QEvent::KeyPress: {
            auto* ke = static_cast<QKeyEvent*>(event);
            if (onKeyDown && onKeyDown(ke->key(), ke->modifiers())) return true;
            // Leaving the switch here lets the control do the paste itself and keeps the shortcut
            // away from onChar.
            if (ke->matches(QKeySequence::Paste)) {
                if (onPaste) onPaste(QApplication::clipboard()->text());
                break;
            }
            const QString t = ke->text();
            // Keys without a single printable character, such as Enter or the arrows, bypass
            // onChar and still reach the control.
            if (onChar && t.size() == 1 && t[0].isPrint() &&
                !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                if (!onChar(t[0])) return true;
            }
            break;
        }
        case QEvent::KeyRelease:
            if (onKeyUp) onKeyUp(static_cast<QKeyEvent*>(event)->key());
            break;
        case QEvent::Destroy:
            if (onDestroyed) onDestroyed();
            break;
        default:
            break;
    }
    return false;
}
