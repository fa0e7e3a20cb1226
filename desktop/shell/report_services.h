// The main frame's batch commands over the report library: report files, the selected reports of
// sample files and the list-files report, with the shell's messages for what went wrong.
#pragma once

#include <functional>
#include <memory>

#include "desktop/report/report_batch.h"
#include "desktop/shell/batch_commands.h"

class CGasAdsSample;
class CReportDest;

class CShellReportServices : public CBatchReportServices {
public:
    // Also the delivery of the reports the analyzers' dialogs make (the audit trail, the log
    // reports), for the life of the object.
    explicit CShellReportServices(CFileManager& manager);
    ~CShellReportServices() override;
    CShellReportServices(const CShellReportServices&) = delete;
    CShellReportServices& operator=(const CShellReportServices&) = delete;

    // No exporter of sample files exists yet: the export command leaves them alone.
    FileExporter MakeExporter(int textId) override;
    bool OpenReportFile(const QString& path) override;
    void GenerateSampleReports(const QString& file, const SReportDestination& destination,
                               bool single) override;
    // The file list report of the files, through the same delivery as the analyzers' reports.
    void ListFiles(const QString& title, const QStringList& files,
                   const SReportDestination& destination) override;
    // The audit-trail dialog over the program's log, then its report to the chosen destination.
    void RunAuditTrail(const SReportDestination& destination) override;
    // A finished report to its destination: the viewer, or the destination's file.
    void Deliver(std::unique_ptr<CReportModel> model, const CReportDest& destination);

    // The report library's side (its viewer and the options of a sample can be replaced).
    CReportBatchServices& Reports() { return m_reports; }
    // How a failure reaches the user (a warning message by default).
    std::function<void(const QString&)> warn;

    // The report options a sample's reports follow: its own options part, when it holds one.
    static const CReportOptionsBase* SampleReportOptions(CGasAdsSample& sample);
    // The viewer: the report as a PDF file in the temporary folder, opened by the desktop.
    static void ShowAsPdf(std::unique_ptr<CReportModel> model);

private:
    CFileManager& m_manager;
    CReportBatchServices m_reports;
};
