#include "desktop/editors/shared/range_end_field.h"

#include "desktop/ui/sub_editor.h"
#include "desktop/ui/ui_env.h"

void CRangeEndField::Pair(CMMBaseView* view, CRangeEndField* start, CRangeEndField* end) {
    for (CRangeEndField* f : {start, end}) {
        f->m_start = start;
        f->m_end = end;
    }
    new CMMMinMaxSubEditor(view, start, end, 0.0);
}

void CRangeEndField::LoadErrorText(int code) {
    // The generic "minimum above maximum" names neither field, and the other end's help text
    // ("enter a value from ... to ...") reads as if its own value were wrong: both ends of a
    // reversed range say so, with the two values as typed.
    const bool reversed =
        m_start && m_end &&
        (code == kFieldMinMax || (code == kFieldValid && (m_start->GetCode() == kFieldMinMax ||
                                                          m_end->GetCode() == kFieldMinMax)));
    if (!reversed) {
        CMMNumericEditField<double>::LoadErrorText(code);
        return;
    }
    m_message =
        UiFormat(kTxtRangeReversed, {m_start->GetText().trimmed(), m_end->GetText().trimmed()});
}

void CRangeEndField::OnFocusGained(QWidget* losing) {
    // The pair's state may have changed while the user was in the other end.
    LoadErrorText(m_code);
    CMMNumericEditField<double>::OnFocusGained(losing);
}
