#pragma once
// Dialogs made of fields: OK is refused while a field holds an error, the focused field is
// committed on OK, Cancel writes nothing and puts back what fields wrote at once; observers
// hear when the window is gone.
#include <QPointer>
#include <QString>
#include <vector>

#include "desktop/ui/base_view.h"
#include "platform/desktop/windows.h"

class CMMButtonField;
class CMMTextEditField;
class QStatusBar;

enum { kAltOkId = 2124 };

class CMMFormDialog : public CMMBaseView {
public:
    class IObserver {
    public:
        virtual ~IObserver() = default;
        virtual void OnDialogGone(CMMFormDialog* dlg) = 0;
    };

    CMMFormDialog(QWidget* parent, unsigned templateId, const QString& titleArg = {});
    ~CMMFormDialog() override;

    bool RunModal();
    bool CreateModeless(QWidget* parent = nullptr);
    bool CreateModelessWithId(QWidget* parent, unsigned templateId);

    QWidget* GetWnd() const override { return m_wnd.data(); }
    CDialogWindow* Dialog() const { return m_wnd.data(); }
    void OnFieldInvalid(CMMField* field) override;
    void OnFieldValid(CMMField* field) override;

    virtual bool OnApply() { return true; }
    virtual bool CanCancel() { return true; }
    virtual void OnDestroying() {}

    void OnOK();
    void OnCancel();
    bool ClosedWithoutOk() const { return m_closedWithoutOk; }
    bool IsModeless() const { return m_modeless; }
    CMMButtonField* OkField() const { return m_ok; }
    CMMButtonField* CancelField() const { return m_cancel; }
    void AddObserver(IObserver* o);
    void RemoveObserver(IObserver* o);

protected:
    virtual bool OnInitDialog();
    // Builds the window and runs the initialisation; false when the template is unknown.
    bool CreateWindow(QWidget* parent, unsigned templateId);
    void EndWindow(int result);

    bool m_closedWithoutOk = true;
    CMMButtonField* m_ok = nullptr;
    CMMButtonField* m_cancel = nullptr;
    std::vector<IObserver*> m_observers;
    bool m_modeless = false;
    QString m_titleArg;
    QWidget* m_parent;
    QPointer<CDialogWindow> m_wnd;
    bool m_ending = false;
};

// A form dialog with a status bar that shows the fields' messages.
class CMessageFormDlg : public CMMFormDialog {
public:
    CMessageFormDlg(QWidget* parent, unsigned templateId, bool okDisabledAtStart = false,
                    const QString& titleArg = {}, bool shownAtAttach = true);
    bool AttachFields() override;
    void SetStatusText(const QString& text) override;
    void OnFieldValid(CMMField* field) override;
    bool OnApply() override;
    QString StatusText() const;

protected:
    bool m_okDisabledAtStart;
    bool m_shownAtAttach;
    static constexpr int kStatusTextMargin = 12;
    QStatusBar* m_status = nullptr;
};

// Shows a message text with one or two buttons.
class CMMPostErrorDlg : public CMMFormDialog {
public:
    CMMPostErrorDlg(QWidget* parent, const QString& message, bool firstTemplate, bool twoButtons,
                    const QString& okCaption = {}, const QString& cancelCaption = {});

protected:
    bool OnInitDialog() override;

private:
    QString m_message;
    CMMTextEditField* m_messageField;
    QString m_okCaption, m_cancelCaption;
    bool m_twoButtons;
};

// Owns a modeless form dialog: destroying the owner closes the dialog if it is still open.
class CModelessOwner : public CMMFormDialog::IObserver {
public:
    explicit CModelessOwner(CMMFormDialog* dlg);
    ~CModelessOwner() override;
    bool Create(QWidget* parent);
    void OnDialogGone(CMMFormDialog*) override { m_dlg = nullptr; }
    CMMFormDialog* Dialog() const { return m_dlg; }

private:
    CMMFormDialog* m_dlg;
};
