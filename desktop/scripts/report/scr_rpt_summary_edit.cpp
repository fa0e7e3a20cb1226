/*
 * Runs the modal dialog that edits a summary report in place. CScrRptSummary::Edit takes a
 * snapshot, the commands then change the report's own vectors of variables and sub-reports at
 * once, and the snapshot is restored unless the dialog ends with OK. Both lists share one set of
 * handlers, told apart by an index k that is also added to the control ids. After a change the
 * handlers refill the lists from the vectors, so a row number equals a vector index, with one
 * blank row past the last element. OnApply checks names and formulas before the dialog may close.
 */
#include "desktop/scripts/report/scr_rpt_summary_edit.h"

#include <map>
#include <utility>

#include "desktop/core/log.h"
#include "desktop/scripts/report/scr_rpt_summary.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/edit_field.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/windows.h"

namespace {

// Keys compare code unit by code unit: case matters and nothing is trimmed.
struct SSummaryKeyLess {
    bool operator()(const CStr& a, const CStr& b) const { return a.Text() < b.Text(); }
};

}  // namespace

void RegisterScrRptSummaryTemplate() {
    // Edit calls this each time it opens the dialog, so the flag keeps the template from being
    // registered again.
    static bool done = false;
    if (done) return;
    done = true;
    std::vector<SDlgItem> items;
    int row = 0;
    // row is captured by reference, so each ++row below moves the controls added after it to the
    // next grid line.
    const auto add = [&items, &row](unsigned id, ECtlKind kind, const char* text, int col,
                                    int span) {
        items.push_back({static_cast<int>(id), kind, 0, text, row, col, span});
    };
    add(0, ECtlKind::Static, "Title", 0, 1);
    add(kCtlScrSummaryTitle, ECtlKind::Edit, "", 1, 6);
    ++row;
    for (unsigned k = 0; k < 2; ++k) {
        add(0, ECtlKind::Static, k == 0 ? "Variables" : "Sub-reports", 0, 7);
        ++row;
        // The list index is part of the id: k = 1 gives 2275 for the sub-report list and 2277 for
        // its New button. OnInitDialog computes the same ids, so both places must change together.
        add(kCtlScrSummaryVariables + k, ECtlKind::List, "", 0, 7);
        ++row;
        add(kCtlScrSummaryNew + k, ECtlKind::Button, "New", 0, 1);
        add(kCtlScrSummaryEdit + k, ECtlKind::Button, "Edit", 1, 1);
        add(kCtlScrSummaryCopy + k, ECtlKind::Button, "Copy", 2, 1);
        add(kCtlScrSummaryDelete + k, ECtlKind::Button, "Delete", 3, 1);
        add(kCtlScrSummaryDeleteAll + k, ECtlKind::Button, "Delete all", 4, 1);
        add(kCtlScrSummaryMoveUp + k, ECtlKind::Button, "Move up", 5, 1);
        add(kCtlScrSummaryMoveDown + k, ECtlKind::Button, "Move down", 6, 1);
        ++row;
    }
    add(IDOK, ECtlKind::DefButton, "OK", 0, 1);
    add(IDCANCEL, ECtlKind::Button, "Cancel", 1, 1);
    RegisterDialogTemplate({kScrRptSummaryTemplate, 0, "Summary report", items});
}

// The index is ignored because MoveUp and MoveDown read the list's current selection and check the
// limits themselves.
void CScrSummaryListBox::MoveEntry(int key, int index) {
    (void)index;
    if (key == Qt::Key_Up)
        m_dialog.MoveUp(m_list);
    else if (key == Qt::Key_Down)
        m_dialog.MoveDown(m_list);
}

// m_title is a working copy that reaches the summary only in OnApply, whereas the lists work on
// the summary directly. The summary is held by reference and must outlive the dialog.
CScrRptSummaryEdit::CScrRptSummaryEdit(QWidget* parent, CScrRptSummary& summary, uint32_t kind,
                                       CScrRecTableList* tables)
    : CMessageFormDlg(parent, kScrRptSummaryTemplate),
      m_kind(kind),
      m_summary(summary),
      m_tables(tables),
      m_title(summary.GetTitle().ToQString()) {}

bool CScrRptSummaryEdit::OnInitDialog() {
    AddField(new CMMTextEditField(kCtlScrSummaryTitle, &m_title, 0));
    for (int k = 0; k < 2; ++k) {
        const auto id = [k](unsigned base) { return base + static_cast<unsigned>(k); };
        m_lists[k] = new CScrSummaryListBox(id(kCtlScrSummaryVariables), *this, k);
        AddField(m_lists[k]);
        const auto button = [this, &id](unsigned base, void (CScrRptSummaryEdit::*command)(int),
                                        int list) {
            auto* field = new CMMButtonField(id(base));
            AddField(field);
            // command and list are captured by value because the handler runs after this loop pass
            // has ended, when references to its locals would dangle.
            field->Subscribe(kEvClicked, static_cast<const void*>(this),
                             [this, command, list](zEvent*) {
                                 (this->*command)(list);
                                 return 1;
                             });
            return field;
        };
        button(kCtlScrSummaryNew, &CScrRptSummaryEdit::New, k);
        // Only buttons that depend on the selection are remembered for UpdateButtons; New and
        // Delete all are not, so their state is left alone.
        m_buttons[k].edit = button(kCtlScrSummaryEdit, &CScrRptSummaryEdit::EditElement, k);
        m_buttons[k].copy = button(kCtlScrSummaryCopy, &CScrRptSummaryEdit::Copy, k);
        m_buttons[k].remove = button(kCtlScrSummaryDelete, &CScrRptSummaryEdit::Delete, k);
        button(kCtlScrSummaryDeleteAll, &CScrRptSummaryEdit::DeleteAll, k);
        m_buttons[k].up = button(kCtlScrSummaryMoveUp, &CScrRptSummaryEdit::MoveUp, k);
        m_buttons[k].down = button(kCtlScrSummaryMoveDown, &CScrRptSummaryEdit::MoveDown, k);
        m_lists[k]->Subscribe(kEvDblClick, static_cast<const void*>(this), [this, k](zEvent*) {
            EditElement(k);
            return 1;
        });
        m_lists[k]->Subscribe(kEvSelChanged, static_cast<const void*>(this), [this](zEvent*) {
            UpdateButtons();
            return 1;
        });
    }
    FillLists();
    return CMessageFormDlg::OnInitDialog();
}

// Selects the first row once the base class has attached the fields, then sets the buttons to
// match. In an empty list row 0 is the blank row, so Edit, Copy and Delete start disabled.
bool CScrRptSummaryEdit::AttachFields() {
    const bool attached = CMessageFormDlg::AttachFields();
    for (auto* list : m_lists)
        if (list) list->SetCurSel(0);
    UpdateButtons();
    return attached;
}

int CScrRptSummaryEdit::Count(int k) const {
    return static_cast<int>(k == 0 ? m_summary.GetVariables().size()
                                   : m_summary.GetSubReports().size());
}

// A list not yet created reports -1, which the commands treat like the blank row: no element is
// selected.
int CScrRptSummaryEdit::Selection(int k) {
    return m_lists[k] ? m_lists[k]->GetCurSel() : -1;
}

void CScrRptSummaryEdit::FillLists() {
    for (auto* list : m_lists)
        if (list) list->ResetContent();
    if (m_lists[0]) {
        for (const auto& v : m_summary.GetVariables())
            m_lists[0]->AddString(v->GetName().ToQString());
        // The blank row has the index Count(k). With three variables it is row 3, and New appends
        // when it is selected.
        m_lists[0]->AddString(QString());
    }
    if (m_lists[1]) {
        for (const auto& s : m_summary.GetSubReports())
            m_lists[1]->AddString(s->GetName().ToQString());
        m_lists[1]->AddString(QString());
    }
}

// FillLists rebuilds both lists, so the row of the other list is read first and put back
// afterwards, with -1 turned into row 0. select may equal Count(k), which is the blank row.
void CScrRptSummaryEdit::Refill(int k, int select) {
    const int keep = Selection(1 - k);
    FillLists();
    if (m_lists[1 - k]) m_lists[1 - k]->SetCurSel(keep < 0 ? 0 : keep);
    if (m_lists[k]) m_lists[k]->SetCurSel(select);
    UpdateButtons();
}

// Exchanges the owning pointers, so the elements themselves stay at their addresses. Both indexes
// must be valid; MoveUp and MoveDown check them first.
void CScrRptSummaryEdit::SwapElements(int k, int a, int b) {
    if (k == 0)
        std::swap(m_summary.GetVariables()[static_cast<size_t>(a)],
                  m_summary.GetVariables()[static_cast<size_t>(b)]);
    else
        std::swap(m_summary.GetSubReports()[static_cast<size_t>(a)],
                  m_summary.GetSubReports()[static_cast<size_t>(b)]);
}

void CScrRptSummaryEdit::New(int k) {
    const int count = Count(k);
    const int s = Selection(k);
    // Inserts before the selected element, otherwise at the end: with three elements, row 1 gives
    // 1, while row 3 or -1 gives 3.
    const int at = s >= 0 && s < count ? s : count;
    QWidget* parent = GetWnd();
    if (k == 0) {
        // The element is edited before it joins the list, so on Cancel the vector is untouched and
        // the unique_ptr frees the element.
        auto v = std::make_unique<CScrRptSummaryVar>(m_kind, &m_summary, m_tables);
        if (!v->Edit(parent, m_tables)) return;
        auto& list = m_summary.GetVariables();
        list.insert(list.begin() + at, std::move(v));
    } else {
        auto r = std::make_unique<CScrSummarySubRpt>(m_kind, &m_summary, m_tables);
        if (!r->Edit(parent, nullptr, 0)) return;
        auto& list = m_summary.GetSubReports();
        list.insert(list.begin() + at, std::move(r));
    }
    Refill(k, at);
}

void CScrRptSummaryEdit::EditElement(int k) {
    const int s = Selection(k);
    // A double click can land on the blank row without passing the disabled Edit button, so the
    // range is checked here too.
    if (s < 0 || s >= Count(k)) return;
    const auto i = static_cast<size_t>(s);
    const bool ok = k == 0 ? m_summary.GetVariables()[i]->Edit(GetWnd(), m_tables)
                           : m_summary.GetSubReports()[i]->Edit(GetWnd(), nullptr, 0);
    if (ok) Refill(k, s);
}

void CScrRptSummaryEdit::Copy(int k) {
    const int s = Selection(k);
    if (s < 0 || s >= Count(k)) return;
    const auto i = static_cast<size_t>(s);
    if (k == 0) {
        auto& list = m_summary.GetVariables();
        // The clone is finished before insert shifts the elements, so list[i] is still the source.
        // A copy of row 1 lands in row 2 and becomes the selection.
        list.insert(list.begin() + s + 1, list[i]->Clone());
    } else {
        auto& list = m_summary.GetSubReports();
        list.insert(list.begin() + s + 1, list[i]->Clone());
    }
    Refill(k, s + 1);
}

void CScrRptSummaryEdit::Delete(int k) {
    const int s = Selection(k);
    if (s < 0 || s >= Count(k)) return;
    if (k == 0)
        m_summary.GetVariables().erase(m_summary.GetVariables().begin() + s);
    else
        m_summary.GetSubReports().erase(m_summary.GetSubReports().begin() + s);
    // Keeping the row number selects the element that moved up. After the last of three is
    // deleted, row 2 is the blank row, and a further Delete does nothing.
    Refill(k, s);
}

void CScrRptSummaryEdit::DeleteAll(int k) {
    CLogMessage question;
    question.AskYesNoId(kMsgDeleteAll, GetWnd());
    if (!question.IsYes()) return;
    if (Count(k) == 0) return;
    if (k == 0)
        m_summary.GetVariables().clear();
    else
        m_summary.GetSubReports().clear();
    Refill(k, 0);
}

void CScrRptSummaryEdit::MoveUp(int k) {
    const int count = Count(k);
    const int s = Selection(k);
    // Ctrl+Up arrives here without regard to the button's state, so the limits are tested again.
    // The blank row has s equal to count and cannot be moved.
    if (count < 2 || s <= 0 || s >= count) return;
    SwapElements(k, s - 1, s);
    Refill(k, s - 1);
}

void CScrRptSummaryEdit::MoveDown(int k) {
    const int count = Count(k);
    const int s = Selection(k);
    // With three elements row 1 may move to row 2, but row 2 may not move on, since index 3 lies
    // past the end of the vector.
    if (count < 2 || s < 0 || s >= count - 1) return;
    SwapElements(k, s, s + 1);
    Refill(k, s + 1);
}

void CScrRptSummaryEdit::UpdateButtons() {
    for (int k = 0; k < 2; ++k) {
        const int count = Count(k);
        const int s = Selection(k);
        const bool element = s >= 0 && s < count;
        SButtons& b = m_buttons[k];
        // OnInitDialog creates the five buttons of a list together, so a null edit means that none
        // of them can be used yet.
        if (!b.edit) continue;
        b.up->Enable(count >= 2 && s > 0 && s < count);
        b.down->Enable(count >= 2 && s >= 0 && s < count - 1);
        b.edit->Enable(element);
        b.remove->Enable(element);
        b.copy->Enable(element);
    }
}

// The multimap brings equal keys together and keeps list order within a key. Variables A, B and C
// with the labels x, y and x give A and C for kind 1. An empty label is a key like any other, so
// two of them count as duplicates.
void CScrRptSummaryEdit::FindDuplicates(int kind, CStr& out, const CScrRptSummary& summary) {
    std::multimap<CStr, CStr, SSummaryKeyLess> keys;
    if (kind == 0 || kind == 1) {
        for (const auto& v : summary.GetVariables())
            keys.emplace(kind == 0 ? v->GetName() : v->GetLabel(), v->GetName());
    } else {
        for (const auto& s : summary.GetSubReports())
            keys.emplace(kind == 2 ? s->GetName() : s->m_resultLabel, s->GetName());
    }
    // out may already hold text from the caller, so its growth, not its being non-empty, decides
    // on the closing line break.
    const size_t before = static_cast<size_t>(out.GetLength());
    for (const auto& [key, name] : keys) {
        if (keys.count(key) < 2) continue;
        out += name;
        out += CStr(u"\r\n");
    }
    if (static_cast<size_t>(out.GetLength()) != before) out += CStr(u"\r\n");
}

bool CScrRptSummaryEdit::OnApply() {
    if (!CMessageFormDlg::OnApply()) return false;
    // The title stays in the summary even if the checks below refuse OK; a later Cancel takes it
    // back through the snapshot.
    m_summary.SetTitle(CStr::FromQString(m_title));
    std::array<CStr, 4> duplicates;
    for (int kind = 0; kind < 4; ++kind) {
        CStr found;
        FindDuplicates(kind, found, m_summary);
        if (found.IsEmpty()) continue;
        duplicates[kind] = CStr::CStrFromResource(kMsgFirstDuplicateHeading + kind);
        duplicates[kind] += CStr(u"\r\n");
        duplicates[kind] += found;
    }
    CStr formulaErrors;
    // The context points at the live variable list, so formulas are checked against the variables
    // as they now stand in the dialog.
    CSymExpressionContextScrFormula context(m_kind, &m_summary.GetVariables(), m_tables, nullptr);
    for (const auto& s : m_summary.GetSubReports())
        if (s) s->CheckFormula(context, formulaErrors);
    if (!duplicates[0].IsEmpty() || !formulaErrors.IsEmpty()) {
        CStr text;
        if (!duplicates[0].IsEmpty()) {
            text = CStr::CStrFromResource(kMsgBlockingHeading);
            text += duplicates[0];
        }
        if (!formulaErrors.IsEmpty()) {
            text += CStr::CStrFromResource(kMsgFormulaErrors);
            text += formulaErrors;
        }
        // Beside the summary dialog, which stays open; it frees itself when closed.
        auto* errors =
            new CMMPostErrorDlg(CMdiMainWindow::Instance(), text.ToQString(), true, false);
        // If the window could not be created, it will never close and free itself, so it is
        // deleted here.
        if (!errors->CreateModeless(CMdiMainWindow::Instance())) delete errors;
        return false;
    }
    CStr warnings;
    // Starts at 1 because duplicate variable names, kind 0, have already led to a return above.
    for (int kind = 1; kind < 4; ++kind) warnings += duplicates[kind];
    if (!warnings.IsEmpty()) {
        warnings += CStr(u"\r\n");
        warnings += CStr::CStrFromResource(kMsgDuplicatesWarning);
        CMMPostErrorDlg notice(GetWnd(), warnings.ToQString(), false, false);
        notice.RunModal();
    }
    return true;
}

// The snapshot must be pushed before the dialog can change anything, and it is popped on both
// outcomes so that each push has its pop.
bool CScrRptSummary::Edit(QWidget* parent, CScrRecTableList* tables) {
    RegisterScrRptSummaryTemplate();
    PushSnapshot();
    bool ok = false;
    {
        // The inner block destroys the dialog before RestoreSnapshot replaces the contents it
        // refers to.
        CScrRptSummaryEdit dialog(parent, *this, m_kind, tables);
        ok = dialog.RunModal();
    }
    if (!ok && HasSnapshot()) RestoreSnapshot();
    PopSnapshot();
    return ok;
}
