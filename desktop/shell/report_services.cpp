#include "desktop/shell/report_services.h"

#include <vector>

#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/instrument/dialogs/file_list_report.h"
#include "desktop/instrument/dialogs/inst_dialogs.h"
#include "desktop/instrument/dialogs/inst_log_view.h"
#include "desktop/records/file_manager.h"
#include "desktop/report/export_options.h"
#include "desktop/report/report_dest.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_options.h"
#include "desktop/report/report_pdf.h"
#include "desktop/reportdialogs/report_dest_dialog.h"
#include "desktop/sample/sample.h"
// The service-test sample's headers name parameters after a word Qt defines as a macro.
#pragma push_macro("signals")
#undef signals
#include "desktop/scripts/report/scr_report_opt.h"
#include "desktop/scripts/sample/scr_options_report.h"
#include "desktop/scripts/sample/scr_sample.h"
#pragma pop_macro("signals")
#include "desktop/ui/ui_env.h"
#include "desktop/viewer/report_frame.h"
#include "platform/desktop/windows.h"

CShellReportServices::CShellReportServices(CFileManager& manager)
    : m_manager(manager), m_reports(manager) {
    m_reports.show = [this](std::unique_ptr<CReportModel> model) {
        ShowReportModel(frames, std::shared_ptr<CReportModel>(std::move(model)), CStr());
    };
    m_reports.print = [this](std::unique_ptr<CReportModel> model) {
        CReportDest printer;
        printer.kind = CReportDest::kPrinter;
        SendReportToDestination(frames, std::shared_ptr<CReportModel>(std::move(model)), printer,
                                CFileSpec());
    };
    m_reports.optionsOf = &CShellReportServices::SampleReportOptions;
    m_reports.refuseWithoutReports = true;
    // Batch and export PDFs are the viewer's pages, as the viewer prints them.
    UseViewerPagesForReportPdf();
    warn = [](const QString& text) { CLogMessage().ShowWarning(CStr::FromQString(text)); };
    CInstLogView::SetReportDelivery(
        [this](std::unique_ptr<CReportModel> model, const CReportDest& destination) {
            Deliver(std::move(model), destination);
        });
}

CShellReportServices::~CShellReportServices() {
    CInstLogView::SetReportDelivery(nullptr);
    SetReportPdfWriter(nullptr);
}

void CShellReportServices::Deliver(std::unique_ptr<CReportModel> model,
                                   const CReportDest& destination) {
    if (!model) return;
    // The screen is the report library's viewer (a report frame unless replaced).
    if (destination.kind == CReportDest::kScreen) {
        if (m_reports.show) m_reports.show(std::move(model));
        return;
    }
    // These reports belong to no document: a "*" in the destination's file name stays empty.
    SendReportToDestination(frames, std::shared_ptr<CReportModel>(std::move(model)), destination,
                            CFileSpec());
}

bool CShellReportServices::SendScriptOptionsReport(uint32_t kind, const CFileSpec& file,
                                                   const CReportDest& dest) {
    const std::shared_ptr<CScrSample> sample = MakeSharedScrSample(kind, &m_manager, file);
    auto model = std::make_shared<CReportModel>();
    if (!BuildScrOptionsReport(*sample, *model)) return false;
    SendReportToDestination(frames, std::move(model), dest, file);
    return true;
}

bool CShellReportServices::SendScriptReports(const CFileSpec& file, const CReportDest& dest) {
    auto model = std::make_shared<CReportModel>();
    if (!BuildScrSampleReports(&m_manager, file, *model)) return false;
    SendReportToDestination(frames, std::move(model), dest, file);
    return true;
}

FileExporter CShellReportServices::MakeExporter(int textId) {
    return [this, textId](const QStringList& files, const SReportDestination&) {
        std::vector<CFileSpec> specs;
        specs.reserve(static_cast<size_t>(files.size()));
        for (const QString& f : files) specs.emplace_back(CStr::FromQString(f));
        CReportDest dest;
        CExportOptions options(settings);
        if (!RunExportOptionsDialog(dest, options, ClassifyExportFiles(specs),
                                    static_cast<unsigned>(textId), QString(), exportDialogScript)) {
            return false;
        }
        const int kind = dest.kind == CReportDest::kFile      ? CReportBatchServices::kFile
                         : dest.kind == CReportDest::kPrinter ? CReportBatchServices::kPrinter
                                                              : CReportBatchServices::kScreen;
        const QString file = dest.GetFile().GetFullPath().ToQString();
        // Each page goes to the chosen destination in its chosen format (a text or spreadsheet
        // file, or the default "*.RPT" name, is not known by its extension alone); the
        // destination tells the user of its own write failures.
        bool told = false;
        m_reports.writeFile = [this, dest, &told](std::unique_ptr<CReportModel> model,
                                                  const QString& target) {
            CReportDest to = dest;
            to.SetFilePath(CStr::FromQString(target));
            const bool written = SendReportToDestination(
                frames, std::shared_ptr<CReportModel>(std::move(model)), to, CFileSpec());
            told = told || !written;
            return written;
        };
        QStringList skipped;
        const auto result = m_reports.ExportSamples(files, options, kind, file, &skipped);
        m_reports.writeFile = nullptr;
        if (warn) {
            for (const QString& f : skipped) warn(UiFormat(2203, {f}));
            if (!told && (result == CReportBatchServices::kWriteFailed ||
                          result == CReportBatchServices::kUnknownFormat)) {
                warn(UiFormat(2647, {file}));
            }
        }
        return true;
    };
}

bool CShellReportServices::OpenReportFile(const QString& path) {
    // A file that is not a report is the frame's to report, once: the viewer's own opener would
    // say so a second time.
    auto model = std::make_shared<CReportModel>();
    if (model->LoadFromPath(path.toStdString()) != EReportFileStatus::kOk ||
        model->GetSectionCount() == 0) {
        return false;
    }
    return ShowReportModel(frames, std::move(model), CStr::FromQString(path)) != nullptr;
}

void CShellReportServices::GenerateSampleReports(const QString& file,
                                                 const SReportDestination& destination, bool) {
    if (destination.chosen) {
        // The destination the user confirmed: the report goes there through the viewer, a "*"
        // in the file's name becoming the sample's own.
        const CReportDest to = *destination.chosen;
        const CFileSpec sample(CStr::FromQString(file));
        // The destination tells the user when its file cannot be written.
        m_reports.writeFile = [this, to, sample](std::unique_ptr<CReportModel> model,
                                                 const QString&) {
            return SendReportToDestination(frames, std::shared_ptr<CReportModel>(std::move(model)),
                                           to, sample);
        };
        const auto result =
            m_reports.GenerateSampleReports(file, CReportBatchServices::kFile, QString());
        m_reports.writeFile = nullptr;
        ReportSampleResult(result, file);
        return;
    }
    const auto result = m_reports.GenerateSampleReports(file, destination.kind, destination.file);
    ReportSampleResult(result, file);
    // Written by the batch itself, whose writers do not tell the user.
    if (warn && destination.kind == CReportBatchServices::kFile &&
        (result == CReportBatchServices::kWriteFailed ||
         result == CReportBatchServices::kUnknownFormat)) {
        warn(UiFormat(2647, {destination.file}));
    }
}

void CShellReportServices::ReportSampleResult(int result, const QString& file) {
    if (!warn) return;
    if (result == CReportBatchServices::kNotASample) warn(UiFormat(2203, {file}));
    // A sample that selects no report has nothing to show: said, instead of an empty window.
    if (result == CReportBatchServices::kNoReports) warn(UiFormat(2201, {file}));
}

void CShellReportServices::ListFiles(const QString& title, const QStringList& files,
                                     const SReportDestination& destination) {
    // The instrument side's file list (time stamps, descriptions, document states), delivered
    // like the analyzers' other reports.
    CReportDest dest;
    dest.kind = destination.kind == CReportBatchServices::kFile      ? CReportDest::kFile
                : destination.kind == CReportBatchServices::kPrinter ? CReportDest::kPrinter
                                                                     : CReportDest::kScreen;
    dest.copies = static_cast<uint16_t>(destination.copies);
    dest.SetFilePath(CStr::FromQString(destination.file));
    if (destination.chosen) dest = *destination.chosen;
    std::vector<CStr> paths;
    paths.reserve(static_cast<size_t>(files.size()));
    for (const QString& f : files) paths.push_back(CStr::FromQString(f));
    CFileListReport(CStr::FromQString(title), paths, dest, &m_manager);
}

void CShellReportServices::RunAuditTrail(const SReportDestination&) {
    // The dialog names its own destination (the screen, "audit-trail" in the program's folder).
    RunAuditTrailCommand(CMdiMainWindow::Instance(), GetProgramFolder().ToUtf8());
}

const CReportOptionsBase* CShellReportServices::SampleReportOptions(CGasAdsSample& sample) {
    return dynamic_cast<const CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
}
