#pragma once
// The field-owning half of every form view, drawing view and form dialog: field list,
// sub-editors, current field, modified state, attachment and focus rules, access keys and the
// caption-fit development check.
#include <QString>
#include <vector>

#include "desktop/ui/event_server.h"

class QWidget;
class CMMField;
class CSubEditor;

enum { kTabMarkerFirst = 2140, kTabMarkerLast = 2141 };

class CMMBaseView : public CEventServer {
public:
    explicit CMMBaseView(unsigned templateId = 0);
    ~CMMBaseView() override;
    CMMBaseView(const CMMBaseView&) = delete;
    CMMBaseView& operator=(const CMMBaseView&) = delete;

    virtual void SetTitle(const QString& title);
    virtual QWidget* GetWnd() const = 0;
    virtual void SetFocusToCurrentField();
    virtual bool IsEnabled();
    virtual bool AttachFields();
    virtual bool HasFields();
    virtual void SetModified(bool on) { m_modified = on; }
    virtual bool IsModified() { return m_modified; }
    virtual void SetStatusText(const QString&) {}
    virtual bool HasErrorField();
    virtual void OnFieldInvalid(CMMField*) {}
    virtual void OnFieldValid(CMMField*) {}
    virtual void RefreshFields();
    virtual void RegisterLockField(CMMField*, unsigned short) {}
    virtual bool HandleMnemonic(QChar c);
    virtual void FocusCurrentField();
    // What is being typed in the view is kept as leaving its field would keep it: the current
    // field's text, and a grid cell's edit, which runs in an editor of its own.
    void TakeTypedText();

    // Answers false when a field with the same control id is listed (the caller keeps it).
    bool AddField(CMMField* field);
    bool InsertField(CMMField* field, int index);
    void AddSubEditor(CSubEditor* sub);
    void RemoveSubEditor(CSubEditor* sub);
    CMMField* FindField(unsigned id) const;
    void EnableField(unsigned id, bool on);
    void ShowField(unsigned id, bool on);
    void DisableAllFields();
    void SetReadOnlyFlagAll(bool commitEnabled);
    unsigned GetDialogId() const { return m_templateId; }
    // The id a container finds this view by among its children: the template's, unless one form
    // serves several views (each plot of a report), which then carry ids of their own.
    unsigned GetViewId() const { return m_viewId != 0 ? m_viewId : m_templateId; }
    void SetViewId(unsigned id) { m_viewId = id; }
    CMMField* PreferredFirstField();
    CMMField* PreferredLastField();
    CMMField* FindFirstFocusableField();
    CMMField* FindLastFocusableField();
    void CheckAllFieldTexts();
    void CheckFieldTextFits(QWidget* w);
    // Un-subclasses every field's control (the window is being destroyed).
    void DetachAllFields();

    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    CMMField* FieldAt(int i) const { return m_fields[i].field; }
    bool IsFieldAttached(int i) const { return m_fields[i].attached; }
    const QString& GetTitle() const { return m_title; }
    bool IsDestroying() const { return m_destroying; }

    CMMField* m_current = nullptr;
    CMMField* m_prefFirst = nullptr;
    CMMField* m_prefLast = nullptr;

protected:
    // Deletes sub-editors, then fields; derived destructors call it while the view is whole.
    void DestroyParts();

    struct SEntry {
        bool attached;
        CMMField* field;
    };
    std::vector<SEntry> m_fields;
    std::vector<CSubEditor*> m_subEditors;
    QString m_title;
    bool m_modified = false;
    bool m_destroying = false;
    unsigned m_templateId;
    unsigned m_viewId = 0;
};
