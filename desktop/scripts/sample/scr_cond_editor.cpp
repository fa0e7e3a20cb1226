// The analysis conditions' form of a service-test file, and their compact fields.
#include <QLabel>
#include <QListWidget>
#include <cerrno>

#include "desktop/core/log.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/hub.h"
#include "desktop/sample/editors/record_fields.h"
#include "desktop/sample/sample.h"
#include "desktop/scripts/sample/scr_analysis_cond.h"
#include "desktop/scripts/sample/scr_editor_support.h"
#include "desktop/scripts/sample/scr_sample.h"
#include "desktop/scripts/scr_library.h"
#include "desktop/scripts/steps/scr_anl_script_subedit.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/container.h"
#include "desktop/ui/file_pick_combo.h"
#include "platform/desktop/dialog_template.h"

namespace {
constexpr unsigned kCtlScrCondDescriptionCaption = 11500;

// The cast answers null when the script makes no editor or one of another type, so m_script may be
// null in both classes that fill it from here.
CScrAnlScriptSubedit* ScrMakeScriptEditor(CScrAnlScript& script, CMMBaseView* view, bool editable) {
    return dynamic_cast<CScrAnlScriptSubedit*>(script.CreateEditor(view, editable));
}

// Refreshes every view of the container, or the view alone outside one.
void ScrRefreshAround(CMMBaseView& view, CContainer* container) {
    if (container)
        container->RefreshAll();
    else
        view.RefreshFields();
}
}  // namespace

// The untyped parent has to hold a CContainer*, since the cast cannot check it. A null one is
// allowed: EditScrAnalysisCond then refuses and the answer is 0.
int32_t CScrAnalysisCond::EditDialog(void* parent) {
    return EditScrAnalysisCond(*this, static_cast<CContainer*>(parent)) ? 1 : 0;
}

CSubEditor* CScrAnalysisCond::CreateNoviceSubEditor(CMMBaseView* view,
                                                    const SScrEditorContext& context) {
    return new CScrAnalysisCondNoviceSubEditor(view, *this, context);
}

// ---- the form

CScrAnalysisCondEditor::CScrAnalysisCondEditor(CContainer* container, CScrAnalysisCond& cond,
                                               Hub* hub, const QString& filePath,
                                               SScrEditorContext context)
    : CMMIEditor(kScrCondTemplate, container, &cond, hub, filePath),
      m_cond(cond),
      m_context(std::move(context)) {
    PushSnapshot();
    // The steps may change only in a sample that has not run: its holder says so.
    uint16_t state = 0;
    const bool answered = ScrQuerySampleState(*this, state);
    // Without an answer the steps stay read-only. The initial 0 in state is only a placeholder, so
    // it counts for nothing unless answered is true.
    m_scriptEditable = answered && state == kStateNoData;
    auto* description =
        new CStrEditField(kCtlScrCondDescription, &m_cond.m_description,
                          CScrAnalysisCond::kDescriptionLimit, kCtlScrCondDescriptionCaption);
    AddField(description);
    // The lock registration ties the field to a lock group that LockFields works on, so it has to
    // be done before the LockFields call at the end of the constructor. The import button has a
    // group of its own; the save-as button is registered with none.
    RegisterLockField(description, kScrLockCondition);
    auto* import = new CMMButtonField(kCtlScrImport);
    AddField(import);
    RegisterLockField(import, kScrLockImport);
    import->Subscribe(kEvClicked, this, &CScrAnalysisCondEditor::OnImport);
    auto* saveAs = new CMMButtonField(kCtlScrSaveAs);
    AddField(saveAs);
    saveAs->Subscribe(kEvClicked, this, &CScrAnalysisCondEditor::OnSaveAs);
    // Made only after the state question, because m_scriptEditable decides here whether the steps
    // can be changed.
    m_script = ScrMakeScriptEditor(m_cond.GetScript(), this, m_scriptEditable);
    FinishConstruction();
    // Skipped when nobody answered: state would still be the placeholder 0, and the fields would
    // be locked for a state that no holder reported.
    if (answered) LockFields(state, false);
    RefreshFields();
    FitCaptions(GetWnd());
}

CScrAnalysisCondEditor::~CScrAnalysisCondEditor() {
    DestroyParts();
}

int CScrAnalysisCondEditor::OnImport(zEvent*) {
    // The braces fill SScrFileChoice by position: selector kind 4, conditions files, a file that
    // must exist, no second mask, and two file types offered instead. A member added or moved in
    // the struct shifts the meaning of these values.
    const CStr path = ScrChooseOneFile({m_cond.GetKind(),
                                        kMsgScrChooseConditions,
                                        4,
                                        true,
                                        true,
                                        kMsgScrLoadButton,
                                        false,
                                        {kScrFileTypeConditions, kScrFileTypeServiceTest}});
    if (!path.IsEmpty()) OnImportFile(path.ToQString());
    return 1;
}

bool CScrAnalysisCondEditor::OnImportFile(const QString& path) {
    const CFileSpec file(CStr::FromQString(path));
    // Both byte copies have to be taken before Open, which reads the file into these same
    // conditions. The steps are compared on their own too, so that a change in either one is
    // noticed.
    const std::vector<uint8_t> before = ScrRecordBytes(m_cond);
    const std::vector<uint8_t> steps = ScrRecordBytes(m_cond.GetScript());
    const bool ok = m_cond.Open(file, kAccessSharedRead) != 0;
    if (!ok) CLogMessage().ShowFileError(m_cond.GetFileError(), file.GetFullPath());
    // A failed read may still have replaced part of the record. If, say, Open fails after the
    // description was read in, ok is false but the bytes differ, so the views are refreshed and
    // the form counts as modified, while the caller still gets false.
    if (ok || ScrRecordBytes(m_cond) != before || ScrRecordBytes(m_cond.GetScript()) != steps) {
        ScrRefreshAround(*this, m_container);
        SetModified(true);
    }
    return ok;
}

int CScrAnalysisCondEditor::OnSaveAs(zEvent*) {
    // Unlike the import, the file need not exist yet, and no extra file types are offered.
    const CStr path = ScrChooseOneFile(
        {m_cond.GetKind(), kMsgScrSaveConditionsAs, 16, true, false, kMsgScrSaveButton, false, {}});
    if (!path.IsEmpty()) OnSaveAsFile(path.ToQString());
    return 1;
}

bool CScrAnalysisCondEditor::OnSaveAsFile(const QString& path) {
    if (m_cond.Create(CFileSpec(CStr::FromQString(path))) != 0) {
        // A conditions file of its own moves to the new file; conditions inside a service-test
        // file stay where they are.
        if (!m_cond.GetParent()) {
            m_cond.Flush();
            m_file.Follow(m_cond);
        }
        return true;
    }
    CLogMessage().ShowWarningId(kMsgScrSaveFailed, GetWnd());
    // The conditions did not reach the new file, so the form is marked as having something left to
    // save.
    SetModified(true);
    return false;
}

void CScrAnalysisCondEditor::OnRecordNotify(const SHubKey& key, CBaseRequest& request) {
    // StateNotice answers a negative number for a notice that carries no sample state, hence the
    // signed type; 0 and above is a state and moves the locks. The base class gets the notice in
    // both cases.
    if (const int32_t state = m_file.StateNotice(key, request); state >= 0)
        LockFields(static_cast<uint16_t>(state), false);
    CMMIEditor::OnRecordNotify(key, request);
}

// ---- the compact fields

CScrAnalysisCondNoviceSubEditor::CScrAnalysisCondNoviceSubEditor(CMMBaseView* view,
                                                                 CScrAnalysisCond& cond,
                                                                 const SScrEditorContext& context)
    : CSubEditor(view), m_cond(cond), m_name(cond.m_description.ToQString()) {
    const SScrLibrary& library = GetScriptLibrary(m_cond.GetKind());
    // The field works on m_name, a QString copy, and not on the record's description. It holds the
    // address of m_name, so that member has to stay in place as long as the field does.
    m_file = new CFileSelectComboField(kCtlScrCondFile, ScrServiceFolders(context), &m_name,
                                       QString::fromStdU16String(library.GetConditionsFileMask()),
                                       true, m_cond.GetFileFamily().ToQString(), context.source);
    AddField(m_file);
    if (m_view) m_view->RegisterLockField(m_file, kScrLockCondition);
    m_file->Subscribe(kEvSelChanged, this, &CScrAnalysisCondNoviceSubEditor::OnFileSelected);
    // The steps are only shown here: they are edited on the conditions' own form.
    m_script = ScrMakeScriptEditor(m_cond.GetScript(), view, false);
}

// Copies the description again before the field is redrawn; in the other order the field would
// show the previous text.
void CScrAnalysisCondNoviceSubEditor::Refresh() {
    m_name = m_cond.m_description.ToQString();
    if (m_file) m_file->Refresh();
}

int CScrAnalysisCondNoviceSubEditor::OnFileSelected(zEvent*) {
    QString path;
    // A selection without a usable path is ignored, and the conditions stay as they are.
    if (m_file && m_file->TrySelectedFile(path) && !path.isEmpty()) OnFileChosen(path);
    return 1;
}

// Reads the chosen file into the conditions with the same before-and-after comparison as the
// form's import. The difference lies in the refresh: the view's fields are redrawn even after a
// failure that changed nothing, but it is marked modified only for a real change.
bool CScrAnalysisCondNoviceSubEditor::OnFileChosen(const QString& path) {
    const CFileSpec file(CStr::FromQString(path));
    const std::vector<uint8_t> before = ScrRecordBytes(m_cond);
    const std::vector<uint8_t> steps = ScrRecordBytes(m_cond.GetScript());
    const bool ok = m_cond.Open(file, kAccessSharedRead) != 0;
    if (!ok) CLogMessage().ShowFileError(m_cond.GetFileError(), file.GetFullPath());
    const bool changed =
        ok || ScrRecordBytes(m_cond) != before || ScrRecordBytes(m_cond.GetScript()) != steps;
    if (m_view) {
        m_view->RefreshFields();
        if (changed) m_view->SetModified(true);
    }
    return ok;
}

// ---- steps of another file

bool ReadScrScriptOfFile(uint32_t kind, Hub* hub, const CFileSpec& file, CScrAnlScript& script) {
    // A sample opened for reading on a name that is not there would make the file (empty).
    if (!file.FileExists()) {
        // No file operation has failed at this point, so there is no error code to fetch and
        // ENOENT is given by hand.
        CLogMessage().ShowFileError(ENOENT, file.GetFullPath());
        return false;
    }
    // A kind other than 1 is read as 0. The final 1 lets the constructor report a failed open
    // itself, which is why the next line returns without a message.
    const CScrSample sample(kind == 1 ? 1 : 0, hub, file, kAccessSharedRead, 1);
    // A sample is complete only once all its parts are attached, so the conditions used below are
    // sure to exist.
    if (!sample.IsComplete()) return false;
    // The steps are copied through their stored form: the editor inserts copies of its own.
    const std::vector<uint8_t> bytes = ScrRecordBytes(sample.GetAnalysisConditions()->GetScript());
    CInStream in(bytes);
    return script.Read(in) != 0;
}

void RegisterScrStepImportSource() {
    // The function captures nothing and gets the kind with each call, so one registration serves
    // both kinds and repeating it does no harm.
    CScrAnlScriptSubedit::SetImportSource([](uint32_t kind, CScrAnlScript& script) {
        // Here the service-test files come first and the conditions files are the second filter.
        const CStr path = ScrChooseOneFile(
            {kind, kMsgScrChooseConditions, 3, false, true, kMsgScrImportStepsButton, true, {}});
        CFileManager* manager = GetProgramFileManager();
        // Cancelling, or having no file manager, answers false before the script is touched.
        if (path.IsEmpty() || !manager) return false;
        return ReadScrScriptOfFile(kind, manager, CFileSpec(path), script);
    });
}

bool EditScrAnalysisCond(CScrAnalysisCond& cond, CContainer* container, SScrEditorContext context) {
    // Has to come before FindDialogTemplate, which looks for the form among the registered
    // templates.
    RegisterScrSampleTemplates();
    // The conditions must be open because their root supplies the hub and the file path below.
    // False means that no form was made.
    if (!container || !cond.IsOpen() || !FindDialogTemplate(static_cast<int>(kScrCondTemplate)))
        return false;
    // The form adds itself to the container, which owns it from then on.
    new CScrAnalysisCondEditor(container, cond, cond.GetRoot()->GetHub(),
                               cond.GetRoot()->GetFileSpec().GetFullPath().ToQString(),
                               std::move(context));
    return true;
}
