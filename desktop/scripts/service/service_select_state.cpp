/*
 * Lets the operator pick what a service test will run and checks the pick before the wizard goes
 * on. In user diagnostics ChooseTemplate keeps a template and names a run file, and OnButton1
 * makes that file from it; for service tests the sample is taken from slot 0 of the shared samples
 * data. Both ways meet in one set of checks: the script must have steps and must fit when written.
 * A pick that passes is saved, the references to it are dropped, and key 1 goes to the wizard.
 */
#include "desktop/scripts/service/service_select_state.h"

#include "desktop/core/log.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/scripts/scr_anl_script.h"
#include "desktop/scripts/service/service_wizard.h"

CServiceTestSelectSamplesState::CServiceTestSelectSamplesState(
    CServiceTestWizard* wizard, std::shared_ptr<CServiceTestSamplesData> samples,
    std::shared_ptr<CInstConfigBase> config)
    : CWizzardState(wizard),
      m_pOwner(wizard),
      m_pSamples(std::move(samples)),
      m_pConfig(std::move(config)),
      m_uiSequence(wizard->GetSequence()) {
    // The text is a static that outlives the state, so a new selection blanks it; otherwise what
    // was typed for an earlier file would show up again.
    OperatorText() = CStr();
}

CStr& CServiceTestSelectSamplesState::OperatorText() {
    static CStr text;
    return text;
}

bool CServiceTestSelectSamplesState::IsTemplateForm() const {
    return m_pOwner->GetMode() == kServiceUserDiag;
}

void CServiceTestSelectSamplesState::Enter() {
    CWizzardState::Enter();
    SetButtonEnabled(0, false);
    RefreshButtons();
}

bool CServiceTestSelectSamplesState::CanGoOn() const {
    return IsTemplateForm() ? !m_Template.IsEmpty() : m_pSamples->HoldsSample(0);
}

void CServiceTestSelectSamplesState::RefreshButtons() {
    SetButtonEnabled(1, CanGoOn());
}

CFileSpec CServiceTestSelectSamplesState::MakeRunFileName(CServiceTestDocument& templ) {
    const CStr serial = CStr::FromUtf8(m_pConfig ? m_pConfig->GetSerialNumber() : std::string());
    return templ.MakeDefaultFileSpec(m_uiSequence, serial, CStr());
}

void CServiceTestSelectSamplesState::ChooseTemplate(const CFileSpec& file) {
    // An empty spec leaves the earlier choice and its shown details as they were.
    if (file.IsEmpty()) return;
    m_Template = file;
    if (auto templ = OpenServiceDocument(m_pSamples->GetKind(), file, kSvcAccessTemplate)) {
        OperatorText() = templ->GetDescription2();
        m_Comment = templ->GetComment();
        m_iCount = templ->GetCount();
        m_YesText = templ->GetYesNo() ? CStr::CStrFromResource(kMsgYes) : CStr();
        m_RunFile = MakeRunFileName(*templ);
    }
    RefreshButtons();
    m_pOwner->SetSamplesChosen(true);
}

void CServiceTestSelectSamplesState::TakeViewData() {
    auto sample = m_pSamples->GetSampleRef(0);
    if (sample && IsTemplateForm()) {
        CStr text = OperatorText();
        // The limit counts units of the string: a text of 50 keeps its first 41, one of exactly 41
        // passes unchanged.
        if (text.Text().size() > kOperatorLimit) text = CStr(text.Text().substr(0, kOperatorLimit));
        sample->SetDescription2(text);
    }
}

bool CServiceTestSelectSamplesState::HasSteps() const {
    auto sample = m_pSamples->GetSampleRef(0);
    CScrAnlScript* script = sample ? sample->GetScript() : nullptr;
    return script && script->GetStepCount() > 0;
}

std::shared_ptr<CServiceTestDocument> CServiceTestSelectSamplesState::OpenRunSample() {
    if (m_RunFile.IsEmpty()) return nullptr;
    auto sample = OpenServiceDocument(m_pSamples->GetKind(), m_RunFile, kSvcAccessEdit);
    if (!sample) return nullptr;
    // A file that already holds data refuses the import; it is run as it stands.
    if (!sample->ImportFrom(m_Template)) CLogMessage().ShowFileError(1000, m_RunFile.GetFullPath());
    // Blanked after the import, so that descriptions brought over from the template do not stay.
    // OnButton1 calls TakeViewData only afterwards, or the operator's text would be lost here.
    sample->SetDescription2(CStr());
    sample->SetDescription3(CStr());
    return sample;
}

void CServiceTestSelectSamplesState::OnButton1() {
    const int32_t mode = m_pOwner->GetMode();
    if (mode == kServiceUserDiag || mode == kServiceScheduled) {
        m_pSamples->ClearSamples();
        auto sample = OpenRunSample();
        if (!sample) return;
        sample->Save();
        // TakeViewData looks the sample up in slot 0, so it has to be put there first.
        m_pSamples->SetSampleRef(0, sample);
        TakeViewData();
        m_pOwner->SetSequence(m_uiSequence);
    } else {
        // An editor open on the chosen file would go on editing the file the run writes into.
        if (!m_pSamples->CloseSampleEditors(m_pOwner->Context().closeSampleEditor)) return;
        TakeViewData();
    }
    auto sample = m_pSamples->GetSampleRef(0);
    if (!sample) return;
    if (!HasSteps()) {
        CLogMessage().PostNote(CStr(LoadFormat(kMsgNoSteps) % sample->GetFileSpec().GetFullPath()));
        return;
    }
    // A trial write: the bytes are not used here, only the flags that say whether the script
    // outgrew the capacity or has too many tables.
    const SScrWrittenScript check = sample->WriteScript(
        kScriptCapacity, CStr::FromUtf8(m_pConfig ? m_pConfig->GetBootVersion() : std::string()));
    if (check.bufferFull) {
        CLogMessage().ShowWarningId(kMsgTooLarge);
        return;
    }
    if (check.tooManyTables) {
        CLogMessage().ShowWarningId(kMsgTooManyTables);
        return;
    }
    sample->Save();
    // The run opens the file again in its own access mode; the document chosen here (opened for
    // editing) lets go of it first, or the run would find the file held and refuse it.
    sample.reset();
    m_pSamples->ClearSamples();
    // Must stay last: from state 1 this key leads to state 2, which takes the place of this
    // object.
    m_pOwner->OnKey(1);
}

void CServiceTestSelectSamplesState::OnButton3() {
    m_pOwner->OnButton3();
}
