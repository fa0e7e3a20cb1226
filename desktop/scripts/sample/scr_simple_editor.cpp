// The one-page form of a service-test file, the full form, and the forms a container shows.
#include "desktop/core/log.h"
#include "desktop/sample/editors/record_fields.h"
#include "desktop/sample/sample.h"
#include "desktop/scripts/sample/scr_editor_support.h"
#include "desktop/scripts/sample/scr_sample.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/container.h"
#include "desktop/ui/coord_record.h"
#include "platform/desktop/dialog_template.h"

namespace {

// Puts a service-test sample on screen in a container, as a one-page form or as separate full
// forms, and carries out the import and save-as commands of the one-page form. A container reaches
// CScrSample::Edit and EditDialog through the record that MakeScrContainerForms returns; both
// check the sample and the templates before building a form. The report options are edited by
// makers registered from elsewhere and kept in two function-level statics, so they have to be
// registered before a form is opened. An import works on the sample's records in place, and the
// form then catches up with them.
ScrReportOptionsNoviceEditor& ScrReportNoviceMaker() {
    // Built on the first call, so a registration made while other statics are still being
    // initialised finds a constructed object here.
    static ScrReportOptionsNoviceEditor maker;
    return maker;
}

ScrReportOptionsFullEditor& ScrReportFullMaker() {
    static ScrReportOptionsFullEditor maker;
    return maker;
}

// A service-test file in a container is a sample: the one-page form first, the full form second.
class CScrSampleContainerRecord : public CCoordSubsetRecord {
public:
    // The container travels through the void* parameter of Edit and EditDialog and is cast back
    // there, which holds only while the pointer passed here is exactly a CContainer*.
    explicit CScrSampleContainerRecord(CScrSample& sample)
        : CCoordSubsetRecord(
              sample, [](CCoordSubset& doc, CContainer* c) { return doc.Edit(c) != 0; },
              [](CCoordSubset& doc, CContainer* c) { return doc.EditDialog(c) != 0; }) {}
    bool IsSample() const override { return true; }
};

}  // namespace

// A later registration replaces the earlier one, and an empty maker brings back the state in which
// the one-page form hides its report controls.
void RegisterScrReportOptionsNoviceEditor(ScrReportOptionsNoviceEditor maker) {
    ScrReportNoviceMaker() = std::move(maker);
}

void RegisterScrReportOptionsFullEditor(ScrReportOptionsFullEditor maker) {
    ScrReportFullMaker() = std::move(maker);
}

// ---- the one-page form

CScrSimpleSampleEditor::CScrSimpleSampleEditor(CContainer* container, CScrSample& sample,
                                               SScrEditorContext context)
    : CMMIEditor(kScrSimpleSampleTemplate, container, &sample, sample.GetHub(),
                 sample.GetFileSpec().GetFullPath().ToQString()),
      m_sample(sample),
      m_context(std::move(context)) {
    PushSnapshot();
    // The downcast relies on CreateNoviceSubEditor building exactly this class; returning another
    // sub-editor there would still compile and make m_info invalid.
    m_info = static_cast<CScrSmpInfoNoviceSubEditor*>(
        m_sample.GetSampleInformation()->CreateNoviceSubEditor(this));
    m_conditions = static_cast<CScrAnalysisCondNoviceSubEditor*>(
        m_sample.GetAnalysisConditions()->CreateNoviceSubEditor(this, m_context));
    CSubEditor* reports = ScrReportNoviceMaker()
                              ? ScrReportNoviceMaker()(*this, m_sample, kCtlScrReportOptions)
                              : nullptr;
    // No maker registered and a maker that returns null end the same way: the template's report
    // controls have nothing behind them, so they are hidden.
    if (!reports) {
        for (unsigned id :
             {kCtlScrReportOptionsCaption, kCtlScrReportOptions, kCtlScrReportList,
              kCtlScrReportAddData, kCtlScrReportAddSummary, kCtlScrReportAddLog, kCtlScrReportEdit,
              kCtlScrReportDelete, kCtlScrReportDeleteAll, kCtlScrReportUp, kCtlScrReportDown}) {
            ShowField(id, false);
        }
    }
    auto* import = new CMMButtonField(kCtlScrImport);
    AddField(import);
    RegisterLockField(import, kScrLockImport);
    import->Subscribe(kEvClicked, this, &CScrSimpleSampleEditor::OnImport);
    auto* saveAs = new CMMButtonField(kCtlScrSaveAs);
    AddField(saveAs);
    saveAs->Subscribe(kEvClicked, this, &CScrSimpleSampleEditor::OnSaveAs);
    FinishConstruction();
    // The sample's state, as the holder of its file knows it, locks the fields.
    uint16_t state = 0;
    if (ScrQuerySampleState(*this, state)) {
        m_lockCode = state;
        LockFields(m_lockCode, false);
    }
    RefreshFields();
    FitCaptions(GetWnd());
}

// The parts are destroyed here because m_context and the other members no longer exist once the
// base destructor runs.
CScrSimpleSampleEditor::~CScrSimpleSampleEditor() {
    DestroyParts();
}

void CScrSimpleSampleEditor::OnRecordNotify(const SHubKey& key, CBaseRequest& request) {
    // A sample's new state on the file the document lives in becomes the lock code.
    if (const int32_t state = m_file.StateNotice(key, request); state >= 0) {
        // State 0 is a state like the others and sets lock code 0; only a negative result means
        // that the notice carried no state.
        m_lockCode = static_cast<uint16_t>(state);
        LockFields(m_lockCode, false);
    }
    CMMIEditor::OnRecordNotify(key, request);
}

int CScrSimpleSampleEditor::OnImport(zEvent*) {
    const CStr path = ScrChooseOneFile(
        {m_sample.GetKind(), kMsgScrChooseSample, 3, false, true, kMsgScrLoadButton, false, {}});
    if (!path.IsEmpty()) OnImportFile(path.ToQString());
    return 1;
}

bool CScrSimpleSampleEditor::OnImportFile(const QString& path) {
    const CFileSpec file(CStr::FromQString(path));
    CScrSampleInfo& info = *m_sample.GetSampleInformation();
    CScrAnalysisCond& cond = *m_sample.GetAnalysisConditions();
    // The bytes are taken before the import so that a failed one can be judged by its effect. If
    // it stops after changing only the script, ok is false but changed is true: the form is
    // refreshed and marked modified, and the caller still gets false.
    const std::vector<uint8_t> before[] = {ScrRecordBytes(info), ScrRecordBytes(cond),
                                           ScrRecordBytes(cond.GetScript())};
    const bool ok = m_sample.ImportFromFile(file, 0);
    if (!ok) CLogMessage().ShowFileError(m_sample.GetFileError(), file.GetFullPath());
    const bool changed = ok || ScrRecordBytes(info) != before[0] ||
                         ScrRecordBytes(cond) != before[1] ||
                         ScrRecordBytes(cond.GetScript()) != before[2];
    if (changed) {
        if (m_container)
            m_container->RefreshAll();
        else
            RefreshFields();
        SetModified(true);
    }
    return ok;
}

int CScrSimpleSampleEditor::OnSaveAs(zEvent*) {
    m_file.ChooseAndSaveSampleAs(m_sample, m_container);
    return 1;
}

bool CScrSimpleSampleEditor::OnSaveAsFile(const QString& path) {
    return m_file.SaveSampleAs(m_sample, m_container, path);
}

// ---- the forms of a container

bool EditScrSampleSimple(CScrSample& sample, CContainer* container, SScrEditorContext context) {
    RegisterScrSampleTemplates();
    if (!container || !sample.IsComplete() ||
        !FindDialogTemplate(static_cast<int>(kScrSimpleSampleTemplate)))
        return false;
    // The form adds itself to the container, which owns it from then on.
    new CScrSimpleSampleEditor(container, sample, std::move(context));
    return true;
}

bool EditScrSampleFull(CScrSample& sample, CContainer* container,
                       const SScrEditorContext& context) {
    RegisterScrSampleTemplates();
    if (!container || !sample.IsComplete()) return false;
    // Both templates are looked up before the first form is created, so a missing one does not
    // leave the container with half of the set. The report maker runs last, and a false from it
    // comes with the two forms already in the container.
    if (!FindDialogTemplate(static_cast<int>(kScrSmpInfoTemplate)) ||
        !FindDialogTemplate(static_cast<int>(kScrCondTemplate)))
        return false;
    new CScrSmpInfoEditor(container, *sample.GetSampleInformation(), sample, context);
    CScrAnalysisCond& cond = *sample.GetAnalysisConditions();
    new CScrAnalysisCondEditor(container, cond, sample.GetHub(),
                               sample.GetFileSpec().GetFullPath().ToQString(), context);
    // The report options' own editor comes from the script-report library.
    return !ScrReportFullMaker() || ScrReportFullMaker()(container, sample);
}

int32_t CScrSample::Edit(void* parent) {
    return EditScrSampleSimple(*this, static_cast<CContainer*>(parent)) ? 1 : 0;
}

int32_t CScrSample::EditDialog(void* parent) {
    return EditScrSampleFull(*this, static_cast<CContainer*>(parent)) ? 1 : 0;
}

std::unique_ptr<IContainerRecord> MakeScrContainerForms(CCoordSubset& record) {
    if (auto* sample = dynamic_cast<CScrSample*>(&record))
        return std::make_unique<CScrSampleContainerRecord>(*sample);
    // Analysis conditions opened on their own have just the full form; a record of any other type
    // gives null.
    if (dynamic_cast<CScrAnalysisCond*>(&record)) {
        return std::make_unique<CCoordSubsetRecord>(
            record, [](CCoordSubset& doc, CContainer* c) { return doc.EditDialog(c) != 0; });
    }
    return nullptr;
}
