/*
 * Shows the watcher's operator prompt as a modeless message box and passes the answer back. The
 * watcher drives it through hooks that log a line, show or hide the box and send Enter; Continue
 * goes to the watcher, whose state decides whether a prompt still stands. The box deletes itself
 * on closing, so its pointer can go null while the text is kept for showing it again.
 */
#include "desktop/control/frames/panel_prompt.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include "desktop/control/views/status_view.h"
#include "desktop/core/datetime.h"
#include "desktop/instrument/channel_front_ends.h"
#include "desktop/instrument/inst_log.h"

CPanelOperationPrompt::CPanelOperationPrompt(CStatusSource* source, CComOperFE* oper,
                                             std::shared_ptr<CInstLog> log, QWidget* parent)
    : m_pSource(source), m_pParent(parent) {
    CPanelOperationWatch::SHooks hooks;
    hooks.log = [log](const CStr& line) {
        if (!log) return;
        CDateTime now;
        now.SetTime(CDateTime::Now());
        log->LogAnalysisEvent(now, line, false);
    };
    hooks.showPrompt = [this](const CStr& text) { Show(text); };
    hooks.hidePrompt = [this]() { Hide(); };
    // The panel's Enter, as the link's Continue sends it.
    hooks.sendEnter = [oper]() { return oper && oper->StartConfirmTransducerEnter(); };
    // Before the watcher links: the status views then offer a prompt standing at once.
    CStatusView::SetPromptOpener(source, this, [this] { Reopen(); });
    m_pWatch = std::make_unique<CPanelOperationWatch>(source, std::move(hooks));
}

CPanelOperationPrompt::~CPanelOperationPrompt() {
    // The opener and the watcher's hooks hold this object, so both go before its members do; the
    // box is closed last, when no hook can show another.
    CStatusView::SetPromptOpener(m_pSource, this, {});
    m_pWatch.reset();
    Hide();
}

bool CPanelOperationPrompt::Reopen() {
    if (!m_pWatch || !m_pWatch->PromptOpen()) return false;
    if (!m_Box) Show(m_Text);
    m_Box->raise();
    m_Box->activateWindow();
    return true;
}

void CPanelOperationPrompt::Show(const CStr& text) {
    // At most one box stands: a new prompt replaces the one before.
    Hide();
    m_Text = text;
    auto* box =
        new QMessageBox(QMessageBox::Information, CStr::CStrFromResource(kTitle).ToQString(),
                        text.ToQString(), QMessageBox::NoButton, m_pParent);
    box->setObjectName(QStringLiteral("panelOperatorPrompt"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    QPushButton* cont =
        box->addButton(CStr::CStrFromResource(kContinue).ToQString(), QMessageBox::AcceptRole);
    cont->setObjectName(QStringLiteral("continueButton"));
    box->addButton(QMessageBox::Close);
    QObject::connect(box, &QMessageBox::buttonClicked, box, [this, cont](QAbstractButton* b) {
        // Closing the window leaves the prompt standing at the panel.
        if (b == cont && m_pWatch) m_pWatch->Answer();
    });
    m_Box = box;
    box->show();
}

QMessageBox* CPanelOperationPrompt::Box() const {
    return m_Box.data();
}

void CPanelOperationPrompt::Hide() {
    if (m_Box) {
        QMessageBox* box = m_Box.data();
        // Cleared before closing, because WA_DeleteOnClose deletes only later, from the event
        // loop: Box() answers null at once.
        m_Box.clear();
        box->close();
    }
}
