#include "desktop/ui/qt_message_sink.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

int32_t CQtMessageSink::ShowMessage(const CStr& text, int32_t kind, void* parent, bool) {
    QWidget* owner = static_cast<QWidget*>(parent);
    if (!owner) owner = QApplication::activeWindow();
    const QString title = QApplication::applicationName();
    const QString body = text.ToQString();
    switch (kind) {
        case kMsgNoteOnce:
        case kMsgNote: {
            // Notes are modeless: the user reads them while working on.
            auto* box =
                new QMessageBox(QMessageBox::Information, title, body, QMessageBox::Ok, owner);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setModal(false);
            box->show();
            return kAnsOk;
        }
        case kMsgWarning:
            QMessageBox::warning(owner, title, body, QMessageBox::Ok);
            return kAnsOk;
        case kMsgYesNo:
            return QMessageBox::question(owner, title, body, QMessageBox::Yes | QMessageBox::No,
                                         QMessageBox::No) == QMessageBox::Yes
                       ? kAnsYes
                       : kAnsNo;
        case kMsgYesNoCancel: {
            auto r = QMessageBox::question(owner, title, body,
                                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                           QMessageBox::Cancel);
            return r == QMessageBox::Yes ? kAnsYes : r == QMessageBox::No ? kAnsNo : kAnsCancel;
        }
        case kMsgOkCancel:
            return QMessageBox::question(owner, title, body, QMessageBox::Ok | QMessageBox::Cancel,
                                         QMessageBox::Cancel) == QMessageBox::Ok
                       ? kAnsOk
                       : kAnsCancel;
        default:
            return kAnsNone;
    }
}
