// The wizards of the service-test functions: choose a service-test file (state 1), run its
// script (state 2), again or another. Service tests and degas service tests choose a file of the
// service folder, user diagnostics make a new file from a diagnostic template, and scheduled
// diagnostics take the due files one after another without the operator. Each wizard keeps its
// progress as a record of the instrument's settings file, so that an interrupted run is taken up
// again when the program starts anew.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/control/wizard.h"
#include "desktop/records/file_spec.h"
#include "desktop/report/report_dest.h"
#include "desktop/scripts/service/service_analysis_state.h"
#include "desktop/scripts/service/service_samples.h"
#include "linklib/tm1shot.h"

class CFileManager;
class CWizardHeader;

// What a wizard reaches: the file hub, the instrument's links, the file of its saved record and
// the program's closer of a file's editor window.
struct SServiceContext {
    CFileManager* hub = nullptr;
    SServiceLinks links;
    std::string stateFile;  // the instrument's settings file
    // Closes the editor window open on the file (it may ask to save first); false when the user
    // keeps it open. None: no editor is open anywhere.
    std::function<bool(const CFileSpec&)> closeSampleEditor;
};

// The report-destination dialog (the program's editor registers it): true for OK.
using ReportDestEditor = std::function<bool(CReportDest& dest)>;
void SetServiceReportDestEditor(ReportDestEditor editor);
// Runs the registered editor on the destination; false (unchanged) without one or on Cancel.
bool EditServiceReportDest(CReportDest& dest);

class CServiceTestWizard : public CWizzardHandler, public CTimeOneShotEvH {
public:
    static constexpr uint8_t kVersion = 3;
    static constexpr unsigned kTextBack = 2191, kTextStart = 2030, kTextCancel = 2028,
                              kTextFinish = 2027;

    CServiceTestWizard(int32_t mode, SServiceContext context, bool start);
    ~CServiceTestWizard() override;

    // Makes the samples data anew, loads the saved record and saves it back.
    void Start();

    void Enter() override;
    void Leave() override;
    bool Resume() override;
    void SaveState() override;
    void OnButton1() override;
    void OnButton3() override;
    void OnKey(int32_t key) override;
    std::unique_ptr<CWizzardState> CreateState(int16_t id) override;
    CWizzardContent* CreateView() override;
    virtual void SetupButtons(int16_t id);
    virtual void SetHeader(CWizardHeader* header);
    virtual uint16_t GetSubsetId() const;

    bool IsRunning() const { return m_iStateId != 0 && m_iStateId != -1; }
    bool IsInAnalysis() const { return m_iStateId == 2; }
    int32_t GetMode() const { return m_iMode; }
    uint32_t GetKind() const;
    CWizardHeader* GetHeader() const { return m_pHeader; }
    const std::shared_ptr<CServiceTestSamplesData>& GetSamplesData() const { return m_pSamples; }
    void SetSamplesChosen(bool chosen);
    bool EditReportDestination();
    CReportDest& ReportDest() { return m_Dest; }
    const SServiceContext& Context() const { return m_Ctx; }
    CServiceTestAnalysisState* RunState() const;
    uint16_t GetSequence() const { return m_uiSequence; }
    void SetSequence(uint16_t n) { m_uiSequence = n; }
    // The run state ends a scheduled run: the wizard is entered again once the run state's own
    // handler has returned (the next tick).
    void ReEnterLater();
    void TimeExpired() override;

    // The saved record.
    void SetDefaults();
    std::vector<uint8_t> WriteRecord() const;
    bool ReadRecord(const std::vector<uint8_t>& bytes);
    bool IsSuspended() const { return m_uiSuspended != 0; }

protected:
    // The engine's own entry, leave and view, for the derived wizards that replace this one's.
    void ManagerEnter() { CWizzardStateMgr::Enter(); }
    void HandlerLeave() { CWizzardHandler::Leave(); }
    CWizzardContent* StateView() { return CWizzardHandler::CreateView(); }
    void SetBusy(bool busy);
    void SetButtons(std::initializer_list<int> shown, std::initializer_list<int> hidden);

    int32_t m_iMode;
    SServiceContext m_Ctx;
    CReportDest m_Dest;
    uint16_t m_uiSuspended = 1;
    std::shared_ptr<CServiceTestSamplesData> m_pSamples;
    uint16_t m_uiReserved = 0;
    CWizardHeader* m_pHeader = nullptr;
    uint16_t m_uiSequence = 0;
    bool m_fBusy = false;
    bool m_fRunOnce = false;
    // Keys that arrive while a key is being handled wait for it to finish: a state that decides
    // in its own entry must not be deleted under itself.
    int m_iKeyDepth = 0;
    std::deque<int32_t> m_PendingKeys;
    CTimeOneShot m_ReEnter;
};

class CServiceTestDegasWizard : public CServiceTestWizard {
public:
    explicit CServiceTestDegasWizard(SServiceContext context)
        : CServiceTestWizard(kServiceDegas, std::move(context), true) {}
};

class CUserDiagWizard : public CServiceTestWizard {
public:
    explicit CUserDiagWizard(SServiceContext context);
};

class CSchedDiagWizard : public CServiceTestWizard {
public:
    explicit CSchedDiagWizard(SServiceContext context);

    void Enter() override;
    void Leave() override;
    void SaveState() override {}
    void OnButton2() override { OnCancel(); }
    void OnButton3() override { OnCancel(); }
    std::unique_ptr<CWizzardState> CreateState(int16_t id) override;
    CWizzardContent* CreateView() override;
    void SetupButtons(int16_t id) override;
    void SetHeader(CWizardHeader* header) override;
    void OnCancel();

    void SetDueList(std::vector<CFileSpec> files) { m_DueList = std::move(files); }
    std::vector<CFileSpec>& DueList() { return m_DueList; }
    void SetPromptEnabled(bool on) { m_uiPromptEnabled = on ? 1 : 0; }
    void SetPromptMinutes(uint16_t minutes) { m_uiPromptMinutes = minutes; }
    bool IsPromptEnabled() const { return m_uiPromptEnabled != 0; }
    uint16_t GetPromptMinutes() const { return m_uiPromptMinutes; }

private:
    std::vector<CFileSpec> m_DueList;
    uint16_t m_uiPromptMinutes = 0;
    uint16_t m_uiPromptEnabled = 0;
};

// The wizard of a mode: 1 degas service test, 2 user diagnostics, 3 scheduled diagnostics, any
// other value a service test of that mode.
std::unique_ptr<CServiceTestWizard> MakeServiceTestWizard(int32_t mode, SServiceContext context);
