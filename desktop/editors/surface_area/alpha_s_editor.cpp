/*
 * Edits the options of an alpha-S report: its reference table, its standard surface area, the fit
 * range and the plot settings. Fields and grid work straight on the report's members. The row
 * commands change the reference vector, rebuild the cells and report through Changed, while
 * ReadTable takes area and points from a file and then refreshes form and grid. The cells hold
 * copies of the values, so code that changes the vector by another way has to call LoadRows
 * afterwards. The text format is handled by ParseAlphaSTable and FormatAlphaSTable, which do not
 * touch the form.
 */
#include "desktop/editors/surface_area/alpha_s_editor.h"

#include <QFile>
#include <QFileDialog>
#include <charconv>

#include "desktop/core/formatted_value.h"
#include "desktop/core/log.h"
#include "desktop/core/units.h"
#include "desktop/editors/pore_size/psd_form_support.h"
#include "desktop/records/file_spec.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/reporttypes/shared/value_formats.h"
#include "desktop/reporttypes/surface_area/sa_values.h"
#include "desktop/sample/editors/record_fields.h"
#include "desktop/sample/mm_point.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/container.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/sub_editor.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"

using psdform::Control;

namespace {

// The point an empty table starts from and that the first row is checked against.
constexpr double kAlsFirstPressure = 1e-9;
constexpr double kAlsFirstAlpha = 1e-4;
// The directory-table entry of the reference files.
constexpr int kAlsReferenceDirectory = 11;
// Counted without the '\n' but with a '\r' before it, since the reader cuts its lines at '\n'
// only.
constexpr size_t kAlsMaxLine = 999;
constexpr int kAlsShownPath = 54;

QString AlsText(unsigned id) {
    return CStr::CStrFromResource(id).ToQString();
}

// The first number of a text, leading white space skipped and anything after it ignored.
bool AlsNumber(std::string_view text, double& value) {
    // A text that is empty or all blanks has no number. On a false answer the caller's value must
    // not be relied on to have been set.
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) return false;
    const char* first = text.data() + start;
    // from_chars takes the decimal point whatever the user's locale, so a file written on one
    // machine reads the same on another. A number outside the range of a double comes back as an
    // error and counts as no number.
    const auto r = std::from_chars(first, text.data() + text.size(), value);
    return r.ec == std::errc() && r.ptr != first;
}

// The shortest text that reads back as the same value (a point, no grouping): six significant
// digits would write 0.9999996 as 1, which the reader drops.
std::string AlsFormatNumber(double v) {
    // The shortest form of a double needs at most 24 characters, as in -2.2250738585072014e-308,
    // so 32 always suffice and the error code need not be looked at.
    char text[32];
    const auto r = std::to_chars(text, text + sizeof text, v);
    return std::string(text, r.ptr);
}

}  // namespace

// Walks the bytes line by line: an optional area line first, then one point per line. For
// "Area=200", "0.1 0.5", "1.0 1.2" it answers the area 200 and the single point (0.1, 0.5): the
// pressure 1.0 is not below 1, so that line is passed over, and nothing is rejected because a
// point was already held. Empty input gives no points and is not marked rejected.
SAlphaSFile ParseAlphaSTable(const std::string& bytes) {
    SAlphaSFile out;
    const double maxAlpha = DAlphaS::Formatter().GetMaximum();
    size_t at = 0;
    bool first = true;
    while (at < bytes.size()) {
        size_t end = bytes.find('\n', at);
        const bool lastLine = end == std::string::npos;
        if (lastLine) end = bytes.size();
        std::string line = bytes.substr(at, end - at);
        at = end + 1;
        // A line longer than the reader takes ends the reading.
        if (line.size() > kAlsMaxLine) break;
        // Only the very first line may give the area. If it has no "Area=", it falls through and
        // is read as a point, so a file without an area line is still accepted.
        if (first) {
            first = false;
            const size_t key = line.find("Area=");
            if (key != std::string::npos) {
                // The area ends at the next blank, tab or line end; a failed parse is 0.
                const size_t from = line.find('=') + 1;
                // find_first_of answers npos when the area runs to the end of the line; the min
                // turns that into the line's length, so the length passed to substr stays right.
                const size_t to = std::min(line.find_first_of(" \t\r", from), line.size());
                double area = 0;
                if (!AlsNumber(std::string_view(line).substr(from, to - from), area)) area = 0;
                out.area = area;
                // A file that holds nothing but the area line ends here, before the check for a
                // first point, and so is not marked rejected.
                if (lastLine) break;
                continue;
            }
        }
        // Takes the first two numbers of the line. Runs of blanks, commas, tabs and '\r' count as
        // one separator, so "0.1, 0.5 note" gives 0.1 and 0.5 and the rest is ignored. A field
        // that is not a number stops the reading, which leaves fewer than two values and drops the
        // line.
        double values[2] = {};
        int read = 0;
        size_t pos = 0;
        while (read < 2) {
            pos = line.find_first_not_of(" ,\t\r", pos);
            if (pos == std::string::npos) break;
            const size_t fieldEnd = std::min(line.find_first_of(" ,\t\r", pos), line.size());
            if (!AlsNumber(std::string_view(line).substr(pos, fieldEnd - pos), values[read])) break;
            ++read;
            pos = fieldEnd;
        }
        // Both values must lie strictly inside their ranges. from_chars can also read "nan" and
        // "inf"; a NaN fails these comparisons and an infinity fails the upper bounds, so neither
        // gets into the table.
        if (read == 2 && values[0] > 0 && values[0] < 1 && values[1] > 0 && values[1] < maxAlpha)
            out.points.emplace_back(values[0], values[1]);
        // The first line after the area must hold a point; a full table ends the reading.
        if (out.points.empty() || out.points.size() >= kAlphaSMaxPoints) {
            // The test is made after each line, so a bad line is fatal only while no point is
            // held; later ones are just skipped. The points taken so far stay in the result even
            // when it is marked rejected.
            out.rejected = true;
            break;
        }
        if (lastLine) break;
    }
    return out;
}

// Writes what ParseAlphaSTable reads back: an area of 200 and the point (0.5, 1.2) become
// "Area=200" and "0.5", a tab, "1.2", each line ended by "\r\n". The area line has to come first,
// since the reader looks for it nowhere else.
std::string FormatAlphaSTable(double area, const std::vector<CMMPoint>& points) {
    std::string out = "Area=" + AlsFormatNumber(area) + "\r\n";
    for (const CMMPoint& p : points)
        out += AlsFormatNumber(p.m_x) + "\t" + AlsFormatNumber(p.m_y) + "\r\n";
    return out;
}

// Places the controls by row, column and span on a form four columns wide. The constructor of
// CAlphaSEditor looks many of these ids up and leaves out fields whose control is absent,
// sometimes as a group: without kCtlAlsHigh, for example, the kCtlAlsLow field is not made either.
void RegisterAlphaSEditorTemplates() {
    SDlgTemplate t;
    t.templateId = CAlphaSReportType::kEditorTemplate;
    t.caption = "%s options";
    auto item = [](unsigned id, ECtlKind kind, const char* text, int row, int col, int span = 1) {
        return DlgItem(static_cast<int>(id), kind, text, row, col, span);
    };
    t.items = {
        item(kCtlAlsGrid, ECtlKind::Grid, "", 0, 0, 4),
        item(kCtlAlsInsert, ECtlKind::Button, "&Insert", 1, 0),
        item(kCtlAlsDelete, ECtlKind::Button, "&Delete", 1, 1),
        item(kCtlAlsClear, ECtlKind::Button, "C&lear", 1, 2),
        item(kCtlAlsAppend, ECtlKind::Button, "&Append", 1, 3),
        item(kCtlAlsRead, ECtlKind::Button, "&Read...", 2, 0),
        item(kCtlAlsSave, ECtlKind::Button, "&Save...", 2, 1),
        item(kCtlAlsName, ECtlKind::Static, "", 2, 2, 2),
        item(kCtlAlsAreaLabel, ECtlKind::Static, "Standard surface area:", 3, 0),
        item(kCtlAlsArea, ECtlKind::Edit, "", 3, 1),
        item(kCtlAlsAreaUnits, ECtlKind::Static, "", 3, 2),
        item(9440, ECtlKind::Static, "Alpha-s fit from", 4, 0),
        item(kCtlAlsLow, ECtlKind::Edit, "", 4, 1),
        item(9441, ECtlKind::Static, "to", 4, 2),
        item(kCtlAlsHigh, ECtlKind::Edit, "", 4, 3),
        item(kCtlAlsPressures, ECtlKind::Button, "Pressures...", 5, 3),
        item(kCtlAlsTable, ECtlKind::Check, "Tabular report", 5, 0, 2),
        item(kCtlAlsGraph, ECtlKind::Check, "Alpha-S plot", 6, 0, 2),
        item(kCtlAlsOverlay, ECtlKind::Check, "Overlay samples", 7, 0, 2),
        item(kCtlAlsXAuto, ECtlKind::Check, "Autoscale x axis", 8, 0, 2),
        item(kCtlAlsXMinLabel, ECtlKind::Static, "x from", 9, 0),
        item(kCtlAlsXMin, ECtlKind::Edit, "", 9, 1),
        item(kCtlAlsXMaxLabel, ECtlKind::Static, "to", 9, 2),
        item(kCtlAlsXMax, ECtlKind::Edit, "", 9, 3),
        item(kCtlAlsYAuto, ECtlKind::Check, "Autoscale y axis", 10, 0, 2),
        item(kCtlAlsYMinLabel, ECtlKind::Static, "y from", 11, 0),
        item(kCtlAlsYMin, ECtlKind::Edit, "", 11, 1),
        item(kCtlAlsYMax, ECtlKind::Edit, "", 11, 2),
        item(kCtlAlsYUnits, ECtlKind::Static, "", 11, 3),
    };
    RegisterDialogTemplate(t);
}

// ---- the grid

CAlphaSTable::CAlphaSTable(CAlphaSEditor& editor, unsigned id)
    : CMMGridSubEditor(&editor, id), m_editor(editor) {}

// Answers the report's own vector, not a copy, so changes through it are changes to the record.
// References to its elements do not survive an insertion that makes the vector grow.
std::vector<CMMPoint>& CAlphaSTable::Table() const {
    return m_editor.ReportType().reference;
}

// The column infos have to be set before LoadRows, which takes each cell's formatter from them.
// The grid field counts its columns from 1, whereas the methods of this class count rows and
// columns from 0.
void CAlphaSTable::SetupColumns() {
    SetRowLimits(1, 0);
    AddColumn(AlsText(kTxtAlsPressureTitle), 12, AlsText(kTxtAlsPressurePrompt));
    AddColumn(AlsText(kTxtAlsAlphaTitle), 10, AlsText(kTxtAlsAlphaPrompt));
    m_field->SetColumnInfo(1, std::make_unique<CMMColumnInfo<double>>(
                                  1, AlsText(kTxtAlsPressureTitle), AlsText(kTxtAlsPressurePrompt),
                                  DPressureAlphaS::Formatter()));
    m_field->SetColumnInfo(
        2, std::make_unique<CMMColumnInfo<double>>(
               2, AlsText(kTxtAlsAlphaTitle), AlsText(kTxtAlsAlphaPrompt), DAlphaS::Formatter()));
    LoadRows();
}

// Rebuilds every cell from the record. An empty table first gets the starting point (1e-9, 1e-4),
// and this happens even when there is no grid to fill, so after this call the record holds at
// least one row.
void CAlphaSTable::LoadRows() {
    std::vector<CMMPoint>& table = Table();
    if (table.empty()) table.emplace_back(kAlsFirstPressure, kAlsFirstAlpha);
    if (!Grid()) return;
    DeleteAllRows();
    SetDataRowCount(static_cast<int>(table.size()));
    for (size_t r = 0; r < table.size(); ++r) {
        const int row = static_cast<int>(r);
        for (int col = 0; col < 2; ++col) {
            auto cell = std::make_unique<CMMNumericGridCell<double>>();
            cell->SetFormatter(m_field->GetColumnFormatter(col + 1));
            cell->value = col == 0 ? table[r].m_x : table[r].m_y;
            cell->RefreshText();
            // The field's rows and columns are one higher than the table's: the pressure of the
            // first point goes to cell (1, 1).
            m_field->ReplaceCell(row + 1, col + 1, std::move(cell));
        }
        SetRowNumber(row);
    }
}

bool CAlphaSTable::ValidateCellText(int row, int col, const QString& text) {
    const TFormatter<double>& f = col == 0 ? DPressureAlphaS::Formatter() : DAlphaS::Formatter();
    double v = 0;
    if (!f.ParseText(CStr::FromQString(text), nullptr, v)) return true;  // the cell reports it
    const std::vector<CMMPoint>& points = Table();
    const int n = static_cast<int>(points.size());
    const auto at = [&](int r) {
        return col == 0 ? points[static_cast<size_t>(r)].m_x : points[static_cast<size_t>(r)].m_y;
    };
    const double prev =
        row > 0 && row - 1 < n ? at(row - 1) : (col == 0 ? kAlsFirstPressure : kAlsFirstAlpha);
    const double next = row + 1 < n ? at(row + 1) : f.GetMaximum();
    const bool last = row == n - 1;
    bool valid = (row == 0 && v >= prev) || (prev < v && v < next);
    // The last relative pressure may reach the formatter's maximum, 1.0.
    if (col == 0 && last && v <= next) valid = true;
    if (valid) m_editor.SetModified(true);
    return valid;
}

// Stores the cell's value in the record. Text that cannot be parsed is stored as the formatter's
// default, and a row beyond the end of the table is made by padding with zero points. The cells
// are not rebuilt, since only the edited one has changed.
void CAlphaSTable::OnCellChanged(int row, int col, const QString& text) {
    const TFormatter<double>& f = col == 0 ? DPressureAlphaS::Formatter() : DAlphaS::Formatter();
    double v = 0;
    if (!f.ParseText(CStr::FromQString(text), nullptr, v)) v = f.GetDefault();
    std::vector<CMMPoint>& points = Table();
    if (row < 0) return;
    while (static_cast<size_t>(row) >= points.size()) points.emplace_back(0, 0);
    (col == 0 ? points[static_cast<size_t>(row)].m_x : points[static_cast<size_t>(row)].m_y) = v;
    Changed();
}

// Puts a new point before the given row, halfway to the row above: between (0.2, 0.5) and (0.4,
// 0.9) it is (0.3, 0.7). Before the first row it is half of that row's values. A row whose
// pressure or alpha is not above the starting point's leaves no room and is refused.
bool CAlphaSTable::InsertRow(int row) {
    std::vector<CMMPoint>& points = Table();
    if (row < 0 || static_cast<size_t>(row) >= points.size()) return false;
    const CMMPoint here = points[static_cast<size_t>(row)];
    if (!(here.m_x > kAlsFirstPressure && here.m_y > kAlsFirstAlpha)) return false;
    const CMMPoint inserted =
        row == 0 ? CMMPoint(here.m_x / 2, here.m_y / 2)
                 : CMMPoint((here.m_x + points[static_cast<size_t>(row) - 1].m_x) / 2,
                            (here.m_y + points[static_cast<size_t>(row) - 1].m_y) / 2);
    points.insert(points.begin() + row, inserted);
    LoadRows();
    Changed();
    return true;
}

// Continues the table by repeating its last step: after (0.2, 0.5) and (0.4, 0.9) comes (0.6,
// 1.3). A single point has no step, so both of its values are doubled.
bool CAlphaSTable::AppendRow() {
    std::vector<CMMPoint>& points = Table();
    if (points.empty()) return false;
    const CMMPoint last = points.back();
    CMMPoint next(2 * last.m_x, 2 * last.m_y);
    if (points.size() > 1) {
        const CMMPoint& before = points[points.size() - 2];
        next = CMMPoint(2 * last.m_x - before.m_x, 2 * last.m_y - before.m_y);
    }
    points.push_back(next);
    LoadRows();
    Changed();
    return true;
}

// Removing the only row does not leave the table empty: LoadRows puts the starting point back.
bool CAlphaSTable::DeleteRow(int row) {
    std::vector<CMMPoint>& points = Table();
    if (row < 0 || static_cast<size_t>(row) >= points.size()) return false;
    points.erase(points.begin() + row);
    LoadRows();
    Changed();
    return true;
}

// LoadRows must follow the clearing; it puts the starting point into the emptied record, so the
// user sees one row.
void CAlphaSTable::Clear() {
    Table().clear();
    LoadRows();
    Changed();
}

void CAlphaSTable::Changed() {
    m_editor.SetModified(true);
    m_editor.OnOptionsChanged();
}

// ---- the form

std::function<QString(const QString&, bool)>& CAlphaSEditor::Chooser() {
    // The function sits in a static handed out by reference, so assigning to it replaces the
    // dialog for every later read and save. A cancelled dialog gives an empty path, which OnRead
    // and OnSave take as nothing to do.
    static std::function<QString(const QString&, bool)> chooser = [](const QString& folder,
                                                                     bool save) {
        return save ? QFileDialog::getSaveFileName(nullptr, AlsText(kTxtAlsSaveTitle), folder,
                                                   "*.ALS")
                    : QFileDialog::getOpenFileName(nullptr, AlsText(kTxtAlsOpenTitle), folder,
                                                   "*.ALS");
    };
    return chooser;
}

CAlphaSEditor::CAlphaSEditor(unsigned templateId, CContainer* container, CAlphaSReportType& type,
                             Hub* hub, const QString& filePath)
    : CMMIEditor(templateId, container, &type, hub, filePath), m_type(type) {
    PushSnapshot();
    psdform::TitleAfterReport(*this, type.GetReportName());
    // Fields are made only for controls the template has. Save depends on the grid as well, as
    // SaveTable refuses to work without one; Read does not, because a file can be loaded into the
    // record with no grid to show it.
    if (Control(this, kCtlAlsGrid)) {
        m_grid = new CAlphaSTable(*this, kCtlAlsGrid);
        if (Control(this, kCtlAlsSave)) {
            auto* save = new CMMButtonField(kCtlAlsSave);
            AddField(save);
            save->Subscribe(kEvClicked, this, &CAlphaSEditor::OnSave);
        }
    }
    if (Control(this, kCtlAlsRead)) {
        auto* read = new CMMButtonField(kCtlAlsRead);
        AddField(read);
        read->Subscribe(kEvClicked, this, &CAlphaSEditor::OnRead);
    }
    if (Control(this, kCtlAlsLow) && Control(this, kCtlAlsHigh)) {
        const TFormatter<double>& a = DAlphaS::Formatter();
        AddField(new CMMNumericEditField<double>(kCtlAlsLow, &m_type.fitLow, 0, 0,
                                                 a.GetDisplayFormat(), a.GetMinimum(),
                                                 a.GetMaximum()));
        AddField(new CMMNumericEditField<double>(kCtlAlsHigh, &m_type.fitHigh, 0, 0,
                                                 a.GetDisplayFormat(), a.GetMinimum(),
                                                 a.GetMaximum()));
    }
    // 0 is the area not given: no alpha-S surface area is reported, and the form is valid.
    const TFormatter<double>& area = DSurfaceArea0::Formatter();
    auto* standard = new CMMNumericEditField<double>(
        kCtlAlsArea, &m_type.baseSurfaceArea, kCtlAlsAreaLabel, kCtlAlsAreaUnits,
        area.GetDisplayFormat(), area.GetMinimum(), area.GetMaximum(), &SurfaceArea_T::Instance());
    standard->SetLiveUpdate(true);
    AddField(standard);
    standard->Subscribe(kEvCommitted, this, &CAlphaSEditor::OnChanged);
    if (Control(this, kCtlAlsPressures)) {
        auto* pressures = new CMMButtonField(kCtlAlsPressures);
        AddField(pressures);
        pressures->Subscribe(kEvClicked, this, &CAlphaSEditor::OnPressures);
    }
    if (Control(this, kCtlAlsTable) && Control(this, kCtlAlsGraph)) {
        auto* graph = new CRecordCheck(kCtlAlsGraph, &m_type.graphSelected);
        AddField(new CRecordCheck(kCtlAlsTable, &m_type.tableSelected));
        AddField(graph);
        qvx::CPlotData& p = m_type.plot;
        if (Control(this, kCtlAlsOverlay)) {
            auto* overlay = new CRecordCheck(kCtlAlsOverlay, &p.m_fifth);
            AddField(overlay);
            graph->EnableWhenChecked(overlay);
        }
        const double amountMax = DVolumeAds::Formatter().GetMaximum();
        // Makes one axis's group: the autoscale check and the two range fields. The graph check
        // enables the autoscale check, and the range fields are open only while autoscale is off.
        // An axis whose autoscale control is absent is left out entirely.
        auto axis = [&](unsigned autoId, uint16_t* flag, unsigned minId, unsigned maxId,
                        double* low, double* high, unsigned label, unsigned units,
                        const CUnitsType* unit, int width, double lowest, double highest) {
            if (!Control(this, autoId)) return;
            auto* automatic = new CRecordCheck(autoId, flag);
            AddField(automatic);
            graph->EnableWhenChecked(automatic);
            auto* from = new CMMNumericEditField<double>(
                minId, low, label, 0, FixedFormat(width, 4), lowest, highest, unit);
            auto* to = new CMMNumericEditField<double>(maxId, high, 0, units, FixedFormat(width, 4),
                                                       lowest, highest, unit);
            AddField(from);
            AddField(to);
            automatic->EnableWhenUnchecked(from, true);
            automatic->EnableWhenUnchecked(to, true);
            new CMMMinMaxSubEditor(this, from, to, 0.0);
        };
        axis(kCtlAlsXAuto, &p.m_xAuto, kCtlAlsXMin, kCtlAlsXMax, &p.m_xMin, &p.m_xMax,
             kCtlAlsXMinLabel, 0, nullptr, 9, 0, 1000);
        // Amounts may be negative on this axis, so its limits run symmetrically from minus to plus
        // the largest amount, while the x axis starts at 0.
        axis(kCtlAlsYAuto, &p.m_yAuto, kCtlAlsYMin, kCtlAlsYMax, &p.m_yMin, &p.m_yMax,
             kCtlAlsYMinLabel, kCtlAlsYUnits, &GasAmountAdsorbed_T::Instance(), 9, -amountMax,
             amountMax);
    }
    FinishConstruction();
    if (m_grid)
        m_grid->SetRowButtons(new CMMButtonField(kCtlAlsInsert), new CMMButtonField(kCtlAlsDelete),
                              new CMMButtonField(kCtlAlsClear), new CMMButtonField(kCtlAlsAppend));
    ShowName();
    FitCaptions(GetWnd());
}

CAlphaSEditor::~CAlphaSEditor() {
    // Called here, while the object is still a whole CAlphaSEditor: the grid part keeps a
    // reference to it, and the base destructors run only after this body.
    DestroyParts();
}

void CAlphaSEditor::ShowName() {
    if (QWidget* name = Control(this, kCtlAlsName))
        SetWindowText(name, m_type.referenceFile.ToQString());
}

// The base class restores the record first; the grid and the file name come after it because they
// are filled from that record and would otherwise go on showing the abandoned values.
void CAlphaSEditor::Revert() {
    CMMIEditor::Revert();
    if (m_grid) m_grid->LoadRows();
    ShowName();
    RefreshFields();
}

// Loads a reference file into the report. False means only that the file could not be opened, in
// which case the record is left as it was; a refused area or a rejected table gives a warning and
// still answers true.
bool CAlphaSEditor::ReadTable(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        CLogMessage().ShowWarning(CStr(LoadFormat(kTxtAlsCannotOpen) % path.toStdWString()));
        return false;
    }
    SetTitle(path);
    // At most the lines the reader takes, each at most 999 characters and its line end.
    constexpr qint64 kLargestRead = static_cast<qint64>(kAlphaSMaxPoints + 2) * 1001;
    const QByteArray bytes = file.read(kLargestRead);
    const SAlphaSFile table = ParseAlphaSTable(bytes.toStdString());
    // An area the options record would not read back (negative, not a number, too large) is
    // refused here with a word, not kept until the next open turns it into 0.
    const TFormatter<double>& areaFormat = DSurfaceArea0::Formatter();
    // When the area is refused, the report keeps its earlier one, yet the points of the same file
    // are taken all the same.
    if (sa::FormatterHolds(areaFormat, table.area)) {
        m_type.baseSurfaceArea = table.area;
    } else {
        auto limit = [&areaFormat](double v) {
            CStr text = areaFormat.FormatEditText(v);
            return text.Trim().ToWide();
        };
        CLogMessage().ShowWarning(CStr(LoadFormat(kTxtAlsAreaRefused) % path.toStdWString() %
                                       CStr::FromUtf8(AlsFormatNumber(table.area)).ToWide() %
                                       limit(areaFormat.GetMinimum()) %
                                       limit(areaFormat.GetMaximum())));
    }
    // The old points are replaced, not added to, even when the table was rejected. If the file
    // gave none, the vector stays empty until LoadRows below puts the starting point in.
    m_type.reference = table.points;
    if (table.rejected)
        CLogMessage().ShowWarning(CStr(LoadFormat(kTxtAlsRejected) % path.toStdWString()));
    m_type.referenceFile = CFileSpec(CStr::FromQString(path)).GetCompactPath(kAlsShownPath);
    ShowName();
    RefreshFields();
    SetModified(true);
    OnOptionsChanged();
    if (m_grid) m_grid->LoadRows();
    return true;
}

// Writes the area and points as they stand in the record. The shown file name changes only after
// every byte was accepted, so a failed save keeps the earlier name.
bool CAlphaSEditor::SaveTable(const QString& path) {
    if (!m_grid) return false;
    QFile file(path);
    // Opened without the text flag, because FormatAlphaSTable already ends its lines with "\r\n"
    // and a translation of '\n' would double the '\r' on Windows.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const std::string text = FormatAlphaSTable(m_type.baseSurfaceArea, m_type.reference);
    if (file.write(text.data(), static_cast<qint64>(text.size())) !=
        static_cast<qint64>(text.size()))
        return false;
    m_type.referenceFile = CFileSpec(CStr::FromQString(path)).GetCompactPath(kAlsShownPath);
    ShowName();
    return true;
}

int CAlphaSEditor::OnChanged(zEvent*) {
    OnOptionsChanged();
    return 1;
}

// Without a file subsystem the folder stays empty and the chooser is still called with it.
int CAlphaSEditor::OnRead(zEvent*) {
    CStr folder;
    if (CFileSubsystem* files = GetFileSubsystem())
        folder = files->GetDirectoryInfo(kAlsReferenceDirectory).GetBrowseLocation();
    const QString path = Chooser()(folder.ToQString(), false);
    if (!path.isEmpty()) ReadTable(path);
    return 1;
}

int CAlphaSEditor::OnSave(zEvent*) {
    CStr folder;
    if (CFileSubsystem* files = GetFileSubsystem())
        folder = files->GetDirectoryInfo(kAlsReferenceDirectory).GetBrowseLocation();
    const QString path = Chooser()(folder.ToQString(), true);
    if (!path.isEmpty()) SaveTable(path);
    return 1;
}

// Works on a copy of the event, so the caller's own is not altered, and starts from a blank one
// when called with null. The form is marked modified only if EditOwnPressures succeeds and the
// copy's param is 1 afterwards.
int CAlphaSEditor::OnPressures(zEvent* e) {
    zEvent event = e ? *e : zEvent{};
    event.value = 1;
    if (m_type.EditOwnPressures(&event, nullptr, nullptr, GetWnd()) && event.param == 1)
        SetModified(true);
    return 1;
}
