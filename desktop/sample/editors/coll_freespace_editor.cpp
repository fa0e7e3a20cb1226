/*
 * Edits the free space of an analysed sample through a form whose fields are bound straight to the
 * members of the record, so a stored value needs no copy step here. One of three templates is
 * chosen from the family options, and the constructor leaves out or hides what that form does not
 * offer. Handlers for clicks and committed values then refresh the texts and fields, work out
 * again what is enabled, and last call the host's callback. The enable rules read the record and a
 * few flags taken at construction, so they can be applied again at any time.
 */
#include "desktop/sample/editors/coll_freespace_editor.h"

#include <QFileInfo>
#include <QSizePolicy>
#include <QWidget>
#include <cmath>
#include <cstdio>

#include "desktop/core/log.h"
#include "desktop/sample/editors/record_fields.h"
#include "desktop/sample/fpi_transfer.h"
#include "desktop/sample/value_formats.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/file_pick_combo.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/wnd.h"

namespace {

constexpr int32_t kOptSingleFreeSpace = 1031;
constexpr int32_t kOptFreespaceForm = 7182;
constexpr int32_t kOptEnteredLabels = 7180;
constexpr int32_t kOptNonIdealityChoice = 7181;
constexpr int32_t kOptGasPropertyTable = 7172;
constexpr unsigned short kFreeSpaceLockValues = 6;
// Serves both as the edit range of the single form and as the test on the stored number, so a
// value that passes the test is also one the field accepts.
constexpr double kSingleLimit = 10.0;
// Takes the place of the number, not of the whole text: in the two-volume form it is still put
// into the cold or warm wording.
const char* const kNotMeasured = "    ---  ";

// The free space calculated from the tube, on a row of its own under its choice: the rows from
// `row` on move down by one.
void AddCalculatedRow(std::vector<SDlgItem>& items, int row, const char* widest) {
    // The shift comes before the new item is added, or the new item would move too. With row 5,
    // the items on rows 5 to 10 go to 6 to 11 and the calculated text takes the free row 5.
    for (SDlgItem& it : items)
        if (it.row >= row) ++it.row;
    // The text is only a measure of width: the constructor reads the label's size from it before
    // the real values replace it.
    items.push_back(DlgItem(kCtlFsCalculated, ECtlKind::Static, widest, row, 1, 2));
}

// The two measured buttons share row 0, column 0. The constructor hides one of them, so they never
// show on top of each other.
std::vector<SDlgItem> TwoVolumeItems(bool withOptionRow) {
    std::vector<SDlgItem> items = {
        DlgItem(kCtlFsType0, ECtlKind::Radio, "Measured", 0, 0),
        DlgItem(kCtlFsType0 + 1, ECtlKind::Radio, "Measured (conditions)", 0, 0),
        DlgItem(kCtlFsMeasuredAnalysis, ECtlKind::Static, "Cold: 9999.9999 cm3", 0, 1),
        DlgItem(kCtlFsMeasuredAmbient, ECtlKind::Static, "Warm: 9999.9999 cm3", 0, 2),
        DlgItem(kCtlFsType0 + 2, ECtlKind::Radio, "Entered", 1, 0),
        DlgItem(kCtlFsAmbientLabel, ECtlKind::Static, "Warm free space:", 2, 0),
        DlgItem(kCtlFsAmbient, ECtlKind::Edit, "", 2, 1),
        DlgItem(kCtlFsAmbientUnits, ECtlKind::Static, "cm3", 2, 2),
        DlgItem(kCtlFsAnalysisLabel, ECtlKind::Static, "Cold free space:", 3, 0),
        DlgItem(kCtlFsAnalysis, ECtlKind::Edit, "", 3, 1),
        DlgItem(kCtlFsAnalysisUnits, ECtlKind::Static, "cm3", 3, 2),
        DlgItem(kCtlFsType0 + 3, ECtlKind::Radio, "Quasi-equilibrium", 4, 0),
        DlgItem(kCtlFsType0 + 4, ECtlKind::Radio, "Calculated from the tube", 4, 1, 2),
        DlgItem(kCtlFsCompressibility, ECtlKind::Radio, "Gas compressibility data", 5, 0),
        DlgItem(kCtlFsFactor, ECtlKind::Radio, "Non-ideality factor", 5, 1, 2),
        DlgItem(kCtlFsNonIdealityLabel, ECtlKind::Static, "Non-ideality factor:", 6, 0),
        DlgItem(kCtlFsNonIdeality, ECtlKind::Edit, "", 6, 1),
        DlgItem(kCtlFsCorrection, ECtlKind::Check, "Correct the free space", 7, 0, 3),
        DlgItem(kCtlFsFpiLabel, ECtlKind::Static, "Gas property file:", 8, 0),
        DlgItem(kCtlFsFpiFile, ECtlKind::Static, "", 8, 1, 2),
        DlgItem(kCtlFsLoadFpi, ECtlKind::Button, "Load...", 9, 0),
        DlgItem(kCtlFsSaveFpi, ECtlKind::Button, "Save...", 9, 1),
    };
    // Added before the calculated row is inserted, so that it moves from row 10 to 11 with the
    // rest. Added afterwards it would land on the Load and Save buttons, which move from row 9 to
    // 10.
    if (withOptionRow) items.push_back(DlgItem(kCtlFsPortVolume, ECtlKind::Static, "", 10, 0, 3));
    // The "Calculated from the tube" button is on row 4, so its text goes to row 5.
    AddCalculatedRow(items, 5, "Cold: -9999.9999 cm3, Warm: -9999.9999 cm3");
    return items;
}

}  // namespace

void RegisterCollFreespaceTemplates() {
    RegisterDialogTemplate(
        {static_cast<int>(kFreespaceTemplate), 0, "Free space", TwoVolumeItems(false)});
    RegisterDialogTemplate(
        {static_cast<int>(kFreespaceTemplateOption), 0, "Free space", TwoVolumeItems(true)});
    // This form has one volume only: no warm controls and no label beside the edit, but buttons
    // for types 5 to 7, which the two-volume forms lack.
    std::vector<SDlgItem> single = {
        DlgItem(kCtlFsType0, ECtlKind::Radio, "Measured", 0, 0),
        DlgItem(kCtlFsType0 + 1, ECtlKind::Radio, "Measured (conditions)", 0, 0),
        DlgItem(kCtlFsMeasuredAnalysis, ECtlKind::Static, "9999.9999 cm3", 0, 1),
        DlgItem(kCtlFsType0 + 2, ECtlKind::Radio, "Entered", 1, 0),
        DlgItem(kCtlFsAnalysis, ECtlKind::Edit, "", 1, 1),
        DlgItem(kCtlFsAnalysisUnits, ECtlKind::Static, "cm3", 1, 2),
        DlgItem(kCtlFsType0 + 3, ECtlKind::Radio, "Quasi-equilibrium", 2, 0),
        DlgItem(kCtlFsType0 + 4, ECtlKind::Radio, "Calculated from the tube", 2, 1, 2),
        DlgItem(kCtlFsType0 + 5, ECtlKind::Radio, "From the reference", 3, 0),
        DlgItem(kCtlFsType0 + 6, ECtlKind::Radio, "Measured after the analysis", 3, 1),
        DlgItem(kCtlFsType0 + 7, ECtlKind::Radio, "None", 3, 2),
        DlgItem(kCtlFsPortVolume, ECtlKind::Static, "", 4, 0, 3),
    };
    // The calculated choice is on row 2 here, so its text takes row 3; the reference row moves to
    // 4 and the port volume to 5.
    AddCalculatedRow(single, 3, "-9999.9999 cm3");
    RegisterDialogTemplate(
        {static_cast<int>(kFreespaceTemplateSingle), 0, "Free space", std::move(single)});
}

// The order is a priority: with both options on, the single form wins over the form with the
// port-volume row.
uint16_t CollFreespaceTemplateId(const CSubsetOptions& options) {
    if (options.IsEnabled(kOptSingleFreeSpace)) return kFreespaceTemplateSingle;
    if (options.IsEnabled(kOptFreespaceForm)) return kFreespaceTemplateOption;
    return kFreespaceTemplate;
}

// The fields keep the addresses of members of `data`, so the collected data must outlive the
// editor. Which measured button is offered is settled here once and does not follow later changes
// of the type.
CGasCollFreespaceEditor::CGasCollFreespaceEditor(CContainer* container, CGasAdsCollectedData& data,
                                                 Hub* hub, const QString& filePath)
    : CMMIEditor(CollFreespaceTemplateId(data.GetPartOptions()), container, &data.GetFreespace(),
                 hub, filePath),
      m_data(data),
      m_fs(data.GetFreespace()),
      m_single(GetDialogId() == kFreespaceTemplateSingle),
      m_bothMeasured(m_fs.m_haveMeasuredAnalysis && m_fs.m_haveMeasuredAmbient),
      m_secondForm(m_fs.m_conditionsChoseType1 ||
                   m_fs.m_type == CGasCollFreespace::kMeasuredSecond) {
    // Comes before the single form can reset an out-of-range entered number further down.
    PushSnapshot();
    const CSubsetOptions& options = m_data.GetPartOptions();
    QWidget* wnd = GetWnd();
    // Ids without a control are skipped, so one list can serve templates that differ in their
    // controls.
    auto hide = [wnd](std::initializer_list<unsigned> ids) {
        for (unsigned id : ids)
            if (QWidget* w = FindControl(wnd, static_cast<int>(id))) w->hide();
    };
    // A stored type the form offers no button for is shown by no button and kept: opening the
    // form changes nothing of what is stored.
    m_type = new CRecordRadio(kCtlFsType0, kCtlFsType0 + (m_single ? 7u : 4u), &m_fs.m_type);
    AddField(m_type);
    RegisterLockField(m_type, kFreeSpaceLockValues);
    m_type->Subscribe(kEvClicked, this, &CGasCollFreespaceEditor::OnTypeChanged);
    // The second measured form shows as its own button (a reopened sample knows it by its
    // type), and a quasi-equilibrium free space by its button, checked but not to be chosen.
    hide({m_secondForm ? kCtlFsType0 : kCtlFsType0 + 1});
    // Decided once: if the stored type is quasi-equilibrium, the button stays visible after
    // another type is picked, but it is disabled and cannot be chosen again.
    if (m_fs.m_type != CGasCollFreespace::kQuasi) hide({kCtlFsType0 + 3});

    if (m_single) {
        // The slot held a volume before it held the number: a value beyond the number's range
        // is no number of it.
        if (!(std::fabs(m_fs.m_enteredAnalysis) <= kSingleLimit)) m_fs.m_enteredAnalysis = 0;
        // The label id is 0 because the single template has no label for this edit.
        auto* number = new CMMNumericEditField<double>(kCtlFsAnalysis, &m_fs.m_enteredAnalysis, 0,
                                                       kCtlFsAnalysisUnits, FixedFormat(9, 4),
                                                       -kSingleLimit, kSingleLimit);
        AddField(number);
        // A committed value takes the same path as a change of type: texts, fields, enabled
        // states, then the host.
        number->Subscribe(kEvCommitted, this, &CGasCollFreespaceEditor::OnTypeChanged);
    } else {
        const TFormatter<double>& volume = DFreespaceVolume::Formatter();
        auto* ambient = new CMMNumericEditField<double>(
            kCtlFsAmbient, &m_fs.m_enteredAmbient, kCtlFsAmbientLabel, kCtlFsAmbientUnits,
            FixedFormat(9, 4), volume.GetMinimum(), volume.GetMaximum());
        auto* analysis = new CMMNumericEditField<double>(
            kCtlFsAnalysis, &m_fs.m_enteredAnalysis, kCtlFsAnalysisLabel, kCtlFsAnalysisUnits,
            FixedFormat(9, 4), volume.GetMinimum(), volume.GetMaximum());
        for (auto* f : {ambient, analysis}) {
            AddField(f);
            RegisterLockField(f, kFreeSpaceLockValues);
            f->Subscribe(kEvCommitted, this, &CGasCollFreespaceEditor::OnTypeChanged);
        }
        // An external isotherm gets the other wording even when the option is off.
        if (options.IsEnabled(kOptEnteredLabels) || m_data.IsExternalIsotherm()) {
            if (QWidget* w = FindControl(wnd, kCtlFsAnalysisLabel)) SetWindowText(w, UiText(8188));
            if (QWidget* w = FindControl(wnd, kCtlFsAmbientLabel)) SetWindowText(w, UiText(8187));
        }
        // The position of the button is the stored value: 0 for compressibility data, 1 for the
        // factor. UpdateEnables and RefreshFpiFile test for 0.
        m_nonIdealityChoice =
            new CRecordRadio(kCtlFsCompressibility, kCtlFsFactor, &m_fs.m_useNonIdealityFactor);
        AddField(m_nonIdealityChoice);
        m_nonIdealityChoice->Subscribe(kEvClicked, this,
                                       &CGasCollFreespaceEditor::OnNonIdealityChoiceChanged);
        // This flag belongs to the gas property data of the collected data, not to the free-space
        // record bound by the other fields.
        auto* correction =
            new CRecordCheck(kCtlFsCorrection, &m_data.GetGasPropertyData().m_useFSCorrection);
        AddField(correction);
        correction->Subscribe(kEvClicked, this, &CGasCollFreespaceEditor::OnCorrectionChanged);
        auto* load = new CMMButtonField(kCtlFsLoadFpi);
        auto* save = new CMMButtonField(kCtlFsSaveFpi);
        AddField(load);
        AddField(save);
        load->Subscribe(kEvClicked, this, &CGasCollFreespaceEditor::OnLoadFpi);
        save->Subscribe(kEvClicked, this, &CGasCollFreespaceEditor::OnSaveFpi);
        auto* factor = new CMMNumericEditField<double>(
            kCtlFsNonIdeality, &m_fs.m_nonIdealityFactor, kCtlFsNonIdealityLabel, 0,
            DNonIdeality::Formatter().GetDisplayFormat(), DNonIdeality::Formatter().GetMinimum(),
            DNonIdeality::Formatter().GetMaximum());
        AddField(factor);
        RegisterLockField(factor, kFreeSpaceLockValues);
        factor->Subscribe(kEvCommitted, this, &CGasCollFreespaceEditor::OnTypeChanged);
        const bool choice = options.IsEnabled(kOptNonIdealityChoice);
        const bool table = options.IsEnabled(kOptGasPropertyTable);
        // The pair of buttons makes sense only when both ways are offered. With the choice option
        // alone, just the factor's edit remains; with the table option alone, just the correction
        // and the file controls; with neither, all of them are hidden.
        if (!choice || !table) hide({kCtlFsCompressibility, kCtlFsFactor});
        if (!table)
            hide({kCtlFsCorrection, kCtlFsFpiFile, kCtlFsLoadFpi, kCtlFsSaveFpi, kCtlFsFpiLabel});
        if (!choice) hide({kCtlFsNonIdeality, kCtlFsNonIdealityLabel});
    }
    // The plain two-volume template has no such control. The text is written only here, so it
    // shows the port volume as it was when the form was built.
    if (QWidget* w = FindControl(wnd, kCtlFsPortVolume)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.4f cm3", m_fs.m_portVolume);
        SetWindowText(w, QString::fromUtf8(buf));
    }
    // The calculated free space's text changes with the tube and the sample: its place keeps
    // the width of the widest text (the template's) with the room a label's check allows.
    if (QWidget* w = FindControl(wnd, kCtlFsCalculated)) {
        // Must run while the label still holds the template's widest text, that is, before
        // RefreshMeasuredTexts replaces it.
        w->setMinimumWidth(w->sizeHint().width() + 4);
        // It stays right under its choice: the form's spare height goes elsewhere.
        w->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // The texts are filled in after the fields are complete and before FitCaptions, so that the
    // captions are fitted with their final wording.
    FinishConstruction();
    RefreshMeasuredTexts();
    RefreshFpiFile();
    UpdateEnables();
    FitCaptions(wnd);
}

// Called here and not left to the base destructor, because by then the members and overrides of
// this class are gone.
CGasCollFreespaceEditor::~CGasCollFreespaceEditor() {
    DestroyParts();
}

// Works from the record alone and not from the event that led here, so it may be called after any
// change.
void CGasCollFreespaceEditor::UpdateEnables() {
    const uint16_t type = m_fs.m_type;
    const bool measuredShown = m_bothMeasured && (type == 0 || (type == 1 && !m_single));
    // At most one measured button can be chosen, the one the constructor left visible, and only
    // when the run measured both volumes.
    m_type->EnableButton(kCtlFsType0, m_bothMeasured && !m_secondForm);
    m_type->EnableButton(kCtlFsType0 + 1, m_bothMeasured && m_secondForm);
    m_type->EnableButton(kCtlFsType0 + 3, false);
    EnableField(kCtlFsMeasuredAnalysis, measuredShown);
    EnableField(kCtlFsMeasuredAmbient, measuredShown);
    if (!m_single) {
        EnableField(kCtlFsAmbient, type == CGasCollFreespace::kEntered);
        EnableField(kCtlFsAnalysis, type == CGasCollFreespace::kEntered);
        const bool compressibility = m_fs.m_useNonIdealityFactor == 0;
        EnableField(kCtlFsCorrection, compressibility);
        if (QWidget* w = FindControl(GetWnd(), kCtlFsFpiFile)) w->setEnabled(compressibility);
        // The factor can be typed when it is the chosen way, and also with entered volumes. With
        // compressibility data and a measured type it is disabled; with compressibility data and
        // the entered type it is enabled.
        EnableField(kCtlFsNonIdeality, !compressibility || type == CGasCollFreespace::kEntered);
    }
    // Has to come last, since it overrides button states set above, such as that of the measured
    // button.
    if (m_isothermTypes) EnableTypesForIsothermEditor();
}

void CGasCollFreespaceEditor::RefreshMeasuredTexts() {
    // With `wrap` the number is put into the cold or warm wording; the single form shows it bare.
    auto text = [](bool have, double value, unsigned textId, bool wrap) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.4f", value);
        const QString shown = have ? QString::fromUtf8(buf) : QString::fromUtf8(kNotMeasured);
        return wrap ? UiFormatText(UiText(textId), {shown}) : shown;
    };
    if (QWidget* w = FindControl(GetWnd(), kCtlFsMeasuredAnalysis))
        SetWindowText(w,
                      text(m_fs.m_haveMeasuredAnalysis, m_fs.m_measuredAnalysis, 8186, !m_single));
    if (QWidget* w = FindControl(GetWnd(), kCtlFsMeasuredAmbient))
        SetWindowText(w, text(m_fs.m_haveMeasuredAmbient, m_fs.m_measuredAmbient, 8185, true));
    // The free space calculated from the tube is shown beside its choice, so that it can be
    // compared with the measured one before it is chosen.
    if (QWidget* w = FindControl(GetWnd(), kCtlFsCalculated)) {
        // Both start at 0 because the formatting below runs even when no calculated value is to be
        // had; the dashes then replace the result.
        double warm = 0, cold = 0;
        const bool have =
            m_data.GetFreeSpaceOfType(CGasCollFreespace::kCalculated, warm, cold, false);
        // Cold comes first and warm is appended, the same order as in the template text that set
        // the label's width.
        QString shown = text(have, cold, 8186, !m_single);
        if (!m_single) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.4f", warm);
            shown += QStringLiteral(", ") +
                     UiFormatText(UiText(8185), {have ? QString::fromUtf8(buf)
                                                      : QString::fromUtf8(kNotMeasured)});
        }
        SetWindowText(w, shown);
    }
}

void CGasCollFreespaceEditor::RefreshFpiFile() {
    const bool external = m_data.IsExternalIsotherm();
    const bool hasData = !m_data.GetGasPropertyData().m_table.IsEmpty();
    QString shown;
    // Only the file's name is shown, without its folders. An external isotherm shows none, even if
    // its table holds data.
    if (hasData && !external) shown = QFileInfo(m_data.GetFpiFileName().ToQString()).fileName();
    if (QWidget* w = FindControl(GetWnd(), kCtlFsFpiFile)) SetWindowText(w, shown);
    if (m_fs.m_useNonIdealityFactor == 0) {
        EnableField(kCtlFsSaveFpi, !external && hasData);
        EnableField(kCtlFsLoadFpi, !external);
    }
}

void CGasCollFreespaceEditor::SetModified(bool on) {
    CMMIEditor::SetModified(on);
    // The host hears of every set, not just the first one, and does not hear when the mark is
    // cleared.
    if (on && onModified) onModified();
}

// The handlers call this last, so the host computes from a record and a form that are already up
// to date.
void CGasCollFreespaceEditor::Changed() {
    if (onChanged) onChanged();
}

int CGasCollFreespaceEditor::OnTypeChanged(zEvent*) {
    RefreshMeasuredTexts();
    RefreshFields();
    UpdateEnables();
    Changed();
    return 1;
}

int CGasCollFreespaceEditor::OnNonIdealityChoiceChanged(zEvent*) {
    RefreshFpiFile();
    RefreshFields();
    UpdateEnables();
    Changed();
    return 1;
}

// UpdateEnables is not needed here: none of its rules depends on the correction flag.
int CGasCollFreespaceEditor::OnCorrectionChanged(zEvent*) {
    RefreshFpiFile();
    RefreshFields();
    Changed();
    return 1;
}

// A chooser set from outside replaces the file dialog. An empty path means cancelled and leaves
// everything as it was.
int CGasCollFreespaceEditor::OnLoadFpi(zEvent*) {
    const QString path = chooseFpiToLoad ? chooseFpiToLoad()
                                         : DefaultFilePickSource().BrowseForFile(
                                               QString(), QStringLiteral("*.FPI"), true);
    if (!path.isEmpty()) LoadFpi(path);
    return 1;
}

int CGasCollFreespaceEditor::OnSaveFpi(zEvent*) {
    // Tested before the user is asked for a file name, which would be of no use without data to
    // write.
    if (m_data.GetGasPropertyData().m_table.IsEmpty()) return 1;
    const QString path = chooseFpiToSave ? chooseFpiToSave()
                                         : DefaultFilePickSource().BrowseForFile(
                                               QString(), QStringLiteral("*.FPI"), false);
    if (!path.isEmpty()) SaveFpi(path);
    return 1;
}

bool CGasCollFreespaceEditor::LoadFpi(const QString& path) {
    // A refused file ends here, before the modified mark and before the host is told.
    if (!LoadCollectedFpi(m_data, path.toStdString())) return false;
    RefreshFpiFile();
    // No field is bound to the table, so the mark is set by hand, and before the host's onChanged
    // runs.
    SetModified(true);
    RefreshFields();
    Changed();
    return true;
}

bool CGasCollFreespaceEditor::SaveFpi(const QString& path) {
    return SaveCollectedFpi(m_data, path.toStdString());
}

void CGasCollFreespaceEditor::OnRecordNotify(const SHubKey& key, CBaseRequest& request) {
    CMMIEditor::OnRecordNotify(key, request);
    // The base class goes first, because its lock handling may enable fields that the form's own
    // rules keep disabled. Notices for other records leave the buttons alone.
    if (key == Key()) UpdateEnables();
}

void CGasCollFreespaceEditor::EnableTypesForIsothermEditor() {
    // Set and never cleared, so UpdateEnables applies this restriction again after each change for
    // the rest of the editor's life.
    m_isothermTypes = true;
    const bool external = m_data.IsExternalIsotherm();
    // The measured type can be chosen only for an external isotherm. Types 1, 3 and 6 are always
    // off here, and 2, 4, 5 and 7 always on, whatever the run measured.
    m_type->EnableButton(kCtlFsType0, external);
    for (unsigned i : {1u, 3u, 6u}) m_type->EnableButton(kCtlFsType0 + i, false);
    for (unsigned i : {2u, 4u, 5u, 7u}) m_type->EnableButton(kCtlFsType0 + i, true);
}
