#pragma once
// The Qt dialogs behind the application log's user messages.
#include <QString>

class QWidget;

enum class EMsgAnswer { None, Ok, Yes, No, Cancel };

void QtShowWarning(QWidget* owner, const QString& title, const QString& text);
EMsgAnswer QtAskYesNo(QWidget* owner, const QString& title, const QString& text);
EMsgAnswer QtAskYesNoCancel(QWidget* owner, const QString& title, const QString& text);
