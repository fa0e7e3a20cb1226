/*
 * Answers the viewer's questions about a user-defined report type from that type's own state.
 * RunScript produces the sub-reports, and names, kinds and Produce then address the outputs by
 * index, so a run has to come first. The header getters read a control set instead. The type and
 * the data sets are held by reference and must outlive the source.
 */
#include "desktop/python/editors/udr_report_source.h"

#include "desktop/python/udr_output.h"
#include "desktop/python/udr_type.h"

CUDRReportSource::CUDRReportSource(ZEveZad::CUDRType& type, GADList& dataSets,
                                   const CFileSpec& file, const CStr& programFolder)
    : m_type(type), m_dataSets(dataSets), m_file(file), m_programFolder(programFolder) {}

int CUDRReportSource::GetConfigCount() const {
    return m_type.GetSelectedOutputCount();
}

CStr CUDRReportSource::GetConfigName(int index) const {
    return GetUDROutputAt(m_type.GetGasAdsState()->SubReports, index).Title();
}

int CUDRReportSource::GetConfigKind(int index) const {
    return GetUDROutputAt(m_type.GetGasAdsState()->SubReports, index).Kind();
}

// One error output in any sub-report fails the whole run, even if the other reports succeeded.
bool CUDRReportSource::RunScript() {
    if (!m_type.DoPlotReport(m_dataSets, 1)) return false;
    // A run that ended in an error output failed.
    for (const auto& list : m_type.GetGasAdsState()->SubReports)
        for (const auto& item : list->Items())
            if (item.output) return false;
    return true;
}

void CUDRReportSource::Produce(int index, CReportModel& model, CReportTypeData& section) {
    m_type.GenerateReport(index, model, section, m_dataSets, nullptr);
}

namespace {
// The set is fixed, so all reports share one header whatever index is shown.
const CUDRControlSet& HeaderSet(const ZEveZad::CUDRType& type) {
    return *type.GetGasAdsState()->ControlSets[0][1];
}
}  // namespace

CStr CUDRReportSource::GetTitle() const {
    return HeaderSet(m_type).GetReportTitle();
}
bool CUDRReportSource::GetShowTitle() const {
    return HeaderSet(m_type).GetShowTitle();
}
CStr CUDRReportSource::GetBitmapFile() const {
    return HeaderSet(m_type).GetBitmapFile(m_programFolder);
}
bool CUDRReportSource::GetShowBitmap() const {
    return HeaderSet(m_type).GetShowBitmap();
}
double CUDRReportSource::GetBitmapWidth() const {
    return HeaderSet(m_type).GetBitmapWidth();
}
double CUDRReportSource::GetBitmapHeight() const {
    return HeaderSet(m_type).GetBitmapHeight();
}
