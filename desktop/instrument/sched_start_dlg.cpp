/*
 * Announces a due schedule and starts its tests unless the operator declines in time. The
 * constructor composes the text once, then Open shows the view and arms the one-shot timer. OK and
 * the timer's expiry both start the run, while Cancel has the system check its schedule again;
 * each path ends in Close, after which m_fClosed turns further events away.
 */
#include "desktop/instrument/sched_start_dlg.h"

#include "desktop/instrument/inst_system.h"
#include "desktop/instrument/sched_diag_data.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/file_subsystem.h"

namespace {

// Constructed on first use, so a maker can be registered while other files' statics are still
// being initialised.
CSchedStartOrNotDlg::ViewMaker& ViewMakerSlot() {
    static CSchedStartOrNotDlg::ViewMaker maker;
    return maker;
}

// A test's description as its folder's attribute cache knows it.
CStr Description(const CFileSpec& test) {
    CFileSubsystem* files = GetFileSubsystem();
    return files ? files->GetFileManager().GetCachedAttribute(test, 4) : CStr();
}

}  // namespace

void CSchedStartOrNotDlg::SetViewMaker(ViewMaker maker) {
    ViewMakerSlot() = std::move(maker);
}

CSchedStartOrNotDlg::CSchedStartOrNotDlg(ISchedDiagRunner* runner,
                                         CScrScheduleDiagnosticData* schedule,
                                         CInstrumentSystemBase* system, int entry)
    : m_pRunner(runner), m_pSchedule(schedule), m_pSystem(system), m_iEntry(entry) {
    m_Timer.SetHandler(this);
    std::u16string tests;
    if (m_pSchedule) {
        for (const CFileSpec& test : m_pSchedule->GetEntry(entry).files) {
            tests += test.GetFullPath().Text();
            tests += u" : ";
            tests += Description(test).Text();
            tests += u"\r\n";
        }
    }
    // Entry 2, for example, takes its name from resource 2802; a null schedule leaves the list of
    // tests empty.
    m_Text = CStr(LoadFormat(kMsgText) %
                  CStr::CStrFromResource(kMsgFreqName + static_cast<unsigned>(entry)) %
                  CStr(tests) % m_iDelayMinutes);
}

// Close may still save the schedule from here, so the schedule must outlive an open dialog.
CSchedStartOrNotDlg::~CSchedStartOrNotDlg() {
    Close();
}

void CSchedStartOrNotDlg::Open() {
    if (ViewMakerSlot()) m_pView = ViewMakerSlot()(*this);
    m_Timer.Start(CTimeInterval(static_cast<uint32_t>(m_iDelayMinutes) * 60000u));
}

void CSchedStartOrNotDlg::StartTests() {
    m_Timer.Stop();
    if (m_pRunner && m_pSchedule && m_pSystem)
        m_pRunner->StartScheduledRun(*m_pSystem, *m_pSchedule, m_iEntry);
}

void CSchedStartOrNotDlg::OnOK() {
    if (m_fClosed) return;
    // Hidden first because the runner shows a window of its own.
    if (m_pView) m_pView->Hide();
    StartTests();
    Close();
}

void CSchedStartOrNotDlg::OnCancel() {
    if (m_fClosed) return;
    m_Timer.Stop();
    // The schedule stays pending: the check does not announce it again within its window.
    if (m_pSystem) m_pSystem->CheckSchedule();
    Close();
}

void CSchedStartOrNotDlg::TimeExpired() {
    if (m_fClosed) return;
    StartTests();
    Close();
}

void CSchedStartOrNotDlg::Close() {
    if (m_fClosed) return;
    // Set before the view is destroyed, so an event it raises on the way out finds the dialog
    // closed.
    m_fClosed = true;
    m_Timer.Stop();
    m_pView.reset();
    // The once-only schedule has had its announcement.
    if (m_pSchedule && m_iEntry == CScrScheduleDiagnosticData::kOnce &&
        m_pSchedule->GetRunFlag(m_iEntry)) {
        m_pSchedule->ResetOnce();
        m_pSchedule->Save();
    }
}
