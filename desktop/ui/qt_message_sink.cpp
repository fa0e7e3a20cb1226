#include "desktop/ui/qt_message_sink.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "platform/desktop/windows.h"

namespace {
// Qt's static question helpers keep the box on their own stack as a child of the owner: an owner
// deleted while the question is open (a window that closed with a deferred delete, deleted by
// the question's own event loop) would free the box from under them. The box lives on the heap
// instead, and a question whose owner went is answered as if the user had declined it.
QMessageBox::StandardButton AskModal(QWidget* owner, QMessageBox::Icon icon, const QString& title,
                                     const QString& body, QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton fallback) {
    QPointer<QMessageBox> box = new QMessageBox(icon, title, body, buttons, owner);
    box->setDefaultButton(fallback);
    const int answer = box->exec();
    if (!box) return fallback;
    delete box.data();
    return static_cast<QMessageBox::StandardButton>(answer);
}
}  // namespace

int32_t CQtMessageSink::ShowMessage(const CStr& text, int32_t kind, void* parent, bool) {
    QWidget* owner = static_cast<QWidget*>(parent);
    if (!owner) owner = QApplication::activeWindow();
    // With no window active (at start, or on a display without a window manager) the box would
    // open at the screen's corner over the menu bar: it opens centred on the main window instead.
    if (!owner) owner = CMdiMainWindow::Instance();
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
            AskModal(owner, QMessageBox::Warning, title, body, QMessageBox::Ok, QMessageBox::Ok);
            return kAnsOk;
        case kMsgYesNo:
            return AskModal(owner, QMessageBox::Question, title, body,
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes
                       ? kAnsYes
                       : kAnsNo;
        case kMsgYesNoCancel: {
            auto r = AskModal(owner, QMessageBox::Question, title, body,
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                              QMessageBox::Cancel);
            return r == QMessageBox::Yes ? kAnsYes : r == QMessageBox::No ? kAnsNo : kAnsCancel;
        }
        case kMsgOkCancel:
            return AskModal(owner, QMessageBox::Question, title, body,
                            QMessageBox::Ok | QMessageBox::Cancel,
                            QMessageBox::Cancel) == QMessageBox::Ok
                       ? kAnsOk
                       : kAnsCancel;
        default:
            return kAnsNone;
    }
}
