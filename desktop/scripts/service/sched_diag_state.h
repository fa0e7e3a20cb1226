// State 1 of the scheduled-diagnostics wizard: takes the next due service-test file into the
// run's port and decides whether it runs. A file whose yes/no setting is set is skipped, or, when
// the schedule asks for it, offered to the operator for a limited time; an unanswered offer skips
// the file.
#pragma once

#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/control/wizard.h"
#include "desktop/records/file_spec.h"
#include "linklib/tm1shot.h"

class CInstConfigBase;
class CSchedDiagState;
class CSchedDiagWizard;
class CServiceTestSamplesData;

// The skip-or-run offer (template 1250: the message in control 1007, the program's name as
// title). OK runs the file, Cancel skips it.
class CSchedSkipOrRunDlg : public QDialog {
public:
    static constexpr int kText = 1007;
    CSchedSkipOrRunDlg(CSchedDiagState* state, const CStr& message);
    ~CSchedSkipOrRunDlg() override;
    QString Text() const;

private:
    CSchedDiagState* m_pState;
    QString m_Text;
};

class CSchedDiagState : public CWizzardState, public CTimeOneShotEvH {
public:
    static constexpr unsigned kMsgOffer = 2811;

    CSchedDiagState(CSchedDiagWizard* wizard, std::shared_ptr<CInstConfigBase> config,
                    std::shared_ptr<CServiceTestSamplesData> samples,
                    std::vector<CFileSpec>& dueList, bool promptEnabled, int32_t promptMinutes);
    ~CSchedDiagState() override;

    void Enter() override;
    void OnButton2() override;
    int32_t GetStateKind() const { return 0; }
    // Opens the first due file into port 0 and takes it off the list.
    void TakeNextFile();
    void TimeExpired() override;
    void StopTimer() { m_Timer.Stop(); }
    bool IsTimerRunning() const { return m_Timer.IsRunning(); }
    CSchedSkipOrRunDlg* GetPrompt() const { return m_pPrompt.data(); }

    // How the offer is shown: modally by default; tests answer it themselves. Answers
    // QDialog::Accepted to run the file.
    using PromptRunner = std::function<int(CSchedSkipOrRunDlg& prompt)>;
    static void SetPromptRunner(PromptRunner runner);

private:
    CSchedDiagWizard* m_pOwner;
    std::shared_ptr<CInstConfigBase> m_pConfig;
    std::shared_ptr<CServiceTestSamplesData> m_pSamples;
    std::vector<CFileSpec>& m_rDue;
    bool m_fPrompt;
    int32_t m_iMinutes;
    CTimeOneShot m_Timer;
    QPointer<CSchedSkipOrRunDlg> m_pPrompt;
};
