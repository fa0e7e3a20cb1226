/*
 * Gives the surface-area value classes their formatters and holds the helpers their report types
 * share for streams, page layout, graphs and plot steps. Each formatter is built on first use and
 * then shared by all values of its class. Page items are chained: a helper takes the item above,
 * places its own below it and returns it as the anchor for the next. The plot steps walk the data
 * sets in order, note headings in the report and run a calculation passed in by the caller, where
 * place 0 is the analysed sample. The interactive editors sit in one process-wide table guarded by
 * a mutex.
 */
#include "desktop/reporttypes/surface_area/sa_values.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <vector>

#include "desktop/calc/plot_data.h"
#include "desktop/core/units.h"
#include "desktop/records/file_spec.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/pressure_range.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/table_builder.h"
#include "desktop/reporttypes/surface_area/alpha_s_report.h"
#include "desktop/reporttypes/surface_area/bet_report.h"

namespace {

CUnitsTypeList One(const CUnitsType& type) {
    return CUnitsTypeList::CUnitsTypeListOf(type);
}

}  // namespace

// makeFormatter is the formatter's parenthesised argument list, and Name a class name in a
// declaration: neither can take parentheses of its own.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define QVX_DEFINE_SA_VALUE_CLASS(Name, makeFormatter)                                     \
    const TFormatter<double>& Name::Formatter() {                                          \
        static const TFormatter<double>* formatter = new TFormatter<double> makeFormatter; \
        return *formatter;                                                                 \
    }                                                                                      \
    Name::Name() : TFormattedNumeric<double>(Formatter()) {}
// NOLINTEND(bugprone-macro-parentheses)

QVX_DEFINE_SA_VALUE_CLASS(DBETTransform, (0.0, 99.999999, 1.0, FixedFormat(9, 6), FixedFormat(0, 6),
                                          One(GasAmountAdsorbedInv_T::Instance())))
QVX_DEFINE_SA_VALUE_CLASS(DMonolayerCapacity,
                          (0.0001, 999.9999, 1.0, FixedFormat(8, 4), FixedFormat(0, 4),
                           One(GasAmountAdsorbed_T::Instance())))
QVX_DEFINE_SA_VALUE_CLASS(DSurfaceArea, (0.0001, 9999.9999, 1.0, FixedFormat(9, 4),
                                         FixedFormat(0, 4), One(SurfaceArea_T::Instance())))
QVX_DEFINE_SA_VALUE_CLASS(DSurfaceArea0, (0.0, 9999.9999, 0.0, FixedFormat(9, 4), FixedFormat(0, 4),
                                          One(SurfaceArea_T::Instance())))
QVX_DEFINE_SA_VALUE_CLASS(DPoreVolume, (0.0, 99.999999, 1.0, FixedFormat(9, 6), FixedFormat(0, 6),
                                        One(Volume_T::Instance())))
QVX_DEFINE_SA_VALUE_CLASS(DInversePressure, (0.0, 99.999999, 1.0, FixedFormat(9, 6),
                                             FixedFormat(0, 6), One(GasPressureInv_T::Instance())))
QVX_DEFINE_SA_VALUE_CLASS(DInverseVolume,
                          (0.0, 99.999999, 1.0, FixedFormat(9, 6), FixedFormat(0, 6),
                           One(GasAmountAdsorbedInv_T::Instance())))
// The compound label reads pressure first, then the inverse quantity.
QVX_DEFINE_SA_VALUE_CLASS(DLangmuirTransform,
                          (0.0, 99999.999, 1.0, FixedFormat(9, 3), FixedFormat(0, 3),
                           CUnitsTypeList::Combine(GasPressure_T::Instance(),
                                                   GasAmountAdsorbedInv_T::Instance())))
QVX_DEFINE_SA_VALUE_CLASS(DHeatOfAdsorption, (0.001, 1000.0, 1.0, FixedFormat(8, 3),
                                              FixedFormat(0, 3), One(MolarEnergy_T::Instance())))
QVX_DEFINE_SA_VALUE_CLASS(DGeneric4,
                          (std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
                           0.0, FixedFormat(12, 4), FixedFormat(0, 4), CUnitsTypeList()))
QVX_DEFINE_SA_VALUE_CLASS(DLnPressureAbs, (-12.0, 7.0, 0.0, FixedFormat(8, 5), FixedFormat(0, 5),
                                           One(GasLnPressure_T::Instance())))
// Unlike its neighbours it edits in a field of 7 characters as well.
QVX_DEFINE_SA_VALUE_CLASS(DLogPressureAbs, (-5.0, 3.0, 0.0, FixedFormat(7, 5), FixedFormat(7, 5),
                                            One(GasLogPressure_T::Instance())))
QVX_DEFINE_SA_VALUE_CLASS(DNanoparticleSize, (0.0, 9999.999, 10.0, FixedFormat(8, 3),
                                              FixedFormat(0, 3), One(SmallLength_T::Instance())))
QVX_DEFINE_SA_VALUE_CLASS(DLength, (0.0, 100.0, 1.0, FixedFormat(8, 4), FixedFormat(0, 4),
                                    One(SmallLength_T::Instance())))

namespace sa {

CStr Label(unsigned id, const CStr& a, const CStr& b) {
    CWideFormat f = LoadFormat(id);
    f % a.ToWide() % b.ToWide();
    return CStr(f);
}

// Both the value and the limits are rounded before they are compared, so a value that shows the
// same as a limit counts as inside it. With four decimals and a maximum of 9999.9999, a stored
// 9999.99993 still holds when it is shown in the unit it is stored in. Infinities and not-a-number
// are refused before any rounding.
bool FormatterHolds(const TFormatter<double>& f, double value) {
    return std::isfinite(value) &&
           Inside(f.RoundedDisplayValue(value), f.RoundedDisplayValue(f.GetMinimum()),
                  f.RoundedDisplayValue(f.GetMaximum()));
}

bool WritePlot(COutStream& out, const qvx::CPlotData& plot) {
    out.PutU8(qvx::CPlotData::kVersion);
    return plot.WriteData(out);
}

bool ReadPlot(CInStream& in, qvx::CPlotData& plot) {
    // The version byte that WritePlot puts first has to be taken off the stream here, or the
    // plot's record would be read one byte early. Its value plays no part in how the record is
    // read.
    in.GetU8();
    return plot.ReadData(in) && in.Ok();
}

void WritePoints(COutStream& out, const std::vector<CMMPoint>& points) {
    // The count is stored in 16 bits, so a table must hold no more than 65535 points to be read
    // back whole by ReadPoints.
    out.PutU16(static_cast<uint16_t>(points.size()));
    for (const CMMPoint& p : points) p.WriteData(out);
}

void ReadPoints(CInStream& in, std::vector<CMMPoint>& points) {
    points.clear();
    const uint16_t n = in.GetU16();
    // The stream is tested before each point, so a damaged count cannot make the loop run on after
    // the data has ended. Nothing is returned: a caller has to ask the stream whether the table is
    // complete, since the points read up to the failure stay in the list.
    for (uint16_t i = 0; i < n && in.Ok(); ++i) {
        points.emplace_back();
        points.back().ReadData(in);
    }
}

bool ReadPressureRange(CInStream& in, bool record, CPressureRange& range) {
    if (record) return range.Read(in);
    // The two reads are separate declarators because these run in written order, low first. As
    // arguments of one call their order would be unspecified and the ends could change places.
    const double low = in.GetF64(), high = in.GetF64();
    range.Set(low, high, 1);
    return true;
}

void CheckRow(COptionTableBuilder* table, unsigned label, bool failed, unsigned result,
              unsigned note) {
    if (!table) return;
    table->AddRowWithNote(Text(label), Text(failed ? result : kTxtCheckPassed),
                          failed ? Text(note) : CStr());
}

CReportDataItemBase* AddCheckTable(CReportType& type, CReportTypeData& section, CReportModel& model,
                                   GADList& dataSets, CReportDataItemBase* after,
                                   const std::function<void(COptionTableBuilder&)>& addRows,
                                   bool blankRow) {
    // The call hands back `after` itself when it adds no notice, so a different pointer means the
    // notice is on the page. The notice is then returned as the anchor for the next item, and no
    // checks are run.
    CReportDataItemBase* notice = type.AddNotGeneratedNotice(dataSets, section, after);
    if (notice != after) return notice;
    COptionTableBuilder table =
        COptionTableBuilder::ConstructAfter(&section, after, type.GetTitle(), kLeft, kRight, model);
    addRows(table);
    if (blankRow) table.AddBlankRow();
    // The height is fitted last so that it takes in the rows from `addRows` and the blank row.
    table.FitHeight();
    return table.GetTable();
}

}  // namespace sa

namespace sa {

void PlaceBelow(CReportDataItemBase* item, CReportDataItemBase* after, int32_t gap) {
    if (after)
        item->PlaceBelow(after, gap);
    else
        item->ClearAttachments();
}

void SetAxisRange(CRSGraphAxisData& axis, bool autoScale, double low, double high,
                  bool swapReversed) {
    // Option 1 belongs to the minimum and option 2 to the maximum, 1 meaning automatic. Here the
    // minimum is held at 0 and only the maximum follows the data; the limits passed in are
    // ignored.
    if (autoScale) {
        axis.m_options[1] = 0;
        axis.m_options[2] = 1;
        axis.m_storedMin = 0;
        return;
    }
    axis.m_options[1] = axis.m_options[2] = 0;
    // The negated test also catches equal limits, which are marked reversed too, unlike in
    // SetPlotAxisRange. For example, 0.3 to 0.05 is stored as 0.05 to 0.3 on a reversed axis. The
    // mark is only set here and never cleared, so an axis that is used again keeps an earlier one.
    if (swapReversed && !(low < high)) {
        std::swap(low, high);
        axis.m_furtherBytes[0] = 1;  // reversed range
    }
    axis.m_storedMin = low;
    axis.m_storedMax = high;
}

void SetPlotAxisRange(CRSGraphAxisData& axis, bool autoScale, double low, double high, bool order) {
    // Both ends follow the data here, whereas SetAxisRange keeps its minimum at 0. The stored
    // limits are left as they were.
    if (autoScale) {
        axis.m_options[1] = axis.m_options[2] = 1;
        return;
    }
    // Only a range that really runs downwards is swapped; equal limits stay as given, without the
    // reversed mark.
    if (order && low > high) {
        std::swap(low, high);
        axis.m_furtherBytes[0] = 1;  // reversed range
    }
    axis.m_options[1] = axis.m_options[2] = 0;
    axis.m_storedMin = low;
    axis.m_storedMax = high;
}

CReportGraphData* AddPlotGraph(CReportTypeData& section, CReportDataItemBase* after, int32_t bottom,
                               const CStr& title) {
    CReportGraphData* graph = section.AddGraph();
    // The top is 0, so `bottom` acts as the graph's height; where the graph stands on the page is
    // settled by the placement that follows.
    graph->SetRect({kLeft, 0, kRight, bottom}, true);
    PlaceBelow(graph, after, 6);
    graph->SetTitle(title);
    return graph;
}

namespace {
// The column is created by the model and used through a plain pointer; nothing here frees it.
CDataSetColumn* NewColumn(CReportModel& model, const std::vector<double>& values) {
    CDataSetColumn* c = model.NewColumn();
    c->SetNumbers(values);
    return c;
}
}  // namespace

CRSGraphCurveData* AddPointsCurve(CReportGraphData& graph, CReportModel& model, const CStr& title,
                                  const std::vector<double>& x, const std::vector<double>& y,
                                  int index) {
    CRSGraphCurveData* curve =
        graph.AddCurve(title, NewColumn(model, x), 1, NewColumn(model, y), 2);
    curve->SetColor(CReportType::GetCurveColor(index));
    curve->SetMarker(
        static_cast<uint8_t>(CReportType::GetCurveMarker(static_cast<uint16_t>(index)) & 0xFF));
    // Graph type 2 gives the separate points of a data set; LinkModelCurve uses 1 for its line.
    curve->SetGraphType(2);
    curve->SetLineStyle(0);
    curve->Show();
    return curve;
}

CRSGraphCurveData* LinkModelCurve(CRSGraphCurveData& curve, CReportModel& model,
                                  const std::vector<double>& x, const std::vector<double>& y,
                                  const CStr& title, int32_t color) {
    auto linked = std::make_unique<CRSGraphCurveData>();
    linked->SetDataColumn(0, NewColumn(model, x), 1);
    linked->SetDataColumn(1, NewColumn(model, y), 2);
    // The plain pointer is taken before ownership moves to `curve`, because `linked` is empty
    // after the move. The rest of the set-up and the return value depend on it.
    CRSGraphCurveData* line = linked.get();
    curve.LinkCurve(std::move(linked));
    line->SetGraphType(1);
    line->SetTitle(title);
    line->SetColor(color);
    line->SetLineStyle(0);
    line->Show();
    return line;
}

int OutputCount(std::initializer_list<bool> present) {
    return static_cast<int>(std::count(present.begin(), present.end(), true));
}

// Counts `output` down over the present entries only, since the decrement is skipped for an absent
// one. With {false, true, true} and output 1, place 0 is passed over, place 1 lowers the count to
// 0 and place 2 is returned. A negative output never matches and gives -1.
int OutputKind(int output, std::initializer_list<bool> present) {
    int kind = 0;
    for (bool p : present) {
        if (p && output-- == 0) return kind;
        ++kind;
    }
    return -1;
}

int OutputCount(bool errors, bool tables, bool graph) {
    return OutputCount({errors, tables, graph});
}

int OutputKind(int output, bool errors, bool tables, bool graph) {
    return OutputKind(output, {errors, tables, graph});
}

CStr OutputTitle(unsigned baseId, int kind) {
    // The order must match the kinds of OutputKind: errors, tables, graph.
    static const unsigned suffixes[] = {kTxtPageErrors, kTxtPageTables, kTxtPageGraph};
    return kind < 0 || kind > 2 ? CStr() : Text(baseId) + Text(suffixes[kind]);
}

void CPlotStepNotes::Primary(CReport& report) {
    // The note is compared by its text, so it is recorded again only if the loaded text has
    // changed since the last time.
    const CStr note = Text(kTxtPrimaryNote);
    if (note == m_primary) return;
    report.AddError(note);
    m_primary = note;
}

void CPlotStepNotes::Overlay(CReport& report, const GAD& dataSet) {
    // The heading is also the key for spotting repeats, so two overlays whose compact paths read
    // the same are noted once.
    const CStr heading = Text(kTxtOverlayNote) + dataSet.GetSampleFileSpec().GetCompactPath(54);
    if (std::find(m_overlays.begin(), m_overlays.end(), heading) != m_overlays.end()) return;
    report.AddErrorRes(kTxtOverlayHeading);
    report.AddError(heading);
    // With every place taken the heading is not remembered, and is recorded again next time.
    for (CStr& slot : m_overlays)
        if (slot.IsEmpty()) {
            slot = heading;
            break;
        }
}

void CPlotStepNotes::Completed(CReport& report) {
    const CStr note = Text(kTxtOverlayCalculated);
    if (note == m_completed) return;
    report.AddError(note);
    m_completed = note;
}

const GAD& CPlotStepNotes::Begin(CReport& report, GADList& list, int index) {
    const GAD* d = list.GetAt(static_cast<size_t>(index));
    if (!d) d = list.GetAt(0);
    if (index == 0)
        Primary(report);
    else
        Overlay(report, *d);
    return *d;
}

bool RunPlotStep(CReport& report, CPlotStepNotes& notes, GADList& list, int count, bool& failed,
                 std::array<uint8_t, 25>& overlayFailed,
                 const std::function<bool(const GAD&)>& calculate) {
    // On this exit `failed` and `overlayFailed` keep their earlier contents, so a caller should
    // look at the return value first.
    if (count <= 0 || count > 65535 || list.GetCount() == 0) {
        report.AddNoDataError();
        return false;
    }
    failed = false;
    overlayFailed.fill(0);
    for (int i = 0; i < count; ++i) {
        if (calculate(notes.Begin(report, list, i))) {
            notes.Completed(report);
            continue;
        }
        failed = true;
        // Without the analysed sample the overlays have nothing to be laid over, so the step
        // stops. This also means slot 0 of `overlayFailed` stays 0: the array is indexed by place,
        // and the first overlay uses slot 1.
        if (i == 0) return false;
        if (static_cast<size_t>(i) < overlayFailed.size())
            overlayFailed[static_cast<size_t>(i)] = 1;
    }
    return true;
}

bool RunFitPlotStep(CReport& report, GADList& list, int count, int countLimit, bool& failed,
                    std::array<bool, 26>& overlayFailed,
                    const std::function<bool(const GAD&)>& calculate) {
    // The limit itself is excluded: with a `countLimit` of 26, up to 25 data sets are accepted.
    if (count <= 0 || count >= countLimit || list.GetCount() == 0) {
        report.AddNoDataError();
        return false;
    }
    failed = false;
    overlayFailed.fill(false);
    for (int i = 0; i < count; ++i) {
        const GAD* d = list.GetAt(static_cast<size_t>(i));
        if (!d) d = list.GetAt(0);
        // No CPlotStepNotes is involved, so the headings are recorded afresh on every run, and the
        // completion note once for each data set that completes.
        if (i == 0) {
            report.AddErrorRes(kTxtPrimaryNote);
        } else {
            report.AddErrorRes(kTxtOverlayHeading);
            report.AddError(Text(kTxtOverlayNote) + d->GetSampleFileSpec().GetCompactPath(54));
        }
        if (calculate(*d)) {
            report.AddErrorRes(kTxtOverlayCalculated);
            continue;
        }
        failed = true;
        if (i == 0) return false;
        // The 26 entries cover places 0 to 25. A failure at a later place would show only in
        // `failed`.
        if (static_cast<size_t>(i) < overlayFailed.size())
            overlayFailed[static_cast<size_t>(i)] = true;
    }
    return true;
}

}  // namespace sa

namespace sa {

namespace {

struct SInteractiveEditors {
    std::mutex lock;
    std::map<uint16_t, InteractiveEditorFactory> factories;
};
SInteractiveEditors& InteractiveEditors() {
    // Being local to the function, the table is built on first use, so an editor can be registered
    // during start-up whatever order the static objects are initialised in.
    static SInteractiveEditors editors;
    return editors;
}

}  // namespace

void SetInteractiveEditorFactory(uint16_t code, InteractiveEditorFactory factory) {
    SInteractiveEditors& e = InteractiveEditors();
    std::lock_guard<std::mutex> g(e.lock);
    // An empty factory removes the entry for the code, and a second registration replaces the
    // first.
    if (factory)
        e.factories[code] = std::move(factory);
    else
        e.factories.erase(code);
}

bool OpenInteractiveEditor(CReportType& type, QWidget* parent, std::shared_ptr<GADList> dataSets) {
    // The factory is copied under the lock and called after its release. An editor may stay open
    // for long, and if it registered a factory while the lock was held, it would block on a mutex
    // its own thread already owns.
    InteractiveEditorFactory factory;
    {
        SInteractiveEditors& e = InteractiveEditors();
        std::lock_guard<std::mutex> g(e.lock);
        auto it = e.factories.find(type.GetReportTypeCode());
        if (it != e.factories.end()) factory = it->second;
    }
    // The tests run from left to right, so an empty factory or a null list gives false before any
    // call. Otherwise the result is the editor's own, and false can also come from there.
    return factory && dataSets && factory(type, parent, std::move(dataSets));
}

}  // namespace sa
