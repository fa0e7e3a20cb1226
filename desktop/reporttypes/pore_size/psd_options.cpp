/*
 * Helpers that pore-size reports share to check a stored pressure range, number their outputs,
 * start a page, add curves to its graph and open an editor. SelectedOutputCount and OutputKind
 * belong together: both need the same error-page flag and the same output flags, or an output
 * number no longer maps to the kind that was counted. Editors go through one process-wide table
 * keyed by report type code, so an opener must be registered before OpenInteractiveEditor can find
 * it.
 */
#include "desktop/reporttypes/pore_size/psd_options.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <utility>

#include "desktop/core/units.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/imported_pore_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_options.h"
#include "desktop/report/report_type.h"
#include "desktop/report/table_builder.h"
#include "desktop/reporttypes/surface_area/sa_values.h"

namespace psd {

bool TakeStoredRange(const CPressureRange& read, CPressureRange& into) {
    // The largest absolute pressure a report range takes, mmHg.
    constexpr double kLargestAbsolute = 1000.0;
    const double low = read.GetLow(), high = read.GetHigh();
    const double top = read.IsAbsolute() ? kLargestAbsolute : 1.0;
    // The finite test comes first because a NaN bound would make each of the comparisons false and
    // slip through. Equal bounds pass, so a relative range of 1 to 1 is kept, while 0.5 to 1.2 is
    // refused unless it is flagged absolute.
    if (!std::isfinite(low) || !std::isfinite(high) || low < 0 || high < low || high > top)
        return false;
    into.Set(low, high, read.GetFlag());
    return true;
}

CRSGraphCurveData* AddPointsCurve(CReportModel& model, CReportGraphData& graph, const CStr& title,
                                  const std::vector<double>& xs, const std::vector<double>& ys,
                                  int32_t yAxis, int palette, uint8_t graphType) {
    CDataSetColumn* cx = model.NewColumn();
    cx->SetNumbers(xs);
    CDataSetColumn* cy = model.NewColumn();
    cy->SetNumbers(ys);
    CRSGraphCurveData* curve = graph.AddCurve(title, cx, 1, cy, yAxis);
    curve->SetColor(CReportType::GetCurveColor(palette));
    curve->SetMarker(
        static_cast<uint8_t>(CReportType::GetCurveMarker(static_cast<uint16_t>(palette)) & 0xFF));
    curve->SetGraphType(graphType);
    curve->SetLineStyle(0);
    curve->Show();
    return curve;
}

void AddImportedCurves(CReportType& type, CReportModel& model, CReportGraphData& graph,
                       GADList& dataSets, int plotType, const CUnitsTypeList& xUnits, bool forward,
                       bool smooth) {
    const GAD* sample = dataSets.GetAt(0);
    const CImportedPoreDataSetList* imported =
        sample && sample->GetReportOptions() ? sample->GetReportOptions()->GetImportedPoreDataSets()
                                             : nullptr;
    for (size_t m = 0; imported && m < imported->GetCount(); ++m) {
        const CImportedPoreDataSet& set = imported->GetAt(m);
        // Palette index 0 is left free, so the first imported set gets index 1, the second index
        // 2. A null curve is skipped and the later sets are still added.
        CRSGraphCurveData* curve = type.AddStyledCurve(graph, model, set.GetName(), 1, 2,
                                                       static_cast<int>(m) + 1, 0, false, 0);
        if (curve) FillCurveColumns(set, *curve, plotType, xUnits, forward, smooth);
    }
}

bool SameName(const std::string& a, const std::string& b) {
    // Sizes are compared first because this form of std::equal takes no end for b and would read
    // past a shorter one. The casts matter since std::tolower is undefined for negative char
    // values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

int SelectedOutputCount(bool errorPage, std::span<const uint16_t> flags) {
    return (errorPage ? 1 : 0) + static_cast<int>(std::count_if(flags.begin(), flags.end(),
                                                                [](uint16_t f) { return f; }));
}

int OutputKind(int output, bool errorPage, std::span<const uint16_t> flags, int errorKind) {
    // With an error page and flags {0, 1, 1}, output 0 gives errorKind, output 1 gives kind 1,
    // output 2 gives kind 2, and output 3 runs off the end and gives errorKind again.
    int index = output;
    if (errorPage) {
        if (output == 0) return errorKind;
        --index;
    }
    for (size_t k = 0; k < flags.size(); ++k) {
        if (!flags[k]) continue;
        if (index == 0) return static_cast<int>(k);
        --index;
    }
    return errorKind;
}

SPageStart StartPage(CReportType& type, bool errorPage, CReportModel& model,
                     CReportTypeData& section, GADList& dataSets, CReportDataItemBase* after) {
    SPageStart start;
    start.item = type.AddWarningsHeading(dataSets, section, after);
    // The error page is tested before the empty list, so a run with messages but no data sets
    // shows its messages and no no-data error.
    if (errorPage) {
        start.item = type.DoError(section, model, start.item);
        start.done = true;
    } else if (dataSets.GetCount() == 0) {
        type.AddNoDataError();
        start.done = true;
    }
    return start;
}

}  // namespace psd

namespace psd {

namespace {

std::map<uint16_t, InteractiveEditorFactory>& PsdInteractiveEditors() {
    // Built on first use, so registration works even during static initialisation, and never
    // deleted, so it stays valid while the program shuts down.
    static auto* factories = new std::map<uint16_t, InteractiveEditorFactory>();
    return *factories;
}

}  // namespace

void SetInteractiveEditorFactory(uint16_t code, InteractiveEditorFactory factory) {
    if (factory)
        PsdInteractiveEditors()[code] = std::move(factory);
    else
        PsdInteractiveEditors().erase(code);
}

bool OpenInteractiveEditor(CReportType& type, QWidget* parent, std::shared_ptr<GADList> dataSets,
                           int index) {
    auto& factories = PsdInteractiveEditors();
    const auto it = factories.find(type.GetReportTypeCode());
    // The null test must precede the call, which moves dataSets away. The stored opener is not
    // empty, because registering an empty one erases the entry instead.
    return it != factories.end() && dataSets &&
           it->second(type, parent, std::move(dataSets), index);
}

}  // namespace psd
