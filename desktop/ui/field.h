#pragma once
// The abstract field: a control of a view with its text, validation code and message, its
// modified, shown and enabled states, and the order in which it is attached, refreshed, edited,
// validated and committed.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "desktop/ui/event_server.h"
#include "platform/desktop/control_hook.h"

class QWidget;
class CMMBaseView;

// Validation codes of a field.
enum EFieldCode {
    kFieldValid = 0,
    kFieldMissing = 1,
    kFieldRange = 2,
    kFieldRejectedChar = 4,
    kFieldMinMax = 5,
};

class CMMField : public CEventServer {
public:
    explicit CMMField(unsigned id, CMMBaseView* view = nullptr);
    ~CMMField() override;
    CMMField(const CMMField&) = delete;
    CMMField& operator=(const CMMField&) = delete;

    virtual bool Attach(CMMBaseView* view);
    virtual void SetText(const QString& text);
    virtual QString GetText();
    virtual bool IsUsable();
    virtual QWidget* GetControl() const { return m_ctrl.data(); }
    virtual std::vector<QWidget*> GetControlIds();
    virtual void Enable(bool enable = true);
    virtual void Disable() { Enable(false); }
    virtual void SetReadOnlyFlag(bool commitEnabled) { m_commitEnabled = commitEnabled; }
    virtual void Show(bool show = true);
    void Hide() { Show(false); }
    virtual bool IsEnabled();
    virtual bool IsVisible();
    virtual bool HasFocus();
    virtual void SetFocus();
    virtual bool IsModified() const { return m_modified; }
    virtual void SetModified(bool on) { m_modified = on; }
    virtual bool Commit();
    virtual int CheckValue() { return 0; }
    virtual void Refresh() {}
    virtual bool HasError() { return m_code != 0; }
    virtual void Validate(bool valid, int code, bool show);
    virtual void OnFocusGained(QWidget* losing);
    virtual void OnFocusLost(QWidget* gaining);
    // Does with the text typed into the field what leaving it does (checked, then kept or marked
    // in error), for a field the analyst leaves without a focus change: a menu command, a save,
    // the window closing. Nothing happens for a field nobody typed into.
    void TakeTypedText();
    // Ends an edit the field runs in an editor of its own over its control (a grid's cell being
    // typed in) as Return would, so that the field holds what was typed. True for a field that
    // is typed into only that way (it holds no text of its own to take); most fields have none.
    virtual bool EndInPlaceEdit() { return false; }
    virtual void LoadErrorText(int code);
    virtual void ShowHelpText();
    virtual void NotifyChanged();
    // True when the field's control exists (a window-based field is attached to its control).
    virtual bool IsAttachedToControl() const { return m_ctrl != nullptr; }

    void ClearNotifyView() { m_notifyView = false; }
    void ApplyPendingState();

    unsigned GetId() const { return m_id; }
    CMMBaseView* GetView() const { return m_view; }
    void SetView(CMMBaseView* view) { m_view = view; }
    int GetCode() const { return m_code; }
    void SetCode(int code) { m_code = code; }
    const QString& GetMessage() const { return m_message; }
    bool IsCommitEnabled() const { return m_commitEnabled; }
    bool NotifiesView() const { return m_notifyView; }

    // Remember the bound value when a dialog opens, and put it back when the dialog is cancelled:
    // fields that write at once (check boxes, radio groups, lists) are reverted too.
    virtual void KeepOriginal() {}
    virtual void RestoreOriginal() {}

    // Un-subclasses the control (the view's window is going away).
    virtual void Detach();

protected:
    // Finds the control in the view's window and subclasses it; false when the id is 0 or the
    // window has no such control.
    bool AttachWindow(CMMBaseView* view);
    // Called once the control is subclassed: connect its notifications here.
    virtual void OnSubclassed() {}
    CControlHook* Hook() const { return m_hook; }

    unsigned m_id;
    CMMBaseView* m_view = nullptr;
    QString m_message;
    QString m_text;
    int m_code = 0;
    bool m_modified = false;
    bool m_commitEnabled = true;
    bool m_notifyView = true;
    int m_pendingShow = 0;    // 0 not set, 1 shown, 2 hidden
    int m_pendingEnable = 0;  // 0 not set, 3 enabled, 4 disabled
    QPointer<QWidget> m_ctrl;
    QPointer<CControlHook> m_hook;
};

// Binding of a field to one record member.
class CMMFieldData {
public:
    virtual ~CMMFieldData() = default;
    virtual void Set(int value) = 0;
    virtual int Get() const = 0;
};

template <typename T>
class CTypedFieldData : public CMMFieldData {
public:
    explicit CTypedFieldData(T* var) : m_var(var) {}
    void Set(int value) override { *m_var = static_cast<T>(value); }
    int Get() const override { return static_cast<int>(*m_var); }

private:
    T* m_var;
};

template <typename T>
std::shared_ptr<CMMFieldData> MakeFieldData(T* var) {
    return std::make_shared<CTypedFieldData<T>>(var);
}
