// The two number fields of a range (a fit range, a thickness range): a start typed above its end
// leaves both as typed and marks the pair invalid, and whichever of the two the user is in says
// what is wrong with both values and what to change; neither end moves by itself.
#pragma once

#include "desktop/ui/edit_field.h"

class CMMBaseView;

enum ERangeEndText : int {
    kTxtRangeReversed = 39386,  // %1%: the start as shown, %2%: the end as shown
};

class CRangeEndField : public CMMNumericEditField<double> {
public:
    using CMMNumericEditField<double>::CMMNumericEditField;

    void LoadErrorText(int code) override;
    void OnFocusGained(QWidget* losing) override;

    // Ties the start and end of one range: each names the pair when either is out of order, and
    // a minimum/maximum pair with no gap keeps the order.
    static void Pair(CMMBaseView* view, CRangeEndField* start, CRangeEndField* end);

private:
    CRangeEndField* m_start = nullptr;
    CRangeEndField* m_end = nullptr;
};
