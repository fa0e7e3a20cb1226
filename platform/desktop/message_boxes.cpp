/*
 * Shows modal Qt message boxes and reduces the pressed button to an EMsgAnswer, so callers handle
 * no Qt button values.
 */
#include "platform/desktop/message_boxes.h"

#include <QMessageBox>

void QtShowWarning(QWidget* owner, const QString& title, const QString& text) {
    QMessageBox::warning(owner, title, text, QMessageBox::Ok);
}

EMsgAnswer QtAskYesNo(QWidget* owner, const QString& title, const QString& text) {
    auto r = QMessageBox::question(owner, title, text, QMessageBox::Yes | QMessageBox::No,
                                   QMessageBox::No);
    // Anything but an explicit Yes counts as No, which is also the default button for Return.
    return r == QMessageBox::Yes ? EMsgAnswer::Yes : EMsgAnswer::No;
}

EMsgAnswer QtAskYesNoCancel(QWidget* owner, const QString& title, const QString& text) {
    auto r = QMessageBox::question(owner, title, text,
                                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                   QMessageBox::Cancel);
    if (r == QMessageBox::Yes) return EMsgAnswer::Yes;
    if (r == QMessageBox::No) return EMsgAnswer::No;
    // Whatever is neither Yes nor No ends up here, including a dismissed box.
    return EMsgAnswer::Cancel;
}
