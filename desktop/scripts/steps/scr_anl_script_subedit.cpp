/*
 * Shows a script as a numbered, indented list and turns buttons, keys and double clicks into
 * changes of its steps. Each change goes to the script first, then the affected rows are redrawn
 * from it, and Changed brings the buttons up to date and marks the view as modified. The list has
 * one empty row after the last step, which stands for the end as an insert position. Start and
 * stop steps form groups, and deleting, moving, copying and importing are limited so that groups
 * stay paired and nested. New steps come from the chooser, which offers the library prototypes
 * that fit the position.
 */
#include "desktop/scripts/steps/scr_anl_script_subedit.h"

#include <QAbstractButton>
#include <QBrush>
#include <QCollator>
#include <QColor>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "desktop/core/log.h"
#include "desktop/scripts/scr_anl_script.h"
#include "desktop/scripts/scr_library.h"
#include "desktop/ui/base_view.h"
#include "platform/desktop/dialog_template.h"

namespace {

// One source shared by all editors in the process; while none is set, OnImport does nothing.
CScrAnlScriptSubedit::ImportSource& ScrImportSource() {
    static CScrAnlScriptSubedit::ImportSource source;
    return source;
}

bool ScrOpensGroup(const CScrAnlStep& step) {
    return step.IsRecordStart() || step.IsRepeatStart() || step.IsBlockStart();
}

bool ScrClosesGroup(const CScrAnlStep& step) {
    return step.IsRecordStop() || step.IsRepeatStop() || step.IsBlockStop();
}

// The context of the editor's connections, and the list's move-entry keys: Ctrl+Up and
// Ctrl+Down move the selected step as the move buttons do (without Ctrl the keys only move the
// selection, as in any list).
class ScrStepMoveKeys : public QObject {
public:
    explicit ScrStepMoveKeys(CScrAnlScriptSubedit& editor) : m_rEditor(editor) {}

protected:
    // Returning true keeps the key from the list, which would otherwise act on it as well after
    // the step has moved. Ctrl+Up on the first step is taken too, although nothing moves.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!(key->modifiers() & Qt::ControlModifier)) return false;
        if (key->key() == Qt::Key_Up) {
            m_rEditor.OnMoveUp();
            return true;
        }
        if (key->key() == Qt::Key_Down) {
            m_rEditor.OnMoveDown();
            return true;
        }
        return false;
    }

private:
    CScrAnlScriptSubedit& m_rEditor;
};

}  // namespace

// ---- the step list

bool CScrStepsListCtrl::IsGroupBoundary(const CScrAnlStep& step) {
    return ScrOpensGroup(step) || ScrClosesGroup(step);
}

// Counts the groups opened and not yet closed before the row. A start step, an ordinary step and a
// stop step in rows 0 to 2 get levels 0, 1 and 0.
int CScrStepsListCtrl::NestingLevel(const CScrAnlScript& script, uint16_t row) {
    int level = 0;
    for (uint16_t i = 0; i < row && i < script.GetStepCount(); ++i) {
        const CScrAnlStep* step = script.GetStep(i);
        if (ScrOpensGroup(*step)) ++level;
        if (ScrClosesGroup(*step)) --level;
    }
    const CScrAnlStep* own = script.GetStep(row);
    // A closing step belongs to the outer level, so that it lines up with the step that opened its
    // group.
    if (own && ScrClosesGroup(*own)) --level;
    // A stop step without its start would give a negative level and with it a negative number of
    // spaces.
    return std::max(level, 0);
}

CStr CScrStepsListCtrl::RowText(const CScrAnlScript& script, uint16_t row) {
    const CScrAnlStep* step = script.GetStep(row);
    if (!step) return CStr();
    CStr text(MakeFormat(u"%3d") % (static_cast<int>(row) + 1));
    // An ordinary step in row 1 inside one group reads "  2", then 2 * 1 + 2 = 4 spaces, then its
    // description.
    text.AppendRepeat(u' ', 2 * NestingLevel(script, row) + 2);
    text.Append(step->GetDescription());
    return text;
}

// Adds rows until the wanted one exists, so callers can redraw past the present end of the list. A
// row without a step becomes the empty end row.
void CScrStepsListCtrl::SetRow(int row) {
    if (!m_pList || row < 0) return;
    while (m_pList->count() <= row) m_pList->addItem(QString());
    QListWidgetItem* item = m_pList->item(row);
    const CScrAnlStep* step = m_rScript.GetStep(static_cast<uint16_t>(row));
    item->setText(step ? RowText(m_rScript, static_cast<uint16_t>(row)).ToQString() : QString());
    const bool blue = step && IsGroupBoundary(*step);
    // Black is set explicitly, because items are reused when steps shift and a row may still be
    // blue from a group boundary.
    item->setForeground(QBrush(blue ? QColor(0, 0, 255) : QColor(0, 0, 0)));
}

void CScrStepsListCtrl::Fill() {
    if (!m_pList) return;
    m_pList->clear();
    // Runs one past the last step to make the empty end row, so an empty script still shows one
    // row.
    for (int i = 0; i <= m_rScript.GetStepCount(); ++i) SetRow(i);
}

// ---- the step chooser

std::vector<uint16_t> CScrAnlSelStep::Offered(uint32_t kind, uint16_t count,
                                              CScrAnlStep* const* steps, uint16_t position) {
    const SScrLibrary& library = GetScriptLibrary(kind);
    std::vector<uint16_t> offered;
    // Each prototype decides for itself whether it fits at this position among the present steps.
    for (uint16_t i = 0; i < library.GetStepCount(); ++i)
        if (library.GetPrototype(i)->CanInsert(count, steps, position)) offered.push_back(i);
    QCollator collator;
    // Sorts library indices by the names they stand for, in the order of the user's language.
    // Steps with equal names keep their library order.
    std::stable_sort(offered.begin(), offered.end(), [&](uint16_t a, uint16_t b) {
        return collator.compare(library.GetPrototype(a)->GetStepName().ToQString(),
                                library.GetPrototype(b)->GetStepName().ToQString()) < 0;
    });
    return offered;
}

CScrAnlSelStep::CScrAnlSelStep(QWidget* parent, uint32_t kind, uint16_t count,
                               CScrAnlStep* const* steps, uint16_t position)
    : QDialog(parent), m_Offered(Offered(kind, count, steps, position)) {
    auto* layout = new QVBoxLayout(this);
    m_pList = new QListWidget(this);
    SetControlId(m_pList, kList);
    layout->addWidget(m_pList);
    const SScrLibrary& library = GetScriptLibrary(kind);
    // List rows and m_Offered run in parallel, so the widget must not be sorted on its own.
    for (uint16_t index : m_Offered)
        m_pList->addItem(library.GetPrototype(index)->GetStepName().ToQString());
    if (m_pList->count() > 0) m_pList->setCurrentRow(0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

// Turns the row into a library index: with {4, 1} offered, row 0 gives 4 and row 1 gives 1.
uint16_t CScrAnlSelStep::GetChosen() const {
    const int row = m_pList->currentRow();
    return row >= 0 && static_cast<size_t>(row) < m_Offered.size()
               ? m_Offered[static_cast<size_t>(row)]
               : uint16_t{0};
}

// ---- the editor

void CScrAnlScriptSubedit::SetImportSource(ImportSource source) {
    ScrImportSource() = std::move(source);
}

// The editor works directly on this script and not on a copy, so the script has to outlive it.
CSubEditor* CScrAnlScript::CreateEditor(CMMBaseView* view, bool editable) {
    return new CScrAnlScriptSubedit(m_uiKind, view, *this, editable);
}

CScrAnlScriptSubedit::CScrAnlScriptSubedit(uint32_t kind, CMMBaseView* view, CScrAnlScript& script,
                                           bool editable)
    : CSubEditor(view),
      m_uiKind(kind == 1 ? 1 : 0),
      m_rScript(script),
      m_fEditable(editable),
      m_List(script, view && view->GetWnd()
                         ? qobject_cast<QListWidget*>(FindControl(view->GetWnd(), kList))
                         : nullptr) {
    // The context of every connection below and the list's event filter. When it is destroyed Qt
    // cuts them, so no lambda can reach a dead editor through widgets that live longer.
    m_pContext = std::make_unique<ScrStepMoveKeys>(*this);
    // Taken before the first change, so that the snapshot holds the script as it was when the
    // editor opened.
    m_rScript.PushSnapshot();
    QWidget* wnd = view ? view->GetWnd() : nullptr;
    if (wnd) m_pSummary = qobject_cast<QLabel*>(FindControl(wnd, kSummary));
    // The default chooser is a modal dialog. It fetches the step array anew on each call, since
    // earlier edits change it, and on Cancel it leaves chosen untouched.
    m_Choose = [this](uint16_t position, uint16_t& chosen) {
        const std::vector<CScrAnlStep*> steps = m_rScript.GetStepArray();
        CScrAnlSelStep chooser(m_view ? m_view->GetWnd() : nullptr, m_uiKind,
                               m_rScript.GetStepCount(), steps.data(), position);
        if (chooser.exec() != QDialog::Accepted) return false;
        chosen = chooser.GetChosen();
        return true;
    };
    const std::pair<int, void (CScrAnlScriptSubedit::*)()> actions[] = {
        {kInsert, &CScrAnlScriptSubedit::OnInsert}, {kEdit, &CScrAnlScriptSubedit::OnEdit},
        {kDelete, &CScrAnlScriptSubedit::OnDelete}, {kClear, &CScrAnlScriptSubedit::OnClear},
        {kCopy, &CScrAnlScriptSubedit::OnCopy},     {kImport, &CScrAnlScriptSubedit::OnImport},
        {kUp, &CScrAnlScriptSubedit::OnMoveUp},     {kDown, &CScrAnlScriptSubedit::OnMoveDown}};
    for (const auto& entry : actions)
        if (QAbstractButton* b = Control(entry.first)) {
            void (CScrAnlScriptSubedit::*action)() = entry.second;
            QObject::connect(b, &QAbstractButton::clicked, m_pContext.get(),
                             [this, action] { (this->*action)(); });
        }
    if (QListWidget* list = m_List.List()) {
        QObject::connect(list, &QListWidget::currentRowChanged, m_pContext.get(),
                         [this](int) { UpdateButtons(); });
        QObject::connect(list, &QListWidget::itemDoubleClicked, m_pContext.get(),
                         [this, list](QListWidgetItem* item) { OnDoubleClick(list->row(item)); });
        list->installEventFilter(m_pContext.get());
    }
    // The connections exist by now, so filling and selecting may already call UpdateButtons. The
    // last call below covers a window without a list.
    m_List.Fill();
    if (QListWidget* list = m_List.List(); list && list->count() > 0) {
        list->setCurrentRow(0);
        list->scrollToTop();
    }
    UpdateButtons();
}

CScrAnlScriptSubedit::~CScrAnlScriptSubedit() = default;

QAbstractButton* CScrAnlScriptSubedit::Control(int id) const {
    QWidget* wnd = m_view ? m_view->GetWnd() : nullptr;
    return wnd ? qobject_cast<QAbstractButton*>(FindControl(wnd, id)) : nullptr;
}

int CScrAnlScriptSubedit::GetSelected() const {
    QListWidget* list = m_List.List();
    return list ? list->currentRow() : -1;
}

// A row past the end becomes the last row, and -1 clears the selection.
void CScrAnlScriptSubedit::Select(int row) {
    if (QListWidget* list = m_List.List()) {
        if (row >= list->count()) row = list->count() - 1;
        list->setCurrentRow(row);
        if (row >= 0) list->scrollToItem(list->item(row));
    }
    // Needed although a row change also triggers it: if the row number stays the same while
    // another step has moved into it, the list sends no signal.
    UpdateButtons();
}

void CScrAnlScriptSubedit::Refresh() {
    // Read before Fill, which clears the list and with it the current row.
    const int selected = GetSelected();
    m_List.Fill();
    Select(selected);
}

void CScrAnlScriptSubedit::RefreshRow(uint16_t row) {
    m_List.SetRow(row);
}

// Redraws first to last, both included; callers pass the step count as last to reach the end row.
// Surplus rows go first: when five steps become four, the six rows are cut to five. A negative
// select leaves the selection alone.
void CScrAnlScriptSubedit::RefreshRows(uint16_t first, uint16_t last, int select) {
    QListWidget* list = m_List.List();
    if (!list) return;
    // Holds back painting until the rows are consistent again. An item removed with takeItem
    // belongs to the caller, hence the delete.
    list->setUpdatesEnabled(false);
    // The list always ends with the empty end row.
    while (list->count() > m_rScript.GetStepCount() + 1) delete list->takeItem(list->count() - 1);
    for (int row = first; row <= last; ++row) m_List.SetRow(row);
    list->setUpdatesEnabled(true);
    if (select >= 0 && select < list->count()) Select(select);
}

void CScrAnlScriptSubedit::UpdateButtons() {
    const int selected = GetSelected();
    const CScrAnlStep* step =
        selected >= 0 ? m_rScript.GetStep(static_cast<uint16_t>(selected)) : nullptr;
    auto enable = [this](int id, bool on) {
        if (QAbstractButton* b = Control(id)) b->setEnabled(on);
    };
    if (QAbstractButton* edit = Control(kEdit))
        edit->setText(CStr::CStrFromResource(m_fEditable ? kMsgEdit : kMsgView).ToQString());
    // Stays enabled in a read-only editor, where the button reads as the view text and EditStep is
    // told that nothing may be changed.
    enable(kEdit, step && step->IsEditable());
    if (m_fEditable) {
        enable(kInsert, true);
        enable(kImport, true);
        enable(kClear, true);
        // The end row has no step, so there is nothing to delete there.
        enable(kDelete, step != nullptr);
        bool copy = false;
        // A boundary copied alone would leave a group without its partner. For other steps the
        // test is the same as in OnCopy, so the button is enabled just when the copy would go
        // through.
        if (step && !CScrStepsListCtrl::IsGroupBoundary(*step)) {
            const std::vector<CScrAnlStep*> steps = m_rScript.GetStepArray();
            copy = step->CanInsert(m_rScript.GetStepCount(), steps.data(),
                                   static_cast<uint16_t>(selected + 1));
        }
        enable(kCopy, copy);
    } else {
        for (int id : {kInsert, kImport, kDelete, kClear, kCopy}) enable(id, false);
    }
    if (m_pSummary) m_pSummary->setText(step ? step->GetSummaryText().ToQString() : QString(" "));
}

void CScrAnlScriptSubedit::Changed() {
    UpdateButtons();
    if (m_view) m_view->SetModified(true);
}

void CScrAnlScriptSubedit::OnInsert() {
    if (!m_fEditable) return;
    const int selected = GetSelected();
    const uint16_t count = m_rScript.GetStepCount();
    // The new step goes before the selected one. With five steps, row 2 gives 2, while the end row
    // 5 or no selection gives 5 and appends.
    const uint16_t n = selected >= 0 && selected <= count ? static_cast<uint16_t>(selected) : count;
    uint16_t kind = 0;
    if (!m_Choose || !m_Choose(n, kind)) return;
    const CScrAnlStep* prototype = GetScriptLibrary(m_uiKind).GetPrototype(kind);
    if (!prototype) return;
    std::unique_ptr<CScrAnlStep> step = prototype->Clone();
    // The step is edited before it enters the script, so cancelling the dialog leaves the script
    // as it was.
    if (step->IsEditable()) {
        const std::vector<CScrAnlStep*> steps = m_rScript.GetStepArray();
        if (!step->EditStep(m_view ? m_view->GetWnd() : nullptr, true, m_rScript.GetRecTables(),
                            true, steps.data(), count, n))
            return;
    }
    // Made after the edit but before the move below, which leaves step empty.
    std::unique_ptr<CScrAnlStep> stop = ScrOpensGroup(*step) ? step->CreateStopStep() : nullptr;
    m_rScript.InsertStep(std::move(step), n);
    if (stop) m_rScript.InsertStep(std::move(stop), static_cast<uint16_t>(n + 1));
    // Everything from n on has shifted. Selecting n + 1 lets repeated inserts follow one another
    // in order; after a new group it is the stop step, so the next insert lands inside the group.
    RefreshRows(n, m_rScript.GetStepCount(), n + 1);
    Changed();
}

void CScrAnlScriptSubedit::OnEdit() {
    const int selected = GetSelected();
    CScrAnlStep* step =
        selected >= 0 ? m_rScript.GetStep(static_cast<uint16_t>(selected)) : nullptr;
    if (!step || !step->IsEditable()) return;
    const std::vector<CScrAnlStep*> steps = m_rScript.GetStepArray();
    if (!step->EditStep(m_view ? m_view->GetWnd() : nullptr, m_fEditable, m_rScript.GetRecTables(),
                        false, steps.data(), m_rScript.GetStepCount(),
                        static_cast<uint16_t>(selected)))
        return;
    RefreshRow(static_cast<uint16_t>(selected));
    Select(selected);
    Changed();
}

// A double click on the empty end row inserts there; on a step it edits or, in a read-only editor,
// views it.
void CScrAnlScriptSubedit::OnDoubleClick(int row) {
    if (row >= 0 && row < m_rScript.GetStepCount()) {
        Select(row);
        OnEdit();
    } else if (m_fEditable) {
        OnInsert();
    }
}

void CScrAnlScriptSubedit::OnDelete() {
    if (!m_fEditable) return;
    int a = GetSelected();
    const int count = m_rScript.GetStepCount();
    if (a < 0 || a >= count) return;
    const CScrAnlStep& step = *m_rScript.GetStep(static_cast<uint16_t>(a));
    int first = a;
    // Looks forward for the matching stop, counting inner groups. For A start, B start, B stop, A
    // stop and row 0 deleted, depth is 1 after B start, 0 after B stop, and A stop met at depth 0
    // is the partner. The steps in between stay and move out one level.
    if (ScrOpensGroup(step)) {
        int depth = 0;
        for (int j = a + 1; j < count; ++j) {
            const CScrAnlStep& s = *m_rScript.GetStep(static_cast<uint16_t>(j));
            if (ScrOpensGroup(s)) ++depth;
            if (!ScrClosesGroup(s)) continue;
            if (depth-- == 0) {
                // The partner lies behind a, so removing it first leaves a valid for the deletion
                // below.
                m_rScript.DeleteStep(static_cast<uint16_t>(j));
                break;
            }
        }
    } else if (ScrClosesGroup(step)) {
        int depth = 0;
        for (int j = a - 1; j >= 0; --j) {
            const CScrAnlStep& s = *m_rScript.GetStep(static_cast<uint16_t>(j));
            if (ScrClosesGroup(s)) ++depth;
            if (!ScrOpensGroup(s)) continue;
            if (depth-- == 0) {
                m_rScript.DeleteStep(static_cast<uint16_t>(j));
                first = j;
                // The partner lay before the selected step, which has therefore moved up by one.
                // Redrawing starts at the partner's row, since the indents change from there on.
                --a;
                break;
            }
        }
    }
    m_rScript.DeleteStep(static_cast<uint16_t>(a));
    RefreshRows(static_cast<uint16_t>(first), m_rScript.GetStepCount(), a);
    Changed();
}

void CScrAnlScriptSubedit::OnCopy() {
    if (!m_fEditable) return;
    const int a = GetSelected();
    const CScrAnlStep* step = a >= 0 ? m_rScript.GetStep(static_cast<uint16_t>(a)) : nullptr;
    if (!step || CScrStepsListCtrl::IsGroupBoundary(*step)) return;
    const std::vector<CScrAnlStep*> steps = m_rScript.GetStepArray();
    if (!step->CanInsert(m_rScript.GetStepCount(), steps.data(), static_cast<uint16_t>(a + 1)))
        return;
    std::unique_ptr<CScrAnlStep> copy = step->Clone();
    copy->AddRecTables(m_rScript.GetRecTables());
    // The clone goes in at a and pushes the original to a + 1, where the selection follows it. As
    // the two are alike, the script reads as if the copy stood after the original, the place
    // CanInsert was asked about.
    m_rScript.InsertStep(std::move(copy), static_cast<uint16_t>(a));
    RefreshRows(static_cast<uint16_t>(a), m_rScript.GetStepCount(), a + 1);
    Changed();
}

// Swaps two neighbouring steps. The range check also catches no selection, the end row and moves
// beyond either end, so the callers need not test for them.
bool CScrAnlScriptSubedit::Move(int from, int to) {
    const int count = m_rScript.GetStepCount();
    if (!m_fEditable || from < 0 || to < 0 || from >= count || to >= count) return false;
    const CScrAnlStep& moving = *m_rScript.GetStep(static_cast<uint16_t>(from));
    const CScrAnlStep& neighbour = *m_rScript.GetStep(static_cast<uint16_t>(to));
    // A group boundary passes ordinary steps, never another boundary: groups stay nested.
    if (CScrStepsListCtrl::IsGroupBoundary(moving) && CScrStepsListCtrl::IsGroupBoundary(neighbour))
        return false;
    m_rScript.SwapSteps(static_cast<uint16_t>(from), static_cast<uint16_t>(to));
    // Two rows are enough. When a start step passes an ordinary one, that step's level changes,
    // but the number of open groups before any later row stays the same.
    RefreshRows(static_cast<uint16_t>(std::min(from, to)),
                static_cast<uint16_t>(std::max(from, to)), to);
    Changed();
    return true;
}

void CScrAnlScriptSubedit::OnMoveUp() {
    const int a = GetSelected();
    Move(a, a - 1);
}

void CScrAnlScriptSubedit::OnMoveDown() {
    const int a = GetSelected();
    Move(a, a + 1);
}

void CScrAnlScriptSubedit::OnClear() {
    if (!m_fEditable) return;
    CLogMessage question;
    question.AskYesNoId(kMsgClear, m_view ? m_view->GetWnd() : nullptr);
    if (!question.IsYes()) return;
    m_rScript.Clear();
    // The script is empty now, so the refill leaves just the end row, which is then selected.
    m_List.Fill();
    Select(0);
    Changed();
}

void CScrAnlScriptSubedit::OnImport() {
    if (!m_fEditable) return;
    const int selected = GetSelected();
    const uint16_t count = m_rScript.GetStepCount();
    const uint16_t at =
        selected >= 0 && selected <= count ? static_cast<uint16_t>(selected) : count;
    // Counts the groups still open at the insert position. With a start in row 0 and its stop in
    // row 3, position 2 gives 1 and is refused, while 0 and 4 give 0 and are allowed.
    int open = 0;
    for (uint16_t i = 0; i < at; ++i) {
        const CScrAnlStep& s = *m_rScript.GetStep(i);
        if (ScrOpensGroup(s)) ++open;
        if (ScrClosesGroup(s)) --open;
    }
    if (open != 0) {
        CLogMessage().ShowWarningId(kMsgImportInGroup, m_view ? m_view->GetWnd() : nullptr);
        return;
    }
    const ImportSource& source = ScrImportSource();
    CScrAnlScript file(m_uiKind);
    // False from the source means there is nothing to import, and the script stays as it is.
    if (!source || !source(m_uiKind, file)) return;
    // All steps are checked before the first is inserted, so a conflict in a late step cannot
    // leave half an import behind.
    for (uint16_t i = 0; i < file.GetStepCount(); ++i) {
        const CScrAnlStep& s = *file.GetStep(i);
        if (!s.CheckRecTables(m_rScript.GetRecTables())) {
            CLogMessage().ShowWarning(CStr(LoadFormat(kMsgImportTable) % s.GetRecTableName()),
                                      m_view ? m_view->GetWnd() : nullptr);
            return;
        }
    }
    uint16_t position = at;
    for (uint16_t i = 0; i < file.GetStepCount(); ++i) {
        // Clones are inserted because file is a local script and its own steps go with it when
        // this method returns.
        std::unique_ptr<CScrAnlStep> copy = file.GetStep(i)->Clone();
        copy->AddRecTables(m_rScript.GetRecTables());
        // Counting up keeps the file's order: three steps imported at 2 land at 2, 3 and 4. The
        // selection then goes to the first of them.
        m_rScript.InsertStep(std::move(copy), position++);
    }
    RefreshRows(at, m_rScript.GetStepCount(), at);
    Changed();
}
