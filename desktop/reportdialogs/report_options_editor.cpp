/*
 * Builds and runs the editor of one report options object: its options file, the ticked list of
 * reports, the header title and logo, and the thermal transpiration correction. The fields are
 * given pointers to the object's own members, while the report list is filled by hand and its
 * handlers write ticks back by report code. Refresh goes the other way, from the options to the
 * controls, and ends with the enable rules. Handlers that change the options mark the editor as
 * modified themselves.
 */
#include "desktop/reportdialogs/report_options_editor.h"

#include <QFileDialog>
#include <QFileInfo>

#include "desktop/core/log.h"
#include "desktop/sample/editors/record_fields.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/container.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/file_pick_combo.h"
#include "desktop/ui/list_fields.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/wnd.h"

namespace {

constexpr int kMaxTitleLength = 51;
// The tube inside diameters the correction accepts, mm.
constexpr double kMinTubeDiameter = 1.0;
constexpr double kMaxTubeDiameter = 12.0;
constexpr int kMaxLogoFileLength = 41;
// Null when the form's template has no such control. The constructor relies on this to leave out
// fields, so one editor class serves templates with different sets of controls.
QWidget* OptionControl(CMMBaseView* view, unsigned id) {
    return FindControl(view->GetWnd(), static_cast<int>(id));
}

// A control the form lacks is skipped, so callers can go through a fixed set of ids whatever the
// template.
void EnableOptionControl(CMMBaseView* view, unsigned id, bool on) {
    if (QWidget* w = OptionControl(view, id)) w->setEnabled(on);
}

}  // namespace

void RegisterReportOptionsTemplates() {
    // The numbers after a caption are row, column, columns spanned and rows spanned. The report
    // list at 1, 1, 2, 4 takes columns 1 and 2 of rows 1 to 4, which is why the title starts on
    // row 5.
    std::vector<SDlgItem> ro = {
        DlgItem(9300, ECtlKind::Static, "Options file:", 0, 0),
        DlgItem(kCtlOptionsFile, ECtlKind::Combo, "", 0, 1, 3),
        DlgItem(9301, ECtlKind::Static, "Reports:", 1, 0),
        DlgItem(kCtlReportList, ECtlKind::CheckList, "", 1, 1, 2, 4),
        DlgItem(kCtlEditReport, ECtlKind::Button, "Edit...", 1, 3),
        DlgItem(kCtlOverlays, ECtlKind::Button, "Overlays...", 2, 3),
        DlgItem(kCtlShowTitle, ECtlKind::Check, "Show the header title", 5, 0, 2),
        DlgItem(kCtlTitle, ECtlKind::Edit, "", 5, 2, 2),
        DlgItem(kCtlShowLogo, ECtlKind::Check, "Show the logo", 6, 0, 2),
        DlgItem(kCtlLogoFile, ECtlKind::Edit, "", 6, 2),
        DlgItem(kCtlBrowseLogo, ECtlKind::Button, "Browse...", 6, 3),
        DlgItem(kCtlLogoHeightLabel, ECtlKind::Static, "Logo height:", 7, 0),
        DlgItem(kCtlLogoHeight, ECtlKind::Edit, "", 7, 1),
        DlgItem(kCtlLogoHeightUnits, ECtlKind::Static, "in", 7, 2),
        DlgItem(kCtlLogoWidthLabel, ECtlKind::Static, "Logo width:", 8, 0),
        DlgItem(kCtlLogoWidth, ECtlKind::Edit, "", 8, 1),
        DlgItem(kCtlLogoWidthUnits, ECtlKind::Static, "in", 8, 2),
        DlgItem(kCtlLogoExtra, ECtlKind::Button, "Logo options...", 8, 3),
    };
    RegisterDialogTemplate({static_cast<int>(kReportOptionsTemplate), 0, "Report options", ro});
    // The gas form is the common form plus its own rows. The copy already ends with the logo width
    // on row 8, so the additions start at row 9; a row added to the common form moves them too.
    std::vector<SDlgItem> gas = ro;
    gas.push_back(
        DlgItem(kCtlTranspiration, ECtlKind::Check, "Thermal transpiration correction", 9, 0, 2));
    gas.push_back(DlgItem(kCtlTubeDiameterLabel, ECtlKind::Static, "Tube inside diameter:", 10, 0));
    gas.push_back(DlgItem(kCtlTubeDiameter, ECtlKind::Edit, "", 10, 1));
    gas.push_back(DlgItem(kCtlTubeDiameterUnits, ECtlKind::Static, "mm", 10, 2));
    RegisterDialogTemplate({static_cast<int>(kGasAdsReportOptTemplate), 0, "Report options", gas});
}

// ---- CROBaseEditor

CROBaseEditor::CROBaseEditor(unsigned templateId, CContainer* container,
                             CReportOptionsBase& options, Hub* hub, const QString& filePath,
                             const QString& optionsFolder, IFilePickSource* source)
    : CMMIEditor(templateId, container, &options, hub, filePath),
      m_options(options),
      m_optionsName(options.GetDescription().ToQString()) {
    PushSnapshot();
    // The combo is bound to m_optionsName, a copy of the options' description, so that string has
    // to be updated before a refresh can show a newly chosen file.
    if (OptionControl(this, kCtlOptionsFile)) {
        m_combo = new CFileSelectComboField(kCtlOptionsFile, {optionsFolder}, &m_optionsName,
                                            QStringLiteral("*.RPO"), true,
                                            m_options.GetFileFamily().ToQString(), source);
        AddField(m_combo);
        m_combo->Subscribe(kEvSelChanged, this, &CROBaseEditor::OnOptionsFileSelected);
    }
    if (OptionControl(this, kCtlOverlays)) {
        auto* overlays = new CMMButtonField(kCtlOverlays);
        AddField(overlays);
        overlays->Subscribe(kEvClicked, this, &CROBaseEditor::OnOverlays);
    }
    // The Edit button and the report list are created without asking whether the form has them,
    // unlike the optional fields around them, so a template for this editor should hold both.
    m_editButton = new CMMButtonField(kCtlEditReport);
    AddField(m_editButton);
    m_editButton->Subscribe(kEvClicked, this, &CROBaseEditor::OnEditReport);
    m_list = new CMMCheckListBoxField(kCtlReportList);
    AddField(m_list);
    // Highlighting a report changes nothing in the sample; a tick or untick marks the change
    // itself (OnReportToggled).
    m_list->ClearNotifyView();
    m_list->Subscribe(kEvItemChecked, this, &CROBaseEditor::OnReportToggled);
    m_list->Subscribe(kEvSelChanged, this, &CROBaseEditor::OnReportSelChanged);
    // A double click does not pass through the Edit button and its enabled state, so OnEditReport
    // tests for itself whether the report can be edited.
    m_list->Subscribe(kEvDblClick, this, &CROBaseEditor::OnEditReport);

    // Stays null on a form without the check box. The title field is then not tied to a switch
    // control and follows only the stored option, through ApplyHeaderRules and OnRecordNotify.
    CRecordCheck* showTitle = nullptr;
    if (OptionControl(this, kCtlShowTitle)) {
        showTitle = new CRecordCheck(kCtlShowTitle, &m_options.m_showHeaderTitle);
        AddField(showTitle);
    }
    if (OptionControl(this, kCtlTitle)) {
        auto* title = new CStrEditField(kCtlTitle, &m_options.m_headerTitle, kMaxTitleLength);
        AddField(title);
        if (showTitle) showTitle->EnableWhenChecked(title);
    }
    CRecordCheck* showLogo = nullptr;
    if (OptionControl(this, kCtlShowLogo)) {
        showLogo = new CRecordCheck(kCtlShowLogo, &m_options.m_showLogo);
        AddField(showLogo);
    }
    // Collected first so that a single loop adds them and ties each to the logo switch. A new logo
    // control belongs in this list and also in the id lists of ApplyHeaderRules and
    // OnRecordNotify.
    std::vector<CMMField*> logoFields;
    if (OptionControl(this, kCtlLogoFile))
        logoFields.push_back(
            new CStrEditField(kCtlLogoFile, &m_options.m_logoFile, kMaxLogoFileLength));
    CMMButtonField* browse = nullptr;
    if (OptionControl(this, kCtlBrowseLogo)) {
        browse = new CMMButtonField(kCtlBrowseLogo);
        logoFields.push_back(browse);
    }
    if (OptionControl(this, kCtlLogoHeight))
        logoFields.push_back(new CMMNumericEditField<double>(
            kCtlLogoHeight, &m_options.m_logoHeight, kCtlLogoHeightLabel, kCtlLogoHeightUnits));
    if (OptionControl(this, kCtlLogoWidth))
        logoFields.push_back(new CMMNumericEditField<double>(
            kCtlLogoWidth, &m_options.m_logoWidth, kCtlLogoWidthLabel, kCtlLogoWidthUnits));
    if (OptionControl(this, kCtlLogoExtra)) logoFields.push_back(new CMMButtonField(kCtlLogoExtra));
    for (CMMField* f : logoFields) {
        AddField(f);
        if (showLogo) showLogo->EnableWhenChecked(f);
    }
    if (browse) browse->Subscribe(kEvClicked, this, &CROBaseEditor::OnBrowseLogo);

    // The sample tube's thermal transpiration correction, on forms that have its controls and
    // for options that keep it.
    CRecordCheck* transpiration = nullptr;
    if (uint16_t* on = m_options.GetTranspirationSwitch();
        on && OptionControl(this, kCtlTranspiration)) {
        transpiration = new CRecordCheck(kCtlTranspiration, on);
        AddField(transpiration);
    }
    // Tested apart from the switch, so a form may offer the diameter alone; it is then not tied to
    // a check box. The field is given the limits 1.0 and 12.0 mm.
    if (double* diameter = m_options.GetTubeDiameterValue();
        diameter && OptionControl(this, kCtlTubeDiameter)) {
        auto* field = new CMMNumericEditField<double>(
            kCtlTubeDiameter, diameter, kCtlTubeDiameterLabel, kCtlTubeDiameterUnits,
            FixedFormat(5, 2), kMinTubeDiameter, kMaxTubeDiameter);
        AddField(field);
        if (transpiration) transpiration->EnableWhenChecked(field);
    }

    FinishConstruction();
    // Only families that offer the correction show it.
    if (!m_options.GetOptionFlags().IsEnabled(CReportOptionsBase::kOptionThermalTranspiration))
        for (unsigned id :
             {kCtlTranspiration, kCtlTubeDiameterLabel, kCtlTubeDiameter, kCtlTubeDiameterUnits})
            if (QWidget* w = OptionControl(this, id)) w->hide();
    // The list is filled before OnReportSelChanged, because the state of the Edit button is worked
    // out from the highlighted entry.
    ApplyHeaderRules();
    FillReportList();
    OnReportSelChanged(nullptr);
    FitCaptions(GetWnd());
}

CROBaseEditor::~CROBaseEditor() = default;

// Sets the state in both directions from the stored options, where a nonzero value means on. With
// the logo switched off, its five controls are disabled, while their captions and units are left
// as they are.
void CROBaseEditor::ApplyHeaderRules() {
    const bool title = m_options.m_showHeaderTitle != 0;
    const bool logo = m_options.m_showLogo != 0;
    EnableOptionControl(this, kCtlTitle, title);
    for (unsigned id : {kCtlLogoFile, kCtlBrowseLogo, kCtlLogoHeight, kCtlLogoWidth, kCtlLogoExtra})
        EnableOptionControl(this, id, logo);
}

// Rebuilds the entries from the options' report types, leaving out null and unavailable ones. The
// highlight is not put back here; Refresh does that.
void CROBaseEditor::FillReportList() {
    if (!m_list) return;
    // Making the entries and setting their ticks is no choice of the user's.
    const bool was = m_filling;
    // OnReportToggled returns at once while this is set. The earlier value is put back at the end
    // instead of false, so a fill started inside another does not lift the guard early.
    m_filling = true;
    m_list->ResetContent();
    const CReportTypeList& list = m_options.GetReportList();
    for (int i = 0; i < list.GetCount(); ++i) {
        const CReportTypeBase* t = list.GetTypeAt(i);
        if (!t || !t->IsAvailable()) continue;
        // The entry's data is the report type's index in the list, so the handlers find the
        // right report type also when unavailable ones are left out before it.
        const int entry = m_list->AddItem(t->GetReportName().ToQString(), i, false);
        // The tick is looked up by the type's index, not by the entry's position. If type 1 of
        // three is unavailable, type 2 may become entry 1, yet its tick still comes from index 2.
        m_list->SelectItem(entry, m_options.IsSelectedAt(i));
    }
    m_filling = was;
}

// Goes from the highlighted entry through its stored index to the report type. Null when there is
// no list or no valid highlight, so callers must test the result. The type stays in the options'
// list and is not the caller's to delete.
CReportTypeBase* CROBaseEditor::Highlighted() const {
    if (!m_list) return nullptr;
    const int entry = m_list->GetCurSel();
    if (entry < 0 || entry >= m_list->GetCount()) return nullptr;
    return m_options.GetReportList().GetTypeAt(m_list->GetItemData(entry));
}

// Reads the tick from the highlighted entry, so it depends on the toggled entry being the
// highlighted one.
int CROBaseEditor::OnReportToggled(zEvent*) {
    if (m_filling) return 1;
    CReportTypeBase* t = Highlighted();
    if (!t) return 1;
    const bool ticked = m_list->IsItemChecked(m_list->GetCurSel());
    const uint16_t code = t->GetReportTypeCode();
    // Nothing to do when the options already agree. This also ends a repeated notification should
    // putting back a refused tick below raise one.
    if (ticked == m_options.IsSelected(code)) return 1;
    if (ticked)
        m_options.SelectReport(code);
    else
        m_options.DeselectReport(code);
    // A refused selection (the 31st) shows as it stays.
    if (m_options.IsSelected(code) != ticked) m_list->SelectItem(m_list->GetCurSel(), !ticked);
    SetModified(true);
    return 1;
}

// The event is not used, so the constructor and Refresh call this with null to bring the Edit
// button up to date. With nothing highlighted the button is disabled.
int CROBaseEditor::OnReportSelChanged(zEvent*) {
    const CReportTypeBase* t = Highlighted();
    EnableOptionControl(this, kCtlEditReport, t && t->CanOpenOptionsEditor());
    return 1;
}

// Shows the report's page if it is already open; otherwise opens a child window, lets the report
// type fill it, and closes it again if it stays empty.
int CROBaseEditor::OnEditReport(zEvent*) {
    CReportTypeBase* t = Highlighted();
    if (!t || !t->CanOpenOptionsEditor() || t->GetEditorTemplateId() == 0 || !m_container) return 1;
    // The report's form already open (on whatever template its editor chose) is shown again.
    const unsigned templateId = static_cast<unsigned>(t->GetEditorTemplateId());
    // The template id is tried first. Only if that finds nothing are the children searched for one
    // whose first view holds this very report type, which catches an editor that opened on another
    // template.
    int existing = m_container->FindChildWithView(templateId);
    for (int i = 0; existing < 0 && i < m_container->ChildCount(); ++i) {
        CContainer* c = m_container->GetChild(i);
        if (c && c->ViewCount() > 0 && c->ViewAt(0)->GetData() == t) existing = i;
    }
    if (existing >= 0) {
        m_container->ShowChild(existing, true);
        return 1;
    }
    const int child = m_container->OpenChild(this);
    if (child < 0) return 1;
    CContainer* c = m_container->GetChild(child);
    // A page that opened nothing in the window (none registered after all, or one shown as a
    // dialog of its own that has closed again) leaves no empty window behind; what a dialog
    // changed stays to be saved with the sample.
    const bool opened = c && t->OpenOptionsEditor(*c);
    if (!c || !opened || c->ViewCount() == 0) {
        // Read before CloseChild, since the child container should not be used once it is closed.
        // A true value of opened already implies that c is not null.
        const bool changed = opened && c->IsModified();
        m_container->CloseChild(child);
        if (changed) SetModified(true);
        return 1;
    }
    // Done last, when the page's views are in the window and can be laid out.
    m_container->RelayoutChild(child);
    return 1;
}

// A failed lookup or a blank path leaves the options alone. The result of OnOptionsFileChosen can
// be ignored, as it reports a file error itself.
int CROBaseEditor::OnOptionsFileSelected(zEvent*) {
    QString path;
    if (m_combo && m_combo->TrySelectedFile(path) && !path.isEmpty()) OnOptionsFileChosen(path);
    return 1;
}

bool CROBaseEditor::OnOptionsFileChosen(const QString& path) {
    // Options put back after a file that cannot be read are shown again: that is no edit.
    const bool wasModified = IsModified();
    const CFileSpec fileSpec(CStr::FromQString(path));
    const bool ok = m_options.OpenChosenFile(fileSpec);
    if (!ok) {
        CLogMessage().ShowFileError(m_options.GetFileError(), fileSpec.GetFullPath());
        Refresh();
        // Puts back either state: edits made before the failed file still count as unsaved, and an
        // untouched sample stays untouched.
        SetModified(wasModified);
        return false;
    }
    // Must come before the refresh, because the combo shows this string. The refresh goes through
    // the container when there is one, since report pages opened from here edit the same options'
    // report types.
    m_optionsName = m_options.GetDescription().ToQString();
    if (m_container)
        m_container->RefreshAll();
    else
        Refresh();
    SetModified(true);
    return true;
}

// The combined entry has to stay first, as OnBrowseLogo takes the front one as its initial filter.
// Both letter cases are listed for file systems that tell them apart.
QStringList CROBaseEditor::LogoFileFilters() {
    return {QStringLiteral("Pictures (*.EMF *.emf *.BMP *.bmp)"),
            QStringLiteral("Enhanced metafiles (*.EMF *.emf)"),
            QStringLiteral("Bitmap pictures (*.BMP *.bmp)")};
}

// Takes the file from chooseLogoFile when that is set, and from a file dialog otherwise. An empty
// answer means nothing was chosen, and leaves the options and the modified mark alone.
int CROBaseEditor::OnBrowseLogo(zEvent*) {
    QString file;
    if (chooseLogoFile) {
        file = chooseLogoFile();
    } else {
        // Every picture the report header draws: enhanced metafiles and bitmaps, both at first.
        const QString filters = LogoFileFilters().join(QStringLiteral(";;"));
        // Qt preselects the filter whose text equals this one and writes the user's final choice
        // back into it, hence a local string that can be changed.
        QString both = LogoFileFilters().front();
        file = QFileDialog::getOpenFileName(GetWnd(), QString(), UiSettings().programFolder,
                                            filters, &both, QFileDialog::DontUseNativeDialog);
    }
    if (file.isEmpty()) return 1;
    m_options.m_logoFile = CStr::FromQString(file);
    // The path was written to the option directly, past the edit field, so the field has to be
    // read in again to show it.
    RefreshFields();
    SetModified(true);
    return 1;
}

// Uses selectOverlays when it is set. Otherwise the overlay list runs its own selection and calls
// back only for the file dialog, which passes the chosen paths out through the second argument.
int CROBaseEditor::OnOverlays(zEvent*) {
    OverlayList& list = m_options.GetOverlayList();
    const bool chosen =
        selectOverlays
            ? selectOverlays(list)
            : list.SelectFiles([this](const auto& request, auto& out) {
                  const QString first =
                      request.preselected.empty() ? QString() : request.preselected[0].ToQString();
                  // The dialog opens in the folder of the first preselected file. Qt reads the
                  // patterns of a filter from between parentheses, so a pattern such as *.ABC is
                  // passed on as (*.ABC).
                  const QStringList files = QFileDialog::getOpenFileNames(
                      GetWnd(), request.title.ToQString(), QFileInfo(first).absolutePath(),
                      QStringLiteral("(%1)").arg(request.pattern.ToQString()), nullptr,
                      QFileDialog::DontUseNativeDialog);
                  // An empty answer is the selector cancelled.
                  if (files.isEmpty()) return false;
                  for (const QString& f : files) out.push_back(CStr::FromQString(f));
                  return true;
              });
    if (chosen) SetModified(true);
    return 1;
}

// The highlight is remembered by position, because filling the list empties it first. If the list
// had five entries with the last highlighted and now has three, position 4 is out of range and is
// not set again. OnReportSelChanged comes last so that it sees the restored highlight.
void CROBaseEditor::Refresh() {
    const int was = m_list ? m_list->GetCurSel() : -1;
    RefreshFields();
    FillReportList();
    if (m_list && was >= 0 && was < m_list->GetCount()) m_list->SetCurSel(was);
    ApplyHeaderRules();
    OnReportSelChanged(nullptr);
}

// The switched-off groups are disabled again after the base class has handled the notification, so
// whatever it does to the controls, they end up disabled. Nothing is enabled here.
void CROBaseEditor::OnRecordNotify(const SHubKey& key, CBaseRequest& request) {
    CMMIEditor::OnRecordNotify(key, request);
    if (m_options.m_showHeaderTitle == 0) EnableOptionControl(this, kCtlTitle, false);
    if (m_options.m_showLogo == 0)
        for (unsigned id :
             {kCtlLogoFile, kCtlBrowseLogo, kCtlLogoHeight, kCtlLogoWidth, kCtlLogoExtra})
            EnableOptionControl(this, id, false);
}
