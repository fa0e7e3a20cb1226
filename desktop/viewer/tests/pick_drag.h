// Drags a pick line of a graph window with the mouse as a user does: hover over the line, press,
// move with the button held; the release is left to the test, which checks what happens before
// it. The moves are sent as events of their own, since a display delivers moves without a held
// button only to windows that track the mouse.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

namespace pickdrag {

inline void MoveMouse(QWidget* window, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent move(QEvent::MouseMove, at, window->mapToGlobal(at), Qt::NoButton, buttons,
                     Qt::NoModifier);
    QApplication::sendEvent(window, &move);
}

inline void PressAndDrag(QWidget* window, QPoint from, QPoint to) {
    MoveMouse(window, from, Qt::NoButton);
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    MoveMouse(window, to, Qt::LeftButton);
}

}  // namespace pickdrag
