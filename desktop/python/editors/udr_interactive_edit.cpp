/*
 * Runs one report of a user-defined type in an interactive window and shows its output around the
 * isotherm. The constructor marks the report's configuration, runs the script and then chooses the
 * pages from what the script produced. Later changes go through Recalculate, which runs the script
 * again and refills the pages from the sub-report at this editor's index. The overrides check
 * m_open before they touch that state, since it stays false when the constructor got no data or a
 * bad index.
 */
#include "desktop/python/editors/udr_interactive_edit.h"

#include "desktop/python/udr_output.h"
#include "desktop/python/udr_type.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_graph.h"

CUDRInteractiveEdit::CUDRInteractiveEdit(QWidget* parent, ZEveZad::CUDRType& type,
                                         std::shared_ptr<GADList> dataSets, int index)
    // The report runs here, once its configuration is marked as the one in the editor.
    : CInteractiveReport(parent, type, type, std::move(dataSets), QSize(1000, 600), false),
      m_type(type),
      m_index(index) {
    // Closing the window does not delete the editor, so whoever holds it has to.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Valid indexes are 0 to 4. For any other, or without data sets, the constructor stops before
    // it marks a configuration or runs a script.
    if (!DataSets() || index < 0 || index > 4) return;
    m_open = true;
    auto state = m_type.GetGasAdsState();
    state->Configs[static_cast<size_t>(index)]->InInteractiveEdit = 1;
    RunReport();
    const CUDRSubReport& out = *state->SubReports[static_cast<size_t>(index)];
    const auto summary = out.GetSummary(0);
    // A results table needs a row in the first section of the first summary; a summary with an
    // empty first section gets the message page instead.
    if (summary && !summary->sections.empty() && !summary->sections[0].rows.empty()) {
        CreateResultsPage(kSummary, 0.5, summary->sections[0].name);
    } else {
        CreateMessagePage(kSummary, CStr());
        ShowMessagePage(CStr::CStrFromResource(kMsgUDRNoSummary), CStr(), kSummary);
    }
    // The first position needs one graph and the second needs two, so a script that made a single
    // graph gets a message page in the second position.
    for (int position : {kFirstGraph, kSecondGraph}) {
        const int n = position == kFirstGraph ? 1 : 2;
        if (out.CountGraphs() >= n) {
            AddGraph(position, false);
        } else {
            CreateMessagePage(position, CStr());
            ShowMessagePage(CStr::CStrFromResource(kMsgUDRNoGraph), CStr(), position);
        }
    }
    // The picker works on the type's own range: it starts at this report's.
    const CPressureRange& range = *Range();
    m_type.pressureRange.SetLow(range.GetLow());
    m_type.pressureRange.SetHigh(range.GetHigh());
    // Comes after the range was copied to the type, so that the picker starts from this report's
    // limits.
    RebuildGraph(kIsotherm, false);
    RefillPages();
    resize(1000, 600);
}

// Clears the mark only if the constructor set it; otherwise the index may lie outside Configs.
CUDRInteractiveEdit::~CUDRInteractiveEdit() {
    if (!m_open) return;
    m_type.GetGasAdsState()->Configs[static_cast<size_t>(m_index)]->InInteractiveEdit = 0;
}

// Points into the live configuration, so a write through it changes the report's stored range. The
// index is not checked here: callers make sure that m_open is set.
CPressureRange* CUDRInteractiveEdit::Range() const {
    return &m_type.GetGasAdsState()->Configs[static_cast<size_t>(m_index)]->PressureRange;
}

void CUDRInteractiveEdit::RunReport() {
    if (DataSets()) m_type.DoPlotReport(*DataSets(), m_type.GetDataSetCount(*DataSets()));
}

void CUDRInteractiveEdit::Recalculate() {
    if (!m_open) return;
    RunReport();
    RefillPages();
}

void CUDRInteractiveEdit::OnRangeChanged(int, bool, double, double) {
    if (!m_open) return;
    Recalculate();
    SetModified(true);
}

// The limits may arrive in either order: 0.3 and 0.05 are stored as 0.05 to 0.3. This only stores
// the range; it does not run the script.
void CUDRInteractiveEdit::ApplyPickedRange(double low, double high,
                                           const std::vector<uint16_t>& flags) {
    if (!m_open) return;
    ApplyRangeToOptions(*Range(), std::min(low, high), std::max(low, high), flags);
}

void CUDRInteractiveEdit::OnUnitsChanged() {
    // The picker shows this report's range, which the picks change, not the type's.
    if (m_open && RangeWindow()) RangeWindow()->SetRange(Range()->GetLow(), Range()->GetHigh());
    CInteractive::OnAllUnitsChanged();
}

// Position 0 takes the script's graph 0 and position 2 its graph 1; any other position asks for
// -1. When no graph comes back, the model is left untouched.
void CUDRInteractiveEdit::BuildGraph(int position, CReportModel& model, CReportGraphData& graph) {
    if (!m_open) return;
    const auto& out = *m_type.GetGasAdsState()->SubReports[static_cast<size_t>(m_index)];
    const auto g = out.GetGraph(position == kFirstGraph ? 0 : position == kSecondGraph ? 1 : -1);
    if (!g) return;
    graph.SetTitle(g->title);
    BuildUDRGraphAxes(*g, model, graph);
    FillUDRGraphCurves(*g, graph);
}

// Refills the curves alone; title and axes remain as BuildGraph made them.
void CUDRInteractiveEdit::FillGraph(int position, CReportGraphData& graph) {
    if (!m_open) return;
    const auto& out = *m_type.GetGasAdsState()->SubReports[static_cast<size_t>(m_index)];
    const auto g = out.GetGraph(position == kFirstGraph ? 0 : position == kSecondGraph ? 1 : -1);
    if (g) FillUDRGraphCurves(*g, graph);
}

// Without a summary the builder is left untouched, while a summary without sections is filled from
// an empty one.
void CUDRInteractiveEdit::FillResults(COptionTableBuilder& builder) {
    if (!m_open) return;
    const auto& out = *m_type.GetGasAdsState()->SubReports[static_cast<size_t>(m_index)];
    const auto summary = out.GetSummary(0);
    if (!summary) return;
    const SUDRSummary::SSection empty;
    FillUDRSummarySection(summary->sections.empty() ? empty : summary->sections[0], builder);
}

void RegisterUDRInteractiveEditor() {
    // Each call makes a new editor and moves the data sets into it. One that could not open its
    // report is passed on to be shown as well.
    ZEveZad::CUDRType::SetInteractiveEditorFactory(
        [](ZEveZad::CUDRType& type, QWidget* parent, std::shared_ptr<GADList> sets, int index) {
            auto* editor = new CUDRInteractiveEdit(parent, type, std::move(sets), index);
            // A form of the sample's window when opened from one, else a window of its own.
            return CInteractiveReport::ShowEditorWindow(editor, type);
        });
}
