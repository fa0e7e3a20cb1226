/*
 * Edits the one- and two-dimensional statistics of a script report, along with the limits of each
 * statistic. An editor takes a snapshot of its item, adds a head, a sub-editor for signals and
 * units, and one row per statistic whose button opens the limits dialog. The sub-editors work
 * directly on the item's choice data and refill the unit lists when the signal changes. OnApply
 * writes the texts back, then Edit stores the chosen signals or, on Cancel, restores the snapshot
 * before the editor's destructor pops it.
 */
#include "desktop/scripts/report/scr_rpt_stat_dlgs.h"

#include <functional>

#include "desktop/scripts/report/scr_rpt_item_dlgs.h"
#include "desktop/scripts/scr_anl_script.h"
#include "desktop/scripts/scr_library.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/list_fields.h"
#include "platform/desktop/dialog_template.h"

namespace {

constexpr unsigned kStatDlgMinutes = 1452;
constexpr unsigned kStatDlgRecordedTime = 2156;
constexpr unsigned kStatDlgElapsedTime = 2157;
// With its sign, the lowest value -999999.999999999 takes exactly 17 characters, which fits the
// format of 17 wide with 9 decimals used for these fields.
constexpr double kStatDlgLimitRange = 999999.999999999;
// Base ids of consecutive strings: statistic n has its label at 2111 + n for n below 6, and
// two-dimensional value n at 2123 + n.
constexpr unsigned kStatDlgFirstLabel = 2111;
constexpr unsigned kStatDlgSpreadLabel = 2117;
constexpr unsigned kStatDlgFirstValue = 2123;

QString StatDlgText(unsigned id) {
    return CStr::CStrFromResource(id).ToQString();
}

int16_t* StatDlgFlag(uint16_t& flag) {
    // Same address, other signedness: a check field changes the flag inside the statistic or
    // choice it is given.
    return reinterpret_cast<int16_t*>(&flag);
}

// The unit names of a signal: its unit list, or its base unit alone.
std::vector<QString> StatUnitNames(uint32_t kind, uint16_t signal) {
    // The result holds at least one name, blank if the signal is unknown to the library, so a unit
    // combo is not left empty. The index of a name is the unit value that gets stored.
    const SScrLibrary& library = GetScriptLibrary(kind);
    std::vector<QString> names;
    if (signal < library.signalUnits.size() && !library.signalUnits[signal].units.empty()) {
        for (uint16_t code : library.signalUnits[signal].units) names.push_back(StatDlgText(code));
    } else {
        names.push_back(signal < library.signalDescs.size()
                            ? StatDlgText(library.signalDescs[signal].unitCode)
                            : QString());
    }
    return names;
}

// Entry values are the indexes into names. While the combo is not attached nothing is selected
// here, so the constructors can fill it without touching the stored unit; once attached, the first
// unit is selected.
void StatDlgRefillUnits(CMMComboBoxField& combo, const std::vector<QString>& names, bool attached) {
    combo.ResetContent();
    for (size_t i = 0; i < names.size(); ++i) combo.AddItem(names[i], static_cast<int>(i), false);
    if (attached) combo.SetCurSel(0);
}

// Head of both statistics templates: table name, name, show-if, then the sub-editor's rows.
void AddStatHead(std::vector<SDlgItem>& items) {
    items.push_back(DlgItem(0, ECtlKind::Static, "Table:", 0, 0));
    // The table name starts out blank and has an id of its own, because ShowStatTableName fills it
    // in after the fields are attached.
    items.push_back(DlgItem(kScrCtlTableName, ECtlKind::Static, "", 0, 1, 2));
    items.push_back(DlgItem(0, ECtlKind::Static, "Name:", 1, 0));
    items.push_back(DlgItem(kScrCtlTitle, ECtlKind::Edit, "", 1, 1, 2));
    items.push_back(DlgItem(kScrCtlShowIf, ECtlKind::Button, "Show if...", 1, 3));
}

// Adds count rows and then the buttons: with firstRow 4 and 7 statistics the rows are 4 to 10 and
// the buttons stand on row 11. hasTexts must give the same answer here as when the fields are
// created, or fields and controls no longer match.
void AddStatRows(std::vector<SDlgItem>& items, int firstRow, unsigned count,
                 bool (*hasTexts)(unsigned)) {
    for (unsigned n = 0; n < count; ++n) {
        const int row = firstRow + static_cast<int>(n);
        items.push_back(
            DlgItem(static_cast<int>(kScrCtlSelected + n), ECtlKind::Check, "", row, 0));
        if (hasTexts(n)) {
            items.push_back(
                DlgItem(static_cast<int>(kScrCtlDecimals + n), ECtlKind::Edit, "", row, 1));
            items.push_back(
                DlgItem(static_cast<int>(kScrCtlLabel + n), ECtlKind::Edit, "", row, 2));
        }
        items.push_back(
            DlgItem(static_cast<int>(kScrCtlLimits + n), ECtlKind::Button, "Limits...", row, 3));
    }
    const int last = firstRow + static_cast<int>(count);
    items.push_back(DlgItem(1, ECtlKind::DefButton, "OK", last, 2));
    items.push_back(DlgItem(2, ECtlKind::Button, "Cancel", last, 3));
}

// A null decimals pointer means the statistic has no text fields, and label is then not looked at.
// The texts can be edited only while the statistic is selected.
void AddStatisticFields(CMMFormDialog& dialog, CScrRpt1DStat::SStatistic& stat, unsigned n,
                        QString* decimals, QString* label, int labelLimit) {
    auto* check = new CMMCheckField(kScrCtlSelected + n, StatDlgFlag(stat.selected));
    dialog.AddField(check);
    if (decimals) {
        // The last argument limits the text, here to a single character; labelLimit is the same
        // setting for the label.
        auto* dec = new CMMTextEditField(kScrCtlDecimals + n, decimals, 1);
        auto* lab = new CMMTextEditField(kScrCtlLabel + n, label, labelLimit);
        dialog.AddField(dec);
        dialog.AddField(lab);
        check->EnableWhenChecked(dec);
        check->EnableWhenChecked(lab);
    }
}

void ApplyStatRules(CMMBaseView& view) {
    // Only check fields carry rules in these dialogs, so other fields are passed over.
    for (int i = 0; i < view.FieldCount(); ++i)
        if (auto* check = dynamic_cast<CMMCheckField*>(view.FieldAt(i))) check->ApplyRules();
}

// The head both statistics dialogs open with: the table's name, the title and the show-if button.
void AddStatEditorHead(CMMBaseView& dialog, QString* title, CScrShowIfBase& item) {
    dialog.AddField(new CMMStaticField(kScrCtlTableName));
    dialog.AddField(new CMMTextEditField(kScrCtlTitle, title, 0));
    // The cast is unchecked, so the view passed in must really be a CMMFormDialog; the button
    // needs its window as the parent of the condition editor.
    dialog.AddField(new CScrShowIfButton(item, static_cast<CMMFormDialog&>(dialog)));
}

// The limits button of statistic n.
void AddStatLimitsButton(CMMBaseView& dialog, unsigned n, std::function<void()> onClick) {
    auto* limits = new CMMButtonField(kScrCtlLimits + n);
    dialog.AddField(limits);
    // The callback is moved into the handler, which then owns it. The dialog is named as the
    // subscriber, so what the callback captures has to live as long as the dialog.
    limits->Subscribe(kEvClicked, &dialog, [onClick = std::move(onClick)](zEvent*) {
        onClick();
        return 0;
    });
}

// Once the fields are attached: the recording table's name, and the rules between the fields.
void ShowStatTableName(CMMBaseView& dialog, const CScrRecTable* table) {
    // Without a table the name is cleared. A missing field is tolerated, but the rules below are
    // applied in either case.
    if (CMMField* name = dialog.FindField(kScrCtlTableName))
        name->SetText(table ? table->GetName().ToQString() : QString());
    ApplyStatRules(dialog);
}

void RunLimitsDialog(QWidget* parent, CScrRpt1DStat::SStatistic& stat, int width, int decimals) {
    // The dialog edits the statistic it is given, so its result is not needed here. The snapshot
    // taken by the calling editor covers these changes if that editor is cancelled afterwards.
    CScrStatLimitsDlg dialog(parent, stat, width, decimals);
    dialog.RunModal();
}

}  // namespace

void RegisterScrStatTemplates() {
    {
        std::vector<SDlgItem> items;
        // Each check id is followed by the ids of its number and its message.
        // CScrStatLimitsDlg::OnInitDialog works out the same ids as kScrCtlFailLowUsed + 3 * i, so
        // the four checks must lie 3 apart and in this order.
        const struct {
            unsigned check;
            const char* caption;
        } rows[] = {{kScrCtlFailLowUsed, "Fail below"},
                    {kScrCtlFailHighUsed, "Fail above"},
                    {kScrCtlInvLowUsed, "Investigate below"},
                    {kScrCtlInvHighUsed, "Investigate above"}};
        int row = 0;
        for (const auto& r : rows) {
            items.push_back(DlgItem(static_cast<int>(r.check), ECtlKind::Check, r.caption, row, 0));
            items.push_back(DlgItem(static_cast<int>(r.check) + 1, ECtlKind::Edit, "", row, 1));
            items.push_back(DlgItem(static_cast<int>(r.check) + 2, ECtlKind::Edit, "", row, 2, 2));
            ++row;
        }
        items.push_back(DlgItem(1, ECtlKind::DefButton, "OK", row, 2));
        items.push_back(DlgItem(2, ECtlKind::Button, "Cancel", row, 3));
        RegisterDialogTemplate({static_cast<int>(kScrLimitsDlgTemplate), 0, "Limits", items});
    }
    {
        std::vector<SDlgItem> items;
        AddStatHead(items);
        items.push_back(DlgItem(kScrCtlSignal1D, ECtlKind::Combo, "", 2, 1, 2));
        items.push_back(DlgItem(kScrCtlUnit1D, ECtlKind::Combo, "", 3, 1));
        // Signal, unit and window take rows 2 and 3, so the statistics start at row 4. All of them
        // have text fields in this dialog.
        items.push_back(DlgItem(kScrCtlWindow, ECtlKind::Edit, "", 3, 2));
        AddStatRows(items, 4, CScrRpt1DStat::kStatCount, [](unsigned) { return true; });
        RegisterDialogTemplate(
            {static_cast<int>(kScrStat1DDlgTemplate), 0, "One-dimensional statistics", items});
    }
    {
        std::vector<SDlgItem> items;
        AddStatHead(items);
        items.push_back(DlgItem(kScrCtlXChoice, ECtlKind::Combo, "", 2, 1));
        items.push_back(DlgItem(kScrCtlXUnit, ECtlKind::Combo, "", 2, 2));
        items.push_back(DlgItem(kScrCtlYChoice, ECtlKind::Combo, "", 3, 1));
        items.push_back(DlgItem(kScrCtlYUnit, ECtlKind::Combo, "", 3, 2));
        items.push_back(DlgItem(kScrCtlXRangeUsed, ECtlKind::Check, "x range", 4, 0));
        items.push_back(DlgItem(kScrCtlXMin, ECtlKind::Edit, "", 4, 1));
        items.push_back(DlgItem(kScrCtlXMax, ECtlKind::Edit, "", 4, 2));
        // The x range needs row 4, so the rows start at 5. The template and the editor both ask
        // HasTextFields, which keeps controls and fields in step.
        AddStatRows(items, 5, CScrRpt2DStat::kValueCount, &CScrRpt2DStatEditor::HasTextFields);
        RegisterDialogTemplate(
            {static_cast<int>(kScrStat2DDlgTemplate), 0, "Two-dimensional statistics", items});
    }
}

// ---- limits

CScrStatLimitsDlg::CScrStatLimitsDlg(QWidget* parent, CScrRpt1DStat::SStatistic& stat, int width,
                                     int decimals)
    : CMessageFormDlg(parent, kScrLimitsDlgTemplate),
      m_stat(stat),
      m_width(width),
      m_decimals(decimals),
      m_messages{stat.fail.lowMessage.ToQString(), stat.fail.highMessage.ToQString(),
                 stat.investigate.lowMessage.ToQString(),
                 stat.investigate.highMessage.ToQString()} {
    // The messages were copied in the order fail low, fail high, investigate low, investigate
    // high; the rows in OnInitDialog and the writes in OnApply use the same indexes.
    RegisterScrReportTemplates();
}

bool CScrStatLimitsDlg::OnInitDialog() {
    struct SRow {
        uint16_t* used;
        double* value;
    };
    // Row i belongs to m_messages[i], so a change of order here needs the same change in the
    // constructor and in OnApply.
    const SRow rows[] = {{&m_stat.fail.lowUsed, &m_stat.fail.low},
                         {&m_stat.fail.highUsed, &m_stat.fail.high},
                         {&m_stat.investigate.lowUsed, &m_stat.investigate.low},
                         {&m_stat.investigate.highUsed, &m_stat.investigate.high}};
    for (unsigned i = 0; i < 4; ++i) {
        // Three ids per row: for i = 2 the check is kScrCtlFailLowUsed + 6, its number + 7 and its
        // message + 8.
        const unsigned id = kScrCtlFailLowUsed + 3 * i;
        auto* check = new CMMCheckField(id, StatDlgFlag(*rows[i].used));
        auto* number = new CMMNumericEditField<double>(id + 1, rows[i].value, 0, 0,
                                                       FixedFormat(m_width, m_decimals),
                                                       -kStatDlgLimitRange, kStatDlgLimitRange);
        auto* message = new CMMTextEditField(id + 2, &m_messages[i], 1024);
        AddField(check);
        AddField(number);
        AddField(message);
        // A limit and its message can be edited only while that limit is in use.
        check->EnableWhenChecked(number);
        check->EnableWhenChecked(message);
    }
    const bool ok = CMessageFormDlg::OnInitDialog();
    ApplyStatRules(*this);
    return ok;
}

bool CScrStatLimitsDlg::OnApply() {
    if (!CMessageFormDlg::OnApply()) return false;
    // The numbers and flags are bound to the statistic itself; the messages are edited as QString
    // copies and have to be converted back here.
    m_stat.fail.lowMessage = CStr::FromQString(m_messages[0]);
    m_stat.fail.highMessage = CStr::FromQString(m_messages[1]);
    m_stat.investigate.lowMessage = CStr::FromQString(m_messages[2]);
    m_stat.investigate.highMessage = CStr::FromQString(m_messages[3]);
    return true;
}

// ---- one-dimensional

CNoviceRpt1DStatSubEditor::CNoviceRpt1DStatSubEditor(uint32_t kind, CMMBaseView* view,
                                                     const CScrRecTable* table,
                                                     CScr1DComboBoxData& choice, uint16_t statistic,
                                                     bool withList)
    : CSubEditor(view),
      m_kind(kind),
      m_table(table),
      m_choice(choice),
      m_statistic(statistic),
      m_withList(withList) {
    // Entry values are plain list positions with no offset, since this combo has no fixed entries.
    // The first named position is remembered as the fallback.
    const std::vector<SScrChannelChoice> choices = ScrChannelChoices(kind, table);
    int first = -1;
    for (size_t p = 0; p < choices.size(); ++p) {
        if (choices[p].name.isEmpty()) continue;
        if (first < 0) first = static_cast<int>(p);
        // The search relies on m_chosen starting out negative; after the first match a duplicate
        // of the channel is ignored.
        if (choices[p].channel == choice.signal && m_chosen < 0) m_chosen = static_cast<int>(p);
    }
    if (m_chosen < 0) {
        // The stored signal is not offered, so the first named entry is shown. If no channel has a
        // name, this stays -1.
        m_chosen = first;
        if (table && table->GetChannelCount() > 0) m_choice.signal = table->Channels()[0];
    }
    m_signals = new CMMComboBoxField(kScrCtlSignal1D);
    for (size_t p = 0; p < choices.size(); ++p)
        if (!choices[p].name.isEmpty())
            m_signals->AddItem(choices[p].name, static_cast<int>(p),
                               static_cast<int>(p) == m_chosen);
    AddField(m_signals);
    m_signals->Subscribe(kEvSelChanged, this, &CNoviceRpt1DStatSubEditor::OnSignalChange);
    m_units = new CMMComboBoxTypedField<uint16_t>(kScrCtlUnit1D, &m_choice.unit);
    // Passing false keeps the stored unit: the list is filled for the chosen signal without
    // resetting the unit the combo is bound to.
    StatDlgRefillUnits(*m_units, StatUnitNames(kind, ChosenSignal()), false);
    AddField(m_units);
    m_window = new CMMNumericEditField<uint16_t>(kScrCtlWindow, &m_choice.windowMinutes, 0, 0,
                                                 FixedFormat(3, 0), 1, 999);
    AddField(m_window);
    // The report's own editor stops here, because it shows every statistic as a row; the list lets
    // one be picked instead.
    if (!withList) return;
    auto* list = new CMMComboBoxTypedField<uint16_t>(kScrCtlStatList1D, &m_statistic);
    for (uint16_t n = 0; n < CScrRpt1DStat::kStatCount; ++n) {
        // Statistics 0 to 5 have fixed labels. The one after them is formatted with the window
        // length, as it stands when the list is built.
        const QString text =
            n < 6 ? StatDlgText(kStatDlgFirstLabel + n)
                  : CStr(LoadFormat(kStatDlgSpreadLabel) % static_cast<int>(m_choice.windowMinutes))
                        .ToQString();
        list->AddItem(text, n, false);
    }
    AddField(list);
    list->Subscribe(kEvSelChanged, this, [this](zEvent*) {
        // The rule reads m_statistic, the variable the list is bound to, not the event.
        ApplyWindowRule();
        return 0;
    });
    ApplyWindowRule();
}

void CNoviceRpt1DStatSubEditor::ApplyWindowRule() {
    // Only statistic 6 uses the window. Without the list nothing happens here, and the window
    // follows the check of row 6, set up in CScrRpt1DStatEditor::OnInitDialog.
    if (m_withList) m_window->Enable(m_statistic == 6);
}

void CNoviceRpt1DStatSubEditor::EnableAll() {
    // The base call enables the window field along with the rest, so the rule has to be applied
    // again after it.
    CSubEditor::EnableAll();
    ApplyWindowRule();
}

void CNoviceRpt1DStatSubEditor::SetTable(const CScrRecTable* table) {
    // Has to be read before m_table changes, because a position is resolved through the table.
    // With old channels {4, 9} and entry 1 the signal is 9; a new table {9, 2} then selects entry
    // 0.
    const uint16_t previous = ChosenSignal();
    m_table = table;
    const std::vector<SScrChannelChoice> choices = ScrChannelChoices(m_kind, table);
    m_chosen = -1;
    int first = -1;
    for (size_t p = 0; p < choices.size(); ++p) {
        if (choices[p].name.isEmpty()) continue;
        if (first < 0) first = static_cast<int>(p);
        if (m_chosen < 0 && choices[p].channel == previous) m_chosen = static_cast<int>(p);
    }
    // The new table lacks the signal, so the first named channel takes its place, or -1 if there
    // is none.
    if (m_chosen < 0) m_chosen = first;
    m_signals->ResetContent();
    for (size_t p = 0; p < choices.size(); ++p)
        if (!choices[p].name.isEmpty())
            m_signals->AddItem(choices[p].name, static_cast<int>(p),
                               static_cast<int>(p) == m_chosen);
    const uint16_t signal = ChosenSignal();
    if (m_chosen >= 0) m_choice.signal = signal;
    // Refilling resets the unit to 0, so it is skipped when the signal is the same and the user's
    // unit survives the change of table.
    if (signal != previous) FillUnits(signal);
}

uint16_t CNoviceRpt1DStatSubEditor::ChosenSignal() const {
    // With no entry, or one beyond the table's channels, the stored signal is the answer. Without
    // a table the position is the signal id itself.
    if (m_chosen < 0) return m_choice.signal;
    if (!m_table) return static_cast<uint16_t>(m_chosen);
    return m_chosen < m_table->GetChannelCount()
               ? m_table->Channels()[static_cast<size_t>(m_chosen)]
               : m_choice.signal;
}

int CNoviceRpt1DStatSubEditor::OnSignalChange(zEvent*) {
    const int value = ScrComboValue(m_signals);
    // Choosing the same entry again must not reach FillUnits, which would reset the unit.
    if (value < 0 || value == m_chosen) return 0;
    // Only the entry is remembered here. The signal goes into the choice when CScrRpt1DStat::Edit
    // reads ChosenSignal after OK.
    m_chosen = value;
    FillUnits(ChosenSignal());
    return 0;
}

void CNoviceRpt1DStatSubEditor::FillUnits(uint16_t signal) {
    // A unit is an index into one signal's list and means something else in the next, so it goes
    // back to the first before the refill.
    m_choice.unit = 0;
    StatDlgRefillUnits(*m_units, StatUnitNames(m_kind, signal), m_units->GetControl() != nullptr);
}

CScrRpt1DStatEditor::CScrRpt1DStatEditor(uint32_t kind, QWidget* parent, const CScrRecTable* table,
                                         CScrRpt1DStat& item)
    : CMessageFormDlg(parent, kScrStat1DDlgTemplate),
      m_kind(kind),
      m_table(table),
      m_item(item),
      m_name(item.GetTitle().ToQString()) {
    RegisterScrReportTemplates();
    // Pushed here and popped in the destructor, so the snapshot lives as long as the editor and
    // Edit can restore from it while the editor is in scope.
    m_item.PushSnapshot();
    for (unsigned n = 0; n < CScrRpt1DStat::kStatCount; ++n) {
        // The texts are edited as copies, and OnApply writes them back.
        m_decimals[n] = item.m_stats[n].decimals.ToQString();
        m_labels[n] = item.m_stats[n].label.ToQString();
    }
}

CScrRpt1DStatEditor::~CScrRpt1DStatEditor() {
    // The fields point at m_name, m_decimals and m_labels, so they are destroyed while these
    // members still exist.
    DestroyParts();
    m_item.PopSnapshot();
}

bool CScrRpt1DStatEditor::OnInitDialog() {
    AddStatEditorHead(*this, &m_name, m_item);
    m_sub = new CNoviceRpt1DStatSubEditor(m_kind, this, m_table, m_item.m_choice);
    CMMCheckField* spread = nullptr;
    for (unsigned n = 0; n < CScrRpt1DStat::kStatCount; ++n) {
        AddStatisticFields(*this, m_item.m_stats[n], n, &m_decimals[n], &m_labels[n], 0);
        // AddStatisticFields does not return its check field, so the one of row 6 is looked up by
        // id.
        if (n == 6) spread = dynamic_cast<CMMCheckField*>(FindField(kScrCtlSelected + n));
        // n is captured by value, so each button keeps its own row number after the loop has moved
        // on.
        AddStatLimitsButton(*this, n, [this, n] { OnLimitsButton(kScrCtlLimits + n); });
    }
    // The window length matters only to the statistic of row 6, so it can be edited only while
    // that row is selected.
    if (spread) spread->EnableWhenChecked(m_sub->WindowField());
    const bool ok = CMessageFormDlg::OnInitDialog();
    ShowStatTableName(*this, m_table);
    return ok;
}

void CScrRpt1DStatEditor::OnLimitsButton(unsigned id) {
    // Ids outside the block of limits buttons are ignored, so n below is a valid index into
    // m_stats.
    if (id < kScrCtlLimits || id >= kScrCtlLimits + CScrRpt1DStat::kStatCount) return;
    const unsigned n = id - kScrCtlLimits;
    // Number format per statistic: 2 gets 8 wide with 5 decimals, 5 gets 6 wide without decimals,
    // and the rest get 17 wide with 9.
    const int width = n == 2 ? 8 : (n == 5 ? 6 : 17);
    const int decimals = n == 2 ? 5 : (n == 5 ? 0 : 9);
    RunLimitsDialog(GetWnd(), m_item.m_stats[n], width, decimals);
}

bool CScrRpt1DStatEditor::OnApply() {
    if (!CMessageFormDlg::OnApply()) return false;
    m_item.SetTitle(CStr::FromQString(m_name));
    for (unsigned n = 0; n < CScrRpt1DStat::kStatCount; ++n) {
        // Blanks around the number of decimals are dropped; the label is kept exactly as typed.
        m_item.m_stats[n].decimals = CStr::FromQString(m_decimals[n].trimmed());
        m_item.m_stats[n].label = CStr::FromQString(m_labels[n]);
    }
    return true;
}

bool CScrRpt1DStat::Edit(QWidget* parent, const CScrRecTable* table, int32_t unused) {
    (void)unused;
    CScrRpt1DStatEditor editor(m_kind, parent, table, *this);
    if (!editor.RunModal()) {
        // Runs before the return destroys the editor, whose destructor pops the snapshot needed
        // here.
        RestoreSnapshot();
        return false;
    }
    // The sub-editor exists only once OnInitDialog has run, and an entry of -1 means no channel
    // was on offer; in both cases the stored signal stays.
    if (editor.SubEditor() && editor.SubEditor()->ChosenEntry() >= 0)
        m_choice.signal = editor.SubEditor()->ChosenSignal();
    return true;
}

// ---- two-dimensional

CNoviceRpt2DStatSubEditor::CNoviceRpt2DStatSubEditor(uint32_t kind, CMMBaseView* view,
                                                     const CScrRecTable* table,
                                                     CScr2DComboBoxData& choice, uint16_t value,
                                                     bool withList)
    : CSubEditor(view), m_kind(kind), m_table(table), m_choice(choice), m_value(value) {
    // x uses 0 and 1 for the two times and 2 + position for signals, while y uses the bare
    // position: a signal at position 3 is 5 in the x list and 3 in the y list.
    const std::vector<SScrChannelChoice> choices = ScrChannelChoices(kind, table);
    // x: the two times, then the named signals at 2 + their position.
    if (choice.xKind == 2) {
        for (size_t p = 0; p < choices.size() && m_x < 0; ++p)
            if (!choices[p].name.isEmpty() && choices[p].channel == choice.xSignal)
                m_x = 2 + static_cast<int>(p);
        if (m_x < 0) {
            // The stored x signal is not on offer, so x becomes the time since the first point,
            // and the stored kind is changed to match.
            m_choice.xKind = 1;
            m_x = 1;
        }
    } else {
        m_x = choice.xKind == 0 ? 0 : 1;
        // Any kind other than 0 and 2 is stored as 1, so from here on the kind is one of 0, 1 and
        // 2.
        m_choice.xKind = static_cast<uint16_t>(m_x);
    }
    m_xList = new CMMComboBoxField(kScrCtlXChoice);
    m_xList->AddItem(StatDlgText(kStatDlgRecordedTime), 0, m_x == 0);
    m_xList->AddItem(StatDlgText(kStatDlgElapsedTime), 1, m_x == 1);
    int firstY = -1;
    for (size_t p = 0; p < choices.size(); ++p) {
        if (choices[p].name.isEmpty()) continue;
        const int v = 2 + static_cast<int>(p);
        m_xList->AddItem(choices[p].name, v, v == m_x);
        if (firstY < 0) firstY = static_cast<int>(p);
        if (m_y < 0 && choices[p].channel == choice.ySignal) m_y = static_cast<int>(p);
    }
    if (m_y < 0) {
        m_y = firstY;
        // The stored y signal was not found; the first named one replaces it in the choice as
        // well, so that the unit list below is built for the right signal.
        if (m_y >= 0) m_choice.ySignal = SignalOf(m_y);
    }
    m_yList = new CMMComboBoxField(kScrCtlYChoice);
    for (size_t p = 0; p < choices.size(); ++p)
        if (!choices[p].name.isEmpty())
            m_yList->AddItem(choices[p].name, static_cast<int>(p), static_cast<int>(p) == m_y);
    m_xUnits = new CMMComboBoxTypedField<uint16_t>(kScrCtlXUnit, &m_choice.xUnit);
    m_yUnits = new CMMComboBoxTypedField<uint16_t>(kScrCtlYUnit, &m_choice.yUnit);
    // A time has minutes as its one unit. As in the one-dimensional case, false keeps the stored
    // units at construction.
    StatDlgRefillUnits(*m_xUnits,
                       m_choice.xKind == 2 ? StatUnitNames(kind, m_choice.xSignal)
                                           : std::vector<QString>{StatDlgText(kStatDlgMinutes)},
                       false);
    StatDlgRefillUnits(*m_yUnits, StatUnitNames(kind, m_choice.ySignal), false);
    AddField(m_xList);
    AddField(m_yList);
    AddField(m_xUnits);
    AddField(m_yUnits);
    m_xList->Subscribe(kEvSelChanged, this, &CNoviceRpt2DStatSubEditor::OnXChange);
    m_yList->Subscribe(kEvSelChanged, this, &CNoviceRpt2DStatSubEditor::OnYChange);
    auto* rangeUsed = new CMMCheckField(kScrCtlXRangeUsed, StatDlgFlag(m_choice.xRangeUsed));
    AddField(rangeUsed);
    auto* xMin =
        new CMMNumericEditField<double>(kScrCtlXMin, &m_choice.xMin, 0, 0, FixedFormat(17, 9),
                                        -kStatDlgLimitRange, kStatDlgLimitRange);
    auto* xMax =
        new CMMNumericEditField<double>(kScrCtlXMax, &m_choice.xMax, 0, 0, FixedFormat(17, 9),
                                        -kStatDlgLimitRange, kStatDlgLimitRange);
    // The pair adds both fields to the view and keeps the minimum below the maximum.
    new CMMMinMaxSubEditor(view, xMin, xMax, 0);
    // The pair added both fields without going through this sub-editor's AddField, so they are
    // entered in its field list by hand.
    m_fields.push_back(xMin);
    m_fields.push_back(xMax);
    rangeUsed->EnableWhenChecked(xMin);
    rangeUsed->EnableWhenChecked(xMax);
    if (!withList) return;
    auto* list = new CMMComboBoxTypedField<uint16_t>(kScrCtlStatList2D, &m_value);
    // The labels are consecutive strings, so value n has resource 2123 + n, in the order of the
    // item's values.
    for (uint16_t n = 0; n < CScrRpt2DStat::kValueCount; ++n)
        list->AddItem(StatDlgText(kStatDlgFirstValue + n), n, false);
    AddField(list);
}

void CNoviceRpt2DStatSubEditor::SetTable(const CScrRecTable* table) {
    // Unlike the one-dimensional sub-editor, the change handlers here store signals at once, so
    // the previous ones can be read from the choice.
    const uint16_t previousX = m_choice.xSignal;
    const uint16_t previousY = m_choice.ySignal;
    m_table = table;
    const std::vector<SScrChannelChoice> choices = ScrChannelChoices(m_kind, table);
    // A time does not depend on the table and is kept; -1 makes the loop look for the old x
    // signal.
    int x = m_x < 2 ? m_x : -1;
    int y = -1;
    int first = -1;
    for (size_t p = 0; p < choices.size(); ++p) {
        if (choices[p].name.isEmpty()) continue;
        if (first < 0) first = static_cast<int>(p);
        if (x < 0 && choices[p].channel == previousX) x = 2 + static_cast<int>(p);
        if (y < 0 && choices[p].channel == previousY) y = static_cast<int>(p);
    }
    // A signal x the table lacks falls back to the time since the first point.
    m_x = x < 0 ? 1 : x;
    // With no named channel this stays -1 and the stored y signal is left alone below.
    m_y = y < 0 ? first : y;
    m_choice.xKind = static_cast<uint16_t>(m_x < 2 ? m_x : 2);
    if (m_x >= 2) m_choice.xSignal = SignalOf(m_x - 2);
    if (m_y >= 0) m_choice.ySignal = SignalOf(m_y);
    m_xList->ResetContent();
    m_yList->ResetContent();
    m_xList->AddItem(StatDlgText(kStatDlgRecordedTime), 0, m_x == 0);
    m_xList->AddItem(StatDlgText(kStatDlgElapsedTime), 1, m_x == 1);
    for (size_t p = 0; p < choices.size(); ++p) {
        if (choices[p].name.isEmpty()) continue;
        const int v = 2 + static_cast<int>(p);
        m_xList->AddItem(choices[p].name, v, v == m_x);
        m_yList->AddItem(choices[p].name, static_cast<int>(p), static_cast<int>(p) == m_y);
    }
    // A time refills to its single unit, which covers x having just fallen back from a signal. An
    // unchanged signal keeps its unit, as on the y side.
    if (m_choice.xKind != 2 || m_choice.xSignal != previousX) FillXUnits();
    if (m_choice.ySignal != previousY) FillYUnits(m_choice.ySignal);
}

uint16_t CNoviceRpt2DStatSubEditor::SignalOf(int entry) const {
    // An entry is a bare list position, so x callers subtract 2 first. An entry the table does not
    // have gives 0.
    if (!m_table) return static_cast<uint16_t>(entry);
    return entry >= 0 && entry < m_table->GetChannelCount()
               ? m_table->Channels()[static_cast<size_t>(entry)]
               : 0;
}

int CNoviceRpt2DStatSubEditor::OnXChange(zEvent*) {
    const int value = ScrComboValue(m_xList);
    if (value < 0 || value == m_x) return 0;
    m_x = value;
    if (value >= 2) {
        m_choice.xKind = 2;
        // Value 5 is position 3. Choosing a time instead leaves xSignal as it was, and only the
        // kind changes.
        m_choice.xSignal = SignalOf(value - 2);
    } else {
        m_choice.xKind = static_cast<uint16_t>(value);
    }
    // Has to follow the update of kind and signal, because FillXUnits reads both from the choice.
    FillXUnits();
    return 0;
}

int CNoviceRpt2DStatSubEditor::OnYChange(zEvent*) {
    const int value = ScrComboValue(m_yList);
    if (value < 0 || value == m_y) return 0;
    m_y = value;
    m_choice.ySignal = SignalOf(value);
    FillYUnits(m_choice.ySignal);
    return 0;
}

void CNoviceRpt2DStatSubEditor::FillXUnits() {
    // The old index belongs to the previous list of units, so it is reset before the new one is
    // filled in.
    m_choice.xUnit = 0;
    StatDlgRefillUnits(*m_xUnits,
                       m_choice.xKind == 2 ? StatUnitNames(m_kind, m_choice.xSignal)
                                           : std::vector<QString>{StatDlgText(kStatDlgMinutes)},
                       m_xUnits->GetControl() != nullptr);
}

void CNoviceRpt2DStatSubEditor::FillYUnits(uint16_t signal) {
    m_choice.yUnit = 0;
    StatDlgRefillUnits(*m_yUnits, StatUnitNames(m_kind, signal), m_yUnits->GetControl() != nullptr);
}

bool CScrRpt2DStatEditor::HasTextFields(unsigned n) {
    // Values 4, 5 and 7 to 10 have a check and a limits button but no decimals or label field.
    return n <= 3 || n == 6 || n >= 11;
}

CScrRpt2DStatEditor::CScrRpt2DStatEditor(uint32_t kind, QWidget* parent, const CScrRecTable* table,
                                         CScrRpt2DStat& item)
    : CMessageFormDlg(parent, kScrStat2DDlgTemplate),
      m_kind(kind),
      m_table(table),
      m_item(item),
      m_name(item.GetTitle().ToQString()) {
    RegisterScrReportTemplates();
    // Works as in the one-dimensional editor: pushed here, popped in the destructor, restored by
    // Edit in between.
    m_item.PushSnapshot();
    for (unsigned n = 0; n < CScrRpt2DStat::kValueCount; ++n) {
        m_decimals[n] = item.m_values[n].decimals.ToQString();
        m_labels[n] = item.m_values[n].label.ToQString();
    }
}

CScrRpt2DStatEditor::~CScrRpt2DStatEditor() {
    // Destroys the fields first, because they are bound to the name, decimals and label members of
    // this class.
    DestroyParts();
    m_item.PopSnapshot();
}

bool CScrRpt2DStatEditor::OnInitDialog() {
    AddStatEditorHead(*this, &m_name, m_item);
    m_sub = new CNoviceRpt2DStatSubEditor(m_kind, this, m_table, m_item.m_choice);
    for (unsigned n = 0; n < CScrRpt2DStat::kValueCount; ++n) {
        const bool texts = HasTextFields(n);
        // Null pointers tell AddStatisticFields to leave out the text fields, matching the rows of
        // the template. Labels are limited to 16 here.
        AddStatisticFields(*this, m_item.m_values[n], n, texts ? &m_decimals[n] : nullptr,
                           texts ? &m_labels[n] : nullptr, 16);
        AddStatLimitsButton(*this, n, [this, n] { OnLimitsButton(kScrCtlLimits + n); });
    }
    const bool ok = CMessageFormDlg::OnInitDialog();
    ShowStatTableName(*this, m_table);
    return ok;
}

void CScrRpt2DStatEditor::OnLimitsButton(unsigned id) {
    // The range check makes the subtraction below a valid index into m_values. All values share
    // one number format here.
    if (id < kScrCtlLimits || id >= kScrCtlLimits + CScrRpt2DStat::kValueCount) return;
    RunLimitsDialog(GetWnd(), m_item.m_values[id - kScrCtlLimits], 17, 9);
}

bool CScrRpt2DStatEditor::OnApply() {
    if (!CMessageFormDlg::OnApply()) return false;
    m_item.SetTitle(CStr::FromQString(m_name));
    for (unsigned n = 0; n < CScrRpt2DStat::kValueCount; ++n) {
        // Values without text fields keep their stored decimals and label.
        if (!HasTextFields(n)) continue;
        m_item.m_values[n].decimals = CStr::FromQString(m_decimals[n].trimmed());
        m_item.m_values[n].label = CStr::FromQString(m_labels[n]);
    }
    return true;
}

bool CScrRpt2DStat::Edit(QWidget* parent, const CScrRecTable* table, int32_t unused) {
    (void)unused;
    CScrRpt2DStatEditor editor(m_kind, parent, table, *this);
    if (!editor.RunModal()) {
        // Must happen while the editor still exists, since its destructor pops the snapshot.
        RestoreSnapshot();
        return false;
    }
    // After OK the chosen entries are turned into signals once more. An x below 2 is a time and
    // leaves xSignal alone.
    if (const CNoviceRpt2DStatSubEditor* sub = editor.SubEditor()) {
        const int x = sub->ChosenX();
        const int y = sub->ChosenY();
        if (table) {
            // The position is checked against the table before it is used: x = 5 needs at least 4
            // channels and reads index 3.
            if (x >= 2 && x - 2 < table->GetChannelCount())
                m_choice.xSignal = table->Channels()[static_cast<size_t>(x - 2)];
            if (y >= 0 && y < table->GetChannelCount())
                m_choice.ySignal = table->Channels()[static_cast<size_t>(y)];
        } else {
            if (x >= 2) m_choice.xSignal = static_cast<uint16_t>(x - 2);
            if (y >= 0) m_choice.ySignal = static_cast<uint16_t>(y);
        }
    }
    return true;
}
