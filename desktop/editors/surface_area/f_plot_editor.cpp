/*
 * Builds the options form of the f-plot report and loads the reference isotherm that the report
 * compares samples with. The constructor binds check boxes and axis limits straight to the report
 * type's members, so edits land there. Choosing a reference runs from the Browse button through
 * Chooser to TakeReference, which reads the points with LoadReferencePoints before it changes
 * anything else. The report therefore holds the points themselves as well as the sample file they
 * came from.
 */
#include "desktop/editors/surface_area/f_plot_editor.h"

#include <QFileDialog>

#include "desktop/core/units.h"
#include "desktop/editors/pore_size/psd_form_support.h"
#include "desktop/records/coord_subset.h"
#include "desktop/records/file_spec.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/records/hub.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/sample/editors/record_fields.h"
#include "desktop/sample/mm_point.h"
#include "desktop/sample/sample.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/sub_editor.h"
#include "platform/desktop/dialog_template.h"

using psdform::Control;

namespace {

// The directory-table entry of the sample files.
constexpr int kFpSampleDirectory = 1;

}  // namespace

// The reference path is an empty static text that ShowReference fills later. It spans two columns
// so that it ends before the Browse button in column 3.
void RegisterFPlotEditorTemplates() {
    const std::vector<SDlgItem> items = {
        DlgItem(9450, ECtlKind::Static, "Reference sample:", 0, 0),
        DlgItem(kCtlFpReferencePath, ECtlKind::Static, "", 0, 1, 2),
        DlgItem(kCtlFpBrowse, ECtlKind::Button, "Browse...", 0, 3),
        DlgItem(kCtlFpPressures, ECtlKind::Button, "Pressures...", 1, 3),
        DlgItem(kCtlFpTable, ECtlKind::Check, "Tabular report", 1, 0, 2),
        DlgItem(kCtlFpGraph, ECtlKind::Check, "f-Plot", 2, 0, 2),
        DlgItem(kCtlFpOverlay, ECtlKind::Check, "Overlay samples", 3, 0, 2),
        DlgItem(kCtlFpXAuto, ECtlKind::Check, "Autoscale x axis", 4, 0, 2),
        DlgItem(kCtlFpXMinLabel, ECtlKind::Static, "x from", 5, 0),
        DlgItem(kCtlFpXMin, ECtlKind::Edit, "", 5, 1),
        DlgItem(kCtlFpXMax, ECtlKind::Edit, "", 5, 2),
        DlgItem(kCtlFpXUnits, ECtlKind::Static, "", 5, 3),
        DlgItem(kCtlFpYAuto, ECtlKind::Check, "Autoscale y axis", 6, 0, 2),
        DlgItem(kCtlFpYMinLabel, ECtlKind::Static, "y from", 7, 0),
        DlgItem(kCtlFpYMin, ECtlKind::Edit, "", 7, 1),
        DlgItem(kCtlFpYMax, ECtlKind::Edit, "", 7, 2),
        DlgItem(kCtlFpYUnits, ECtlKind::Static, "", 7, 3),
    };
    RegisterDialogTemplate(
        {static_cast<int>(CFPlotReportType::kEditorTemplate), 0, "%s options", items});
}

// Returns a reference to one shared function object, so assigning to it replaces the dialog for
// every form in the process. A replacement must return an empty string for a cancelled choice, as
// the Qt dialog does.
std::function<QString(const QString&)>& CFPlotEditor::Chooser() {
    static std::function<QString(const QString&)> chooser = [](const QString& folder) {
        return QFileDialog::getOpenFileName(
            nullptr, CStr::CStrFromResource(kTxtFpChooseTitle).ToQString(), folder, "*.SMP");
    };
    return chooser;
}

// The snapshot is taken before any field is added, so it keeps the options as they were on
// opening.
CFPlotEditor::CFPlotEditor(unsigned templateId, CContainer* container, CFPlotReportType& type,
                           Hub* hub, const QString& filePath)
    : CMMIEditor(templateId, container, &type, hub, filePath), m_type(type) {
    PushSnapshot();
    psdform::TitleAfterReport(*this, type.GetReportName());
    // The template is chosen by the caller, so each button is bound only if its control is present
    // on the form.
    if (Control(this, kCtlFpBrowse)) {
        auto* browse = new CMMButtonField(kCtlFpBrowse);
        AddField(browse);
        browse->Subscribe(kEvClicked, this, &CFPlotEditor::OnBrowseReference);
    }
    if (Control(this, kCtlFpPressures)) {
        auto* pressures = new CMMButtonField(kCtlFpPressures);
        AddField(pressures);
        pressures->Subscribe(kEvClicked, this, &CFPlotEditor::OnPressures);
    }
    // The graph box is created ahead of the table box because later fields depend on it, but it is
    // added after it, which keeps the fields in that order.
    auto* graph = new CRecordCheck(kCtlFpGraph, &m_type.graphSelected);
    AddField(new CRecordCheck(kCtlFpTable, &m_type.tableSelected));
    AddField(graph);
    qvx::CPlotData& p = m_type.plot;
    auto* overlay = new CRecordCheck(kCtlFpOverlay, &p.m_fifth);
    AddField(overlay);
    graph->EnableWhenChecked(overlay);
    // Adds one axis: its autoscale box, then the two limits. The autoscale box can be used while
    // the graph is ticked, and ticking it disables both limits, since the numbers are then not the
    // user's to set. The lower field carries the caption and the upper one the unit, so each
    // appears once. The min/max sub-editor needs both fields and so comes last.
    auto axis = [&](unsigned autoId, uint16_t* flag, unsigned minId, unsigned maxId, double* low,
                    double* high, unsigned label, unsigned units, const CUnitsType* unit,
                    SNumberFormat format, double lowest, double highest) {
        auto* automatic = new CRecordCheck(autoId, flag);
        AddField(automatic);
        graph->EnableWhenChecked(automatic);
        auto* from =
            new CMMNumericEditField<double>(minId, low, label, 0, format, lowest, highest, unit);
        auto* to =
            new CMMNumericEditField<double>(maxId, high, 0, units, format, lowest, highest, unit);
        AddField(from);
        AddField(to);
        automatic->EnableWhenUnchecked(from, true);
        automatic->EnableWhenUnchecked(to, true);
        new CMMMinMaxSubEditor(this, from, to, 0.0);
    };
    // Relative pressure runs from 0 to 1, and nine decimals make the upper end 1.000000000, eleven
    // characters wide.
    axis(kCtlFpXAuto, &p.m_xAuto, kCtlFpXMin, kCtlFpXMax, &p.m_xMin, &p.m_xMax, kCtlFpXMinLabel,
         kCtlFpXUnits, &GasRelativePressure_T::Instance(), FixedFormat(11, 9), 0, 1);
    // No unit is passed for the y axis, so its limits are plain numbers, from -1000 to 1000.
    axis(kCtlFpYAuto, &p.m_yAuto, kCtlFpYMin, kCtlFpYMax, &p.m_yMin, &p.m_yMax, kCtlFpYMinLabel,
         kCtlFpYUnits, nullptr, FixedFormat(9, 4), -1000, 1000);
    // The reference path is written once the form is complete and before FitCaptions, so that the
    // captions are fitted with the path already in place.
    FinishConstruction();
    ShowReference();
    FitCaptions(GetWnd());
}

CFPlotEditor::~CFPlotEditor() = default;

// Shows the path stored in the report, so callers must update referenceSample first. A form
// without the path control is left as it is.
void CFPlotEditor::ShowReference() {
    if (QWidget* path = Control(this, kCtlFpReferencePath))
        SetWindowText(path, m_type.referenceSample.GetFullPath().ToQString());
}

// Opens the sample for shared reading and gathers its points in a local list. The caller's list is
// replaced only on success, so a false result leaves it exactly as it was.
bool CFPlotEditor::LoadReferencePoints(const CFileSpec& sampleFile, std::vector<CMMPoint>& points) {
    CGasAdsSample sample(GetProgramFileManager(), sampleFile, kAccessSharedRead);
    // A file that is no complete sample has no points to compare with: the old ones stay.
    if (!sample.IsComplete()) return false;
    // The data object is given a pointer to the local sample, so both must stay alive while the
    // rows are read. Fill has to run before m_points is used.
    GAD data(&sample, nullptr);
    data.Fill();
    std::vector<CMMPoint> read;
    const std::vector<CPressureData>& rows = data.m_points;
    // Takes the first GetAdsorptionCount rows as pairs of relative pressure and quantity. With 60
    // rows and a count of 40, points 0 to 39 are kept and the other 20 are left out. The second
    // test stops the loop if the count exceeds the rows present.
    for (size_t i = 0; i < data.GetAdsorptionCount() && i < rows.size(); ++i)
        read.emplace_back(rows[i].ValueAt(GAD::kRelative), rows[i].ValueAt(GAD::kQuantity));
    if (read.empty()) return false;
    points = std::move(read);
    return true;
}

// The points are loaded first because that is the step that can fail; on failure the file, its
// text and the form keep the old reference. On success the three members change together, so the
// path shown matches the points used, and the form is marked modified.
bool CFPlotEditor::TakeReference(const QString& path) {
    const CFileSpec file(CStr::FromQString(path));
    if (!LoadReferencePoints(file, m_type.reference)) return false;
    m_type.referenceSample = file;
    m_type.referenceText = file.GetFullPath();
    ShowReference();
    RefreshFields();
    SetModified(true);
    return true;
}

// Without a file subsystem the start folder stays empty. A cancelled dialog gives an empty path
// and changes nothing. The click counts as handled in each case.
int CFPlotEditor::OnBrowseReference(zEvent*) {
    CStr folder;
    if (CFileSubsystem* files = GetFileSubsystem())
        folder = files->GetDirectoryInfo(kFpSampleDirectory).GetBrowseLocation();
    const QString path = Chooser()(folder.ToQString());
    if (!path.isEmpty()) TakeReference(path);
    return 1;
}

// Works on a copy, so the caller's event is not altered, and a null event becomes a default one.
// The form is marked modified only if the call returns true and leaves 1 in the copy's param.
int CFPlotEditor::OnPressures(zEvent* e) {
    zEvent event = e ? *e : zEvent{};
    event.value = 1;
    if (m_type.EditOwnPressures(&event, nullptr, nullptr, GetWnd()) && event.param == 1)
        SetModified(true);
    return 1;
}
