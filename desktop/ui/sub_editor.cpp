/*
 * Lets a view's fields be enabled, hidden, searched or asked for changes and errors as a group,
 * and keeps the group registered with its view. The min/max group listens to commits and text
 * changes of two numeric fields. Each event checks the field that changed against the other's
 * current value, then sets or clears the min/max code.
 */
#include "desktop/ui/sub_editor.h"

#include <algorithm>

#include "desktop/ui/base_view.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/field.h"

CSubEditor::CSubEditor(CMMBaseView* view) : m_view(view) {
    if (m_view) m_view->AddSubEditor(this);
}

CSubEditor::~CSubEditor() {
    // A view that is already being destroyed is not called back to remove the group.
    if (m_view && !m_view->IsDestroying()) m_view->RemoveSubEditor(this);
}

void CSubEditor::AddField(CMMField* field) {
    // The field joins both this list and the view's; the group itself never deletes it.
    m_fields.push_back(field);
    if (m_view) m_view->AddField(field);
}

CMMField* CSubEditor::FindField(unsigned id) const {
    for (CMMField* f : m_fields)
        if (f->GetId() == id) return f;
    return nullptr;
}

void CSubEditor::EnableAll() {
    for (CMMField* f : m_fields) f->Enable(true);
}
void CSubEditor::DisableAll() {
    for (CMMField* f : m_fields) f->Disable();
}
void CSubEditor::HideAll() {
    for (CMMField* f : m_fields) f->Hide();
}
bool CSubEditor::IsModified() {
    return std::any_of(m_fields.begin(), m_fields.end(),
                       [](CMMField* f) { return f->IsModified(); });
}
bool CSubEditor::HasError() {
    return std::any_of(m_fields.begin(), m_fields.end(), [](CMMField* f) { return f->HasError(); });
}

CMMMinMaxSubEditor::CMMMinMaxSubEditor(CMMBaseView* view, CMMNumericEditBase* minField,
                                       CMMNumericEditBase* maxField, double gap)
    : CSubEditor(view), m_min(minField), m_max(maxField), m_gap(gap) {
    m_min->Subscribe(kEvCommitted, this, &CMMMinMaxSubEditor::OnMinEvent);
    m_min->Subscribe(kEvTextChanged, this, &CMMMinMaxSubEditor::OnMinEvent);
    m_max->Subscribe(kEvCommitted, this, &CMMMinMaxSubEditor::OnMaxEvent);
    m_max->Subscribe(kEvTextChanged, this, &CMMMinMaxSubEditor::OnMaxEvent);
    AddField(m_min);
    AddField(m_max);
    // One check is enough at the start, since both directions test the same distance between the
    // fields.
    CheckMinimum();
}

int CMMMinMaxSubEditor::OnMinEvent(zEvent*) {
    CheckMinimum();
    return 0;
}
int CMMMinMaxSubEditor::OnMaxEvent(zEvent*) {
    CheckMaximum();
    return 0;
}

void CMMMinMaxSubEditor::CheckMinimum() {
    // If validating or repainting raises another event of this field, the nested call returns at
    // once instead of recursing.
    if (m_inMin) return;
    m_inMin = true;
    double v = m_min->CurrentValue();
    // The text being typed counts, not only the current value; v is set beforehand so that it is
    // defined in any case.
    m_min->GetTextValue(v);
    // The gap itself is allowed: with a maximum of 10 and a gap of 0.5, a minimum of 9.5 passes
    // and 9.6 is flagged.
    if (v + m_gap > m_max->CurrentValue()) {
        // An error the field already has is kept, not replaced by the min/max code.
        if (!m_min->HasError()) m_min->Validate(false, kFieldMinMax, true);
        m_min->Repaint();
    } else {
        ClearMinMaxCodes();
    }
    m_inMin = false;
}

// The pair is in order again: whichever field carried the min/max code is valid now.
void CMMMinMaxSubEditor::ClearMinMaxCodes() {
    // Only the min/max code is lifted, on either field, because the one now edited need not be the
    // one flagged. Other errors stay.
    if (m_max->GetCode() == kFieldMinMax) {
        m_max->Validate(true, 0, true);
        m_max->Repaint();
    }
    if (m_min->GetCode() == kFieldMinMax) {
        m_min->Validate(true, 0, true);
        m_min->Repaint();
    }
}

void CMMMinMaxSubEditor::CheckMaximum() {
    if (m_inMax) return;
    m_inMax = true;
    double v = m_max->CurrentValue();
    m_max->GetTextValue(v);
    if (v - m_gap < m_min->CurrentValue()) {
        if (!m_max->HasError()) m_max->Validate(false, kFieldMinMax, true);
        m_max->Repaint();
    } else {
        ClearMinMaxCodes();
    }
    m_inMax = false;
}
