// A user-defined report type as the viewer's source of user reports: the outputs of its last run
// are the reports, the header settings are the controls "report title", "show title",
// "bitmap button", "show bitmap", "bitmap width" and "bitmap height" of the first report's
// script (its second control set).
#pragma once

#include "desktop/viewer/udr_report_output.h"

class GADList;
namespace ZEveZad {
class CUDRType;
}

class CUDRReportSource : public IUserReportSource {
public:
    CUDRReportSource(ZEveZad::CUDRType& type, GADList& dataSets, const CFileSpec& file,
                     const CStr& programFolder);

    int GetConfigCount() const override;
    CStr GetConfigName(int index) const override;
    int GetConfigKind(int index) const override;
    void SetBusy(bool busy) override { m_busy = busy; }
    bool RunScript() override;
    void Produce(int index, CReportModel& model, CReportTypeData& section) override;
    CStr GetTitle() const override;
    bool GetShowTitle() const override;
    CStr GetBitmapFile() const override;
    bool GetShowBitmap() const override;
    double GetBitmapWidth() const override;
    double GetBitmapHeight() const override;
    CFileSpec GetFileSpec() const override { return m_file; }
    bool IsBusy() const { return m_busy; }

private:
    ZEveZad::CUDRType& m_type;
    GADList& m_dataSets;
    CFileSpec m_file;
    CStr m_programFolder;
    bool m_busy = false;
};
