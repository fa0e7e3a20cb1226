/*
 * Connects the instrument windows to the instrument classes through registered callbacks, and
 * turns the audit trail into a report. RegisterInstrumentDialogs() must run first: until then the
 * configuration, the log-window and the start-up hooks installed here do not lead to these
 * windows. The log views live in one map, filled by the opener and emptied one by one through the
 * closer or all together at program end. The audit-trail command runs from the dialog through the
 * model builder to the delivery function that the log views also use.
 */
#include "desktop/instrument/dialogs/inst_dialogs.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <map>

#include "desktop/core/log.h"
#include "desktop/instrument/audit_trail.h"
#include "desktop/instrument/dialogs/inst_config_dlg.h"
#include "desktop/instrument/dialogs/inst_init_dlg.h"
#include "desktop/instrument/dialogs/inst_log_view.h"
#include "desktop/instrument/dialogs/report_log_dlg.h"
#include "desktop/instrument/dialogs/sched_start_view.h"
#include "desktop/instrument/inst_config_6573.h"
#include "desktop/instrument/inst_log.h"
#include "desktop/instrument/inst_system.h"
#include "desktop/instrument/startup_fe.h"
#include "desktop/report/report_model.h"
#include "desktop/report/table_builder.h"
#include "desktop/ui/button_fields.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/wnd.h"

namespace {

// One log window per instrument log, kept while it is open or hidden.
std::map<CInstLog*, std::unique_ptr<CInstLogView>>& LogViews() {
    // The keys are raw pointers, but each view holds a shared_ptr to its log, so a key cannot
    // dangle or be reused by a new log while its entry exists.
    static std::map<CInstLog*, std::unique_ptr<CInstLogView>> views;
    return views;
}

void OpenLogView(CInstrumentSystemBase& system) {
    std::shared_ptr<CInstLog> log = system.GetLog();
    if (!log) return;
    auto& views = LogViews();
    // A second request for the same log finds the first view and only shows and raises its window,
    // so the boxes and lines stay as they were.
    auto it = views.find(log.get());
    if (it == views.end()) {
        // The analyzer's view offers analysis, calibration and messages.
        CInstLogViewFactory factory(system.GetConfig());
        for (int c : {NInstLog::eAnalysis, NInstLog::eCalibration, NInstLog::eMessage})
            factory.SetCategoryOffered(c, true);
        it = views
                 .emplace(log.get(),
                          std::make_unique<CInstLogView>(log, factory.Config(), factory.Offered()))
                 .first;
    }
    if (QWidget* w = it->second->Window()) {
        w->show();
        w->raise();
    }
}

}  // namespace

void RegisterInstrumentDialogs() {
    RegisterInstConfigTemplate();
    RegisterReportLogTemplate();
    CInstConfigBase::SetConfigureHandler([](CInstConfigBase& config) {
        if (auto* analyzer = dynamic_cast<CInstConfig6573*>(&config))
            RunInstConfig6573Dialog(*analyzer, QApplication::activeWindow());
    });
    CInstrumentSystemBase::SetLogWindowOpener(OpenLogView);
    // Erasing the entry destroys the view, which takes its observer off the log and deletes the
    // window; a log without a view is simply not found.
    CInstrumentSystemBase::SetLogWindowCloser([](CInstLog& log) { LogViews().erase(&log); });
    RegisterSchedStartOrNotView();
    RegisterIpSetupTemplate();
    RegisterBoardIdTemplate();
    RegisterInstInitTemplate();
    // The start-up exchange's part of the configuration form: the address and the IP set-up.
    CInstInitStartup::SetConfigFormHook([](CInstInitStartup& startup, CMMBaseView* form) {
        const auto ids = startup.GetConfigFormControls();
        if (!form) return;
        const auto addButton = [&startup, form](unsigned id,
                                                const std::function<void(QWidget*)>& action) {
            auto* button = new CMMButtonField(id);
            // A field the form refuses is deleted here, so ownership passes to the form only when
            // AddField() succeeds.
            if (!form->AddField(button)) {
                delete button;
                return;
            }
            // The action is copied into the handler because the reference parameter ends with this
            // call. The form's window is asked for at the click, since the button is added before
            // that window is up.
            button->Subscribe(kEvClicked, &startup, [form, action](zEvent*) {
                action(form->GetWnd());
                return 0;
            });
        };
        if (ids.boardInventory)
            addButton(ids.boardInventory,
                      [&startup](QWidget* parent) { RunBoardIdDialog(startup, parent); });
        // An id of 0 means the button is not wanted. Without the IP set-up the hook ends here, so
        // the fill step below is not queued either.
        if (!ids.ipSetup) return;
        addButton(ids.ipSetup, [&startup](QWidget* parent) { RunIpSetupDialog(startup, parent); });
        // The address and the button's state once the form's window is up.
        const QString address = QString::fromStdString(startup.GetConfiguredAddress());
        CInstConfigBase* config = startup.GetConfig();
        const bool demo = config && config->IsDemo();
        const bool usable = config && !config->IsBusy() && !demo;
        // Everything is captured by value because this runs after the hook has returned. Address
        // and states are therefore those of the moment the form was built, not of the moment it
        // appears.
        auto fill = [ids, address, usable, demo](QWidget* w) {
            if (QWidget* a = FindControl(w, static_cast<int>(ids.address)))
                SetWindowText(a, address);
            if (QWidget* b = FindControl(w, static_cast<int>(ids.ipSetup))) b->setEnabled(usable);
            // The simulated analyzer has no boards to list.
            if (ids.boardInventory)
                if (QWidget* b = FindControl(w, static_cast<int>(ids.boardInventory)))
                    b->setEnabled(!demo);
        };
        // Only this dialog class offers AfterInit(); another kind of form gets the buttons but not
        // the fill step.
        if (auto* dlg = dynamic_cast<CInstConfig6573Dlg*>(form)) dlg->AfterInit(fill);
    });
}

void CloseInstrumentLogWindows() {
    LogViews().clear();
}

size_t OpenInstrumentLogWindowCount() {
    return LogViews().size();
}

std::unique_ptr<CReportModel> BuildAuditTrailReport(const std::string& logPath, int64_t start,
                                                    uint16_t destinationKind) {
    const size_t pageRows = destinationKind == CReportDest::kScreen ? 800 : 0;
    const std::vector<std::vector<SAuditRow>> pages = ReadAuditTrail(logPath, start, pageRows);
    auto model = std::make_unique<CReportModel>();
    const CStr title = CStr::CStrFromResource(kMsgAuditTrailTitle);
    model->SetTitle(title);
    // At least one section is built even when nothing was read, so an empty trail still gives a
    // page with header and column titles. On the screen the second section (p = 1) is titled with
    // " - 2"; other destinations keep the plain title.
    for (size_t p = 0; p < std::max<size_t>(pages.size(), 1); ++p) {
        const int page = static_cast<int>(p) + 1;
        CStr pageTitle = title;
        if (pageRows > 0)
            pageTitle = CStr::FromQString(title.ToQString() + QStringLiteral(" - %1").arg(page));
        CReportTypeData* section = model->AddReportType(pageTitle);
        if (CReportHeaderData* header = section->AddHeader()) {
            header->SetTitle(pageTitle);
            header->SetProgramText(CStr::FromQString(QApplication::applicationName()));
            header->AddInfoCell(0, CStr(LoadFormat(kMsgLogPage) % page));
        }
        CTabularTableBuilder table(section, 3, pageTitle, 75, 775, *model);
        table.AddColumn(0, CStr::CStrFromResource(kMsgLogColumnDate));
        table.AddColumn(1, CStr::CStrFromResource(kMsgLogColumnTime));
        table.AddColumn(2, CStr::CStrFromResource(kMsgLogColumnText));
        if (p < pages.size()) {
            for (const SAuditRow& row : pages[p]) {
                table.AddText(0, row.date);
                table.AddText(1, row.time);
                table.AddText(2, row.text);
            }
        }
    }
    return model;
}

void AuditTrailReport(const CReportDest& destination, const CDateTime& start) {
    auto model = BuildAuditTrailReport(CLogMessage::GetLogFileSpec().ToUtf8(), start.GetTime(),
                                       destination.kind);
    // With no delivery set, the finished model is dropped when this function returns.
    if (const auto& deliver = CInstLogView::GetReportDelivery())
        deliver(std::move(model), destination);
}

bool RunAuditTrailCommand(QWidget* parent, const std::string& programFolder) {
    CReportDest dest;
    dest.kind = CReportDest::kScreen;
    dest.copies = 1;
    dest.SetFilePath(CStr::FromUtf8(programFolder + "/audit-trail"));
    CReportLogDlg dlg(parent, kReportLogTemplate, dest, nullptr, kMsgAuditTrailTitle);
    if (!dlg.RunModal()) return false;
    // Reached only after the dialog was accepted; true then means the command ran, not that a
    // report was delivered.
    CDateTime start;
    start.SetTime(dlg.GetStartTime());
    AuditTrailReport(dest, start);
    return true;
}
