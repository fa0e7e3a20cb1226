// The modeless window that shows an analyzer's start-up exchange: the controller's boot block and
// application versions as it reports them, the step the exchange is at, and Cancel, which gives
// the start up.
#pragma once

#include <functional>
#include <string>

#include "desktop/ui/form_dialog.h"

enum EInstInitDlgControls : unsigned {
    kInstInitTemplate = 1105,
    kCtlInitBootVersion = 1016,
    kCtlInitAppVersion = 1032,
    kCtlInitStatus = 1044,
    kMsgInitTitle = 1997,
};

void RegisterInstInitTemplate();

class CCommInstInitDialog : public CMMFormDialog {
public:
    // `onCancel` is the start's abort: the user's Cancel (or closing the window) calls it once.
    CCommInstInitDialog(QWidget* parent, std::string instName, std::function<void()> onCancel);

    void SetBootVersion(const std::string& text);
    void SetAppVersion(const std::string& text);
    void SetStatus(unsigned textId);
    // A step told in a sentence or two (who holds the analyzer): the field wraps it, so the
    // window keeps its width and its Cancel.
    void SetStepSentence(const QString& text);
    QString FieldText(unsigned controlId) const;

protected:
    bool OnInitDialog() override;
    bool CanCancel() override;

private:
    friend class CInstInitProgress;
    void SetField(unsigned controlId, const QString& text);

    std::string m_instName;
    std::function<void()> m_onCancel;
};

// Holds one start's progress window: shown when the start begins, closed when it has ended (the
// owner's close never counts as the user's Cancel). The user may close the window first.
class CInstInitProgress : public CMMFormDialog::IObserver {
public:
    CInstInitProgress(QWidget* parent, const std::string& instName, std::function<void()> onCancel);
    ~CInstInitProgress() override;
    CInstInitProgress(const CInstInitProgress&) = delete;
    CInstInitProgress& operator=(const CInstInitProgress&) = delete;

    void SetStatus(unsigned textId);
    void SetStepSentence(const QString& text) {
        if (m_pDlg) m_pDlg->SetStepSentence(text);
    }
    void SetVersions(const std::string& boot, const std::string& app);
    // The window, null once it is closed.
    CCommInstInitDialog* Dialog() const { return m_pDlg; }
    QWidget* Window() const;
    void OnDialogGone(CMMFormDialog*) override { m_pDlg = nullptr; }

private:
    CCommInstInitDialog* m_pDlg;
};
