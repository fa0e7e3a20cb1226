/*
 * Runs the dosing page over a list of points held in the caller's record and edited in place. The
 * page's handlers let the analyst fill in a copy of one point in the modal entry dialog, put the
 * result to the NDosePoints rules, write it to the record if they accept it, and then rebuild the
 * list box. The selected line index ties these steps together: it decides which run a new point
 * joins, and an index equal to the number of points means the blank last line. The templates must
 * be registered before a page is built, because the constructor looks up its form to decide which
 * fields to create.
 */
#include "desktop/conditions/dose_opt_editor.h"

#include <QWidget>

#include "desktop/conditions/cond_forms.h"
#include "desktop/conditions/cond_values.h"
#include "desktop/conditions/form_controls.h"
#include "desktop/core/formatted_value.h"
#include "desktop/core/subset_options.h"
#include "desktop/core/units.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/list_fields.h"
#include "desktop/ui/sub_editor.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/windows.h"
#include "platform/desktop/wnd.h"

namespace {

// The two titles are looked up as plain text for the entry dialog; the other three go to the
// message service as warnings or a yes/no question.
constexpr unsigned kTitleAdd = 6782;
constexpr unsigned kTitleEdit = 6781;
constexpr unsigned kMessageOutOfOrder = 6784;
constexpr unsigned kMessageLastPoint = 6785;
constexpr unsigned kQuestionClear = 6786;

// Shared by the unit heading and the list lines, so the amounts listed and the unit above them
// come from the same formatter.
const TFormatter<double>& IncrementFormatter() {
    return DDoseIncrement::Formatter();
}

// Trimming drops any padding, so the text can serve both as a part of a list line and as a key for
// comparison.
QString RelativeText(double p) {
    return DPressureRel::Formatter().FormatDisplayText(p).ToQString().trimmed();
}

// Equality is judged on the displayed text, not on the doubles: two pressures that differ only
// beyond the displayed digits count as the same point. The list rules below use this beside the
// numeric comparison, so the analyst never has to tell apart two neighbours that look alike.
bool SameShown(double a, double b) {
    return RelativeText(a) == RelativeText(b);
}

// Lays out label, edit and unit in columns 0, 1 and 2 of one row. A unit id of 0 leaves the unit
// control out, as for the pressure in the entry dialog.
void AddDoseValueRow(std::vector<SDlgItem>& items, unsigned edit, unsigned label, unsigned unit,
                     const char* caption, int row) {
    items.push_back({static_cast<int>(label), ECtlKind::Static, 0, caption, row, 0});
    items.push_back({static_cast<int>(edit), ECtlKind::Edit, 0, "", row, 1});
    if (unit) items.push_back({static_cast<int>(unit), ECtlKind::Static, 0, "", row, 2});
}

void RegisterPointListTemplate(int templateId, bool lowDose) {
    // The list starts at row 1 and spans three columns and four rows, so it fills rows 1 to 4 and
    // the buttons begin at row 5.
    std::vector<SDlgItem> items = {
        {kCtlDosePressureUnit, ECtlKind::Static, 0, "", 0, 0},
        {kCtlDoseAmountUnit, ECtlKind::Static, 0, "", 0, 1},
        {kCtlDoseList, ECtlKind::List, 0, "", 1, 0, 3, 4},
        {kCtlDoseAdd, ECtlKind::Button, 0, "Add...", 5, 0},
        {kCtlDoseEdit, ECtlKind::Button, 0, "Edit...", 5, 1},
        {kCtlDoseDelete, ECtlKind::Button, 0, "Delete", 5, 2},
        {kCtlDoseClear, ECtlKind::Button, 0, "Clear", 6, 0},
    };
    // The page class tests for the switch control in the form, so leaving these rows out is enough
    // to leave out the low-pressure fields as well.
    if (lowDose) {
        items.push_back({kCtlLowDoseSwitch, ECtlKind::Check, 0, "Low-pressure dose", 7, 0, 3});
        AddDoseValueRow(items, kCtlLowDose, 11647, 11637, "Dose", 8);
        items.push_back({kCtlLowDoseRangeText, ECtlKind::Static, 0, "Range", 9, 0, 3});
        AddDoseValueRow(items, kCtlLowDoseRangeLow, 11642, 11643, "From", 10);
        AddDoseValueRow(items, kCtlLowDoseRangeHigh, 11645, 11646, "To", 11);
    }
    RegisterDialogTemplate({templateId, 0, "Dosing", items});
}

}  // namespace

void RegisterDoseOptTemplates() {
    RegisterPointListTemplate(kDosePageTemplate, false);
    RegisterPointListTemplate(kDoseLowDoseTemplate, true);
    RegisterPointListTemplate(kDoseTableTemplate, true);
    std::vector<SDlgItem> entry;
    AddDoseValueRow(entry, kCtlEntryPressure, 11662, 0, "Pressure", 0);
    // The two choices have consecutive ids, increment first and value second; the dialog's radio
    // field is given them as the first and last button of its group.
    entry.push_back({kCtlEntryIncrementChoice, ECtlKind::Radio, 0, "Dose increment", 1, 0});
    entry.push_back({kCtlEntryIncrement, ECtlKind::Edit, 0, "", 1, 1});
    entry.push_back({kCtlEntryIncrementUnit, ECtlKind::Static, 0, "", 1, 2});
    entry.push_back({kCtlEntryValueChoice, ECtlKind::Radio, 0, "Dose value", 2, 0});
    entry.push_back({kCtlEntryValue, ECtlKind::Edit, 0, "", 2, 1});
    entry.push_back({IDOK, ECtlKind::DefButton, 0, "OK", 3, 0});
    entry.push_back({IDCANCEL, ECtlKind::Button, 0, "Cancel", 3, 1});
    RegisterDialogTemplate({kDoseEntryTemplate, 0, "Dosing point", entry});
}

// ---- the rules of the list ----

namespace NDosePoints {

// Gives 0 for an empty list and at least 1 otherwise, since a single point counts as a rise. The
// peak belongs to the rise: 0.1, 0.3, 0.5, 0.3 gives 3, and the falling run starts at index 3.
uint16_t AscendingCount(const CGasAdsDoseOpt& dose) {
    const auto& e = dose.Entries;
    if (e.empty()) return 0;
    size_t n = 1;
    // A rise too small to show ends the run just as a fall does.
    while (n < e.size() && e[n].RelativePressure > e[n - 1].RelativePressure &&
           !SameShown(e[n].RelativePressure, e[n - 1].RelativePressure))
        ++n;
    return static_cast<uint16_t>(n);
}

// The selection matters because one pressure can fit in both runs. With 0.1, 0.3, 0.5, 0.3 and a
// new point at 0.4, a selection of 1 gives index 2, before the peak, while a selection of 3 gives
// index 3, after it. The index is left untouched when the result is false.
bool FindInsertPosition(const CGasAdsDoseOpt& dose, double p, int selection, int& index) {
    const auto& e = dose.Entries;
    const int count = static_cast<int>(e.size());
    const int ascending = AscendingCount(dose);
    if (selection < ascending) {
        for (int i = 0; i < ascending; ++i) {
            // The equality test comes before the greater-than test, so a point that is larger only
            // in hidden digits is refused rather than taken as the place to insert.
            if (SameShown(e[static_cast<size_t>(i)].RelativePressure, p)) return false;
            if (e[static_cast<size_t>(i)].RelativePressure > p) {
                index = i;
                return true;
            }
        }
        // The new pressure is above the whole rise and becomes the new peak, in front of any
        // falling points.
        index = ascending;
        return true;
    }
    // The scan starts at the peak, not after it, so that the new point is also compared with the
    // peak it may follow. The lower bound of 0 covers an empty list, where the loop does not run
    // and the index becomes 0.
    for (int i = std::max(ascending - 1, 0); i < count; ++i) {
        if (SameShown(e[static_cast<size_t>(i)].RelativePressure, p)) return false;
        if (e[static_cast<size_t>(i)].RelativePressure < p) {
            // A pressure above the peak stops the scan at the peak itself, and the maximum moves
            // the place behind it. With 0.1, 0.3 and the blank line selected, 0.5 stops at index 1
            // but goes in at 2, which extends the rise.
            index = std::max(i, ascending);
            return true;
        }
    }
    // Lower than everything passed, so it goes last. With 0.1, 0.3 and the blank line selected,
    // 0.2 lands here and begins the falling run.
    index = count;
    return true;
}

bool IsSequenceValid(const CGasAdsDoseOpt& dose, int index, double p) {
    const size_t count = dose.Entries.size();
    if (count < 2) return true;
    // Reads the list as if the edit had been made, so the record stays unchanged while the new
    // pressure is tested.
    auto at = [&](size_t i) {
        return static_cast<int>(i) == index ? p : dose.Entries[i].RelativePressure;
    };
    size_t i = 1;
    while (i < count && at(i) > at(i - 1) && !SameShown(at(i), at(i - 1))) ++i;
    // The length of the rise after the edit, compared below with the length before it. In 0.1,
    // 0.3, 0.5, changing the last point to 0.2 still gives a rise and a fall, but the rise shrinks
    // from 3 to 2 and the edit is refused.
    const size_t rising = i;
    while (i < count && at(i) < at(i - 1) && !SameShown(at(i), at(i - 1))) ++i;
    // An edit changes one pressure, never which points are adsorption and which desorption
    // points: the top of the rise stays where it was (a point moves between the runs only by
    // being deleted and added again).
    return i == count && rising == AscendingCount(dose);
}

bool DeletePoint(CGasAdsDoseOpt& dose, int index) {
    auto& e = dose.Entries;
    if (e.size() < 2 || index < 0 || static_cast<size_t>(index) >= e.size()) return false;
    const size_t i = static_cast<size_t>(index);
    const double before = i > 0 ? e[i - 1].RelativePressure : 0.0;
    // Deleting the peak of 0.3, 0.5, 0.3 would bring the two 0.3 points together, so the second
    // goes too and one point is left. The later point is erased first, which keeps index i valid
    // for the erase that follows.
    if (i + 1 < e.size() && SameShown(e[i + 1].RelativePressure, before))
        e.erase(e.begin() + static_cast<std::ptrdiff_t>(i + 1));
    e.erase(e.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
}

// The dose type picks the form of the line: type 0 lists the increment, any other type the dose
// value.
QString ListLine(const CGasAdsDoseOptEntry& e, bool absolute) {
    if (e.DoseType != 0)
        return QString::asprintf("%s\t%-4s\t%7.3f", qPrintable(RelativeText(e.RelativePressure)),
                                 " ", e.DoseValue);
    const QString pressure = absolute ? DPressureAbs::Formatter()
                                            .FormatDisplayText(e.RelativePressure * 1000.0)
                                            .ToQString()
                                            .trimmed()
                                      : RelativeText(e.RelativePressure);
    return pressure + " " +
           IncrementFormatter().FormatDisplayText(e.DoseIncrement).ToQString().trimmed();
}

}  // namespace NDosePoints

// ---- the entry dialog ----

CGasAdsDoseOptEntryDlg::CGasAdsDoseOptEntryDlg(QWidget* parent, CGasAdsDoseOptEntry& entry,
                                               bool absolute, bool firstEntry, const QString& title)
    : CMessageFormDlg(parent, kDoseEntryTemplate),
      m_entry(entry),
      m_before(entry),
      m_absolute(entry.RelativePressure * 1000.0),
      m_isAbsolute(absolute),
      m_first(firstEntry) {
    m_title = title;
}

// The pressure field is bound either to the scaled copy or directly to the entry, depending on the
// absolute flag. All fields are added and linked to the radio choice before the base class
// initialises the dialog.
bool CGasAdsDoseOptEntryDlg::OnInitDialog() {
    if (m_isAbsolute)
        AddField(new CMMNumericEditField<double>(kCtlEntryPressure, &m_absolute, 11662, 0,
                                                 FixedFormat(11, 2), 0.0, 1000000.0,
                                                 &GasPressure_T::Instance()));
    else
        AddField(new CMMNumericEditField<double>(kCtlEntryPressure, &m_entry.RelativePressure,
                                                 11662, 0, FixedFormat(11, 9), 0.0, 1.0));
    auto* type =
        new CMMRadioField(kCtlEntryIncrementChoice, kCtlEntryValueChoice, &m_entry.DoseType);
    AddField(type);
    // A quantity adsorbed: shown and typed in the quantity unit the page lists it in.
    auto* increment =
        new CMMNumericEditField<double>(kCtlEntryIncrement, &m_entry.DoseIncrement,
                                        DDoseIncrement::Formatter(), 11666, kCtlEntryIncrementUnit);
    increment->SetRange(0.0001, 999);
    AddField(increment);
    auto* value = new CMMNumericEditField<double>(kCtlEntryValue, &m_entry.DoseValue, 11670, 0,
                                                  FixedFormat(8, 4), 1, 100);
    AddField(value);
    type->EnableWhenSelected(increment, kCtlEntryIncrementChoice);
    type->EnableWhenSelected(value, kCtlEntryValueChoice);
    // The first point has nothing before it to take a dose value from.
    type->EnableButton(kCtlEntryValueChoice, !m_first);
    return CMessageFormDlg::OnInitDialog();
}

// A field that fails to commit stops the apply at once. The absolute pressure is converted back
// last, because until the fields are committed the scaled copy may still hold the old number; 950
// typed there is stored as 0.95.
bool CGasAdsDoseOptEntryDlg::OnApply() {
    // Typed values count even when their field still holds the focus.
    for (int i = 0; i < FieldCount(); ++i)
        if (FieldAt(i)->IsModified() && !FieldAt(i)->Commit()) return false;
    if (!CMessageFormDlg::OnApply()) return false;
    if (m_isAbsolute) m_entry.RelativePressure = m_absolute / 1000.0;
    return true;
}

// The fields write straight into the caller's entry, so cancelling has to put back the copy taken
// at construction.
bool CGasAdsDoseOptEntryDlg::CanCancel() {
    m_entry = m_before;
    return true;
}

// ---- the page ----

CGasAdsDoseOptEditor::CGasAdsDoseOptEditor(unsigned templateId, CContainer* container,
                                           CGasAdsDoseOpt& record, const CSubsetOptions& options,
                                           Hub* hub, const QString& filePath, bool absolute)
    : CMMIEditor(templateId, container, &record, hub, filePath),
      m_dose(record),
      m_absolute(absolute) {
    PushSnapshot();
    const SDlgTemplate* form = FindDialogTemplate(static_cast<int>(templateId));
    auto has = [form](unsigned id) { return FormHasControl(form, id); };
    if (has(kCtlDoseList)) {
        m_add = new CMMButtonField(kCtlDoseAdd);
        m_edit = new CMMButtonField(kCtlDoseEdit);
        m_clear = new CMMButtonField(kCtlDoseClear);
        m_delete = new CMMButtonField(kCtlDoseDelete);
        m_list = new CMMListBoxField(kCtlDoseList);
        for (CMMField* f :
             std::initializer_list<CMMField*>{m_add, m_edit, m_clear, m_delete, m_list})
            AddField(f);
        m_add->Subscribe(kEvClicked, this, &CGasAdsDoseOptEditor::OnAdd);
        m_edit->Subscribe(kEvClicked, this, &CGasAdsDoseOptEditor::OnEdit);
        m_clear->Subscribe(kEvClicked, this, &CGasAdsDoseOptEditor::OnClear);
        m_delete->Subscribe(kEvClicked, this, &CGasAdsDoseOptEditor::OnDelete);
        m_list->Subscribe(kEvSelChanged, this, &CGasAdsDoseOptEditor::OnListSelect);
        m_list->Subscribe(kEvDblClick, this, &CGasAdsDoseOptEditor::OnListActivate);
    }
    if (has(kCtlLowDoseSwitch)) {
        auto* on =
            new CMMCheckField(kCtlLowDoseSwitch, reinterpret_cast<int16_t*>(&m_dose.LowDoseSwitch));
        AddField(on);
        RegisterLockField(on, 5);
        auto* dose = new CMMNumericEditField<double>(kCtlLowDose, &m_dose.LowDose,
                                                     DLowPressDose::Formatter(), 11647, 11637);
        auto* text = new CMMStaticField(kCtlLowDoseRangeText);
        auto* low = new CMMNumericEditField<double>(kCtlLowDoseRangeLow, &m_dose.RangeLow, 11642,
                                                    11643, FixedFormat(6, 2), 0, 999);
        auto* high = new CMMNumericEditField<double>(kCtlLowDoseRangeHigh, &m_dose.RangeHigh, 11645,
                                                     11646, FixedFormat(6, 2), 0, 999);
        for (CMMField* f : std::initializer_list<CMMField*>{dose, text, low, high}) {
            AddField(f);
            RegisterLockField(f, 5);
            on->EnableWhenChecked(f);
        }
        new CMMMinMaxSubEditor(this, low, high, 0.0);
    }
    FinishConstruction();
    // A sample that is analysed, running or taken over keeps its points: the list stays locked
    // (a running analysis only when the family does not let its values be changed).
    if (Hub* h = HubMember()->GetHub(); h && !Key().IsEmpty()) {
        // Reached only with a hub and a key; a page without either stays unlocked.
        CodeRequest r(0, 4);
        h->Request(HubMember(), Key(), r);
        if (r.m_value == 1 || (r.m_value == 2 && !options.IsEnabled(kOptLockMask5))) {
            // The flag is needed beside the field lock: the list and its buttons are not
            // registered as lock fields, so UpdateButtons and the handlers consult it themselves.
            m_locked = true;
            LockFields(5, true);
        }
    }
    OnUnitsChanged();
}

CGasAdsDoseOptEditor::~CGasAdsDoseOptEditor() {
    DestroyParts();
}

void CGasAdsDoseOptEditor::SetAbsolutePressure(bool on) {
    m_absolute = on;
    OnUnitsChanged();
}

// Also finishes construction. It runs after the lock state is known, so the first filling of the
// list already disables the buttons of a locked page.
void CGasAdsDoseOptEditor::OnUnitsChanged() {
    if (QWidget* wnd = GetWnd()) {
        const QString pressureUnit = m_absolute
                                         ? DPressureAbs::Formatter().GetUnitsText().ToQString()
                                         : DPressureRel::Formatter().GetUnitsText().ToQString();
        if (QWidget* w = FindControl(wnd, kCtlDosePressureUnit))
            SetWindowText(w, QString("(%1)").arg(pressureUnit));
        if (QWidget* w = FindControl(wnd, kCtlDoseAmountUnit))
            SetWindowText(w, QString("(%1)").arg(IncrementFormatter().GetUnitsText().ToQString()));
    }
    if (!m_list) return;
    // The page shows at least one point; opening an empty group gives it the default one.
    if (m_dose.Entries.empty()) m_dose.Entries.emplace_back();
    FillList();
}

// Rebuilds the whole list box from the record. Three points give four lines, so the selection may
// run from 0 to 3.
void CGasAdsDoseOptEditor::FillList() {
    m_list->ResetContent();
    for (const CGasAdsDoseOptEntry& e : m_dose.Entries)
        m_list->AddString(NDosePoints::ListLine(e, m_absolute));
    // The blank last line is the place of a new point.
    m_list->AddString(" ");
    // The point count is itself a legal selection, the blank line; the clamp catches an index left
    // over from a longer list.
    m_selection = std::clamp(m_selection, 0, static_cast<int>(m_dose.Entries.size()));
    m_list->SetCurSel(m_selection);
    UpdateButtons();
}

// Called after each refill and each selection change, since the buttons depend on both the point
// count and the selected line.
void CGasAdsDoseOptEditor::UpdateButtons() {
    if (!m_list) return;
    const int count = static_cast<int>(m_dose.Entries.size());
    if (m_locked) {
        for (CMMField* f :
             std::initializer_list<CMMField*>{m_add, m_edit, m_clear, m_delete, m_list})
            f->Enable(false);
        return;
    }
    m_add->Enable(count < CGasAdsDoseOpt::kMaxEntries);
    m_edit->Enable(m_selection < count);
    // Delete stays enabled for a single point; OnDelete then explains by a warning that the last
    // one cannot go.
    m_delete->Enable(m_selection < count);
    m_clear->Enable(count > 0);
}

int CGasAdsDoseOptEditor::OnAdd(zEvent*) {
    // Repeats the button's conditions because a double click on the blank line gets here without
    // the button.
    if (m_locked || m_dose.Entries.size() >= CGasAdsDoseOpt::kMaxEntries) return 0;
    CGasAdsDoseOptEntry entry;
    CGasAdsDoseOptEntryDlg dlg(GetWnd(), entry, m_absolute, false, UiText(kTitleAdd));
    if (dlg.RunModal()) {
        int index = 0;
        // A point that shows the same pressure as one the new point would sit beside is dropped.
        if (NDosePoints::FindInsertPosition(m_dose, entry.RelativePressure, m_selection, index)) {
            m_dose.Entries.insert(m_dose.Entries.begin() + index, entry);
            // Selects the line after the new point. When points are entered in order from the
            // blank line, this is the blank line again, so the next one can be added straight
            // away.
            m_selection = index + 1;
            SetModified(true);
        }
    }
    FillList();
    return 0;
}

int CGasAdsDoseOptEditor::OnEdit(zEvent*) {
    const int count = static_cast<int>(m_dose.Entries.size());
    if (m_locked || m_selection >= count) return 0;
    // The dialog works on a copy, so a cancelled or refused edit leaves the record as it was.
    const CGasAdsDoseOptEntry before = m_dose.Entries[static_cast<size_t>(m_selection)];
    CGasAdsDoseOptEntry entry = before;
    CGasAdsDoseOptEntryDlg dlg(GetWnd(), entry, m_absolute, m_selection == 0, UiText(kTitleEdit));
    const bool ok = dlg.RunModal();
    if (ok && NDosePoints::IsSequenceValid(m_dose, m_selection, entry.RelativePressure)) {
        m_dose.Entries[static_cast<size_t>(m_selection)] = entry;
        SetModified(true);
    } else if (ok) {
        UiMessages().ShowWarning(kMessageOutOfOrder, QString(), GetWnd());
    }
    FillList();
    return 0;
}

int CGasAdsDoseOptEditor::OnDelete(zEvent*) {
    const int count = static_cast<int>(m_dose.Entries.size());
    if (m_locked || m_selection >= count) return 0;
    if (count == 1) {
        UiMessages().ShowWarning(kMessageLastPoint, QString(), GetWnd());
        return 0;
    }
    NDosePoints::DeletePoint(m_dose, m_selection);
    // After the last point is deleted the old index would mean the blank line; the minimum moves
    // it to the new last point.
    m_selection = std::min(m_selection, static_cast<int>(m_dose.Entries.size()) - 1);
    SetModified(true);
    FillList();
    return 0;
}

int CGasAdsDoseOptEditor::OnClear(zEvent*) {
    if (m_locked) return 0;
    if (UiMessages().AskYesNo(kQuestionClear, QString(), GetWnd()) != EUiAnswer::Yes) return 0;
    // Clearing leaves one default point rather than none, in keeping with the page's rule of
    // showing at least one. Selection 1 is then the blank line below it.
    m_dose.Entries.assign(1, CGasAdsDoseOptEntry());
    m_selection = 1;
    SetModified(true);
    FillList();
    return 0;
}

int CGasAdsDoseOptEditor::OnListSelect(zEvent*) {
    // A negative index means no line is selected; the previous selection is kept then.
    if (m_list && m_list->GetCurSel() >= 0) m_selection = m_list->GetCurSel();
    UpdateButtons();
    return 0;
}

int CGasAdsDoseOptEditor::OnListActivate(zEvent* e) {
    // Takes over the line under the double click first, because the choice between editing and
    // adding depends on it.
    OnListSelect(e);
    if (m_selection < static_cast<int>(m_dose.Entries.size()))
        OnEdit(e);
    else
        OnAdd(e);
    return 0;
}
