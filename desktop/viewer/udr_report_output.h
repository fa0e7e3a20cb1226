// The reports of a user-defined report type file on the screen: one section per report its
// script declares, each opened by a header filled from the file's settings, then the report the
// script produced. The viewer knows the file only through the source interface below, which the
// Python reports implement.
#pragma once

#include <memory>

#include "desktop/core/str.h"
#include "desktop/records/file_spec.h"

class CReportHeaderData;
class CReportModel;
class CReportTypeData;
class IReportFrameOwner;

enum EUDRViewerMessage : unsigned {
    kMsgUDRViewerNoReport = 1568,
    kMsgUDRViewerModelTitle = 2656,
    kMsgUDRViewerReported = 2209,
    kMsgUDRViewerKindGraph = 3041,
    kMsgUDRViewerKindTable = 2099,
    kMsgUDRViewerKindSummary = 2667,
};

class IUserReportSource {
public:
    virtual ~IUserReportSource() = default;
    // The reports the script declared: a name and a kind (1 graph, 2 table, 3 summary).
    virtual int GetConfigCount() const = 0;
    virtual CStr GetConfigName(int index) const = 0;
    virtual int GetConfigKind(int index) const = 0;
    virtual void SetBusy(bool busy) = 0;
    // Runs the script, filling the configurations; false when the run failed.
    virtual bool RunScript() = 0;
    // Puts report `index` into the section.
    virtual void Produce(int index, CReportModel& model, CReportTypeData& section) = 0;
    // The header settings.
    virtual CStr GetTitle() const = 0;
    virtual bool GetShowTitle() const = 0;
    virtual CStr GetBitmapFile() const = 0;
    virtual bool GetShowBitmap() const = 0;
    virtual double GetBitmapWidth() const = 0;
    virtual double GetBitmapHeight() const = 0;
    virtual CFileSpec GetFileSpec() const = 0;
};

// The section name of report `index`: its name, told apart from reports of the same name by
// its kind and, among those of one kind, by its place.
CStr MakeUniqueReportName(const IUserReportSource& source, int index);
void FillReportHeader(const IUserReportSource& source, CReportHeaderData& header);
// The model of the file's reports; null when no section could be made.
std::shared_ptr<CReportModel> BuildUserReports(IUserReportSource& source);
// Builds the reports and shows them on the screen; a file that gives no section is reported
// with message 1568. True when a report was shown.
bool ShowUserReports(IUserReportSource& source, IReportFrameOwner* owner);
