/*
 * Builds one window over a sample, a method or the default sample and lets the user load a method
 * file or another sample file's set-up into it. EditSampleSimple picks the view; the constructors
 * add the fields that the template and the sample's parts allow, and Finish then locks and fills
 * them. Both ways of taking a set-up follow one path: note the present values, let the sample load
 * the file, offer back what had been typed, show the result and mark it modified. The dialog
 * templates and the part editor factories sit in registries that have to be filled before a view
 * is built.
 */
#include "desktop/sample/editors/simple_sample_editor.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <array>
#include <map>

#include "desktop/core/log.h"
#include "desktop/core/registry_clash.h"
#include "desktop/gas/adsorptive_data.h"
#include "desktop/gas/adsorptive_editor.h"
#include "desktop/records/file_manager.h"
#include "desktop/sample/degas_cond.h"
#include "desktop/sample/editors/degas_cond_editor.h"
#include "desktop/sample/editors/record_fields.h"
#include "desktop/sample/editors/sample_info_editors.h"
#include "desktop/sample/editors/sample_tube_editor.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_id_control.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/sample_log.h"
#include "desktop/sample/sample_tube.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/container.h"
#include "desktop/ui/file_pick_combo.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"

namespace {

// Captions of the part editors' controls (hidden with a control that has no editor).
constexpr unsigned kCaptionOffset = 10000;
// This caption does not follow the offset rule: 1169 + 10000 would be 11169, so its ID has to be
// named separately.
constexpr unsigned kCtlMethodCaption = 19169;
// The question when a set-up taken would replace values the analyst typed, and its lines.
constexpr unsigned kMsgSetUpReplacesTyped = 39152;
constexpr unsigned kTextSampleMassLine = 39153;
// Stands in as the line's label when a description has no prompt text of its own.
constexpr unsigned kTextDescriptionLine = 39154;

// Four fixed decimals, so 0.25 reads "0.2500 g" and 1.23456 reads "1.2346 g".
QString MassText(double grams) {
    return QString::number(grams, 'f', 4) + QStringLiteral(" g");
}

// Compares exactly, without a tolerance. A difference in one of the four values makes the masses
// differ, because OfferTypedValues puts the four back together.
bool SameMass(const CGasAdsSample::SSetUpValues& a, const CGasAdsSample::SSetUpValues& b) {
    return a.massType == b.massType && a.mass == b.mass && a.emptyTube == b.emptyTube &&
           a.tubePlusSample == b.tubePlusSample;
}

// The map is made on the first call, so it exists for whichever library registers first, whatever
// the order of start-up.
std::map<unsigned, SimplePartEditorFactory>& PartEditors() {
    static std::map<unsigned, SimplePartEditorFactory> factories;
    return factories;
}

// The rows every simple form has: the sample information's compact fields, the parts' file
// choices and the two buttons. Answers the next free row.
int AddCommonItems(std::vector<SDlgItem>& items, bool methodField) {
    // The row advances on the last item of a line, so a caption and its field share one row. With
    // the method field the rows run from 0 to 9 and the answer is 10; without it the answer is 9.
    int row = 0;
    items.push_back(DlgItem(kCtlPrompt1, ECtlKind::Static, "Description:", row, 0));
    items.push_back(DlgItem(kCtlDescription1, ECtlKind::Edit, "", row++, 1, 2));
    items.push_back(DlgItem(kCtlPrompt2, ECtlKind::Static, "Description:", row, 0));
    items.push_back(DlgItem(kCtlDescription2, ECtlKind::Edit, "", row++, 1, 2));
    items.push_back(DlgItem(9241, ECtlKind::Static, "Sample mass (g):", row, 0));
    items.push_back(DlgItem(kCtlSampleMass, ECtlKind::Edit, "", row++, 1));
    // The constructor looks for this combo in the window, so leaving it out of a template is
    // enough to give a form without a method field.
    if (methodField) {
        items.push_back(DlgItem(kCtlMethodCaption, ECtlKind::Static, "Method:", row, 0));
        items.push_back(DlgItem(kCtlSimpleMethod, ECtlKind::Combo, "", row++, 1, 2));
    }
    // The tube and degas captions have IDs of their own, which the constructor hides by name; the
    // three captions further down use the offset instead.
    items.push_back(DlgItem(kCtlSimpleTubeGroup, ECtlKind::Static, "Sample tube:", row, 0));
    items.push_back(DlgItem(kCtlSimpleTube, ECtlKind::Combo, "", row++, 1, 2));
    items.push_back(DlgItem(kCtlSimpleDegasGroup, ECtlKind::Static, "Degas conditions:", row, 0));
    items.push_back(DlgItem(kCtlSimpleDegas, ECtlKind::Combo, "", row++, 1, 2));
    // The caption's ID is 10005 + 10000 = 20005. The constructor computes the same sum when it
    // hides the pair, so both places have to keep to the offset.
    items.push_back(DlgItem(kCtlSimpleConditions + kCaptionOffset, ECtlKind::Static,
                            "Analysis conditions:", row, 0));
    items.push_back(DlgItem(kCtlSimpleConditions, ECtlKind::Combo, "", row++, 1, 2));
    items.push_back(
        DlgItem(kCtlSimpleAdsorptive + kCaptionOffset, ECtlKind::Static, "Adsorptive:", row, 0));
    items.push_back(DlgItem(kCtlSimpleAdsorptive, ECtlKind::Combo, "", row++, 1, 2));
    items.push_back(
        DlgItem(kCtlSimpleReports + kCaptionOffset, ECtlKind::Static, "Report options:", row, 0));
    items.push_back(DlgItem(kCtlSimpleReports, ECtlKind::Combo, "", row++, 1, 2));
    items.push_back(DlgItem(kCtlLogEntry, ECtlKind::Button, "Sample log entry...", row, 0));
    items.push_back(
        DlgItem(kCtlCopySetup, ECtlKind::Button, "Copy the setup of a file...", row++, 1));
    return row;
}

}  // namespace

// Function objects cannot be compared with ==, so RegisterOnce is handed a comparison that can
// tell a repeated registration of one function from a second function claiming the same control.
void RegisterSimplePartEditor(unsigned controlId, SimplePartEditorFactory factory) {
    RegisterOnce(PartEditors(), "simple form part editor", controlId, std::move(factory),
                 [](const auto& a, const auto& b) { return SameRegisteredFunction(a, b); });
}

// Also drops the adsorptive editor that RegisterSimpleSampleTemplates adds. Views already open
// keep their editors, since the factories run during construction; a view built afterwards hides
// the controls until they are registered again.
void ClearSimplePartEditors() {
    PartEditors().clear();
}

void RegisterSimpleSampleTemplates() {
    // The adsorptive of the analysis conditions: its file choice, when the sample's conditions
    // hold one.
    RegisterSimplePartEditor(
        kCtlSimpleAdsorptive,
        [](CMMIEditor& view, CGasAdsSample& sample, unsigned controlId) -> CSubEditor* {
            // The adsorptive is a child of the conditions, not a part of the sample itself, so it
            // takes two lookups, and either one may come back empty.
            CCoordSubset* conditions = sample.GetPart(kSubsetAnalysisConditions);
            auto* adsorptive =
                conditions ? dynamic_cast<qvx::CAdsorptiveDataSubset*>(
                                 conditions->FindChild(qvx::CAdsorptiveDataSubset::kSubsetId))
                           : nullptr;
            // A null answer makes AddPartEditor hide the combo and its caption.
            return adsorptive ? qvx::CNoviceAdsDataSubEditor::Create(&view, *adsorptive, controlId)
                              : nullptr;
        });
    // The three templates start with the same rows. Just this one asks for the method field; the
    // other two end with rows for the sample-ID settings.
    std::vector<SDlgItem> sample;
    AddCommonItems(sample, true);
    RegisterDialogTemplate({static_cast<int>(kSimpleSampleTemplate), 0, "Sample", sample});

    std::vector<SDlgItem> method;
    // The common rows end at 8 here, so the ID goes on row 9, the name template on row 10 and the
    // folder on row 11.
    int row = AddCommonItems(method, false);
    method.push_back(DlgItem(9164, ECtlKind::Static, "Next sample ID:", row, 0));
    method.push_back(DlgItem(kCtlIdSequence, ECtlKind::Edit, "", row, 1));
    // The check box shares the row of the ID field, so the row advances here and not on the edit
    // before it.
    method.push_back(DlgItem(kCtlOwnSequence, ECtlKind::Check, "Own sequence", row++, 2));
    method.push_back(DlgItem(9165, ECtlKind::Static, "File name template:", row, 0));
    method.push_back(DlgItem(kCtlNameTemplate, ECtlKind::Edit, "", row, 1));
    method.push_back(DlgItem(kCtlOwnIdSettings, ECtlKind::Check, "Own ID settings", row++, 2));
    method.push_back(DlgItem(9401, ECtlKind::Static, "Folder:", row, 0));
    method.push_back(DlgItem(kCtlIdFolder, ECtlKind::Edit, "", row, 1, 2));
    RegisterDialogTemplate({static_cast<int>(kSimpleMethodTemplate), 0, "Method", method});

    std::vector<SDlgItem> def;
    // The default sample gets the ID and the name template on rows 9 and 10, without the folder
    // and the two "Own" check boxes of the method form.
    row = AddCommonItems(def, false);
    def.push_back(DlgItem(9164, ECtlKind::Static, "Next sample ID:", row, 0));
    def.push_back(DlgItem(kCtlIdSequence, ECtlKind::Edit, "", row++, 1));
    def.push_back(DlgItem(9165, ECtlKind::Static, "File name template:", row, 0));
    def.push_back(DlgItem(kCtlNameTemplate, ECtlKind::Edit, "", row, 1));
    RegisterDialogTemplate({static_cast<int>(kSimpleDefSampleTemplate), 0, "Default sample", def});
}

// The extra false selects the protected constructor; its value is not read. Derived views call
// that constructor directly, because coming through here would run Finish before their own fields
// were added.
CGasAdsSimpleSampleEditor::CGasAdsSimpleSampleEditor(unsigned templateId, CContainer* container,
                                                     CGasAdsSample& sample,
                                                     SSimpleSampleContext context)
    : CGasAdsSimpleSampleEditor(templateId, container, sample, std::move(context), false) {
    Finish();
}

// The base class is initialised before the members, so context.hub is read before the context is
// moved into m_context. From the body on, m_context has to be used, as the parameter has been
// moved from.
CGasAdsSimpleSampleEditor::CGasAdsSimpleSampleEditor(unsigned templateId, CContainer* container,
                                                     CGasAdsSample& sample,
                                                     SSimpleSampleContext context, bool)
    : CMMIEditor(templateId, container, &sample, context.hub,
                 sample.GetFileSpec().GetFullPath().ToQString()),
      m_sample(sample),
      m_context(std::move(context)) {
    // Taken before the editors below are made, so it precedes whatever they do to the sample.
    PushSnapshot();
    QWidget* wnd = GetWnd();
    auto* info = dynamic_cast<CGasAdsSmpInfo*>(m_sample.GetPart(kSubsetSampleInformation));
    if (info) {
        // This editor is remembered because ShowNewSetUp refreshes it separately; the tube and
        // degas editors are just handed the view and not kept in a member.
        m_info = new CSmpInfoNoviceSubEditor(this, *info);
        // The method combo works on this copy and not on the sample's own text, so the copy has to
        // be renewed whenever the sample takes a new set-up.
        m_methodName = info->MethodText.ToQString();
    }
    // The method and default sample templates lack this control, so m_method stays null there and
    // users of MethodField have to allow for that.
    if (wnd && FindControl(wnd, static_cast<int>(kCtlSimpleMethod))) {
        m_method =
            new CMethodCombo(kCtlSimpleMethod, &m_methodName, m_context.methodFolders,
                             m_context.defaultMethodPath, m_context.family, m_context.source);
        AddField(m_method);
        // The mask takes effect when LockFields is called with the sample's state, first in Finish
        // and later on a state notice.
        RegisterLockField(m_method, kLockMethodField);
        m_method->Subscribe(kEvSelChanged, this, &CGasAdsSimpleSampleEditor::OnMethodSelected);
    }
    auto* tube = dynamic_cast<CSampleTube*>(m_sample.GetPart(kSubsetSampleTube));
    // Two conditions have to hold: the sample has a tube part, and the model's options enable it.
    // If either fails, the combo and its caption are hidden together so that no label is left
    // alone.
    if (tube && m_sample.GetOptionFlags().IsEnabled(kOptSampleTube)) {
        new CNoviceSampleTubeEditor(this, *tube, kCtlSimpleTube, m_context.tubeFolders,
                                    m_context.source);
    } else {
        ShowField(kCtlSimpleTube, false);
        ShowField(kCtlSimpleTubeGroup, false);
    }
    auto* degas = dynamic_cast<CDegasCond*>(m_sample.GetPart(kSubsetDegasConditions));
    // The user setting hides just the controls here; the degas part stays in the sample.
    if (degas && m_context.showDegasConditions) {
        new CNoviceDegasCondEditor(this, *degas, kCtlSimpleDegas, 0, m_context.degasFolders,
                                   m_context.source);
    } else {
        ShowField(kCtlSimpleDegas, false);
        ShowField(kCtlSimpleDegasGroup, false);
    }
    // The adsorptive lives inside the analysis conditions but gets a control of its own, so it is
    // added as a separate editor.
    AddPartEditor(kCtlSimpleConditions, kCtlSimpleConditions + kCaptionOffset);
    AddPartEditor(kCtlSimpleAdsorptive, kCtlSimpleAdsorptive + kCaptionOffset);
    AddPartEditor(kCtlSimpleReports, kCtlSimpleReports + kCaptionOffset);
    auto* log = new CMMButtonField(kCtlLogEntry);
    AddField(log);
    // Unlike the copy button, this one is registered without a lock mask.
    log->Subscribe(kEvClicked, this, &CGasAdsSimpleSampleEditor::OnSampleLog);
    auto* copy = new CMMButtonField(kCtlCopySetup);
    AddField(copy);
    RegisterLockField(copy, kLockCopyButton);
    copy->Subscribe(kEvClicked, this, &CGasAdsSimpleSampleEditor::OnCopyClicked);
}

// The parts have to go while this class's members still exist: the method combo holds a pointer to
// m_methodName, which is gone by the time the base destructor runs.
CGasAdsSimpleSampleEditor::~CGasAdsSimpleSampleEditor() {
    DestroyParts();
}

// A control missing from the template needs no action. A control that is present ends up either
// with an editor or hidden along with its caption, never as an empty combo.
void CGasAdsSimpleSampleEditor::AddPartEditor(unsigned controlId, unsigned captionId) {
    QWidget* wnd = GetWnd();
    if (!wnd || !FindControl(wnd, static_cast<int>(controlId))) return;
    auto it = PartEditors().find(controlId);
    // Three cases give null: no factory registered, an empty function registered, or a factory
    // that found no such part in the sample.
    CSubEditor* editor =
        it != PartEditors().end() && it->second ? it->second(*this, m_sample, controlId) : nullptr;
    if (editor) return;
    ShowField(controlId, false);
    ShowField(captionId, false);
}

// The fields are attached first because the locking and the refresh work on them. Without a hub
// the state stays 0 and no notices arrive, but the form is still filled.
void CGasAdsSimpleSampleEditor::Finish() {
    FinishConstruction();
    if (Hub* hub = m_context.hub) {
        // The state of the sample, as the holder of its file knows it, locks the fields (the
        // view's key is the sample file's).
        CodeRequest question(1, kCodeQueryState);
        // A sample without a file has an empty key and nobody to ask. If no holder accepts the
        // question, m_state stays 0 and LockFields is not called.
        if (!Key().IsEmpty() && hub->Request(HubMember(), Key(), question) == kHubAccept) {
            m_state = static_cast<uint16_t>(question.m_value);
            LockFields(m_state, false);
        }
        // The analysis conditions may change under another view: the form reads them again.
        m_conditionsKey = hub->Attach(HubMember(), kSubsetAnalysisConditions,
                                      m_sample.GetFileSpec().GetFullPath(), kAccessDocument);
    }
    RefreshFields();
    FitCaptions(GetWnd());
}

void CGasAdsSimpleSampleEditor::OnRecordNotify(const SHubKey& key, CBaseRequest& request) {
    // The tag is tested before the cast, since it is what shows that the request really is a
    // CodeRequest.
    if (key == Key() && request.m_tag == CodeRequest::kTag && request.m_kind == kCodeStateChanged) {
        m_state = static_cast<uint16_t>(static_cast<CodeRequest&>(request).m_value);
        LockFields(m_state, false);
        return;
    }
    // The key stays empty when there is no hub, so the test for empty keeps a notice with an empty
    // key from matching by chance.
    if (!m_conditionsKey.IsEmpty() && key == m_conditionsKey && request.m_kind == 7) {
        // Posted, not at once: the other view is still in the middle of its change.
        QPointer<QWidget> wnd = GetWnd();
        // The queued call depends on the window: Qt drops it when its context object dies, and the
        // lambda tests the pointer again before it uses the view.
        if (wnd)
            QMetaObject::invokeMethod(
                wnd.data(),
                [this, wnd] {
                    if (wnd) OnConditionsChanged(this);
                },
                Qt::QueuedConnection);
        return;
    }
    CMMIEditor::OnRecordNotify(key, request);
}

// The posted call passes its own view; a notice meant for a different view leaves this one as it
// is.
void CGasAdsSimpleSampleEditor::OnConditionsChanged(const CGasAdsSimpleSampleEditor* target) {
    if (target == this) RefreshFields();
}

// A new set-up changes more than this form shows, so with a container the refresh goes through it;
// a view on its own refreshes just its fields.
void CGasAdsSimpleSampleEditor::RefreshContainer() {
    if (m_container)
        m_container->RefreshAll();
    else
        RefreshFields();
}

// A selection that yields no file, or an empty path, leaves the sample untouched.
int CGasAdsSimpleSampleEditor::OnMethodSelected(zEvent*) {
    QString path;
    if (m_method && m_method->TrySelectedFile(path) && !path.isEmpty()) OnMethodChanged(path);
    return 1;
}

// Reads the old values, applies the method, offers back the typed ones and shows the result. On
// failure it reports the error, refreshes the fields and answers false without setting the
// modified mark.
bool CGasAdsSimpleSampleEditor::OnMethodChanged(const QString& methodPath) {
    const CFileSpec method(CStr::FromQString(methodPath));
    // The comparison ignores letter case, so a path that differs from the default's just in
    // capitals still counts as the default. With no default path set, no method does.
    const bool isDefault =
        !m_context.defaultMethodPath.isEmpty() &&
        methodPath.compare(m_context.defaultMethodPath, Qt::CaseInsensitive) == 0;
    // Both sets have to be read before ApplyMethod replaces them: setUp is what the last set-up
    // supplied, typed is what the sample holds now, and the difference is the analyst's own input.
    const CGasAdsSample::SSetUpValues setUp = m_sample.SetUpValues();
    const CGasAdsSample::SSetUpValues typed = m_sample.CurrentSetUpValues();
    if (!m_sample.ApplyMethod(method, isDefault)) {
        CLogMessage().ShowFileError(m_sample.GetFileError(), method.GetFullPath());
        RefreshFields();
        return false;
    }
    // Comes before ShowNewSetUp so that the refresh already shows the values put back.
    OfferTypedValues(setUp, typed, method.GetStem().ToQString());
    // The prompts of the method's sample information head the descriptions now.
    ShowNewSetUp();
    return true;
}

void CGasAdsSimpleSampleEditor::OfferTypedValues(const CGasAdsSample::SSetUpValues& setUp,
                                                 const CGasAdsSample::SSetUpValues& typed,
                                                 const QString& sourceName) {
    auto* info = dynamic_cast<CGasAdsSmpInfo*>(m_sample.GetPart(kSubsetSampleInformation));
    if (!info) return;
    // Read after the load, so it holds the values that have just replaced the typed ones.
    const CGasAdsSample::SSetUpValues taken = m_sample.CurrentSetUpValues();
    // Only what the analyst typed over the earlier set-up and the new one replaces.
    std::array<bool, 4> keep{};
    QStringList lines;
    for (size_t n = 0; n < keep.size(); ++n) {
        // Example: the set-up gave "Blank", the analyst typed "Zeolite" and the new set-up brings
        // "Silica", so the text is kept for the question. Had the analyst left "Blank", or had the
        // new set-up also said "Zeolite", nothing would be lost and the entry is skipped.
        keep[n] = !(typed.descriptions[n] == setUp.descriptions[n]) &&
                  !(taken.descriptions[n] == typed.descriptions[n]);
        if (!keep[n]) continue;
        // Prompts are numbered from 1 and the array from 0. The prompt is read after the load, so
        // the line carries the label the form is about to show.
        QString label = info->GetPrompt(static_cast<int>(n) + 1).ToQString().trimmed();
        // A prompt ends in its own colon ("Sample:"); the line adds one.
        while (label.endsWith(u':')) label.chop(1);
        // Also covers a prompt made of colons alone, which the loop above empties; the entry at
        // index 0 is then labelled with the number 1.
        if (label.isEmpty()) label = UiFormat(kTextDescriptionLine, {QString::number(n + 1)});
        lines << QStringLiteral("%1: %2 \u2192 %3")
                     .arg(label, typed.descriptions[n].ToQString(),
                          taken.descriptions[n].ToQString());
    }
    // Same rule as for the descriptions: with 1 g set up, 1.2345 g typed and 0.5 g taken, the line
    // shows 1.2345 g giving way to 0.5000 g. A change in the mass type or the tube weights alone
    // also counts.
    const bool keepMass = !SameMass(typed, setUp) && !SameMass(taken, typed);
    if (keepMass)
        lines << QStringLiteral("%1: %2 \u2192 %3")
                     .arg(UiText(kTextSampleMassLine), MassText(typed.mass), MassText(taken.mass));
    // No question appears when the new set-up overwrites nothing that was typed.
    if (lines.isEmpty()) return;
    CLogMessage question;
    question.AskYesNo(
        CStr::FromQString(UiFormat(kMsgSetUpReplacesTyped, {sourceName, lines.join('\n')})),
        GetWnd());
    // One answer covers the whole list. Without a yes the new values stay in place.
    if (!question.IsYes()) return;
    for (size_t n = 0; n < keep.size(); ++n)
        if (keep[n]) info->Descriptions[n] = typed.descriptions[n];
    // The four go back as one set so that the mass type keeps matching the weights stored with it.
    // They are written to the record directly; the fields follow when the caller runs
    // ShowNewSetUp.
    if (keepMass) {
        info->Mass.MassType = typed.massType;
        info->Mass.SampleMass = typed.mass;
        info->Mass.EmptyTubeMass = typed.emptyTube;
        info->Mass.TubePlusSampleMass = typed.tubePlusSample;
    }
}

// The context's own selector comes first, then its file source, then the program's default source.
// A cancelled choice gives an empty path, and nothing is copied.
int CGasAdsSimpleSampleEditor::OnCopyClicked(zEvent*) {
    QString path;
    if (m_context.chooseSampleFile)
        path = m_context.chooseSampleFile(GetWnd());
    else
        path = (m_context.source ? *m_context.source : DefaultFilePickSource())
                   .BrowseForFile(SampleDataFolder().ToQString(), QStringLiteral("*.SMP"), true);
    if (!path.isEmpty()) OnCopySample(path);
    return 1;
}

bool CGasAdsSimpleSampleEditor::OnCopySample(const QString& samplePath) {
    const CFileSpec source(CStr::FromQString(samplePath));
    // Read before CopyFromFile for the same reason as in OnMethodChanged: the load overwrites the
    // values to compare with.
    const CGasAdsSample::SSetUpValues setUp = m_sample.SetUpValues();
    const CGasAdsSample::SSetUpValues typed = m_sample.CurrentSetUpValues();
    if (!m_sample.CopyFromFile(source, false)) {
        CLogMessage().ShowFileError(m_sample.GetFileError(), source.GetFullPath());
        RefreshFields();
        return false;
    }
    // The question names the source by its file name, where OnMethodChanged uses the bare stem.
    OfferTypedValues(setUp, typed, source.GetFileName().ToQString());
    // The set-up brings the source's method name along.
    ShowNewSetUp();
    return true;
}

// The name is copied before the refresh because the method combo shows m_methodName; in the other
// order it would still show the earlier method. The sample is marked modified even if the analyst
// kept the typed values.
void CGasAdsSimpleSampleEditor::ShowNewSetUp() {
    if (auto* info = dynamic_cast<CGasAdsSmpInfo*>(m_sample.GetPart(kSubsetSampleInformation)))
        m_methodName = info->MethodText.ToQString();
    RefreshContainer();
    if (m_info) m_info->Refresh();
    SetModified(true);
}

int CGasAdsSimpleSampleEditor::OnSampleLog(zEvent*) {
    auto* log = dynamic_cast<CSampleLog*>(m_sample.GetPart(kSubsetSampleLog));
    if (!log) return 0;
    const QString text =
        m_context.askLogText ? m_context.askLogText(GetWnd()) : AskSampleLogEntry(GetWnd());
    // AddUserEntry gives no answer that is used here, so the number of entries before and after
    // tells whether the log grew. A text that adds no entry leaves the modified mark alone.
    const size_t before = log->Entries().size();
    log->AddUserEntry(CStr::FromQString(text));
    if (log->Entries().size() != before) SetModified(true);
    return 0;
}

CGasAdsSimpleMethodEditor::CGasAdsSimpleMethodEditor(unsigned templateId, CContainer* container,
                                                     CGasAdsSample& sample,
                                                     SSimpleSampleContext context)
    : CGasAdsSimpleSampleEditor(templateId, container, sample, std::move(context), false) {
    // The ID editor has to be added between the common fields and Finish, which attaches, locks
    // and fills what exists by then. The true goes with the template's folder and "Own" check
    // boxes.
    if (auto* id = dynamic_cast<NewSampleIDControl*>(m_sample.GetPart(kSubsetSampleIdControl)))
        new CSampleIdSubEditor(this, *id, true);
    Finish();
}

CGasAdsSimpleDefSampleEditor::CGasAdsSimpleDefSampleEditor(unsigned templateId,
                                                           CContainer* container,
                                                           CGasAdsSample& sample,
                                                           SSimpleSampleContext context)
    : CGasAdsSimpleSampleEditor(templateId, container, sample, std::move(context), false) {
    // False here, as this template has neither the folder field nor the "Own" check boxes.
    if (auto* id = dynamic_cast<NewSampleIDControl*>(m_sample.GetPart(kSubsetSampleIdControl)))
        new CSampleIdSubEditor(this, *id, false);
    Finish();
}

bool EditSampleSimple(CGasAdsSample& sample, CContainer* container, SSimpleSampleContext context) {
    // Both tests come before a view is made, so a false answer leaves the container as it was.
    if (!sample.IsComplete() || !container) return false;
    // The views add themselves to the container, which owns them from then on.
    if (sample.GetSubsetId() == kSubsetMethod)
        new CGasAdsSimpleMethodEditor(kSimpleMethodTemplate, container, sample, std::move(context));
    else if (sample.IsDefaultSample())
        new CGasAdsSimpleDefSampleEditor(kSimpleDefSampleTemplate, container, sample,
                                         std::move(context));
    else
        new CGasAdsSimpleSampleEditor(kSimpleSampleTemplate, container, sample, std::move(context));
    return true;
}
