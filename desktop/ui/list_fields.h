#pragma once
// Fields over list controls: one item interface (texts with item data, selection, items added
// before the control exists) for list boxes, check list boxes and combo boxes; a combo box bound
// to a value; a coloured list whose entries move with Ctrl+Up/Down; a report list with sorting.
#include <QColor>
#include <functional>
#include <vector>

#include "desktop/ui/field.h"

class QListWidget;
class QComboBox;
class QTreeWidget;

constexpr int kNoItemData = static_cast<int>(0x80000000u);

class CMMListBoxBase : public CMMField {
public:
    explicit CMMListBoxBase(unsigned id) : CMMField(id) {}

    void AddString(const QString& text) { AddItem(text, kNoItemData, false); }
    int AddItem(const QString& text, int data, bool select);
    int AddItem2(const QString& text, int data2, bool select);
    void InsertString(int index, const QString& text) {
        InsertItem(index, text, kNoItemData, false);
    }
    int InsertItem(int index, const QString& text, int data, bool select);
    int InsertItem2(int index, const QString& text, int data2, bool select);
    virtual void SelectString(const QString& text, bool select);
    virtual int SetCurSel(int index, bool select = true) = 0;
    virtual int GetCurSel() { return m_cached; }
    virtual bool IsSelected(int index) = 0;
    virtual QString GetItemText(int index);
    int GetItemData(int index);
    int GetItemData2(int index);
    void SetItemData(int index, int data);
    void SetItemData2(int index, int data);
    virtual void ResetContent();
    virtual std::vector<int> GetSelectedIndices() = 0;
    virtual bool OnSelectionChanged() { return true; }
    virtual int SelectItem(int index, bool select) = 0;
    virtual int GetCount() = 0;
    int PendingCount() const { return static_cast<int>(m_pending.size()); }
    int DataKind() const { return m_dataKind; }

    void Refresh() override;
    void Enable(bool enable = true) override;
    bool IsEnabledForSelection() const { return m_enabledForSel; }

protected:
    struct SPending {
        QString text;
        int data;
        bool selected;
        int data2;
    };
    virtual int AddStringToControl(const QString& text) = 0;
    virtual int InsertStringToControl(int index, const QString& text) = 0;
    virtual int FindStringExact(const QString& text);
    virtual void SetControlData(int index, int role, int value) = 0;
    virtual int ControlData(int index, int role) = 0;
    virtual QString ControlText(int index) = 0;
    virtual void ClearControl() = 0;
    // Puts the pending items into the control, each with its own data (items of equal text keep
    // their own values).
    void ReplayPending();
    int AddImpl(const QString& text, int data, int data2, bool select, int kind, int index);

    std::vector<SPending> m_pending;
    int m_cached = -1;
    int m_dataKind = 0;
    bool m_enabledForSel = true;
    bool m_silent = false;  // set while the field itself changes the control
};

class CMMListBoxField : public CMMListBoxBase {
public:
    explicit CMMListBoxField(unsigned id) : CMMListBoxBase(id) {}
    bool Attach(CMMBaseView* view) override;
    int SetCurSel(int index, bool select = true) override;
    bool IsSelected(int index) override;
    std::vector<int> GetSelectedIndices() override;
    int SelectItem(int index, bool select) override;
    int GetCount() override;
    void Enable(bool enable = true) override;
    // Moves an entry with Ctrl+Up/Down (fancy lists); the base moves nothing.
    virtual void MoveEntry(int /*key*/, int /*index*/) {}

protected:
    void OnSubclassed() override;
    int AddStringToControl(const QString& text) override;
    int InsertStringToControl(int index, const QString& text) override;
    void SetControlData(int index, int role, int value) override;
    int ControlData(int index, int role) override;
    QString ControlText(int index) override;
    void ClearControl() override;
    QListWidget* List() const;
    virtual void OnUserSelection();
    int m_savedMode = -1;
};

class CMMCheckListBoxField : public CMMListBoxField {
public:
    explicit CMMCheckListBoxField(unsigned id) : CMMListBoxField(id) {}
    bool Attach(CMMBaseView* view) override;
    int SetCurSel(int index, bool select = true) override;
    int SelectItem(int index, bool select) override;
    bool IsItemChecked(int index);
    void Enable(bool enable = true) override { CMMField::Enable(enable); }

protected:
    void OnSubclassed() override;
    int AddStringToControl(const QString& text) override;
};

class CMMComboBoxField : public CMMListBoxBase {
public:
    explicit CMMComboBoxField(unsigned id) : CMMListBoxBase(id) {}
    bool Attach(CMMBaseView* view) override;
    int SetCurSel(int index, bool select = true) override;
    int GetCurSel() override;
    bool IsSelected(int index) override { return index >= 0 && index == GetCurSel(); }
    std::vector<int> GetSelectedIndices() override;
    int SelectItem(int index, bool select) override;
    int GetCount() override;
    void SelectString(const QString& text, bool select) override;
    void Enable(bool enable = true) override { CMMField::Enable(enable); }
    void SetCommitOnChange(bool on) { m_commitOnChange = on; }
    void SetFireOnDropDown(bool on) { m_fireOnDropDown = on; }
    // Hooks: the edit text changed (store its value), the list opens.
    virtual void OnEditChange() {}
    virtual void OnDropDown() {}
    // As if the user picked an item in the list.
    void UserSelect(int index);

protected:
    void OnSubclassed() override;
    int AddStringToControl(const QString& text) override;
    int InsertStringToControl(int index, const QString& text) override;
    void SetControlData(int index, int role, int value) override;
    int ControlData(int index, int role) override;
    QString ControlText(int index) override;
    void ClearControl() override;
    QComboBox* Combo() const;
    bool m_commitOnChange = true;
    bool m_fireOnDropDown = false;
};

// A combo box bound to a value: the item data of the selection (or its index without data).
template <typename T>
class CMMComboBoxTypedField : public CMMComboBoxField {
public:
    CMMComboBoxTypedField(unsigned id, T* value) : CMMComboBoxField(id), m_value(value) {}
    bool Attach(CMMBaseView* view) override {
        if (GetControl()) return true;
        for (auto& p : m_pending)
            if (p.selected) *m_value = static_cast<T>(p.data);
        for (auto& p : m_pending)
            if (p.data == static_cast<int>(*m_value)) p.selected = true;
        return CMMComboBoxField::Attach(view);
    }
    bool Commit() override {
        const int current = GetCurSel();
        // The stored item chosen again changes nothing: the form stays unmarked.
        if (current >= 0 && m_commitEnabled && m_view &&
            static_cast<T>(m_dataKind == 1 ? GetItemData(current) : current) == *m_value) {
            SetModified(false);
            return true;
        }
        if (!CMMField::Commit()) return false;
        const int sel = GetCurSel();
        if (sel < 0) return false;
        *m_value = static_cast<T>(m_dataKind == 1 ? GetItemData(sel) : sel);
        return true;
    }
    void KeepOriginal() override { m_original = *m_value; }
    void RestoreOriginal() override { *m_value = m_original; }

private:
    T* m_value;
    T m_original{};
};

// A list whose items have colours and whose entries move with Ctrl+Up and Ctrl+Down.
class CMMFancyListField : public CMMListBoxField {
public:
    explicit CMMFancyListField(unsigned id) : CMMListBoxField(id) {}
    int InsertItem(int index, const QString& text, int data, bool select, QColor colour);
    void RemoveItem(int index);
    void ResetContent() override;
    QColor ItemColour(int index) const;
    // Supplied by the list's owner: moves the entry at index up (key Up) or down (key Down).
    std::function<void(int key, int index)> onMove;
    void MoveEntry(int key, int index) override {
        if (onMove) onMove(key, index);
    }

protected:
    void OnSubclassed() override;

private:
    std::vector<QColor> m_colours;
};

// A report-style list with column sorting by the owner's compare function.
class CMMListCtrlField : public CMMField {
public:
    // compare(data1, data2, column + 1 ascending-flag form, or ~column) < 0 when data1 first.
    using Compare = std::function<int(int, int, int)>;
    CMMListCtrlField(unsigned id, bool multiSelect, Compare compare)
        : CMMField(id), m_multi(multiSelect), m_compare(std::move(compare)) {}
    bool Attach(CMMBaseView* view) override;
    int InsertItem(const QStringList& texts, int data);
    int GetItemCount();
    int GetItemData(int row);
    void ColumnClick(int column);
    int SortColumn() const { return m_sortColumn; }
    bool SortFlag() const { return m_sortFlag; }
    void Enable(bool enable = true) override;

protected:
    void OnSubclassed() override;
    QTreeWidget* Tree() const;

private:
    void Sort();
    int m_sortColumn = -1;
    bool m_sortFlag = false;
    bool m_multi;
    Compare m_compare;
    bool m_enabledForSel = true;
};
