#include "desktop/control/frames/confirm_cancel_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <map>

#include "platform/desktop/dialog_template.h"
#include "platform/desktop/windows.h"

namespace {

// The open dialog of each confirmation.
std::map<CCalibConfirmCancel*, QPointer<CCalibConfirmCancelDlg>>& OpenDialogs() {
    static std::map<CCalibConfirmCancel*, QPointer<CCalibConfirmCancelDlg>> dialogs;
    return dialogs;
}

}  // namespace

CCalibConfirmCancelDlg::CCalibConfirmCancelDlg(CCalibConfirmCancel& owner, QWidget* parent)
    : QDialog(parent), m_pOwner(&owner) {
    setObjectName(QStringLiteral("CalibConfirmCancelDialog"));
    setWindowTitle(owner.GetTitle().ToQString());
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    m_pQuestion = new QLabel(owner.GetQuestion().ToQString(), this);
    m_pQuestion->setWordWrap(true);
    SetControlId(m_pQuestion, static_cast<int>(NWizConfMon::kCancelQuestionField));
    layout->addWidget(m_pQuestion);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No, this);
    // Going on is the safe answer.
    buttons->button(QDialogButtonBox::No)->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(this, &QDialog::finished, this, [this](int result) {
        CCalibConfirmCancel* owner = m_pOwner;
        m_pOwner = nullptr;
        if (!owner) return;
        // Either answer closes the dialog through the confirmation (which deletes it later); Yes
        // may end the function and the confirmation with it, so nothing here follows it.
        if (result == QDialog::Accepted)
            owner->OnOK();
        else
            owner->OnCancel();
    });
}

CCalibConfirmCancelDlg::~CCalibConfirmCancelDlg() {
    // Gone with its window (the function's window closed): the question counts as declined.
    auto& dialogs = OpenDialogs();
    for (auto it = dialogs.begin(); it != dialogs.end(); ++it) {
        if (it->second.data() == this) {
            dialogs.erase(it);
            break;
        }
    }
    if (CCalibConfirmCancel* owner = m_pOwner) {
        m_pOwner = nullptr;
        owner->OnCancel();
    }
}

CCalibConfirmCancel::SDialogHooks ConfirmCancelDialogHooks() {
    CCalibConfirmCancel::SDialogHooks hooks;
    hooks.open = [](CCalibConfirmCancel& confirmation, void* parentWindow) {
        QWidget* parent = static_cast<QWidget*>(parentWindow);
        if (!parent) parent = CMdiMainWindow::Instance();
        auto* dialog = new CCalibConfirmCancelDlg(confirmation, parent);
        OpenDialogs()[&confirmation] = dialog;
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    };
    hooks.close = [](CCalibConfirmCancel& confirmation) {
        auto& dialogs = OpenDialogs();
        auto it = dialogs.find(&confirmation);
        if (it == dialogs.end()) return;
        QPointer<CCalibConfirmCancelDlg> dialog = it->second;
        dialogs.erase(it);
        if (!dialog) return;
        dialog->Forget();
        dialog->hide();
        // Possibly from inside the dialog's own answer: it goes once that call is over.
        dialog->deleteLater();
    };
    return hooks;
}
