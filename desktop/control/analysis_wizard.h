// The start-analysis wizard: choose the sample (state 1), run the analysis (state 2, the run
// state) and review it (state 3; not in quick start). Before the run it checks the sample and
// fills the 8,128-byte start record. It keeps a small record in the instrument's settings file
// after every change of state, so that a running analysis is picked up again when the program
// starts anew.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "desktop/control/analysis_samples.h"
#include "desktop/control/analysis_state.h"
#include "desktop/control/run_reports.h"
#include "desktop/control/wizard.h"
#include "desktop/records/file_spec.h"
#include "desktop/report/report_dest.h"
#include "desktop/sample/sample_id_control.h"

class CGasAdsAnalysisCond;
class CGasAdsSample;
class CFileManager;
class CInstConfigBase;

// The four window modes of the analysis controllers.
enum EAnalysisMode : int32_t {
    kModeNormal = 0,
    kModeQuickStart = 1,
    kModeBlank = 2,
    kModeReference = 3,
};

struct SAnalysisModeInfo {
    const char* windowName;
    unsigned caption;
    int32_t command;
    unsigned selectCaption;
    uint16_t subsetId;
};
const SAnalysisModeInfo& AnalysisModeInfo(int32_t mode);

// Reads the analysis conditions stored in a sample file; false when the sample holds none that
// can be read.
bool ReadSampleConditions(const CGasAdsSample& sample, CGasAdsAnalysisCond& cond);
// Puts conditions into the sample's conditions part (the record itself or its stored bytes);
// false when the sample has no such part.
bool WriteSampleConditions(CGasAdsSample& sample, const CGasAdsAnalysisCond& cond);

// What the start check and the record take besides the sample.
struct SStartInputs {
    double poMmHg = 760.0;  // the wizard's Po
    double bathTemperatureK = 77.35;
    const SAnalyzerProfile* analyzer = nullptr;
    // The ports hold different gases: the sample keeps its own Po, the page's is not its.
    bool keepSamplePo = false;
    // Asks a Yes/No question by message id; no answerer means No.
    std::function<bool(unsigned)> askYesNo;
    // Asks a Yes/No question whose text names the sample's own values (counts, volumes); when
    // absent the question goes to `askYesNo` by its id.
    std::function<bool(unsigned, const CStr&)> askYesNoText;
};

// Asks the question through whichever answerer the inputs carry; no answerer means No.
bool AskStartQuestion(const SStartInputs& in, unsigned id, const CStr& text);

namespace NStartCheck {
constexpr unsigned kNoSample = 2632;
constexpr unsigned kHeading = 2633;
constexpr unsigned kEmptyTable = 2637;
constexpr unsigned kNoPoTube = 30037;
constexpr unsigned kPoForAdsorptive = 30353;
constexpr unsigned kNoTallElevator = 30034;
constexpr unsigned kReplacesIsotherm = 30122;
constexpr unsigned kTooManyTargets = 30115;
constexpr unsigned kDescriptionTooLong = 30116;
constexpr unsigned kNoConditions = 30117;
constexpr unsigned kNoPoAtTemperature = 30371;
constexpr unsigned kAbsoluteNeedsKnownPo = 30372;
constexpr unsigned kQuasiUsesEntered = 30373;
constexpr unsigned kPsatGasNotAdsorptive = 30374;
constexpr unsigned kPoOutsidePsatTable = 30391;
constexpr unsigned kQuasiAsk = 30392;
constexpr unsigned kTubeDefaultAsk = 30393;
constexpr unsigned kTubeDefaultUsed = 30394;
constexpr unsigned kDesorptionLeftOut = 30395;
constexpr unsigned kNoSampleMass = 30420;
constexpr size_t kDescriptionWidth = 64;
}  // namespace NStartCheck

// The errors that keep a sample from being analysed (empty when it may start). Changes nothing.
CStr CheckStartSample(CGasAdsSample* sample, const SStartInputs& in);
// Asks what the start of the sample needs the analyst to agree to (desorption points on an
// analyzer without the tall elevator, a quasi-equilibrium free space without reference data, a
// free space calculated from a tube record that still holds its default); false when the analyst
// said No. Changes nothing.
bool AskStartQuestions(const CGasAdsSample& sample, const SStartInputs& in);
// Fills the record from the sample: the wizard's Po and bath temperature become the sample's and
// the sample is saved, prepared for the run. It asks nothing: the questions come before. False
// leaves the analysis unstarted: no sample, unreadable conditions, a sample that cannot be saved.
bool FillStartRecord(CGasAdsSample& sample, const SStartInputs& in,
                     CAnalysisDataTypes::SStartAnalysis& record);

// The check of an analyzer's calibration state that the start of every analysis on it runs: the
// analyzer's calibrations register theirs for its configuration while they exist (an empty check
// removes it). Running it for a configuration without one does nothing.
void SetCalibrationCheck(const CInstConfigBase* config, std::function<void()> check);
void RunCalibrationCheck(const CInstConfigBase* config);

class CAnalysisWizardNormal : public CWizzardHandler {
public:
    static constexpr uint8_t kVersion = 3;
    static constexpr uint8_t kMarker = 1;
    // The default sample's set-up could not be read for a quick-start sample.
    static constexpr unsigned kMsgNoDefaultSetUp = 30118;
    // The account flag (option 8) asks the signed-in user to confirm the account before a start.
    static constexpr int kOptionAccountFlag = 8;
    // The account flag is set and there is no login prompt to confirm the user with.
    static constexpr unsigned kMsgNoLoginPrompt = 30121;
    // The running analysis's button 2, which asks whether to cancel the analysis: named for
    // what it does (the other wizards' closing text would read "Finish" over a cancel).
    static constexpr unsigned kTextCancelRun = 30123;

    struct SContext {
        CFileManager* hub = nullptr;
        std::string settingsFile;  // the instrument's settings file (the saved record)
        CAnlysisState::SLinks links;
        // Runs first at the end of a run (the results upload); the reports follow, as the two
        // report destinations say, through `reports`.
        CGasAnalysisState::PublishHook publish;
        SRunReports reports;
        std::function<bool(unsigned)> askYesNo;
        // Asks a question whose text names the sample's values; none: `askYesNo` by its id.
        std::function<bool(unsigned, const CStr&)> askYesNoText;
        // Shows the start check's errors (a modeless error dialog in the program).
        std::function<void(const CStr&)> showError;
        // Asks the editor window open on a sample file to close; false when it (its user)
        // refuses. None: no sample is open in an editor.
        std::function<bool(const CFileSpec&)> closeSampleEditor;
        // With the account flag set: the login prompt in which the signed-in user confirms the
        // account (user name and domain of the current login, over the wizard's window). True
        // with the user's display name in `analyst`; false when it failed or was cancelled.
        // None: no start while the flag is set.
        std::function<bool(CStr& analyst)> confirmLogin;
        // The instrument's configuration: held busy while the wizard is active.
        CInstConfigBase* config = nullptr;
        // The check of the analyzer's calibration state, run at the start of every analysis
        // (it reports what it finds; it does not hold the start back). None: the check the
        // analyzer's calibrations registered for `config`.
        std::function<void()> checkCalibration;
        // The folder of new sample files for the quick start (empty: the file subsystem's
        // sample folder) and of the blank samples (empty: "data/blank" beside the program).
        std::string sampleFolder;
        std::string blankFolder;
        // The folder of the reference samples and their templates (empty: "data/pcp" beside
        // the program).
        std::string referenceFolder;
    };

    CAnalysisWizardNormal(int32_t mode, SContext context);
    ~CAnalysisWizardNormal() override;

    // Wizard.
    void Enter() override;
    void Leave() override;
    bool Resume() override;
    void SaveState() override;
    void OnButton1() override;
    void OnButton3() override;
    void OnKey(int32_t key) override;
    std::unique_ptr<CWizzardState> CreateState(int16_t id) override;
    CWizzardContent* CreateView() override;

    bool IsActive() const { return m_iStateId != 0 && m_iStateId != -1; }
    bool IsRunning() const { return m_iStateId == 2; }
    int32_t GetMode() const { return m_iMode; }
    const SContext& Context() const { return m_Ctx; }
    uint16_t GetSubsetId() const { return AnalysisModeInfo(m_iMode).subsetId; }

    CGasAnalysisSamplesData& Samples() { return *m_pSamples; }
    std::shared_ptr<CGasAnalysisSamplesData> SharedSamples() { return m_pSamples; }
    const CAnalysisDataTypes::SStartAnalysis& StartRecord() const { return m_StartRecord; }
    CAnlysisState* RunState() const;

    // Where the finished analysis's reports go (the page's destination button edits both).
    CReportDest m_ReportDest1;
    CReportDest m_ReportDest2;
    double m_dPoPressure = 760.0;
    double m_dBathTemperature = 77.35;
    int32_t m_iReferenceKind = 2;
    uint16_t m_uiBackupCounter = 0;
    uint8_t m_abBackupTail[4] = {};
    uint16_t m_auReferenceCounters[5] = {};
    CStr m_ReferenceSerial;
    double m_dReferenceVolume = 50.0;

    // Called when Start on the sample page did not start the run (an editor kept open, a
    // refused check, a question answered No, a login cancelled): the page, which let go of its
    // samples for the run, takes them back. Never while the check is still under way.
    std::function<void()> m_StartRefused;
    // Called at Start once the analyst has answered every question, before the sample is
    // prepared and written: the page puts what it holds into the samples; false stops the start.
    std::function<bool()> m_CommitPage;

    // The saved record.
    std::vector<uint8_t> WriteRecord() const;
    bool SaveFailed() const { return m_fSaveFailed; }
    // Before the start: the questions and the check, none of which changes the sample; true
    // when the analyst agreed to everything and the sample may start.
    bool AskBeforeStart();
    // Fills the record and writes the sample, prepared for the run; true when the run may start.
    bool PrepareStart();
    // Applies the button table for a state.
    void SetupButtons(int16_t id);
    // Blank-sample file name for the next blank (advances the counter past existing files).
    CFileSpec NextBlankSpec(const std::string& folder);
    // The sample of a quick start (mode 1) and of a blank analysis (mode 2), made in their
    // folders; none (with a warning) when the folder is missing or cannot be written.
    std::shared_ptr<CGasAdsSample> CreateQuickStartSample();
    std::shared_ptr<CGasAdsSample> CreateBlankSample();

    // Whether the analyzer's settings file records a run of the window of `mode` that this
    // program started and has not ended (the program quit while it ran): its window picks it up
    // when the analyzer is started.
    static bool RecordsARun(const std::string& settingsFile, int32_t mode);

private:
    void SetDefaults();
    bool ReadSaved();
    // The record's values up to its state, read into the given places.
    struct SRecordValues {
        CGasAnalysisSamplesData& samples;
        CReportDest& dest1;
        CReportDest& dest2;
        double& po;
        double& bath;
        int32_t& referenceKind;
        uint16_t& backupCounter;
        uint8_t (&backupTail)[4];
        uint16_t (&referenceCounters)[5];
        CStr& referenceSerial;
        double& referenceVolume;
    };
    static bool ReadRecordValues(CInStream& in, const SRecordValues& v, int16_t& stateId);
    bool ReadRecord(CInStream& in, int16_t& stateId);
    std::unique_ptr<CAnlysisState> MakeRunState();
    void SetBusy(bool busy);
    SStartInputs StartInputs() const;
    // The program's restart registration is held while the analysis runs (state 2), and only
    // then: closing the program asks about a running analysis, never about a finished one or
    // one whose samples are still being chosen.
    void HoldRestartWhileRunning();
    // With the account flag set, the signed-in user confirms the account and becomes the
    // samples' analyst; false keeps the page.
    bool ConfirmAnalyst();
    // False, with the analyst told why, while the analyzer runs another operation.
    bool AnalyzerIsIdle();

    int32_t m_iMode;
    SContext m_Ctx;
    std::shared_ptr<CGasAnalysisSamplesData> m_pSamples;
    CAnalysisDataTypes::SStartAnalysis m_StartRecord;
    bool m_fSavingSuppressed = true;
    bool m_fSaveFailed = false;
    bool m_fSaveErrorShown = false;
    bool m_fBusy = false;
    bool m_fRestartHeld = false;
    // Restart holds of runs whose windows went while the program goes on (a lost connection),
    // by the key of their saved record.
    static std::set<std::string>& HeldByGoneWindows();
    std::string HoldKey() const;
    NewSampleIDControl m_QuickIds;
};
