/*
 * Turns what user scripts produce into report items and gives each output a distinguishable title.
 * RunUserReportScript runs a job; BuildUDROutputItem then converts one output at a time and
 * returns the item that the next one is placed below. Graphs take two steps, since
 * BuildUDRGraphAxes creates the curves and columns that FillUDRGraphCurves fills. The grid source
 * is shared by the graphs of the whole process and is optional.
 */
#include "desktop/python/udr_output.h"

#include "desktop/core/log.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/table_builder.h"

namespace {

constexpr int32_t kLeft = 75;
constexpr int32_t kRight = 775;

// Being local to the function, the source is built on first use, so it can be set whatever the
// order of static initialization.
UDRGridSource& GridSource() {
    static UDRGridSource source;
    return source;
}

// A null axis is ignored, which covers graphs without a second y axis.
void ScaleAxis(CRSGraphAxisData* axis, bool linear, const SUDRGraph::SRange& range) {
    if (!axis) return;
    axis->m_options[1] = range.lowAuto ? 1 : 0;
    axis->m_options[2] = range.highAuto ? 1 : 0;
    axis->m_options[0] = linear ? 1 : 0;
    // A linear axis starts at 0 unless a fixed low replaces it on the next line: a fixed low of 5
    // ends as 5. A non-linear axis with an automatic low keeps its stored minimum.
    if (linear) axis->m_storedMin = 0;
    if (!range.lowAuto) axis->m_storedMin = range.low;
    if (!range.highAuto) axis->m_storedMax = range.high;
    // Comes last, after the flags and bounds it follows have been set.
    axis->ResetRange();
}

}  // namespace

void SetUDRGridSource(UDRGridSource source) {
    GridSource() = std::move(source);
}

// Treats the lists as one sequence. With lists of 2 and 3 items, index 3 becomes 1 in the second
// list. Null lists take up no index, and an index out of range gives an empty item.
CUDRSubReport::SItem GetUDROutputAt(const UDROutputLists& lists, int index) {
    if (index < 0) return {};
    size_t i = static_cast<size_t>(index);
    for (const auto& list : lists) {
        if (!list) continue;
        if (i < list->GetCount()) return list->Items()[i];
        i -= list->GetCount();
    }
    return {};
}

CStr GetUDROutputKindName(int kind) {
    switch (kind) {
        case 1:
            return CStr::CStrFromResource(kMsgUDRKindGraph);
        case 2:
            return CStr::CStrFromResource(kMsgUDRKindTable);
        case 3:
            return CStr::CStrFromResource(kMsgUDRKindSummary);
        default:
            return CStr();
    }
}

// Adds to a title only what is needed to tell it apart. n counts the entries with this title, m
// those that also share the kind, and r is the entry's rank among the latter. For graph A, table
// A, graph A, index 1 gives A with the table's kind name, and index 2 gives A with the graph's
// kind name and 2.
CStr MakeUniqueOutputTitle(const std::vector<std::pair<CStr, int>>& entries, int index) {
    if (index < 0 || static_cast<size_t>(index) >= entries.size()) return CStr();
    const auto& [title, kind] = entries[static_cast<size_t>(index)];
    int n = 0, m = 0, r = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].first != title) continue;
        ++n;
        if (entries[i].second != kind) continue;
        ++m;
        if (i <= static_cast<size_t>(index)) r = m;
    }
    if (n == 1) return title;
    const std::wstring kindName = GetUDROutputKindName(kind).ToWide();
    if (m == 1) {
        CWideFormat f = MakeFormat(u"%s (%s)");
        f % title.ToWide() % kindName;
        return CStr(f);
    }
    CWideFormat f = MakeFormat(u"%s (%s %d)");
    f % title.ToWide() % kindName % r;
    return CStr(f);
}

// Flattens the lists in the order GetUDROutputAt walks them, so the same index names the same
// output in both.
CStr MakeUDRSectionTitle(const UDROutputLists& lists, int index) {
    std::vector<std::pair<CStr, int>> entries;
    for (const auto& list : lists)
        if (list)
            for (const auto& item : list->Items()) entries.emplace_back(item.Title(), item.Kind());
    return MakeUniqueOutputTitle(entries, index);
}

void BuildUDRGraphAxes(const SUDRGraph& graph, CReportModel& model, CReportGraphData& item) {
    CRSGraphAxisData* x = item.AddAxis(0, 1, graph.xLabel);
    CRSGraphAxisData* y = item.AddAxis(2, 2, graph.yLabel);
    CRSGraphAxisData* yy = nullptr;
    // The second y axis is added once, and only if some curve uses it.
    for (const auto& c : graph.curves)
        if (!c.onFirstYAxis) {
            yy = item.AddAxis(3, 3, graph.yyLabel);
            break;
        }
    ScaleAxis(x, graph.xLinear, graph.xRange);
    ScaleAxis(y, graph.yLinear, graph.yRange);
    ScaleAxis(yy, graph.yyLinear, graph.yyRange);
    // Without a source the grid bytes stay as AddAxis left them. The second y axis is not passed
    // to the source.
    if (GridSource()) {
        if (x) GridSource()(true, graph.xLinear, x->m_furtherBytes[1], x->m_furtherBytes[2]);
        if (y) GridSource()(false, graph.yLinear, y->m_furtherBytes[1], y->m_furtherBytes[2]);
    }
    item.SetLegendMode(2);
    for (const auto& c : graph.curves) {
        // The columns are still empty here; each curve gets its own pair, so curves may differ in
        // their number of points.
        CDataSetColumn* xc = model.NewColumn();
        CDataSetColumn* yc = model.NewColumn();
        item.AddCurve(c.name, xc, 1, yc, c.onFirstYAxis ? 2 : 3);
    }
}

CReportGraphData* FillUDRGraphCurves(const SUDRGraph& graph, CReportGraphData& item) {
    for (size_t i = 0; i < graph.curves.size() && i < item.GetCurveCount(); ++i) {
        const SUDRGraph::SCurve& c = graph.curves[i];
        CRSGraphCurveData* curve = item.GetCurve(i);
        if (!curve) continue;
        CDataSetColumn* xc = curve->GetColumn(0);
        CDataSetColumn* yc = curve->GetColumn(1);
        // Clearing first lets the same graph be filled again without keeping old points.
        if (xc) xc->Clear();
        if (yc) yc->Clear();
        // A negative color means the palette color for the curve's position. On the first curve,
        // exactly -1 also passes it through LightColor; other negative values do not.
        int32_t color = c.color >= 0 ? c.color : CReportType::GetCurveColor(static_cast<int>(i));
        if (i == 0 && c.color == -1) color = CReportType::LightColor(color, 0.4);
        // Markers 0 to 9 are used as given; from 10 on, the marker follows the curve's position.
        const uint8_t marker =
            c.marker < 10 ? c.marker
                          : static_cast<uint8_t>(
                                CReportType::GetCurveMarker(static_cast<uint16_t>(i)) & 0xFF);
        curve->SetGraphType(c.graphType);
        curve->SetColor(color);
        curve->SetLineStyle(c.lineStyle);
        curve->SetSecondColor(color);
        curve->SetMarker(marker);
        curve->Show();
        if (xc) xc->SetTitle(graph.xLabel);
        if (yc) yc->SetTitle(c.onFirstYAxis ? graph.yLabel : graph.yyLabel);
        for (const auto& [px, py] : c.points) {
            if (xc) xc->AddNumbers(&px, 1);
            if (yc) yc->AddNumbers(&py, 1);
        }
    }
    return &item;
}

// The first cell of a column is its heading and creates the column; the cells after it become text
// rows. A column without cells is therefore never added.
CReportTableData* FillUDRTableColumns(const SUDRTable::STable& table,
                                      CTabularTableBuilder& builder) {
    for (size_t c = 0; c < table.columns.size(); ++c) {
        const auto& column = table.columns[c];
        const auto index = static_cast<uint16_t>(c);
        for (size_t r = 0; r < column.size(); ++r) {
            if (r == 0) {
                builder.AddColumn(index, column[0]);
                // Clears bit 0x02 and sets bit 0x04, leaving the others alone: 0x03 becomes 0x05.
                if (STableColumnInfo* info = builder.GetColumnInfo(index))
                    info->m_flags = static_cast<uint8_t>((info->m_flags & ~0x02) | 0x04);
            } else {
                builder.AddText(index, column[r]);
            }
        }
    }
    return builder.GetTable();
}

CReportTableData* FillUDRSummarySection(const SUDRSummary::SSection& section,
                                        COptionTableBuilder& builder) {
    for (const auto& [label, value] : section.rows) builder.AddRow(label, value);
    return builder.GetTable();
}

// Handles the first part that is set, in the order output, graph, table, summary. When nothing is
// added, last is returned unchanged, so the next item still attaches to the right place.
CReportDataItemBase* BuildUDROutputItem(CReport& report, const CUDRSubReport::SItem& item,
                                        CReportModel& model, CReportTypeData& section,
                                        CReportDataItemBase* last) {
    if (item.output) {
        // Script output without text leaves no trace in the report.
        if (item.output->combined.IsEmpty()) return last;
        report.AddError(item.output->combined);
        return report.DoError(section, model, last);
    }
    if (item.graph) {
        CReportGraphData* graph = section.AddGraph();
        if (!graph) return last;
        // A graph below another item gets a bottom of 630 instead of 650.
        graph->SetRect({kLeft, 0, kRight, last ? 630 : 650}, true);
        if (last)
            graph->PlaceBelow(last, 6);
        else
            graph->ClearAttachments();
        graph->SetTitle(item.graph->title);
        BuildUDRGraphAxes(*item.graph, model, *graph);
        return FillUDRGraphCurves(*item.graph, *graph);
    }
    if (item.table) {
        // Each table becomes the anchor of the next, so they stack in script order.
        for (const auto& table : item.table->tables) {
            CTabularTableBuilder builder = CTabularTableBuilder::ConstructAfter(
                &section, last, static_cast<uint16_t>(table.columns.size()), table.name, kLeft,
                kRight, model);
            last = FillUDRTableColumns(table, builder);
        }
        return last;
    }
    if (item.summary) {
        for (const auto& s : item.summary->sections) {
            COptionTableBuilder builder =
                COptionTableBuilder::ConstructAfter(&section, last, s.name, kLeft, kRight, model);
            last = FillUDRSummarySection(s, builder);
        }
        return last;
    }
    return last;
}

// True means that the job was run, not that it succeeded: a script error is logged as a warning
// and still gives true. Missing packages are reported even when there is no job, because they are
// checked first.
bool RunUserReportScript(CReport& report, const std::shared_ptr<CUDRScript>& job) {
    if (!PythonPackagesPresent()) {
        report.AddErrorRes(1770);
        return false;
    }
    if (!job) return false;
    CUDRScript::RunJob(job);
    if (!job->GetErrorText().IsEmpty()) CLogMessage().ShowWarning(job->GetErrorText());
    return true;
}
