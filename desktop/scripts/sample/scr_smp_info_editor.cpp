// The sample information's form of a service-test file and its compact fields.
#include <QLabel>

#include "desktop/core/log.h"
#include "desktop/sample/editors/record_fields.h"
#include "desktop/sample/editors/sample_info_editors.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_log.h"
#include "desktop/scripts/sample/scr_editor_support.h"
#include "desktop/scripts/sample/scr_sample.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/container.h"
#include "platform/desktop/dialog_template.h"

namespace {

// Builds the editors for the information of a service test: a full form with log, import and
// save-as buttons, and a compact group of fields placed on another view. Both bind their fields
// straight to the members of a CScrSampleInfo, so the record must outlive them, and an import that
// changes it has to be followed by a refresh. Prompt labels and the visibility of the descriptions
// are set apart from the fields, through one helper and a table of control numbers. A sample
// state, queried at the start or reported later, locks the fields of the full form.
constexpr int kScrInfoDescription1Limit = 51;
constexpr int kScrInfoDescriptionLimit = 41;
constexpr unsigned kCtlScrCountCaption = 11670;

struct SScrPromptControls {
    unsigned prompt, description;
    int limit;
};
// Entry n - 1 belongs to prompt n, so prompt 4 is found at index 3. The form's constructor loops
// up to kDescriptionCount and indexes this table without a check: a larger count needs more
// entries here.
constexpr SScrPromptControls kScrInfoPrompts[] = {
    {kCtlPrompt1, kCtlDescription1, kScrInfoDescription1Limit},
    {kCtlPrompt2, kCtlDescription2, kScrInfoDescriptionLimit},
    {kCtlPrompt3, kCtlDescription3, kScrInfoDescriptionLimit},
    {kCtlPrompt4, kCtlDescription4, kScrInfoDescriptionLimit}};

void ScrShowPrompt(CMMBaseView& view, const CScrSampleInfo& info, int n) {
    const SScrPromptControls& c = kScrInfoPrompts[n - 1];
    // A missing control, or one that is not a QLabel, gives null here; the text is then skipped,
    // while showing and hiding still go ahead.
    if (auto* label = qobject_cast<QLabel*>(FindControl(view.GetWnd(), static_cast<int>(c.prompt))))
        label->setText(info.GetPrompt(n).ToQString());
    // Prompt 1 counts as used whatever its flag says. After SetDefaults prompt 2 has flag 0 and is
    // shown.
    const bool used = n == 1 || !info.IsPromptUnused(n);
    view.ShowField(c.description, used);
    view.ShowField(c.prompt, used);
}

}  // namespace

// ---- the form

CScrSmpInfoEditor::CScrSmpInfoEditor(CContainer* container, CScrSampleInfo& info,
                                     CScrSample& sample, SScrEditorContext context)
    : CMMIEditor(kScrSmpInfoTemplate, container, &info, sample.GetHub(),
                 sample.GetFileSpec().GetFullPath().ToQString()),
      m_info(info),
      m_sample(sample),
      m_context(std::move(context)) {
    PushSnapshot();
    // The fields of every sample information: the descriptions under their prompts, the comment.
    for (int n = 1; n <= CSampleInformationBase::kDescriptionCount; ++n) {
        const SScrPromptControls& c = kScrInfoPrompts[n - 1];
        AddField(new CStrEditField(c.description, &m_info.Descriptions[static_cast<size_t>(n - 1)],
                                   c.limit, c.prompt));
    }
    AddField(
        new CStrEditField(kCtlComment, &m_info.Comment, CSampleInformationBase::kCommentLimit));
    // Then those of a service test.
    auto* log = new CMMButtonField(kCtlScrLog);
    AddField(log);
    log->Subscribe(kEvClicked, this, &CScrSmpInfoEditor::OnLog);
    auto* import = new CMMButtonField(kCtlScrImport);
    AddField(import);
    RegisterLockField(import, kScrLockImport);
    import->Subscribe(kEvClicked, this, &CScrSmpInfoEditor::OnImport);
    auto* saveAs = new CMMButtonField(kCtlScrSaveAs);
    AddField(saveAs);
    saveAs->Subscribe(kEvClicked, this, &CScrSmpInfoEditor::OnSaveAs);
    auto* code = new CStrEditField(kCtlScrShortCode, &m_info.ReservedText,
                                   CScrSampleInfo::kShortCodeEditorLimit, kCtlScrShortCodeCaption);
    AddField(code);
    RegisterLockField(code, kScrLockShortCode);
    AddField(new CRecordCheck(kCtlScrSkip, &m_info.m_skip));
    // Writes m_count without going through SetCount, so the same limits, 1 to 5000, are handed to
    // the field to keep the record in range.
    AddField(new CMMNumericEditField<uint16_t>(kCtlScrCount, &m_info.m_count, kCtlScrCountCaption,
                                               0, FixedFormat(4, 0), CScrSampleInfo::kMinCount,
                                               CScrSampleInfo::kMaxCount));
    FinishConstruction();
    ShowField(kCtlScrShortCode, true);
    ShowField(kCtlScrShortCodeCaption, true);
    // The loop above gave description 3 a field like the others, so it remains bound to the record
    // although its controls are hidden.
    ShowField(kCtlDescription3, false);
    ShowField(kCtlPrompt3, false);
    ShowPrompts();
    // The sample's state, as the holder of its file knows it, locks the fields.
    uint16_t state = 0;
    // When no state can be had, no lock is applied here; a later state notice in OnRecordNotify
    // can still apply one.
    if (ScrQuerySampleState(*this, state)) LockFields(state, false);
    FitCaptions(GetWnd());
}

CScrSmpInfoEditor::~CScrSmpInfoEditor() {
    DestroyParts();
}

void CScrSmpInfoEditor::ShowPrompts() {
    // Description 3 belongs to the base form only: it stays hidden.
    for (int n : {1, 2, 4}) ScrShowPrompt(*this, m_info, n);
}

void CScrSmpInfoEditor::OnRecordNotify(const SHubKey& key, CBaseRequest& request) {
    if (const int32_t state = m_file.StateNotice(key, request); state >= 0)
        LockFields(static_cast<uint16_t>(state), false);
    CMMIEditor::OnRecordNotify(key, request);
}

int CScrSmpInfoEditor::OnLog(zEvent*) {
    const std::shared_ptr<CSampleLog>& log = m_info.GetSampleLog();
    if (!log) return 0;
    const QString text =
        m_context.askLogText ? m_context.askLogText(GetWnd()) : AskSampleLogEntry(GetWnd());
    // Modified depends on the log really growing: with 4 entries before and 4 after, because
    // AddUserEntry added nothing, the form is not marked.
    const size_t before = log->Entries().size();
    log->AddUserEntry(CStr::FromQString(text));
    if (log->Entries().size() != before) SetModified(true);
    return 0;
}

int CScrSmpInfoEditor::OnImport(zEvent*) {
    const CStr path = ScrChooseOneFile(
        {m_info.GetKind(), kMsgScrChooseSample, 3, false, true, kMsgScrLoadButton, false, {}});
    if (!path.IsEmpty()) OnImportFile(path.ToQString());
    return 1;
}

bool CScrSmpInfoEditor::OnImportFile(const QString& path) {
    const CFileSpec file(CStr::FromQString(path));
    const std::vector<uint8_t> before = ScrRecordBytes(m_info);
    const bool ok = m_sample.ImportFromFile(file, 0);
    if (!ok) CLogMessage().ShowFileError(m_info.GetFileError(), file.GetFullPath());
    // A file that was read only in part still changed the record: the form shows what a save
    // would write.
    if (ok || ScrRecordBytes(m_info) != before) {
        if (m_container)
            m_container->RefreshAll();
        else
            RefreshFields();
        // Labels and visibility are not driven by the fields: they follow the prompts in the
        // record, which the import may have replaced, so they are set again.
        ShowPrompts();
        SetModified(true);
    }
    return ok;
}

int CScrSmpInfoEditor::OnSaveAs(zEvent*) {
    m_file.ChooseAndSaveSampleAs(m_sample, m_container);
    return 1;
}

bool CScrSmpInfoEditor::OnSaveAsFile(const QString& path) {
    return m_file.SaveSampleAs(m_sample, m_container, path);
}

// ---- the compact fields

CScrSmpInfoNoviceSubEditor::CScrSmpInfoNoviceSubEditor(CMMBaseView* view, CScrSampleInfo& info)
    : CSubEditor(view), m_info(info) {
    // Description 1 belongs to the view itself (its first field), the others to this group.
    if (m_view)
        m_view->AddField(new CStrEditField(kCtlDescription1, &m_info.Descriptions[0],
                                           kScrInfoDescription1Limit, kCtlPrompt1));
    AddField(new CMMStaticField(kCtlPrompt1));
    AddField(new CStrEditField(kCtlDescription2, &m_info.Descriptions[1], kScrInfoDescriptionLimit,
                               kCtlPrompt2));
    AddField(new CMMStaticField(kCtlPrompt2));
    if (m_view) {
        m_view->ShowField(kCtlDescription3, false);
        m_view->ShowField(kCtlPrompt3, false);
    }
    // Unlike its counterpart in the full form, this field is not registered under a lock here, and
    // its limit is 3 instead of 2.
    auto* code = new CStrEditField(kCtlScrShortCode, &m_info.ReservedText,
                                   CScrSampleInfo::kShortCodeLimit, kCtlScrShortCodeCaption);
    AddField(code);
}

// The labels are looked up in the view's window, so a call made without a view or before its
// window exists does nothing.
void CScrSmpInfoNoviceSubEditor::Refresh() {
    if (!m_view || !m_view->GetWnd()) return;
    for (int n : {1, 2}) ScrShowPrompt(*m_view, m_info, n);
}
