/*
 * Shows the progress of an analyzer's start in a modeless window and passes the user's Cancel on
 * to the start. CInstInitProgress creates the dialog and forwards status and versions to it, while
 * the dialog writes them into its controls by id. Either side may end first: the dialog reports
 * its going through the observer call, which nulls the holder's pointer, and the holder's
 * destructor closes a dialog that is still open.
 */
#include "desktop/instrument/dialogs/inst_init_dlg.h"

#include <QFontMetrics>
#include <QLabel>
#include <utility>

#include "desktop/core/str.h"
#include "desktop/instrument/dialogs/dlg_item.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/wnd.h"

void RegisterInstInitTemplate() {
    std::vector<SDlgItem> items;
    AddLabelled(items, "Boot block version:", kCtlInitBootVersion, 0);
    AddLabelled(items, "Application version:", kCtlInitAppVersion, 1);
    AddLabelled(items, "Status:", kCtlInitStatus, 2);
    items.push_back(Item(2, ECtlKind::Button, "Cancel", 3, 1));
    RegisterDialogTemplate({static_cast<int>(kInstInitTemplate), 0, "Starting", items});
}

CCommInstInitDialog::CCommInstInitDialog(QWidget* parent, std::string instName,
                                         std::function<void()> onCancel)
    : CMMFormDialog(parent, kInstInitTemplate),
      m_instName(std::move(instName)),
      m_onCancel(std::move(onCancel)) {}

bool CCommInstInitDialog::OnInitDialog() {
    const bool ok = CMMFormDialog::OnInitDialog();
    if (QWidget* w = GetWnd()) {
        w->setWindowTitle(
            CStr(LoadFormat(kMsgInitTitle) % CStr::FromUtf8(m_instName).ToWide()).ToQString());
        w->setObjectName(QStringLiteral("InstInitDialog"));
    }
    for (unsigned id : {kCtlInitBootVersion, kCtlInitAppVersion, kCtlInitStatus})
        SetField(id, QString());
    return ok;
}

// The callback is moved out of the member before it is called, so a second close, or one caused by
// the callback itself, finds it empty and the abort runs once.
bool CCommInstInitDialog::CanCancel() {
    // The abort ends the start later, from the timer; the window goes now.
    if (auto cancel = std::exchange(m_onCancel, nullptr)) cancel();
    return true;
}

void CCommInstInitDialog::SetField(unsigned controlId, const QString& text) {
    if (QWidget* w = GetWnd()) {
        if (QWidget* c = FindControl(w, static_cast<int>(controlId))) SetWindowText(c, text);
    }
}

// The width is fixed before the text is set and the window adjusted, so a long sentence grows
// downwards. With an average character width of 6 pixels the label is 48 * 6 = 288 pixels wide.
void CCommInstInitDialog::SetStepSentence(const QString& text) {
    QWidget* w = GetWnd();
    if (!w) return;
    if (auto* label = qobject_cast<QLabel*>(FindControl(w, static_cast<int>(kCtlInitStatus)))) {
        label->setWordWrap(true);
        const QFontMetrics fm(label->font());
        label->setFixedWidth(48 * fm.averageCharWidth());
    }
    SetField(kCtlInitStatus, text);
    w->adjustSize();
}

QString CCommInstInitDialog::FieldText(unsigned controlId) const {
    QWidget* w = GetWnd();
    QWidget* c = w ? FindControl(w, static_cast<int>(controlId)) : nullptr;
    return c ? GetWindowText(c) : QString();
}

// Passing c_str() ends the text at its first zero byte, so anything the string holds after it is
// not shown.
void CCommInstInitDialog::SetBootVersion(const std::string& text) {
    // The controller's texts are 8-bit.
    SetField(kCtlInitBootVersion, QString::fromLatin1(text.c_str()));
}

void CCommInstInitDialog::SetAppVersion(const std::string& text) {
    SetField(kCtlInitAppVersion, QString::fromLatin1(text.c_str()));
}

void CCommInstInitDialog::SetStatus(unsigned textId) {
    // Some steps name the analyzer ("The analyzer %s is started.").
    SetField(kCtlInitStatus,
             CStr(LoadFormat(textId) % CStr::FromUtf8(m_instName).ToWide()).ToQString());
}

CInstInitProgress::CInstInitProgress(QWidget* parent, const std::string& instName,
                                     std::function<void()> onCancel)
    : m_pDlg(new CCommInstInitDialog(parent, instName, std::move(onCancel))) {
    // A window that cannot be created leaves the pointer null, which turns the later calls into
    // no-ops. The observer is taken off before the delete so that the dying dialog does not call
    // back.
    m_pDlg->AddObserver(this);
    if (!m_pDlg->CreateModeless(parent)) {
        m_pDlg->RemoveObserver(this);
        delete m_pDlg;
        m_pDlg = nullptr;
    }
}

// The order matters: the observer goes first so that no notice reaches an object being destroyed,
// and the callback is cleared before OnCancel() so that CanCancel() finds nothing to abort.
CInstInitProgress::~CInstInitProgress() {
    if (CCommInstInitDialog* d = std::exchange(m_pDlg, nullptr)) {
        d->RemoveObserver(this);
        d->m_onCancel = nullptr;  // the start is over: closing it now aborts nothing
        d->OnCancel();            // a modeless window deletes itself
    }
}

void CInstInitProgress::SetStatus(unsigned textId) {
    if (m_pDlg) m_pDlg->SetStatus(textId);
}

void CInstInitProgress::SetVersions(const std::string& boot, const std::string& app) {
    if (!m_pDlg) return;
    m_pDlg->SetBootVersion(boot);
    m_pDlg->SetAppVersion(app);
}

QWidget* CInstInitProgress::Window() const {
    return m_pDlg ? m_pDlg->GetWnd() : nullptr;
}
