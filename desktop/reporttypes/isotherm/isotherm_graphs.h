// The isotherm graph of the interactive editors: quantity adsorbed against relative or absolute
// pressure, an adsorption and a desorption curve per data set (per cycle of a multi-cycle data
// set), built and refilled for the report type whose editor is open, so that the user can pick
// points or pressure ranges next to the report being edited.
#pragma once

#include <cstdint>

class CReportGraphData;
class CReportModel;
class CReportType;
class CRSGraphAxisData;
class CRSGraphCurveData;
class GAD;
class GADList;

namespace isograph {

// What the x axis shows; any other kind draws relative pressures.
enum EXKind : int { kRelativeX = 0, kAbsoluteX = 1 };
// The axis numbers of the graph: x at the bottom, y at the left.
constexpr int32_t kXAxisId = 1;
constexpr int32_t kYAxisId = 2;

// Refills one curve with the branch of the data set that `code` selects within the data set's
// range (cycle 0), or with the rising or falling part of cycle n of a multi-cycle data set. A
// desorption curve of a single point stays empty.
void FillIsothermCurve(CRSGraphCurveData* curve, const GAD& dataSet, uint16_t code, int xKind,
                       int cycle, bool adsorption);
void SetIsothermAxisTitles(CRSGraphAxisData* x, CRSGraphAxisData* y, bool absolute);
void RefillCurvePairs(CReportGraphData& graph, const GADList& dataSets, uint16_t code, int xKind,
                      int count, bool adsorptionFirst);
void RebuildGraphCurves(CReportGraphData& graph, const GADList& dataSets, uint16_t code, int xKind,
                        int count, bool adsorptionFirst);
// The graph of an interactive report; the number of data sets drawn.
int BuildIsothermGraph(CReportType& type, CReportGraphData& graph, CReportModel& model,
                       const GADList& dataSets, bool adsorptionFirst, bool relative,
                       bool allDataSets);
// The graph of the isotherm's own interactive editor; its curves are filled by the refresh.
void BuildIsothermEditorGraph(CReportType& type, CReportModel& model, CReportGraphData& graph,
                              const GADList& dataSets, int plotType, bool linear);
// Titles, scale and range of the two axes; an axis whose title is already the one wanted is left
// as it is, so that a range the user set survives a refresh.
void SetIsothermAxes(CRSGraphAxisData* x, CRSGraphAxisData* y, int plotType, bool linear);
void RefreshIsothermEditorGraph(CReportType& type, CReportGraphData& graph, const GADList& dataSets,
                                int plotType, bool linear);
void RefillCycleCurves(CReportGraphData& graph, const GADList& dataSets, uint16_t code, int xKind,
                       int count);
// The graph's axis of that number; null when it has none.
CRSGraphAxisData* FindGraphAxis(CReportGraphData& graph, int32_t id);

}  // namespace isograph
