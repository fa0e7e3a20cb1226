/*
 * Runs one service test file through the script monitor, from opening the file to marking it done.
 * Enter opens the samples and starts the monitor, whose hooks then stamp times, store blocks and
 * route log entries into the sample, until OnRunEnded saves the result. The sample is looked up
 * afresh in the shared samples data at each use and may be missing. Views and samples must be
 * released before another state opens the same file, which is why the buttons do so before they
 * send the wizard a key. Scheduled runs skip the buttons and the report and go on by themselves.
 */
#include "desktop/scripts/service/service_analysis_state.h"

#include <cstdio>

#include "desktop/control/frames/wizard_header.h"
#include "desktop/core/profile.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/instrument/inst_log.h"
#include "desktop/instrument/scr_log_monitor.h"
#include "desktop/scripts/scr_anl_script.h"
#include "desktop/scripts/service/service_analysis_view.h"
#include "desktop/scripts/service/service_wizard.h"

namespace {

ServiceReportOpener& ServiceReportSlot() {
    static ServiceReportOpener opener;
    return opener;
}

CDateTime ServiceNow() {
    CDateTime now;
    now.SetTime(CDateTime::Now());
    return now;
}

constexpr int kBodyPosSection = CProfileFile::kPrivate;

}  // namespace

void SetServiceReportOpener(ServiceReportOpener opener) {
    ServiceReportSlot() = std::move(opener);
}

// Without a registered opener the request is silently dropped.
void OpenServiceReport(const CFileSpec& file, const CReportDest& dest) {
    if (ServiceReportSlot()) ServiceReportSlot()(file, dest);
}

// Text that is not a number gives 0.5, and the result is held between 0.1 and 0.9, so neither part
// of the split can vanish: "0.95" is read as 0.9.
double ReadServiceBodyPos(CProfileFile& profile) {
    CStr text;
    profile.ReadStringIn(kBodyPosSection, CStr(u"BodyPos"), text, 32, CStr(u"0.5"));
    double p = 0.5;
    if (std::sscanf(text.ToUtf8().c_str(), "%lf", &p) != 1) p = 0.5;
    return p < 0.1 ? 0.1 : p > 0.9 ? 0.9 : p;
}

// Stored with six decimals, so 0.25 becomes "0.250000". The position is written as given; the
// limits are applied on reading.
bool WriteServiceBodyPos(CProfileFile& profile, double position) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", position);
    return profile.WriteStringIn(kBodyPosSection, CStr(u"BodyPos"), CStr::FromUtf8(text));
}

namespace {

// The base class is constructed before this class's own members, so its settings are gathered in a
// free function from the constructor's arguments.
CScrAnlMon::SInit MonitorInit(CServiceTestWizard* wizard,
                              const std::shared_ptr<CServiceTestSamplesData>& samples,
                              const SServiceLinks& links) {
    CScrAnlMon::SInit init;
    init.wizard = wizard;
    init.channel = links.channel;
    init.config = links.config;
    init.samples = samples;
    return init;
}

}  // namespace

CServiceTestAnalysisState::CServiceTestAnalysisState(
    CServiceTestWizard* wizard, CWizardHeader* header,
    const std::shared_ptr<CServiceTestSamplesData>& samples, CReportDest* dest,
    const SServiceLinks& links, int32_t mode)
    : CScrAnlMon(MonitorInit(wizard, samples, links)),
      m_pOwner(wizard),
      m_pDest(dest),
      m_pHeader(header),
      m_pLog(links.log),
      m_pLogMonitor(links.logMonitor),
      m_iMode(mode) {}

// The header is cleared only if it still points to this state, since another state may have
// attached itself by now. Taking the port's sample away from the log monitor stops further entries
// from going to this run.
CServiceTestAnalysisState::~CServiceTestAnalysisState() {
    if (m_pHeader && m_pHeader->Interface() == this) m_pHeader->Clear();
    if (m_pLogMonitor) m_pLogMonitor->SetPortSample(0, {});
}

// The run's document is entry 0 of the samples. The caller gets a shared reference, which keeps
// the document alive even after ClearSamples, so it must not be held across a release of the file.
std::shared_ptr<CServiceTestDocument> CServiceTestAnalysisState::Sample() const {
    return GetSamples() ? GetSamples()->GetSampleRef(0) : nullptr;
}

// The sample's log and the instrument's log receive the same text and time, so the two can be
// matched. Without a sample neither gets a line.
void CServiceTestAnalysisState::LogRunLine(unsigned messageId) {
    auto sample = Sample();
    if (!sample) return;
    const CStr text(LoadFormat(messageId) % sample->GetFileSpec().GetFullPath());
    const CDateTime now = ServiceNow();
    sample->AddLogEntry(now, text);
    if (m_pLog) m_pLog->LogAnalysisEvent(now, text);
}

void CServiceTestAnalysisState::EnableHeaderButtons(bool skip, bool suspend, bool resume) {
    if (!m_pHeader) return;
    m_pHeader->EnableButton500(skip);
    m_pHeader->EnableButton501(suspend);
    m_pHeader->EnableButton502(resume);
}

void CServiceTestAnalysisState::AttachHeader() {
    if (!m_pHeader) return;
    m_pHeader->Setup(this, GetSamples(), kTextSuspend, kTextResume, kTextSkip);
    m_pHeader->SetSamples(GetSamples());
}

// A null header is only stored; the helpers that use the header test for it.
void CServiceTestAnalysisState::SetHeader(CWizardHeader* header) {
    m_pHeader = header;
    if (!header) return;
    AttachHeader();
    EnableHeaderButtons(true, true, true);
}

void CServiceTestAnalysisState::SetView(CServiceTestAnalysisStateView* view) {
    m_pView = view;
}

CServiceTestAnalysisStateView* CServiceTestAnalysisState::GetView() const {
    return m_pView.data();
}

void CServiceTestAnalysisState::CloseView() {
    if (m_pView) m_pView->CloseReportViews();
}

// The script belongs to the sample's document, so Enter and Resume hand it over again after
// reopening the samples. The path is shortened with a limit of 35.
void CServiceTestAnalysisState::GiveChannelTheRun() {
    auto sample = Sample();
    CScrCommTransport* channel = GetChannel();
    if (!sample || !channel) return;
    channel->SetScriptName(sample->GetFileSpec().GetCompactPath(35), sample->GetScript());
}

void CServiceTestAnalysisState::Enter() {
    m_fFinished = false;
    auto samples = GetSamples();
    // Old documents are let go before the files are opened again with run access; one still held
    // could block the opening.
    samples->ClearSamples();
    samples->ReopenSamples(kSvcAccessRun);
    if (m_pView) m_pView->Reload(*this);
    // Without a sample the state leaves by the same key as button 3. It returns straight away, so
    // nothing is logged or sent for a run that cannot start.
    if (!Sample()) {
        samples->ClearSamples();
        m_pOwner->OnKey(3);
        return;
    }
    LogRunLine(kMsgStarted);
    m_iStatus = kActive;
    GiveChannelTheRun();
    m_pOwner->SaveState();
    // The header is attached before the monitor starts, because the monitor's hooks switch the
    // header's buttons.
    AttachHeader();
    CScrAnlMon::Enter();
    // The running mark is saved once the monitor has been entered. It stays in the file until
    // OnRunEnded replaces it, so an interrupted run does not look finished.
    if (auto sample = Sample()) {
        if (GetConfig()) sample->InsertShowIfAnswers(GetConfig()->GetScriptReportItems());
        sample->SetSampleState(kSampleRunning);
        sample->Save();
    }
    // During the run only button 2, which brings up the stop prompt, can be used.
    SetButtonEnabled(0, false);
    SetButtonEnabled(1, false);
    SetButtonEnabled(3, false);
    SetButtonEnabled(2, true);
}

void CServiceTestAnalysisState::Leave() {
    // The page may outlive the state by an event: its reports let go of the file now, so that
    // the next state can open it again.
    CloseView();
    m_pView = nullptr;
    if (m_pHeader && m_pHeader->Interface() == this) m_pHeader->Clear();
    CWizzardState::Leave();
    m_pOwner->SaveState();
}

// Rejoins a script that is already on the instrument, and gives up if there is none. The samples
// are reopened before the monitor resumes, as its hooks need the document. The channel is then
// told the step count and the run again. Unlike Enter, this writes no start line and leaves the
// sample's state as it was.
bool CServiceTestAnalysisState::Resume() {
    CScrCommTransport* channel = GetChannel();
    if (!channel || channel->GetScriptState() == CScrCommTransport::eNoScript) return false;
    auto samples = GetSamples();
    samples->ClearSamples();
    samples->ReopenSamples(kSvcAccessRun);
    if (m_pView) m_pView->Reload(*this);
    if (!samples->AreSamplesChosen() || !CScrAnlMon::Resume()) return false;
    auto sample = Sample();
    if (!sample) return false;
    channel->SetStepCount(GetStepCount());
    GiveChannelTheRun();
    return true;
}

// ---- Monitor hooks

CStr CServiceTestAnalysisState::GetPromptTitle() const {
    return CStr::FromUtf8(GetConfig() ? GetConfig()->GetName() : std::string());
}

// The text depends on the line number alone; an absent sample or script gives an empty text.
CStr CServiceTestAnalysisState::GetWaitText(uint8_t waitType, uint16_t textLine) const {
    (void)waitType;
    auto sample = Sample();
    CScrAnlScript* script = sample ? sample->GetScript() : nullptr;
    return script ? script->GetTextLine(textLine) : CStr();
}

SScrWrittenScript CServiceTestAnalysisState::WriteScript(uint32_t capacity) {
    auto sample = Sample();
    if (!sample) return {};
    return sample->WriteScript(
        capacity, CStr::FromUtf8(GetConfig() ? GetConfig()->GetBootVersion() : std::string()));
}

uint16_t CServiceTestAnalysisState::GetStepCount() const {
    auto sample = Sample();
    CScrAnlScript* script = sample ? sample->GetScript() : nullptr;
    return script ? script->GetStepCount() : 0;
}

// Resume is disabled because the script is now running; skip and suspend are open to the operator.
void CServiceTestAnalysisState::OnRecordingStarted() {
    if (auto sample = Sample()) sample->SetStartTime(ServiceNow());
    SetPortState(0, kPortRunning);
    EnableHeaderButtons(true, true, false);
}

void CServiceTestAnalysisState::OnRecordingFinishing() {
    if (auto sample = Sample()) sample->SetEndTime(ServiceNow());
}

// Without a configuration the identification is still written, with unit number 0 and an empty
// serial number.
void CServiceTestAnalysisState::OnRunStarted() {
    auto sample = Sample();
    if (!sample) return;
    const CInstConfigBase* config = GetConfig();
    sample->SetIdentification(
        CStr(LoadFormat(kMsgIdentification) % (config ? config->GetUnitNumber() : 0) %
             CStr::FromUtf8(config ? config->GetSerialNumber() : "")));
}

void CServiceTestAnalysisState::StoreBlock(const CScrRecBlock& block, uint16_t alreadyStored) {
    // The collected data counts the points it holds per table itself.
    (void)alreadyStored;
    if (auto sample = Sample()) sample->AddBlock(block);
}

// From here the log monitor passes port 0's entries to the sample's log, until OnLogFinished or
// the destructor takes the sample away.
void CServiceTestAnalysisState::OnLogStarted() {
    auto sample = Sample();
    if (m_pLogMonitor && sample) m_pLogMonitor->SetPortSample(0, sample->GetPortLog());
}

void CServiceTestAnalysisState::OnLogFinished() {
    if (m_pLogMonitor) m_pLogMonitor->SetPortSample(0, {});
}

CStr CServiceTestAnalysisState::GetDataPromptText(uint16_t step, uint16_t signal) const {
    auto sample = Sample();
    CScrAnlScript* script = sample ? sample->GetScript() : nullptr;
    return script ? script->GetSignalPrompt(step, signal) : CStr();
}

void CServiceTestAnalysisState::OnRunEnded() {
    m_fFinished = true;
    // The end line is added before the save below, and LogRunLine does nothing once the sample is
    // gone.
    LogRunLine(kMsgEnded);
    auto sample = Sample();
    // A scheduled run keeps its buttons as they are, since it does not wait for the operator.
    // Otherwise buttons 0, 1 and 3 become available and the stop button goes off.
    if (m_iMode != kServiceScheduled) {
        m_pOwner->SetButtonVisible(0, true);
        m_pOwner->SetButtonVisible(1, true);
        SetButtonText(1, CStr::CStrFromResource(kMsgAgain));
        SetButtonEnabled(0, true);
        SetButtonEnabled(1, true);
        SetButtonEnabled(3, true);
        SetButtonEnabled(2, false);
    }
    if (sample) {
        // State and data are saved before the report is opened, because the report is given only
        // the file's name and not this document.
        sample->SetSampleState(kSampleDone);
        sample->Save();
    }
    SetPortState(0, kPortDone);
    if (m_iMode != kServiceScheduled && sample && m_pDest && m_pDest->reportOutput != 0)
        OpenServiceReport(sample->GetFileSpec(), *m_pDest);
    // The channel drops this script before a scheduled run enters again and gives it the next one.
    if (GetChannel()) GetChannel()->ClearScript();
    m_pOwner->SaveState();
    // The scheduled series goes on with its next file by itself.
    if (m_iMode == kServiceScheduled) m_pOwner->ReEnterLater();
}

// ---- Buttons

void CServiceTestAnalysisState::OnButton0() {
    {
        // The inner block ends this reference to the document before ClearSamples. Held any
        // longer, it would keep the document alive while the next run tries to open the file. The
        // emptied data and the matching state are saved first, so the file no longer carries the
        // old results.
        auto sample = Sample();
        if (!sample) return;
        sample->ResetCollectedData();
        sample->SetSampleState(kSampleNoData);
        sample->Save();
    }
    // The next run opens the file again; this run's document and pages let go of it first, or
    // the next one would find the file held and refuse it.
    CloseView();
    GetSamples()->ClearSamples();
    m_pOwner->OnKey(0);
}

// Releases the file like button 0 but leaves the collected data alone, so the results of this run
// are kept.
void CServiceTestAnalysisState::OnButton1() {
    CloseView();
    GetSamples()->ClearSamples();
    m_pOwner->OnKey(1);
}

void CServiceTestAnalysisState::OnButton2() {
    // The header's buttons are locked while the prompt asks. Nothing is stopped here: a cancel
    // comes back through Cancel.
    EnableHeaderButtons(false, false, false);
    if (m_pHeader) m_pHeader->PromptStopAction();
}

void CServiceTestAnalysisState::OnButton3() {
    CloseView();
    GetSamples()->ClearSamples();
    m_pOwner->OnKey(3);
}

// ---- Run prompt

void CServiceTestAnalysisState::Cancel() {
    EnableHeaderButtons(false, false, false);
    // This only asks for the cancel. The sample is marked done later in OnRunEnded, after the
    // monitor has fetched the remaining data.
    if (GetChannel()) GetChannel()->Cancel();
    // A cancel from the run prompt also ends a series of scheduled tests: the remaining files
    // are not run.
    GetSamples()->SetCancelled(true);
}

void CServiceTestAnalysisState::Suspend() {
    // Only resume stays available, so a suspended script cannot be suspended again or skipped from
    // the header.
    EnableHeaderButtons(false, false, true);
    if (GetChannel()) GetChannel()->Suspend();
}

// Continues a suspended script. Resume is a different operation that picks up a run when the
// wizard state is restored.
void CServiceTestAnalysisState::ResumeAnalysis() {
    EnableHeaderButtons(true, true, false);
    if (GetChannel()) GetChannel()->Resume();
}

// The buttons stay as they are, because the script goes on running after a skip.
void CServiceTestAnalysisState::Skip() {
    if (GetChannel()) GetChannel()->Skip();
}

// This state drives port 0 alone, so any other port is refused whatever the kind.
bool CServiceTestAnalysisState::IsPortInStatus(int kind, uint16_t port) const {
    (void)kind;
    return port == 0 && Sample() != nullptr;
}
