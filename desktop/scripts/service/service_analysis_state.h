// State 2 of the service-test wizards: runs the script of the service-test file in port 0 on the
// instrument and records what it records into that file. It writes the run's start and end into
// the sample log and the instrument log, drives the wizard's buttons and offers cancel, suspend,
// resume and skip to the window header's run prompt.
#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>

#include "desktop/control/analysis_state.h"
#include "desktop/report/report_dest.h"
#include "desktop/scripts/service/scr_anl_mon.h"

class CInstLog;
class CProfileFile;
class CScrLogMonitor;
class CServiceTestAnalysisStateView;
class CWizardHeader;

// Service-test modes.
enum EServiceMode : int32_t {
    kServiceTest = 0,
    kServiceDegas = 1,
    kServiceUserDiag = 2,
    kServiceScheduled = 3,
};

// What the run reaches besides its wizard: the channel, the configuration, the instrument's log
// and its script log monitor.
struct SServiceLinks {
    CScrCommTransport* channel = nullptr;
    std::shared_ptr<CInstConfigBase> config;
    CInstLog* log = nullptr;
    CScrLogMonitor* logMonitor = nullptr;
};

// Opens a finished service-test file for its reports to a destination (the program's document
// machinery registers it; without one no report is made).
using ServiceReportOpener = std::function<void(const CFileSpec& file, const CReportDest& dest)>;
void SetServiceReportOpener(ServiceReportOpener opener);
// Runs the registered opener (nothing without one).
void OpenServiceReport(const CFileSpec& file, const CReportDest& dest);

// The share of the result pane's height the upper report takes, from the settings' private
// section ("BodyPos", "0.5" when missing), within 0.1 ... 0.9.
double ReadServiceBodyPos(CProfileFile& profile);
bool WriteServiceBodyPos(CProfileFile& profile, double position);

class CServiceTestWizard;

class CServiceTestAnalysisState : public CScrAnlMon, public CAnalysisStateInterface {
public:
    static constexpr unsigned kMsgAgain = 2026;
    static constexpr unsigned kMsgStopRun = 2178;
    static constexpr unsigned kMsgIdentification = 2221;
    static constexpr unsigned kMsgStarted = 2528;
    static constexpr unsigned kMsgEnded = 2529;
    static constexpr unsigned kTextSuspend = 2176, kTextResume = 2177, kTextSkip = 2175;

    CServiceTestAnalysisState(CServiceTestWizard* wizard, CWizardHeader* header,
                              const std::shared_ptr<CServiceTestSamplesData>& samples,
                              CReportDest* dest, const SServiceLinks& links, int32_t mode);
    ~CServiceTestAnalysisState() override;

    // Wizard state.
    void OnButton0() override;
    void OnButton1() override;
    void OnButton2() override;
    void OnButton3() override;
    void Enter() override;
    void Leave() override;
    bool Resume() override;

    // Monitor hooks.
    CStr GetPromptTitle() const override;
    CStr GetWaitText(uint8_t waitType, uint16_t textLine) const override;
    SScrWrittenScript WriteScript(uint32_t capacity) override;
    uint16_t GetStepCount() const override;
    void OnRecordingStarted() override;
    void OnRecordingFinishing() override;
    void OnRunStarted() override;
    void StoreBlock(const CScrRecBlock& block, uint16_t alreadyStored) override;
    void OnLogStarted() override;
    void OnLogFinished() override;
    void OnRunEnded() override;
    CStr GetDataPromptText(uint16_t step, uint16_t signal) const override;

    // The header's run prompt.
    void Cancel() override;
    void Suspend() override;
    void ResumeAnalysis() override;
    void Skip() override;
    bool IsPortInStatus(int kind, uint16_t port) const override;
    bool CancelsPerPort() const override { return false; }
    bool SuspendsPerPort() const override { return false; }
    bool SkipsPerPort() const override { return false; }

    void SetHeader(CWizardHeader* header);
    // The page that shows the run's reports registers itself; the state forgets it on leaving.
    void SetView(CServiceTestAnalysisStateView* view);
    CServiceTestAnalysisStateView* GetView() const;
    bool IsFinished() const { return m_fFinished; }
    int32_t GetMode() const { return m_iMode; }

private:
    std::shared_ptr<CServiceTestDocument> Sample() const;
    void LogRunLine(unsigned messageId);
    void AttachHeader();
    void EnableHeaderButtons(bool skip, bool suspend, bool resume);
    void GiveChannelTheRun();
    void CloseView();

    CServiceTestWizard* m_pOwner;
    CReportDest* m_pDest;
    QPointer<CWizardHeader> m_pHeader;
    QPointer<CServiceTestAnalysisStateView> m_pView;
    CInstLog* m_pLog;
    CScrLogMonitor* m_pLogMonitor;
    bool m_fFinished = false;
    int32_t m_iMode;
};
