/*
 * Stores the settings of a graph item and turns them into a graph in a report. AddToReport places
 * the graph, then BuildGraph creates its axes, columns and curves, and FillGraph loads the
 * recorded points into those columns. FillGraph finds the columns by counting the enabled curves
 * in the order BuildGraph added them, so both must see the same settings and must walk the
 * channels alike. In the per-axis arrays, entry 0 is the x axis, entry 1 the first curve, which is
 * always drawn, and entries 2 and up the optional curves.
 */
#include "desktop/scripts/report/scr_rpt_graph.h"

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

constexpr int32_t kGraphLeft = 75;
constexpr int32_t kGraphRight = 775;
constexpr int32_t kGraphHeight = 650;
constexpr int32_t kGraphGap = 6;
constexpr uint8_t kGraphLayoutCode = 2;
constexpr unsigned kMsgGraphOptionsTitle = 2103;
constexpr unsigned kMsgGraphTitleRow = 2096;
constexpr unsigned kMsgGraphPointsRow = 2104;
constexpr unsigned kMsgGraphLinesRow = 2105;
constexpr unsigned kMsgGraphXRow = 2121;
constexpr unsigned kMsgGraphCurveRow = 2107;
constexpr unsigned kMsgGraphNoCurve = 2155;
constexpr unsigned kMsgGraphRecordedTime = 2156;
constexpr unsigned kMsgGraphElapsedTime = 2157;
constexpr unsigned kMsgGraphMinutes = 1128;

// A channel number past the end of the library's list gives an empty name instead of an index out
// of range.
CStr GraphChannelName(uint32_t kind, uint16_t channel) {
    const SScrLibrary& library = GetScriptLibrary(kind);
    return channel < library.signalDescs.size()
               ? CStr::CStrFromResource(library.signalDescs[channel].nameId)
               : CStr();
}

CStr GraphAxisTitle(const CStr& name, const CStr& unit) {
    return CStr(MakeFormat(u"%s (%s)") % name.ToWide() % unit.ToWide());
}

CStr GraphChannelAxisTitle(uint32_t kind, uint16_t channel) {
    const SScrLibrary& library = GetScriptLibrary(kind);
    const CStr unit = channel < library.signalDescs.size()
                          ? CStr::CStrFromResource(library.signalDescs[channel].unitCode)
                          : CStr();
    return GraphAxisTitle(GraphChannelName(kind, channel), unit);
}

// The colour is packed with red in the lowest byte, then green, then blue: 255 is pure red. The
// automatic-colour bit is cleared together with setting the parts, so the font is marked as having
// a colour of its own.
void SetGraphFontColor(SReportFont& font, int32_t color) {
    font.m_red = static_cast<uint8_t>(color & 0xFF);
    font.m_green = static_cast<uint8_t>((color >> 8) & 0xFF);
    font.m_blue = static_cast<uint8_t>((color >> 16) & 0xFF);
    font.m_styleBits = static_cast<uint8_t>(font.m_styleBits & ~SReportFont::kAutoColor);
}

}  // namespace

CScrRptGraph::CScrRptGraph(uint32_t kind) : CScrRptItem(kind) {
    m_channels.fill(kNoChannel);
    SetDefaults();
}

// A new graph shows one curve, channel 0, as a line without points against the elapsed time, with
// automatic ranges on every axis. The limits 0 to 1 count only once an automatic range is switched
// off.
void CScrRptGraph::SetDefaults() {
    m_showIf.SetDefaults();
    m_window = SScrPointWindow{};
    m_points = 0;
    m_lines = 1;
    m_channels = {kNoChannel, 0, 1, 1, 1, 1, 1};
    m_scale.fill(1);
    m_autoRange.fill(1);
    m_min.fill(0.0);
    m_max.fill(1.0);
    m_enabled = {1, 1, 0, 0, 0, 0, 0};
    m_xMode = kElapsedTime;
    m_title = CStr::CStrFromResource(kMsgDefaultTitle);
}

// Reads the layout of the stored version, which differs in the number of axes, the x mode, the
// curve flags and the title. Members are set as they are read, so a result of 0 can leave the item
// partly changed.
uint16_t CScrRptGraph::ReadData(CInStream& in) {
    const uint8_t v = m_version;
    if (!ReadShowIf(in, v, 6)) return 0;
    m_window.Read(in);
    in.Get(m_points);
    in.Get(m_lines);
    // The first version kept three axes; the others take plain defaults.
    const size_t stored = v == 1 ? 3 : kAxisCount;
    // Only version 1 gets here with anything to fill, namely axes 3 to 6. Their limits are both 0,
    // which does no harm as the automatic range is on and BuildGraph then passes no limits.
    for (size_t k = 0; k < kAxisCount; ++k) {
        if (k >= stored) {
            m_channels[k] = 1;
            m_scale[k] = 1;
            m_autoRange[k] = 1;
            m_min[k] = 0;
            m_max[k] = 0;
        }
    }
    // The values are stored array by array, not axis by axis, so these loops must keep the order
    // of those in WriteData.
    for (size_t k = 0; k < stored; ++k) in.Get(m_channels[k]);
    for (size_t k = 0; k < stored; ++k) in.Get(m_scale[k]);
    for (size_t k = 0; k < stored; ++k) in.Get(m_autoRange[k]);
    for (size_t k = 0; k < stored; ++k) in.Get(m_min[k]);
    for (size_t k = 0; k < stored; ++k) in.Get(m_max[k]);
    // Up to version 2 a single number told the x axis: 0 for a channel, anything else for recorded
    // time. Elapsed time cannot come from such data, and the time base was not stored, so it is
    // set to 0.
    if (v <= 2) {
        const uint16_t t = in.Get<uint16_t>();
        m_xMode = t == 0 ? kChannelX : kRecordedTime;
        m_window.timeBase = 0;
    } else {
        in.Get(m_xMode);
        in.Get(m_window.timeBase);
    }
    // Version 1 had one switch, for the second curve, and kept it before the title. Later versions
    // keep the whole array of flags after the title.
    if (v == 1) {
        const uint16_t e = in.Get<uint16_t>();
        m_enabled = {1, 1, e, 0, 0, 0, 0};
    }
    // Versions 1 to 3 hold the title as narrow text of a fixed width. It must be read in its own
    // form, or the flags that follow would be taken from the wrong place.
    if (v <= 3 ? !m_title.ReadAscii(in, kOldTitleWidth) : !m_title.Read(in)) return 0;
    if (v >= 2)
        for (auto& e : m_enabled) in.Get(e);
    // The plain reads above are not checked one by one; a stream that failed in any of them is
    // caught here.
    return in.Ok() ? 1 : 0;
}

// Writes the newest layout only. A change of order or of a field's size needs a new version and a
// matching branch in ReadData.
uint16_t CScrRptGraph::WriteData(COutStream& out) const {
    m_showIf.Write(out);
    m_window.Write(out);
    out.PutU16(m_points);
    out.PutU16(m_lines);
    for (uint16_t c : m_channels) out.PutU16(c);
    for (uint16_t s : m_scale) out.PutU16(s);
    for (uint16_t a : m_autoRange) out.PutU16(a);
    for (double x : m_min) out.PutF64(x);
    for (double x : m_max) out.PutF64(x);
    out.PutU16(m_xMode);
    out.PutU16(m_window.timeBase);
    m_title.Write(out);
    for (uint16_t e : m_enabled) out.PutU16(e);
    return 1;
}

// Sets up the graph without any data, so the columns stay empty until FillGraph runs. The x title
// names the recorded or elapsed time in minutes, or else the x channel with its unit.
void CScrRptGraph::BuildGraph(CReportGraphData& graph, CReportModel& model) const {
    graph.SetTitle(m_title);
    CStr xTitle;
    if (m_xMode == kRecordedTime)
        xTitle = GraphAxisTitle(CStr::CStrFromResource(kMsgGraphRecordedTime),
                                CStr::CStrFromResource(kMsgGraphMinutes));
    else if (m_xMode == kElapsedTime)
        xTitle = GraphAxisTitle(CStr::CStrFromResource(kMsgGraphElapsedTime),
                                CStr::CStrFromResource(kMsgGraphMinutes));
    else
        xTitle = GraphChannelAxisTitle(m_kind, m_channels[0]);
    std::array<CRSGraphAxisData*, kAxisCount> axes{};
    axes[0] = graph.AddAxis(0, 1, xTitle);
    // Axis k gets the number k + 1: 1 for x, 2 for the first curve, 3 to 7 for the optional ones.
    // The AddCurve calls below refer to the axes by these numbers. Axes are added for switched-off
    // curves too, which keeps the numbering fixed.
    for (uint16_t k = 1; k < kAxisCount; ++k)
        axes[k] =
            graph.AddAxis(k == 1 ? 2 : 3, k + 1, GraphChannelAxisTitle(m_kind, m_channels[k]));
    // Starts at 1 for the first curve, whatever its own flag says. With one optional curve the
    // count is 2 and the y axes keep their font colours; with two it is 3, and each y axis is
    // coloured so that it can be matched to its curve.
    int curves = 1;
    for (uint16_t k = 2; k < kAxisCount; ++k) curves += m_enabled[k] ? 1 : 0;
    const int32_t grey = 128 | (128 << 8) | (128 << 16);
    for (uint16_t k = 0; k < kAxisCount; ++k) {
        CRSGraphAxisData* axis = axes[k];
        if (!axis) continue;
        const uint8_t automatic = m_autoRange[k] ? 1 : 0;
        axis->m_options[0] = automatic;
        axis->m_options[1] = automatic;
        axis->m_options[2] = m_scale[k] == 1 ? 1 : 0;
        // Fixed limits are handed over only when the automatic range is off.
        if (!automatic) {
            axis->m_storedMin = m_min[k];
            axis->m_storedMax = m_max[k];
        }
        if (k == 0) {
            SetGraphFontColor(axis->m_titleFont, 0);
            SetGraphFontColor(axis->m_tickFont, grey);
        } else if (curves >= 3) {
            const int32_t color = CReportType::GetCurveColor(k - 1);
            SetGraphFontColor(axis->m_titleFont, color);
            SetGraphFontColor(axis->m_tickFont, color);
        }
    }
    // One x column and six y columns, the first for the first curve.
    CDataSetColumn* x = model.NewColumn();
    std::array<CDataSetColumn*, kAxisCount - 1> y{};
    // Column y[k - 1] belongs to axis k. The columns of switched-off curves are created as well
    // but are tied to no curve.
    for (auto& c : y) c = model.NewColumn();
    // 1 is lines only, 2 points only and 3 both. With neither chosen the result is also 3, so the
    // curve does not vanish.
    const uint8_t type = m_lines && !m_points ? 1 : !m_lines && m_points ? 2 : 3;
    const auto style = [type](CRSGraphCurveData* curve, int32_t color, uint8_t marker) {
        if (!curve) return;
        curve->SetMarker(marker);
        curve->SetColor(color);
        curve->SetLineStyle(0);
        curve->Show();
        curve->SetGraphType(type);
    };
    style(graph.AddCurve(GraphChannelName(m_kind, m_channels[1]), x, 1, y[0], 2), 255, 1);
    for (uint16_t j = 2; j < kAxisCount; ++j) {
        if (!m_enabled[j]) continue;
        // Curve j takes axis j + 1 and the colour its axis got above. As j runs from 2 to 6 here,
        // the marker number is j itself.
        style(graph.AddCurve(GraphChannelName(m_kind, m_channels[j]), x, 1, y[j - 1], j + 1),
              CReportType::GetCurveColor(j - 1), static_cast<uint8_t>(j % 10));
    }
    graph.SetLegendMode(kGraphLayoutCode);
}

// Replaces the contents of the curves' columns with the points of the chosen window. The graph
// must come from BuildGraph with the same settings; a graph without curves is left alone.
void CScrRptGraph::FillGraph(CReportGraphData& graph, const CScrRecTable& table,
                             CScrCollTableData& data) const {
    CRSGraphCurveData* first = graph.GetCurve(0);
    if (!first) return;
    CDataSetColumn* xColumn = first->GetColumn(0);
    std::vector<std::pair<uint16_t, CDataSetColumn*>> ys;  // position, column
    // The columns are emptied before the channels are checked, so a table that lacks a channel
    // gives an empty graph and not the points of an earlier fill.
    if (xColumn) xColumn->Clear();
    if (first->GetColumn(1)) first->GetColumn(1)->Clear();
    ys.emplace_back(ScrFindChannel(table, m_channels[1]), first->GetColumn(1));
    size_t next = 1;
    for (uint16_t j = 2; j < kAxisCount; ++j) {
        if (!m_enabled[j]) continue;
        // The curve index advances for enabled channels only. If just channels 2 and 5 are on,
        // they are curves 1 and 2.
        CRSGraphCurveData* curve = graph.GetCurve(next++);
        CDataSetColumn* column = curve ? curve->GetColumn(1) : nullptr;
        if (column) column->Clear();
        ys.emplace_back(ScrFindChannel(table, m_channels[j]), column);
    }
    // For a time axis the position is not used as a channel; 0 merely lets it pass the check
    // below.
    const uint16_t xPosition = m_xMode == kChannelX ? ScrFindChannel(table, m_channels[0]) : 0;
    const uint16_t count = table.GetChannelCount();
    if (xPosition >= count) return;
    // One missing channel stops the whole fill, because the curves share the x column and are
    // filled row by row.
    for (const auto& [position, column] : ys)
        if (position >= count) return;
    // Elapsed time counts from the first row of the whole table, not from the first row of the
    // window. A window that begins later therefore starts at an x above 0.
    const uint8_t* firstPoint = data.GetRowCount() ? data.GetPoint(0) : nullptr;
    const uint32_t t0 = firstPoint ? CScrCollTableData::PointTime(firstPoint) : 0;
    const SScrPointWindow::SRange range = m_window.Select(data);
    // Needs a step of at least 1 and an end not before the start. With start 10, end 20 and step 2
    // it gives 5 points, rows 10, 12, 14, 16 and 18.
    const uint32_t n = (range.end - range.start) / range.step;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* point = data.GetPoint(range.start + i * range.step);
        if (!point) break;
        const uint32_t t = CScrCollTableData::PointTime(point);
        double x = 0;
        // A channel value goes in as recorded, while times are divided by 60000 to turn
        // milliseconds into minutes. With t0 at 120000, a point at 300000 is at 3.0 elapsed or 5.0
        // recorded minutes.
        if (m_xMode == kChannelX)
            x = CScrCollTableData::PointValue(point, xPosition);
        else if (m_xMode == kElapsedTime)
            x = static_cast<double>(t - t0) / 60000.0;
        else
            x = static_cast<double>(t) / 60000.0;
        // Each row adds one number to the x column and one to every y column, so equal positions
        // in the columns belong to the same point.
        if (xColumn) xColumn->AddNumbers(&x, 1);
        for (const auto& [position, column] : ys) {
            const double value = CScrCollTableData::PointValue(point, position);
            if (column) column->AddNumbers(&value, 1);
        }
    }
}

// Returns the item that the next one is to be placed below: the new graph, or the unchanged last
// item if no graph could be added.
CReportDataItemBase* CScrRptGraph::AddToReport(CReportTypeData& section, CReportModel& model,
                                               CReportDataItemBase* last, const CScrRecTable& table,
                                               CScrCollTableData& data,
                                               const std::shared_ptr<CSampleLog>& log,
                                               const CStr& reportTitle) {
    (void)log;
    (void)reportTitle;
    CReportGraphData* graph = section.AddGraph();
    if (!graph) return last;
    graph->SetRect({kGraphLeft, 0, kGraphRight, kGraphHeight}, true);
    // The first item of a section has nothing above it, so its attachments are cleared instead.
    if (last)
        graph->PlaceBelow(last, kGraphGap);
    else
        graph->ClearAttachments();
    BuildGraph(*graph, model);
    FillGraph(*graph, table, data);
    return graph;
}

// Lists the settings rather than the data, so it needs no recording table. The channel names come
// from the script library.
CReportDataItemBase* CScrRptGraph::AddOptionSection(CReportTypeData& section, CReportModel& model,
                                                    CReportDataItemBase* last) const {
    auto table = COptionTableBuilder::ConstructAfter(&section, last,
                                                     CStr::CStrFromResource(kMsgGraphOptionsTitle),
                                                     kGraphLeft, kGraphRight, model);
    table.SetLabelShare(0.5);
    table.AddRowRes(kMsgGraphTitleRow, m_title);
    AddConditionRows(table);
    table.AddYesNoRowRes(kMsgGraphPointsRow, m_points != 0);
    table.AddYesNoRowRes(kMsgGraphLinesRow, m_lines != 0);
    table.AddRowRes(kMsgGraphXRow,
                    m_xMode == kRecordedTime  ? CStr::CStrFromResource(kMsgGraphRecordedTime)
                    : m_xMode == kElapsedTime ? CStr::CStrFromResource(kMsgGraphElapsedTime)
                                              : GraphChannelName(m_kind, m_channels[0]));
    for (uint16_t k = 1; k < kAxisCount; ++k) {
        // The first curve is listed as on without looking at its flag, in line with BuildGraph.
        // The others show the text for no curve when they are off, so the table has the same six
        // curve rows for every graph.
        const bool on = k == 1 || m_enabled[k];
        table.AddRow(CStr(LoadFormat(kMsgGraphCurveRow) % static_cast<int>(k)),
                     on ? GraphChannelName(m_kind, m_channels[k])
                        : CStr::CStrFromResource(kMsgGraphNoCurve));
    }
    return last;
}
