// The value classes of the surface-area reports: each fixes the formatter (unit, formats, range)
// through which a report type shows, edits and range-checks one kind of value.
#pragma once

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "desktop/core/formatted_value.h"
#include "desktop/core/str.h"
#include "desktop/report/report_type.h"
#include "desktop/reporttypes/shared/value_formats.h"
#include "linklib/bytestream.h"

class COptionTableBuilder;
class CMMPoint;
class CPressureRange;
class CReportDataItemBase;
class CRSGraphAxisData;
class CRSGraphCurveData;
class CReportGraphData;
class GAD;
class GADList;
class QWidget;
namespace qvx {
class CPlotData;
}

// A BET transform value 1/[Q(Po/P - 1)], in inverse quantity adsorbed.
QVX_DECLARE_VALUE_CLASS(DBETTransform, double)
QVX_DECLARE_VALUE_CLASS(DMonolayerCapacity, double)
QVX_DECLARE_VALUE_CLASS(DSurfaceArea, double)
QVX_DECLARE_VALUE_CLASS(DSurfaceArea0, double)
QVX_DECLARE_VALUE_CLASS(DPoreVolume, double)
QVX_DECLARE_VALUE_CLASS(DInversePressure, double)
QVX_DECLARE_VALUE_CLASS(DInverseVolume, double)
// A Langmuir transform value P/Q: pressure per quantity adsorbed.
QVX_DECLARE_VALUE_CLASS(DLangmuirTransform, double)
// A heat of adsorption, in energy per mole.
QVX_DECLARE_VALUE_CLASS(DHeatOfAdsorption, double)
// The natural logarithm of an absolute pressure.
QVX_DECLARE_VALUE_CLASS(DLnPressureAbs, double)
// The decimal logarithm of an absolute pressure.
QVX_DECLARE_VALUE_CLASS(DLogPressureAbs, double)
// The size of a particle whose area is the BET surface area (angstrom internally).
QVX_DECLARE_VALUE_CLASS(DNanoparticleSize, double)
// A length of the micropore and pore-size reports: thicknesses, radii, widths (angstrom
// internally).
QVX_DECLARE_VALUE_CLASS(DLength, double)
// A number without unit, shown with four decimals.
QVX_DECLARE_VALUE_CLASS(DGeneric4, double)

// What the surface-area report types share in laying out their pages.
namespace sa {
// Tables and graphs span the page from here to there (layout units).
constexpr int32_t kLeft = 75;
constexpr int32_t kRight = 775;
inline CStr Text(unsigned id) {
    return CStr::CStrFromResource(id);
}
// The format text filled with one or two unit labels.
CStr Label(unsigned id, const CStr& a, const CStr& b = CStr());
// Within low..high, both included; false for not-a-number.
inline bool Inside(double v, double low, double high) {
    return v >= low && v <= high;
}
// Whether a stored value, rounded as it is shown, lies within its value class's limits.
bool FormatterHolds(const TFormatter<double>& f, double value);

// A plot's options nested in a report type's record: its version byte, then its record.
bool WritePlot(COutStream& out, const qvx::CPlotData& plot);
bool ReadPlot(CInStream& in, qvx::CPlotData& plot);
// A table of points stored as their count, then each point.
void WritePoints(COutStream& out, const std::vector<CMMPoint>& points);
void ReadPoints(CInStream& in, std::vector<CMMPoint>& points);
// A pressure range as the report types store it: its own record in the newer layouts, the bare
// low and high numbers in the older ones, which kept no flag (it reads as relative, 1). False
// for a damaged record.
bool ReadPressureRange(CInStream& in, bool record, CPressureRange& range);

// One row of a validation table: the check's label, then "passed" or the failure with its note.
// Without a table nothing is added.
void CheckRow(COptionTableBuilder* table, unsigned label, bool failed, unsigned result,
              unsigned note);
// A report type's validation table after `after`, titled with its title: `addRows` adds the
// checks' rows, then a blank row when `blankRow`. When the report cannot run, the "not generated"
// notice stands in its place.
CReportDataItemBase* AddCheckTable(CReportType& type, CReportTypeData& section, CReportModel& model,
                                   GADList& dataSets, CReportDataItemBase* after,
                                   const std::function<void(COptionTableBuilder&)>& addRows,
                                   bool blankRow = true);

// An item below the last one, or at the top when there is none.
void PlaceBelow(CReportDataItemBase* item, CReportDataItemBase* after, int32_t gap = 6);
// An axis range: automatic from 0 with the maximum automatic, or the fixed range; a fixed range
// whose minimum is not below its maximum is swapped and marked reversed when asked.
void SetAxisRange(CRSGraphAxisData& axis, bool autoScale, double low, double high,
                  bool swapReversed);

// An axis range that is automatic at both ends, or the fixed range; a fixed range given high end
// first is put in order on a reversed axis when `order` is set.
void SetPlotAxisRange(CRSGraphAxisData& axis, bool autoScale, double low, double high, bool order);

// A plot's graph from kLeft to kRight down to `bottom`, titled, below the last item or at the top.
CReportGraphData* AddPlotGraph(CReportTypeData& section, CReportDataItemBase* after, int32_t bottom,
                               const CStr& title);
// A data set's points as a curve of the graph, each axis on a new column of the model: drawn as
// points in the colour and marker of its place among the data sets, and shown.
CRSGraphCurveData* AddPointsCurve(CReportGraphData& graph, CReportModel& model, const CStr& title,
                                  const std::vector<double>& x, const std::vector<double>& y,
                                  int index);
// The model's curve linked to a data set's curve, on new columns: a line in the colour given,
// titled, and shown. Returns the linked curve.
CRSGraphCurveData* LinkModelCurve(CRSGraphCurveData& curve, CReportModel& model,
                                  const std::vector<double>& x, const std::vector<double>& y,
                                  const CStr& title, int32_t color);

// The outputs of a report type, each present or not, in their fixed order: how many are present,
// and the kind (the place in that order) of one of them, -1 past the last.
int OutputCount(std::initializer_list<bool> present);
int OutputKind(int output, std::initializer_list<bool> present);
// The same for a report type that shows an error page, tables and a graph (kinds 0 errors,
// 1 tables, 2 graph).
int OutputCount(bool errors, bool tables, bool graph);
int OutputKind(int output, bool errors, bool tables, bool graph);
// The default title of such an output: the report type's own text with the page's; empty for
// kind -1.
CStr OutputTitle(unsigned baseId, int kind);

// The headings of one report type's plot step in the report's error list, each recorded once
// for the life of the report type: the analysed sample's, each overlay's (up to 25 remembered)
// and the completion note.
class CPlotStepNotes {
public:
    void Primary(CReport& report);
    void Overlay(CReport& report, const GAD& dataSet);
    void Completed(CReport& report);
    // The data set at the given place of the plot step (the first one for a missing one), with
    // its heading noted: the analysed sample's at place 0, an overlay's after it.
    const GAD& Begin(CReport& report, GADList& list, int index);

private:
    CStr m_primary, m_completed;
    std::array<CStr, 25> m_overlays;
};

// The plot step of a report type each of whose data sets completes or fails as a whole: no data
// set to plot is an error; each data set's heading is noted, then `calculate` runs on it (true
// when it completed). A failed first data set ends the step with false; a failed overlay is
// flagged in `overlayFailed` and the step goes on. `failed` tells whether any data set failed.
bool RunPlotStep(CReport& report, CPlotStepNotes& notes, GADList& list, int count, bool& failed,
                 std::array<uint8_t, 25>& overlayFailed,
                 const std::function<bool(const GAD&)>& calculate);

// The plot step of the isotherm-fit report types (Langmuir, Freundlich, Temkin): a count of 0 or
// of `countLimit` and more is no data; each data set's heading is noted in the error list, then
// `calculate` runs on it (true when it completed, which is noted too). A failed first data set
// ends the step with false; a failed overlay is flagged in `overlayFailed` and the step goes on.
// `failed` tells whether any data set failed.
bool RunFitPlotStep(CReport& report, GADList& list, int count, int countLimit, bool& failed,
                    std::array<bool, 26>& overlayFailed,
                    const std::function<bool(const GAD&)>& calculate);

// The interactive editors of the surface-area report types, made by the editors' library and
// registered per report code at start-up: a report type never includes its editor.
using InteractiveEditorFactory =
    std::function<bool(CReportType& type, QWidget* parent, std::shared_ptr<GADList> dataSets)>;
void SetInteractiveEditorFactory(uint16_t code, InteractiveEditorFactory factory);
// Opens the registered editor of the report type's code; false when none is registered.
bool OpenInteractiveEditor(CReportType& type, QWidget* parent, std::shared_ptr<GADList> dataSets);

// Registers, once, how the options of the surface-area report types describe themselves by
// caption (the names a changed setting is logged under).
void RegisterSurfaceAreaDescriptions();

// What every surface-area report type repeats of its identity: the title and name texts and a
// new instance of its own kind as a part of a parent subset.
template <class Derived>
class TReportType : public CReportType {
public:
    TReportType(unsigned titleId, unsigned nameId)
        : CReportType(0), m_titleId(titleId), m_nameId(nameId) {
        RegisterSurfaceAreaDescriptions();
    }
    TReportType(CCoordSubset* parent, unsigned titleId, unsigned nameId)
        : CReportType(parent, 0), m_titleId(titleId), m_nameId(nameId) {
        RegisterSurfaceAreaDescriptions();
    }

    CStr GetTitle() const override { return Text(m_titleId); }
    CStr GetReportName() const override { return Text(m_nameId); }
    std::unique_ptr<CReportTypeBase> CreateInstance(CCoordSubset* parent) const override {
        return std::make_unique<Derived>(parent);
    }

private:
    unsigned m_titleId, m_nameId;
};
}  // namespace sa
