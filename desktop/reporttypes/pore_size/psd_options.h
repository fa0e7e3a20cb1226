// What the micropore report types (Horvath-Kawazoe, Dubinin) share in their options and pages:
// adsorptive names compared as the user types them, the order of their outputs (an error page
// first when a run left messages, then the selected outputs), and the start of every page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "desktop/reporttypes/surface_area/sa_values.h"

class CReportType;
class CPressureRange;
class CReportGraphData;
class CRSGraphCurveData;
class CUnitsTypeList;
class CReportModel;
class CReportTypeData;
class CReportDataItemBase;
class COptionTableBuilder;
class GADList;
class QWidget;
class CStr;

namespace psd {

// A stored pressure range of the pore-size options: taken into `into` when its bounds are
// finite, ordered and within 0-1 for a relative range (0-1000 mmHg for an absolute one); an
// empty range at the upper bound is what an imported older sample whose points the report did
// not use stores. Anything else is refused and `into` keeps what it had.
bool TakeStoredRange(const CPressureRange& read, CPressureRange& into);

// Names of adsorptives match without regard to case ("n2" is "N2").
bool SameName(const std::string& a, const std::string& b);

// Outputs: the error page first when `errorPage`, then each set flag in order.
int SelectedOutputCount(bool errorPage, std::span<const uint16_t> flags);
// The kind of an output: the flag's index, or `errorKind` for the error page and past the end.
int OutputKind(int output, bool errorPage, std::span<const uint16_t> flags, int errorKind);

// The start every page shares: the validation warnings, then the error page or the no-data
// error. `errorPage` asks for the error page; `done` tells that the page is complete; the item is
// the one to continue after.
struct SPageStart {
    CReportDataItemBase* item = nullptr;
    bool done = false;
};
SPageStart StartPage(CReportType& type, bool errorPage, CReportModel& model,
                     CReportTypeData& section, GADList& dataSets, CReportDataItemBase* after);

// The validation table every report type builds alike.
using sa::AddCheckTable;

// A shown curve of the points on the x axis 1 and the y axis given, in the colour and marker of
// its palette index.
CRSGraphCurveData* AddPointsCurve(CReportModel& model, CReportGraphData& graph, const CStr& title,
                                  const std::vector<double>& xs, const std::vector<double>& ys,
                                  int32_t yAxis, int palette, uint8_t graphType);
// One curve of each pore distribution imported into the first data set's report options, in
// the palette after the sample's: `plotType` is the imported distribution's kind, `xUnits` the
// units of its widths, `forward` and `smooth` as the distribution takes them.
void AddImportedCurves(CReportType& type, CReportModel& model, CReportGraphData& graph,
                       GADList& dataSets, int plotType, const CUnitsTypeList& xUnits, bool forward,
                       bool smooth);

// The interactive editors of the pore-size report types live with the editors, which register
// one opener per report code at start-up; `index` is the report's own choice of editor.
using InteractiveEditorFactory =
    std::function<bool(CReportType&, QWidget*, std::shared_ptr<GADList>, int index)>;
void SetInteractiveEditorFactory(uint16_t code, InteractiveEditorFactory factory);
bool OpenInteractiveEditor(CReportType& type, QWidget* parent, std::shared_ptr<GADList> dataSets,
                           int index);

}  // namespace psd
