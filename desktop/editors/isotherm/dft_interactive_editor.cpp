#include "desktop/editors/isotherm/dft_interactive_editor.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QScrollArea>
#include <algorithm>

#include "desktop/core/formatted_value.h"
#include "desktop/editors/isotherm/dft_report_editor.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/imported_pore_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/isotherm/dft_report.h"
#include "desktop/reporttypes/isotherm/isotherm_graphs.h"
#include "desktop/reporttypes/surface_area/sa_values.h"
#include "desktop/sample/sample.h"

namespace {

constexpr unsigned kTxtDftMeasured = 5506;
constexpr unsigned kTxtDftFitted = 7407;
constexpr unsigned kTxtDftRelativeAxis = 7461;
constexpr unsigned kTxtDftQuantityAxis = 7463;
constexpr unsigned kTxtDftIsothermTitle = 7460;

CStr DftEdText(unsigned id) {
    return CStr::CStrFromResource(id);
}

// The fitted isotherms of the dual model: black lines of their own width.
void StyleFitLine(CRSGraphCurveData& curve) {
    curve.SetGraphType(1);
    curve.SetColor(0);
    curve.SetStyleByte41(0);  // not the default width
    curve.SetStyleNumber42(3);
}

}  // namespace

// The options form inside the editor: its changes run the editor's calculation and display.
class CDFTInteractiveForm : public CDFTReportEditor {
public:
    CDFTInteractiveForm(QWidget* parent, CDFTReportType& report, CDFTInteractiveEditor& editor)
        : CDFTReportEditor(parent, report, true), m_editor(editor) {}
    void OnModelSpecChanged() override {
        m_editor.SetModified(true);
        m_editor.OnOptionsModelChanged();
    }
    void OnRegularizationChanged() override {
        m_editor.SetModified(true);
        m_editor.RestartCalculation();
        OnSmoothingChoiceChanged();
    }
    void OnSmoothingChoiceChanged() override {
        m_editor.SetModified(true);
        m_editor.UpdateDisplay();
    }

private:
    CDFTInteractiveEditor& m_editor;
};

// ---- the step

CDFTCalculationInterupt::CDFTCalculationInterupt(CDFTInteractiveEditor& editor,
                                                 CDFTReportType& report,
                                                 std::shared_ptr<GADList> dataSets)
    : m_editor(editor), m_report(report), m_dataSets(std::move(dataSets)) {}

CInteruptFunc* CDFTCalculationInterupt::Step() {
    if (!m_dataSets || m_report.IsCalculationComplete(*m_dataSets) ||
        !m_report.DoPlotReport(*m_dataSets, m_report.GetDataSetCount(*m_dataSets))) {
        delete this;
        return nullptr;
    }
    m_editor.UpdateDisplay();
    return this;
}

// ---- the editor

CDFTInteractiveEditor::CDFTInteractiveEditor(QWidget* parent, CDFTReportType& report,
                                             std::shared_ptr<GADList> dataSets)
    : CInteractiveReport(parent, report, report, dataSets, QSize(1000, 650), false),
      m_report(report),
      m_dataSets(std::move(dataSets)) {
    // The report's own step-by-step mode, besides the interactive-editing flag of every report.
    m_report.interactive = true;
    m_report.ClearCalcs();
    // The distribution graph shows the first sample's imported distributions whenever it keeps
    // some.
    if (m_report.HasPoreDistribution()) {
        const CImportedPoreDataSetList* imported = importedData();
        m_report.EnableImportedData(imported && imported->GetCount() > 0);
    }
    // The options form in the upper right, scrolled where the quadrant is smaller than it.
    m_formArea = new QScrollArea(this);
    m_formArea->setObjectName(QStringLiteral("options"));
    m_formArea->setFrameShape(QFrame::NoFrame);
    m_formArea->setWidgetResizable(true);
    m_optionsForm = new CDFTInteractiveForm(m_formArea, m_report, *this);
    m_formArea->setWidget(m_optionsForm);
    if (m_report.IsDualModel()) {
        // The sample's range or the reference sample's: the picker moves one at a time.
        auto* filter = new QWidget(m_optionsForm);
        filter->setObjectName(QStringLiteral("rangeFilter"));
        auto* row = new QHBoxLayout(filter);
        row->setContentsMargins(4, 0, 4, 0);
        const GAD* first = m_dataSets ? m_dataSets->GetAt(0) : nullptr;
        const CStr captions[2] = {first ? first->FormatTitle() : CStr(),
                                  m_report.GetReferenceTitle()};
        for (int k = 0; k < 2; ++k) {
            auto* button = new QRadioButton(captions[k].ToQString(), filter);
            button->setObjectName(QStringLiteral("rangeFilter%1").arg(130 + k));
            button->setChecked(k == kSampleRange);
            QObject::connect(button, &QRadioButton::toggled, this, [this, k](bool on) {
                if (on) OnRangeFilterChanged(k);
            });
            row->addWidget(button);
            m_filterButtons[static_cast<size_t>(k)] = button;
        }
        m_optionsForm->AddRangeFilter(filter);
        // Overlays stay off for the dual model: the report type refuses them itself.
        m_report.EnableOverlays(true);
    }
    AddRangeGraph(kIsotherm, false);
    AddGraph(kDistribution, false);
    BuildSmoothingGraph();
    ShowRange(true);
    // The form's own construction may have thrown results away: the run starts here.
    m_report.ClearCalcs();
    StartCalculation();
    UpdateDisplay();
    resize(1000, 650);
}

CDFTInteractiveEditor::~CDFTInteractiveEditor() {
    // The queue goes with the editor, and a pending step with it.
    m_queue.Clear();
    // The form goes before the editor its hooks call.
    delete m_formArea.data();
    // The window goes before the graph it draws.
    delete m_smoothingWindow.data();
    m_report.interactive = false;
}

void CDFTInteractiveEditor::BuildSmoothingGraph() {
    m_smoothingGraph = std::make_shared<CReportGraphData>();
    MarkGraphInteractive(*m_smoothingGraph);
    m_report.goodnessVsSmoothing.BuildGraph(Model(), *m_smoothingGraph);
    // No pick line until the display shows the chosen smoothing.
    auto* window = new CReportGraphPointWin(m_smoothingGraph->GetName(), this, 0);
    window->setObjectName(QStringLiteral("smoothing"));
    window->AttachItem(m_smoothingGraph.get());
    window->AddContext(this);
    window->OnUpdate(kHintFullRefresh);
    m_smoothingWindow = window;
}

void CDFTInteractiveEditor::UpdateSmoothingGraph() {
    if (!m_smoothingGraph || !m_smoothingWindow) return;
    m_report.goodnessVsSmoothing.UpdateGraph(*m_smoothingGraph, m_report.smoothingCalcs);
    m_smoothingGraph->ResetAxisRanges();
    // The axis is logarithmic: a smoothing of 0 is drawn at its left end.
    const double chosen = m_report.regularization.GetSelectedValue();
    m_smoothingWindow->SetPickCount(1);
    m_smoothingWindow->SetPick(0, chosen == 0 ? 1e-6 : chosen, this);
    m_smoothingWindow->OnUpdate(kHintFullRefresh);
    m_smoothingWindow->update();
}

std::array<QWidget*, 4> CDFTInteractiveEditor::PlacedWindows() const {
    std::array<QWidget*, 4> windows = CInteractiveReport::PlacedWindows();
    windows[kForm] = m_formArea;
    windows[kSmoothing] = m_smoothingWindow;
    return windows;
}

void CDFTInteractiveEditor::StartCalculation() {
    m_queue.Clear();
    if (!m_dataSets) return;
    if (!m_report.DoPlotReport(*m_dataSets, m_report.GetDataSetCount(*m_dataSets))) return;
    m_queue.Add(new CDFTCalculationInterupt(*this, m_report, m_dataSets));
}

int CDFTInteractiveEditor::ModelSpecChanged() {
    return m_optionsForm ? m_optionsForm->ModelSpecChanged() : 0;
}

void CDFTInteractiveEditor::OnOptionsModelChanged() {
    // The form's pressures dialog may have moved the range the picker shows.
    ShowRange(true);
    Recalculate();
}

void CDFTInteractiveEditor::RestartCalculation() {
    m_queue.Clear();
    StartCalculation();
}

CDFTReportEditor* CDFTInteractiveEditor::OptionsForm() const {
    return m_optionsForm;
}

void CDFTInteractiveEditor::UpdateDisplay() {
    UpdateSmoothingGraph();
    m_report.UseSelectedSmoothing();
    RefillPages();
    ShowFitError();
}

void CDFTInteractiveEditor::ShowFitError() {
    const std::shared_ptr<qvx::CDFTCalc> calc =
        m_report.GetCalcCount() > 0 ? m_report.calcs.front() : nullptr;
    if (!calc || calc->m_error == qvx::CDFTCalc::eNoError) {
        HideMessagePage(kDistribution);
        return;
    }
    // A fit that cannot be made says why in place of a distribution.
    const GAD* first = m_dataSets ? m_dataSets->GetAt(0) : nullptr;
    ShowMessagePage(
        CDFTReportType::GetErrorText(calc->m_error, m_report.modelSpec.identifier, nullptr, first),
        m_report.GetTitle(), kDistribution);
}

void CDFTInteractiveEditor::Recalculate() {
    // After a change of the model every result is gone: the run starts over.
    if (m_report.IsNothingComputed()) RestartCalculation();
    UpdateDisplay();
}

void CDFTInteractiveEditor::OnPointMoved(int index, bool, double value) {
    OnSmoothingPicked(index, value);
}

void CDFTInteractiveEditor::OnSmoothingPicked(int pick, double value) {
    if (pick != 0) return;
    const int index = m_report.FindNearestScanIndex(value);
    if (index != m_report.regularization.chosen) SelectSmoothing(index);
    // Also when nothing changed: the line goes back onto the chosen step.
    UpdateDisplay();
}

void CDFTInteractiveEditor::SelectSmoothing(int index) {
    if (index < 0 || index >= static_cast<int>(CDFTRegularization::kCount)) return;
    if (index == m_report.regularization.chosen) return;
    if (m_optionsForm)
        m_optionsForm->SelectIndex(index);
    else
        m_report.regularization.chosen = static_cast<uint16_t>(index);
    SetModified();
}

QRadioButton* CDFTInteractiveEditor::RangeFilterButton(int filter) const {
    return filter == kSampleRange || filter == kReferenceRange
               ? m_filterButtons[static_cast<size_t>(filter)]
               : nullptr;
}

const CPressureRange& CDFTInteractiveEditor::FilteredRange() const {
    return m_rangeFilter == kReferenceRange ? m_report.dualPressureRange : m_report.pressureRange;
}

void CDFTInteractiveEditor::ShowRange(bool withFlags) {
    auto* window = dynamic_cast<CReportGraphRangeWin*>(GraphWindow(kIsotherm));
    if (!window) return;
    if (!withFlags) {
        window->SetRange(FilteredRange().GetLow(), FilteredRange().GetHigh());
    } else {
        // The points left out by Ctrl + click are the sample's own, by their place on its branch.
        std::vector<uint16_t> flags;
        if (const GAD* first = m_dataSets ? m_dataSets->GetAt(0) : nullptr)
            first->GetPointSelection(true, m_report.GetReportTypeCode(), flags);
        window->SetRangeAndFlags(FilteredRange().GetLow(), FilteredRange().GetHigh(), flags, this,
                                 kIsotherm);
    }
    window->OnUpdate(kHintFullRefresh);
    window->update();
}

int CDFTInteractiveEditor::OnRangeFilterChanged(int filter) {
    m_rangeFilter =
        filter == kReferenceRange && m_report.IsDualModel() ? kReferenceRange : kSampleRange;
    if (QRadioButton* b = RangeFilterButton(m_rangeFilter); b && !b->isChecked())
        b->setChecked(true);
    ShowRange(false);
    if (m_optionsForm) m_optionsForm->OnSmoothingChoiceChanged();
    return 1;
}

void CDFTInteractiveEditor::OnRangePicked(int index, bool final, double low, double high,
                                          const std::vector<uint16_t>& flags) {
    if (index != kIsotherm) return;
    if (m_rangeFilter == kSampleRange) {
        CInteractiveReport::OnRangePicked(index, final, low, high, flags);
        return;
    }
    // The point flags are the sample's; the reference range is taken once the drag ends, and
    // the picker then shows the sample's own flags again.
    if (final) ApplyPickedRange(low, high, flags);
}

void CDFTInteractiveEditor::ApplyPickedRange(double low, double high,
                                             const std::vector<uint16_t>& flags) {
    if (m_rangeFilter == kReferenceRange) {
        m_report.dualPressureRange.Set(std::min(low, high), std::max(low, high), 1);
        SetModified(true);
    } else {
        ApplyRangeToOptions(m_report.pressureRange, std::min(low, high), std::max(low, high),
                            flags);
    }
    ModelSpecChanged();
}

void CDFTInteractiveEditor::BuildGraph(int position, CReportModel& model, CReportGraphData& graph) {
    if (position == kIsotherm)
        BuildIsothermGraph(model, graph);
    else if (m_dataSets)
        // The report's own result graph, with the imported distributions beside it.
        m_report.AddImportedCurves(model, graph, *m_dataSets);
}

void CDFTInteractiveEditor::BuildIsothermGraph(CReportModel& model, CReportGraphData& graph) {
    graph.SetTitle(DftEdText(kTxtDftIsothermTitle));
    CRSGraphAxisData* x = graph.AddAxis(0, 1, CStr(u"X-Axis"));
    x->m_options[0] = 0;  // the pores fill over decades of pressure
    graph.AddAxis(2, 2, CStr(u"Y-Axis"));
    SetIsothermAxisTitles(graph);
    for (int k = 0; k < 2; ++k) {
        CDataSetColumn* xs = model.NewColumn();
        CDataSetColumn* ys = model.NewColumn();
        if (CRSGraphCurveData* c =
                graph.AddCurve(DftEdText(k == 0 ? kTxtDftMeasured : kTxtDftFitted), xs, 1, ys, 2)) {
            c->SetGraphType(k == 0 ? 2 : 1);
            c->SetColor(k == 1 ? 0 : CReportType::GetCurveColor(0));
            c->SetMarker(1);
            c->Show();
        }
    }
    if (!m_report.IsDualModel()) return;
    // Both samples' isotherms on one logarithmic axis reaching down to the micropores.
    x->m_options[1] = x->m_options[2] = 0;
    x->m_currentOptions[0] = x->m_currentOptions[1] = 0;
    x->m_storedMin = x->m_currentMin = 1e-10;
    x->m_storedMax = x->m_currentMax = 1;
    const GAD* first = m_dataSets ? m_dataSets->GetAt(0) : nullptr;
    const CStr description =
        first && first->GetSample() ? first->GetSample()->GetSampleDescription() : CStr();
    CRSGraphCurveData* fit = graph.GetCurve(1);
    fit->SetTitle(description + CStr(u" : ") + DftEdText(kTxtDftMeasured) + CStr(u" - ") +
                  DftEdText(kTxtDftFitted));
    StyleFitLine(*fit);
    if (CRSGraphCurveData* c =
            m_report.AddStyledCurve(graph, model, CStr(), 1, 2, 2, 0, false, 0)) {
        c->SetMarker(1);
        c->SetColor(CReportType::GetCurveColor(1));
        c->SetGraphType(2);
        c->SetLineStyle(0);
        c->Show();
    }
    if (CRSGraphCurveData* c = m_report.AddStyledCurve(graph, model, CStr(), 1, 2, 3, 0, false, 0))
        StyleFitLine(*c);
}

void CDFTInteractiveEditor::FillGraph(int position, CReportGraphData& graph) {
    if (position == kIsotherm)
        FillIsothermGraph(graph);
    else if (m_dataSets)
        FillResultGraph(graph);
}

void CDFTInteractiveEditor::FillResultGraph(CReportGraphData& graph) {
    m_report.FillImportedCurves(graph, *m_dataSets);
    if (m_report.importedDataEnabled) return;
    // Imported data switched off while the editor is open: the graph keeps the curves it was
    // built with, but they draw nothing.
    const size_t own = 2 * static_cast<size_t>(m_report.GetDataSetCount(*m_dataSets));
    for (size_t i = own; i < graph.GetCurveCount(); ++i)
        if (CRSGraphCurveData* c = graph.GetCurve(i); c && c->GetColumn(0) && c->GetColumn(1)) {
            c->GetColumn(0)->SetNumbers({});
            c->GetColumn(1)->SetNumbers({});
        }
}

void CDFTInteractiveEditor::SetIsothermAxisTitles(CReportGraphData& graph) {
    // The titles name the units in use, which the analyst may change while the editor is open.
    if (CRSGraphAxisData* x = isograph::FindGraphAxis(graph, 1))
        x->m_title =
            dft::FormatText(kTxtDftRelativeAxis, {DPressureRel::Formatter().GetUnitsText()});
    if (CRSGraphAxisData* y = isograph::FindGraphAxis(graph, 2))
        y->m_title = dft::FormatText(kTxtDftQuantityAxis, {DVolumeAds::Formatter().GetUnitsText()});
}

void CDFTInteractiveEditor::FillIsothermGraph(CReportGraphData& graph) {
    SetIsothermAxisTitles(graph);
    const std::shared_ptr<qvx::CDFTCalc> calc =
        m_report.GetCalcCount() > 0 ? m_report.calcs.front() : nullptr;
    const bool usable = calc && calc->m_error == qvx::CDFTCalc::eNoError;
    auto curveAt = [&graph](size_t n) {
        return n < graph.GetCurveCount() ? graph.GetCurve(n) : nullptr;
    };
    auto set = [](CRSGraphCurveData* c, const std::vector<double>& x,
                  const std::vector<double>& y) {
        if (!c || !c->GetColumn(0) || !c->GetColumn(1)) return;
        c->GetColumn(0)->SetNumbers(x);
        c->GetColumn(1)->SetNumbers(y);
    };
    std::vector<double> x, y;
    if (const GAD* first = m_dataSets ? m_dataSets->GetAt(0) : nullptr) {
        // Every point of the branch, those left out included: a point is picked by its place on
        // the curve, and one left out must stay there to be taken back.
        constexpr uint16_t kNoReportsExclusions = 0;
        CXYPoints points;
        first->SelectPoints(points, GAD::kRelative, kNoReportsExclusions, first->m_range,
                            GAD::kAdsorption, false);
        for (const SXYPoint& p : points) {
            x.push_back(DPressureRel::Formatter().ToDisplayUnits(p.x));
            y.push_back(DVolumeAds::Formatter().ToDisplayUnits(p.y));
        }
    }
    set(curveAt(0), x, y);
    if (CRSGraphCurveData* measured = curveAt(0)) {
        const auto* window = dynamic_cast<const CReportGraphRangeWin*>(GraphWindow(kIsotherm));
        MarkPointsInRangeExcept(*measured, m_report.pressureRange.GetLow(),
                                m_report.pressureRange.GetHigh(),
                                window ? window->Flags() : std::vector<uint16_t>{});
    }
    // A fit that failed draws no fitted line; the measured points stay so that a new range can
    // be picked on them.
    if (usable)
        CDFTReportType::FillSampleFitCurve(curveAt(1), *calc);
    else
        set(curveAt(1), {}, {});
    if (!m_report.IsDualModel()) return;
    const CStr reference = m_report.GetReferenceTitle() + CStr(u" : ") + DftEdText(kTxtDftMeasured);
    if (CRSGraphCurveData* c = curveAt(2)) {
        c->SetTitle(reference);
        m_report.FillReferenceCurve(c, Model());
    }
    if (CRSGraphCurveData* c = curveAt(3)) {
        c->SetTitle(reference + CStr(u" - ") + DftEdText(kTxtDftFitted));
        if (usable)
            CDFTReportType::FillReferenceFitCurve(c, *calc);
        else
            set(c, {}, {});
    }
}

void RegisterDFTInteractiveEditors() {
    for (uint16_t code : {CDFTPoreSizeReportType::kCode, CDFTSurfaceEnergyReportType::kCode,
                          CDFTDualModelReportType::kCode})
        sa::SetInteractiveEditorFactory(
            code, [](CReportType& type, QWidget* parent, std::shared_ptr<GADList> sets) {
                auto* dft = dynamic_cast<CDFTReportType*>(&type);
                if (!dft) return false;
                return CInteractiveReport::ShowEditorWindow(
                    new CDFTInteractiveEditor(parent, *dft, std::move(sets)), *dft);
            });
}
