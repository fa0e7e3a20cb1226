#pragma once
// Dialog templates as plain tables: every control has an id, a kind, a caption (text id or
// literal) and a cell in a row-and-column grid. Qt layouts do the pixel work.
#include <QString>
#include <functional>
#include <vector>

class QWidget;

enum class ECtlKind {
    Static,
    Edit,
    MultiEdit,
    Button,
    DefButton,
    Check,
    Radio,
    Group,
    Combo,
    ComboEdit,
    List,
    ListMulti,
    CheckList,
    ListCtrl,
    Grid,
    Progress,
};

struct SDlgItem {
    int id = 0;
    ECtlKind kind = ECtlKind::Static;
    int textId = 0;         // caption from the language table, 0 for none
    const char* text = "";  // literal caption used when textId is 0 or unknown
    int row = 0;
    int col = 0;
    int colSpan = 1;
    int rowSpan = 1;
};

// A control with a literal caption at (row, col), spanning colSpan columns and rowSpan rows.
inline SDlgItem DlgItem(int id, ECtlKind kind, const char* text, int row, int col, int colSpan = 1,
                        int rowSpan = 1) {
    SDlgItem item;
    item.id = id;
    item.kind = kind;
    item.text = text;
    item.row = row;
    item.col = col;
    item.colSpan = colSpan;
    item.rowSpan = rowSpan;
    return item;
}

struct SDlgTemplate {
    int templateId = 0;
    int captionTextId = 0;
    const char* caption = "";
    std::vector<SDlgItem> items;
};

bool operator==(const SDlgItem& a, const SDlgItem& b);
bool operator==(const SDlgTemplate& a, const SDlgTemplate& b);

// Registry of templates by id; each dialog registers its own table beside its code. Registering
// the same table again is harmless (forms register on first use); a different table under an id
// that is taken is refused: the first stays, the clash is kept for the tests and answered false.
bool RegisterDialogTemplate(const SDlgTemplate& tmpl);
const SDlgTemplate* FindDialogTemplate(int templateId);
// The ids whose registration was refused because another table holds them, in refusal order.
std::vector<int> RefusedDialogTemplateIds();
// Forgets the refusals (a test that provokes one clears it).
void ClearRefusedDialogTemplateIds();

// Caption lookup for text ids (the language table hooks in here); empty answer = use literal.
void SetDialogTextLookup(std::function<QString(int)> lookup);
QString DialogText(int textId, const char* literal);

// Builds the controls of a template into `host` (which gets a grid layout). Each control carries
// its id as the "ctrlId" property and as object name "ctl<id>".
void BuildTemplateControls(const SDlgTemplate& tmpl, QWidget* host);

// The control with the id among the descendants of root, or null.
QWidget* FindControl(const QWidget* root, int id);
int ControlId(const QWidget* w);
void SetControlId(QWidget* w, int id);
