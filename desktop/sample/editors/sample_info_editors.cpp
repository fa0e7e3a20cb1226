/*
 * Builds the forms on which a sample's or method's information is edited, and keeps their
 * dependent controls in step. Fields bind directly to the information record, so a commit changes
 * it at once and the handlers then update derived values, labels and enabled states. The mass
 * fields are a sub-editor shared by both full forms, while the compact form has its own mass
 * field. The sample's editor also talks to the other holders of its file through the hub before it
 * changes the data source. Templates must be registered before an editor is constructed on them.
 */
#include "desktop/sample/editors/sample_info_editors.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <cmath>
#include <optional>

#include "desktop/core/log.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_id_control.h"
#include "desktop/sample/sample_log.h"
#include "desktop/ui/container.h"
#include "desktop/ui/file_pick_combo.h"
#include "desktop/ui/form_dialog.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"

namespace {

constexpr unsigned kMsgEnteredDataRefused = 1810;
constexpr unsigned kMsgChangeSampleWithData = 1820;
constexpr unsigned kMsgIdNeedsDigits = 1811;
constexpr unsigned kMsgTemplateNeedsId = 1813;
constexpr int kDescription1Limit = 51;
constexpr int kDescriptionLimit = 41;
constexpr int kPromptLimit = 21;
constexpr int kFolderLimit = 260;

// The controls of one prompt; prompts are numbered from 1, so prompt n is entry n - 1 of the
// table. A zero `unused` means the prompt has no check box to switch it off: the template and the
// method's editor both skip that control.
struct SPromptControls {
    unsigned prompt, description, unused;
    int limit;
};
constexpr SPromptControls kPrompts[] = {
    {kCtlPrompt1, kCtlDescription1, 0, kDescription1Limit},
    {kCtlPrompt2, kCtlDescription2, kCtlUnused2, kDescriptionLimit},
    {kCtlPrompt3, kCtlDescription3, kCtlUnused3, kDescriptionLimit},
    {kCtlPrompt4, kCtlDescription4, kCtlUnused4, kDescriptionLimit}};

// Fills five rows, from `row` to `row + 4`, so the caller's next item belongs at `row + 5`. The
// sample form passes 4 and goes on at 9; the method form passes 8 and goes on at 13.
void AddMassItems(std::vector<SDlgItem>& items, int row) {
    items.push_back(DlgItem(kCtlMassEntered, ECtlKind::Radio, "Enter the sample mass", row, 0));
    items.push_back(DlgItem(kCtlMassWeighed, ECtlKind::Radio, "Weigh the tube", row, 1, 2));
    items.push_back(DlgItem(9244, ECtlKind::Static, "Empty tube (g):", row + 1, 0));
    items.push_back(DlgItem(kCtlEmptyTube, ECtlKind::Edit, "", row + 1, 1));
    items.push_back(DlgItem(9247, ECtlKind::Static, "Tube with sample (g):", row + 2, 0));
    items.push_back(DlgItem(kCtlTubePlusSample, ECtlKind::Edit, "", row + 2, 1));
    items.push_back(DlgItem(9241, ECtlKind::Static, "Sample mass (g):", row + 3, 0));
    items.push_back(DlgItem(kCtlSampleMass, ECtlKind::Edit, "", row + 3, 1));
    // The display reserves the width of the widest mass it shows.
    items.push_back(DlgItem(kCtlMassDisplay, ECtlKind::Static, "999.9999 g", row + 3, 2));
    items.push_back(DlgItem(9126, ECtlKind::Static, "Density (g/cm3):", row + 4, 0));
    items.push_back(DlgItem(kCtlDensity, ECtlKind::Edit, "", row + 4, 1));
}

CStr FormatMass(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f g", v);
    return CStr::FromUtf8(buf);
}

constexpr unsigned kMsgWeighedMassOutOfRange = 39101;

// The sample mass's own formatter: a mass found by weighing is checked as a typed one is.
const TFormatter<double>& MassFormatter() {
    static const TFormatter<double> formatter(kSampleMassMin, kSampleMassMax, kSampleMassDefault,
                                              FixedFormat(8, 4), FixedFormat(8, 4));
    return formatter;
}

}  // namespace

// A weighing field: besides its own range, the sample mass it gives with the other weighing (as
// that field shows it) must lie in the sample mass's range, or the weighing is refused as a typed
// mass out of range is: red, with a message that names the mass, and never stored.
class CWeighingField : public CMMNumericEditField<double> {
public:
    // `massFrom` gives the sample mass for a typed weighing; `applies` says whether the mass is
    // weighed at all.
    CWeighingField(unsigned id, double* value, std::function<double(double)> massFrom,
                   std::function<bool()> applies)
        : CMMNumericEditField<double>(id, value, 0, 0, FixedFormat(8, 4), kSampleMassMin,
                                      kSampleMassMax),
          m_massFrom(std::move(massFrom)),
          m_applies(std::move(applies)) {}

    // The text must first pass as a number in the field's own range; only then is the resulting
    // mass judged. With a stored tube with sample of 12.5, typing 10.0 as the empty tube gives
    // 2.5, and that 2.5 is what the mass limits are applied to.
    int CheckValue() override {
        double typed = 0;
        int code = GetTextValue(typed);
        // Cleared on each check, because LoadErrorText uses its presence to tell a bad resulting
        // mass from a weighing outside its own range. Both carry the same code, and a leftover
        // value would produce the wrong message.
        m_badMass.reset();
        if (code == 0 && m_applies()) {
            const double mass = m_massFrom(typed);
            // The finite test comes first so that an infinite or NaN difference is refused without
            // relying on the formatter's range comparison.
            if (!std::isfinite(mass) || !MassFormatter().IsInRange(mass)) {
                m_badMass = mass;
                code = kFieldRange;
            }
        }
        return code;
    }
    void LoadErrorText(int code) override {
        if (code != kFieldRange || !m_badMass)
            return CMMNumericEditField<double>::LoadErrorText(code);
        const TFormatter<double>& f = MassFormatter();
        m_message = NameField(UiFormat(kMsgWeighedMassOutOfRange,
                                       {f.FormatEditText(*m_badMass).ToQString().trimmed(),
                                        f.FormatEditText(kSampleMassMin).ToQString().trimmed(),
                                        f.FormatEditText(kSampleMassMax).ToQString().trimmed()}));
    }
    // The message names the mass the text gives now, not the one of the first key that was wrong.
    void OnTextChange() override {
        CMMNumericEditField<double>::OnTextChange();
        if (HasError()) {
            LoadErrorText(GetCode());
            ShowHelpText();
        }
    }
    // Checks the field again after the other weighing changed: its text may now give a mass in
    // range, and is then stored; or the stored weighing may now give one out of range.
    void Recheck() {
        const int code = CheckValue();
        if (code == 0) {
            // The error state is cleared before the commit. The commit matters when the user typed
            // this text earlier and it was refused: the text is still in the field, but the record
            // holds the older weighing.
            Validate(true, 0, true);
            if (IsModified()) Commit();
        } else {
            Validate(false, code, true);
            LoadErrorText(code);  // the mass it gives has changed, the code may not have
            ShowHelpText();
        }
        Repaint();
    }

private:
    std::function<double(double)> m_massFrom;
    std::function<bool()> m_applies;
    std::optional<double> m_badMass;
};

void RegisterSmpInfoTemplates() {
    std::vector<SDlgItem> sample;
    // Rows 0 to 3 hold the prompts. They are static captions here, while the method template uses
    // the same control ids for edit fields.
    for (int i = 0; i < 4; ++i) {
        sample.push_back(DlgItem(kPrompts[i].prompt, ECtlKind::Static, "Description:", i, 0));
        sample.push_back(DlgItem(kPrompts[i].description, ECtlKind::Edit, "", i, 1, 2));
    }
    AddMassItems(sample, 4);
    sample.push_back(DlgItem(kCtlMeasuredData, ECtlKind::Radio, "Data from an analysis", 9, 0));
    sample.push_back(DlgItem(kCtlEnteredData, ECtlKind::Radio, "Data entered by hand", 9, 1, 2));
    sample.push_back(DlgItem(kCtlUserCaption, ECtlKind::Static, "User parameters", 10, 0, 3));
    for (unsigned i = 0; i < 3; ++i) {
        sample.push_back(DlgItem(kCtlUserPrompt + i, ECtlKind::Static,
                                 "Parameter:", 11 + static_cast<int>(i), 0));
        sample.push_back(
            DlgItem(kCtlUserValue + i, ECtlKind::Edit, "", 11 + static_cast<int>(i), 1));
    }
    sample.push_back(DlgItem(9117, ECtlKind::Static, "Comment:", 14, 0));
    sample.push_back(DlgItem(kCtlComment, ECtlKind::Edit, "", 14, 1, 2));
    sample.push_back(DlgItem(kCtlLogEntry, ECtlKind::Button, "Sample log entry...", 15, 0));
    sample.push_back(
        DlgItem(kCtlCopySetup, ECtlKind::Button, "Copy the setup of a file...", 15, 1, 2));
    RegisterDialogTemplate({static_cast<int>(kSmpInfoTemplate), 0, "Sample information", sample});

    std::vector<SDlgItem> method;
    method.push_back(DlgItem(9001, ECtlKind::Static, "Prompt", 0, 1));
    method.push_back(DlgItem(9002, ECtlKind::Static, "Default description", 0, 2));
    // Row 0 holds the column headings, so prompt entry i sits in row i + 1. The row numbers of
    // everything below count on this shift.
    for (int i = 0; i < 4; ++i) {
        if (kPrompts[i].unused)
            method.push_back(DlgItem(kPrompts[i].unused, ECtlKind::Check, "Unused", i + 1, 0));
        method.push_back(DlgItem(kPrompts[i].prompt, ECtlKind::Edit, "", i + 1, 1));
        method.push_back(DlgItem(kPrompts[i].description, ECtlKind::Edit, "", i + 1, 2));
    }
    method.push_back(DlgItem(9164, ECtlKind::Static, "Next sample ID:", 5, 0));
    method.push_back(DlgItem(kCtlIdSequence, ECtlKind::Edit, "", 5, 1));
    method.push_back(DlgItem(kCtlOwnSequence, ECtlKind::Check, "Own sequence", 5, 2));
    method.push_back(DlgItem(9165, ECtlKind::Static, "File name template:", 6, 0));
    method.push_back(DlgItem(kCtlNameTemplate, ECtlKind::Edit, "", 6, 1));
    method.push_back(DlgItem(kCtlOwnIdSettings, ECtlKind::Check, "Own ID settings", 6, 2));
    method.push_back(DlgItem(9401, ECtlKind::Static, "Folder:", 7, 0));
    method.push_back(DlgItem(kCtlIdFolder, ECtlKind::Edit, "", 7, 1, 2));
    AddMassItems(method, 8);
    method.push_back(DlgItem(kCtlMeasuredData, ECtlKind::Radio, "Data from an analysis", 13, 0));
    method.push_back(DlgItem(kCtlEnteredData, ECtlKind::Radio, "Data entered by hand", 13, 1, 2));
    method.push_back(DlgItem(kCtlUserCaption, ECtlKind::Static, "User parameters", 14, 0, 3));
    for (unsigned i = 0; i < 3; ++i) {
        const int row = 15 + static_cast<int>(i);
        // These check boxes exist on the method's form and not on the sample's.
        // AddUserParameterFields takes their presence as the sign that prompts can be edited, so
        // adding them to another template changes which fields it creates.
        method.push_back(DlgItem(kCtlUserUnused + i, ECtlKind::Check, "Unused", row, 0));
        method.push_back(DlgItem(kCtlUserPrompt + i, ECtlKind::Edit, "", row, 1));
        method.push_back(DlgItem(kCtlUserValue + i, ECtlKind::Edit, "", row, 2));
    }
    method.push_back(DlgItem(9117, ECtlKind::Static, "Comment:", 18, 0));
    method.push_back(DlgItem(kCtlComment, ECtlKind::Edit, "", 18, 1, 2));
    RegisterDialogTemplate(
        {static_cast<int>(kDefSmpInfoTemplate), 0, "Method sample information", method});

    RegisterDialogTemplate({static_cast<int>(kLogEntryTemplate),
                            0,
                            "Sample log entry",
                            {DlgItem(9017, ECtlKind::Static, "Entry:", 0, 0),
                             DlgItem(kCtlLogText, ECtlKind::Edit, "", 0, 1, 2),
                             DlgItem(1, ECtlKind::DefButton, "OK", 1, 1),
                             DlgItem(2, ECtlKind::Button, "Cancel", 1, 2)}});
}

// ---- mass fields ----

CMassFieldsSubEditor::CMassFieldsSubEditor(CMMBaseView* view, CSampleMass& mass,
                                           SMassControlIds ids)
    : CSubEditor(view), m_mass(mass), m_ids(ids), m_shownMass(mass.SampleMass) {
    QWidget* wnd = view ? view->GetWnd() : nullptr;
    // An id of 0 means the caller does not want that control, and an id the window lacks is
    // skipped as well. Without a window, any non-zero id is accepted. The sub-editor can therefore
    // serve forms that carry just some of the mass controls.
    auto onForm = [wnd](unsigned id) {
        return id != 0 && (!wnd || FindControl(wnd, static_cast<int>(id)));
    };
    CRecordRadio* mode = nullptr;
    if (onForm(m_ids.firstRadio)) {
        // The radio group writes the index of the chosen button into MassType: the first button
        // stores 0, the one after it 1. The enabling rules below tie the sample mass to the first
        // button and the weighings to the second.
        mode = new CRecordRadio(m_ids.firstRadio, m_ids.firstRadio + 1, &m_mass.MassType);
        AddField(mode);
        mode->Subscribe(kEvClicked, this, &CMassFieldsSubEditor::OnModeChanged);
    }
    CMMNumericEditField<double>* sampleMass = nullptr;
    if (onForm(m_ids.sampleMass)) {
        sampleMass =
            new CMMNumericEditField<double>(m_ids.sampleMass, &m_mass.SampleMass, 0, 0,
                                            FixedFormat(8, 4), kSampleMassMin, kSampleMassMax);
        AddField(sampleMass);
    }
    // Evaluated at each check, not once here, so the weighing fields follow a later change of mode
    // without being rebuilt.
    auto weighed = [this] { return m_mass.MassType == CSampleMass::kMassByWeighing; };
    if (onForm(m_ids.emptyTube)) {
        // The typed empty tube is set against the stored tube with sample, not against that
        // field's text. If the other field holds a refused entry, its text plays no part until a
        // recheck stores it.
        m_empty = new CWeighingField(
            m_ids.emptyTube, &m_mass.EmptyTubeMass,
            [this](double empty) { return m_mass.TubePlusSampleMass - empty; }, weighed);
        AddField(m_empty);
    }
    if (onForm(m_ids.tubePlusSample)) {
        // The mirror of the empty tube's check: a typed 12.5 with a stored empty tube of 10.0
        // gives a mass of 2.5.
        m_full = new CWeighingField(
            m_ids.tubePlusSample, &m_mass.TubePlusSampleMass,
            [this](double full) { return full - m_mass.EmptyTubeMass; }, weighed);
        AddField(m_full);
    }
    CMMNumericEditField<double>* empty = m_empty;
    CMMNumericEditField<double>* full = m_full;
    if (onForm(m_ids.display)) {
        m_display = new CMMStaticField(m_ids.display);
        AddField(m_display);
    }
    if (onForm(m_ids.density)) {
        auto* density =
            new CMMNumericEditField<double>(m_ids.density, &m_mass.Density, 0, 0, FixedFormat(6, 3),
                                            kSampleDensityMin, kSampleDensityMax);
        AddField(density);
        density->Subscribe(kEvCommitted, this, &CMassFieldsSubEditor::OnDensityChanged);
    }
    if (sampleMass) {
        // On a form without the mode buttons no enabling rules are set up here, and EnableByMode
        // is the means of bringing the fields in line with the stored mode.
        if (mode) mode->EnableWhenSelected(sampleMass, m_ids.firstRadio);
        sampleMass->Subscribe(kEvCommitted, this, &CMassFieldsSubEditor::OnSampleMassChanged);
    }
    // Both weighings share one handler, which tells them apart by the control id in the event.
    for (auto* weighing : {empty, full}) {
        if (!weighing) continue;
        if (mode) mode->EnableWhenSelected(weighing, m_ids.firstRadio + 1);
        weighing->Subscribe(kEvCommitted, this, &CMassFieldsSubEditor::OnWeighingChanged);
    }
}

// Combines the caller's wish with the entry mode. While the mass is weighed, enabling opens the
// two weighings and keeps the sample mass closed; while it is entered, the reverse. Density
// follows the wish alone, and disabling closes all four. Fields that the form lacks are not found
// and are passed over.
void CMassFieldsSubEditor::EnableByMode(bool enable) {
    const bool weighed = m_mass.MassType == CSampleMass::kMassByWeighing;
    if (CMMField* f = FindField(m_ids.sampleMass)) f->Enable(enable && !weighed);
    if (CMMField* f = FindField(m_ids.emptyTube)) f->Enable(enable && weighed);
    if (CMMField* f = FindField(m_ids.tubePlusSample)) f->Enable(enable && weighed);
    if (CMMField* f = FindField(m_ids.density)) f->Enable(enable);
}

// Updates the mass display alone. The edit fields are not touched, so a handler that changes the
// record must refresh the affected edit fields itself, as the handlers below do.
void CMassFieldsSubEditor::Refresh() {
    m_shownMass = m_mass.SampleMass;
    if (m_display) m_display->SetText(FormatMass(m_shownMass).ToQString());
}

int CMassFieldsSubEditor::OnSampleMassChanged(zEvent*) {
    // The record is updated first because the tube with sample follows the typed mass; refreshing
    // that field earlier would show the old weighing.
    m_mass.OnSampleMassChanged();
    if (CMMField* f = FindField(m_ids.tubePlusSample)) f->Refresh();
    Refresh();
    return 0;
}

int CMassFieldsSubEditor::OnWeighingChanged(zEvent* event) {
    // The other weighing, refused while it gave a mass out of range, may be right now (it is
    // then stored), or the stored one may now give a mass out of range.
    const bool fromEmpty = event && static_cast<unsigned>(event->id) == m_ids.emptyTube;
    // The recheck precedes the record's update because it may store the other weighing. Take
    // stored weighings 10 and 12.5 to be replaced by 20 and 22.5. An empty tube of 20 gives -7.5
    // and, if that is out of range, is refused. Typing 22.5 then gives 12.5 against the stored 10;
    // once that is stored, the recheck finds 22.5 - 20 = 2.5 and can store the 20 as well.
    if (CWeighingField* other = fromEmpty ? m_full : m_empty) other->Recheck();
    m_mass.OnWeighingChanged();
    if (CMMField* f = FindField(m_ids.sampleMass)) f->Refresh();
    if (CMMField* f = FindField(m_ids.tubePlusSample)) f->Refresh();
    Refresh();
    return 0;
}

int CMassFieldsSubEditor::OnModeChanged(zEvent*) {
    // Weighings are checked against the mass they give only while the mass is weighed.
    for (CWeighingField* f : {m_empty, m_full})
        if (f) f->Recheck();
    // The rechecks can raise or clear errors in fields the user has not touched. The view is
    // therefore told the state of the form as a whole, with no single field named.
    if (CMMBaseView* view = GetView()) {
        if (view->HasErrorField())
            view->OnFieldInvalid(nullptr);
        else
            view->OnFieldValid(nullptr);
    }
    Refresh();
    return 0;
}

int CMassFieldsSubEditor::OnDensityChanged(zEvent*) {
    Refresh();
    return 0;
}

// ---- user parameters ----

namespace {
// A prompt shown in a static control (the sample's short form).
class CPromptStatic : public CMMStaticField {
public:
    // Keeps a pointer, not a copy, so the prompt must outlive the control; in return a Refresh
    // shows whatever the record holds by then.
    CPromptStatic(unsigned id, const CStr* prompt) : CMMStaticField(id), m_prompt(prompt) {}
    void Refresh() override { SetText(m_prompt->ToQString()); }
    bool Attach(CMMBaseView* view) override {
        const bool ok = CMMStaticField::Attach(view);
        // Shows the prompt as soon as the control is attached, without waiting for a refresh of
        // the whole form.
        Refresh();
        return ok;
    }

private:
    const CStr* m_prompt;
};
}  // namespace

// The fields bind to the entries of `list` itself, so the list must outlive the view. A form
// without the first prompt control has no user parameters and gets no fields.
void AddUserParameterFields(CMMBaseView& view, CUserParameterList& list) {
    QWidget* wnd = view.GetWnd();
    if (!wnd || !FindControl(wnd, static_cast<int>(kCtlUserPrompt))) return;
    const bool full = FindControl(wnd, static_cast<int>(kCtlUserUnused)) != nullptr;
    // Relies on the control ids being consecutive: parameter i uses each base id plus i.
    for (uint16_t i = 0; i < CUserParameterList::kCount; ++i) {
        CUserParameter& p = list.At(i);
        if (full) {
            view.AddField(new CRecordCheck(kCtlUserUnused + i, &p.Unused));
            view.AddField(new CStrEditField(kCtlUserPrompt + i, &p.Prompt, 16));
        } else {
            view.AddField(new CPromptStatic(kCtlUserPrompt + i, &p.Prompt));
        }
        view.AddField(
            new CMMNumericEditField<double>(kCtlUserValue + i, &p.Value, 0, 0, FixedFormat(9, 3)));
    }
}

void ShowUserParameters(CMMBaseView& view, const CUserParameterList& list) {
    QWidget* wnd = view.GetWnd();
    if (!wnd) return;
    bool any = false;
    // A parameter marked unused loses both its prompt and its value control. The label's text is
    // set just where the prompt is a QLabel, so an edit field in its place is left alone.
    for (uint16_t i = 0; i < CUserParameterList::kCount; ++i) {
        const bool used = list[i].Unused == 0;
        any = any || used;
        if (auto* label =
                qobject_cast<QLabel*>(FindControl(wnd, static_cast<int>(kCtlUserPrompt + i))))
            label->setText(list[i].Prompt.ToQString());
        view.ShowField(kCtlUserPrompt + i, used);
        view.ShowField(kCtlUserValue + i, used);
    }
    // The heading goes when none of the parameters is in use, which would otherwise leave it
    // standing over nothing.
    if (QWidget* caption = FindControl(wnd, static_cast<int>(kCtlUserCaption)))
        caption->setVisible(any);
}

// ---- the sample's editor ----

CGasAdsSmpInfoEditor::CGasAdsSmpInfoEditor(CContainer* container, CGasAdsSmpInfo& info,
                                           SSmpInfoEditorContext context)
    : CMMIEditor(kSmpInfoTemplate, container, &info, context.hub, context.filePath),
      m_info(info),
      m_context(std::move(context)) {
    // The base class took the hub and the file path from `context` before the initialiser moved it
    // into m_context. The body must therefore read m_context, since the parameter has been moved
    // from.
    PushSnapshot();
    for (int n = 1; n <= 4; ++n) {
        const auto& c = kPrompts[n - 1];
        AddField(new CStrEditField(c.description, &m_info.Descriptions[static_cast<size_t>(n - 1)],
                                   c.limit, c.prompt));
    }
    AddSubEditor(new CMassFieldsSubEditor(this, m_info.Mass));
    m_entered = new CRecordRadio(kCtlMeasuredData, kCtlEnteredData, &m_info.EnteredData);
    AddField(m_entered);
    RegisterLockField(m_entered, 3);
    m_entered->Subscribe(kEvClicked, this, &CGasAdsSmpInfoEditor::OnEnteredDataChanged);
    // Remembers the data source last accepted. OnEnteredDataChanged compares against it to spot a
    // real change and returns to it when the user declines.
    m_enteredShown = m_info.EnteredData;
    AddUserParameterFields(*this, m_info.UserParameters);
    AddField(
        new CStrEditField(kCtlComment, &m_info.Comment, CSampleInformationBase::kCommentLimit));
    auto* log = new CMMButtonField(kCtlLogEntry);
    AddField(log);
    log->Subscribe(kEvClicked, this, &CGasAdsSmpInfoEditor::OnLogEntry);
    auto* copy = new CMMButtonField(kCtlCopySetup);
    AddField(copy);
    RegisterLockField(copy, 39);
    copy->Subscribe(kEvClicked, this, &CGasAdsSmpInfoEditor::OnCopySetupClicked);
    FinishConstruction();
    // State questions go to the holders of the sample's file: the editor joins that key
    // silently (it asks, it is not told).
    if (m_context.hub && !m_context.fileKey.IsEmpty())
        m_context.fileKey = m_context.hub->Attach(HubMember(), m_context.fileKey.m_id,
                                                  m_context.fileKey.m_path, kAccessSilent);
    // The choice stays visible but cannot be changed when this option is set.
    if (m_context.optionFlag8) m_entered->Disable();
    ShowPrompts();
    ShowUserParameters(*this, m_info.UserParameters);
    for (auto* sub : m_subEditors) sub->Refresh();
    // Comes after the prompts and user parameters have put their own texts into the labels,
    // because the widths are measured from the texts present at this moment.
    FitCaptions(GetWnd());
}

// Brings the labels and the visibility of the descriptions in line with the record. It has to be
// called again whenever the prompts themselves may have changed, as OnCopySetup does.
void CGasAdsSmpInfoEditor::ShowPrompts() {
    for (int n = 1; n <= 4; ++n) {
        const auto& c = kPrompts[n - 1];
        const bool used = !m_info.IsPromptUnused(n);
        if (auto* label = qobject_cast<QLabel*>(FindControl(GetWnd(), static_cast<int>(c.prompt))))
            label->setText(m_info.GetPrompt(n).ToQString());
        ShowField(c.description, used);
    }
}

// Asks the holders of the sample's file for its state. With no hub, no file key or no holder that
// accepts the question, the answer is kStateNoData, so OnEnteredDataChanged then goes ahead
// without asking the user.
uint16_t CGasAdsSmpInfoEditor::QueryState() {
    if (!m_context.hub || m_context.fileKey.IsEmpty()) return kStateNoData;
    CodeRequest question(1, kCodeQueryState);
    if (m_context.hub->Request(HubMember(), m_context.fileKey, question) == kHubAccept)
        return static_cast<uint16_t>(question.m_value);
    return kStateNoData;
}

int CGasAdsSmpInfoEditor::OnEnteredDataChanged(zEvent*) {
    // A click on the button that is already chosen ends here, with no question and no request.
    if (m_info.EnteredData == m_enteredShown) return 0;
    // A sample that holds data loses them with the switch: the user confirms first.
    if (QueryState() != kStateNoData &&
        UiMessages().AskYesNo(static_cast<int>(kMsgChangeSampleWithData), {}, GetWnd()) !=
            EUiAnswer::Yes) {
        // The click has already been stored in the record, so declining means putting the old
        // value back and then refreshing the buttons from it.
        m_info.EnteredData = m_enteredShown;
        m_entered->Refresh();
        return 0;
    }
    m_enteredShown = m_info.EnteredData;
    if (m_context.hub && !m_context.fileKey.IsEmpty()) {
        // The new choice is passed on as a state: entered data asks for kStateEntered, measured
        // data for kStateNoData.
        CodeRequest change(1, kCodeSetState);
        change.m_value = m_info.EnteredData ? kStateEntered : kStateNoData;
        if (m_context.hub->Request(HubMember(), m_context.fileKey, change) != kHubAccept)
            UiMessages().ShowWarning(static_cast<int>(kMsgEnteredDataRefused), {}, GetWnd());
    }
    return 0;
}

int CGasAdsSmpInfoEditor::OnCopySetupClicked(zEvent*) {
    const QString path =
        m_context.chooseSetupFile
            ? m_context.chooseSetupFile(GetWnd())
            // Samples and methods, from the sample folder; the patterns are one filter the file
            // dialog reads (two patterns joined by ';' matched no file at all).
            : DefaultFilePickSource().BrowseForFile(SampleDataFolder().ToQString(),
                                                    QStringLiteral("*.SMP *.MTH"), true);
    // An empty path means no file was chosen, and nothing is changed.
    if (!path.isEmpty()) OnCopySetup(path);
    return 1;
}

bool CGasAdsSmpInfoEditor::OnCopySetup(const QString& path) {
    // The setup belongs to the whole sample, not to this information alone, so the parent has to
    // be a sample. Otherwise the answer is false and nothing has been touched.
    auto* sample = dynamic_cast<CGasAdsSample*>(m_info.GetParent());
    if (!sample) return false;
    const CFileSpec source(CStr::FromQString(path));
    // Zero is the failure answer, and the reason is then read from the sample. Any other answer is
    // treated as the setup having been taken over, which is why everything below reads the record
    // again.
    if (sample->CheckInstrumentModel(source, false) == 0) {
        CLogMessage().ShowFileError(sample->GetFileError(), source.GetFullPath());
        return false;
    }
    // Within a container the other parts' editors are refreshed too, since the copied setup is not
    // limited to this form. An editor without a container refreshes its own fields.
    if (CContainer* container = GetContainer())
        container->RefreshAll();
    else
        RefreshFields();
    // Label texts and hidden rows depend on the prompts and the unused marks of the copied setup,
    // so they are rebuilt after the field values.
    ShowPrompts();
    ShowUserParameters(*this, m_info.UserParameters);
    SetModified(true);
    return true;
}

int CGasAdsSmpInfoEditor::OnLogEntry(zEvent*) {
    CSampleLog* log = m_info.GetSampleLog();
    if (!log) return 0;
    const QString text =
        m_context.askLogText ? m_context.askLogText(GetWnd()) : AskSampleLogEntry(GetWnd());
    // AddUserEntry gives no answer that is used here, so the number of entries before and after
    // decides whether the document counts as modified. A text that adds no entry leaves it
    // unmodified.
    const size_t before = log->Entries().size();
    log->AddUserEntry(CStr::FromQString(text));
    if (log->Entries().size() != before) SetModified(true);
    return 0;
}

// ---- the compact form ----

namespace {

// The compact form's sample mass: typed while the mass is entered; while it is weighed, the
// difference of the two weighings as the full form keeps it, shown and not typed (the form has
// no weighing fields, so a typed mass would stand beside weighings that give another).
class CCompactMassField : public CMMNumericEditField<double> {
public:
    explicit CCompactMassField(CSampleMass& mass)
        : CMMNumericEditField<double>(kCtlSampleMass, &mass.SampleMass, 0, 0, FixedFormat(8, 4),
                                      kSampleMassMin, kSampleMassMax),
          m_mass(mass) {}
    void Enable(bool enable) override {
        // Keeps the caller's wish apart from the effective state. If the field is enabled while
        // the mass is weighed, it stays closed, but a Refresh after the mode has gone back to
        // entered can open it.
        m_wanted = enable;
        CMMNumericEditField<double>::Enable(enable && !Weighed());
    }
    void Refresh() override {
        CMMNumericEditField<double>::Refresh();
        // The entry mode may have changed on another form of the sample.
        CMMNumericEditField<double>::Enable(m_wanted && !Weighed());
    }
    bool Commit() override {
        // While the mass is weighed, any text in the field is replaced by the stored mass. The
        // answer is still true, so the field does not hold up a commit of the form.
        if (Weighed()) {
            Refresh();
            return true;
        }
        const bool ok = CMMNumericEditField<double>::Commit();
        // The tube with the sample follows a typed mass, as on the full form.
        if (ok) m_mass.OnSampleMassChanged();
        return ok;
    }

private:
    bool Weighed() const { return m_mass.MassType == CSampleMass::kMassByWeighing; }
    CSampleMass& m_mass;
    bool m_wanted = true;
};

}  // namespace

CSmpInfoNoviceSubEditor::CSmpInfoNoviceSubEditor(CMMBaseView* view, CGasAdsSmpInfo& info)
    : CSubEditor(view), m_info(info) {
    // The compact form shows the first two prompts, with the same limits and labels as the
    // sample's full form.
    for (int n = 1; n <= 2; ++n) {
        const auto& c = kPrompts[n - 1];
        AddField(new CStrEditField(c.description, &m_info.Descriptions[static_cast<size_t>(n - 1)],
                                   c.limit, c.prompt));
    }
    AddField(new CCompactMassField(m_info.Mass));
}

void CSmpInfoNoviceSubEditor::Refresh() {
    // The labels are reached through the window, so there is nothing to do until the view has one.
    if (!m_view || !m_view->GetWnd()) return;
    for (int n = 1; n <= 2; ++n) {
        const auto& c = kPrompts[n - 1];
        if (auto* label =
                qobject_cast<QLabel*>(FindControl(m_view->GetWnd(), static_cast<int>(c.prompt))))
            label->setText(m_info.GetPrompt(n).ToQString());
        // An unused prompt is hidden together with its label, so no caption is left without its
        // field.
        m_view->ShowField(c.description, !m_info.IsPromptUnused(n));
        m_view->ShowField(c.prompt, !m_info.IsPromptUnused(n));
    }
}

// ---- the sample-ID fields ----

CSampleIdSubEditor::CSampleIdSubEditor(CMMBaseView* view, NewSampleIDControl& generator,
                                       bool withOwnSettings)
    : CSubEditor(view), m_generator(generator) {
    // The sequence field edits the filled template.
    m_generator.CurrentId = m_generator.FillIdTemplate();
    // The field copies its text from CurrentId while it is constructed, so the ID template has to
    // be filled before this point.
    auto* sequence =
        new CStrEditField(kCtlIdSequence, &m_generator.CurrentId, NewSampleIDControl::kIdTextLimit);
    m_sequence = sequence;
    // The rule follows CStrEditField's convention: 0 accepts the text, any other number is the id
    // of the message to show. A refused text makes the field invalid.
    sequence->SetRule([](const QString& text) {
        return NewSampleIDControl::IsValidIdText(CStr::FromQString(text)) ? 0u : kMsgIdNeedsDigits;
    });
    m_sequence->Subscribe(kEvCommitted, static_cast<const void*>(this), [this](zEvent*) {
        // The field's commit has by now written the typed text into CurrentId; this hands it to
        // the generator, which otherwise would not be told that the ID was edited.
        m_generator.CommitIdText(m_generator.CurrentId);
        return 0;
    });
    AddField(m_sequence);
    if (withOwnSettings) {
        auto* ownSettings = new CRecordCheck(kCtlOwnIdSettings, &m_generator.OwnIdSettings);
        AddField(ownSettings);
        auto* folder = new CStrEditField(kCtlIdFolder, &m_generator.Folder, kFolderLimit);
        AddField(folder);
        auto* ownSequence = new CRecordCheck(kCtlOwnSequence, &m_generator.OwnSequence);
        AddField(ownSequence);
        // The folder and the own-sequence switch can be used while own ID settings are checked.
        ownSettings->EnableWhenChecked(folder);
        ownSettings->EnableWhenChecked(ownSequence);
        // The sequence follows the own-sequence switch even while that switch is disabled (a
        // disabled check box applies no rules of its own).
        auto enableSequence = [this](zEvent*) {
            Refresh();
            return 0;
        };
        ownSequence->Subscribe(kEvClicked, static_cast<const void*>(this), enableSequence);
        ownSettings->Subscribe(kEvClicked, static_cast<const void*>(this), enableSequence);
        // Set just when the own-sequence switch is on the form. Without it, Refresh leaves the
        // sequence field's enabled state alone.
        m_followsOwnSequence = true;
    }
    auto* name = new CStrEditField(kCtlNameTemplate, &m_generator.NameTemplate,
                                   NewSampleIDControl::kNameTemplateLimit);
    // Checked like the ID text, with its own message when the template is not valid.
    name->SetRule([](const QString& text) {
        return NewSampleIDControl::IsValidNameTemplate(CStr::FromQString(text))
                   ? 0u
                   : kMsgTemplateNeedsId;
    });
    AddField(name);
}

void CSampleIdSubEditor::Refresh() {
    // Reads the stored switch and not the check box, so the result is the same whether or not the
    // box is enabled at the time.
    if (m_followsOwnSequence) m_sequence->Enable(m_generator.OwnSequence != 0);
}

// ---- the method's editor ----

CGasAdsDefSmpInfoEditor::CGasAdsDefSmpInfoEditor(CContainer* container, CGasAdsSmpInfo& info,
                                                 NewSampleIDControl& generator,
                                                 SSmpInfoEditorContext context)
    : CMMIEditor(kDefSmpInfoTemplate, container, &info, context.hub, context.filePath),
      m_info(info),
      m_generator(generator),
      m_context(std::move(context)) {
    PushSnapshot();
    // Unlike the sample's form, the prompts themselves are edited here, each beside its default
    // description.
    for (int n = 1; n <= 4; ++n) {
        const auto& c = kPrompts[n - 1];
        const size_t i = static_cast<size_t>(n - 1);
        auto* prompt = new CStrEditField(c.prompt, &m_info.Prompts[i], kPromptLimit);
        auto* description = new CStrEditField(c.description, &m_info.Descriptions[i], c.limit);
        if (c.unused) {
            // PromptUnused has no entry for the first prompt, so it is offset by one more: prompt
            // 2 has i = 1 and uses PromptUnused[0]. The first prompt has no check box id, which
            // keeps i - 1 from wrapping below zero.
            auto* unused = new CRecordCheck(c.unused, &m_info.PromptUnused[i - 1]);
            AddField(unused);
            // Checking the box closes both fields of the row; their stored texts are not cleared
            // here.
            unused->EnableWhenUnchecked(prompt);
            unused->EnableWhenUnchecked(description);
        }
        AddField(prompt);
        AddField(description);
    }
    AddField(
        new CStrEditField(kCtlComment, &m_info.Comment, CSampleInformationBase::kCommentLimit));

    m_idFields = new CSampleIdSubEditor(this, m_generator, true);

    AddSubEditor(new CMassFieldsSubEditor(this, m_info.Mass));
    auto* entered = new CRecordRadio(kCtlMeasuredData, kCtlEnteredData, &m_info.EnteredData);
    AddField(entered);
    RegisterLockField(entered, 3);
    AddUserParameterFields(*this, m_info.UserParameters);
    FinishConstruction();
    if (m_context.optionFlag8) entered->Disable();
    // Brings the mass display and the other dependent states in line with the record before the
    // form is first used.
    for (auto* sub : m_subEditors) sub->Refresh();
    FitCaptions(GetWnd());
}

// ---- the log entry dialog ----

namespace {
// The entry dialog, with its captions fitted once its window exists.
class CLogEntryDialog : public CMessageFormDlg {
public:
    explicit CLogEntryDialog(QWidget* parent) : CMessageFormDlg(parent, kLogEntryTemplate) {}

protected:
    bool OnInitDialog() override {
        const bool ok = CMessageFormDlg::OnInitDialog();
        // Runs after the base class has initialised the dialog, because FitCaptions measures the
        // widgets that exist in the window.
        FitCaptions(GetWnd());
        return ok;
    }
};
}  // namespace

QString AskSampleLogEntry(QWidget* parent, const std::function<void(CMMFormDialog&)>& script) {
    CLogEntryDialog dlg(parent);
    QString typed;
    dlg.AddField(new CMMTextEditField(kCtlLogText, &typed, 255));
    // A script (tests) acts once the modal loop runs, as the user would.
    if (script) QTimer::singleShot(0, qApp, [&] { script(dlg); });
    // A cancelled dialog gives an empty string even if text was typed, so the caller cannot tell
    // it from an empty entry confirmed with OK.
    return dlg.RunModal() ? typed : QString();
}
