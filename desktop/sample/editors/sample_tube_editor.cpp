/*
 * Lets the user edit a sample tube, either in a full editor with the fields of the tube record or
 * in a compact one that has just the tube-file combo. The tube type and the option flags settle
 * which fields are added, hidden or disabled while the data editor is being constructed. A file
 * chosen in either form goes through TakeSampleTubeFile, which loads it or puts the old tube back;
 * the editor then copies the name from the tube and refreshes the view. The import button follows
 * another path: two replaceable callbacks choose a sample file and read its free spaces, which are
 * then stored in the record. RegisterSampleTubeTemplates has to run before an editor uses one of
 * these forms.
 */
#include "desktop/sample/editors/sample_tube_editor.h"

#include "desktop/core/log.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/hub.h"
#include "desktop/sample/editors/record_fields.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_id_control.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/file_pick_combo.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/wnd.h"

namespace {

constexpr int32_t kOptNonIdealityShown = 7181;
constexpr int32_t kOptSealText = 1039;
// Both flags have to be on before the third seal button is disabled; one alone changes nothing.
constexpr int32_t kOptNoThirdSealA = 1024;
constexpr int32_t kOptNoThirdSealB = 1025;

// Takes rows 0 to 2 of the form, so the items added for a tube type start at row 3 in both
// variants.
std::vector<SDlgItem> CommonItems() {
    return {DlgItem(9100, ECtlKind::Static, "Tube file:", 0, 0),
            DlgItem(kCtlTubeFile, ECtlKind::Combo, "", 0, 1, 2),
            DlgItem(kCtlTubeAuxiliary, ECtlKind::Check, "Filler rod", 1, 0, 3),
            DlgItem(kCtlTubeExclude, ECtlKind::Check, "Without the isothermal jacket volumes", 2, 0,
                    3)};
}

// The unit texts and the non-ideality label have named ids because the data editor refers to them:
// the units go to the numeric fields, and the label is hidden together with its field. The seal
// buttons need consecutive ids, since the radio field is given just the first and the last.
void AddBlankItems(std::vector<SDlgItem>& items) {
    items.push_back(DlgItem(9110, ECtlKind::Static, "Warm free space:", 3, 0));
    items.push_back(DlgItem(kCtlTubeAmbient, ECtlKind::Edit, "", 3, 1));
    items.push_back(DlgItem(kCtlTubeAmbientUnits, ECtlKind::Static, "cm3", 3, 2));
    items.push_back(DlgItem(9111, ECtlKind::Static, "Cold free space:", 4, 0));
    items.push_back(DlgItem(kCtlTubeAnalysis, ECtlKind::Edit, "", 4, 1));
    items.push_back(DlgItem(kCtlTubeAnalysisUnits, ECtlKind::Static, "cm3", 4, 2));
    items.push_back(
        DlgItem(kCtlTubeNonIdealityLabel, ECtlKind::Static, "Non-ideality factor:", 5, 0));
    items.push_back(DlgItem(kCtlTubeNonIdeality, ECtlKind::Edit, "", 5, 1));
    items.push_back(DlgItem(kCtlTubeSeal0, ECtlKind::Radio, "Seal frit", 6, 0));
    items.push_back(DlgItem(kCtlTubeSeal0 + 1, ECtlKind::Radio, "Check seal", 6, 1));
    items.push_back(DlgItem(kCtlTubeSeal0 + 2, ECtlKind::Radio, "No seal", 6, 2));
    items.push_back(
        DlgItem(kCtlTubeImport, ECtlKind::Button, "Import the blank free space...", 7, 0, 3));
}

}  // namespace

void RegisterSampleTubeTemplates() {
    std::vector<SDlgItem> geometry = CommonItems();
    geometry.push_back(DlgItem(9105, ECtlKind::Static, "Tube volume (cm3):", 3, 0));
    geometry.push_back(DlgItem(kCtlTubeVolume, ECtlKind::Edit, "", 3, 1));
    geometry.push_back(DlgItem(kCtlTubeStem0, ECtlKind::Radio, "Small stem", 4, 0));
    geometry.push_back(DlgItem(kCtlTubeStem0 + 1, ECtlKind::Radio, "Medium stem", 4, 1));
    geometry.push_back(DlgItem(kCtlTubeStem0 + 2, ECtlKind::Radio, "Large stem", 4, 2));
    RegisterDialogTemplate({static_cast<int>(kTubeGeometryTemplate), 0, "Sample tube", geometry});
    // The three blank-tube forms are registered with the same items. What differs between them on
    // screen is worked out by CSampleTubeDataEditor, which hides, renames or disables controls.
    for (unsigned id : {kTubeEnteredTemplate, kTubeBlankTemplate, kTubeBlankOlderTemplate}) {
        std::vector<SDlgItem> blank = CommonItems();
        AddBlankItems(blank);
        RegisterDialogTemplate({static_cast<int>(id), 0, "Sample tube", blank});
    }
}

// Opens the file as a temporary sample that lasts until the return, so the values are copied out
// into `blank`. The factor is filled in only after the free spaces were obtained; on false the
// contents of `blank` are not to be used.
bool ReadSampleBlankFreeSpace(const QString& sampleFile, SBlankFreeSpace& blank) {
    CFileManager* manager = GetProgramFileManager();
    if (!manager) return false;
    CGasAdsSample sample(manager, CFileSpec(CStr::FromQString(sampleFile)), kAccessSharedRead);
    CGasAdsCollectedData* data = sample.IsOpen() ? sample.GetCollectedData() : nullptr;
    if (!data || !data->GetFreeSpace(blank.ambient, blank.analysis, true)) return false;
    blank.nonIdeality = data->GetNonIdealityFactor();
    return true;
}

// ---- the record's fields ----

CSampleTubeDataEditor::CSampleTubeDataEditor(CMMBaseView* view, CSampleTubeData& data,
                                             const CSubsetOptions& options)
    : CSubEditor(view), m_data(data) {
    // The fields are given the addresses of members of the record, so the record has to outlive
    // this editor.
    AddField(new CRecordCheck(kCtlTubeAuxiliary, &m_data.m_auxiliaryOption));
    AddField(new CRecordCheck(kCtlTubeExclude, &m_data.m_excludeOptionVolumes));
    // Read once, at construction: the set of fields on the form does not follow a later change of
    // the type.
    const uint16_t type = m_data.m_tubeType;
    if (type == CSampleTubeData::kFromGeometry) {
        AddField(new CMMNumericEditField<double>(kCtlTubeVolume, &m_data.m_tubeVolume, 0, 0,
                                                 FixedFormat(9, 4), kTubeVolumeMin,
                                                 kTubeVolumeMax));
        AddField(new CRecordRadio(kCtlTubeStem0, kCtlTubeStem0 + 2, &m_data.m_stemSize));
        // The system volumes are service data: their controls stay hidden here.
        for (unsigned id = 200; id <= 225; ++id)
            if (QWidget* w = FindControl(view->GetWnd(), static_cast<int>(id))) w->hide();
        // A tube described by its geometry has no free spaces, seal or import button, so none of
        // the fields below are made for it.
        return;
    }
    AddField(new CMMNumericEditField<double>(kCtlTubeAmbient, &m_data.m_ambientFreeSpace, 0,
                                             kCtlTubeAmbientUnits, FixedFormat(9, 4),
                                             kTubeVolumeMin, kTubeVolumeMax));
    AddField(new CMMNumericEditField<double>(kCtlTubeAnalysis, &m_data.m_analysisFreeSpace, 0,
                                             kCtlTubeAnalysisUnits, FixedFormat(9, 4),
                                             kTubeVolumeMin, kTubeVolumeMax));
    // A blank tube counts as the blank form only with its option on; that form has no factor. An
    // entered blank tube shows the factor only under kOptNonIdealityShown. Other types that get
    // this far show it: for kBlankTube without the form option, blankForm is false and the type
    // differs from kBlankTubeEntered, so factorShown is true.
    const bool blankForm = type == CSampleTubeData::kBlankTube &&
                           options.IsEnabled(CSampleTubeData::kOptBlankTubeForm);
    const bool factorShown = !blankForm && (type != CSampleTubeData::kBlankTubeEntered ||
                                            options.IsEnabled(kOptNonIdealityShown));
    // Not the same test as factorShown: an entered blank tube without the option still gets the
    // field, with its control hidden below, while the blank form gets no field at all.
    if (!blankForm) {
        auto* factor = new CMMNumericEditField<double>(
            kCtlTubeNonIdeality, &m_data.m_nonIdealityFactor, kCtlTubeNonIdealityLabel, 0,
            FixedFormat(10, 7), kTubeNonIdealityMin, kTubeNonIdealityMax);
        AddField(factor);
    }
    if (!factorShown) {
        // The label goes with the edit control, or its caption would stand beside an empty place.
        for (unsigned id : {kCtlTubeNonIdeality, kCtlTubeNonIdealityLabel})
            if (QWidget* w = FindControl(view->GetWnd(), static_cast<int>(id))) w->hide();
    }
    auto* seal = new CRecordRadio(kCtlTubeSeal0, kCtlTubeSeal0 + 2, &m_data.m_sealType);
    AddField(seal);
    // Replaces the template's caption of the second seal button.
    if (type == CSampleTubeData::kBlankTubeEntered && options.IsEnabled(kOptSealText))
        if (QWidget* w = FindControl(view->GetWnd(), static_cast<int>(kCtlTubeSeal0 + 1)))
            SetWindowText(w, UiText(7606));
    // Applies to a blank tube shown without its special form, and needs both options.
    if (type == CSampleTubeData::kBlankTube && !blankForm && options.IsEnabled(kOptNoThirdSealA) &&
        options.IsEnabled(kOptNoThirdSealB))
        seal->EnableButton(kCtlTubeSeal0 + 2, false);
    auto* import = new CMMButtonField(kCtlTubeImport);
    AddField(import);
    import->Subscribe(kEvClicked, this, &CSampleTubeDataEditor::OnImportClicked);
}

// A chooseSampleFile callback, when set, replaces the file dialog, which otherwise starts in the
// sample data folder and lists *.SMP files. A cancelled choice comes back as an empty path and
// leaves the record alone.
int CSampleTubeDataEditor::OnImportClicked(zEvent*) {
    const QString file = chooseSampleFile
                             ? chooseSampleFile()
                             : DefaultFilePickSource().BrowseForFile(SampleDataFolder().ToQString(),
                                                                     QStringLiteral("*.SMP"), true);
    if (!file.isEmpty()) ImportBlankFreeSpace(file);
    return 1;
}

// The values are read into a local structure first and copied only after success, so a failed
// import leaves the record and the form as they were. The factor is stored even where the form
// does not show it.
bool CSampleTubeDataEditor::ImportBlankFreeSpace(const QString& sampleFile) {
    SBlankFreeSpace blank;
    if (!readBlankFreeSpace || !readBlankFreeSpace(sampleFile, blank)) return false;
    m_data.m_ambientFreeSpace = blank.ambient;
    m_data.m_analysisFreeSpace = blank.analysis;
    m_data.m_nonIdealityFactor = blank.nonIdeality;
    // The record was changed behind the fields, which would go on showing the old numbers without
    // a refresh.
    for (CMMField* f : m_fields) f->Refresh();
    if (m_view) m_view->SetModified(true);
    return true;
}

// ---- the editor ----

CSampleTubeEditor::CSampleTubeEditor(CContainer* container, CSampleTube& tube, Hub* hub,
                                     const QString& filePath, const QString& tubeFolder,
                                     IFilePickSource* source)
    : CMMIEditor(tube.GetEditorTemplateId(), container, &tube, hub, filePath),
      m_tube(tube),
      m_tubeName(tube.Data().m_description.ToQString()) {
    PushSnapshot();
    // The data editor works directly on the tube's own record, so edits in its fields go straight
    // into the tube.
    m_dataEditor = new CSampleTubeDataEditor(this, m_tube.Data(), m_tube.GetOptionFlags());
    AddSubEditor(m_dataEditor);
    // A template without the file control leaves m_combo null, which is why OnTubeFileSelected
    // tests it. The combo works on m_tubeName, a copy of the tube's description, so the copy has
    // to be renewed after each load.
    if (FindControl(GetWnd(), static_cast<int>(kCtlTubeFile))) {
        m_combo = new CFileSelectComboField(kCtlTubeFile, {tubeFolder}, &m_tubeName,
                                            QStringLiteral("*.STB"), true,
                                            m_tube.GetFileFamily().ToQString(), source);
        AddField(m_combo);
        m_combo->Subscribe(kEvSelChanged, this, &CSampleTubeEditor::OnTubeFileSelected);
    }
    FinishConstruction();
    // Comes last because the data editor may have replaced a caption with one of another length.
    FitCaptions(GetWnd());
}

CSampleTubeEditor::~CSampleTubeEditor() = default;

int CSampleTubeEditor::OnTubeFileSelected(zEvent*) {
    QString path;
    // A selection that yields no path is ignored; the tube is loaded only for a real file.
    if (m_combo && m_combo->TrySelectedFile(path) && !path.isEmpty()) OnTubeFileChosen(path);
    return 1;
}

bool TakeSampleTubeFile(CSampleTube& tube, const QString& path) {
    // The tube as it is, to put back when the file cannot be read.
    COutStream kept;
    // Opening reads into this same tube, so its state is first written to memory. Without that
    // copy a file that fails halfway could leave a mixture of old and new values.
    tube.Write(kept);
    const CFileSpec fileSpec(CStr::FromQString(path));
    // A file that opens but leaves the tube damaged is treated like one that does not open.
    const bool ok = tube.Open(fileSpec, kAccessSharedRead) != 0 && !tube.IsDamaged();
    if (!ok) {
        CInStream in(kept.Bytes());
        tube.Read(in);
        CLogMessage().ShowFileError(tube.GetFileError(), fileSpec.GetFullPath());
        return false;
    }
    // The name is the file name without folder and extension: T12.STB names the tube T12.
    tube.Data().m_description = fileSpec.GetStem();
    return true;
}

bool CSampleTubeEditor::OnTubeFileChosen(const QString& path) {
    const bool ok = TakeSampleTubeFile(m_tube, path);
    // Done after a failure as well: the combo already stands on the rejected file, and the refresh
    // brings it back to the name of the restored tube. The modified mark is set only when the tube
    // really changed.
    m_tubeName = m_tube.Data().m_description.ToQString();
    RefreshFields();
    if (ok) SetModified(true);
    return ok;
}

// ---- the compact form ----

CNoviceSampleTubeEditor::CNoviceSampleTubeEditor(CMMBaseView* view, CSampleTube& tube,
                                                 unsigned controlId, std::vector<QString> folders,
                                                 IFilePickSource* source)
    : CSubEditor(view), m_tube(tube), m_name(tube.Data().m_description.ToQString()) {
    // The combo keeps a pointer to m_name, so the name has to be a member that lives as long as
    // the combo. Unlike the full editor, this one can offer files from several folders.
    m_combo =
        new CFileSelectComboField(controlId, std::move(folders), &m_name, QStringLiteral("*.STB"),
                                  true, m_tube.GetFileFamily().ToQString(), source);
    AddField(m_combo);
    m_combo->Subscribe(kEvSelChanged, this, &CNoviceSampleTubeEditor::OnTubeFileSelected);
}

int CNoviceSampleTubeEditor::OnTubeFileSelected(zEvent*) {
    QString path;
    if (m_combo && m_combo->TrySelectedFile(path) && !path.isEmpty()) OnTubeFileChosen(path);
    return 1;
}

bool CNoviceSampleTubeEditor::OnTubeFileChosen(const QString& path) {
    const bool ok = TakeSampleTubeFile(m_tube, path);
    m_name = m_tube.Data().m_description.ToQString();
    // Without a view the tube has still been loaded or restored and the result is returned; just
    // the refresh and the modified mark are left out.
    if (!m_view) return ok;
    // Refreshes the whole view, because other fields on it may show values of the tube that was
    // just replaced.
    m_view->RefreshFields();
    if (ok) m_view->SetModified(true);
    return ok;
}

// Changes the name shown in the combo and nothing else: no file is loaded, and the tube's own
// description stays as it is. The next OnTubeFileChosen overwrites the name with that description.
void CNoviceSampleTubeEditor::SetFileName(const QString& text) {
    m_name = text;
    if (m_combo) m_combo->Refresh();
}

// Leaves folders and pick source at their defaults, an empty list and null.
CNoviceSampleTubeEditor* CreateNoviceSampleTubeEditor(CMMBaseView* view, CSampleTube& tube,
                                                      unsigned controlId) {
    return new CNoviceSampleTubeEditor(view, tube, controlId);
}
