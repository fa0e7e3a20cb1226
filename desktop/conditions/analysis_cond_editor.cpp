/*
 * Builds and runs the forms on which an analyst edits gas adsorption analysis conditions: a main
 * editor with buttons that open child pages in the same container, and a small file chooser for
 * use inside another editor. The editors hold references into one conditions record and write to
 * it directly, so pages share data without copying it. What can change is decided by the sample's
 * state, asked from the hub and compared with lock masks registered per field. Pages are found
 * again by template id, which is how a change of mode, pressure scale or state reaches those
 * already open. Templates must be registered before a page is opened, and the main entry point
 * does that first.
 */
#include "desktop/conditions/analysis_cond_editor.h"

#include <QWidget>
#include <cmath>

#include "desktop/conditions/cond_forms.h"
#include "desktop/conditions/dose_opt_editor.h"
#include "desktop/conditions/form_controls.h"
#include "desktop/conditions/free_space_editor.h"
#include "desktop/conditions/prep_editor.h"
#include "desktop/conditions/pressure_opt_editor.h"
#include "desktop/conditions/pressure_table_editor.h"
#include "desktop/conditions/pt_cond_editor.h"
#include "desktop/core/formatted_value.h"
#include "desktop/core/formatter.h"
#include "desktop/gas/adsorptive_combos.h"
#include "desktop/gas/adsorptive_editor.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/records/records_log.h"
#include "desktop/ui/container.h"
#include "desktop/ui/coord_record.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/file_pick_combo.h"
#include "desktop/ui/ui_env.h"
#include "desktop/ui/ui_number.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/wnd.h"

namespace {

constexpr int32_t kOptEquilMethodForm = 1029;
constexpr int32_t kOptHeatingPrep = 1042;
constexpr int32_t kOptLowPressureDose = 1034;
constexpr unsigned kQuestionBackfillOff = 6792;
constexpr unsigned kQuestionModeSwitch = 6806;
constexpr int kTextPoButton = 6803;
constexpr int kTextEnteredData = 8620;
constexpr int32_t kAccessLoadInto = 3;
constexpr int32_t kStateEnteredData = 4;
constexpr int kAttrAdsorptiveName = 6;
constexpr int kTextHighRelativePo = 6208;
constexpr int kTextHighRelativeP0 = 6209;

// Relative pressures show four decimals; absolute ones (stored divided by 1000) are shown in the
// analyst's pressure unit, as the conditions' report shows them.
const TFormatter<double>& RelativeFormatter() {
    static const TFormatter<double> f(0.0, 1.0, 1.0, FixedFormat(0, 4), FixedFormat(0, 4));
    return f;
}
// Families with option 7180 reach higher absolute pressures: the high absolute-pressure class's
// range and formats (mmHg inside).
const TFormatter<double>& HighAbsoluteFormatter() {
    static const TFormatter<double> f(0.0, 7500.0, 760.0, FixedFormat(11, 6), FixedFormat(0, 6),
                                      CUnitsTypeList::CUnitsTypeListOf(GasPressure_T::Instance()));
    return f;
}
// The limits 1 and 10000 are the same as those of the interval field on the method form, so both
// forms take the same intervals. Values inside them fit the record's uint16_t.
const TFormatter<double>& IntervalFormatter() {
    static const TFormatter<double> f(1.0, 10000.0, 5.0, FixedFormat(0, 0), FixedFormat(0, 0));
    return f;
}

// Reads typed text with the formatter that also displays the value, so what the user sees and
// types are on one scale. False means the text was not accepted, and each caller decides whether
// to keep the old value or fall back.
bool Parse(const TFormatter<double>& f, const QString& text, double& value) {
    return f.ParseText(CStr::FromQString(text), nullptr, value);
}

// The form whose report names the backfill gas by name lists gas names; the other picks the
// terminal backfill adsorptive.
void RegisterBackfillTemplate(int templateId, bool gasNames) {
    // The two forms differ only in the last control. The backfill page asks the template which of
    // the two ids it contains and builds the matching field, so the id chosen here also decides
    // which half of that page's code runs.
    RegisterDialogTemplate(
        {templateId,
         0,
         "Backfill",
         {{kCtlBackfillSwitch, ECtlKind::Check, 0, "Backfill after preparation", 0, 0, 2},
          {kCtlTerminalBackfill, ECtlKind::Check, 0, "Backfill at the end", 1, 0, 2},
          {kCtlTerminalText, ECtlKind::Static, 0, "Backfill gas", 2, 0},
          {static_cast<int>(gasNames ? kCtlBackfillGasNames : kCtlTerminalAdsorptive),
           ECtlKind::Combo, 0, "", 2, 1}}});
}

}  // namespace

// Called on each opening of the editor, before any form is looked up. A page whose template has
// not been registered is refused with a warning, so a new page's template has to be added here as
// well as to the code that opens it.
void RegisterAnalysisCondTemplates() {
    RegisterPressureOptTemplate();
    RegisterPrepTemplates();
    RegisterDoseOptTemplates();
    RegisterSeparatePoAndTTemplate();
    RegisterPressTableTemplate();
    RegisterFreeSpaceTemplates();
    RegisterDialogTemplate(
        {kCondEditorTemplate,
         0,
         "Analysis conditions",
         {{kCtlConditionsFile, ECtlKind::Combo, 0, "", 0, 0, 3},
          {kCtlAdsorptiveCombo, ECtlKind::Combo, 0, "", 6, 0, 2},
          {kCtlModeTargets, ECtlKind::Radio, 0, "Target pressures", 1, 0},
          {kCtlModeDosing, ECtlKind::Radio, 0, "Dosing", 1, 1},
          {kCtlAbsoluteSwitch, ECtlKind::Check, 0, "Absolute pressures", 2, 0},
          {kCtlReportOnly, ECtlKind::Check, 0, "Report only", 2, 1},
          {kCtlTableButton, ECtlKind::Button, 0, "Pressure table...", 3, 0},
          {kCtlPressureOptButton, ECtlKind::Button, 0, "Pressure options...", 3, 1},
          {kCtlDosingButton, ECtlKind::Button, 0, "Dosing...", 3, 2},
          {kCtlPrepButton, ECtlKind::Button, 0, "Preparation...", 4, 0},
          {kCtlFreeSpaceButton, ECtlKind::Button, 0, "Free space...", 4, 1},
          {kCtlPoTButton, ECtlKind::Button, 0, "Po and temperature...", 4, 2},
          {kCtlEquilButton, ECtlKind::Button, 0, "Equilibration...", 5, 0},
          {kCtlBackfillButton, ECtlKind::Button, 0, "Backfill...", 5, 1},
          {kCtlAdsorptiveEditorButton, ECtlKind::Button, 0, "Adsorptive...", 6, 2}}});
    RegisterBackfillTemplate(kBackfillTemplate, true);
    RegisterCombinedPoAndTTemplates();
    RegisterBackfillTemplate(kBackfillTableTemplate, false);
    // This form and the next are both served by the same equilibration page. They share the ids of
    // the time label, edit and unit on purpose: the page binds and hides those controls by id
    // without asking which form it is on.
    RegisterDialogTemplate(
        {kEquilTemplate,
         0,
         "Equilibration",
         {{kCtlEquilGrid, ECtlKind::Grid, 0, "", 0, 0, 4},
          {kCtlGridInsert, ECtlKind::Button, 0, "Insert", 1, 0},
          {kCtlGridDelete, ECtlKind::Button, 0, "Delete", 1, 1},
          {kCtlGridClear, ECtlKind::Button, 0, "Clear", 1, 2},
          {kCtlGridAppend, ECtlKind::Button, 0, "Append", 1, 3},
          {kCtlEquilTimeLabel, ECtlKind::Static, 0, "High-pressure delay (s)", 2, 0},
          {kCtlEquilTime, ECtlKind::Edit, 0, "", 2, 1},
          {kCtlEquilTimeUnit, ECtlKind::Static, 0, "", 2, 2}}});
    RegisterDialogTemplate(
        {kEquilMethodTemplate,
         0,
         "Equilibration",
         {{kCtlMethodEquilibrate, ECtlKind::Radio, 0, "Equilibration", 0, 0},
          {kCtlEquilInterval, ECtlKind::Edit, 0, "", 0, 1},
          {kCtlEquilIntervalUnit, ECtlKind::Static, 0, "s", 0, 2},
          {kCtlMethodScan, ECtlKind::Radio, 0, "Scan", 1, 0},
          // The analyzer takes the scan time in whole minutes for the whole
          // analysis.
          {kCtlEquilTimeLabel, ECtlKind::Static, 0, "Scan time (whole analysis)", 2, 0},
          {kCtlEquilTime, ECtlKind::Edit, 0, "", 2, 1},
          {kCtlEquilTimeUnit, ECtlKind::Static, 0, "min", 2, 2}}});
}

// The caption is made from the Po unit label, but a change of the pressure symbol is treated as
// touching it too. Other unit changes leave the button alone.
bool ConcernsPoButton(const CUnitsType& type) {
    return type.IsSameType(GasPressureSym_T::Instance()) || type.IsSameType(GasPo_T::Instance());
}

// Rebuilds the whole caption from the text resource and the current unit label, so it can be
// called any number of times. Nothing happens when the view has no window or the form has no such
// button.
void ShowPoButtonCaption(const CMMBaseView& view) {
    if (QWidget* w = view.GetWnd() ? FindControl(view.GetWnd(), kCtlPoTButton) : nullptr)
        SetWindowText(w, UiFormat(kTextPoButton, {UiUnitLabel(GasPo_T::Instance())}));
}

// On true the record holds the file's contents, but no field or page has been told; both callers
// then refresh their fields and mark the editor modified. On false they return at once, because
// the record has been read back from its earlier bytes and the screen still matches it.
bool LoadConditionsFile(CGasAdsAnalysisCond& cond, const QString& path) {
    // Reading a file that turns out damaged resets a record to its defaults: keep what the
    // record held and put it back, so a failed choice changes nothing.
    COutStream before;
    cond.Write(before);
    const CFileSpec fileSpec(CStr::FromQString(path));
    if (cond.Open(fileSpec, kAccessLoadInto)) return true;
    // The store has shown the file's error with the chosen file's name already.
    CInStream in(before.Bytes());
    cond.Read(in);
    return false;
}

// ---- the interval grid ----

CEquilIntTableEditor::CEquilIntTableEditor(CMMBaseView* view, unsigned id,
                                           CGasAdsAnalysisEquil& record, bool absolute,
                                           bool highAbsolute)
    : CMMGridSubEditor(view, id),
      m_equil(record),
      m_absolute(absolute),
      m_highAbsolute(highAbsolute) {}

// The high range counts only in absolute mode; relative pressures have one formatter for all
// families. The choice depends on the mode flag, so the columns must be built again whenever that
// flag changes.
const TFormatter<double>& CEquilIntTableEditor::PressureFormatter() const {
    if (!m_absolute) return RelativeFormatter();
    return m_highAbsolute ? HighAbsoluteFormatter() : DPressureAbs::Formatter();
}

void CEquilIntTableEditor::SetupColumns() {
    // At least one row stays in the grid, which matches Load, where an empty record is given one
    // entry. The upper limit is the record's own capacity.
    SetRowLimits(1, CGasAdsAnalysisEquil::kMaxEntries);
    // Starts from no columns because switching between relative and absolute pressures runs this
    // method again. Without it each switch would add another pair of columns beside the old ones.
    TruncateColumns(0);
    const TFormatter<double>& pressure = PressureFormatter();
    // The heading names the unit the pressures are shown and typed in.
    const QString unit = pressure.GetUnitsText().ToQString();
    const QString pressureText = unit.isEmpty() ? UiText(m_absolute ? 6352 : 6351)
                                                : UiFormat(m_absolute ? 6300 : 6295, {unit});
    const QString pressureStatus = UiText(m_absolute ? 6213 : 6211);
    AddColumn(pressureText, 12, pressureStatus);
    AddColumn(UiText(6210), 10, UiText(6212));
    // The field counts columns from 1, while the data columns used by FillRow and the cell
    // handlers count from 0. Pressure is therefore column 1 here and column 0 there.
    m_field->SetColumnInfo(
        1, std::make_unique<CMMColumnInfo<double>>(1, pressureText, pressureStatus, pressure));
    m_field->SetColumnInfo(2, std::make_unique<CMMColumnInfo<double>>(2, UiText(6210), UiText(6212),
                                                                      IntervalFormatter()));
    // The rows come last because each cell takes its formatter from the column information set
    // just above.
    Load();
}

// Copies one record entry into the grid. Data row and column count from 0 and the field's from 1,
// so entry 0 goes to row 1. Absolute pressures are multiplied by 1000 on the way out: a stored
// 0.76 becomes a cell value of 760. ParsePressure does the reverse, and the two must stay in step.
void CEquilIntTableEditor::FillRow(int row) {
    const auto& e = m_equil.Entries[static_cast<size_t>(row)];
    for (int col = 0; col < 2; ++col) {
        auto cell = std::make_unique<CMMNumericGridCell<double>>();
        cell->SetFormatter(m_field->GetColumnFormatter(col + 1));
        cell->value = col == 0 ? (m_absolute ? e.pressure * 1000.0 : e.pressure) : e.interval;
        // The text is made from the value and the formatter, so both have to be set before this
        // call.
        cell->RefreshText();
        m_field->ReplaceCell(row + 1, col + 1, std::move(cell));
    }
    SetRowNumber(row);
}

// Rebuilds the grid from the record. An empty record is first given a single interval of 5, even
// when there is no grid yet, so after this call the record has an entry to show and edit.
void CEquilIntTableEditor::Load() {
    if (m_equil.Count == 0) m_equil.SetSingleInterval(5);
    if (!Grid()) return;
    DeleteAllRows();
    SetDataRowCount(m_equil.Count);
    for (int r = 0; r < m_equil.Count; ++r) FillRow(r);
}

// Turns typed text into the record's scale, the opposite of FillRow: in absolute mode 760 is
// stored as 0.76, in relative mode 0.5 stays 0.5. When the text cannot be read, the output is left
// untouched.
bool CEquilIntTableEditor::ParsePressure(const QString& text, double& stored) const {
    double shown = 0;
    if (!Parse(PressureFormatter(), text, shown)) return false;
    stored = m_absolute ? shown / 1000.0 : shown;
    return true;
}

bool CEquilIntTableEditor::ValidateCellText(int row, int col, const QString& text) {
    if (col != 0) return true;  // the interval's own range check applies
    double p = 0;
    if (!ParsePressure(text, p)) return true;  // the cell's own check reports it
    // The record judges the pressure for this row on its own scale, so the text is converted
    // first. In absolute mode a typed 760 is tested as 0.76.
    return m_equil.AcceptsPressureAt(static_cast<uint16_t>(row), p);
}

void CEquilIntTableEditor::OnCellChanged(int row, int col, const QString& text) {
    // The grid may report a row that the record does not hold; such a change is dropped so that
    // nothing is written beyond the entries in use.
    if (row < 0 || row >= m_equil.Count) return;
    auto& e = m_equil.Entries[static_cast<size_t>(row)];
    if (col == 0) {
        double p = 0;
        // Unreadable pressure text leaves the stored pressure as it was. The interval below
        // behaves differently and falls back to 5.
        if (ParsePressure(text, p)) e.pressure = p;
        return;
    }
    double interval = 0;
    // Rounds to the nearest whole number, so a parsed 12.6 is stored as 13, where a plain cast
    // would give 12.
    e.interval = Parse(IntervalFormatter(), text, interval)
                     ? static_cast<uint16_t>(std::lround(interval))
                     : static_cast<uint16_t>(5);
}

bool CEquilIntTableEditor::InsertRow(int row) {
    // The sign is tested before the cast because -1 would become 65535 as a uint16_t. Whether the
    // record has room, and whether the row is in range, is left to InsertEntry.
    if (row < 0 || !m_equil.InsertEntry(static_cast<uint16_t>(row))) return false;
    // Inserting moves the later entries and their row numbers, so the whole grid is filled again
    // instead of one row being added.
    Load();
    return true;
}

bool CEquilIntTableEditor::DeleteRow(int row) {
    if (row < 0 || row >= m_equil.Count || !m_equil.DeleteEntry(static_cast<uint16_t>(row)))
        return false;
    // If the deletion leaves the record without entries, this reload puts in the single interval
    // of 5.
    Load();
    return true;
}

void CEquilIntTableEditor::Clear() {
    // Only the count is reset; Load sees zero and starts the list again with one interval of 5.
    // Clearing therefore leaves one row, not an empty grid.
    m_equil.Count = 0;
    Load();
}

bool CEquilIntTableEditor::AppendRow() {
    if (!m_equil.AppendEntry()) return false;
    Load();
    return true;
}

void CEquilIntTableEditor::SetAbsolute(bool on) {
    // The flag has to change first, because SetupColumns picks the formatter, the headings and the
    // scale factor from it. When no grid exists yet, the flag is simply kept for when the columns
    // are built.
    m_absolute = on;
    if (Grid()) SetupColumns();
}

// ---- the equilibration page ----

CGasAdsAnalysisEquilEditor::CGasAdsAnalysisEquilEditor(unsigned templateId, CContainer* container,
                                                       CGasAdsAnalysisEquil& record, Hub* hub,
                                                       const QString& filePath, bool absolute,
                                                       bool option7178, bool highAbsolute)
    : CMMIEditor(templateId, container, &record, hub, filePath),
      m_equil(record),
      m_absolute(absolute) {
    // A field locks when its mask and the sample's state share a bit. With the option the mask is
    // 5, which leaves out bit 2: for state 2, 7 & 2 is 2 and locks the field, while 5 & 2 is 0 and
    // leaves it open.
    const unsigned short mask = option7178 ? 5 : 7;
    // A member that refuses the lock request leaves the page without fields: nothing on it
    // edits the record.
    Hub* h = HubMember()->GetHub();
    // Without a hub or a key there is no sample to ask about, so the page is built with nothing
    // locked by state.
    const bool ask = h && !Key().IsEmpty();
    if (ask) {
        CodeRequest r(0, 4);
        if (h->Request(HubMember(), Key(), r) == kHubRefuse) {
            if (QWidget* form = GetWnd())
                for (QWidget* w : form->findChildren<QWidget*>()) w->hide();
            return;
        }
    }
    PushSnapshot();
    CMMRadioField* method = nullptr;
    if (templateId == kEquilMethodTemplate) {
        // The scan button is the group's second: the choice stores 1, the value the analyzer
        // reads as scan.
        method = new CMMRadioField(kCtlMethodEquilibrate, kCtlMethodScan, &m_equil.AnalysisMethod);
        AddField(method);
        RegisterLockField(method, mask);
        // This form has no grid. Its single interval is the first entry of the same array the grid
        // form edits, so both forms read and write the same place in the record.
        auto* interval = new CMMNumericEditField<uint16_t>(
            kCtlEquilInterval, &m_equil.Entries[0].interval, 0, 0, FixedFormat(5, 0), 1, 10000);
        AddField(interval);
        RegisterLockField(interval, mask);
        method->EnableWhenSelected(interval, kCtlMethodEquilibrate);
    } else {
        m_grid = new CEquilIntTableEditor(this, kCtlEquilGrid, m_equil, absolute, highAbsolute);
    }
    // One control id serves two record fields: the scan time on the method form, the high-pressure
    // delay on the grid form.
    uint16_t* timeValue =
        templateId == kEquilMethodTemplate ? &m_equil.ScanTime : &m_equil.HighPressureDelay;
    auto* time = new CMMNumericEditField<uint16_t>(kCtlEquilTime, timeValue, kCtlEquilTimeLabel, 0,
                                                   FixedFormat(5, 0), 1, 10000);
    AddField(time);
    RegisterLockField(time, mask);
    // Together with the rule on the interval above, this leaves just the input of the chosen
    // method open: the interval for equilibration, the time for scan.
    if (method) method->EnableWhenSelected(time, kCtlMethodScan);
    // The delay applies at high relative pressures and names the user's unit for them; the scan
    // time's unit is the form's own.
    if (!method) {
        auto* unit = new CUnitText(
            kCtlEquilTimeUnit, GasRelativePressure_T::Instance(),
            {{38, UiText(kTextHighRelativePo)}, {39, UiText(kTextHighRelativeP0)}}, {}, {});
        AddField(unit);
        RegisterLockField(unit, mask);
    }
    FinishConstruction();
    if (m_grid)
        m_grid->SetRowButtons(new CMMButtonField(kCtlGridInsert),
                              new CMMButtonField(kCtlGridDelete), new CMMButtonField(kCtlGridClear),
                              new CMMButtonField(kCtlGridAppend));
    // The sample's state once the page is built: what it locks stays locked, and an analysed or
    // running sample's interval table cannot change.
    if (ask) {
        CodeRequest r(0, 4);
        const int32_t answer = h->Request(HubMember(), Key(), r);
        if (answer != kHubRefuse) {
            LockFields(static_cast<unsigned short>(r.m_value), true);
            // The grid is not registered as a lock field, so LockFields does not cover it here. It
            // is made read-only by hand, with the same mask as the fields beside it.
            if (m_grid && answer == kHubAccept && (mask & r.m_value) != 0)
                m_grid->SetReadOnly(true);
        }
    }
    // Applies the starting pressure scale once all controls exist. It rebuilds the grid's columns
    // and shows or hides the time controls, the same path a later click on the absolute switch
    // takes.
    SetAbsolutePressure(absolute);
}

CGasAdsAnalysisEquilEditor::~CGasAdsAnalysisEquilEditor() {
    // Done in this destructor's body, while the page's own members still exist; once the base
    // destructor runs they are gone.
    DestroyParts();
}

// Called at the end of construction and again by the main editor when its absolute switch changes.
// The grid is redrawn on the new scale, and the time edit, its label and its unit are shown for
// relative pressures only. Controls are looked up by object name, and one that is not found is
// skipped.
void CGasAdsAnalysisEquilEditor::SetAbsolutePressure(bool on) {
    m_absolute = on;
    if (m_grid) m_grid->SetAbsolute(on);
    for (unsigned id : {kCtlEquilTime, kCtlEquilTimeUnit, kCtlEquilTimeLabel})
        if (QWidget* w =
                GetWnd() ? GetWnd()->findChild<QWidget*>(QString("ctl%1").arg(id)) : nullptr)
            w->setVisible(!on);
}

// ---- the backfill page ----

CGasAdsAnalysisBackfEditor::CGasAdsAnalysisBackfEditor(unsigned templateId, CContainer* container,
                                                       CGasAdsAnalysisBackf& record,
                                                       qvx::CGasAdsAdsorptiveData& terminal,
                                                       Hub* hub, const QString& filePath,
                                                       bool option7178)
    : CMMIEditor(templateId, container, &record, hub, filePath), m_backfill(record) {
    const unsigned short mask = option7178 ? 5 : 7;
    PushSnapshot();
    // The switches are stored as unsigned words; the check boxes use the same bits signed.
    auto* prep = new CMMCheckField(kCtlBackfillSwitch,
                                   reinterpret_cast<int16_t*>(&m_backfill.BackfillSwitch));
    AddField(prep);
    RegisterLockField(prep, mask);
    auto* terminalSwitch = new CMMCheckField(
        kCtlTerminalBackfill, reinterpret_cast<int16_t*>(&m_backfill.TerminalBackfill));
    AddField(terminalSwitch);
    RegisterLockField(terminalSwitch, mask);
    auto* text = new CMMStaticField(kCtlTerminalText);
    AddField(text);
    // The caption of the gas choice follows the terminal switch directly. The adsorptive selector
    // cannot use such a rule, because the sample's state also has a say in it; see
    // UpdateAdsorptiveSelector.
    terminalSwitch->EnableWhenChecked(text);
    const SDlgTemplate* form = FindDialogTemplate(static_cast<int>(templateId));
    // The form decides which gas choice is built, and just one of the two is made. Later methods
    // test the pointers for null to tell the forms apart.
    if (FormHasControl(form, kCtlTerminalAdsorptive)) {
        m_selector = new qvx::CLocalAdsorptiveCombo(kCtlTerminalAdsorptive, terminal);
        AddField(m_selector);
        // The selector locks on all three state bits even when the option narrows the mask of the
        // other fields to 5. A state of 2 therefore locks it in either case.
        RegisterLockField(m_selector, 7);
    } else {
        m_gasList = new CMMComboBoxField(kCtlBackfillGasNames);
        AddField(m_gasList);
        RegisterLockField(m_gasList, mask);
        m_gasList->Subscribe(kEvSelChanged, this, &CGasAdsAnalysisBackfEditor::OnGasSelected);
    }
    prep->Subscribe(kEvClicked, this, &CGasAdsAnalysisBackfEditor::OnSwitchCleared);
    terminalSwitch->Subscribe(kEvClicked, this, &CGasAdsAnalysisBackfEditor::OnTerminalClicked);
    FinishConstruction();
    if (m_gasList) FillGasList();
    UpdateAdsorptiveSelector();
    // The selector follows the switch only where the sample allows: lock what it locks again.
    RequeryLockState();
}

CGasAdsAnalysisBackfEditor::~CGasAdsAnalysisBackfEditor() {
    DestroyParts();
}

// Runs after the check box has already written the new value, so zero means the user has just
// switched backfill off. Any answer but Yes puts 1 back in the record, and the refresh brings the
// tick back on the screen.
int CGasAdsAnalysisBackfEditor::OnSwitchCleared(zEvent*) {
    if (m_backfill.BackfillSwitch != 0) return 0;
    if (UiMessages().AskYesNo(kQuestionBackfillOff, QString(), GetWnd()) != EUiAnswer::Yes) {
        m_backfill.BackfillSwitch = 1;
        RefreshFields();
    }
    return 0;
}

int CGasAdsAnalysisBackfEditor::OnTerminalClicked(zEvent*) {
    UpdateAdsorptiveSelector();
    return 0;
}

void CGasAdsAnalysisBackfEditor::UpdateAdsorptiveSelector() {
    if (!m_selector) return;
    // A running sample (state 2) keeps its selector as it is; with nobody to ask the page is
    // the user's.
    int32_t state = 0;
    if (Hub* hub = HubMember()->GetHub(); hub && !Key().IsEmpty()) {
        CodeRequest r(0, 4);
        // Any answer but acceptance leaves the selector untouched. State 0, which lets the
        // terminal switch decide, is assumed only when there is no hub or key to ask with.
        if (hub->Request(HubMember(), Key(), r) != kHubAccept) return;
        state = r.m_value;
    }
    if ((state & 2) == 0) m_selector->Enable(m_backfill.TerminalBackfill != 0);
}

// Fills the list with helium first, then the record's current gas, then the names found in the
// adsorptive files, each name once regardless of case. With a current gas of N2 and files naming
// n2 and Ar, the list is He, N2, Ar, with N2 selected.
void CGasAdsAnalysisBackfEditor::FillGasList() {
    if (!m_gasList) return;
    std::vector<QString> names = {QStringLiteral("He")};
    auto listed = [&names](const QString& name) {
        for (const QString& n : names)
            if (n.compare(name, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    const QString current = m_backfill.BackfillGas.ToQString();
    // The current gas is listed even when no file names it; otherwise the list would open without
    // the record's own value selected.
    if (!listed(current)) names.push_back(current);
    // Without a file subsystem the list still offers helium and the current gas. Files whose name
    // attribute is empty are left out.
    if (CFileSubsystem* files = GetFileSubsystem()) {
        CFileManagerPickSource source(files->GetFileManager());
        const QString folder = files->GetTypeDirectoryInfo(0).GetBrowseLocation().ToQString();
        for (const SListedFile& f : source.ListFiles(folder, QStringLiteral("*.ADP"))) {
            const QString name = source.CachedAttribute(f.path, kAttrAdsorptiveName);
            if (!name.isEmpty() && !listed(name)) names.push_back(name);
        }
    }
    m_gasList->ResetContent();
    for (const QString& name : names)
        m_gasList->AddItem(name, kNoItemData, name.compare(current, Qt::CaseInsensitive) == 0);
}

// The list is not bound to a field of the record, so the chosen name is copied across and the page
// marked modified here. With no selection the record keeps its gas.
int CGasAdsAnalysisBackfEditor::OnGasSelected(zEvent*) {
    const int selection = m_gasList ? m_gasList->GetCurSel() : -1;
    if (selection < 0) return 0;
    m_backfill.BackfillGas = CStr::FromQString(m_gasList->GetItemText(selection));
    SetModified(true);
    return 0;
}

void CGasAdsAnalysisBackfEditor::Revert() {
    // The base class goes first, because FillGasList reads the current gas from the record and
    // would otherwise select the name that is being given up.
    Editor::Revert();
    if (m_selector) m_selector->RevertAdsorptive();
    if (m_gasList) FillGasList();
}

// ---- the full editor ----

CGasAdsAnalysisCondEditor::CGasAdsAnalysisCondEditor(unsigned templateId, CContainer* container,
                                                     CGasAdsAnalysisCond& cond, Hub* hub,
                                                     const QString& filePath)
    : CMMIEditor(templateId, container, &cond, hub, filePath), m_cond(cond) {
    PushSnapshot();
    // Remembers the mode the open pages belong to. OnModeChanged compares with it to see a real
    // change and writes it back when the user cancels.
    m_shownMode = m_cond.AnalysisMode;
    // Made before the buttons, because the loop below attaches enabling rules for them to this
    // field.
    m_mode = new CMMRadioField(kCtlModeTargets, kCtlModeDosing, &m_cond.AnalysisMode);
    AddField(m_mode);
    RegisterLockField(m_mode, 7);
    // The switches are stored as unsigned words; a check box reads and writes the same bits
    // through the signed type.
    m_absolute =
        new CMMCheckField(kCtlAbsoluteSwitch, reinterpret_cast<int16_t*>(&m_cond.AbsolutePressure));
    AddField(m_absolute);
    RegisterLockField(m_absolute, 7);
    auto* reportOnly =
        new CMMCheckField(kCtlReportOnly, reinterpret_cast<int16_t*>(&m_cond.ReportOnly));
    AddField(reportOnly);
    RegisterLockField(reportOnly, 7);

    // A family that offers no analysis mode (its analyzer takes target pressures only, with no
    // dosing, pressure options or backfill choices in what it is sent) is shown only the pages
    // its analyzer carries out: what it does not take is not offered.
    m_modeShown = m_cond.OffersAnalysisMode();
    // Each row ties a button to the method that opens its page and says whether the family offers
    // it. A row that is not present gets no field, and its control is noted for hiding.
    struct SButton {
        unsigned id;
        bool (CGasAdsAnalysisCondEditor::*open)();
        bool present;
    };
    const SButton buttons[] = {
        {kCtlTableButton, &CGasAdsAnalysisCondEditor::OpenPressureTablePage, true},
        {kCtlPressureOptButton, &CGasAdsAnalysisCondEditor::OpenPressureOptionsPage,
         m_cond.OffersPressureOrDosing()},
        {kCtlDosingButton, &CGasAdsAnalysisCondEditor::OpenDosingPage, m_modeShown},
        {kCtlPrepButton, &CGasAdsAnalysisCondEditor::OpenPreparationPage, true},
        {kCtlFreeSpaceButton, &CGasAdsAnalysisCondEditor::OpenFreeSpacePage, true},
        {kCtlPoTButton, &CGasAdsAnalysisCondEditor::OpenPoAndTemperaturePage, true},
        {kCtlEquilButton, &CGasAdsAnalysisCondEditor::OpenEquilibrationPage, true},
        {kCtlBackfillButton, &CGasAdsAnalysisCondEditor::OpenBackfillPage,
         m_cond.OffersBackfill()}};
    for (const SButton& b : buttons) {
        if (!b.present) {
            m_hiddenControls.push_back(b.id);
            continue;
        }
        auto* button = new CMMButtonField(b.id);
        AddField(button);
        // Mask 4 locks the buttons for state bit 4 only, so in states 1 and 2 the pages can still
        // be opened and looked at. The equilibration and backfill pages then lock their own
        // fields.
        RegisterLockField(button, 4);
        // The pointer is copied because the table is local to this constructor, while the handler
        // runs long after it has returned.
        auto open = b.open;
        button->Subscribe(kEvClicked, this, [this, open](zEvent*) {
            (this->*open)();
            return 0;
        });
        if (!m_modeShown) continue;
        // Target pressures and dosing exclude each other: the table and pressure options are
        // closed while dosing is chosen, and the dosing button while target pressures are. The
        // other pages serve both modes and get no rule.
        if (b.id == kCtlPressureOptButton || b.id == kCtlTableButton)
            m_mode->EnableWhenNotSelected(button, kCtlModeDosing);
        if (b.id == kCtlDosingButton) m_mode->EnableWhenNotSelected(button, kCtlModeTargets);
    }
    // Only the radio controls are hidden. The field behind them still exists, so code that uses it
    // needs no null test.
    if (!m_modeShown)
        m_hiddenControls.insert(m_hiddenControls.end(), {kCtlModeTargets, kCtlModeDosing});

    // The combo is given the address of this string, so it is kept as a member and not as a local.
    m_fileName = m_cond.Description.ToQString();
    m_file =
        new CFileSelectComboField(kCtlConditionsFile, NCondPages::ConditionFolders(), &m_fileName,
                                  "*.ANC", true, m_cond.GetFileFamily().ToQString());
    AddField(m_file);
    // Mask 3 leaves out bit 4: in state 4 this combo stays open (3 & 4 is 0), while the adsorptive
    // combo with mask 7 locks. The entered-data case at the end of the constructor turns exactly
    // this round.
    RegisterLockField(m_file, 3);

    // The analysis adsorptive, chosen from the adsorptive files the program knows.
    m_adsorptive = new qvx::CLocalAdsorptiveCombo(kCtlAdsorptiveCombo, m_cond.AdsorptivePart(320));
    AddField(m_adsorptive);
    RegisterLockField(m_adsorptive, 7);

    auto* adsorptiveButton = new CMMButtonField(kCtlAdsorptiveEditorButton);
    AddField(adsorptiveButton);
    adsorptiveButton->Subscribe(kEvClicked, this, [this](zEvent*) {
        OpenAdsorptiveEditor();
        return 0;
    });

    m_mode->Subscribe(kEvClicked, this, &CGasAdsAnalysisCondEditor::OnModeChanged);
    m_absolute->Subscribe(kEvClicked, this, &CGasAdsAnalysisCondEditor::OnAbsolutePressureChanged);
    m_file->Subscribe(kEvSelChanged, this, &CGasAdsAnalysisCondEditor::OnConditionsFileChosen);
    FinishConstruction();
    HideControlsNotOffered();
    ShowPoButtonCaption(*this);
    // An isotherm entered by hand whose gas properties come from the property library: the
    // conditions file stays as it is, but the adsorptive may still be chosen.
    const QString description = m_cond.Description.ToQString();
    if (AskSampleState() == kStateEnteredData && description.contains(UiText(kTextEnteredData)) &&
        description.contains(QStringLiteral("NIST"))) {
        m_file->Disable();
        m_adsorptive->Enable(true);
    }
    // Taken last, after the locks and the special case above. Closing the adsorptive editor
    // consults it, so that a combo the sample had locked is not opened by that route.
    m_adsorptiveEnabled = m_adsorptive->IsEnabled();
}

// Can be repeated without harm, and is: once after construction and again after each change of the
// sample's state.
void CGasAdsAnalysisCondEditor::HideControlsNotOffered() {
    for (unsigned id : m_hiddenControls)
        if (QWidget* w = GetWnd() ? FindControl(GetWnd(), static_cast<int>(id)) : nullptr)
            w->hide();
}

void CGasAdsAnalysisCondEditor::OnUnitChanged(CUnitsType type, int16_t) {
    if (ConcernsPoButton(type)) ShowPoButtonCaption(*this);
}

void CGasAdsAnalysisCondEditor::OnUnitsChanged() {
    ShowPoButtonCaption(*this);
}

// Gives the sample's state, or -1 when there is nobody to ask or the request is not accepted.
// Compare the result for equality only: -1 has all bits set, so a test with a mask would match
// every state.
int32_t CGasAdsAnalysisCondEditor::AskSampleState() {
    Hub* hub = HubMember()->GetHub();
    if (!hub || Key().IsEmpty()) return -1;
    CodeRequest r(0, 4);
    return hub->Request(HubMember(), Key(), r) == kHubAccept ? r.m_value : -1;
}

// Edits the same adsorptive part the combo chooses. The link disables the combo while the editor
// is open; the handler given here fills the list again on closing and enables it, unless it was
// locked when this editor was built.
bool CGasAdsAnalysisCondEditor::OpenAdsorptiveEditor() {
    return m_adsorptiveEditor.Open(m_container, *this, m_cond.AdsorptivePart(320),
                                   kTextAdsorptiveEditor, m_adsorptive, [this] {
                                       if (!m_adsorptiveEnabled) return;
                                       m_adsorptive->FillList();
                                       m_adsorptive->Enable(true);
                                   });
}

Editor* CGasAdsAnalysisCondEditor::FindPage(unsigned templateId) const {
    return NCondPages::Find(m_container, templateId);
}

bool CGasAdsAnalysisCondEditor::OpenPage(unsigned templateId,
                                         const std::function<void(CContainer*)>& make) {
    return NCondPages::Open(m_container, *this, templateId, make);
}

bool CGasAdsAnalysisCondEditor::OpenPressureOptionsPage() {
    // The page receives the absolute switch as it stands at this moment. Later clicks reach an
    // open page through OnAbsolutePressureChanged, so a page that depends on the switch has to be
    // told there too.
    return OpenPage(kPressureOptTemplate, [&](CContainer* page) {
        new CGasAdsPressureOptEditor(page, m_cond.PressureOptions, m_cond.GetHub(),
                                     NCondPages::FilePathOf(m_cond), m_cond.GetOptionFlags(),
                                     m_cond.AbsolutePressure != 0, IsConditionsOptionKeySet(1));
    });
}

bool CGasAdsAnalysisCondEditor::OpenPressureTablePage() {
    return OpenPage(kPressTableTemplate, [&](CContainer* page) {
        new CGasAdsPressTableEditor(kPressTableTemplate, page, m_cond.PressureTable, &m_cond,
                                    m_cond.GetHub(), NCondPages::FilePathOf(m_cond));
    });
}

// Opening, closing and updating the dosing page all take the id from here. A page is found by its
// template id, so a different choice in one of those places would miss a page that is open.
unsigned CGasAdsAnalysisCondEditor::DosingTemplate() const {
    return m_cond.GetOptionFlags().IsEnabled(kOptLowPressureDose) ? kDoseLowDoseTemplate
                                                                  : kDosePageTemplate;
}

bool CGasAdsAnalysisCondEditor::OpenPreparationPage() {
    return NCondPages::Preparation(m_container, *this, m_cond);
}

bool CGasAdsAnalysisCondEditor::OpenDosingPage() {
    const unsigned templateId = DosingTemplate();
    return OpenPage(templateId, [&](CContainer* page) {
        new CGasAdsDoseOptEditor(templateId, page, m_cond.DoseOptions, m_cond.GetOptionFlags(),
                                 m_cond.GetHub(), NCondPages::FilePathOf(m_cond),
                                 m_cond.AbsolutePressure != 0);
    });
}

bool CGasAdsAnalysisCondEditor::OpenFreeSpacePage() {
    return NCondPages::FreeSpace(m_container, *this, m_cond);
}

bool CGasAdsAnalysisCondEditor::OpenEquilibrationPage() {
    const unsigned templateId = m_cond.GetOptionFlags().IsEnabled(kOptEquilMethodForm)
                                    ? kEquilMethodTemplate
                                    : kEquilTemplate;
    return NCondPages::Equilibration(m_container, *this, m_cond, templateId);
}

bool CGasAdsAnalysisCondEditor::OpenBackfillPage() {
    const unsigned templateId = m_cond.GetOptionFlags().IsEnabled(kOptTableRows)
                                    ? kBackfillTableTemplate
                                    : kBackfillTemplate;
    return NCondPages::Backfill(m_container, *this, m_cond, templateId);
}

unsigned CGasAdsAnalysisCondEditor::PoAndTemperatureTemplate() const {
    // The tests are in order of precedence and the first match wins: a family with both the port 3
    // option and the method-form option gets the port 3 form.
    const CSubsetOptions& options = m_cond.GetOptionFlags();
    if (options.IsEnabled(kOptPort3PoForm)) return kCombinedPoTPort3Template;
    if (options.IsEnabled(kOptEquilMethodForm)) return kCombinedPoTMinuteTemplate;
    if (options.IsEnabled(kOptNoMeasureEach) || IsConditionsOptionKeySet(21))
        return kCombinedPoTNoEachTemplate;
    return kCombinedPoTTemplate;
}

bool CGasAdsAnalysisCondEditor::OpenPoAndTemperaturePage() {
    // Conditions of an analyzer this program cannot run keep their Po page closed.
    if (m_cond.IsIncompatibleModelFile()) return false;
    const CSubsetOptions& options = m_cond.GetOptionFlags();
    const unsigned templateId = PoAndTemperatureTemplate();
    return OpenPage(templateId, [&](CContainer* page) {
        new CCombinedPoAndTEditor(templateId, page, m_cond.PoAndT, options, m_cond.GetHub(),
                                  NCondPages::FilePathOf(m_cond), m_cond.AbsolutePressure != 0);
    });
}

// Closes a page with its changes either undone or kept. Keeping needs no extra step, since the
// editors write into the record as the user works. The modified marks are cleared on the views and
// on the page before it closes.
void CGasAdsAnalysisCondEditor::ClosePage(CContainer* page, bool revert) {
    for (int i = 0; i < page->ViewCount(); ++i) {
        if (revert) page->ViewAt(i)->Revert();
        page->ViewAt(i)->SetModified(false);
    }
    page->SetModified(false);
    page->Close(true);
}

int CGasAdsAnalysisCondEditor::OnModeChanged(zEvent*) {
    const uint16_t mode = m_cond.AnalysisMode;
    if (mode == m_shownMode) return 0;
    std::vector<unsigned> concerned;
    // Only pages the new mode has no use for are affected: the pressure options and table when
    // changing to dosing, the dosing page when changing to target pressures. An unknown mode value
    // changes nothing.
    if (mode == CGasAdsAnalysisCond::kDosing)
        concerned = {kPressureOptTemplate, kPressTableTemplate};
    else if (mode == CGasAdsAnalysisCond::kTargetPressures)
        concerned = {DosingTemplate()};
    else
        return 0;
    std::vector<CContainer*> pages;
    if (m_container)
        for (unsigned t : concerned)
            if (CContainer* page = m_container->GetChild(m_container->FindChildWithView(t)))
                pages.push_back(page);
    bool modified = false;
    for (CContainer* page : pages) modified = modified || page->IsModified();
    // Yes is the starting answer, so pages without changes are closed without a question. When
    // asked, Yes keeps the changes, No reverts them, and Cancel leaves the pages open.
    EUiAnswer answer = EUiAnswer::Yes;
    if (modified) answer = UiMessages().AskYesNoCancel(kQuestionModeSwitch, QString(), GetWnd());
    if (answer == EUiAnswer::Cancel) {
        // The radio has already stored the new mode, so cancelling must write the old one back.
        // Refresh then corrects the buttons on the screen, and ApplyRules opens and closes the
        // page buttons to match.
        m_cond.AnalysisMode = m_shownMode;
        m_mode->Refresh();
        m_mode->ApplyRules();
        return 0;
    }
    for (CContainer* page : pages) ClosePage(page, answer == EUiAnswer::No);
    m_shownMode = mode;
    SetModified(true);
    return 0;
}

int CGasAdsAnalysisCondEditor::OnAbsolutePressureChanged(zEvent*) {
    const bool on = m_cond.AbsolutePressure != 0;
    // A page that is not open is found as null, and the cast keeps it null, so each block acts
    // only on an open page of the expected type. The page ids come from the same functions that
    // opened them.
    if (auto* equil = dynamic_cast<CGasAdsAnalysisEquilEditor*>(FindPage(kEquilTemplate)))
        equil->SetAbsolutePressure(on);
    if (auto* equil = dynamic_cast<CGasAdsAnalysisEquilEditor*>(FindPage(kEquilMethodTemplate)))
        equil->SetAbsolutePressure(on);
    if (auto* table = dynamic_cast<CGasAdsPressTableEditor*>(FindPage(kPressTableTemplate)))
        table->UpdateScale(on);
    if (auto* opt = dynamic_cast<CGasAdsPressureOptEditor*>(FindPage(kPressureOptTemplate)))
        opt->ShowHighPressureDelay(on);
    // Only switching on sets the option. Switching off leaves it at 0, and the user may then
    // choose again on the page.
    if (on) m_cond.PoAndT.poOption = 0;
    if (auto* poT = dynamic_cast<CPoAndTEditor*>(FindPage(PoAndTemperatureTemplate())))
        poT->SetAbsolutePressure(on);
    if (auto* dose = dynamic_cast<CGasAdsDoseOptEditor*>(FindPage(DosingTemplate())))
        dose->SetAbsolutePressure(on);
    // Absolute target pressures need no saturation pressure: Po is entered (and the start of
    // the analysis then sends 1000); the options were set above, before the pages were told.
    return 0;
}

// Handles one kind of message itself, a code request of kind 10 for this editor's own key, which
// carries the sample's new state. Everything else goes straight to the base class. The tag is
// checked before the cast below, which would otherwise read another request type's memory.
void CGasAdsAnalysisCondEditor::OnRecordNotify(const SHubKey& key, CBaseRequest& request) {
    if (key != Key() || request.m_tag != CodeRequest::kTag || request.m_kind != 10) {
        CMMIEditor::OnRecordNotify(key, request);
        return;
    }
    const int32_t state = static_cast<CodeRequest&>(request).m_value;
    if (auto* table = dynamic_cast<CGasAdsPressTableEditor*>(FindPage(kPressTableTemplate)))
        table->SetReadOnly(true);
    // The pages that edit what the new state locks are closed (their changes stay).
    if (m_container)
        for (unsigned t : std::initializer_list<unsigned>{kPressTableTemplate, kEquilTemplate,
                                                          kEquilMethodTemplate, DosingTemplate(),
                                                          PoAndTemperatureTemplate()})
            if (CContainer* page = m_container->GetChild(m_container->FindChildWithView(t)))
                page->Close(false);
    CMMIEditor::OnRecordNotify(key, request);
    if (state == 4) {
        // Data entered by hand: the free space and Po are entered as well.
        m_cond.FreeSpace.Type = 2;
        m_cond.PoAndT.poOption = 0;
        m_cond.PoAndT.temperatureOption = 0;
    } else if (m_modeShown) {
        // Comes after the base handler, so enabling the mode choice has the last word. It is
        // skipped for families whose mode controls are hidden.
        m_mode->Enable(true);
    }
    // Done last, so that controls the family does not offer end up hidden whatever the steps above
    // did to them.
    HideControlsNotOffered();
}

int CGasAdsAnalysisCondEditor::OnConditionsFileChosen(zEvent*) {
    QString path;
    // A selection that does not lead to a file ends here, with the record and the modified mark
    // unchanged.
    if (!m_file->TrySelectedFile(path) || path.isEmpty()) return 0;
    if (!LoadConditionsFile(m_cond, path)) return 0;
    // The file may bring another mode. Without this line the next click on the mode would be
    // compared with the mode of the replaced conditions, and a real change could pass as none.
    m_shownMode = m_cond.AnalysisMode;
    // Open child pages refer to parts of the same record, so they are refreshed along with this
    // editor's own fields.
    if (m_container) m_container->RefreshAll();
    RefreshFields();
    SetModified(true);
    return 0;
}

// ---- the novice sub-editor ----

CAnlCondNoviceSubEditor::CAnlCondNoviceSubEditor(CGasAdsAnalysisCond& cond, CMMIEditor* owner,
                                                 unsigned controlId)
    : CSubEditor(owner), m_cond(cond), m_owner(owner) {
    m_fileName = m_cond.Description.ToQString();
    m_file = new CFileSelectComboField(controlId, NCondPages::ConditionFolders(), &m_fileName,
                                       "*.ANC", true, m_cond.GetFileFamily().ToQString());
    AddField(m_file);
    // The lock is registered with the owning editor, because this part has no sample state of its
    // own. The mask is the one the full editor uses for its file combo.
    owner->RegisterLockField(m_file, 3);
    m_file->Subscribe(kEvSelChanged, this, &CAnlCondNoviceSubEditor::OnConditionsFileChosen);
}

// Follows the same steps as the full editor's handler, but refreshes and marks the owner, since
// the owner's fields show the record. No child pages or mode are tracked here.
int CAnlCondNoviceSubEditor::OnConditionsFileChosen(zEvent*) {
    QString path;
    if (!m_file->TrySelectedFile(path) || path.isEmpty()) return 0;
    if (!LoadConditionsFile(m_cond, path)) return 0;
    m_owner->RefreshFields();
    m_owner->SetModified(true);
    return 0;
}

// ---- the editor of an adsorptive part ----

CAdsorptiveEditorLink::~CAdsorptiveEditorLink() {
    // Stops a still open editor from calling into a link that no longer exists. After a normal
    // close the pointer is null and there is nothing to undo.
    if (m_editor) m_editor->Unsubscribe(this, kEvFrameClose, kFrameClosing);
}

namespace {

// A new page in `container` for the form `templateId`; null when it cannot be opened, with the
// analyst told where the form itself is missing.
CContainer* OpenFormPage(CContainer* container, Editor& owner, unsigned templateId, int& index) {
    // The template is checked before a child is opened, so a missing form leaves no empty page
    // behind. The index is set only past this point; callers test the returned page before they
    // use it.
    if (!FindDialogTemplate(static_cast<int>(templateId))) {
        UiMessages().ShowWarning(kMessageNoForm, QString(), owner.GetWnd());
        return nullptr;
    }
    index = container->OpenChild(&owner);
    return container->GetChild(index);
}

}  // namespace

bool CAdsorptiveEditorLink::Open(CContainer* container, Editor& owner,
                                 qvx::CAdsorptiveDataSubset& part, int titleText, CMMField* combo,
                                 std::function<void()> onClosed) {
    if (!container) return false;
    const unsigned templateId = static_cast<unsigned>(part.GetEditorTemplateId());
    const int open = container->FindChildWithView(templateId);
    // One editor per form: if it is already open it is brought forward, and the earlier closing
    // handler stays in force while the new one is dropped.
    if (open >= 0) {
        container->ShowChild(open);
        return true;
    }
    qvx::RegisterAdsorptiveTemplates();
    int index = -1;
    CContainer* page = OpenFormPage(container, owner, templateId, index);
    if (!page) return false;
    auto* editor = static_cast<Editor*>(part.CreateEditor(page));
    if (!editor) {
        // Without an editor the new page would stay as an empty child, so it is closed before
        // failure is reported.
        page->Close(true);
        return false;
    }
    m_editor = editor;
    m_page = page;
    m_onClosed = std::move(onClosed);
    // From here until the editor closes, the part is edited in one place only. The caller's
    // closing handler is what enables the combo again.
    if (combo) combo->Disable();
    const QString title = UiText(titleText);
    editor->SetTitle(title);
    page->SetTitle(title);
    editor->Subscribe(kEvFrameClose, this, &CAdsorptiveEditorLink::OnEditorClosing, kFrameClosing);
    editor->PushSnapshot();
    page->SwitchView(0, false);
    container->RelayoutChild(index);
    // Paired with the unregistering in OnEditorClosing, which needs the page pointer kept above.
    ContainerHost()->RegisterWindow(page);
    return true;
}

// Clears the link's pointers before it calls the handler, so the handler finds the link free and
// could open another editor. The handler is moved out first, which makes it run once per opening;
// an empty one is skipped.
int CAdsorptiveEditorLink::OnEditorClosing(zEvent*) {
    if (!m_editor) return 0;
    ContainerHost()->UnregisterWindow(m_page);
    m_editor = nullptr;
    m_page = nullptr;
    if (auto done = std::move(m_onClosed)) done();
    return 0;
}

namespace NCondPages {

// Gives an empty string for a record that belongs to no file, so the file spec is read only where
// there is a root file.
QString FilePathOf(const CCoordSubset& record) {
    return record.GetRootFile() ? record.GetFileSpec().GetFullPath().ToQString() : QString();
}

std::vector<QString> ConditionFolders() {
    std::vector<QString> folders;
    if (CFileSubsystem* files = GetFileSubsystem())
        folders.push_back(files->GetDirectoryInfoForType(1).GetBrowseLocation().ToQString());
    return folders;
}

// Gives the first view of the open page built from this template, or null when the container, the
// page or its view is absent. Callers use the null to mean that the page is closed.
Editor* Find(CContainer* container, unsigned templateId) {
    if (!container) return nullptr;
    CContainer* page = container->GetChild(container->FindChildWithView(templateId));
    return page && page->ViewCount() > 0 ? page->ViewAt(0) : nullptr;
}

bool Open(CContainer* container, Editor& owner, unsigned templateId,
          const std::function<void(CContainer*)>& make) {
    if (!container) return false;
    const int open = container->FindChildWithView(templateId);
    // A page that is already open is shown as it is and `make` is not called, so values passed to
    // its constructor are not renewed by a second click.
    if (open >= 0) {
        container->ShowChild(open);
        return true;
    }
    int index = -1;
    CContainer* page = OpenFormPage(container, owner, templateId, index);
    if (!page) return false;
    // `make` has to build its editor on the page it is given, because view 0 of that page is shown
    // straight afterwards.
    make(page);
    page->SwitchView(0, false);
    container->RelayoutChild(index);
    return true;
}

bool Preparation(CContainer* container, Editor& owner, CGasAdsAnalysisCond& cond) {
    const CSubsetOptions& options = cond.GetOptionFlags();
    // The minute form takes precedence over the heating form, so a family with both options gets
    // the minute form; with neither it gets the plain one.
    const unsigned templateId = options.IsEnabled(kOptMinutePrep)    ? kPrepMinuteTemplate
                                : options.IsEnabled(kOptHeatingPrep) ? kPrepHeatingTemplate
                                                                     : kPrepTemplate;
    return Open(container, owner, templateId, [&](CContainer* page) {
        new CGasAdsAnalysisPrepEditor(templateId, page, cond.Preparation, cond.AdsorptivePart(334),
                                      options, cond.GetHub(), NCondPages::FilePathOf(cond));
    });
}

bool FreeSpace(CContainer* container, Editor& owner, CGasAdsAnalysisCond& cond) {
    const CSubsetOptions& options = cond.GetOptionFlags();
    // Same pattern as for preparation: the plain form wins over the type 1 form, and the standard
    // form is what remains.
    const unsigned templateId = options.IsEnabled(kOptPlainFreeSpace)   ? kFreeSpacePlainTemplate
                                : options.IsEnabled(kOptFreeSpaceType1) ? kFreeSpaceType1Template
                                                                        : kFreeSpaceTemplate;
    return Open(container, owner, templateId, [&](CContainer* page) {
        new CGasAdsFreespaceEditor(templateId, page, cond.FreeSpace, cond.GetHub(),
                                   NCondPages::FilePathOf(cond), options.IsEnabled(kOptLockMask5));
    });
}

bool Equilibration(CContainer* container, Editor& owner, CGasAdsAnalysisCond& cond,
                   unsigned templateId) {
    // The caller picks the form, since it alone is asked for by id here; the options that change
    // limits and locks are read from the record at the moment the page is made.
    return Open(container, owner, templateId, [&](CContainer* page) {
        new CGasAdsAnalysisEquilEditor(templateId, page, cond.Equilibration, cond.GetHub(),
                                       NCondPages::FilePathOf(cond), cond.AbsolutePressure != 0,
                                       cond.GetOptionFlags().IsEnabled(kOptLockMask5),
                                       cond.GetOptionFlags().IsEnabled(kOptAbsoluteHigh));
    });
}

bool Backfill(CContainer* container, Editor& owner, CGasAdsAnalysisCond& cond,
              unsigned templateId) {
    return Open(container, owner, templateId, [&](CContainer* page) {
        // The terminal backfill gas has its own adsorptive part, 335, apart from the 334 handed to
        // preparation and the 320 of the analysis gas. Choosing one does not touch the others.
        new CGasAdsAnalysisBackfEditor(templateId, page, cond.Backfill, cond.AdsorptivePart(335),
                                       cond.GetHub(), NCondPages::FilePathOf(cond),
                                       cond.GetOptionFlags().IsEnabled(kOptLockMask5));
    });
}

}  // namespace NCondPages

CAnlCondNoviceSubEditor* CreateAnlCondNoviceSubEditor(CGasAdsAnalysisCond& cond, CMMIEditor* owner,
                                                      unsigned controlId) {
    return new CAnlCondNoviceSubEditor(cond, owner, controlId);
}

// ---- opening the editor ----

int32_t CGasAdsAnalysisCond::EditDialog(void*) {
    // Families with the analysis mode get the full editor; the others the compact one on the
    // table, once its forms are registered (until then the full editor serves every family).
    RegisterAnalysisCondTemplates();
    const auto wanted =
        static_cast<int32_t>(CondForm(static_cast<unsigned>(GetEditorTemplateId())));
    // The compact form needs all three: no mode option, a wanted form other than the full one, and
    // a registered template for it. If any of them fails the full editor is used, so a family
    // whose compact form is not registered still gets an editor.
    const bool compact = !GetOptionFlags().IsEnabled(kOptModeShown) &&
                         wanted != static_cast<int32_t>(kCondEditorTemplate) &&
                         FindDialogTemplate(wanted) != nullptr;
    const unsigned templateId = compact ? static_cast<unsigned>(wanted) : kCondEditorTemplate;
    if (!FindDialogTemplate(static_cast<int>(templateId))) {
        RecordsLog::Log(CStr::CStrFromResource(kMessageNoForm));
        return 0;
    }
    // The handler captures the template id and the choice by value, so it does not depend on this
    // function's locals when the container calls it to build the view.
    auto* record =
        new CCoordSubsetRecord(*this, [templateId, compact](CCoordSubset& doc, CContainer* c) {
            auto& cond = static_cast<CGasAdsAnalysisCond&>(doc);
            if (compact)
                new CPTAnalysisCondEditor(templateId, c, cond, cond.GetHub(),
                                          NCondPages::FilePathOf(cond));
            else
                new CGasAdsAnalysisCondEditor(templateId, c, cond, cond.GetHub(),
                                              NCondPages::FilePathOf(cond));
            return true;
        });
    auto* container = new CContainer(record, true);
    // The result tells whether the window was created: 1 for yes, 0 for no. The missing-form case
    // above also gives 0, after writing to the log.
    return container->CreateFrame() ? 1 : 0;
}
