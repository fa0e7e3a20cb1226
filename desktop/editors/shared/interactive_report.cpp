#include "desktop/editors/shared/interactive_report.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollArea>
#include <algorithm>

#include "desktop/core/formatted_value.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/imported_pore_data.h"
#include "desktop/report/overlay_list.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_options.h"
#include "desktop/report/report_type.h"
#include "desktop/reportdialogs/imported_data_dialog.h"
#include "desktop/reporttypes/isotherm/isotherm_graphs.h"
#include "desktop/sample/sample.h"
#include "platform/desktop/dialog_template.h"

namespace {

constexpr uint16_t kCodeLangmuir = 104;
constexpr uint16_t kCodeDftPoreSize = 118;
constexpr uint16_t kCodeDftDualModel = 125;

bool HasLogPressureAxis(uint16_t code) {
    return code == kCodeHorvathKawazoe || code == kCodeDftPoreSize || code == kCodeDftDualModel;
}

// Codes 106..125 other than these carry imported pore data only when the sample has some.
bool NeverShowsImportedData(uint16_t code) {
    return code < kCodeBjhAdsorption || code > kCodeDftDualModel || (code >= 109 && code <= 117) ||
           code == 119 || (code >= 122 && code <= 124);
}

// The overlay samples chosen in the program's file selector; an empty answer is a cancel.
bool OverlayFileDialog(const OverlayList::SSelectorRequest& request, std::vector<CStr>& chosen) {
    const QString first =
        request.preselected.empty() ? QString() : request.preselected.front().ToQString();
    const QStringList files = QFileDialog::getOpenFileNames(
        QApplication::activeWindow(), request.title.ToQString(), QFileInfo(first).absolutePath(),
        QStringLiteral("(%1)").arg(request.pattern.ToQString()), nullptr,
        QFileDialog::DontUseNativeDialog);
    for (const QString& f : files) chosen.push_back(CStr::FromQString(f));
    return !files.isEmpty();
}

}  // namespace

CInteractiveReport::CInteractiveReport(QWidget* parent, CReportType& options, CReportType& plotting,
                                       std::shared_ptr<GADList> dataSets, QSize extent,
                                       bool calculate)
    : QWidget(parent),
      // The pages share whatever space the window has, down to the smallest readable layout.
      CInteractive(this, extent.boundedTo(CInteractiveReportView::kSmallestLayout)),
      m_options(options),
      m_plotting(plotting),
      m_dataSets(std::move(dataSets)) {
    SetGraphFlag(true);
    const uint16_t code = m_options.GetReportTypeCode();
    m_langmuir = code == kCodeLangmuir ? 1 : 0;
    m_desorption = code == kCodeBjhDesorption || code == kCodeDhDesorption ? 1 : 0;
    m_dualModel = code == kCodeDftDualModel ? 1 : 0;
    // Imported pore data are kept with the first sample's report options, pasted from the
    // clipboard and edited in the imported-data dialog.
    importedData = [this]() -> CImportedPoreDataSetList* {
        CReportOptionsBase* options = SampleReportOptions();
        return options ? options->GetImportedPoreDataSets() : nullptr;
    };
    pasteImported = [this](CImportedPoreDataSetList& list) {
        return list.PasteFromClipboard(this);
    };
    editImported = [this](CImportedPoreDataSetList& list) { return EditImportedData(list, this); };
    // The overlay samples the options name are drawn (the switch lives with the report type
    // while the program runs: one page opened without any must not hide those chosen later);
    // without overlay samples there is nothing to overlay.
    if (m_dataSets) m_options.EnableOverlays(m_dataSets->GetCount() > 1);
    if (NeverShowsImportedData(code)) {
        m_options.EnableImportedData(false);
    } else {
        const CImportedPoreDataSetList* imported = importedData ? importedData() : nullptr;
        if (!imported || imported->GetCount() == 0) m_options.EnableImportedData(false);
    }
    if (calculate) PlotReport();
}

CInteractiveReport::~CInteractiveReport() {
    m_form.reset();
    // The window goes before the graph it draws.
    delete m_rangeWindow;
    m_rangeWindow = nullptr;
    SetGraphFlag(false);
}

bool CInteractiveReport::IsPoreSizeReport(uint16_t code) {
    return code == kCodeBjhAdsorption || code == kCodeBjhDesorption ||
           code == kCodeHorvathKawazoe || code == kCodeDftPoreSize || code == kCodeDhAdsorption ||
           code == kCodeDhDesorption || code == kCodeDftDualModel;
}

bool CInteractiveReport::IsPoreSizeReport() const {
    return IsPoreSizeReport(m_options.GetReportTypeCode());
}

void CInteractiveReport::SetGraphFlag(bool on) {
    // While the flag is set the report types count their data sets for the editor, and do not
    // collect errors for a page.
    m_options.interactive = on ? 1 : 0;
    m_options.collectErrors = on ? 0 : 1;
    m_plotting.interactive = on ? 1 : 0;
    m_plotting.collectErrors = on ? 0 : 1;
}

CReportOptionsBase* CInteractiveReport::SampleReportOptions() const {
    const GAD* first = m_dataSets ? m_dataSets->GetAt(0) : nullptr;
    if (!first) return nullptr;
    if (CGasAdsSample* sample = first->GetSample())
        if (auto* options =
                dynamic_cast<CReportOptionsBase*>(sample->GetPart(kSubsetReportOptions)))
            return options;
    return const_cast<CReportOptionsBase*>(first->GetReportOptions());
}

void CInteractiveReport::PlotReport() {
    if (m_dataSets) m_plotting.DoPlotReport(*m_dataSets, m_plotting.GetDataSetCount(*m_dataSets));
}

// ---- the isotherm range graph

void CInteractiveReport::RebuildGraph(int position, bool live) {
    if (!m_dataSets) return;
    if (!m_rangeWindow) {
        m_rangePosition = position;
        m_rangeWindow = new CReportGraphRangeWin(CStr(u"isotherm"), this);
        m_rangeWindow->AddContext(this);
    }
    m_rangeWindow->AttachItem(nullptr);
    m_rangeGraph = std::make_shared<CReportGraphData>();
    MarkGraphInteractive(*m_rangeGraph);
    m_live = live ? 1 : 0;
    PlotReport();
    isograph::BuildIsothermGraph(m_plotting, *m_rangeGraph, Model(), *m_dataSets, !m_desorption,
                                 !m_langmuir, m_options.overlaysEnabled != 0);
    RefillRangeCurves();
    double low = m_options.pressureRange.GetLow();
    double high = m_options.pressureRange.GetHigh();
    if (m_langmuir) {
        low = DPressureAbs::Formatter().ToDisplayUnits(low);
        high = DPressureAbs::Formatter().ToDisplayUnits(high);
    }
    m_pointSelection.clear();
    if (const GAD* first = m_dataSets->GetAt(0))
        first->GetPointSelection(!m_desorption, m_options.GetReportTypeCode(), m_pointSelection);
    if (HasLogPressureAxis(m_options.GetReportTypeCode()))
        if (CRSGraphAxisData* x = isograph::FindGraphAxis(*m_rangeGraph, isograph::kXAxisId)) {
            // The micropores fill over decades of pressure.
            x->m_options[0] = 0;
            x->m_options[1] = x->m_options[2] = 0;
            x->m_storedMin = 1e-10;
            x->m_storedMax = 1;
            x->ResetRange();
        }
    m_rangeWindow->setObjectName(m_rangeGraph->GetName().ToQString());
    m_rangeWindow->AttachItem(m_rangeGraph.get());
    m_rangeWindow->SetRangeAndFlags(low, high, m_pointSelection, this, 0);
    // The stored range, marked on the graph; opening changes nothing in the options.
    if (CRSGraphCurveData* curve = m_rangeGraph->GetCurve(0))
        MarkPointsInRangeExcept(*curve, low, high, m_pointSelection);
    m_rangeGraph->ResetAxisRanges();
    m_rangeWindow->OnUpdate(kHintFullRefresh);
    m_rangeWindow->update();
    if (isVisible()) ApplyWindowPositions(LayoutWindows(width(), height(), PlacedWindows()));
}

void CInteractiveReport::RefillRangeCurves() {
    // Every point of the branch, those the report leaves out included: the single points are
    // picked by their index on the curve, and a point left out must stay there to be taken back.
    constexpr uint16_t kNoReportsExclusions = 0;
    isograph::RebuildGraphCurves(*m_rangeGraph, *m_dataSets, kNoReportsExclusions,
                                 m_langmuir ? isograph::kAbsoluteX : isograph::kRelativeX,
                                 m_options.GetDataSetCount(*m_dataSets), !m_desorption);
}

void CInteractiveReport::RefreshRangeGraph() {
    if (!m_rangeWindow || !m_rangeGraph || !m_dataSets) return;
    RefillRangeCurves();
    if (CRSGraphCurveData* curve = m_rangeGraph->GetCurve(0))
        MarkPointsInRangeExcept(*curve, m_rangeWindow->Low(), m_rangeWindow->High(),
                                m_rangeWindow->Flags());
    m_rangeGraph->ResetAxisRanges();
    m_rangeWindow->OnUpdate(kHintFullRefresh);
    m_rangeWindow->update();
}

void CInteractiveReport::OnRangePicked(int, bool final, double low, double high,
                                       const std::vector<uint16_t>& flags) {
    if (!m_live && !final) return;
    ApplyPickedRange(low, high, flags);
    if (m_rangeGraph)
        if (CRSGraphCurveData* curve = m_rangeGraph->GetCurve(0))
            MarkPointsInRangeExcept(*curve, low, high, flags);
    if (m_rangeWindow) m_rangeWindow->update();
}

void CInteractiveReport::ApplyPickedRange(double low, double high,
                                          const std::vector<uint16_t>& flags) {
    ApplyRangeToOptions(m_options.pressureRange, low, high, flags);
}

void CInteractiveReport::ApplyRangeToOptions(CPressureRange& range, double low, double high,
                                             const std::vector<uint16_t>& flags) {
    if (m_langmuir) {
        // Picked at the displayed pressures, kept in the stored unit within the unit's range.
        const TFormatter<double>& f = DPressureAbs::Formatter();
        low = std::clamp(f.FromDisplayUnits(low), f.GetMinimum(), f.GetMaximum());
        high = std::clamp(f.FromDisplayUnits(high), f.GetMinimum(), f.GetMaximum());
    }
    range.Set(low, high, m_langmuir ? 0 : 1);
    m_pointSelection = flags;
    if (m_dataSets)
        if (GAD* first = m_dataSets->GetAt(0))
            first->SetPointSelection(!m_desorption, m_options.GetReportTypeCode(), flags);
    Recalculate();
    SetModified(true);
}

void CInteractiveReport::Recalculate() {
    PlotReport();
    RefillPages();
}

void CInteractiveReport::RefillPages() {
    CInteractive::Recalculate();
    RefreshRangeGraph();
}

void CInteractiveReport::OnUnitsChanged() {
    if (m_rangeWindow) {
        double low = m_options.pressureRange.GetLow();
        double high = m_options.pressureRange.GetHigh();
        if (m_langmuir) {
            low = DPressureAbs::Formatter().ToDisplayUnits(low);
            high = DPressureAbs::Formatter().ToDisplayUnits(high);
        }
        m_rangeWindow->SetRange(low, high);
    }
    CInteractive::OnAllUnitsChanged();
}

// ---- context menu

int CInteractiveReport::AddContextMenuItems(QMenu& menu, int position) {
    const QList<QAction*> existing = menu.actions();
    QAction* before = position >= 0 && position < existing.size() ? existing[position] : nullptr;
    auto insert = [&](QAction* action) {
        menu.insertAction(before, action);
        ++position;
    };
    auto item = [&](int command, unsigned text, bool ticked) {
        auto* a = new QAction(CStr::CStrFromResource(text).ToQString(), &menu);
        a->setData(command);
        a->setCheckable(ticked);
        a->setChecked(ticked);
        insert(a);
    };
    auto separator = [&] {
        auto* a = new QAction(&menu);
        a->setSeparator(true);
        insert(a);
    };
    const CReportOptionsBase* options = SampleReportOptions();
    item(kCmdSelectReport, kTxtSelectReport,
         options && options->IsSelected(m_options.GetReportTypeCode()));
    item(kCmdOverlays, kTxtOverlays, m_options.overlaysEnabled != 0);
    item(kCmdOverlaySamples, kTxtOverlaySamples, false);
    if (IsPoreSizeReport()) {
        separator();
        item(kCmdPasteImported, kTxtPasteImported, false);
        item(kCmdEditImported, kTxtEditImported, false);
        item(kCmdImportedData, kTxtImportedData, m_options.importedDataEnabled != 0);
    }
    separator();
    return position;
}

void CInteractiveReport::RefreshContainer() {
    // The editor is its own window or the whole of its form: redrawing it is redisplaying the
    // page.
    FollowOverlayChoice();
    Recalculate();
}

bool CInteractiveReport::FollowOverlayChoice() {
    if (!m_dataSets || !m_dataSets->RefreshOverlays()) return false;
    // Samples just chosen to overlay are drawn; without any there is nothing to overlay.
    m_options.EnableOverlays(m_dataSets->GetCount() > 1);
    OnDataSetsChanged();
    return true;
}

void CInteractiveReport::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (FollowOverlayChoice()) Recalculate();
}

void CInteractiveReport::SetModified(bool on) {
    m_modified = on;
    if (on && onModified) onModified();
}

bool CInteractiveReport::HandleCommand(int command, intptr_t) {
    if ((static_cast<unsigned>(command) >> 16) != 0) return true;
    if (command < kCmdOverlays || command > kCmdEditImported) return false;
    CReportOptionsBase* options = SampleReportOptions();
    const uint16_t code = m_options.GetReportTypeCode();
    switch (command) {
        case kCmdSelectReport:
            if (!options) return true;
            if (options->IsSelected(code))
                options->DeselectReport(code);
            else
                options->SelectReport(code);
            SetModified(true);
            return true;
        case kCmdOverlays:
            m_options.EnableOverlays(m_options.overlaysEnabled == 0);
            if (options && !options->GetOverlayList().IsEmpty()) RefreshContainer();
            return true;
        case kCmdOverlaySamples: {
            if (!options) return true;
            OverlayList& list = options->GetOverlayList();
            if (!(chooseOverlays ? chooseOverlays(list) : list.SelectFiles(OverlayFileDialog)))
                return true;
            SetModified(true);
            m_options.EnableOverlays(!options->GetOverlayList().IsEmpty());
            RefreshContainer();
            return true;
        }
        default:
            break;
    }
    // The imported-data commands belong to the pore-size reports only.
    CImportedPoreDataSetList* imported = importedData ? importedData() : nullptr;
    if (!IsPoreSizeReport() || !imported) return true;
    switch (command) {
        case kCmdPasteImported:
            if (!pasteImported || !pasteImported(*imported)) return true;
            m_options.EnableImportedData(imported->GetCount() != 0);
            SetModified(true);
            RefreshContainer();
            return true;
        case kCmdImportedData:
            m_options.EnableImportedData(m_options.importedDataEnabled == 0);
            if (imported->GetCount() != 0) RefreshContainer();
            return true;
        case kCmdEditImported:
            if (!editImported || !editImported(*imported)) return true;
            SetModified(true);
            RefreshContainer();
            return true;
        default:
            return true;
    }
}

// ---- the window

void CInteractiveReport::TakeOptionsForm(std::unique_ptr<Editor> form) {
    m_form = std::move(form);
    if (QWidget* w = m_form ? m_form->GetWnd() : nullptr) w->setParent(this);
}

QWidget* CInteractiveReport::GetDefaultWindow() const {
    return m_rangePosition == 3 ? m_rangeWindow : nullptr;
}

std::array<QWidget*, 4> CInteractiveReport::PlacedWindows() const {
    std::array<QWidget*, 4> windows{};
    if (m_form) windows[kFormPosition] = m_form->GetWnd();
    if (m_rangeWindow && m_rangePosition >= 0 && m_rangePosition < 3)
        windows[static_cast<size_t>(m_rangePosition)] = m_rangeWindow;
    return windows;
}

void CInteractiveReport::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ApplyWindowPositions(LayoutWindows(width(), height(), PlacedWindows()));
}

bool CInteractiveReport::ShowEditorWindow(QWidget* editor, const CReportType& type) {
    if (CInteractiveReportView* host = CInteractiveReportView::FromWindow(editor->parentWidget())) {
        host->Host(editor);
        return true;
    }
    editor->setAttribute(Qt::WA_DeleteOnClose, true);
    editor->setWindowFlag(Qt::Window, true);
    editor->setWindowTitle(type.GetTitle().ToQString());
    editor->show();
    return true;
}

// ---- the editor as a record's form

namespace {
std::vector<CInteractiveReportView*>& ReportHostViews() {
    static std::vector<CInteractiveReportView*> views;
    return views;
}

// The view's form has no controls of its own: the editor is all of it.
unsigned ReportHostTemplate() {
    static const bool registered = [] {
        RegisterDialogTemplate({static_cast<int>(CInteractiveReportView::kTemplateId), 0, "", {}});
        return true;
    }();
    (void)registered;
    return CInteractiveReportView::kTemplateId;
}
}  // namespace

CInteractiveReportView::CInteractiveReportView(CContainer* container, CDataContainer* record)
    : Editor(ReportHostTemplate(), container, record, QRect(QPoint(0, 0), kExtent)) {
    // The editor keeps no undo of its own: the record's snapshots belong to its other forms.
    SetSnapshotFlag(false);
    ReportHostViews().push_back(this);
}

CInteractiveReportView::~CInteractiveReportView() {
    auto& views = ReportHostViews();
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
    // The editor draws from the record's report types: it goes before the view lets them go.
    delete m_editor.data();
}

CInteractiveReportView* CInteractiveReportView::FromWindow(const QWidget* window) {
    if (!window) return nullptr;
    for (CInteractiveReportView* v : ReportHostViews())
        if (v->GetWnd() == window) return v;
    return nullptr;
}

void CInteractiveReportView::Host(QWidget* editor) {
    delete m_editor.data();
    m_editor = editor;
    if (!editor) return;
    if (QWidget* w = GetWnd()) {
        if (!m_scroll) {
            m_scroll = new QScrollArea(w);
            m_scroll->setFrameShape(QFrame::NoFrame);
            m_scroll->setWidgetResizable(true);
        }
        // The view takes the size the editor laid its pages out for; the frame may then give it
        // less, where the editor lays its pages out anew and scrolls below its smallest layout.
        w->resize(w->size().expandedTo(editor->size()));
        editor->setMinimumSize(kSmallestLayout);
        m_scroll->setWidget(editor);
        m_scroll->setGeometry(w->rect());
        m_scroll->show();
    }
    if (auto* report = dynamic_cast<CInteractiveReport*>(editor))
        report->onModified = [this] { SetModified(true); };
    editor->show();
}

void CInteractiveReportView::OnSized(int, int width, int height) {
    if (m_scroll) m_scroll->setGeometry(0, 0, width, height);
}

void CInteractiveReportView::SetFocus() {
    if (m_editor) m_editor->setFocus();
}

double PickedWithinLimits(const TFormatter<double>& formatter, double display) {
    TFormattedNumeric<double> value(formatter);
    value.SetValue(std::clamp(formatter.FromDisplayUnits(display), formatter.GetMinimum(),
                              formatter.GetMaximum()));
    return value.GetValue();
}
