/*
 * Shows the text of a start-or-not question in a modeless window and passes the user's choice back
 * to the CSchedStartOrNotDlg that asked. Registration installs a maker that builds one view per
 * question. The newest window is also kept in a shared guarded pointer, through which it can be
 * looked up from outside.
 */
#include "desktop/instrument/dialogs/sched_start_view.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "desktop/instrument/sched_start_dlg.h"

namespace {

// The QPointer turns null when the window is destroyed, so a stale window is never handed out.
QPointer<QDialog>& Current() {
    static QPointer<QDialog> current;
    return current;
}

class CSchedStartOrNotView : public ISchedStartOrNotView {
public:
    // The handlers hold `dlg` by reference, so it must outlive their connections, which the
    // destructor cuts.
    explicit CSchedStartOrNotView(CSchedStartOrNotDlg& dlg) {
        m_pDialog = new QDialog(QApplication::activeWindow());
        m_pDialog->setObjectName(QString("dlg%1").arg(CSchedStartOrNotDlg::kTemplate));
        m_pDialog->setWindowTitle(QApplication::applicationName());
        m_pDialog->setModal(false);
        auto* layout = new QVBoxLayout(m_pDialog);
        auto* text = new QPlainTextEdit(dlg.GetText().ToQString(), m_pDialog);
        text->setObjectName(QString("ctl%1").arg(CSchedStartOrNotDlg::kTextControl));
        text->setReadOnly(true);
        layout->addWidget(text);
        auto* buttons =
            new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, m_pDialog);
        layout->addWidget(buttons);
        // The buttons call `dlg` and don't close the window themselves; it goes when the view is
        // hidden or destroyed.
        QObject::connect(buttons, &QDialogButtonBox::accepted, m_pDialog, [&dlg]() { dlg.OnOK(); });
        QObject::connect(buttons, &QDialogButtonBox::rejected, m_pDialog,
                         [&dlg]() { dlg.OnCancel(); });
        // The window's own close box is Cancel.
        QObject::connect(m_pDialog, &QDialog::rejected, m_pDialog, [&dlg]() { dlg.OnCancel(); });
        Current() = m_pDialog;
        m_pDialog->show();
    }
    ~CSchedStartOrNotView() override {
        // The parent window may already have deleted the dialog.
        if (!m_pDialog) return;
        // Closed from its own button's handler: the window goes once that handler has returned.
        QObject::disconnect(m_pDialog, nullptr, nullptr, nullptr);
        // The button box is the sender of its own signals, so disconnecting the dialog alone would
        // leave its handlers calling `dlg`.
        for (QObject* child : m_pDialog->children())
            QObject::disconnect(child, nullptr, nullptr, nullptr);
        m_pDialog->hide();
        m_pDialog->deleteLater();
    }
    void Hide() override {
        if (m_pDialog) m_pDialog->hide();
    }

private:
    QPointer<QDialog> m_pDialog;
};

}  // namespace

void RegisterSchedStartOrNotView() {
    CSchedStartOrNotDlg::SetViewMaker([](CSchedStartOrNotDlg& dlg) {
        return std::unique_ptr<ISchedStartOrNotView>(new CSchedStartOrNotView(dlg));
    });
}

QDialog* OpenSchedStartOrNotWindow() {
    QDialog* d = Current();
    // A hidden window can still await its deferred deletion, so only a visible one counts as open.
    return d && d->isVisible() ? d : nullptr;
}
