/*
 * Turns what a user-defined report script declares into a report model and shows it.
 * ShowUserReports builds the model under a wait cursor, then either sends it to a default
 * destination or warns that there is no report. The build runs the script first, because the
 * report count, names and kinds are read from the source afterwards. Each section then gets a
 * unique name and a filled header before the source produces its content.
 */
#include "desktop/viewer/udr_report_output.h"

#include <QtGui/QCursor>
#include <QtWidgets/QApplication>

#include "desktop/core/app_paths.h"
#include "desktop/core/datetime.h"
#include "desktop/core/log.h"
#include "desktop/report/report_dest.h"
#include "desktop/report/report_header.h"
#include "desktop/report/report_model.h"
#include "desktop/viewer/report_frame.h"

namespace {

CStr KindText(int kind) {
    switch (kind) {
        case 1:
            return CStr::CStrFromResource(kMsgUDRViewerKindGraph);
        case 2:
            return CStr::CStrFromResource(kMsgUDRViewerKindTable);
        case 3:
            return CStr::CStrFromResource(kMsgUDRViewerKindSummary);
        default:
            return CStr();
    }
}

// The wait cursor for the length of the run, put back however the run ends.
struct SWaitCursor {
    // Remembers whether the constructor pushed a cursor, since Qt stacks override cursors and a
    // restore must match its own push. Without a QApplication nothing is pushed.
    bool set = false;
    SWaitCursor() {
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            set = true;
        }
    }
    ~SWaitCursor() {
        if (set) QApplication::restoreOverrideCursor();
    }
};

}  // namespace

CStr MakeUniqueReportName(const IUserReportSource& source, int index) {
    CStr name = source.GetConfigName(index);
    const int kind = source.GetConfigKind(index);
    int j = 0, i = 0, p = 0;
    // Here j counts reports sharing the name, i those sharing the kind too, and p is this report's
    // place among the latter. For three reports named X of kinds 1, 2, 2, index 2 gives j=3, i=2,
    // p=2, so the name ends in the kind text and 2; index 0 gives i=1 and gets the kind text
    // alone.
    for (int k = 0; k < source.GetConfigCount(); ++k) {
        if (source.GetConfigName(k) != name) continue;
        ++j;
        if (source.GetConfigKind(k) != kind) continue;
        ++i;
        if (k <= index) p = i;
    }
    if (j <= 1) return name;
    const std::wstring kindText = KindText(kind).ToWide();
    if (i == 1) {
        CWideFormat f = MakeFormat(u"%s (%s)");
        f % name.ToWide() % kindText;
        return CStr(f);
    }
    CWideFormat f = MakeFormat(u"%s (%s %d)");
    f % name.ToWide() % kindText % p;
    return CStr(f);
}

void FillReportHeader(const IUserReportSource& source, CReportHeaderData& header) {
    header.SetTitle(source.GetTitle());
    header.m_showTitle = source.GetShowTitle();
    header.SetLogoFile(source.GetBitmapFile());
    header.m_showLogo = source.GetShowBitmap();
    header.SetLogoSize(source.GetBitmapHeight(), source.GetBitmapWidth());
    header.SetProgramText(GetProgramName());
    header.SetNumberCell(1);
    CDateTime now;
    header.AddInfoPair(CStr::CStrFromResource(kMsgUDRViewerReported), now.GetDateTimeText());
}

std::shared_ptr<CReportModel> BuildUserReports(IUserReportSource& source) {
    auto model = std::make_shared<CReportModel>();
    model->SetTitle(CStr::CStrFromResource(kMsgUDRViewerModelTitle) +
                    source.GetFileSpec().GetCompactPath(54));
    source.SetBusy(true);
    const bool ran = source.RunScript();
    source.SetBusy(false);
    // A failed run still makes one section, from index 0, so the source must answer for that index
    // even if it declared nothing.
    const int n = ran ? source.GetConfigCount() : 1;
    for (int index = 0; index < n; ++index) {
        CReportTypeData* section = model->AddReportType(MakeUniqueReportName(source, index));
        CReportHeaderData* header = section ? section->AddHeader() : nullptr;
        if (!header) return nullptr;
        FillReportHeader(source, *header);
        source.Produce(index, *model, *section);
    }
    // Null here means the script ran but declared no reports.
    return model->GetSectionCount() > 0 ? model : nullptr;
}

bool ShowUserReports(IUserReportSource& source, IReportFrameOwner* owner) {
    CReportDest destination;
    destination.SetDefaults();
    std::shared_ptr<CReportModel> model;
    {
        // The inner scope puts the cursor back before the warning or the report appears.
        SWaitCursor wait;
        model = BuildUserReports(source);
    }
    if (!model) {
        CWideFormat f = LoadFormat(kMsgUDRViewerNoReport);
        f % source.GetFileSpec().GetFullPath().ToWide();
        CLogMessage().ShowWarning(CStr(f));
        return false;
    }
    SendReportToDestination(owner, model, destination, source.GetFileSpec());
    return true;
}
