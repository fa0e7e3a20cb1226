#pragma once
// Window-level helpers over any control: its text, its place in the tab order.
#include <QString>

class QWidget;

QString GetWindowText(const QWidget* w);
void SetWindowText(QWidget* w, const QString& text);
// The next (or previous) control in the tab order of `root` after `from` that takes the focus
// by Tab; null when none.
QWidget* NextTabItem(QWidget* root, QWidget* from, bool previous = false);
// Width in pixels of a text in the control's font.
int TextWidth(const QWidget* w, const QString& text);
