#pragma once
// Builds a dialog template's items row by row: controls go into the current row, Next() starts
// the next one.
#include <vector>

#include "platform/desktop/dialog_template.h"
#include "platform/desktop/windows.h"

struct SDlgRows {
    std::vector<SDlgItem> items;
    int row = 0;
    void Add(unsigned id, ECtlKind kind, const char* text, int col = 0, int span = 1) {
        items.push_back(DlgItem(static_cast<int>(id), kind, text, row, col, span));
    }
    // A control whose caption is a language text, the literal standing in without one.
    void AddText(unsigned id, ECtlKind kind, int textId, const char* text, int col = 0,
                 int span = 1) {
        SDlgItem item = DlgItem(static_cast<int>(id), kind, text, row, col, span);
        item.textId = textId;
        items.push_back(item);
    }
    void Label(const char* text, int col = 0, int span = 1) {
        Add(0, ECtlKind::Static, text, col, span);
    }
    void Next() { ++row; }
    // OK, the default button, and Cancel on a row of their own.
    void Buttons() {
        Add(IDOK, ECtlKind::DefButton, "OK", 0);
        Add(IDCANCEL, ECtlKind::Button, "Cancel", 1);
        Next();
    }
};
