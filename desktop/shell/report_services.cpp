#include "desktop/shell/report_services.h"

#include <QDesktopServices>
#include <QDir>
#include <QTemporaryFile>
#include <QUrl>

#include "desktop/core/log.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_options.h"
#include "desktop/report/report_pdf.h"
#include "desktop/sample/sample.h"
#include "desktop/ui/ui_env.h"

CShellReportServices::CShellReportServices(CFileManager& manager) : m_reports(manager) {
    m_reports.show = &CShellReportServices::ShowAsPdf;
    m_reports.optionsOf = &CShellReportServices::SampleReportOptions;
    warn = [](const QString& text) { CLogMessage().ShowWarning(CStr::FromQString(text)); };
}

FileExporter CShellReportServices::MakeExporter(int) {
    return {};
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
    m_reports.ListFiles(title, files, destination.kind, destination.file);
}

void CShellReportServices::RunAuditTrail(const SReportDestination&) {}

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
