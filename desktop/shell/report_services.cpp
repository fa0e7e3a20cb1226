#include "desktop/shell/report_services.h"

#include <QDesktopServices>
#include <QDir>
#include <QTemporaryFile>
#include <QUrl>
#include <vector>

#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/instrument/dialogs/file_list_report.h"
#include "desktop/instrument/dialogs/inst_dialogs.h"
#include "desktop/instrument/dialogs/inst_log_view.h"
#include "desktop/report/export_options.h"
#include "desktop/report/report_dest.h"
#include "desktop/report/report_dest_dialog.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_options.h"
#include "desktop/report/report_pdf.h"
#include "desktop/sample/sample.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/windows.h"

CShellReportServices::CShellReportServices(CFileManager& manager)
    : m_manager(manager), m_reports(manager) {
    m_reports.show = &CShellReportServices::ShowAsPdf;
    m_reports.optionsOf = &CShellReportServices::SampleReportOptions;
    warn = [](const QString& text) { CLogMessage().ShowWarning(CStr::FromQString(text)); };
    CInstLogView::SetReportDelivery(
        [this](std::unique_ptr<CReportModel> model, const CReportDest& destination) {
            Deliver(std::move(model), destination);
        });
}

CShellReportServices::~CShellReportServices() {
    CInstLogView::SetReportDelivery(nullptr);
}

void CShellReportServices::Deliver(std::unique_ptr<CReportModel> model,
                                   const CReportDest& destination) {
    if (!model) return;
    const QString file = destination.GetFile().GetFullPath().ToQString();
    const int kind = destination.kind == CReportDest::kFile      ? CReportBatchServices::kFile
                     : destination.kind == CReportDest::kPrinter ? CReportBatchServices::kPrinter
                                                                 : CReportBatchServices::kScreen;
    const auto result = m_reports.Deliver(std::move(model), kind, file);
    if (result == CReportBatchServices::kWriteFailed ||
        result == CReportBatchServices::kUnknownFormat) {
        if (warn) warn(UiFormat(2647, {file}));
    }
}

FileExporter CShellReportServices::MakeExporter(int textId) {
    return [this, textId](const QStringList& files, const SReportDestination&) {
        std::vector<CFileSpec> specs;
        specs.reserve(static_cast<size_t>(files.size()));
        for (const QString& f : files) specs.emplace_back(CStr::FromQString(f));
        CReportDest dest;
        CExportOptions options(settings);
        if (!RunExportOptionsDialog(dest, options, ClassifyExportFiles(specs),
                                    static_cast<unsigned>(textId), UiText(kMsgExportTitle),
                                    exportDialogScript)) {
            return false;
        }
        const int kind = dest.kind == CReportDest::kFile      ? CReportBatchServices::kFile
                         : dest.kind == CReportDest::kPrinter ? CReportBatchServices::kPrinter
                                                              : CReportBatchServices::kScreen;
        const QString file = dest.GetFile().GetFullPath().ToQString();
        QStringList skipped;
        const auto result = m_reports.ExportSamples(files, options, kind, file, &skipped);
        if (warn) {
            for (const QString& f : skipped) warn(UiFormat(2203, {f}));
            if (result == CReportBatchServices::kWriteFailed ||
                result == CReportBatchServices::kUnknownFormat) {
                warn(UiFormat(2647, {file}));
            }
        }
        return true;
    };
}

bool CShellReportServices::OpenReportFile(const QString& path) {
    return m_reports.OpenReportFile(path) == CReportBatchServices::kDone;
}

void CShellReportServices::GenerateSampleReports(const QString& file,
                                                 const SReportDestination& destination, bool) {
    const auto result = m_reports.GenerateSampleReports(file, destination.kind, destination.file);
    if (result == CReportBatchServices::kNotASample && warn) {
        warn(UiFormat(2203, {file}));
    }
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

void CShellReportServices::ShowAsPdf(std::unique_ptr<CReportModel> model) {
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/report-XXXXXX.pdf"));
    // The file stays for the desktop's viewer to read.
    file.setAutoRemove(false);
    if (!file.open()) return;
    const QString path = file.fileName();
    file.close();
    if (WriteReportPdf(*model, path)) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
}
