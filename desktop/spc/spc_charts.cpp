/*
 * Draws the control and regression charts from the samples' values and stores their settings.
 * Generate walks the variables of the sample list, puts a graph for each below the previous item,
 * converts the usable values to display units and feeds the same numbers to the curve, the
 * automatic axis range and the running sums. The two Compute functions turn those sums into the
 * lines drawn over the points and the one-row table under the graph. The size, read and write
 * methods of a class describe one stored layout, base report first, so they must change together.
 */
#include "desktop/spc/spc_charts.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "desktop/report/report_graph.h"
#include "desktop/report/report_table.h"
#include "desktop/spc/spc_report_dialogs.h"

namespace {

// Colours carry red in the lowest byte and blue in the third, the reverse of the common RRGGBB
// notation.
constexpr int32_t kSpcRed = 0x0000FF;   // red 255, green 0, blue 0
constexpr int32_t kSpcBlue = 0xFF0000;  // red 0, green 0, blue 255
// The room an automatic axis leaves beyond its extreme values, as a part of their span.
constexpr double kSpcAxisRoom = 0.05;
// Where a point label sits: the anchor grid 0-8 by row and column; 5 is beside the point on its
// right, centred on it (4, the default, centres the label over the marker).
constexpr uint8_t kSpcLabelRightOfPoint = 5;

CStr SpcChartText(unsigned id) {
    return CStr::CStrFromResource(id);
}

// A chart axis runs the way its numbers do: linear, not reversed, from the manual range or its
// data; its grid lines are the program's defaults for that direction.
void SpcScaleAxis(CRSGraphAxisData* axis, bool autoscale, double minimum, double maximum,
                  bool horizontal) {
    axis->m_options[0] = 1;  // linear
    // Both ends switch together: 1 leaves them to the graph, 0 goes with the stored minimum and
    // maximum set below. In the automatic case the stored ends are not touched.
    axis->m_options[1] = autoscale ? 1 : 0;
    axis->m_options[2] = autoscale ? 1 : 0;
    if (!autoscale) {
        axis->m_storedMin = minimum;
        axis->m_storedMax = maximum;
    }
    uint8_t major = 0, minor = 0;
    // The host function fills both grid bytes by reference; when the host has none they stay 0.
    if (const auto& grid = GetSPCRunHost().gridDefaults) grid(horizontal, major, minor);
    axis->m_furtherBytes[0] = 0;  // not reversed
    axis->m_furtherBytes[1] = major;
    axis->m_furtherBytes[2] = minor;
    // The reset comes last, when the options and the stored ends already hold their new values.
    axis->ResetRange();
}

// A step of 1, 2 or 5 times a power of ten, the nearest at or above `rough`.
double SpcNiceStep(double rough) {
    // `rough` must be above zero, because its logarithm picks the decade. For 2.2 the power is 1,
    // the candidates 1 and 2 are too small and 5 is the answer.
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= rough) return m * power;
    // Reached when even 5 times the power is too small: for 0.7 the power is 0.1, 0.5 falls short,
    // and the step becomes 1.
    return 10.0 * power;
}

// The automatic range of a chart's axis, chosen here rather than by the graph: every value and
// every line drawn across the axis (the centre line and the limits, which the graph's own
// automatic range does not see) lies inside it with room to spare, so that no point or line is
// drawn on the plot's frame. The ends are whole steps of 1, 2 or 5 times a power of ten.
void SpcFitAxis(CRSGraphAxisData* axis, const std::vector<double>& values, bool horizontal) {
    // The bounds start reversed, so low is still above high after the loop if no finite value was
    // met.
    double low = HUGE_VAL, high = -HUGE_VAL;
    for (double v : values) {
        // One NaN or infinity among the bounds would leave no usable span or step, so such values
        // are passed over.
        if (!std::isfinite(v)) continue;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    // With nothing finite to fit, the choice of range goes back to the graph.
    if (low > high) {
        SpcScaleAxis(axis, true, 0, 0, horizontal);
        return;
    }
    double span = high - low;
    // Equal values have no span, and SpcNiceStep cannot work from 0. A fifth of the value's size
    // stands in, or 1 when the value is 0. A lone 50 gets a span of 10 and an axis from 45 to 55.
    if (!(span > 0)) span = low != 0 ? std::fabs(low) * 0.2 : 1.0;
    const double room = span * kSpcAxisRoom;
    // Aims at about five steps over the widened span. Values from 10 to 20 give a room of 0.5, a
    // rough step of 2.2 and a step of 5; rounding the ends outwards then makes the axis run from 5
    // to 25.
    const double step = SpcNiceStep((span + 2 * room) / 5);
    SpcScaleAxis(axis, false, std::floor((low - room) / step) * step,
                 std::ceil((high + room) / step) * step, horizontal);
}

// Converts with the value's own formatter. The charts sum and plot these converted numbers, so the
// statistics come out in the units shown on the axes.
double SpcDisplay(const TFormattedNumeric<double>& value) {
    return value.Formatter().ToDisplayUnits(value.GetValue());
}

// The line is a fit line of slope 0 whose intercept is y. The arguments 1 and 2 are the numbers
// under which Generate adds the x and the y axis, so those axes must exist under the same numbers.
void SpcHorizontalLine(CReportGraphData* graph, double y, int32_t lineStyle) {
    CRSGraphOverlayData* line = graph->AddFitLine(0, y, 1, 2);
    line->m_color = kSpcRed;
    line->m_styleNumber = lineStyle;
    line->m_shown = 1;
}

// The one-row table of statistics under a graph.
CReportTableData* SpcStatsTable(CReportTypeData* section, CReportModel& model,
                                CReportGraphData* graph, const CStr& title,
                                const std::vector<std::pair<CStr, int32_t>>& cells) {
    CReportTableData* table = section->AddTable();
    table->SetTitle(title);
    // The table is as wide as the graph above it, 75 to 775, and the cell widths passed by each
    // caller add up to those 700 units. A changed or added cell must keep that sum.
    table->SetRect(SReportRect{75, 0, 775, 14}, false);
    table->PlaceBelow(graph, 6);
    table->SetFlagBit1(false);
    table->SetShowColumnTitles(false);
    table->SetFlagBit2(false);
    table->SetShowTitle(false);
    int32_t position = 0;
    for (const auto& [text, width] : cells) {
        // Each cell is a column of its own holding a single string, which is how one row comes
        // about.
        CDataSetColumn* column = model.NewColumn();
        column->AddString(text);
        auto* node = table->InsertColumn(position++, CStr(), column);
        // InsertColumn may answer no node; the cell then keeps the width and flags it was given by
        // default.
        if (STableColumnInfo* info = node ? node->Get() : nullptr) {
            info->m_width = width;
            // Clears bits 1 and 2 of the flags and leaves the others as they are.
            info->m_flags = static_cast<uint8_t>(info->m_flags & ~0x06);
        }
    }
    return table;
}

// The first graph has nothing above it and drops its attachments; later ones hang 18 units below
// `last`, which is the previous statistics table or, for a graph without data, that graph itself.
CReportGraphData* SpcAddGraph(CReportTypeData* section, int32_t height, CReportDataItemBase* last,
                              const CStr& title) {
    CReportGraphData* graph = section->AddGraph();
    graph->SetRect(SReportRect{75, 0, 775, height}, false);
    if (last)
        graph->PlaceBelow(last, 18);
    else
        graph->ClearAttachments();
    graph->SetTitle(title);
    return graph;
}

// Stands for "nothing chosen". The variable pointers are dereferenced without a test throughout
// the charts, so an unset one holds this object and not null.
std::unique_ptr<CBaseSPCVariable> SpcNoVariable() {
    return std::make_unique<CBaseSPCVariable>();
}

}  // namespace

// Works from the sums alone, with n - 1 as the divisor of the variance. For 2, 4 and 6 the sums
// are 12 and 56: the mean is 4, the variance (56 - 48) / 2 = 4, s is 2 and cv 0.5. Without values
// all results stay 0, and a single value has a mean but an s of 0.
SControlStats ComputeControlStats(int n, double sum, double sumSquares) {
    SControlStats out;
    out.n = n;
    if (n < 1) return out;
    out.mean = sum / n;
    if (n >= 2) {
        const double var = (sumSquares - n * out.mean * out.mean) / (n - 1);
        // Rounding can push the variance of nearly equal values slightly below zero, where the
        // square root would be NaN.
        out.s = var > 0 ? std::sqrt(var) : 0;
    }
    // cv is a plain ratio, not a percentage, and is set to 0 where a mean of 0 would make it
    // undefined.
    out.cv = out.mean == 0 ? 0 : out.s / out.mean;
    return out;
}

// Fits y on x from the sums of SRegressionSums. The points (0,1), (1,3) and (2,5) give means 1 and
// 3, sxx 2, syy 8 and sxy 4, hence slope 2, intercept 1 and r 1. With n of 0 everything comes out
// as 0.
SRegressionStats ComputeRegressionStats(const SRegressionSums& sums) {
    SRegressionStats out;
    const int n = sums.n;
    out.n = n;
    const double mx = n >= 1 ? sums.x / n : 0;
    const double my = n >= 1 ? sums.y / n : 0;
    const double sxx = sums.xx - n * mx * mx;
    const double syy = sums.yy - n * my * my;
    const double sxy = sums.xy - n * mx * my;
    // When all x are equal, as with a single point, no slope is defined; 0 is used, and the line
    // lies level at the mean of y.
    out.slope = sxx == 0 ? 0 : sxy / sxx;
    out.intercept = my - out.slope * mx;
    const double sx = n >= 1 && sxx > 0 ? std::sqrt(sxx / n) : 0;
    const double sy = n >= 1 && syy > 0 ? std::sqrt(syy / n) : 0;
    const double c = n >= 1 ? sxy / n : 0;
    // If either variable does not vary there is no correlation to compute, and r is reported as 0
    // instead of dividing by zero.
    out.r = sx * sy == 0 ? 0 : c / (sx * sy);
    return out;
}

// ---- control graph ----

CControlGraph::CControlGraph() : variable(SpcNoVariable()), axisOptions(DGeneric()) {}

// The members first get valid placeholders, since axisOptions needs a DGeneric to be built; the
// assignment then copies the settings over them.
CControlGraph::CControlGraph(const CControlGraph& other)
    : CBaseDataContainer(other), variable(SpcNoVariable()), axisOptions(DGeneric()) {
    *this = other;
}

CControlGraph& CControlGraph::operator=(const CControlGraph& other) {
    if (this == &other) return *this;
    // Cloned, because each graph owns its variable alone. A source without one yields the
    // placeholder, which keeps the pointer usable.
    variable = other.variable ? other.variable->Clone() : SpcNoVariable();
    axisOptions = other.axisOptions;
    limit = other.limit;
    centerValue = other.centerValue;
    center = other.center;
    sigma = other.sigma;
    upperLimit = other.upperLimit;
    lowerLimit = other.lowerLimit;
    return *this;
}

CControlGraph::~CControlGraph() = default;

void CControlGraph::SetDefaults() {
    variable = SpcNoVariable();
    axisOptions.SetDefaults();
    limit = LimitNone;
    centerValue = 0;
    center = CenterNone;
    sigma = 3;
    upperLimit = 0;
    lowerLimit = 0;
}

uint32_t CControlGraph::GetDataSize() const {
    // The 36 bytes are the two 16-bit fields and the four doubles: 2 * 2 + 4 * 8.
    return variable->GetDataSize() + axisOptions.GetDataSize() + 36;
}

uint16_t CControlGraph::ReadData(CInStream& in) {
    if (!variable->Read(in) || !axisOptions.Read(in)) return 0;
    // The stored order is not the order of the members in the class: center comes before limit,
    // and sigma before centerValue. It must mirror WriteData. A failed read leaves the fields read
    // so far changed.
    return in.Get(center) && in.Get(limit) && in.Get(sigma) && in.Get(centerValue) &&
                   in.Get(upperLimit) && in.Get(lowerLimit)
               ? 1
               : 0;
}

uint16_t CControlGraph::WriteData(COutStream& out) const {
    if (!variable->Write(out) || !axisOptions.Write(out)) return 0;
    out.PutI16(center);
    out.PutI16(limit);
    out.PutF64(sigma);
    out.PutF64(centerValue);
    out.PutF64(upperLimit);
    out.PutF64(lowerLimit);
    return 1;
}

// ---- control chart ----

CSPCControl::CSPCControl(const CFileSpec& fileSpec, std::unique_ptr<CBaseSPCVarList> vars,
                         CMakeSPCData* maker)
    : CSPCReport(fileSpec, std::move(vars), maker) {
    // The defaults are set here because graphs and sortOrder do not exist yet while the base
    // constructor runs. Initialize follows for the same reason: only now do virtual calls reach
    // this class's overrides, and what it loads must not be overwritten by defaults.
    CSPCControl::SetDefaults();
    if (GetRootFile()) Initialize();
}

CSPCControl::~CSPCControl() = default;

CStr CSPCControl::GetReportName() const {
    return SpcChartText(kTextSPCControlName);
}

void CSPCControl::SetDefaults() {
    CSPCReport::SetDefaults();
    // Set after the base defaults, so that the chart's own name is the title that remains.
    title = GetReportName();
    sortOrder = CSPCSampleList::ByDate;
    for (CControlGraph& g : graphs) g.SetDefaults();
}

uint32_t CSPCControl::GetDataSize() const {
    // The 2 bytes are the stored sortOrder.
    uint32_t size = CSPCReport::GetDataSize() + 2;
    for (const CControlGraph& g : graphs) size += g.GetDataSize();
    return size;
}

uint16_t CSPCControl::ReadData(CInStream& in) {
    if (!CSPCReport::ReadData(in)) return 0;
    if (!in.Get(sortOrder)) return 0;
    for (CControlGraph& g : graphs) {
        if (!g.Read(in)) return 0;
        // The variable read from the file serves only to find its counterpart in the list of
        // available variables, and a clone of that entry takes its place. If the list has no
        // counterpart the whole graph goes back to its defaults, limits and axis included.
        if (const CBaseSPCVariable* entry = FindListEntry(*g.variable))
            g.variable = entry->Clone();
        else
            g.SetDefaults();
    }
    return in.Ok() ? 1 : 0;
}

uint16_t CSPCControl::WriteData(COutStream& out) const {
    if (!CSPCReport::WriteData(out)) return 0;
    out.PutI16(sortOrder);
    for (const CControlGraph& g : graphs)
        if (!g.Write(out)) return 0;
    return 1;
}

// Rebuilds the table from the graphs whose variable type is not 0. release() hands each clone to
// the table, so the graph's own variable stays independent of it.
void CSPCControl::FillVarTable(CSPCVarTable& table, uint16_t& sortOrderOut) const {
    sortOrderOut = static_cast<uint16_t>(sortOrder);
    table.Clear();
    for (const CControlGraph& g : graphs)
        if (g.variable->type != 0) table.Append(g.variable->Clone().release());
}

bool CSPCControl::EditSettings(QWidget* parent) {
    const SSPCRunHost& host = GetSPCRunHost();
    // The edit is bracketed: begun before the dialog and cancelled if the dialog answers false.
    // The host's dialog is used when one is set, the built-in one otherwise.
    BeginEditDestination();
    const bool ok =
        host.editSettings ? host.editSettings(*this, parent) : EditSPCReportSettings(*this, parent);
    if (!ok) CancelEditDestination();
    return ok;
}

CInteruptFunc* CSPCControl::Generate(CReportTypeData* section, CReportModel& model) {
    const size_t m = samples.GetVariableCount();
    if (m == 0) return nullptr;
    // The graphs share 650 units of height: one variable gets all of them, two get 325 each, three
    // get 216. The test for m of 0 above also guards this division.
    const auto h = static_cast<int32_t>(650 / m);
    static constexpr unsigned kXLabels[] = {kTextSPCAxisByDate, kTextSPCAxisByName,
                                            kTextSPCAxisDecimalYear, kTextSPCAxisMinutes,
                                            kTextSPCAxisDays};
    // sortOrder comes from a stored record, so it is checked before it indexes the labels; a value
    // outside 0 to 4 gives an empty label.
    const CStr xLabel =
        sortOrder >= 0 && sortOrder <= 4 ? SpcChartText(kXLabels[sortOrder]) : CStr();
    const auto order = static_cast<uint16_t>(sortOrder);
    const size_t count = samples.GetSampleCount();
    CReportDataItemBase* last = nullptr;
    for (size_t v = 0; v < m && v < graphs.size(); ++v) {
        const CControlGraph& g = graphs[v];
        const CBaseSPCVariable& variable = samples.GetVariable(v);
        CStr curveTitle, axisTitle;
        variable.GetCurveTitle(curveTitle);
        variable.GetAxisTitle(axisTitle);
        CReportGraphData* graph = SpcAddGraph(
            section, h, last, CStr(LoadFormat(kTextSPCControlGraphTitle) % curveTitle % xLabel));
        // Set before the test for data, so that the next graph still goes below this one when it
        // stays empty and has no table.
        last = graph;
        int n = 0;
        // Counts the samples that have a value for this variable. The loop further down skips by
        // the same status test, so n equals the number of points plotted.
        for (size_t i = 0; i < count; ++i)
            if (samples.GetStatus(i, v) != 0) ++n;
        if (n == 0) continue;

        const bool sequence = order == CSPCSampleList::ByDate || order == CSPCSampleList::ByName;
        CRSGraphAxisData* xAxis = graph->AddAxis(0, 1, xLabel);
        CRSGraphAxisData* yAxis = graph->AddAxis(2, 2, axisTitle);

        CDataSetColumn* xs = model.NewColumn();
        CDataSetColumn* ys = model.NewColumn();
        double sum = 0, sumSquares = 0;
        std::vector<double> xv, yv;
        for (size_t i = 0; i < count; ++i) {
            if (samples.GetStatus(i, v) == 0) continue;
            const double y = SpcDisplay(samples.GetValue(i, v));
            xv.push_back(samples.GetXValue(order, i));
            yv.push_back(y);
            sum += y;
            sumSquares += y * y;
        }
        xs->AddNumbers(xv.data(), xv.size());
        ys->AddNumbers(yv.data(), yv.size());
        const SControlStats stats = ComputeControlStats(n, sum, sumSquares);

        // By date or by name the axis spans 0 to one past the number of samples, counting those
        // without a value too: 12 samples give 0 to 13. The other orders fit the axis to the x
        // values.
        if (sequence)
            SpcScaleAxis(xAxis, false, 0, static_cast<double>(count) + 1, true);
        else
            SpcFitAxis(xAxis, xv, true);
        if (g.axisOptions.Automatic != 0) {
            // The lines drawn across the chart count as values.
            std::vector<double> extent = yv;
            if (g.center == CControlGraph::CenterMean) extent.push_back(stats.mean);
            if (g.center == CControlGraph::CenterValue) extent.push_back(g.centerValue);
            // Both limits are sigma times s away from the mean. A mean of 4, an s of 2 and a sigma
            // of 3 give 10 and -2. The same expressions draw the lines below, so a change must be
            // made in both places.
            if (g.limit == CControlGraph::LimitSigma) {
                extent.push_back(stats.mean + g.sigma * stats.s);
                extent.push_back(stats.mean - g.sigma * stats.s);
            } else if (g.limit == CControlGraph::LimitValues) {
                extent.push_back(g.upperLimit);
                extent.push_back(g.lowerLimit);
            }
            SpcFitAxis(yAxis, extent, false);
        } else {
            SpcScaleAxis(yAxis, false, g.axisOptions.Minimum.GetValue(),
                         g.axisOptions.Maximum.GetValue(), false);
        }

        // Line style 0 marks the centre line and 1 the limits. With a single sample s is 0, so
        // both sigma limits fall on the mean.
        if (g.center == CControlGraph::CenterMean)
            SpcHorizontalLine(graph, stats.mean, 0);
        else if (g.center == CControlGraph::CenterValue)
            SpcHorizontalLine(graph, g.centerValue, 0);
        if (g.limit == CControlGraph::LimitSigma) {
            SpcHorizontalLine(graph, stats.mean + g.sigma * stats.s, 1);
            SpcHorizontalLine(graph, stats.mean - g.sigma * stats.s, 1);
        } else if (g.limit == CControlGraph::LimitValues) {
            SpcHorizontalLine(graph, g.upperLimit, 1);
            SpcHorizontalLine(graph, g.lowerLimit, 1);
        }

        CRSGraphCurveData* curve = graph->AddCurve(curveTitle, xs, 1, ys, 2);
        // Straight segments between the measured values: a smoothed line would draw values
        // between samples that were never measured.
        curve->SetStyleByte18(0);
        curve->SetGraphType(3);
        curve->SetMarker(1);
        curve->SetColor(kSpcBlue);
        curve->SetLineStyle(0);
        curve->Show();

        // The table becomes `last`, which puts the next graph below it and not over it.
        last = SpcStatsTable(section, model, graph, CStr(LoadFormat(kTextSPCControlTable) % v),
                             {{CStr(LoadFormat(kTextSPCMean) % stats.mean), 160},
                              {CStr(LoadFormat(kTextSPCStdDev) % stats.s), 220},
                              {CStr(LoadFormat(kTextSPCCoeffVar) % stats.cv), 160},
                              {CStr(LoadFormat(kTextSPCControlCount) % n), 160}});
    }
    return nullptr;
}

// ---- regression chart ----

SRegressionAxis::SRegressionAxis() : variable(SpcNoVariable()), axisOptions(DGeneric()) {}

CSPCRegression::CSPCRegression(const CFileSpec& fileSpec, std::unique_ptr<CBaseSPCVarList> vars,
                               CMakeSPCData* maker)
    : CSPCReport(fileSpec, std::move(vars), maker) {
    // As in the control chart, the defaults need the finished members, and Initialize must come
    // after them.
    CSPCRegression::SetDefaults();
    if (GetRootFile()) Initialize();
}

CSPCRegression::~CSPCRegression() = default;

CStr CSPCRegression::GetReportName() const {
    return SpcChartText(kTextSPCRegressionName);
}

void CSPCRegression::SetDefaults() {
    CSPCReport::SetDefaults();
    title = GetReportName();
    labelPoints = 0;
    for (SRegressionAxis& a : axes) {
        a.variable = SpcNoVariable();
        a.axisOptions.SetDefaults();
    }
}

uint32_t CSPCRegression::GetDataSize() const {
    // The 2 bytes are labelPoints. The axes add their variable and options directly, as
    // SRegressionAxis has no record of its own.
    uint32_t size = CSPCReport::GetDataSize() + 2;
    for (const SRegressionAxis& a : axes)
        size += a.variable->GetDataSize() + a.axisOptions.GetDataSize();
    return size;
}

uint16_t CSPCRegression::ReadData(CInStream& in) {
    if (!CSPCReport::ReadData(in)) return 0;
    if (!in.Get(labelPoints)) return 0;
    for (SRegressionAxis& a : axes) {
        if (!a.variable->Read(in) || !a.axisOptions.Read(in)) return 0;
        // Only the variable is dropped when the list has no counterpart; the axis options just
        // read are kept, unlike in the control chart.
        if (const CBaseSPCVariable* entry = FindListEntry(*a.variable))
            a.variable = entry->Clone();
        else
            a.variable = SpcNoVariable();
    }
    return in.Ok() ? 1 : 0;
}

uint16_t CSPCRegression::WriteData(COutStream& out) const {
    if (!CSPCReport::WriteData(out)) return 0;
    out.PutI16(labelPoints);
    for (const SRegressionAxis& a : axes)
        if (!a.variable->Write(out) || !a.axisOptions.Write(out)) return 0;
    return 1;
}

void CSPCRegression::FillVarTable(CSPCVarTable& table, uint16_t& sortOrderOut) const {
    // This chart has no sort setting, so the order is always by date.
    sortOrderOut = CSPCSampleList::ByDate;
    table.Clear();
    // Without an x variable there is nothing to plot against, and the table is left empty even if
    // y variables are chosen.
    if (axes[0].variable->type == 0) return;
    table.Append(axes[0].variable->Clone().release());
    for (size_t i = 1; i < axes.size(); ++i)
        if (axes[i].variable->type != 0) table.Append(axes[i].variable->Clone().release());
}

bool CSPCRegression::EditSettings(QWidget* parent) {
    const SSPCRunHost& host = GetSPCRunHost();
    BeginEditDestination();
    const bool ok =
        host.editSettings ? host.editSettings(*this, parent) : EditSPCReportSettings(*this, parent);
    if (!ok) CancelEditDestination();
    return ok;
}

CInteruptFunc* CSPCRegression::Generate(CReportTypeData* section, CReportModel& model) {
    const size_t m = samples.GetVariableCount();
    // Variable 0 is x, so at least one more is needed. This also keeps the m - 1 in the height
    // below from being 0.
    if (m < 2) return nullptr;
    const auto h = static_cast<int32_t>(650 / (m - 1));
    const size_t count = samples.GetSampleCount();
    const CBaseSPCVariable& x = samples.GetVariable(0);
    CStr xCurve, xAxisTitle;
    x.GetCurveTitle(xCurve);
    x.GetAxisTitle(xAxisTitle);
    CReportDataItemBase* last = nullptr;
    for (size_t L = 1; L < m && L < axes.size(); ++L) {
        const CBaseSPCVariable& y = samples.GetVariable(L);
        CStr yCurve, yAxisTitle;
        y.GetCurveTitle(yCurve);
        y.GetAxisTitle(yAxisTitle);
        CReportGraphData* graph = SpcAddGraph(
            section, h, last, CStr(LoadFormat(kTextSPCRegressionGraphTitle) % yCurve % xCurve));
        last = graph;
        int n = 0;
        // A sample counts only if it has both x and y, and the loop that collects the points
        // applies the same test.
        for (size_t i = 0; i < count; ++i)
            if (samples.GetStatus(i, 0) != 0 && samples.GetStatus(i, L) != 0) ++n;
        if (n == 0) continue;

        CRSGraphAxisData* xAxis = graph->AddAxis(0, 1, xAxisTitle);
        CRSGraphAxisData* yAxis = graph->AddAxis(2, 2, yAxisTitle);

        CDataSetColumn* xs = model.NewColumn();
        CDataSetColumn* ys = model.NewColumn();
        CDataSetColumn* labels = model.NewColumn();
        SRegressionSums sums;
        std::vector<double> xv, yv;
        for (size_t i = 0; i < count; ++i) {
            if (samples.GetStatus(i, 0) == 0 || samples.GetStatus(i, L) == 0) continue;
            const double px = SpcDisplay(samples.GetValue(i, 0));
            const double py = SpcDisplay(samples.GetValue(i, L));
            xv.push_back(px);
            yv.push_back(py);
            sums.Add(px, py);
            // The label is the sample's place in the whole list, counted from 1, not the place
            // among the plotted points. If the second of three samples lacks a value, the points
            // are labelled 1 and 3. One label is added for each point, which keeps this column in
            // step with xs and ys.
            if (labelPoints != 0) labels->AddString(CStr(MakeFormat(u"%d") % (i + 1)));
        }
        xs->AddNumbers(xv.data(), xv.size());
        ys->AddNumbers(yv.data(), yv.size());
        const SRegressionStats stats = ComputeRegressionStats(sums);
        // Axis options in display units of their own format; an automatic one fits the points.
        auto scale = [&](const CGraphAxisOptions& o, CRSGraphAxisData* axis,
                         const std::vector<double>& values, bool horizontal) {
            if (o.Automatic != 0)
                SpcFitAxis(axis, values, horizontal);
            else
                SpcScaleAxis(axis, false, SpcDisplay(o.Minimum), SpcDisplay(o.Maximum), horizontal);
        };
        scale(axes[0].axisOptions, xAxis, xv, true);
        scale(axes[L].axisOptions, yAxis, yv, false);

        CRSGraphCurveData* curve = graph->AddCurve(yCurve, xs, 1, ys, 2);
        curve->SetStyleByte18(0);
        curve->SetGraphType(2);
        curve->SetMarker(1);
        curve->SetColor(kSpcBlue);
        curve->SetLineStyle(0);
        curve->Show();
        if (labelPoints != 0) {
            curve->SetDataColumn(3, labels, 0);
            // Each label to the right of its marker, not over it.
            curve->m_styleByte44 = kSpcLabelRightOfPoint;
        }

        // The fitted line uses the slope and intercept computed from display units, the same units
        // as the plotted points.
        CRSGraphOverlayData* line = graph->AddFitLine(stats.slope, stats.intercept, 1, 2);
        line->m_color = kSpcRed;
        line->m_styleNumber = 0;
        line->m_shown = 1;

        last = SpcStatsTable(section, model, graph, CStr(LoadFormat(kTextSPCRegressionTable) % L),
                             {{CStr(LoadFormat(kTextSPCSlope) % stats.slope), 150},
                              {CStr(LoadFormat(kTextSPCIntercept) % stats.intercept), 150},
                              {CStr(LoadFormat(kTextSPCCorrelation) % stats.r), 250},
                              {CStr(LoadFormat(kTextSPCRegressionCount) % n), 150}});
    }
    return nullptr;
}
