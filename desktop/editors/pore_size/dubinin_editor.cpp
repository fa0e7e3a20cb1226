/*
 * Builds the Dubinin options form and opens the further forms reached from it. One constructor
 * serves both the full template and the shorter interactive one, adding the optional fields only
 * where the template has their controls. The fields work directly on the report record, and the
 * click handlers keep at least one method switched on. A change of method or of units rebuilds the
 * output list, whose ticks are written back to the record one at a time. The adsorbate and plot
 * forms open as child containers, while the column chooser runs modally.
 */
#include "desktop/editors/pore_size/dubinin_editor.h"

#include <algorithm>

#include "desktop/core/units.h"
#include "desktop/editors/pore_size/bjh_tabular_editor.h"
#include "desktop/editors/pore_size/dubinin_plot_editors.h"
#include "desktop/editors/pore_size/psd_form_support.h"
#include "desktop/sample/editors/record_fields.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/container.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/list_fields.h"
#include "desktop/ui/sub_editor.h"
#include "desktop/ui/ui_env.h"

namespace {

// A method's fit range on one row of a form: its label, the low pressure, "to", the high one.
void AddDubRangeRow(std::vector<SDlgItem>& items, int labelId, const char* label, unsigned lowId,
                    unsigned highId, int row) {
    items.push_back(DlgItem(labelId, ECtlKind::Static, label, row, 0));
    items.push_back(DlgItem(static_cast<int>(lowId), ECtlKind::Edit, "", row, 1));
    // Each range row uses two label ids, labelId and the one after it. Callers therefore step by
    // two: 9600 and 9601, then 9602 and 9603, which leaves 9604 for the next label.
    items.push_back(DlgItem(labelId + 1, ECtlKind::Static, "to", row, 2));
    items.push_back(DlgItem(static_cast<int>(highId), ECtlKind::Edit, "", row, 3));
}

// The Astakhov exponent, fitted or entered, on two rows from `row`.
void AddDubExponentRows(std::vector<SDlgItem>& items, int row) {
    // Takes two rows: called with 4 it fills rows 4 and 5, so the outputs of the options form
    // start at row 6.
    items.push_back(DlgItem(kCtlDubFitExponent, ECtlKind::Check, "Fit the exponent", row, 0, 2));
    items.push_back(DlgItem(kCtlDubExponentLabel, ECtlKind::Static, "Exponent:", row + 1, 0));
    items.push_back(DlgItem(kCtlDubExponent, ECtlKind::Edit, "", row + 1, 1));
}

}  // namespace

// Registers the templates of the options form, the interactive form and the adsorbate form, then
// those of the plots. The two Dubinin forms share control ids for the ranges and the exponent,
// which lets DubininEditor run on either.
void RegisterDubininEditorTemplates() {
    std::vector<SDlgItem> items = {
        DlgItem(kCtlDubRadushkevich, ECtlKind::Check, "Dubinin-Radushkevich", 0, 0, 2)};
    AddDubRangeRow(items, 9600, "Relative pressure from", kCtlDubDrLow, kCtlDubDrHigh, 1);
    items.push_back(DlgItem(kCtlDubAstakhov, ECtlKind::Check, "Dubinin-Astakhov", 2, 0, 2));
    AddDubRangeRow(items, 9602, "Relative pressure from", kCtlDubDaLow, kCtlDubDaHigh, 3);
    AddDubExponentRows(items, 4);
    items.insert(items.end(), {
                                  DlgItem(9604, ECtlKind::Static, "Outputs:", 6, 0),
                                  DlgItem(kCtlDubOutputs, ECtlKind::CheckList, "", 7, 0, 3, 3),
                                  DlgItem(kCtlDubPressures, ECtlKind::Button, "Pressures...", 7, 3),
                                  DlgItem(kCtlDubEditOutput, ECtlKind::Button, "Edit...", 8, 3),
                                  DlgItem(kCtlDubAdsorbate, ECtlKind::Button, "Adsorbate...", 9, 3),
                              });
    RegisterDialogTemplate({static_cast<int>(kDubOptionsTemplate), 0, "%s options", items});
    // The interactive editor picks one method's range on its graph; the outputs and the
    // adsorbate parameters are chosen in the options form.
    std::vector<SDlgItem> fit;
    AddDubRangeRow(fit, 9600, "Radushkevich range from", kCtlDubDrLow, kCtlDubDrHigh, 0);
    AddDubRangeRow(fit, 9602, "Astakhov range from", kCtlDubDaLow, kCtlDubDaHigh, 1);
    AddDubExponentRows(fit, 2);
    RegisterDialogTemplate({static_cast<int>(kDubInteractiveTemplate), 0, "%s", fit});
    SDlgTemplate ads;
    ads.templateId = static_cast<int>(kDubAdsTemplate);
    ads.captionTextId = kTxtDubAdsCaption;
    ads.caption = "Dubinin Adsorbate Parameters";
    // Combo and edit ids both count up from their base by row, so each base needs kRows free ids
    // after it.
    for (int i = 0; i < AdsParamEditor::kRows; ++i) {
        ads.items.push_back(DlgItem(static_cast<int>(kCtlAdsCombo) + i, ECtlKind::Combo, "", i, 0));
        ads.items.push_back(DlgItem(static_cast<int>(kCtlAdsFirst) + i, ECtlKind::Edit, "", i, 1));
    }
    RegisterDialogTemplate(ads);
    // OpenOutputEditor looks the plot templates up before it opens a child; without this call it
    // would return false for outputs 1 and 2.
    RegisterDubininPlotTemplates();
}

DubininEditor::DubininEditor(unsigned templateId, CContainer* container, CDubininReportType& type,
                             Hub* hub, const QString& filePath)
    : CMMIEditor(templateId, container, &type, hub, filePath), m_type(type) {
    using psdform::Control;
    // Taken before the fields are made and before a click handler can change the method flags.
    PushSnapshot();
    psdform::TitleAfterReport(*this, type.GetReportName());
    // The method checks are made as a pair or not at all. The interactive template has neither, so
    // both pointers stay null there and later uses test them first.
    if (Control(this, kCtlDubRadushkevich) && Control(this, kCtlDubAstakhov)) {
        m_radushkevich = new CRecordCheck(kCtlDubRadushkevich, &m_type.Flags[DUB_RADUSHKEVICH]);
        m_astakhov = new CRecordCheck(kCtlDubAstakhov, &m_type.Flags[DUB_ASTAKHOV]);
        AddField(m_radushkevich);
        AddField(m_astakhov);
        m_radushkevich->Subscribe(kEvClicked, this, &DubininEditor::OnRadushkevichClicked);
        m_astakhov->Subscribe(kEvClicked, this, &DubininEditor::OnAstakhovClicked);
    }
    // Added without looking for the control, because both templates include the exponent rows.
    auto* fit = new CRecordCheck(kCtlDubFitExponent, &m_type.Flags[DUB_OPTIMISE_EXPONENT]);
    AddField(fit);
    fit->Subscribe(kEvClicked, this, &DubininEditor::OnChanged);
    // The exponent belongs to the Astakhov method, so its fit check is live only while that method
    // is ticked. Without the method checks there is nothing to tie it to.
    if (m_astakhov) m_astakhov->EnableWhenChecked(fit);
    auto* exponent =
        new CMMNumericEditField<double>(kCtlDubExponent, &m_type.Doubles[DUB_EXPONENT],
                                        kCtlDubExponentLabel, 0, FixedFormat(6, 4), 1.0, 9.9999);
    exponent->SetLiveUpdate(true);
    AddField(exponent);
    exponent->Subscribe(kEvCommitted, this, &DubininEditor::OnChanged);
    // The exponent can be typed only while it is not being fitted.
    fit->EnableWhenUnchecked(exponent);
    // Adds the two ends of a fit range, each limited to 0 to 1, and joins them in a min-max
    // sub-editor. If either control is missing the whole range is left out, since one end alone
    // could not be paired.
    auto range = [&](unsigned lowId, unsigned highId, double* low, double* high) {
        if (!Control(this, lowId) || !Control(this, highId)) return;
        auto* lo = new CMMNumericEditField<double>(lowId, low, 0, 0, FixedFormat(8, 6), 0, 1);
        auto* hi = new CMMNumericEditField<double>(highId, high, 0, 0, FixedFormat(8, 6), 0, 1);
        AddField(lo);
        AddField(hi);
        new CMMMinMaxSubEditor(this, lo, hi, 0.0);
    };
    range(kCtlDubDrLow, kCtlDubDrHigh, &m_type.RadushkevichLow, &m_type.RadushkevichHigh);
    range(kCtlDubDaLow, kCtlDubDaHigh, &m_type.AstakhovLow, &m_type.AstakhovHigh);
    if (Control(this, kCtlDubOutputs)) {
        m_list = new CMMCheckListBoxField(kCtlDubOutputs);
        AddField(m_list);
        // Filling or highlighting the list changes nothing; a tick marks itself.
        m_list->ClearNotifyView();
        m_list->Subscribe(kEvItemChecked, this, &DubininEditor::OnOutputToggled);
        m_list->Subscribe(kEvDblClick, this, &DubininEditor::OnEditOutput);
        if (Control(this, kCtlDubEditOutput)) {
            auto* edit = new CMMButtonField(kCtlDubEditOutput);
            AddField(edit);
            edit->Subscribe(kEvClicked, this, &DubininEditor::OnEditOutput);
        }
    }
    if (Control(this, kCtlDubAdsorbate)) {
        auto* adsorbate = new CMMButtonField(kCtlDubAdsorbate);
        AddField(adsorbate);
        adsorbate->Subscribe(kEvClicked, this, &DubininEditor::OnAdsorbateParameters);
    }
    if (Control(this, kCtlDubPressures)) {
        auto* pressures = new CMMButtonField(kCtlDubPressures);
        AddField(pressures);
        pressures->Subscribe(kEvClicked, this, &DubininEditor::OnPressures);
    }
    FinishConstruction();
    // Runs once m_list is set and its handlers are attached; m_filling keeps OnOutputToggled from
    // taking the ticks set here for the user's.
    FillOutputList();
    if (UiSettings().restrictUser) DisableAllFields();
    FitCaptions(GetWnd());
}

DubininEditor::~DubininEditor() = default;

// Rebuilds the list from the record, keeping the highlighted position where it can. The old value
// of m_filling is put back at the end, rather than false, so that a fill started inside another
// one does not lift the outer guard.
void DubininEditor::FillOutputList() {
    if (!m_list) return;
    const bool was = m_filling;
    m_filling = true;
    const int selected = std::max(0, m_list->GetCurSel());
    m_list->ResetContent();
    // The distribution exists only for the Astakhov method.
    const int count = m_type.Flags[DUB_ASTAKHOV] ? 3 : 2;
    for (int i = 0; i < count; ++i) {
        CStr text = CStr::CStrFromResource(kTxtDubOutputItem + static_cast<unsigned>(i));
        // Only a text with a "%" is treated as a format and given the pore-dimension unit. This is
        // why a change of units has to refill the list.
        if (text.ToQString().contains('%')) {
            CStr unit;
            CBaseUnits::Instance().FormatUnitsText(
                unit, CUnitsTypeList::CUnitsTypeListOf(BJHPoreDim_T::Instance()), true);
            CWideFormat f = MakeFormat(text);
            f % unit.ToWide();
            text = CStr(f);
        }
        const int entry = m_list->AddItem(text.ToQString(), i, false);
        m_list->SelectItem(entry, m_type.Reports[static_cast<size_t>(i)] != 0);
    }
    // The list may have become shorter: with position 2 highlighted and two entries left, min(2,
    // 1) moves the highlight to 1.
    m_list->SetCurSel(std::min(selected, m_list->GetCount() - 1));
    m_filling = was;
}

int DubininEditor::OnRadushkevichClicked(zEvent*) {
    auto& f = m_type.Flags;
    // Unticking the only active method would leave none, so the other is switched on. With
    // Radushkevich 1 and Astakhov 0, the click gives 0 and 0, and Astakhov becomes 1. Its check
    // has to be refreshed because the flag was changed behind it.
    if (!f[DUB_RADUSHKEVICH] && !f[DUB_ASTAKHOV]) {
        f[DUB_ASTAKHOV] = 1;
        if (m_astakhov) m_astakhov->Refresh();
    }
    FillOutputList();
    OnOptionsChanged();
    return 1;
}

int DubininEditor::OnAstakhovClicked(zEvent*) {
    auto& f = m_type.Flags;
    if (!f[DUB_RADUSHKEVICH] && !f[DUB_ASTAKHOV]) {
        f[DUB_RADUSHKEVICH] = 1;
        if (m_radushkevich) m_radushkevich->Refresh();
    }
    // Astakhov decides whether the distribution is listed, so the list goes from three entries to
    // two, or back, with this click.
    FillOutputList();
    OnOptionsChanged();
    return 1;
}

int DubininEditor::OnOutputToggled(zEvent*) {
    // Ticks set by FillOutputList are ignored here; they come from the record and must not mark
    // the form modified.
    if (m_filling || !m_list) return 1;
    const int entry = m_list->GetCurSel();
    if (entry < 0) return 1;
    // The item data is the output's index in Reports, stored when the entry was added.
    const int output = m_list->GetItemData(entry);
    if (output < 0 || output > 2) return 1;
    m_type.Reports[static_cast<size_t>(output)] = m_list->IsItemChecked(entry) ? 1 : 0;
    SetModified(true);
    return 1;
}

int DubininEditor::OnChanged(zEvent*) {
    OnOptionsChanged();
    return 1;
}

int DubininEditor::OnPressures(zEvent* e) {
    // Works on a copy, or on a blank event when none is given, so the caller's event is not
    // altered. The form is marked modified only if the call returns true and the copy comes back
    // with param equal to 1.
    zEvent event = e ? *e : zEvent{};
    event.value = 1;
    if (m_type.EditOwnPressures(&event, nullptr, nullptr, GetWnd()) && event.param == 1)
        SetModified(true);
    return 1;
}

int DubininEditor::OnAdsorbateParameters(zEvent*) {
    OpenAdsorbateParameters();
    return 1;
}

bool DubininEditor::OpenAdsorbateParameters() {
    if (!m_container) return false;
    const int existing = m_container->FindChildWithView(kDubAdsTemplate);
    if (existing >= 0) {
        m_container->ShowChild(existing, true);
        return true;
    }
    // Checked before the child is opened, so a failure here leaves no empty container.
    if (!FindDialogTemplate(static_cast<int>(kDubAdsTemplate))) return false;
    const int child = m_container->OpenChild(this);
    CContainer* c = m_container->GetChild(child);
    if (!c) return false;
    // The form is given the record's own AdsParams by reference, so the report must outlive it.
    new DubininAdsEditor(kDubAdsTemplate, m_type.AdsParams, c, HubMember()->GetHub(),
                         Key().m_path.ToQString(), this);
    m_container->RelayoutChild(child);
    return true;
}

// ---- the adsorbate-parameter form

DubininAdsEditor::DubininAdsEditor(unsigned templateId, AdsParameters& record,
                                   CContainer* container, Hub* hub, const QString& filePath,
                                   CMMIEditor* owner)
    : AdsParamEditor(templateId, record, container, hub, filePath, owner, FixedFormat(9, 5),
                     FixedFormat(9, 5)) {
    PushSnapshot();
    SetColumnRange(0, 0, 100);
}

// Serves both the button and a double click. The list position can be passed as the output index
// because entries are added in the order 0, 1, 2. With nothing highlighted the index is negative
// and OpenOutputEditor returns false.
int DubininEditor::OnEditOutput(zEvent*) {
    if (m_list) OpenOutputEditor(m_list->GetCurSel());
    return 1;
}

bool DubininEditor::EditColumns() {
    std::vector<CStr> names;
    CDUBColumnArray::GetColumnNames(names);
    CColumnArrayDialog::Choices choices;
    // A column's code is its position in the name list: the third name gets code 2. Reordering the
    // names would change what codes already stored in a report mean.
    for (size_t code = 0; code < names.size(); ++code)
        choices.emplace_back(static_cast<uint16_t>(code), names[code].ToQString());
    return CColumnArrayDialog::EditForForm(*this, m_type.Columns.codes, editColumns, choices,
                                           m_type.GetTitle().ToQString());
}

bool DubininEditor::OpenOutputEditor(int index) {
    // Handled before the container is tested, because the modal chooser needs no child container.
    if (index == 0) return EditColumns();
    if ((index != 1 && index != 2) || !m_container) return false;
    const unsigned view = index == 1 ? kDubIsoPlotTemplate : kDubDistPlotTemplate;
    const int existing = m_container->FindChildWithView(view);
    if (existing >= 0) {
        m_container->ShowChild(existing, true);
        return true;
    }
    if (!FindDialogTemplate(static_cast<int>(view))) return false;
    const int child = m_container->OpenChild(this);
    CContainer* c = m_container->GetChild(child);
    if (!c) return false;
    Hub* hub = HubMember()->GetHub();
    const QString file = Key().m_path.ToQString();
    if (index == 1)
        new DubininIsoEditor(m_type.IsoPlot, c, hub, file);
    else
        new DubininPlotEditor(m_type.PoreDistPlot, c, hub, file);
    m_container->RelayoutChild(child);
    return true;
}
