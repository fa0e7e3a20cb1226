// The window of a user report file (".PYRPT"): the file's path, a button for the options of its
// reports (which script each runs, their titles and ranges, the scripts themselves), a button
// for the settings that its first report's script declared (its pages' header among them) and
// one that names the sample whose data the scripts are given. The container's Report button
// shows the file's reports.
#pragma once

#include <QString>
#include <memory>

#include "desktop/ui/container.h"

class CCoordSubset;
class CStr;
class IReportFrameOwner;

enum EUDRFileFormControls : unsigned {
    kCtlUDRFilePath = 1,
    kCtlUDRFileOptions = 2,
    kCtlUDRFileControls = 3,
    kCtlUDRFileSample = 4,      // names the sample the reports are run on
    kCtlUDRFileSampleName = 5,  // that sample's path, or that none is named
};
// The form of the report type's options in a container of its own.
constexpr unsigned kUDRFileFormTemplate = 5550;

// The forms of a user report file's record; null for any other record.
std::unique_ptr<IContainerRecord> MakeUDRFileForms(CCoordSubset& record);
// The report command of a user report file's container: runs the file's scripts and shows the
// reports they declared in a report window of the owner. False when the record is no user report
// file or no report could be shown.
bool ShowUDRFileReports(CCoordSubset& record, IReportFrameOwner* owner);
// The text beside the sample button: the named sample's path, or that none is named.
QString UDRFileSampleText(const CStr& path);
