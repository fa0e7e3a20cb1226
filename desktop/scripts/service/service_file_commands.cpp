/*
 * Runs three menu commands on service-test files. The two report commands share one path: select
 * existing files, settle one destination for the batch, then send the files one by one in the
 * order selected. Options reports go through a registered sender, document reports straight to
 * OpenServiceReport. RegisterServiceTests connects the commands to these functions and has to run
 * before the menu can reach them.
 */
#include "desktop/scripts/service/service_file_commands.h"

#include "desktop/instrument/inst_system.h"
#include "desktop/scripts/scr_library.h"
#include "desktop/scripts/service/scr_sample_document.h"
#include "desktop/scripts/service/service_analysis_state.h"
#include "desktop/scripts/service/service_wizard.h"
#include "desktop/scripts/service_commands.h"

#pragma push_macro("signals")
#undef signals
#include "desktop/scripts/sample/scr_sample.h"
#pragma pop_macro("signals")

namespace {

// The static is built on the first call, so a sender can be registered even during static
// initialisation.
ServiceOptionsReportSender& OptionsSenderSlot() {
    static ServiceOptionsReportSender sender;
    return sender;
}

std::vector<CStr> SelectServiceTestFiles(uint32_t kind, unsigned title, bool defaultFilter) {
    SServiceFileSelection s;
    s.title = title;
    s.pattern = CStr(GetScriptLibrary(kind).GetScriptFileMask());
    s.patternIsDefaultFilter = defaultFilter;
    // Reports are of files that are there; the file dialog takes several names at once only
    // when each must exist.
    s.mustExist = true;
    return SelectServiceFiles(s);
}

}  // namespace

void SetServiceOptionsReportSender(ServiceOptionsReportSender sender) {
    OptionsSenderSlot() = std::move(sender);
}

CReportDest PrepareServiceReportDest(const std::vector<CStr>& files) {
    CReportDest dest;
    dest.kind = CReportDest::kScreen;
    dest.copies = 1;
    // One file returns here with one screen copy and no dialog. An empty list must leave here too,
    // because files.front() below needs an element.
    if (files.size() < 2) return dest;
    dest.SetFile(CFileSpec(CStr(CFileSpec(files.front()).GetFolder().Text() + u"*.*")));
    // The batch goes to the destination as the dialog leaves it, confirmed or not.
    EditServiceReportDest(dest);
    return dest;
}

void ReportServiceTestOptions(uint32_t kind) {
    const std::vector<CStr> files = SelectServiceTestFiles(kind, kMsgServiceOptionsReports, true);
    // Leaving on an empty selection keeps the destination step from running with nothing to send.
    if (files.empty()) return;
    const CReportDest dest = PrepareServiceReportDest(files);
    for (const CStr& file : files)
        if (OptionsSenderSlot()) OptionsSenderSlot()(kind, CFileSpec(file), dest);
}

void ReportServiceTestDocuments(uint32_t kind) {
    // Here the script file mask is passed without being marked as the default filter, unlike in
    // the options reports.
    const std::vector<CStr> files = SelectServiceTestFiles(kind, kMsgReportServiceFiles, false);
    if (files.empty()) return;
    const CReportDest dest = PrepareServiceReportDest(files);
    for (const CStr& file : files) OpenServiceReport(CFileSpec(file), dest);
}

void RegisterServiceTests() {
    RegisterScrSampleDocuments();
    // The handlers are set on the class, not on an instance, and take the kind when the command
    // runs, so nothing about an instrument is captured here.
    CInstrumentSystemBase::SetServiceCommand(
        CInstrumentSystemBase::kCmdServiceEdit,
        [](CInstrumentSystemBase&, int kind) { OpenScriptSamples(static_cast<uint32_t>(kind)); });
    CInstrumentSystemBase::SetServiceCommand(
        CInstrumentSystemBase::kCmdServiceReport, [](CInstrumentSystemBase&, int kind) {
            ReportServiceTestDocuments(static_cast<uint32_t>(kind));
        });
    CInstrumentSystemBase::SetServiceCommand(
        CInstrumentSystemBase::kCmdServiceExport, [](CInstrumentSystemBase&, int kind) {
            ReportServiceTestOptions(static_cast<uint32_t>(kind));
        });
}
