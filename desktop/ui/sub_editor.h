/*
 * Declares a base that acts on a list of field pointers as a whole, and a subclass that watches
 * two numeric fields and flags them when they come too close.
 */
#pragma once
// Reusable groups of fields inside a view.
#include <vector>

class CMMBaseView;
class CMMField;
class CMMNumericEditBase;
struct zEvent;

class CSubEditor {
public:
    explicit CSubEditor(CMMBaseView* view);
    virtual ~CSubEditor();
    // The view holds this object's address, so a copy would be unknown to it.
    CSubEditor(const CSubEditor&) = delete;
    CSubEditor& operator=(const CSubEditor&) = delete;

    virtual void Refresh() {}
    virtual void Hook() {}
    virtual void EnableAll();
    virtual void DisableAll();
    virtual void HideAll();
    virtual bool IsModified();
    virtual bool HasError();

    void AddField(CMMField* field);
    CMMField* FindField(unsigned id) const;
    CMMBaseView* GetView() const { return m_view; }
    const std::vector<CMMField*>& Fields() const { return m_fields; }

protected:
    // May be null, and then nothing is registered. Otherwise the destructor calls it, so the view
    // has to exist until then.
    CMMBaseView* m_view;
    std::vector<CMMField*> m_fields;
};

// Keeps a minimum field and a maximum field apart by at least a gap.
class CMMMinMaxSubEditor : public CSubEditor {
public:
    CMMMinMaxSubEditor(CMMBaseView* view, CMMNumericEditBase* minField,
                       CMMNumericEditBase* maxField, double gap);
    void Refresh() override { CheckMinimum(); }

private:
    int OnMinEvent(zEvent*);
    int OnMaxEvent(zEvent*);
    void CheckMinimum();
    void CheckMaximum();
    void ClearMinMaxCodes();
    CMMNumericEditBase* m_min;
    CMMNumericEditBase* m_max;
    double m_gap;
    // One guard per direction: CheckMinimum can't re-enter itself, but may still lead to
    // CheckMaximum.
    bool m_inMin = false;
    bool m_inMax = false;
};
