/*
 * Sends a finished run's reports to the places its two destinations name. Publishing checks each
 * destination's own switch, optionally opens the sample, and passes the delivery on; delivery then
 * branches on the destination's kind to a file, the printer or the screen. File targets are built
 * from the destination and the sample together. Missing callbacks in the caller's hooks are
 * skipped or replaced by a fallback, and without a generator nothing is delivered.
 */
#include "desktop/control/run_reports.h"

#include "desktop/control/analysis_state.h"
#include "desktop/core/log.h"
#include "desktop/report/report_batch.h"
#include "desktop/report/report_dest.h"
#include "desktop/report/report_model.h"
#include "desktop/viewer/report_frame.h"

CFileSpec RunReportFile(const CReportDest& dest, const CFileSpec& sampleFile) {
    CFileSpec out = dest.GetFile();
    const CStr stem = out.GetStem();
    // The editor leaves "*" (or nothing) where each sample is to name its own file.
    if (stem.IsEmpty() || stem.Find(CStr(u"*")) >= 0) out.SetStem(sampleFile.GetStem());
    const CStr ext = CReportDest::ExtensionOfFormat(dest.fileFormat);
    // The first character of the format's extension is dropped before it is set; a format without
    // an extension keeps the one the destination has.
    if (!ext.IsEmpty()) out.SetExtension(ext.Mid(1, ext.GetLength() - 1));
    return out;
}

void DeliverRunReports(const CFileSpec& sampleFile, const CReportDest& dest,
                       const SRunReports& how) {
    if (!how.reports) return;
    const QString sample = sampleFile.GetFullPath().ToQString();
    switch (dest.kind) {
        case CReportDest::kFile: {
            const CFileSpec target = RunReportFile(dest, sampleFile);
            const auto result = how.reports->GenerateSampleReports(
                sample, CReportBatchServices::kFile, target.GetFullPath().ToQString());
            // Only these two results are told to the analyst, with the full target path; other
            // results pass silently.
            if ((result == CReportBatchServices::kWriteFailed ||
                 result == CReportBatchServices::kUnknownFormat) &&
                how.warn)
                how.warn(FormatMessageId(NRunReports::kMsgCannotWrite, {target.GetFullPath()}));
            break;
        }
        case CReportDest::kPrinter: {
            // The generator's output goes to the printer through the destination.
            CReportBatchServices printing(*how.reports);
            printing.print = [&how, &dest, &sampleFile](std::unique_ptr<CReportModel> model) {
                std::shared_ptr<CReportModel> shared(std::move(model));
                if (how.sendToDestination)
                    how.sendToDestination(std::move(shared), dest, sampleFile);
                else
                    SendReportToDestination(nullptr, std::move(shared), dest, sampleFile);
            };
            printing.GenerateSampleReports(sample, CReportBatchServices::kPrinter, QString());
            break;
        }
        default:
            how.reports->GenerateSampleReports(sample, CReportBatchServices::kScreen, QString());
            break;
    }
}

void PublishRunReports(const CFileSpec& sampleFile, const CReportDest& first,
                       const CReportDest& second, const SRunReports& how) {
    if (first.reportOutput != 0) {
        if (how.openSample) how.openSample(sampleFile);
        DeliverRunReports(sampleFile, first, how);
    }
    if (second.exportOutput != 0) DeliverRunReports(sampleFile, second, how);
}
