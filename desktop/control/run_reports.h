// What the end of a run hands to the analyst: the analysed sample opened for viewing and its
// reports sent where the start-analysis wizard's two destinations say. The first destination's
// switch opens the sample with its reports; the second's sends the reports on their own.
#pragma once

#include <functional>
#include <memory>

#include "desktop/core/str.h"
#include "desktop/records/file_spec.h"

class CReportBatchServices;
class CReportDest;
class CReportModel;

struct SRunReports {
    // The program's report generator; none: no reports are made.
    CReportBatchServices* reports = nullptr;
    // Opens the sample file for the analyst; none: the reports alone.
    std::function<void(const CFileSpec&)> openSample;
    // Tells the analyst of reports that could not be delivered (a warning in the program).
    std::function<void(const CStr&)> warn;
    // Sends a sample's reports to the printer destination (with its copies); the sample file is
    // the document they belong to. None: the report viewer's output in a window of its own.
    std::function<void(std::shared_ptr<CReportModel>, const CReportDest&, const CFileSpec&)>
        sendToDestination;
};

namespace NRunReports {
constexpr unsigned kMsgCannotWrite = 2647;
}  // namespace NRunReports

// The file a file destination receives a sample's reports in: the destination's folder, the
// sample's stem unless the destination names a file of its own, the extension of its format.
CFileSpec RunReportFile(const CReportDest& dest, const CFileSpec& sampleFile);

// The reports of the sample file to the destination: the viewer for the screen, a file for a
// file destination, the printer through `sendToDestination` or the report viewer's output.
void DeliverRunReports(const CFileSpec& sampleFile, const CReportDest& dest,
                       const SRunReports& how);

// The after-run publishing of a sample: the first destination's report switch opens the sample
// and sends its reports there; the second destination's export switch (the one its editor
// offers) sends them there.
void PublishRunReports(const CFileSpec& sampleFile, const CReportDest& first,
                       const CReportDest& second, const SRunReports& how);
