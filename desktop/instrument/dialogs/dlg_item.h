#pragma once
// One control of a form laid out on the grid: the instrument windows' forms are built in code.
#include "platform/desktop/dialog_template.h"

inline SDlgItem Item(int id, ECtlKind kind, const char* text, int row, int col, int span = 1) {
    SDlgItem item;
    item.id = id;
    item.kind = kind;
    item.text = text;
    item.row = row;
    item.col = col;
    item.colSpan = span;
    return item;
}
