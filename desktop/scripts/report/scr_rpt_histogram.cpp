/*
 * Counts how often recorded channel values fall into equal bins and plots the counts over the bin
 * centres. The graph is made in two steps: BuildGraph lays out the axes, curves and empty data-set
 * columns, and FillHistogram later finds those columns again through the curves. The second step
 * therefore needs the first, with the same m_enabled settings in both. The series share one set of
 * limits and one bin count, so a single column of centres serves them together. The settings are
 * stored in a fixed field order that reading and writing must both follow.
 */
#include "desktop/scripts/report/scr_rpt_histogram.h"

#include <cmath>

#include "desktop/report/report_graph.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_table.h"
#include "desktop/report/report_type.h"
#include "desktop/report/table_builder.h"
#include "desktop/scripts/report/scr_rpt_table.h"
#include "desktop/scripts/sample/scr_collected_data.h"
#include "desktop/scripts/scr_anl_script.h"
#include "desktop/scripts/scr_library.h"

namespace {

constexpr int32_t kHistLeft = 75;
constexpr int32_t kHistRight = 775;
constexpr int32_t kHistHeight = 650;
constexpr int32_t kHistGap = 6;
// Stands in for a limit of zero or less on a logarithmic scale, where the logarithm would not be
// finite.
constexpr double kHistSmallestLogEnd = 1e-30;
constexpr unsigned kMsgHistOptionsTitle = 2166;
constexpr unsigned kMsgHistTitleRow = 2096;
constexpr unsigned kMsgHistSeriesRow = 2107;
constexpr unsigned kMsgHistNoSeries = 2155;

// Gives an empty name for a channel outside the library's list, which includes kNoChannel.
CStr HistChannelName(uint32_t kind, uint16_t channel) {
    const SScrLibrary& library = GetScriptLibrary(kind);
    return channel < library.signalDescs.size()
               ? CStr::CStrFromResource(library.signalDescs[channel].nameId)
               : CStr();
}

}  // namespace

// ---- bins ----

void CHistogramBins::SetUp(uint32_t bins, double low, double high, bool logarithmic) {
    // Limits given in reverse order are accepted. Equal limits leave no bins at all, so FindCell
    // then sorts values into underflow or overflow before it reaches the division by a zero span.
    if (low > high) std::swap(low, high);
    m_log = logarithmic;
    m_low = low;
    m_high = high;
    m_bins.assign(low == high ? 0 : bins, 0.0);
    m_tLow = logarithmic ? std::log(low) : low;
    m_tHigh = logarithmic ? std::log(high) : high;
    m_overflow = 0;
    m_underflow = 0;
}

// The range is half open: low belongs to the first bin, high already to the overflow. With 128
// linear bins over 0 to 1, x = 0.5 gives 128 * 0.5 = 64, so bin 64. With 3 logarithmic bins over 1
// to 1000, x = 50 gives 3 * 3.91 / 6.91, about 1.7, so bin 1. The returned reference holds only
// until the next SetUp, which refills the vector.
double& CHistogramBins::FindCell(double x) {
    if (x < m_low) return m_underflow;
    if (x >= m_high) return m_overflow;
    const double t = m_log ? std::log(x) : x;
    // A NaN passes both range tests above and stays NaN here; the negated comparison below sends
    // it to the overflow instead of using it as an index.
    const double at = static_cast<double>(m_bins.size()) * (t - m_tLow) / (m_tHigh - m_tLow);
    // Rounding at the top end could reach past the last bin.
    if (!(at >= 0) || at >= static_cast<double>(m_bins.size())) return m_overflow;
    return m_bins[static_cast<size_t>(at)];
}

std::vector<double> CHistogramBins::GetCentres() const {
    std::vector<double> centres(m_bins.size());
    const double n = static_cast<double>(m_bins.size());
    for (size_t i = 0; i < m_bins.size(); ++i) {
        // The middle is taken on the transformed scale. Two logarithmic bins over 1 to 100 have
        // their centres near 3.16 and 31.6, not at arithmetic midpoints.
        const double c = (m_tHigh - m_tLow) * (static_cast<double>(i) + 0.5) / n + m_tLow;
        centres[i] = m_log ? std::exp(c) : c;
    }
    return centres;
}

// ---- the item ----

CScrRptHistogram::CScrRptHistogram(uint32_t kind) : CScrRptItem(kind) {
    m_channels.fill(kNoChannel);
    SetDefaults();
}

void CScrRptHistogram::SetDefaults() {
    m_showIf.SetDefaults();
    m_channels = {0, 1, 1, 1, 1, 1};
    m_enabled = {1, 0, 0, 0, 0, 0};
    m_scale = 1;
    m_min = 0;
    m_max = 1.0;
    m_binCount = 128;
    m_title = CStr::CStrFromResource(kMsgDefaultTitle);
}

uint16_t CScrRptHistogram::ReadData(CInStream& in) {
    const uint8_t v = m_version;
    // Version 4 holds the whole show-if condition, version 3 a single condition word, and older
    // versions none.
    if (!ReadShowIf(in, v, 4)) return 0;
    for (auto& c : m_channels) in.Get(c);
    // Version 1 kept the title as ASCII text of fixed width; later versions use the string's own
    // stream form.
    if (v == 1 ? !m_title.ReadAscii(in, kOldTitleWidth) : !m_title.Read(in)) return 0;
    for (auto& e : m_enabled) in.Get(e);
    in.Get(m_scale);
    in.Get(m_min);
    in.Get(m_max);
    in.Get(m_binCount);
    return in.Ok() ? 1 : 0;
}

// The fixed fields take 44 bytes: 12 for the channels, 12 for the enabled flags, 2 for the scale,
// 16 for the limits and 2 for the bin count. A new field needs a higher version, a matching read
// and a new constant in GetDataSize.
uint16_t CScrRptHistogram::WriteData(COutStream& out) const {
    m_showIf.Write(out);
    for (uint16_t c : m_channels) out.PutU16(c);
    m_title.Write(out);
    for (uint16_t e : m_enabled) out.PutU16(e);
    out.PutU16(m_scale);
    out.PutF64(m_min);
    out.PutF64(m_max);
    out.PutU16(m_binCount);
    return 1;
}

void CScrRptHistogram::BuildGraph(CReportGraphData& graph, CReportModel& model) const {
    graph.SetTitle(m_title);
    const SScrLibrary& library = GetScriptLibrary(m_kind);
    // The x axis takes its name and unit from series 0 alone, even when that series is disabled.
    const CStr unit = m_channels[0] < library.signalDescs.size()
                          ? CStr::CStrFromResource(library.signalDescs[m_channels[0]].unitCode)
                          : CStr();
    CRSGraphAxisData* x =
        graph.AddAxis(0, 1,
                      CStr(MakeFormat(u"%s (%s)") %
                           HistChannelName(m_kind, m_channels[0]).ToWide() % unit.ToWide()));
    CRSGraphAxisData* y = graph.AddAxis(2, 2, CStr(u"Counts"));
    if (x) {
        x->m_options[0] = 0;
        x->m_options[1] = 0;
        x->m_options[2] = m_scale == 1 ? 1 : 0;
        x->m_storedMin = m_min;
        x->m_storedMax = m_max;
    }
    if (y) {
        y->m_options[0] = 0;
        y->m_options[1] = 1;
        y->m_options[2] = 1;
        y->m_storedMin = 0;
    }
    CDataSetColumn* centres = model.NewColumn();
    std::array<CDataSetColumn*, kSeriesCount> counts{};
    // Columns are made for disabled series too, but only enabled ones get a curve.
    for (auto& c : counts) c = model.NewColumn();
    for (uint16_t i = 0; i < kSeriesCount; ++i) {
        if (!m_enabled[i]) continue;
        CRSGraphCurveData* curve =
            graph.AddCurve(HistChannelName(m_kind, m_channels[i]), centres, 1, counts[i], 2);
        if (!curve) continue;
        curve->Show();
        // The colour follows the series index rather than the curve's position, so disabling one
        // series does not recolour the others.
        curve->SetColor(CReportType::GetCurveColor(i));
        curve->SetSecondColor(CReportType::GetCurveColor(i));
        curve->SetLineStyle(0);
        curve->SetGraphType(0);
    }
    graph.SetLegendMode(2);
}

void CScrRptHistogram::FillHistogram(CReportGraphData& graph, const CScrRecTable& table,
                                     CScrCollTableData& data) const {
    std::array<CDataSetColumn*, kSeriesCount> columns{};
    CDataSetColumn* centreColumn = nullptr;
    size_t next = 0;
    for (uint16_t i = 0; i < kSeriesCount; ++i) {
        if (!m_enabled[i]) continue;
        // Curves are numbered over the enabled series only: with series 0 and 3 enabled, series 3
        // is curve 1.
        CRSGraphCurveData* curve = graph.GetCurve(next++);
        if (!curve) continue;
        if (!centreColumn) {
            // The curves share their x column, so it is taken and cleared once, from the first
            // curve found.
            centreColumn = curve->GetColumn(0);
            if (centreColumn) centreColumn->Clear();
        }
        columns[i] = curve->GetColumn(1);
        if (columns[i]) columns[i]->Clear();
    }
    std::array<uint16_t, kSeriesCount> positions{};
    for (uint16_t i = 0; i < kSeriesCount; ++i) {
        positions[i] = m_enabled[i] ? ScrFindChannel(table, m_channels[i]) : 0;
        // One enabled channel absent from the table ends the filling for the whole graph. The
        // columns were cleared before, so the graph stays empty instead of showing old counts.
        if (positions[i] >= table.GetChannelCount()) return;
    }
    const bool logarithmic = m_scale == 0;
    double low = m_min;
    double high = m_max;
    if (logarithmic) {
        // If both limits are zero or less they become equal here, and SetUp then makes no bins.
        if (low <= 0) low = kHistSmallestLogEnd;
        if (high <= 0) high = kHistSmallestLogEnd;
    }
    std::array<CHistogramBins, kSeriesCount> bins;
    for (auto& b : bins) b.SetUp(m_binCount, low, high, logarithmic);
    const uint32_t count = std::min(data.GetRowCount(), kPointLimit);
    for (uint32_t n = 0; n < count; ++n) {
        const uint8_t* point = data.GetPoint(n);
        if (!point) break;
        for (uint16_t i = 0; i < kSeriesCount; ++i)
            if (m_enabled[i])
                bins[i].FindCell(CScrCollTableData::PointValue(point, positions[i])) += 1;
    }
    // Series 0 has its bins set up even when disabled, so its centres are available in either
    // case.
    const std::vector<double> centres = bins[0].GetCentres();
    if (centreColumn) centreColumn->AddNumbers(centres.data(), centres.size());
    for (uint16_t i = 0; i < kSeriesCount; ++i)
        if (m_enabled[i] && columns[i])
            columns[i]->AddNumbers(bins[i].GetBins().data(), bins[i].GetBins().size());
}

CReportDataItemBase* CScrRptHistogram::AddToReport(CReportTypeData& section, CReportModel& model,
                                                   CReportDataItemBase* last,
                                                   const CScrRecTable& table,
                                                   CScrCollTableData& data,
                                                   const std::shared_ptr<CSampleLog>& log,
                                                   const CStr& reportTitle) {
    (void)log;
    (void)reportTitle;
    CReportGraphData* graph = section.AddGraph();
    // Without a graph the previous item stays the last one, so the next item can still be placed
    // below it.
    if (!graph) return last;
    graph->SetRect({kHistLeft, 0, kHistRight, kHistHeight}, true);
    if (last)
        graph->PlaceBelow(last, kHistGap);
    else
        graph->ClearAttachments();
    // The curves and their columns must exist before FillHistogram looks them up.
    BuildGraph(*graph, model);
    FillHistogram(*graph, table, data);
    return graph;
}

CReportDataItemBase* CScrRptHistogram::AddOptionSection(CReportTypeData& section,
                                                        CReportModel& model,
                                                        CReportDataItemBase* last) const {
    auto table = COptionTableBuilder::ConstructAfter(
        &section, last, CStr::CStrFromResource(kMsgHistOptionsTitle), kHistLeft, kHistRight, model);
    table.SetLabelShare(0.5);
    table.AddRowRes(kMsgHistTitleRow, m_title);
    AddConditionRows(table);
    // Disabled series get a row as well, with a text saying so; the numbers in the labels start at
    // 0.
    for (uint16_t i = 0; i < kSeriesCount; ++i)
        table.AddRow(CStr(LoadFormat(kMsgHistSeriesRow) % static_cast<int>(i)),
                     m_enabled[i] ? HistChannelName(m_kind, m_channels[i])
                                  : CStr::CStrFromResource(kMsgHistNoSeries));
    return last;
}
