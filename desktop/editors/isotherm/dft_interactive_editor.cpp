#include "desktop/editors/isotherm/dft_interactive_editor.h"

#include <QComboBox>
#include <algorithm>

#include "desktop/core/formatted_value.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/reporttypes/isotherm/dft_report.h"
#include "desktop/reporttypes/surface_area/sa_values.h"

namespace {

constexpr unsigned kTxtDftMeasured = 5506;
constexpr unsigned kTxtDftFitted = 7407;
constexpr unsigned kTxtDftRelativeAxis = 7461;
constexpr unsigned kTxtDftQuantityAxis = 7463;
constexpr unsigned kTxtDftIsothermTitle = 7460;

CStr DftEdText(unsigned id) {
    return CStr::CStrFromResource(id);
}

}  // namespace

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
    m_choice = new QComboBox(this);
    m_choice->setObjectName(QStringLiteral("smoothing"));
    for (size_t k = 0; k < CDFTRegularization::kCount; ++k)
        m_choice->addItem(
            CDFTRegularization::EditText(m_report.regularization.values[k]).ToQString());
    m_choice->setCurrentIndex(std::min<int>(m_report.regularization.chosen,
                                            static_cast<int>(CDFTRegularization::kCount) - 1));
    QObject::connect(m_choice, &QComboBox::activated, this, [this](int i) { SelectSmoothing(i); });
    CreateResultsPage(kResults, 0.5, m_report.GetTitle());
    AddRangeGraph(kIsotherm, false);
    AddGraph(kDistribution, false);
    AddGraph(kSmoothing, false);
    SetPickRange(kIsotherm, m_report.pressureRange.GetLow(), m_report.pressureRange.GetHigh());
    AnchorControl(m_choice, 3);
    StartCalculation();
    UpdateDisplay();
    resize(1000, 650);
}

CDFTInteractiveEditor::~CDFTInteractiveEditor() {
    // The queue goes with the editor, and a pending step with it.
    m_queue.Clear();
    m_report.interactive = false;
}

void CDFTInteractiveEditor::StartCalculation() {
    m_queue.Clear();
    if (!m_dataSets) return;
    if (!m_report.DoPlotReport(*m_dataSets, m_report.GetDataSetCount(*m_dataSets))) return;
    m_queue.Add(new CDFTCalculationInterupt(*this, m_report, m_dataSets));
}

void CDFTInteractiveEditor::ModelSpecChanged() {
    m_queue.Clear();
    m_report.ClearCalcs();
    StartCalculation();
    UpdateDisplay();
}

void CDFTInteractiveEditor::UpdateDisplay() {
    m_report.UseSelectedSmoothing();
    RefillPages();
}

void CDFTInteractiveEditor::Recalculate() {
    if (m_report.IsNothingComputed()) StartCalculation();
    UpdateDisplay();
}

void CDFTInteractiveEditor::OnSmoothingPicked(double value) {
    const int index = m_report.FindNearestSmoothingStep(value);
    if (index != m_report.regularization.chosen) SelectSmoothing(index);
}

void CDFTInteractiveEditor::SelectSmoothing(int index) {
    if (index < 0 || index >= static_cast<int>(CDFTRegularization::kCount)) return;
    if (index == m_report.regularization.chosen) return;
    m_report.regularization.chosen = static_cast<uint16_t>(index);
    if (m_choice->currentIndex() != index) m_choice->setCurrentIndex(index);
    SetModified();
    // The result is taken from the sweep as soon as the sweep has the step.
    UpdateDisplay();
}

void CDFTInteractiveEditor::ApplyRange(int index, double low, double high) {
    if (index != kIsotherm) return;
    m_report.pressureRange.SetLow(std::min(low, high));
    m_report.pressureRange.SetHigh(std::max(low, high));
    SetModified();
    ModelSpecChanged();
}

void CDFTInteractiveEditor::BuildGraph(int position, CReportModel& model, CReportGraphData& graph) {
    if (position == kSmoothing) {
        m_report.goodnessVsSmoothing.BuildGraph(model, graph);
        return;
    }
    const bool isotherm = position == kIsotherm;
    if (isotherm) {
        graph.SetTitle(DftEdText(kTxtDftIsothermTitle));
        CRSGraphAxisData* x = graph.AddAxis(
            0, 1, dft::FormatText(kTxtDftRelativeAxis, {DPressureRel::Formatter().GetUnitsText()}));
        x->m_options[0] = 0;  // the pores fill over decades of pressure
        graph.AddAxis(
            2, 2, dft::FormatText(kTxtDftQuantityAxis, {DVolumeAds::Formatter().GetUnitsText()}));
    } else {
        const uint16_t kind = m_report.GetModelCategory() == 1 ? CDFTResultGraph::kCumArea
                                                               : CDFTResultGraph::kCumVolume;
        graph.SetTitle(CDFTResultGraph::GetTypeCaption(kind, true, m_report.GetModelCategory()));
        CRSGraphAxisData* x = graph.AddAxis(0, 1, CStr());
        x->m_options[0] = m_report.GetModelCategory() == 1 ? 1 : 0;
        graph.AddAxis(2, 2, CDFTResultGraph::GetYTitle(kind, m_report.GetModelCategory()));
    }
    for (int k = 0; k < (isotherm ? 2 : 1); ++k) {
        CDataSetColumn* x = model.NewColumn();
        CDataSetColumn* y = model.NewColumn();
        const CStr name = isotherm ? DftEdText(k == 0 ? kTxtDftMeasured : kTxtDftFitted)
                                   : m_report.GetReportName();
        if (CRSGraphCurveData* c = graph.AddCurve(name, x, 1, y, 2)) {
            c->SetGraphType(isotherm && k == 0 ? 2 : 1);
            c->SetColor(isotherm && k == 1 ? 0 : CReportType::GetCurveColor(0));
            c->SetMarker(1);
            c->Show();
        }
    }
}

void CDFTInteractiveEditor::FillGraph(int position, CReportGraphData& graph) {
    if (position == kSmoothing) {
        m_report.goodnessVsSmoothing.UpdateGraph(graph, m_report.smoothingCalcs);
        return;
    }
    const std::shared_ptr<qvx::CDFTCalc> calc =
        m_report.GetCalcCount() > 0 ? m_report.calcs.front() : nullptr;
    const bool usable = calc && calc->m_error == qvx::CDFTCalc::eNoError;
    auto set = [&graph](size_t curve, const std::vector<double>& x, const std::vector<double>& y) {
        CRSGraphCurveData* c = curve < graph.GetCurveCount() ? graph.GetCurve(curve) : nullptr;
        if (!c || !c->GetColumn(0) || !c->GetColumn(1)) return;
        c->GetColumn(0)->SetNumbers(x);
        c->GetColumn(1)->SetNumbers(y);
    };
    std::vector<double> x, y;
    if (position == kIsotherm) {
        if (const GAD* first = m_dataSets ? m_dataSets->GetAt(0) : nullptr) {
            CXYPoints points;
            first->SelectPoints(points, GAD::kRelative, m_report.GetReportTypeCode(),
                                first->m_range, GAD::kAdsorption, false);
            for (const SXYPoint& p : points) {
                x.push_back(DPressureRel::Formatter().ToDisplayUnits(p.x));
                y.push_back(DVolumeAds::Formatter().ToDisplayUnits(p.y));
            }
        }
        set(0, x, y);
        CRSGraphCurveData* fit = graph.GetCurveCount() > 1 ? graph.GetCurve(1) : nullptr;
        if (usable)
            CDFTReportType::FillSampleFitCurve(fit, *calc);
        else
            set(1, {}, {});
        return;
    }
    if (usable && graph.GetCurveCount() > 0)
        CDFTReportType::FillResultSeries(graph.GetCurve(0), *calc,
                                         m_report.GetModelCategory() == 1
                                             ? CDFTResultGraph::kCumArea
                                             : CDFTResultGraph::kCumVolume);
    else
        set(0, {}, {});
}

void CDFTInteractiveEditor::FillResults(COptionTableBuilder& builder) {
    if (m_report.GetCalcCount() == 0 || !m_report.calcs.front()) return;
    const qvx::CDFTCalc& calc = *m_report.calcs.front();
    if (calc.m_error != qvx::CDFTCalc::eNoError) {
        // A fit that cannot be made says why instead of showing a distribution.
        const GAD* first = m_dataSets ? m_dataSets->GetAt(0) : nullptr;
        builder.AddRow(CStr(), CDFTReportType::GetErrorText(
                                   calc.m_error, m_report.modelSpec.identifier, nullptr, first));
        return;
    }
    m_report.AddModelRows(builder, calc);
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
