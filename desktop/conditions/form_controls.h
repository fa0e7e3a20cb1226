#pragma once
// Whether a registered form lays out a control: the conditions' pages add only the fields their
// form has, so one page class serves the forms of several option sets.
#include "platform/desktop/dialog_template.h"

inline bool FormHasControl(const SDlgTemplate* form, unsigned id) {
    if (!form) return false;
    for (const SDlgItem& item : form->items)
        if (item.id == static_cast<int>(id)) return true;
    return false;
}
