/*
 * Runs the menu commands that list chosen service-test files or open diagnostic reports, and
 * connects them to the instrument system. A command fills in a selection request,
 * SelectServiceFiles adds the folder and passes it to the registered selector, and the names that
 * come back go to a list report or to the registered opener. Selector and opener sit in
 * process-wide slots, so they have to be set before a command can have any effect.
 * RegisterScriptLibrary makes the connections.
 */
#include "desktop/scripts/service_commands.h"

#include "desktop/instrument/dialogs/file_list_report.h"
#include "desktop/instrument/inst_system.h"
#include "desktop/instrument/scr_log_monitor.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/report/report_dest.h"
#include "desktop/scripts/prob_diag_dlg.h"
#include "desktop/scripts/sched_diag_dlg.h"
#include "desktop/scripts/scr_anl_script.h"
#include "desktop/scripts/scr_library.h"

namespace {

// A static inside a function is built at its first use, so the slot is ready however early a
// selector is registered.
ServiceFileSelector& SelectorSlot() {
    static ServiceFileSelector selector;
    return selector;
}

ReportFileOpener& OpenerSlot() {
    static ReportFileOpener opener;
    return opener;
}

// Gives an empty folder when there is no file subsystem or it does not know the category.
CStr FolderOf(int32_t category) {
    CFileSubsystem* files = GetFileSubsystem();
    return files && files->HasDirectoryInfo(category)
               ? files->GetDirectoryInfo(category).GetBrowseLocation()
               : CStr();
}

}  // namespace

// The selection is taken by value, so filling in the folder leaves the caller's copy as it was.
// Any folder the caller had set is replaced.
std::vector<CStr> SelectServiceFiles(SServiceFileSelection selection) {
    if (!SelectorSlot()) return {};
    selection.folder = FolderOf(selection.category);
    return SelectorSlot()(selection);
}

void SetServiceFileSelector(ServiceFileSelector selector) {
    SelectorSlot() = std::move(selector);
}

void SetReportFileOpener(ReportFileOpener opener) {
    OpenerSlot() = std::move(opener);
}

void ListServiceTestFiles(uint32_t kind) {
    SServiceFileSelection s;
    s.title = kMsgListServiceFiles;
    s.pattern = CStr(GetScriptLibrary(kind).GetScriptFileMask());
    s.patternIsDefaultFilter = true;
    // A list is of files that are there; the file dialog takes several names at once only when
    // each must exist.
    s.mustExist = true;
    const std::vector<CStr> files = SelectServiceFiles(s);
    // Empty when nothing was chosen or no selector is registered; files.front() below needs at
    // least one name.
    if (files.empty()) return;
    const CStr title = CStr::CStrFromResource(kMsgListServiceFiles) + u" - " +
                       CFileSpec(files.front()).GetFolder();
    CReportDest dest;
    dest.kind = CReportDest::kScreen;
    dest.copies = 1;
    CFileListReport(title, files, dest);
}

void ReportServiceTestFiles(uint32_t kind, bool reportFiles) {
    if (!reportFiles) return;
    (void)kind;
    SServiceFileSelection s;
    s.title = kMsgOpenReportFiles;
    s.category = 4;
    s.pattern = CStr(u"*.REP");
    s.selectorKind = 1;
    s.mustExist = true;
    s.fileType = 26;
    for (const CStr& file : SelectServiceFiles(s))
        if (OpenerSlot()) OpenerSlot()(file);
}

void RegisterScriptLibrary() {
    CInstrumentSystemBase::SetServiceCommand(CInstrumentSystemBase::kCmdServiceList,
                                             [](CInstrumentSystemBase&, int kind) {
                                                 ListServiceTestFiles(static_cast<uint32_t>(kind));
                                             });
    CInstrumentSystemBase::SetServiceCommand(
        CInstrumentSystemBase::kCmdDiagnosticReports, [](CInstrumentSystemBase&, int kind) {
            ReportServiceTestFiles(static_cast<uint32_t>(kind), true);
        });
    CScrLogMonitor::SetStepCaptionProvider([](const CScrAnlScript* script, uint32_t step) {
        return script->GetStepCaption(static_cast<uint16_t>(step));
    });
    SetAnalyzerSignals(GetScriptLibrary(0));
    RegisterScheduleEditor();
    RegisterProblemDiagnosticDialog();
}
