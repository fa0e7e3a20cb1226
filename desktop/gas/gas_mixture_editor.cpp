/*
 * Edits a gas mixture as fixed rows of a component combo and a percentage edit, working on copies
 * until Store writes them through references to the caller's list and percentages. The constructor
 * loads the percentages, and AttachFields then builds the choices and records each row's starting
 * selection. The two change handlers keep the enabled edits, the duplicate marks, the OK button
 * and the sum warning in step. OnApply and CanCancel use IsModified to decide whether Store is
 * needed.
 */
#include "desktop/gas/gas_mixture_editor.h"

#include <QWidget>

#include "desktop/ui/button_fields.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/windows.h"
#include "platform/desktop/wnd.h"

namespace qvx {

namespace {

// AttachFields uses the first two both as a note in the dialog and as a prefix to a component's
// name in the combos; 0 means no prefix there, so neither may be 0.
constexpr int kTextMissing = 3247;
constexpr int kTextDifferent = 3248;
constexpr int kTextDuplicate = 3245;
constexpr int kTextSaveChanges = 3244;
constexpr int kTextFieldError = 1711;

// Names are left out: this is called for entries already matched by IndexOf, to tell whether their
// peak data agree exactly.
bool SamePeaks(const SMassSpecTableEntry& a, const SMassSpecTableEntry& b) {
    return a.masses == b.masses && a.intensities == b.intensities;
}

// Percentages are compared as edit text, so a difference too small to show in the field does not
// count as a change.
QString PercentText(double value) {
    return DGasMixturePercent::Formatter().FormatEditText(value).ToQString();
}

}  // namespace

void RegisterGasMixtureTemplate() {
    SDlgTemplate t;
    t.templateId = static_cast<int>(CGasMixtureEditor::kTemplateId);
    t.caption = "Gas Mixture";
    // Row 2 gets the ids 102, 107 and 112. The three id ranges adjoin, so a sixth row would give
    // its combo id 105, which is already the first percentage's.
    for (int i = 0; i < CGasMixtureEditor::kRows; ++i) {
        t.items.push_back({static_cast<int>(CGasMixtureEditor::kFirstCombo) + i, ECtlKind::Combo, 0,
                           "", i, 0, 2});
        t.items.push_back(
            {static_cast<int>(CGasMixtureEditor::kFirstPercent) + i, ECtlKind::Edit, 0, "", i, 2});
        t.items.push_back(
            {static_cast<int>(CGasMixtureEditor::kFirstUnits) + i, ECtlKind::Static, 0, "%", i, 3});
    }
    t.items.push_back({CGasMixtureEditor::kSumWarning, ECtlKind::Static, 0,
                       "The percentages do not add up to 100.", 5, 0, 4});
    t.items.push_back({CGasMixtureEditor::kMissingMark, ECtlKind::Static, 0, "*", 6, 0});
    t.items.push_back({CGasMixtureEditor::kMissingText, ECtlKind::Static, 0, "", 6, 1, 3});
    t.items.push_back({CGasMixtureEditor::kDifferentMark, ECtlKind::Static, 0, "**", 7, 0});
    t.items.push_back({CGasMixtureEditor::kDifferentText, ECtlKind::Static, 0, "", 7, 1, 3});
    t.items.push_back({IDOK, ECtlKind::DefButton, 0, "OK", 8, 2});
    t.items.push_back({IDCANCEL, ECtlKind::Button, 0, "Cancel", 8, 3});
    RegisterDialogTemplate(t);
}

// The list and the percentages are held by reference and must outlive the dialog. Each edit is
// bound to its element of m_percent, which is why the handlers can read the values there.
CGasMixtureEditor::CGasMixtureEditor(CMMBaseView* parentEditor, QWidget* parentWindow,
                                     CMassSpecList& components, std::vector<double>& percentages)
    : CMessageFormDlg(parentWindow, kTemplateId),
      m_parentEditor(parentEditor),
      m_components(components),
      m_percentages(percentages) {
    for (int i = 0; i < kRows; ++i) {
        const size_t r = static_cast<size_t>(i);
        auto* combo = new CMMComboBoxField(kFirstCombo + static_cast<unsigned>(i));
        combo->Subscribe(kEvSelChanged, this, &CGasMixtureEditor::OnComponentChanged);
        AddField(combo);
        m_combos[r] = combo;
        auto* edit =
            new CMMNumericEditField<double>(kFirstPercent + static_cast<unsigned>(i), &m_percent[r],
                                            0, kFirstUnits + static_cast<unsigned>(i));
        edit->Subscribe(kEvCommitted, this, &CGasMixtureEditor::OnPercentChanged);
        AddField(edit);
        m_edits[r] = edit;
    }
    const double def = DGasMixturePercent::Formatter().GetDefault();
    for (size_t i = 0; i < static_cast<size_t>(kRows); ++i) {
        const double value = i < m_percentages.size() ? m_percentages[i] : def;
        m_storedPercent[i] = value;
        m_percent[i].SetValue(value);
    }
    // Rows past the last component start at the default even if the percentage vector is longer:
    // with two components and five percentages, rows 2 to 4 are reset.
    for (size_t i = static_cast<size_t>(m_components.GetCount()); i < static_cast<size_t>(kRows);
         ++i) {
        m_storedPercent[i] = def;
        m_percent[i].SetValue(def);
    }
}

CGasMixtureEditor::~CGasMixtureEditor() = default;

// Turns a combo selection into its component, in the order AttachFields fills the combos: 0 is
// blank, then come the extra components, then the table. With two extras, selection 2 is extra 1
// and selection 4 is table entry 4 - 1 - 2 = 1.
const SMassSpecTableEntry& CGasMixtureEditor::ComponentOf(int selection) const {
    if (selection <= 0) return SMassSpecTableEntry::Empty();
    const int extra = m_extraComponents.GetCount();
    if (selection - 1 < extra) return m_extraComponents.Find(selection - 1);
    return CMassSpecTable::GetInstance().Find(selection - 1 - extra);
}

bool CGasMixtureEditor::AttachFields() {
    const bool attached = CMessageFormDlg::AttachFields();
    CMassSpecTable& table = CMassSpecTable::GetInstance();

    // The blank text comes first so that selection 0 means no component.
    std::vector<QString> texts{QString()};
    bool missing = false, different = false;
    for (int i = 0; i < m_components.GetCount(); ++i) {
        const SMassSpecTableEntry& component = m_components.Find(i);
        if (component.name.IsEmpty()) continue;
        const int at = table.IndexOf(component);
        int prefix = 0;
        if (at < 0) {
            missing = true;
            prefix = kTextMissing;
        } else if (!SamePeaks(table.Find(at), component)) {
            different = true;
            prefix = kTextDifferent;
        }
        // A record's component that the table lacks, or holds with other peaks, is kept as an
        // extra choice. Its text is added only when the append succeeds, because texts and extras
        // must stay in step for ComponentOf.
        if (prefix && m_extraComponents.IndexOf(component) < 0 &&
            m_extraComponents.Append(component))
            texts.push_back(UiText(prefix) + component.name.ToQString());
    }
    if (QWidget* w = GetWnd()) {
        if (QWidget* c = FindControl(w, kMissingText)) SetWindowText(c, UiText(kTextMissing));
        if (QWidget* c = FindControl(w, kDifferentText)) SetWindowText(c, UiText(kTextDifferent));
        for (unsigned id : {kMissingText, kMissingMark})
            if (QWidget* c = FindControl(w, static_cast<int>(id))) c->setVisible(missing);
        for (unsigned id : {kDifferentMark, kDifferentText})
            if (QWidget* c = FindControl(w, static_cast<int>(id))) c->setVisible(different);
    }
    for (int i = 0; i < table.GetCount(); ++i) texts.push_back(table.Find(i).name.ToQString());

    const int extra = m_extraComponents.GetCount();
    for (int row = 0; row < kRows; ++row) {
        CMMComboBoxField* combo = m_combos[static_cast<size_t>(row)];
        combo->ResetContent();
        for (const QString& text : texts) combo->AddString(text);
        const SMassSpecTableEntry& component = m_components.Find(row);
        int selection = 0;
        // Extras are tried first, since a component with differing peaks is also found in the
        // table and would otherwise be switched to the table's data. With two extras, table entry
        // 3 becomes selection 2 + 3 + 1 = 6.
        const int inExtra = m_extraComponents.IndexOf(component);
        if (!component.name.IsEmpty() && inExtra >= 0 &&
            SamePeaks(m_extraComponents.Find(inExtra), component)) {
            selection = inExtra + 1;
        } else if (!component.name.IsEmpty()) {
            const int inTable = table.IndexOf(component);
            if (inTable >= 0) selection = extra + inTable + 1;
        }
        // This is the baseline against which IsModified compares the row.
        m_selection[static_cast<size_t>(row)] = selection;
        combo->SetCurSel(selection);
    }
    OnComponentChanged();
    OnPercentChanged();
    return attached;
}

// Recomputes the row states from scratch on each call. Blank rows are not compared, so several may
// stay empty.
int CGasMixtureEditor::OnComponentChanged(zEvent*) {
    std::array<int, kRows> marks{};
    m_duplicateWarning = false;
    for (int i = 0; i < kRows; ++i) {
        const int selection = m_combos[static_cast<size_t>(i)]->GetCurSel();
        if (selection > 0) {
            m_edits[static_cast<size_t>(i)]->Enable(true);
            for (int j = i + 1; j < kRows; ++j) {
                if (m_combos[static_cast<size_t>(j)]->GetCurSel() == selection) {
                    m_duplicateWarning = true;
                    marks[static_cast<size_t>(i)] = 1;
                    marks[static_cast<size_t>(j)] = 1;
                }
            }
        } else {
            m_edits[static_cast<size_t>(i)]->Enable(false);
        }
    }
    // OK is refused only when a row newly becomes a duplicate: changing another row later lets
    // the user go on (the warning stays in the status bar).
    if (m_ok && !HasErrorField()) m_ok->Enable(true);
    // If rows 0 and 1 become equal, their marks go from 0 to 1 and OK is disabled. A later change
    // in row 3 finds both marks already 1, so OK stays enabled.
    for (size_t i = 0; i < marks.size(); ++i)
        if (marks[i] == 1 && m_duplicateMark[i] == 0 && m_ok) m_ok->Disable();
    m_duplicateMark = marks;
    SetStatusText(m_duplicateWarning ? UiText(kTextDuplicate) : QString());
    // Enabling or disabling an edit changes which rows count towards the sum.
    OnPercentChanged();
    return 1;
}

// Only enabled edits are added up, so the percentage left in a blank row has no effect. With no
// component chosen the warning stays hidden, although the sum is 0.
int CGasMixtureEditor::OnPercentChanged(zEvent*) {
    double sum = 0;
    bool any = false;
    for (int i = 0; i < kRows; ++i) {
        if (!m_edits[static_cast<size_t>(i)]->IsEnabled()) continue;
        any = true;
        sum += m_percent[static_cast<size_t>(i)].GetValue();
    }
    if (QWidget* w = GetWnd())
        if (QWidget* c = FindControl(w, kSumWarning)) c->setVisible(any && sum != 100.0);
    return 1;
}

bool CGasMixtureEditor::IsModified() {
    for (int i = 0; i < kRows; ++i) {
        const size_t r = static_cast<size_t>(i);
        if (m_combos[r]->GetCurSel() != m_selection[r]) return true;
        if (PercentText(m_percent[r].GetValue()) != PercentText(m_storedPercent[r])) return true;
    }
    return false;
}

// An unchanged dialog skips Store, so the parent editor is not marked modified for nothing.
bool CGasMixtureEditor::OnApply() {
    if (IsModified()) Store();
    return true;
}

// Returns true when the cancel may go ahead. A field error is asked about first, and a Yes there
// leaves without storing anything.
bool CGasMixtureEditor::CanCancel() {
    for (int i = 0; i < FieldCount(); ++i) {
        CMMField* field = FieldAt(i);
        // Errors in disabled edits, those of blank rows, are passed over.
        if (field->IsEnabled() && field->HasError())
            return UiMessages().AskYesNo(kTextFieldError, QString(), GetWnd()) == EUiAnswer::Yes;
    }
    if (!IsModified()) return true;
    switch (UiMessages().AskYesNoCancel(kTextSaveChanges, QString(), GetWnd())) {
        case EUiAnswer::Yes:
            Store();
            return true;
        case EUiAnswer::No:
            return true;
        default:
            return false;
    }
}

// Packs the chosen rows together: component, blank, component gives two entries with their two
// percentages. The percentage goes in at the index of the entry just appended, and a component
// that Append refuses loses its percentage too, so both lists keep the same length and order.
void CGasMixtureEditor::Store() {
    CMassSpecList chosen;
    std::vector<double> p(kRows, 0.0);
    for (int i = 0; i < kRows; ++i) {
        const int selection = m_combos[static_cast<size_t>(i)]->GetCurSel();
        if (selection <= 0) continue;
        const SMassSpecTableEntry component = ComponentOf(selection);
        if (component.name.IsEmpty()) continue;
        if (chosen.Append(component))
            p[static_cast<size_t>(chosen.GetCount() - 1)] =
                m_percent[static_cast<size_t>(i)].GetValue();
    }
    p.resize(static_cast<size_t>(chosen.GetCount()));
    m_components.CopyFrom(chosen);
    m_percentages = p;
    if (m_parentEditor) m_parentEditor->SetModified(true);
}

}  // namespace qvx
