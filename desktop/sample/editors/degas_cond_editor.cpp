/*
 * Lays out the degas conditions dialogs and runs the forms that edit a degas record in place.
 * Value fields are bound to the record's own members, while the grid checks each typed cell itself
 * before handing it to the record's table. Choosing a file or a prep unit's port replaces the
 * whole record, after which the helper values are reloaded and the fields refreshed. The dialogs
 * must be registered before an editor is opened, and the prep unit source set before one is built,
 * because the unit list is filled once in the constructor.
 */
#include "desktop/sample/editors/degas_cond_editor.h"

#include <QWidget>

#include "desktop/core/log.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/hub.h"
#include "desktop/records/records_log.h"
#include "desktop/records/subset_file.h"
#include "desktop/sample/editors/record_fields.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/file_pick_combo.h"
#include "desktop/ui/list_fields.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"

namespace {

constexpr unsigned short kLockSelector = 3;
constexpr unsigned short kDegasLockValues = 35;
constexpr unsigned kTextNoUnit = 2841;
// The port box has its "no unit" entry at index 0, so the indices 1 to 6 are the port numbers
// themselves.
constexpr int kPorts = 6;

// The source lives in a function-local static, so it exists from the first call on, whichever code
// makes it. Returning a reference lets the setter replace it; users copy the shared pointer and so
// keep the source alive while they work with it.
std::shared_ptr<IDegasPrepUnitSource>& PrepUnitSource() {
    static std::shared_ptr<IDegasPrepUnitSource> source;
    return source;
}

// A value row: label (edit id - 1), edit, units (edit id + 1).
void AddValue(std::vector<SDlgItem>& items, unsigned edit, const char* label, int row,
              int col = 0) {
    // Each value takes three consecutive ids, so two edit ids must lie at least three apart.
    // NumberField and the loops that hide unused rows count on the same triple.
    items.push_back(DlgItem(edit - 1, ECtlKind::Static, label, row, col));
    items.push_back(DlgItem(edit, ECtlKind::Edit, "", row, col + 1));
    items.push_back(DlgItem(edit + 1, ECtlKind::Static, "mmHg/s", row, col + 2));
}

void AddFileRow(std::vector<SDlgItem>& items) {
    items.push_back(DlgItem(9300, ECtlKind::Static, "Degas conditions:", 0, 0));
    items.push_back(DlgItem(kCtlDegasFile, ECtlKind::Combo, "", 0, 1, 5));
}

// Fills eight rows, from row to row + 7. What is placed below must start at row + 8, except the
// backfill type buttons, which share the last row.
void AddEvacuation(std::vector<SDlgItem>& items, int row) {
    AddValue(items, kCtlEvacRampRate, "Ramp rate:", row);
    AddValue(items, kCtlEvacTargetTemp, "Target temperature:", row + 1);
    AddValue(items, kCtlEvacRate, "Evacuation rate:", row + 2);
    AddValue(items, kCtlUnrestrictedEvac, "Unrestricted evacuation from:", row + 3);
    AddValue(items, kCtlVacuumLevel, "Vacuum level:", row + 4);
    AddValue(items, kCtlEvacTime, "Evacuation time:", row + 5);
    AddValue(items, kCtlHoldPressure, "Hold pressure:", row + 6);
    items.push_back(DlgItem(kCtlBackfill, ECtlKind::Check, "Backfill at the end", row + 7, 0));
}

// Must get the row of the backfill check box, which is the evacuation block's first row + 7; the
// radio buttons stand to its right in columns 1 and 2.
void AddBackfillType(std::vector<SDlgItem>& items, int row) {
    items.push_back(DlgItem(kCtlBackfillType0, ECtlKind::Radio, "With the analysis gas", row, 1));
    items.push_back(
        DlgItem(kCtlBackfillType1, ECtlKind::Radio, "With the backfill gas", row, 2, 2));
}

// The grid covers four rows and the buttons follow at row + 4, so the block takes five rows in
// all.
void AddGrid(std::vector<SDlgItem>& items, int row) {
    items.push_back(DlgItem(kCtlDegasGrid, ECtlKind::Grid, "", row, 0, 6, 4));
    items.push_back(DlgItem(kCtlDegasInsert, ECtlKind::Button, "Insert", row + 4, 0));
    items.push_back(DlgItem(kCtlDegasDelete, ECtlKind::Button, "Delete", row + 4, 1));
    items.push_back(DlgItem(kCtlDegasClear, ECtlKind::Button, "Clear", row + 4, 2));
    items.push_back(DlgItem(kCtlDegasAppend, ECtlKind::Button, "Append", row + 4, 3));
}

// The text a cell of the column shows for a value.
QString GetCellTextOf(const CBaseFormatter* formatter, int col, double value) {
    if (!formatter) return {};
    // The casts here are unchecked, so the column number has to agree with the formatter type that
    // SetupColumns installed: whole 16-bit numbers for data column 2, doubles for the others. A
    // new or moved column needs a change here, in FillRow and in OnCellChanged.
    if (col == 2)
        return static_cast<const TFormatter<uint16_t>*>(formatter)
            ->FormatDisplayText(static_cast<uint16_t>(value))
            .ToQString()
            .trimmed();
    return static_cast<const TFormatter<double>*>(formatter)
        ->FormatDisplayText(value)
        .ToQString()
        .trimmed();
}

CMMNumericEditField<double>* NumberField(unsigned id, TFormattedNumeric<double>* value) {
    return new CMMNumericEditField<double>(id, value, id - 1, id + 1);
}

}  // namespace

// An editor that is already open keeps the unit list it was built with, but asks the source set
// here when its unit or port is changed.
void SetDegasPrepUnitSource(std::shared_ptr<IDegasPrepUnitSource> source) {
    PrepUnitSource() = std::move(source);
}

void RegisterDegasCondTemplates() {
    // Mode 0: the single heating step and the evacuation settings (each set shown by option).
    std::vector<SDlgItem> mode0;
    AddFileRow(mode0);
    AddValue(mode0, kCtlPrepRampRate, "Heating ramp rate:", 1);
    AddValue(mode0, kCtlSoakTemperature, "Soak temperature:", 2);
    AddValue(mode0, kCtlSoakTime, "Soak time:", 3);
    AddEvacuation(mode0, 4);
    RegisterDialogTemplate({static_cast<int>(kDegasTemplateMode0), 0, "Degas conditions", mode0});

    // Mode 1: the vacuum prep unit with its table.
    std::vector<SDlgItem> mode1;
    AddFileRow(mode1);
    AddGrid(mode1, 1);
    // Row numbers follow from the block sizes: the grid starts at 1, its buttons are at 5, the
    // evacuation rows run from 6 to 13, and the backfill type shares row 13 with its check box.
    // Mode 2 has one more row on top, which gives 2, 6, 7 and 14.
    AddEvacuation(mode1, 6);
    AddBackfillType(mode1, 13);
    RegisterDialogTemplate({static_cast<int>(kDegasTemplateMode1), 0, "Degas conditions", mode1});

    // Mode 2: the table, the combined settings and the choice of a prep unit's port.
    std::vector<SDlgItem> mode2;
    AddFileRow(mode2);
    mode2.push_back(DlgItem(kCtlPrepUnitLabel, ECtlKind::Static, "Prep unit:", 1, 0));
    mode2.push_back(DlgItem(kCtlPrepUnit, ECtlKind::Combo, "", 1, 1));
    mode2.push_back(DlgItem(kCtlPrepPortLabel, ECtlKind::Static, "Port:", 1, 2));
    mode2.push_back(DlgItem(kCtlPrepPort, ECtlKind::Combo, "", 1, 3));
    mode2.push_back(DlgItem(kCtlDegasPortControl, ECtlKind::Button, "Port settings...", 1, 4));
    AddGrid(mode2, 2);
    AddEvacuation(mode2, 7);
    AddBackfillType(mode2, 14);
    RegisterDialogTemplate({static_cast<int>(kDegasTemplateMode2), 0, "Degas conditions", mode2});

    // Mode 3: the table alone.
    std::vector<SDlgItem> mode3;
    AddFileRow(mode3);
    AddGrid(mode3, 1);
    RegisterDialogTemplate({static_cast<int>(kDegasTemplateMode3), 0, "Degas conditions", mode3});
}

// ---- the degas table's grid ----

CDegasTableEditor::CDegasTableEditor(CMMBaseView* view, unsigned gridId, CDegasTable& table)
    : CMMGridSubEditor(view, gridId), m_table(table) {}

// Grid columns count from 1 here, while the table and OnCellChanged count data columns from 0;
// soak temperature, ramp rate and soak time are thus 1, 2, 3 in the grid and 0, 1, 2 in the data.
void CDegasTableEditor::SetupColumns() {
    // The lower limit of one row matches DeleteRow, which refuses to remove the last step.
    SetRowLimits(1, CDegasTable::kMaxSteps);
    AddColumn(UiText(8329), 10, UiText(8332));
    m_field->SetColumnInfo(1, std::make_unique<CMMColumnInfo<double>>(1, UiText(8329), UiText(8332),
                                                                      DSoakTemp::Formatter()));
    CDegasTable::SRange ramp{};
    // Without a ramp range the grid has the soak temperature column alone. FillRow recognises this
    // by the column count and leaves out the other two cells.
    if (m_table.ColumnRange(1, ramp)) {
        // The column validates with the limits of the ramp rate it edits.
        SNumberFormat format = FixedFormat(4, ramp.decimals);
        auto formatter = std::make_unique<TFormatter<double>>(
            ramp.min, ramp.max, 10.0, format, FixedFormat(0, ramp.decimals),
            CUnitsTypeList::CUnitsTypeListOf(AbsTempRate_T::Instance()));
        AddColumn(UiText(8330), 10, UiText(8334));
        m_field->SetColumnInfo(2, std::make_unique<CMMColumnInfo<double>>(
                                      2, UiText(8330), UiText(8334), std::move(formatter)));
        AddColumn(UiText(8331), 10, UiText(8336));
        m_field->SetColumnInfo(3, std::make_unique<CMMColumnInfo<uint16_t>>(
                                      3, UiText(8331), UiText(8336), UISoakTime::Formatter()));
    }
    // Loading comes last because FillRow takes its formatters from the columns set up above.
    LoadGrid();
}

// Builds new cells for one step from the table. The grid row is row + 1, as the header occupies
// row 0.
void CDegasTableEditor::FillRow(int row) {
    const CDegasTableEntry& e = m_table.Entries[static_cast<size_t>(row)];
    auto soak = std::make_unique<CMMNumericGridCell<double>>();
    // The formatter has to be in place before RefreshText, which turns the value into the cell's
    // text.
    soak->SetFormatter(m_field->GetColumnFormatter(1));
    soak->value = e.SoakTemp;
    soak->RefreshText();
    m_field->ReplaceCell(row + 1, 1, std::move(soak));
    if (DataColumnCount() >= 3) {
        auto ramp = std::make_unique<CMMNumericGridCell<double>>();
        ramp->SetFormatter(m_field->GetColumnFormatter(2));
        // The ramp rate is obtained from the table's own function, as in OnCellChanged, and not
        // read from the entry, so both places show the same figure.
        m_table.RampRate(e, ramp->value);
        ramp->RefreshText();
        m_field->ReplaceCell(row + 1, 2, std::move(ramp));
        auto time = std::make_unique<CMMNumericGridCell<uint16_t>>();
        time->filterKind = kInputInteger;
        time->SetFormatter(m_field->GetColumnFormatter(3));
        time->value = e.StepSoakTime;
        time->RefreshText();
        m_field->ReplaceCell(row + 1, 3, std::move(time));
    }
    SetRowNumber(row);
}

// Rebuilds the whole grid from the table. Each change in the number of steps ends here, which
// keeps grid rows and table entries at the same indices.
void CDegasTableEditor::LoadGrid() {
    // The table is never empty in the editor.
    if (m_table.Count == 0) m_table.SetDefaults();
    // The defaults are set before this test, so the table has its steps even when there is no grid
    // to show them.
    if (!Grid()) return;
    DeleteAllRows();
    SetDataRowCount(m_table.Count);
    for (int r = 0; r < m_table.Count; ++r) FillRow(r);
}

void CDegasTableEditor::Refresh() {
    LoadGrid();
}

// The row only takes part in the range check. A full table returns false and leaves both table and
// grid as they were.
bool CDegasTableEditor::InsertRow(int row) {
    if (m_table.Count >= CDegasTable::kMaxSteps || row > 65534) return false;
    // A new step goes after the last one.
    m_table.Insert(CDegasTableEntry(), m_table.Count);
    LoadGrid();
    return true;
}

bool CDegasTableEditor::AppendRow() {
    if (m_table.Count >= CDegasTable::kMaxSteps) return false;
    m_table.Insert(CDegasTableEntry(), m_table.Count);
    LoadGrid();
    return true;
}

bool CDegasTableEditor::DeleteRow(int row) {
    // The range tests must come before the cast to 16 bits: row 65536 would otherwise become 0 and
    // remove the first step. A table with one step is refused as well.
    if (m_table.Count < 2 || row < 0 || row > 65534 || !m_table.Remove(static_cast<uint16_t>(row)))
        return false;
    LoadGrid();
    return true;
}

void CDegasTableEditor::Clear() {
    m_table.Clear();
    // If the table is now empty, LoadGrid gives it the default steps, so the user sees those and
    // not an empty grid.
    LoadGrid();
}

// Takes the text of an edited cell to the table in three steps: parse it with the column's
// formatter, compare it with the text of the stored value, and commit it only if the two differ.
void CDegasTableEditor::OnCellChanged(int row, int col, const QString& text) {
    if (row < 0 || row >= m_table.Count || col < 0) return;
    const CBaseFormatter* formatter = m_field->GetColumnFormatter(col + 1);
    double value = 0;
    bool parsed = false;
    if (col == 2) {
        // Soak time is parsed into its own 16-bit type and then widened, so that all columns can
        // share one double for the commit.
        uint16_t minutes = 0;
        parsed = static_cast<const TFormatter<uint16_t>*>(formatter)->ParseText(
            CStr::FromQString(text), nullptr, minutes);
        value = minutes;
    } else if (formatter) {
        parsed = static_cast<const TFormatter<double>*>(formatter)->ParseText(
            CStr::FromQString(text), nullptr, value);
    }
    // A text that is no number or lies outside the column's limits stores nothing; the text of
    // the stored value itself (a cell left unchanged) stores nothing either, so that leaving a
    // cell never rounds what is stored.
    if (!parsed || col > 2) return;
    const CDegasTableEntry& e = m_table.Entries[static_cast<size_t>(row)];
    // For column 1 this is only a starting value; the next line replaces it with the ramp rate.
    double current = col == 0 ? e.SoakTemp : e.StepSoakTime;
    if (col == 1) m_table.RampRate(e, current);
    const QString shown = GetCellTextOf(formatter, col, current);
    // Suppose 350.04 is stored and the column shows one decimal: leaving the cell gives the text
    // 350.0, which equals the shown text, so 350.04 stays. Typing 351 differs and is committed.
    if (shown == text.trimmed()) return;
    m_table.CommitCell(static_cast<uint16_t>(row), col, value);
}

// ---- the degas conditions form ----

CDegasCondEditor::CDegasCondEditor(CContainer* container, CDegasCond& record, Hub* hub,
                                   const QString& filePath, std::vector<QString> folders,
                                   IFilePickSource* source)
    : CMMIEditor(record.GetFormTemplateId(), container, &record, hub, filePath),
      m_record(record),
      m_name(record.Description.ToQString()) {
    // Two options decide which parts the form gets. Vacuum prep without the table gives the single
    // heating step, the table without vacuum prep gives the unit and port boxes, and the
    // evacuation settings appear with vacuum prep or in mode 2.
    const CSubsetOptions& options = m_record.Options();
    const bool table = options.IsEnabled(kOptDegasTable);
    const bool vacuum = options.IsEnabled(kOptVacuumPrep);
    const int mode = m_record.GetDisplayMode();
    QWidget* wnd = GetWnd();

    // The box works on m_name and not on the record's description, so m_name has to be set again
    // from the record before a refresh whenever the record is replaced.
    m_file = new CFileSelectComboField(kCtlDegasFile, std::move(folders), &m_name,
                                       QStringLiteral("*.DEG"), true,
                                       m_record.GetFileFamily().ToQString(), source);
    AddField(m_file);
    RegisterLockField(m_file, kLockSelector);
    m_file->Subscribe(kEvSelChanged, this, &CDegasCondEditor::OnFileSelected);

    // Creates, adds and locks a number field in one go; the field is returned so that the vacuum
    // level can subscribe to its commit.
    auto number = [this](unsigned id, TFormattedNumeric<double>* value) {
        auto* field = NumberField(id, value);
        AddField(field);
        RegisterLockField(field, kDegasLockValues);
        return field;
    };
    if (vacuum && !table) {
        number(kCtlPrepRampRate, &m_record.PrepRampRate);
        number(kCtlSoakTemperature, &m_record.SoakTemperature);
        // Soak time is a 16-bit number, so it cannot go through the helper for doubles and repeats
        // its steps.
        auto* soak = new CMMNumericEditField<uint16_t>(kCtlSoakTime, &m_record.SoakTime,
                                                       kCtlSoakTime - 1, kCtlSoakTime + 1);
        AddField(soak);
        RegisterLockField(soak, kDegasLockValues);
    } else {
        // Hides label, edit and units of each unused row. Templates that lack these controls yield
        // null, which is skipped.
        for (unsigned id : {kCtlPrepRampRate, kCtlSoakTemperature, kCtlSoakTime})
            for (unsigned c = id - 1; c <= id + 1; ++c)
                if (QWidget* w = FindControl(wnd, static_cast<int>(c))) w->hide();
    }
    if (table) {
        // The grid edits the record's table in place, so the table object must stay where it is
        // for as long as the grid editor lives.
        m_table = new CDegasTableEditor(this, kCtlDegasGrid, *m_record.DegasTable);
        m_table->SetRowButtons(
            new CMMButtonField(kCtlDegasInsert), new CMMButtonField(kCtlDegasDelete),
            new CMMButtonField(kCtlDegasClear), new CMMButtonField(kCtlDegasAppend));
    }
    if (table && !vacuum && FindControl(wnd, kCtlPrepUnit) && FindControl(wnd, kCtlPrepPort)) {
        m_unit = new CMMComboBoxField(kCtlPrepUnit);
        m_port = new CMMComboBoxField(kCtlPrepPort);
        AddField(m_unit);
        AddField(m_port);
        const std::shared_ptr<IDegasPrepUnitSource> units = PrepUnitSource();
        const std::vector<int> found = units ? units->Units() : std::vector<int>();
        // The entry for "no unit" carries -1, which OnUnitPortChanged rejects as a unit.
        if (found.empty()) m_unit->AddItem(UiText(kTextNoUnit), -1, false);
        // Units count from 0 in the source and from 1 on screen: unit 0 is shown as 1 but keeps 0
        // as its item data.
        for (int unit : found) m_unit->AddItem(QString::number(unit + 1), unit, false);
        m_port->AddItem(UiText(kTextNoUnit), 0, false);
        for (int p = 1; p <= kPorts; ++p) m_port->AddItem(QString::number(p), p, false);
        m_unit->SetCurSel(0);
        m_port->SetCurSel(0);
        // Subscribing after the first selection keeps the setup from reaching OnBoxChanged and
        // replacing the record.
        m_unit->Subscribe(kEvSelChanged, this, &CDegasCondEditor::OnBoxChanged);
        m_port->Subscribe(kEvSelChanged, this, &CDegasCondEditor::OnBoxChanged);
        if (found.empty())
            for (unsigned id : {kCtlPrepUnit, kCtlPrepPort, kCtlPrepUnitLabel, kCtlPrepPortLabel})
                if (QWidget* w = FindControl(wnd, static_cast<int>(id))) w->setEnabled(false);
    }
    // The button is hidden in just one case: a table without vacuum prep and without the port
    // control option.
    if (QWidget* w = FindControl(wnd, kCtlDegasPortControl))
        w->setVisible(!(table && !vacuum) || options.IsEnabled(kOptDegasPortControl));

    if (vacuum || mode == 2) {
        number(kCtlEvacRampRate, &m_record.EvacRampRate);
        number(kCtlEvacTargetTemp, &m_record.EvacTargetTemp);
        number(kCtlEvacRate, &m_record.EvacRate);
        number(kCtlUnrestrictedEvac, &m_record.UnrestrictedEvac);
        if (vacuum) {
            // The vacuum prep unit takes its set point in the vacuum-level unit.
            m_vacSet.SetValue(m_record.VacuumLevel.GetValue() * 1000.0);
            number(kCtlVacuumLevel, &m_vacSet)
                ->Subscribe(kEvCommitted, this, &CDegasCondEditor::OnVacuumLevelEntered);
        } else {
            number(kCtlVacuumLevel, &m_record.VacuumLevel);
        }
        number(kCtlEvacTime, &m_record.EvacTime);
        number(kCtlHoldPressure, &m_record.HoldPressure);
        auto* backfill = new CRecordCheck(kCtlBackfill, &m_record.Backfill);
        AddField(backfill);
        RegisterLockField(backfill, kDegasLockValues);
        backfill->Subscribe(kEvClicked, this, &CDegasCondEditor::OnBackfillClicked);
        if (table && FindControl(wnd, kCtlBackfillType0)) {
            m_backfillType =
                new CRecordRadio(kCtlBackfillType0, kCtlBackfillType1, &m_record.BackfillType);
            AddField(m_backfillType);
            RegisterLockField(m_backfillType, kDegasLockValues);
        }
    } else {
        for (unsigned id : {kCtlEvacRampRate, kCtlEvacTargetTemp, kCtlEvacRate,
                            kCtlUnrestrictedEvac, kCtlVacuumLevel, kCtlEvacTime, kCtlHoldPressure})
            for (unsigned c = id - 1; c <= id + 1; ++c)
                if (QWidget* w = FindControl(wnd, static_cast<int>(c))) w->hide();
        for (unsigned id : {kCtlBackfill, kCtlBackfillType0, kCtlBackfillType1})
            if (QWidget* w = FindControl(wnd, static_cast<int>(id))) w->hide();
    }
    FinishConstruction();
    // No click has happened yet, so the backfill type must be matched to the stored check mark
    // here.
    UpdateBackfillType();
    // While another holder of the file has the sample in analysis or done, the steps stay as
    // they are.
    if (m_table && HubMember()->GetHub() && !Key().IsEmpty()) {
        CodeRequest state(0, 4);
        // Only the table is locked, and only when another member answers the request with one of
        // these states. Without a hub, a key or an answer the steps stay editable. The question is
        // asked once, so a later change of state does not reach an open form.
        if (HubMember()->GetHub()->Request(HubMember(), Key(), state) == kHubAccept &&
            (state.m_value == 1 || state.m_value == 2 || state.m_value == 32))
            m_table->SetReadOnly(true);
    }
    FitCaptions(wnd);
}

CDegasCondEditor::~CDegasCondEditor() {
    // Runs in the destructor's body, while m_name and m_vacSet, to which fields hold pointers,
    // still exist.
    DestroyParts();
}

void CDegasCondEditor::UpdateBackfillType() {
    // The pointer is null on forms without the radio buttons, so callers need not check for them.
    if (m_backfillType) m_backfillType->Enable(m_record.Backfill != 0);
}

int CDegasCondEditor::OnBackfillClicked(zEvent*) {
    UpdateBackfillType();
    return 1;
}

int CDegasCondEditor::OnVacuumLevelEntered(zEvent*) {
    // Reverses the factor used when loading: an entry of 10 is stored as 0.01. Both factors have
    // to be changed together.
    m_record.VacuumLevel.SetValue(m_vacSet.GetValue() * 0.001);
    return 1;
}

int CDegasCondEditor::OnFileSelected(zEvent*) {
    QString path;
    if (m_file && m_file->TrySelectedFile(path) && !path.isEmpty()) OnFileChosen(path);
    return 1;
}

namespace {
// Opens a degas-condition file and copies it into `record`; reports the file's error otherwise.
bool CopyFromDegasFile(const QString& path, CDegasCond& record) {
    const CFileSpec fileSpec(CStr::FromQString(path));
    // The cast gives null both when the record has no hub and when its hub is no file manager; the
    // program's own manager then opens the file.
    CFileManager* manager = dynamic_cast<CFileManager*>(record.GetHub());
    CDegasCond chosen(manager ? manager : GetProgramFileManager(), fileSpec, kAccessSharedRead);
    CSubsetFile* file = chosen.GetRootFile();
    // A file that holds no degas conditions (or is not there) is not taken either.
    if (!chosen.IsOpen() || chosen.IsDamaged() || !file || !file->HasSubset(chosen.GetSubsetId())) {
        const int32_t error = chosen.GetFileError();
        // A file can open without an error and still hold no degas conditions. The error code is
        // then 0, and "not found" is reported in its place.
        CLogMessage().ShowFileError(error ? error : kFileErrNotFound, fileSpec.GetFullPath());
        return false;
    }
    // The record is assigned only after all checks, so a refused file leaves its values untouched.
    record = chosen;
    return true;
}
}  // namespace

bool CDegasCondEditor::OnFileChosen(const QString& path) {
    if (!CopyFromDegasFile(path, m_record)) {
        // The record still has its old description, and copying it back makes the box drop the
        // refused choice.
        m_name = m_record.Description.ToQString();
        RefreshFields();
        return false;
    }
    m_name = m_record.Description.ToQString();
    // m_vacSet does not follow the record by itself. It has to be recalculated before
    // RefreshFields, or the field would go on showing the previous level.
    if (m_record.Options().IsEnabled(kOptVacuumPrep))
        m_vacSet.SetValue(m_record.VacuumLevel.GetValue() * 1000.0);
    RefreshFields();
    UpdateBackfillType();
    SetModified(true);
    return true;
}

int CDegasCondEditor::OnBoxChanged(zEvent*) {
    OnUnitPortChanged();
    return 1;
}

// Port 0 stands for the record's own conditions, and ports 1 to 6 replace them with those of the
// chosen unit. The handler serves both boxes, so a new unit with a port already chosen loads that
// port's conditions too.
void CDegasCondEditor::OnUnitPortChanged() {
    if (!m_unit || !m_port) return;
    // The snapshot is taken only while no port is applied. Going from port 0 to 2, then 5, then 0
    // saves the record once, before port 2, and brings back the user's own values at the end.
    if (!m_appliedPort && !m_record.HasSnapshot()) m_record.PushSnapshot();
    const int port = m_port->GetCurSel();
    const std::shared_ptr<IDegasPrepUnitSource> units = PrepUnitSource();
    if (port >= 1 && port <= kPorts) {
        const int sel = m_unit->GetCurSel();
        const int unit = sel >= 0 ? m_unit->GetItemData(sel) : -1;
        CDegasCond taken(&m_record.Options());
        // The source counts ports from 0, so port 3 is asked for as 2. If there is no source, no
        // unit or no answer, the record stays as it is.
        if (!units || unit < 0 || !units->ConditionsFor(unit, port - 1, taken)) return;
        m_record = taken;
        m_appliedPort = port;
        SetModified(true);
    } else {
        if (m_record.HasSnapshot()) m_record.RestoreSnapshot();
        m_record.ClearSnapshots();
        m_appliedPort = 0;
    }
    // m_vacSet needs no update here: the unit and port boxes exist only without vacuum prep, and
    // the vacuum level field is then bound to the record directly.
    m_name = m_record.Description.ToQString();
    RefreshFields();
    UpdateBackfillType();
}

bool OpenDegasCondEditor(CContainer* container, CDegasCond& record,
                         std::unique_ptr<CDegasCondEditor>& editor) {
    // An unregistered template returns false before anything is built and leaves the caller's
    // editor pointer unchanged.
    if (!FindDialogTemplate(record.GetFormTemplateId())) return false;
    editor = std::make_unique<CDegasCondEditor>(container, record);
    return true;
}

// ---- the novice form's file choice ----

CNoviceDegasCondEditor::CNoviceDegasCondEditor(CMMBaseView* view, CDegasCond& record,
                                               unsigned selectorId, unsigned labelId,
                                               std::vector<QString> folders,
                                               IFilePickSource* source)
    : CSubEditor(view), m_record(record), m_name(record.Description.ToQString()) {
    m_file =
        new CFileSelectComboField(selectorId, std::move(folders), &m_name, QStringLiteral("*.DEG"),
                                  true, m_record.GetFileFamily().ToQString(), source);
    AddField(m_file);
    if (m_view) m_view->RegisterLockField(m_file, kDegasLockValues);
    m_file->Subscribe(kEvSelChanged, this, &CNoviceDegasCondEditor::OnFileSelected);
    // A label id of 0 means that the form has no label for the box.
    if (labelId) {
        auto* label = new CMMStaticField(labelId);
        AddField(label);
        if (m_view) m_view->RegisterLockField(label, kLockSelector);
    }
}

int CNoviceDegasCondEditor::OnFileSelected(zEvent*) {
    QString path;
    if (m_file && m_file->TrySelectedFile(path) && !path.isEmpty()) OnFileChosen(path);
    return 1;
}

// The name is read back and the view refreshed on failure too, so the box returns to the
// conditions still in the record. The form counts as modified only when the file was taken.
bool CNoviceDegasCondEditor::OnFileChosen(const QString& path) {
    const bool ok = CopyFromDegasFile(path, m_record);
    m_name = m_record.Description.ToQString();
    // Without a view the record and m_name are already up to date, and there is nothing to refresh
    // or mark.
    if (!m_view) return ok;
    m_view->RefreshFields();
    if (ok) m_view->SetModified(true);
    return ok;
}

// For use after the record was changed elsewhere: it updates the name and the box only, and
// neither changes the record nor marks the form as modified.
void CNoviceDegasCondEditor::Reload() {
    m_name = m_record.Description.ToQString();
    if (m_file) m_file->Refresh();
}

CNoviceDegasCondEditor* CreateNoviceDegasCondEditor(CMMBaseView* view, CDegasCond& record,
                                                    unsigned selectorId, unsigned labelId) {
    return new CNoviceDegasCondEditor(view, record, selectorId, labelId);
}
