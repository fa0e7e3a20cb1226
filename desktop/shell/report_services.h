// The main frame's batch commands over the report library: report files, the selected reports of
// sample files and the list-files report, with the shell's messages for what went wrong.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "desktop/report/report_batch.h"
#include "desktop/shell/batch_commands.h"

class CGasAdsSample;
class CReportDest;
class CFileSpec;
class CProfileFile;
class CMMFormDialog;
class IReportFrameOwner;

class CShellReportServices : public CBatchReportServices {
public:
    // Also the delivery of the reports the analyzers' dialogs make (the audit trail, the log
    // reports), for the life of the object.
    explicit CShellReportServices(CFileManager& manager);
    ~CShellReportServices() override;
    CShellReportServices(const CShellReportServices&) = delete;
    CShellReportServices& operator=(const CShellReportServices&) = delete;

    // The exporter of sample files: the export options dialog of the form `textId` (its switches
    // and destination remembered in the program's settings), then one report page per sample to
    // the destination chosen there. Files that are not samples are named in a warning. It answers
    // false (no further kinds) when the dialog was cancelled.
    FileExporter MakeExporter(int textId) override;
    bool OpenReportFile(const QString& path) override;
    void GenerateSampleReports(const QString& file, const SReportDestination& destination,
                               bool single) override;
    // The file list report of the files, through the same delivery as the analyzers' reports.
    void ListFiles(const QString& title, const QStringList& files,
                   const SReportDestination& destination) override;
    // The audit-trail dialog over the program's log, then its report to the chosen destination.
    void RunAuditTrail(const SReportDestination& destination) override;
    // A finished report to its destination: a report frame on the screen, the printer or the
    // destination's file.
    void Deliver(std::unique_ptr<CReportModel> model, const CReportDest& destination);

    // The options report of a service-test file of a kind to a destination; false when the file
    // is not a complete service-test file (nothing is sent).
    bool SendScriptOptionsReport(uint32_t kind, const CFileSpec& file, const CReportDest& dest);
    // The reports a finished service-test file selects, built from the file as it stands.
    bool SendScriptReports(const CFileSpec& file, const CReportDest& dest);

    // The report library's side (its viewer and the options of a sample can be replaced).
    CReportBatchServices& Reports() { return m_reports; }
    // How a failure reaches the user (a warning message by default).
    std::function<void(const QString&)> warn;
    // The program's settings file, where the export options are remembered; none: not kept.
    CProfileFile* settings = nullptr;
    // Acts on the export options dialog once it runs (tests answer it).
    std::function<void(CMMFormDialog&)> exportDialogScript;

    // The report options a sample's reports follow: its own options part, when it holds one.
    static const CReportOptionsBase* SampleReportOptions(CGasAdsSample& sample);
    // Where report frames open: the main window; none: each frame is a window of its own.
    IReportFrameOwner* frames = nullptr;

private:
    // Tells the user why a sample's reports were not made (a batch result code).
    void ReportSampleResult(int result, const QString& file);

    CFileManager& m_manager;
    CReportBatchServices m_reports;
};
