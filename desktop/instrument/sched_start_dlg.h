// The announcement of a due schedule of service tests: it names the schedule and its tests and
// starts them after a minute unless the user declines. The window itself lives in the windows'
// library, which registers a maker; without one (no screen) the announcement still runs its
// minute and starts the tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "desktop/core/str.h"
#include "linklib/tm1shot.h"

class CInstrumentSystemBase;
class CScrScheduleDiagnosticData;
class CSchedStartOrNotDlg;

// What starts a schedule's tests: the scheduled-diagnostics controller and its wizard of the
// service-test library. It makes the result files from the schedule's tests, hands them to the
// wizard and shows the controller's window.
class ISchedDiagRunner {
public:
    virtual ~ISchedDiagRunner() = default;
    virtual void StartScheduledRun(CInstrumentSystemBase& system,
                                   CScrScheduleDiagnosticData& schedule, int entry) = 0;
};

// The window of the announcement: shows the text (field 1007, the program's name as title) and
// reports OK and Cancel to the dialog; destroying it closes the window.
class ISchedStartOrNotView {
public:
    virtual ~ISchedStartOrNotView() = default;
    virtual void Hide() = 0;
};

class CSchedStartOrNotDlg : public CTimeOneShotEvH {
public:
    static constexpr unsigned kMsgText = 2810;
    static constexpr unsigned kMsgFreqName = 2800;
    static constexpr int kTemplate = 1250;
    static constexpr int kTextControl = 1007;

    CSchedStartOrNotDlg(ISchedDiagRunner* runner, CScrScheduleDiagnosticData* schedule,
                        CInstrumentSystemBase* system, int entry);
    ~CSchedStartOrNotDlg() override;
    CSchedStartOrNotDlg(const CSchedStartOrNotDlg&) = delete;
    CSchedStartOrNotDlg& operator=(const CSchedStartOrNotDlg&) = delete;

    // Shows the window (when a maker is registered) and starts the minute.
    void Open();
    const CStr& GetText() const { return m_Text; }
    int GetEntry() const { return m_iEntry; }
    bool IsClosed() const { return m_fClosed; }

    void OnOK();
    void OnCancel();
    void TimeExpired() override;
    // Stops the minute, closes the window and, for the once-only schedule still pending, clears
    // it and saves the schedule. Runs once.
    void Close();

    using ViewMaker = std::function<std::unique_ptr<ISchedStartOrNotView>(CSchedStartOrNotDlg&)>;
    static void SetViewMaker(ViewMaker maker);

private:
    void StartTests();

    CStr m_Text;
    ISchedDiagRunner* m_pRunner;
    CScrScheduleDiagnosticData* m_pSchedule;
    CInstrumentSystemBase* m_pSystem;
    int m_iEntry;
    CTimeOneShot m_Timer;
    int32_t m_iDelayMinutes = 1;
    bool m_fClosed = false;
    std::unique_ptr<ISchedStartOrNotView> m_pView;
};
