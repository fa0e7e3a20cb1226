// The run of one analysis started from the desktop (state 2 of the start-analysis wizard), and the
// review of a finished one (state 3). The run state marks and saves the sample, sends the start
// record, follows the analyzer's operation state, fetches new points and the free space into the
// sample file (saved after every batch), and finishes the sample when the analyzer reports the
// end. It reattaches to a run that is still going when the program starts again.
//
// Every data request has a time-out: an answer that never comes (a dropped connection, a reset
// link) is asked again, so the run never waits for good. At the end the points are fetched until
// the collected count equals the count the analyzer reports, and only then is the analyzer sent
// back to idle, once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "desktop/control/analysis_samples.h"
#include "desktop/control/sample_events.h"
#include "desktop/control/wizard.h"
#include "desktop/core/str.h"
#include "desktop/instrument/channel_front_ends.h"
#include "desktop/instrument/status_sinks.h"
#include "linklib/tm1shot.h"

class CInstConfig6573;
class CInstLog;
class CScrLogMonitor;
class IScrPortSample;
class CGasAdsSample;
class CSampleBase;

// What the run asks of the analyzer's operation channel. In the program this is the operation
// front end (COperFERequests); tests stand in for it.
class IAnalysisRequests {
public:
    virtual ~IAnalysisRequests() = default;
    virtual bool StartAnalysis(const CAnalysisDataTypes::SStartAnalysis& start) = 0;
    virtual bool ReqAnalysisData(CComOperFENotify* requester) = 0;
    virtual bool ReqFreespaceData(CComOperFENotify* requester) = 0;
    // The operation state, answered to the requester itself (not through the status poller).
    virtual bool ReqOperState(CComOperFENotify* requester) {
        (void)requester;
        return false;
    }
    virtual bool DoneToIdle() = 0;
    virtual bool Cancel() = 0;
    // Forgets the requests of a requester still waiting (before it asks again).
    virtual void CancelRequests(CComOperFENotify* requester) { (void)requester; }
    virtual void AddNotify(CComOperFENotify* sink) { (void)sink; }
    virtual void RemoveNotify(CComOperFENotify* sink) { (void)sink; }
};

class COperFERequests : public IAnalysisRequests {
public:
    explicit COperFERequests(CComOperFE* fe) : m_pFE(fe) {}
    bool StartAnalysis(const CAnalysisDataTypes::SStartAnalysis& start) override {
        return m_pFE && m_pFE->StartAnalysis(start);
    }
    bool ReqAnalysisData(CComOperFENotify* r) override {
        return m_pFE && m_pFE->ReqAnalysisData(r);
    }
    bool ReqFreespaceData(CComOperFENotify* r) override {
        return m_pFE && m_pFE->ReqFreespaceData(r);
    }
    bool ReqOperState(CComOperFENotify* r) override { return m_pFE && m_pFE->ReqOperState(r); }
    bool DoneToIdle() override { return m_pFE && m_pFE->DoneToIdle(); }
    bool Cancel() override { return m_pFE && m_pFE->Cancel(); }
    void CancelRequests(CComOperFENotify* r) override {
        if (m_pFE) m_pFE->CancelRequests(r);
    }
    void AddNotify(CComOperFENotify* s) override {
        if (m_pFE) m_pFE->AddNotify(s);
    }
    void RemoveNotify(CComOperFENotify* s) override {
        if (m_pFE) m_pFE->RemoveNotify(s);
    }

private:
    CComOperFE* m_pFE;
};

// The script channel as the run uses it: the empty script that opens a run, the end of the run,
// and whether a script still runs (the test of a resume). Without a script channel the run skips
// the first two and a resume asks the operation state instead.
class IScriptRun {
public:
    virtual ~IScriptRun() = default;
    virtual bool SendEmptyScript() = 0;
    virtual void EndScriptRun() = 0;
    virtual bool IsScriptRunning() const = 0;
};

// What the run needs to know of the analyzer it runs on.
struct SAnalyzerProfile {
    std::string serialNumber;
    uint16_t unitNumber = 1;
    std::string modelLetters;
    double volumeCorrection = 1.0;  // "VolCorrect"
    double storedPoMmHg = 760.0;    // the configuration's Po
    double lastPoMmHg = 760.0;      // the last saturation pressure of a run (760 at start)
    bool hasPoTube = true;
    bool hasTallElevator = true;
};

// Takes the analyzer's settings that its analyses carry from its configuration: the volume
// correction ("VolCorrect") and, from the model letters it reported, its Po tube and tall
// elevator.
void ReadAnalyzerSettings(SAnalyzerProfile& profile, const CInstConfig6573& config);

// The analysis-state interface of the header's actions.
class CAnalysisStateInterface {
public:
    virtual ~CAnalysisStateInterface() = default;
    virtual void Cancel() {}
    virtual void Suspend() {}
    virtual void ResumeAnalysis() {}
    virtual void Skip() {}
    virtual bool IsPortInStatus(int kind, uint16_t port) const = 0;
    virtual bool CancelsPerPort() const { return true; }
    virtual bool SuspendsPerPort() const { return true; }
    virtual bool SkipsPerPort() const { return true; }
};

class CGasReviewState : public CWizzardState {
public:
    static constexpr uint16_t kSavedMarker = 1;

    CGasReviewState(CWizzardHandler* wizard, std::shared_ptr<CGasAnalysisSamplesData> samples);

    void OnButton1() override;
    void OnButton3() override;
    void Enter() override;
    void Leave() override;
    uint32_t GetStateSize() const override { return 2; }
    void ReadState(CInStream& in) override;
    void WriteState(COutStream& out) const override;

    CGasAnalysisSamplesData& Samples() { return *m_pSamples; }
    void SetPortState(uint16_t port, uint16_t state) { m_pSamples->SetPortState(port, state); }

protected:
    CWizzardHandler* Wizard() const { return m_pWizard; }
    std::shared_ptr<CGasAnalysisSamplesData> m_pSamples;
    CWizzardHandler* m_pWizard;
};

class CGasAnalysisState : public CGasReviewState, public CAnalysisStateInterface {
public:
    // What the end of a run does with the sample (upload, opening it, report output); the
    // program fills it from its report destinations.
    // Given the port's own reference: what it starts (an upload) may outlive the run's hold.
    using PublishHook = std::function<void(const std::shared_ptr<CGasAdsSample>& sample)>;

    CGasAnalysisState(CWizzardHandler* wizard, std::shared_ptr<CGasAnalysisSamplesData> samples,
                      CInstLog* log, PublishHook publish);

    bool IsPortInStatus(int kind, uint16_t port) const override;
    void Leave() override;
    void PublishResults(uint16_t port);

protected:
    CInstLog* m_pLog;
    PublishHook m_Publish;
};

class CAnlysisState : public CGasAnalysisState,
                      public CStatusSnk,
                      public CBaseEvtNotify<CSampleBase>,
                      public CComOperFENotify,
                      public CTimeOneShotEvH {
public:
    // A data request unanswered for this long is asked again.
    static constexpr uint32_t kRequestTimeoutMs = 15000;
    static constexpr uint16_t kMaxPoints = 2000;
    // The free-space mode of the start-analysis record for a free-space type of the conditions:
    // 0 measure, 1 the entered value, 2 calculate, 3 the stored value, 4 none.
    static uint32_t StartFreeSpaceMode(uint16_t freeSpaceType);
    static constexpr uint32_t kFreeSpaceModeNone = 4;
    static constexpr uint16_t kPoMeasureSample = 4;
    static constexpr uint16_t kPoMeasureEach = 5;
    // Messages.
    static constexpr unsigned kMsgInstrument = 2542;
    static constexpr unsigned kMsgCancelled = 2635;
    static constexpr unsigned kMsgFinished = 2636;
    static constexpr unsigned kMsgNoSample = 3021;
    static constexpr unsigned kMsgStartedBy = 30112;
    static constexpr unsigned kMsgStarted = 30113;
    static constexpr unsigned kMsgTooManyPoints = 30114;
    static constexpr unsigned kMsgNotSaved = 30119;
    static constexpr unsigned kMsgAnalyzerBusy = 30125;
    static constexpr unsigned kMsgNotTaken = 30126;
    static constexpr unsigned kMsgInterrupted = 30127;
    static constexpr unsigned kMsgCutOffByAnalyzer = 30192;
    static constexpr unsigned kMsgNotStartedRestarted = 30193;
    static constexpr unsigned kMsgStoredFreeSpace = 30375;

    struct SLinks {
        CStatusSource* status = nullptr;
        IAnalysisRequests* requests = nullptr;
        IScriptRun* script = nullptr;  // may be absent
        CInstLog* log = nullptr;       // may be absent
        SAnalyzerProfile* analyzer = nullptr;
        // The analyzer's script log: its entries for port 0 go into the running sample's log
        // (may be absent).
        CScrLogMonitor* scriptLog = nullptr;
    };

    CAnlysisState(CWizzardHandler* wizard, std::shared_ptr<CGasAnalysisSamplesData> samples,
                  int32_t mode, int32_t referenceKind, const SLinks& links,
                  const CAnalysisDataTypes::SStartAnalysis* start, PublishHook publish = {});
    ~CAnlysisState() override;

    // Wizard state.
    void OnButton2() override;
    void Enter() override;
    void Leave() override;
    uint32_t GetStateSize() const override { return 6; }
    void ReadState(CInStream& in) override;
    void WriteState(COutStream& out) const override;
    bool Resume() override;

    // Analysis interface.
    void Cancel() override;

    // Status receiver.
    void OnOperationState(uint32_t state) override;
    void OnDataAvailable() override;
    void OnStage(uint32_t stage, uint32_t second, uint16_t percent) override;
    void StartLost(unsigned char request) override;
    void ChannelReset() override;

    // Operation channel replies.
    void RcvOperState(const CComOperTypes::SOperationState& state) override;
    void RcvAnalysisData(const CComOperTypes::SAnalysisData& data) override;
    void RcvFreespaceData(const CComOperTypes::SFreespaceData& data) override;

    void TimeExpired() override;

    // Another holder saved a sample file (reloads the sample when it is the analysed one).
    void OnSampleSaved(const CFileSpec& saved, const CFileSpec& target) override;

    bool IsRequestPending() const { return m_fRequestPending; }
    uint16_t GetAdsorptionCount() const { return m_uiAdsorptionCount; }
    uint16_t GetPreviousSampleState() const { return m_uiPreviousState; }
    unsigned GetReasks() const { return m_uiReasks; }
    bool DoneSent() const { return m_fDoneSent; }
    // The analyzer ended the run before it measured anything without the analyst's cancel: it
    // refused the start (another operation ran).
    bool WasRefused() const { return m_fRefused; }
    // The analyzer ended the run as failed (a fault, a module that stopped answering, a restart)
    // without the analyst's cancel: the sample is kept as cut off.
    bool WasCutOffByAnalyzer() const { return m_fCutOffByAnalyzer; }
    // The analyzer reported idle after the link was made again, before it had been seen to take
    // the start: its controller was restarted without the run (or the start went with the
    // connection), and the run ended as one that did not start.
    bool WasNotStarted() const { return m_fNotStarted; }

    void FinishSample();

    // The frame's header asks before a cancel (its prompt); true when it took the press.
    std::function<bool()> m_PromptStop;

private:
    void SendRequest(bool analysisData, bool freeSpace);
    bool SaveSample(CGasAdsSample& sample);
    void Log(const CStr& line, CGasAdsSample* sample);
    void PublishSampleInfo(CGasAdsSample& sample);
    uint16_t ReportedPointCount() const;
    void EndRun();
    void AskOperState();
    // A saved run that the analyzer no longer runs: its sample is marked as cut off.
    void MarkInterrupted();
    // Ends a run the analyzer no longer runs: the sample keeps its points, marked as cut off
    // (no completion time), and the log and a note say so.
    void CutOff(CGasAdsSample& sample);

    int32_t m_iMode;
    int32_t m_iReferenceKind;
    SLinks m_Links;
    // The running sample as the script log sees it; the monitor holds it weakly, so it goes
    // with the run.
    std::shared_ptr<IScrPortSample> m_pPortSample;
    void AttachPortSample();
    void DetachPortSample();
    const CAnalysisDataTypes::SStartAnalysis* m_pStart;
    uint16_t m_uiAdsorptionCount = 0;
    bool m_fRequestPending = false;
    bool m_fReloadGuard = false;
    bool m_fDoneSent = false;
    bool m_fRefused = false;
    bool m_fCutOffByAnalyzer = false;
    bool m_fStartLost = false;  // the start went with a link reset: the run ends on the next tick
    bool m_fStageSeen = false;  // the analyzer has reported a stage of this run
    bool m_fStartSent = false;  // the start record went out (Enter)
    // The link was reset before the analyzer was seen to take the start: its operation state is
    // asked for, and idle there ends the run as not started.
    bool m_fStartInDoubt = false;
    // Such a reset came while this run's start was in doubt: an end the analyzer reports
    // afterwards with nothing measured is the restarted controller's, not a refusal.
    bool m_fResetBeforeTaken = false;
    bool m_fNotStarted = false;
    uint16_t m_uiPreviousState = 0;
    unsigned m_uiReasks = 0;
    CTimeOneShot m_RequestTimer;
};

// Formats message `id` of the language table with the arguments in order.
CStr FormatMessageId(unsigned id, std::initializer_list<CStr> args);
