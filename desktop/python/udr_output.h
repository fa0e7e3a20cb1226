// The outputs of the user-defined report type as report items: an error page, a graph, one
// table per table of a tabular report, one label/value table per summary section; and the
// report-section title of each output.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "desktop/python/udr_script.h"
#include "desktop/python/udr_sub_report.h"
#include "desktop/report/report_type.h"

class CTabularTableBuilder;
class COptionTableBuilder;

enum EUDROutputMessage : unsigned {
    kMsgUDRKindGraph = 3041,
    kMsgUDRKindTable = 2099,
    kMsgUDRKindSummary = 2667,
};

using UDROutputLists = std::array<std::shared_ptr<CUDRSubReport>, 5>;

CUDRSubReport::SItem GetUDROutputAt(const UDROutputLists& lists, int index);
CStr MakeUDRSectionTitle(const UDROutputLists& lists, int index);
CStr GetUDROutputKindName(int kind);
// The section title of entry `index` among titled entries of the given kinds (the viewer's rule
// is the same over its own list).
CStr MakeUniqueOutputTitle(const std::vector<std::pair<CStr, int>>& entries, int index);

CReportDataItemBase* BuildUDROutputItem(CReport& report, const CUDRSubReport::SItem& item,
                                        CReportModel& model, CReportTypeData& section,
                                        CReportDataItemBase* last);
void BuildUDRGraphAxes(const SUDRGraph& graph, CReportModel& model, CReportGraphData& item);
CReportGraphData* FillUDRGraphCurves(const SUDRGraph& graph, CReportGraphData& item);
CReportTableData* FillUDRTableColumns(const SUDRTable::STable& table,
                                      CTabularTableBuilder& builder);
CReportTableData* FillUDRSummarySection(const SUDRSummary::SSection& section,
                                        COptionTableBuilder& builder);

// The program's grid settings for a horizontal (x) or vertical (y) axis: major and minor grid
// modes. The program registers its settings; without them axes get no grid.
using UDRGridSource =
    std::function<void(bool horizontal, bool linear, uint8_t& major, uint8_t& minor)>;
void SetUDRGridSource(UDRGridSource source);

// Runs one prepared job for the report viewer; false when the packages are missing (message
// 1770 on the report) or there is no job.
bool RunUserReportScript(CReport& report, const std::shared_ptr<CUDRScript>& job);
