#pragma once
// One control of a form laid out on the grid: the instrument windows' forms are built in code.
#include <vector>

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

// A caption in the first column and the control it names beside it, as most form rows are.
inline void AddLabelled(std::vector<SDlgItem>& items, const char* label, int id, int row,
                        ECtlKind kind = ECtlKind::Static) {
    items.push_back(Item(-1, ECtlKind::Static, label, row, 0));
    items.push_back(Item(id, kind, "", row, 1));
}
