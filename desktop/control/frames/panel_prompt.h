// The desktop's side of an operation begun at the analyzer's front panel: the watcher logs it in
// the analyzer's log, and an operator prompt it raises stands in a window of its own here (named
// "panelOperatorPrompt") whose Continue answers it as the panel's Enter does. The window goes
// when the prompt is answered, here or at the panel, or the operation ends. Closed by the operator
// while the prompt stands, it comes back with a click on the analyzer's status view.
#pragma once

#include <memory>

#include <QPointer>

#include "desktop/control/panel_operation.h"

class QMessageBox;
class QWidget;
class CComOperFE;
class CInstLog;

class CPanelOperationPrompt {
public:
    static constexpr unsigned kTitle = 30133;
    static constexpr unsigned kContinue = 30134;

    // `log` and `parent` may be absent (no log lines; a window of its own).
    CPanelOperationPrompt(CStatusSource* source, CComOperFE* oper, std::shared_ptr<CInstLog> log,
                          QWidget* parent);
    ~CPanelOperationPrompt();
    CPanelOperationPrompt(const CPanelOperationPrompt&) = delete;
    CPanelOperationPrompt& operator=(const CPanelOperationPrompt&) = delete;

    CPanelOperationWatch& Watch() { return *m_pWatch; }
    // The prompt's window while it stands, else null.
    QMessageBox* Box() const;
    // The standing prompt's window shown again and brought to the front: false when no prompt
    // waits for an answer from here.
    bool Reopen();

private:
    void Show(const CStr& text);
    void Hide();

    CStatusSource* m_pSource;
    QWidget* m_pParent;
    CStr m_Text;  // the standing prompt's text
    QPointer<QMessageBox> m_Box;
    std::unique_ptr<CPanelOperationWatch> m_pWatch;
};
