/*
 * Builds and runs the option dialogs of the graph, histogram and table items of a script report.
 * Edit opens a modal editor that lists the channels on offer; its OnInitDialog adds the fields and
 * turns stored channels into combo values, and its OnApply turns the values back. A combo value is
 * a channel's list position plus an offset that leaves room for fixed entries, so filling and
 * reading must agree on that offset. Many fields write straight into the item, so Cancel depends
 * on the snapshot taken before the dialog runs.
 */
#include "desktop/scripts/report/scr_rpt_item_dlgs.h"

#include <algorithm>

#include "desktop/scripts/report/scr_rpt_graph.h"
#include "desktop/scripts/report/scr_rpt_histogram.h"
#include "desktop/scripts/report/scr_rpt_table.h"
#include "desktop/scripts/scr_anl_script.h"
#include "desktop/scripts/scr_library.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/list_fields.h"
#include "platform/desktop/dialog_template.h"

namespace {

// String resources for the fixed entries that stand ahead of the channels in the combos.
constexpr unsigned kItemDlgNoChannel = 2155;
constexpr unsigned kItemDlgRecordedTime = 2156;
constexpr unsigned kItemDlgElapsedTime = 2157;

QString ItemDlgText(unsigned id) {
    return CStr::CStrFromResource(id).ToQString();
}

// Flags are stored as u16; the check fields work on the signed type of the same width.
int16_t* ItemDlgFlag(uint16_t& flag) {
    // The address stays the same, so a check field writes into the item's own flag. C++ allows the
    // signed and unsigned forms of one integer type to alias each other.
    return reinterpret_cast<int16_t*>(&flag);
}

// Title, show-if button and the point window: the head of the graph and table templates.
void ItemDlgAddPointWindow(std::vector<SDlgItem>& items) {
    // Rows 0 to 5 are used here, so callers continue at row 6. The label ids 2005, 2006, 2013 and
    // 2014 are also passed to the matching number fields in AddScrPointWindowFields; change both
    // places together.
    items.push_back(DlgItem(0, ECtlKind::Static, "Title:", 0, 0));
    items.push_back(DlgItem(kScrCtlTitle, ECtlKind::Edit, "", 0, 1, 3));
    items.push_back(DlgItem(kScrCtlShowIf, ECtlKind::Button, "Show if...", 0, 4));
    items.push_back(DlgItem(0, ECtlKind::Static, "Every n-th point:", 1, 0));
    items.push_back(DlgItem(kScrCtlEveryNth, ECtlKind::Edit, "", 1, 1));
    items.push_back(DlgItem(kScrCtlUseStart, ECtlKind::Check, "Start time", 2, 0));
    items.push_back(DlgItem(kScrCtlStart, ECtlKind::Edit, "", 2, 1));
    items.push_back(DlgItem(2005, ECtlKind::Static, "min", 2, 2));
    items.push_back(DlgItem(kScrCtlUseEnd, ECtlKind::Check, "End time", 3, 0));
    items.push_back(DlgItem(kScrCtlEnd, ECtlKind::Edit, "", 3, 1));
    items.push_back(DlgItem(2006, ECtlKind::Static, "min", 3, 2));
    items.push_back(DlgItem(kScrCtlFirstNMode, ECtlKind::Radio, "First points:", 4, 0));
    items.push_back(DlgItem(kScrCtlFirstN, ECtlKind::Edit, "", 4, 1));
    items.push_back(DlgItem(2013, ECtlKind::Static, "points", 4, 2));
    items.push_back(DlgItem(kScrCtlLastNMode, ECtlKind::Radio, "Last points:", 5, 0));
    items.push_back(DlgItem(kScrCtlLastN, ECtlKind::Edit, "", 5, 1));
    items.push_back(DlgItem(2014, ECtlKind::Static, "points", 5, 2));
}

// Callers pass the first row below their own last one: the table's 8 columns fill rows 6 to 13, so
// its buttons go to row 14.
void ItemDlgAddOkCancel(std::vector<SDlgItem>& items, int row) {
    items.push_back(DlgItem(1, ECtlKind::DefButton, "OK", row, 3));
    items.push_back(DlgItem(2, ECtlKind::Button, "Cancel", row, 4));
}

// Each block builds one template from its own item list. The control ids have to be the ones the
// matching OnInitDialog gives its fields.
void ItemDlgRegisterTemplates() {
    {
        std::vector<SDlgItem> items;
        ItemDlgAddPointWindow(items);
        // The literal 8 matches the size of m_columns and m_combos in the table editor. Column k
        // gets kScrCtlColumn + k, so the ids run from 1800 to 1807.
        for (int k = 0; k < 8; ++k) {
            items.push_back(DlgItem(0, ECtlKind::Static, "Column:", 6 + k, 0));
            items.push_back(
                DlgItem(static_cast<int>(kScrCtlColumn) + k, ECtlKind::Combo, "", 6 + k, 1, 2));
        }
        ItemDlgAddOkCancel(items, 14);
        RegisterDialogTemplate({static_cast<int>(kScrTableDlgTemplate), 0, "Table", items});
    }
    {
        std::vector<SDlgItem> items;
        ItemDlgAddPointWindow(items);
        items.push_back(DlgItem(kScrCtlPoints, ECtlKind::Check, "Points", 6, 0));
        items.push_back(DlgItem(kScrCtlLines, ECtlKind::Check, "Lines", 6, 1));
        // One row per axis, 7 to 13, with ids formed by adding the axis to a base: axis 3 has its
        // channel combo at 1763, its auto check at 1723, its minimum at 1733 and its maximum at
        // 1753.
        for (int k = 0; k < 7; ++k) {
            const int row = 7 + k;
            items.push_back(
                DlgItem(static_cast<int>(kScrCtlAxisChannel) + k, ECtlKind::Combo, "", row, 0));
            items.push_back(
                DlgItem(static_cast<int>(kScrCtlAutoRange) + k, ECtlKind::Check, "Auto", row, 1));
            items.push_back(
                DlgItem(static_cast<int>(kScrCtlAxisMin) + k, ECtlKind::Edit, "", row, 2));
            items.push_back(
                DlgItem(static_cast<int>(kScrCtlAxisMax) + k, ECtlKind::Edit, "", row, 3));
            // Scale ids advance by 3 per axis, with logarithmic first and linear next: axis 2 has
            // 1776 and 1777, and axis 3 starts at 1779. OnInitDialog repeats this arithmetic.
            items.push_back(
                DlgItem(static_cast<int>(kScrCtlScale) + 3 * k, ECtlKind::Radio, "Log", row, 4));
            items.push_back(DlgItem(static_cast<int>(kScrCtlScale) + 3 * k + 1, ECtlKind::Radio,
                                    "Linear", row, 5));
        }
        ItemDlgAddOkCancel(items, 14);
        RegisterDialogTemplate({static_cast<int>(kScrGraphDlgTemplate), 0, "Graph", items});
    }
    {
        std::vector<SDlgItem> items;
        items.push_back(DlgItem(0, ECtlKind::Static, "Title:", 0, 0));
        items.push_back(DlgItem(kScrCtlTitle, ECtlKind::Edit, "", 0, 1, 3));
        items.push_back(DlgItem(kScrCtlShowIf, ECtlKind::Button, "Show if...", 0, 4));
        // A histogram has one scale for the whole item, so it takes just the first pair of the ids
        // that the graph spreads over its axes.
        items.push_back(DlgItem(kScrCtlScale, ECtlKind::Radio, "Logarithmic", 1, 0));
        items.push_back(DlgItem(kScrCtlScale + 1, ECtlKind::Radio, "Linear", 1, 1));
        items.push_back(DlgItem(0, ECtlKind::Static, "Bins:", 2, 0));
        items.push_back(DlgItem(kScrCtlBinCount, ECtlKind::Edit, "", 2, 1));
        items.push_back(DlgItem(0, ECtlKind::Static, "Minimum:", 3, 0));
        items.push_back(DlgItem(kScrCtlHistMin, ECtlKind::Edit, "", 3, 1));
        items.push_back(DlgItem(0, ECtlKind::Static, "Maximum:", 4, 0));
        items.push_back(DlgItem(kScrCtlHistMax, ECtlKind::Edit, "", 4, 1));
        // The six series reuse the graph's axis channel ids, 1760 to 1765, on rows 5 to 10.
        for (int i = 0; i < 6; ++i)
            items.push_back(DlgItem(static_cast<int>(kScrCtlAxisChannel) + i, ECtlKind::Combo, "",
                                    5 + i, 0, 2));
        ItemDlgAddOkCancel(items, 11);
        RegisterDialogTemplate({static_cast<int>(kScrHistogramDlgTemplate), 0, "Histogram", items});
    }
}

void ItemDlgFillChannels(CMMComboBoxField& combo, const std::vector<SScrChannelChoice>& choices,
                         int firstValue, bool skipUnnamed) {
    // The value follows the list position, not the number of entries added, so a skipped channel
    // leaves a gap instead of shifting the later ones. With firstValue 2, position 3 has value 5
    // even if position 1 was skipped.
    for (size_t p = 0; p < choices.size(); ++p) {
        if (skipUnnamed && choices[p].name.isEmpty()) continue;
        combo.AddItem(choices[p].name, firstValue + static_cast<int>(p), false);
    }
}

// The list position of a channel, or -1 when it is not listed.
int ItemDlgChoicePosition(const std::vector<SScrChannelChoice>& choices, uint16_t channel) {
    // The first match wins when a table lists the same channel twice.
    for (size_t p = 0; p < choices.size(); ++p)
        if (choices[p].channel == channel) return static_cast<int>(p);
    return -1;
}

// Searches by value because an entry's index in the combo need not equal its value. If no entry
// carries the value, the current selection stays.
void ItemDlgSelectValue(CMMComboBoxField& combo, int value) {
    for (int i = 0; i < combo.GetCount(); ++i)
        if (combo.GetItemData(i) == value) {
            combo.SetCurSel(i);
            return;
        }
}

// The channel at a list position: with a table, the table's (no change when the table records
// none); without, the id equal to the position.
bool ItemDlgChannelAt(const CScrRecTable* table, int position, uint16_t& channel) {
    // On every false return the channel is left as it was, so callers can pass the item's stored
    // channel directly.
    if (position < 0) return false;
    if (!table) {
        // ScrChannelChoices lists all ids from 0 upwards when there is no table, so position 4 is
        // channel 4.
        channel = static_cast<uint16_t>(position);
        return true;
    }
    if (position >= table->GetChannelCount()) return false;
    channel = table->Channels()[static_cast<size_t>(position)];
    return true;
}

}  // namespace

void RegisterScrReportTemplates() {
    static bool done = false;
    if (done) return;
    // Set before the work starts, so a call made during the registration would return at once
    // instead of registering a second time.
    done = true;
    ItemDlgRegisterTemplates();
    RegisterScrStatTemplates();
    RegisterScrReportEditorTemplates();
}

// ---- show-if

bool CScrShowIfBase::EditConditions(QWidget* parent) {
    // The condition is edited through a borrowed step, the first block start among the library's
    // prototypes. This item's condition is copied in, the step's own editor runs, and an accepted
    // result is copied back.
    SScrLibrary& library = GetScriptLibrary(m_showIfKind);
    CScrAnlStep* step = nullptr;
    for (auto& p : library.prototypes)
        if (p && p->IsBlockStart()) {
            step = p.get();
            break;
        }
    // The cast of a null step is null too, so this one test covers both a library without a block
    // start and a block start that holds no condition.
    auto* prototype = dynamic_cast<CScrShowIfBase*>(step);
    if (!prototype) return false;
    const uint16_t keptAlways = prototype->m_showIf.m_always;
    const std::vector<uint16_t> keptEntries = prototype->m_showIf.m_entries;
    // When this item is itself the prototype, the editor already works on the right condition and
    // all copying is skipped.
    const bool own = prototype == this;
    if (!own) {
        prototype->m_showIf.m_always = m_showIf.m_always;
        prototype->m_showIf.m_entries = m_showIf.m_entries;
    }
    // The step's editor expects a table list; it gets one made from the kind alone, with no table
    // added.
    CScrRecTableList noTables(m_showIfKind);
    const bool ok = step->Edit(parent, true, noTables, false);
    if (!own) {
        // After a cancelled edit this item's condition needs no repair, because only the
        // prototype's copy was worked on.
        if (ok) {
            m_showIf.m_always = prototype->m_showIf.m_always;
            m_showIf.m_entries = prototype->m_showIf.m_entries;
        }
        // The prototype lends its editor only: it keeps its own condition. (When the step edits
        // itself, putting its old condition back would throw the edit away.)
        prototype->m_showIf.m_always = keptAlways;
        prototype->m_showIf.m_entries = keptEntries;
    }
    return ok;
}

// Item and dialog are held by reference, so both must outlive the button.
CScrShowIfButton::CScrShowIfButton(CScrShowIfBase& item, CMMFormDialog& dialog)
    : CMMButtonField(kScrCtlShowIf), m_item(item), m_dialog(dialog) {}

bool CScrShowIfButton::Attach(CMMBaseView* view) {
    if (!CMMButtonField::Attach(view)) return false;
    // Tested once, after the base class has attached the control; conditions that change later do
    // not update the button here.
    if (m_item.ShowIf().m_entries.empty()) Disable();
    return true;
}

void CScrShowIfButton::OnClicked() {
    // The result can be dropped: EditConditions has already stored an accepted condition in the
    // item.
    m_item.EditConditions(m_dialog.GetWnd());
}

// ---- helpers

std::vector<SScrChannelChoice> ScrChannelChoices(uint32_t kind, const CScrRecTable* table) {
    const SScrLibrary& library = GetScriptLibrary(kind);
    // A channel beyond the library's descriptions gets an empty name rather than an out-of-range
    // read. Lists that leave out unnamed channels test for exactly this.
    const auto name = [&library](uint16_t channel) {
        return channel < library.signalDescs.size()
                   ? ItemDlgText(library.signalDescs[channel].nameId)
                   : QString();
    };
    std::vector<SScrChannelChoice> choices;
    if (table) {
        for (uint16_t channel : table->Channels()) choices.push_back({name(channel), channel});
    } else {
        // Here position and id are equal, which ItemDlgChannelAt relies on when it has no table.
        for (uint16_t c = 0; c < library.GetSignalCount(); ++c) choices.push_back({name(c), c});
    }
    return choices;
}

int ScrComboValue(CMMComboBoxField* combo) {
    if (!combo) return -1;
    const int sel = combo->GetCurSel();
    // Entry values start at 0, so -1 cannot be mistaken for a choice. Callers test for a negative
    // value and keep what is stored.
    return sel < 0 ? -1 : combo->GetItemData(sel);
}

void AddScrPointWindowFields(CMMBaseView& view, SScrPointWindow& window, int startWidth,
                             int endWidth) {
    // The fields are bound to the members of the window itself, not to copies. The lower bound of
    // 1 keeps a step of zero out of the item.
    view.AddField(new CMMNumericEditField<uint16_t>(kScrCtlEveryNth, &window.everyNth, 0, 0,
                                                    FixedFormat(5, 0), 1, 10000));
    auto* useStart = new CMMCheckField(kScrCtlUseStart, ItemDlgFlag(window.useStart));
    auto* start = new CMMNumericEditField<double>(kScrCtlStart, &window.startMinutes, 2005, 0,
                                                  FixedFormat(startWidth, 2), 0, 10000);
    auto* useEnd = new CMMCheckField(kScrCtlUseEnd, ItemDlgFlag(window.useEnd));
    auto* end = new CMMNumericEditField<double>(kScrCtlEnd, &window.endMinutes, 2006, 0,
                                                FixedFormat(endWidth, 2), 0, 10000);
    view.AddField(useStart);
    view.AddField(start);
    view.AddField(useEnd);
    view.AddField(end);
    // The rules are only set up here. The caller has to run ItemDlgApplyRules after the base
    // OnInitDialog so that the opening state follows them as well.
    useStart->EnableWhenChecked(start);
    useEnd->EnableWhenChecked(end);
    auto* mode = new CMMRadioField(kScrCtlFirstNMode, kScrCtlLastNMode, &window.countMode);
    auto* firstN = new CMMNumericEditField<uint16_t>(kScrCtlFirstN, &window.firstN, 2013, 0,
                                                     FixedFormat(4, 0), 1, 2000);
    auto* lastN = new CMMNumericEditField<uint16_t>(kScrCtlLastN, &window.lastN, 2014, 0,
                                                    FixedFormat(4, 0), 1, 2000);
    view.AddField(mode);
    view.AddField(firstN);
    view.AddField(lastN);
    // Only the count that belongs to the selected radio button can be edited: the first points or
    // the last points, not both.
    mode->EnableWhenSelected(firstN, kScrCtlFirstNMode);
    mode->EnableWhenSelected(lastN, kScrCtlLastNMode);
}

namespace {

void ItemDlgApplyRules(CMMBaseView& view) {
    // A field that is neither a check nor a radio field fails both casts and is passed over, so
    // the whole dialog can be walked without a list of its rules.
    for (int i = 0; i < view.FieldCount(); ++i) {
        if (auto* check = dynamic_cast<CMMCheckField*>(view.FieldAt(i))) check->ApplyRules();
        if (auto* radio = dynamic_cast<CMMRadioField*>(view.FieldAt(i))) radio->ApplyRules();
    }
}

}  // namespace

// ---- graph

CScrRptGraphEditor::CScrRptGraphEditor(QWidget* parent, CScrRptGraph& item,
                                       const CScrRecTable* table)
    : CMessageFormDlg(parent, kScrGraphDlgTemplate),
      m_item(item),
      m_table(table),
      m_choices(ScrChannelChoices(item.GetInstrumentKind(), table)),
      m_title(item.GetTitle().ToQString()) {
    // Every editor calls this in its constructor, so whichever dialog is opened first brings the
    // templates in; the later calls cost nothing.
    RegisterScrReportTemplates();
}

bool CScrRptGraphEditor::OnInitDialog() {
    AddField(new CMMTextEditField(kScrCtlTitle, &m_title, 0, 0, 0, 0x10020));
    AddField(new CScrShowIfButton(m_item, *this));
    AddScrPointWindowFields(*this, m_item.m_window, 5, 4);
    // These two flags, like the ranges and scales below, are bound directly to the item, which is
    // why CScrRptGraph::Edit takes a snapshot first.
    AddField(new CMMCheckField(kScrCtlPoints, ItemDlgFlag(m_item.m_points)));
    AddField(new CMMCheckField(kScrCtlLines, ItemDlgFlag(m_item.m_lines)));
    const SNumberFormat rangeFormat{14, 6, SNumberFormat::kScientific};
    for (unsigned k = 0; k < CScrRptGraph::kAxisCount; ++k) {
        auto* combo = new CMMComboBoxField(kScrCtlAxisChannel + k);
        m_rows[k] = combo;
        // Number of fixed entries ahead of the channels. Axis 0, the x axis, has two times, axis 1
        // has none because it always shows a channel, and the others have "no channel". A channel
        // at position 4 therefore has value 6, 4 or 5. The same expression is repeated below and
        // in OnApply.
        const int first = k == 0 ? 2 : (k == 1 ? 0 : 1);
        if (k == 0) {
            combo->AddItem(ItemDlgText(kItemDlgRecordedTime), 0, false);
            combo->AddItem(ItemDlgText(kItemDlgElapsedTime), 1, false);
        } else if (k >= 2) {
            combo->AddItem(ItemDlgText(kItemDlgNoChannel), 0, false);
        }
        // Unnamed channels are kept, so every position of m_choices has an entry that can be
        // selected.
        ItemDlgFillChannels(*combo, m_choices, first, false);
        AddField(combo);
        auto* autoRange =
            new CMMCheckField(kScrCtlAutoRange + k, ItemDlgFlag(m_item.m_autoRange[k]));
        auto* min = new CMMNumericEditField<double>(kScrCtlAxisMin + k, &m_item.m_min[k], 0, 0,
                                                    rangeFormat, -1e99, 1e99);
        auto* max = new CMMNumericEditField<double>(kScrCtlAxisMax + k, &m_item.m_max[k], 0, 0,
                                                    rangeFormat, -1e99, 1e99);
        AddField(autoRange);
        AddField(min);
        AddField(max);
        // The limits can be typed only while the automatic range is off.
        autoRange->EnableWhenUnchecked(min);
        autoRange->EnableWhenUnchecked(max);
        AddField(
            new CMMRadioField(kScrCtlScale + 3 * k, kScrCtlScale + 3 * k + 1, &m_item.m_scale[k]));
    }
    // These combos have no bound variable, so their selection is made by hand once the base class
    // has set up the dialog.
    const bool ok = CMessageFormDlg::OnInitDialog();
    for (unsigned k = 0; k < CScrRptGraph::kAxisCount; ++k) {
        const int first = k == 0 ? 2 : (k == 1 ? 0 : 1);
        const int position = ItemDlgChoicePosition(m_choices, m_item.m_channels[k]);
        // A channel the list lacks gives 0, which means the recorded time on axis 0, the first
        // channel on axis 1 and "no channel" on the rest.
        int value = position >= 0 ? first + position : (k == 1 ? 0 : 0);
        // The two time modes override the channel still stored for the x axis.
        if (k == 0 && m_item.m_xMode == CScrRptGraph::kRecordedTime) value = 0;
        if (k == 0 && m_item.m_xMode == CScrRptGraph::kElapsedTime) value = 1;
        if (k >= 2 && !m_item.m_enabled[k]) value = 0;
        ItemDlgSelectValue(*m_rows[k], value);
    }
    ItemDlgApplyRules(*this);
    return ok;
}

bool CScrRptGraphEditor::OnApply() {
    // Runs first: if the base class refuses the input, the title and channels of the item stay as
    // they were.
    if (!CMessageFormDlg::OnApply()) return false;
    m_item.SetTitle(CStr::FromQString(m_title));
    for (unsigned k = 0; k < CScrRptGraph::kAxisCount; ++k) {
        const int value = ScrComboValue(m_rows[k]);
        const int first = k == 0 ? 2 : (k == 1 ? 0 : 1);
        // Only axes from 2 on offer "no channel", so axes 0 and 1 always end up enabled.
        m_item.m_enabled[k] = 1;
        // With no selection the value is -1 and the stored x mode is kept.
        if (k == 0 && value >= 0)
            m_item.m_xMode = value == 0   ? CScrRptGraph::kRecordedTime
                             : value == 1 ? CScrRptGraph::kElapsedTime
                                          : CScrRptGraph::kChannelX;
        if (k >= 2 && value == 0) m_item.m_enabled[k] = 0;
        // Takes the offset off again: value 5 on axis 3 is position 4, which is channel 4 without
        // a table or the table's fifth channel with one. A time or "no channel" lies below first
        // and leaves the stored channel alone.
        if (value >= first) ItemDlgChannelAt(m_table, value - first, m_item.m_channels[k]);
    }
    return true;
}

bool CScrRptGraph::Edit(QWidget* parent, const CScrRecTable* table, int32_t unused) {
    (void)unused;
    // Order matters: push before the dialog binds its fields to the item, restore on Cancel while
    // the snapshot still exists, then pop on both paths so that pushes and pops stay paired.
    PushSnapshot();
    CScrRptGraphEditor dialog(parent, *this, table);
    const bool ok = dialog.RunModal();
    if (!ok) RestoreSnapshot();
    PopSnapshot();
    return ok;
}

// ---- histogram

CScrRptHistogramEditor::CScrRptHistogramEditor(QWidget* parent, CScrRptHistogram& item,
                                               const CScrRecTable* table)
    : CMessageFormDlg(parent, kScrHistogramDlgTemplate),
      m_item(item),
      m_table(table),
      m_choices(ScrChannelChoices(item.GetInstrumentKind(), table)),
      m_title(item.GetTitle().ToQString()),
      m_scale(item.m_scale),
      m_binCount(item.m_binCount),
      m_min(item.m_min),
      m_max(item.m_max) {
    // Scale, bin count and limits were copied in the initialisers above, so the fields work on the
    // dialog's copies until OnApply.
    RegisterScrReportTemplates();
}

bool CScrRptHistogramEditor::OnInitDialog() {
    AddField(new CMMTextEditField(kScrCtlTitle, &m_title, 0, 0, 0, 32));
    AddField(new CScrShowIfButton(m_item, *this));
    AddField(new CMMRadioField(kScrCtlScale, kScrCtlScale + 1, &m_scale));
    AddField(new CMMNumericEditField<uint16_t>(kScrCtlBinCount, &m_binCount, 0, 0,
                                               FixedFormat(4, 0), 10, 1024));
    AddField(new CMMNumericEditField<double>(kScrCtlHistMin, &m_min, 0, 0, FixedFormat(8, 5), -1e7,
                                             1e7));
    AddField(new CMMNumericEditField<double>(kScrCtlHistMax, &m_max, 0, 0, FixedFormat(8, 5), -1e7,
                                             1e7));
    for (unsigned i = 0; i < CScrRptHistogram::kSeriesCount; ++i) {
        auto* combo = new CMMComboBoxField(kScrCtlAxisChannel + i);
        m_series[i] = combo;
        // The first series has no "no channel" entry, so with no channels at all it gets a blank
        // one to keep the combo from being empty.
        if (i == 0 && m_choices.empty()) combo->AddItem(QString(), 0, false);
        if (i > 0) combo->AddItem(ItemDlgText(kItemDlgNoChannel), 0, false);
        ItemDlgFillChannels(*combo, m_choices, i == 0 ? 0 : 1, false);
        AddField(combo);
    }
    const bool ok = CMessageFormDlg::OnInitDialog();
    for (unsigned i = 0; i < CScrRptHistogram::kSeriesCount; ++i) {
        const int position = ItemDlgChoicePosition(m_choices, m_item.m_channels[i]);
        // The first series has offset 0 and the others 1: position 2 is value 2 in the first combo
        // and 3 in the rest. A channel that is not listed falls back to 0.
        int value = position >= 0 ? (i == 0 ? 0 : 1) + position : 0;
        if (i > 0 && !m_item.m_enabled[i]) value = 0;
        ItemDlgSelectValue(*m_series[i], value);
    }
    return ok;
}

bool CScrRptHistogramEditor::OnApply() {
    if (!CMessageFormDlg::OnApply()) return false;
    m_item.SetTitle(CStr::FromQString(m_title));
    // The copies reach the item only here, after the base class has accepted the input.
    m_item.m_scale = m_scale;
    m_item.m_min = m_min;
    m_item.m_binCount = m_binCount;
    m_item.m_max = m_max;
    for (unsigned i = 0; i < CScrRptHistogram::kSeriesCount; ++i) {
        const int value = ScrComboValue(m_series[i]);
        const int first = i == 0 ? 0 : 1;
        m_item.m_enabled[i] = 1;
        if (i >= 1 && value == 0) m_item.m_enabled[i] = 0;
        // The second test keeps the blank entry from being stored: without a table its value 0
        // would be taken for channel 0.
        if (value >= first && !(i == 0 && m_choices.empty()))
            ItemDlgChannelAt(m_table, value - first, m_item.m_channels[i]);
    }
    return true;
}

bool CScrRptHistogram::Edit(QWidget* parent, const CScrRecTable* table, int32_t unused) {
    (void)unused;
    // Title, flags and channels are written into the item by OnApply, so the same push, restore
    // and pop sequence is needed as for the graph.
    PushSnapshot();
    CScrRptHistogramEditor dialog(parent, *this, table);
    const bool ok = dialog.RunModal();
    if (!ok) RestoreSnapshot();
    PopSnapshot();
    return ok;
}

// ---- table

CScrReportOptionsTableEditor::CScrReportOptionsTableEditor(QWidget* parent, CScrRptTable& item,
                                                           const CScrRecTable* table)
    : CMessageFormDlg(parent, kScrTableDlgTemplate),
      m_item(item),
      m_table(table),
      m_choices(ScrChannelChoices(item.GetInstrumentKind(), table)),
      m_title(item.GetTitle().ToQString()) {
    RegisterScrReportTemplates();
    // Pushed here but popped in CScrRptTable::Edit, not in the destructor. Other code that creates
    // this editor has to pop the snapshot itself.
    m_item.PushSnapshot();
}

// Members are destroyed before the base class, so the fields must go first; otherwise the base
// would still hold combos pointing at a dead m_columns.
CScrReportOptionsTableEditor::~CScrReportOptionsTableEditor() {
    // The combos are bound to this dialog's column choices.
    DestroyParts();
}

bool CScrReportOptionsTableEditor::OnInitDialog() {
    AddField(new CMMTextEditField(kScrCtlTitle, &m_title, 0, 0, 0, 32));
    AddField(new CScrShowIfButton(m_item, *this));
    AddScrPointWindowFields(*this, m_item.m_window, 7, 7);
    for (unsigned k = 0; k < CScrRptTable::kColumnCount; ++k) {
        // Unnamed channels are left out of these combos, so a column on such a channel counts as
        // not listed and shows "no channel".
        const int position = ItemDlgChoicePosition(m_choices, m_item.m_columnChannels[k]);
        const bool listed =
            position >= 0 && !m_choices[static_cast<size_t>(position)].name.isEmpty();
        // Values 0 to 2 are the fixed entries, so the channel at position 4 becomes 7.
        uint16_t value = listed ? static_cast<uint16_t>(3 + position) : 0;
        // The kind decides over the stored channel, which a column may still remember from before
        // it was set to a time or to none.
        switch (m_item.m_columnKinds[k]) {
            case CScrRptTable::kNone:
                value = 0;
                break;
            case CScrRptTable::kRecordedTime:
                value = 1;
                break;
            case CScrRptTable::kElapsedTime:
                value = 2;
                break;
            default:
                break;
        }
        // The typed combo is bound to this element, so it is set before the combo is made, and the
        // matching entry is added as the selected one.
        m_columns[k] = value;
        auto* combo = new CMMComboBoxTypedField<uint16_t>(kScrCtlColumn + k, &m_columns[k]);
        m_combos[k] = combo;
        combo->AddItem(ItemDlgText(kItemDlgNoChannel), 0, value == 0);
        combo->AddItem(ItemDlgText(kItemDlgRecordedTime), 1, value == 1);
        combo->AddItem(ItemDlgText(kItemDlgElapsedTime), 2, value == 2);
        for (size_t p = 0; p < m_choices.size(); ++p) {
            if (m_choices[p].name.isEmpty()) continue;
            const int v = 3 + static_cast<int>(p);
            combo->AddItem(m_choices[p].name, v, v == value);
        }
        AddField(combo);
    }
    const bool ok = CMessageFormDlg::OnInitDialog();
    ItemDlgApplyRules(*this);
    return ok;
}

void CScrReportOptionsTableEditor::CommitColumns() {
    for (unsigned k = 0; k < CScrRptTable::kColumnCount; ++k) {
        // Columns without a combo, as before OnInitDialog has run, use the prepared value instead.
        const int value = m_combos[k] ? ScrComboValue(m_combos[k]) : m_columns[k];
        switch (value) {
            case 0:
                m_item.m_columnKinds[k] = CScrRptTable::kNone;
                break;
            case 1:
                m_item.m_columnKinds[k] = CScrRptTable::kRecordedTime;
                break;
            case 2:
                m_item.m_columnKinds[k] = CScrRptTable::kElapsedTime;
                break;
            default:
                // Nothing selected: kind and channel of the column stay unchanged.
                if (value < 0) break;
                // The kind changes only if the position still maps to a channel, so a column is
                // never marked as a channel column without one. Value 7 is position 4.
                if (ItemDlgChannelAt(m_table, value - 3, m_item.m_columnChannels[k]))
                    m_item.m_columnKinds[k] = CScrRptTable::kChannel;
                break;
        }
    }
}

bool CScrReportOptionsTableEditor::OnApply() {
    if (!CMessageFormDlg::OnApply()) return false;
    m_item.SetTitle(CStr::FromQString(m_title));
    CommitColumns();
    return true;
}

bool CScrRptTable::Edit(QWidget* parent, const CScrRecTable* table, int32_t unused) {
    (void)unused;
    bool ok = false;
    {
        // The editor lives in this inner block so that its fields, which point into the item, are
        // gone before the snapshot is popped.
        CScrReportOptionsTableEditor dialog(parent, *this, table);
        ok = dialog.RunModal();
        // Must come before the pop below, which discards the saved state.
        if (!ok && HasSnapshot()) RestoreSnapshot();
    }
    PopSnapshot();
    return ok;
}
