/*
 * Keeps a process-wide table of dialog templates by id and turns a template into Qt widgets in a
 * grid layout. Building resolves each caption through the installed lookup, makes the widget for
 * the item's kind and stamps the id on it; finding a control later searches the widget tree for
 * that stamp. The table, the refused ids and the lookup are function-local statics without a lock.
 * The lookup is consulted while controls are built, so it has to be installed before then for
 * language texts to appear.
 */
#include "platform/desktop/dialog_template.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QWidget>
#include <QtGlobal>
#include <cstring>
#include <map>

#include "platform/desktop/grid_ctrl.h"

namespace {
// Built on first call, so a template may be registered from another file's static initialiser
// whatever the initialisation order.
std::map<int, SDlgTemplate>& Templates() {
    static std::map<int, SDlgTemplate> t;
    return t;
}
std::vector<int>& Refused() {
    static std::vector<int> r;
    return r;
}
// Compares contents, as equal literals in two files may have different addresses; null counts as
// the empty string.
bool SameText(const char* a, const char* b) {
    return std::strcmp(a ? a : "", b ? b : "") == 0;
}
std::function<QString(int)>& Lookup() {
    static std::function<QString(int)> f;
    return f;
}
}  // namespace

bool operator==(const SDlgItem& a, const SDlgItem& b) {
    return a.id == b.id && a.kind == b.kind && a.textId == b.textId && SameText(a.text, b.text) &&
           a.row == b.row && a.col == b.col && a.colSpan == b.colSpan && a.rowSpan == b.rowSpan;
}

// Items are compared in order, so the same controls listed in another order make a different
// template.
bool operator==(const SDlgTemplate& a, const SDlgTemplate& b) {
    return a.templateId == b.templateId && a.captionTextId == b.captionTextId &&
           SameText(a.caption, b.caption) && a.items == b.items;
}

bool RegisterDialogTemplate(const SDlgTemplate& tmpl) {
    // emplace leaves an entry already there untouched, and `it` points at the stored one either
    // way. The stored copy holds the caption pointers, not the characters, so those strings must
    // live as long as the registry, as literals do.
    auto [it, added] = Templates().emplace(tmpl.templateId, tmpl);
    if (added || it->second == tmpl) return true;
    // Two forms on one id: whichever registered last would win and the other form would open
    // with foreign controls, so the first keeps the id and the clash is remembered.
    qWarning("Dialog template %d registered again with other contents; refused", tmpl.templateId);
    // Each refused attempt adds an entry, so an id refused twice is listed twice.
    Refused().push_back(tmpl.templateId);
    return false;
}

std::vector<int> RefusedDialogTemplateIds() {
    return Refused();
}

void ClearRefusedDialogTemplateIds() {
    Refused().clear();
}

// The pointer stays valid while further templates register, since std::map never moves its nodes
// and no code here erases one.
const SDlgTemplate* FindDialogTemplate(int templateId) {
    auto it = Templates().find(templateId);
    return it == Templates().end() ? nullptr : &it->second;
}

void SetDialogTextLookup(std::function<QString(int)> lookup) {
    Lookup() = std::move(lookup);
}

QString DialogText(int textId, const char* literal) {
    // An empty std::function tests false, so without a lookup the literal is used at once. With
    // one, a text id it answers with an empty string falls through to the literal too.
    if (textId != 0 && Lookup()) {
        QString s = Lookup()(textId);
        if (!s.isEmpty()) return s;
    }
    return QString::fromUtf8(literal ? literal : "");
}

// The id is stored twice: the object name, "ctl5" for id 5, lets Qt search for it, and the
// property gives the number back without parsing.
void SetControlId(QWidget* w, int id) {
    w->setProperty("ctrlId", id);
    w->setObjectName(QStringLiteral("ctl%1").arg(id));
}

// Answers 0 both for a widget without an id and for one whose id is 0, as labels have; FindControl
// therefore refuses to search for 0.
int ControlId(const QWidget* w) {
    if (!w) return 0;
    QVariant v = w->property("ctrlId");
    return v.isValid() ? v.toInt() : 0;
}

QWidget* FindControl(const QWidget* root, int id) {
    if (!root || id == 0) return nullptr;
    // Searches all levels below root but not root itself. The name narrows the search and the
    // property confirms it; if two controls share an id, the first found wins.
    const auto kids = root->findChildren<QWidget*>(QStringLiteral("ctl%1").arg(id));
    for (QWidget* w : kids)
        if (ControlId(w) == id) return w;
    return nullptr;
}

// The host is the parent and so deletes the control. Kinds without a caption, such as edits,
// combos and lists, ignore the text.
static QWidget* MakeControl(const SDlgItem& it, QWidget* host) {
    const QString text = DialogText(it.textId, it.text);
    QWidget* w = nullptr;
    // Each kind needs a case here: w would otherwise stay null and SetControlId writes through it.
    switch (it.kind) {
        case ECtlKind::Static:
            w = new QLabel(text, host);
            break;
        case ECtlKind::Edit:
            w = new QLineEdit(host);
            break;
        case ECtlKind::MultiEdit:
            w = new QPlainTextEdit(host);
            break;
        case ECtlKind::Button:
            w = new QPushButton(text, host);
            break;
        case ECtlKind::DefButton: {
            auto* b = new QPushButton(text, host);
            b->setDefault(true);
            w = b;
            break;
        }
        case ECtlKind::Check:
            w = new QCheckBox(text, host);
            break;
        case ECtlKind::Radio: {
            auto* r = new QRadioButton(text, host);
            r->setAutoExclusive(false);  // the radio group field keeps the exclusivity
            w = r;
            break;
        }
        case ECtlKind::Group:
            w = new QGroupBox(text, host);
            break;
        case ECtlKind::Combo:
            w = new QComboBox(host);
            break;
        case ECtlKind::ComboEdit: {
            auto* c = new QComboBox(host);
            c->setEditable(true);
            w = c;
            break;
        }
        case ECtlKind::List:
            w = new QListWidget(host);
            break;
        case ECtlKind::ListMulti: {
            auto* l = new QListWidget(host);
            l->setSelectionMode(QAbstractItemView::ExtendedSelection);
            w = l;
            break;
        }
        case ECtlKind::CheckList: {
            auto* l = new QListWidget(host);
            // The widget class is the same as for List, so this property tells the two apart.
            l->setProperty("checkList", true);
            w = l;
            break;
        }
        case ECtlKind::ListCtrl:
            w = new QTreeWidget(host);
            break;
        case ECtlKind::Grid:
            w = new CGridCtrl(host);
            break;
        case ECtlKind::Progress:
            w = new QProgressBar(host);
            break;
    }
    SetControlId(w, it.id);
    return w;
}

void BuildTemplateControls(const SDlgTemplate& tmpl, QWidget* host) {
    // Passing the host installs the layout on it. A widget takes only one layout, so a host is
    // built once.
    auto* grid = new QGridLayout(host);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    for (const SDlgItem& it : tmpl.items) {
        QWidget* w = MakeControl(it, host);
        // Qt takes the row span before the column span, the reverse of the field order in
        // SDlgItem.
        grid->addWidget(w, it.row, it.col, it.rowSpan, it.colSpan);
    }
}
