/*
 * Shows the reports of a service-test file on a wizard page, in one or two panes with a movable
 * split. The constructor takes the file, fills the report picker and builds the panes; later a
 * picker change rebuilds the panes or turns a page, and Reload repeats the fill and the build for
 * a new file. CScrResultBody owns the report views, while their pages appear in the page's own
 * frames. The flag m_building mutes the pickers while code fills them, and m_keptHeight stays 0
 * until a report page is shown. Views are closed before the file is released, because they work on
 * its data.
 */
#include "desktop/scripts/service/service_analysis_view.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>

#include "desktop/instrument/inst_config.h"
#include "desktop/scripts/report/scr_rpt_view.h"
#include "desktop/scripts/scr_anl_script.h"
#include "desktop/scripts/service/scr_sample_document.h"
#include "desktop/scripts/service/service_analysis_state.h"
#include "desktop/scripts/service/service_samples.h"

#pragma push_macro("signals")
#undef signals
#include "desktop/scripts/report/scr_report_opt.h"
#pragma pop_macro("signals")

namespace {

// Where the page's controls sit: the frames below a row of pickers, the gaps the splitter keeps.
constexpr int kViewMargin = 15;
constexpr int kViewFramesTop = 35;
constexpr int kViewOnePaneGap = 60;
// The space around two panes: 35 above the upper frame, 15 between the frames (kViewLowerOffset
// less kViewFramesTop) and 24 below. These constants have to change together.
constexpr int kViewTwoPaneGap = 74;
constexpr int kViewLowerOffset = 50;
constexpr int kViewSplitterGap = 70;
constexpr int kViewSplitterSpan = 9;
constexpr int kViewSplitterExtra = 14;
constexpr int kViewBodyGap = 151;
constexpr int kViewPickerWidth = 200;
constexpr int kViewLabelWidth = 90;
constexpr int kViewRowTop = 5;
constexpr int kViewRowHeight = 24;

// The object name is the control's number in decimal, so findChild can look a control up by its
// EControl value.
template <typename T>
T* ViewNamed(T* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

// Leaves either pane at least a tenth of the height, so a drag to the edge can't make one vanish:
// 0.03 becomes 0.1 and 0.97 becomes 0.9.
double ViewClampPos(double p) {
    return p < 0.1 ? 0.1 : p > 0.9 ? 0.9 : p;
}

}  // namespace

// ---- result body

CScrResultBody::CScrResultBody(QWidget* parent)
    : CMMDrawView(parent, QRect(), QColor(255, 255, 255)) {
    // The pages show in the pane frames; the body only holds the report views.
    if (m_wnd) m_wnd->hide();
}

CScrResultBody::~CScrResultBody() {
    CloseViews();
}

// The old view closes its page before it is deleted. The new view already exists by then; null
// just empties the pane.
void CScrResultBody::SetUpper(std::unique_ptr<CScrRptView> view) {
    if (m_upper) m_upper->ClosePage();
    m_upper = std::move(view);
}

void CScrResultBody::SetLower(std::unique_ptr<CScrRptView> view) {
    if (m_lower) m_lower->ClosePage();
    m_lower = std::move(view);
}

void CScrResultBody::CloseViews() {
    SetUpper(nullptr);
    SetLower(nullptr);
}

void CScrResultBody::OnSized(int type, int width, int height) {
    if (m_upper) m_upper->FitPage(type, width, height);
    if (m_lower) m_lower->FitPage(type, width, height);
}

// ---- page

CServiceTestAnalysisStateView::CServiceTestAnalysisStateView(CServiceTestAnalysisState& state,
                                                             QWidget* parent)
    : CWizardPage(parent),
      m_doc(state.GetSamples() ? state.GetSamples()->GetSampleRef(0) : nullptr),
      m_profile(state.GetConfig() ? &state.GetConfig()->Profile() : nullptr),
      m_body(std::make_unique<CScrResultBody>(this)),
      m_reports(ViewNamed(new QComboBox(this), kReports)),
      m_upperPicker(ViewNamed(new QComboBox(this), kUpperPicker)),
      m_lowerPicker(ViewNamed(new QComboBox(this), kLowerPicker)),
      m_upperLabel(ViewNamed(new QLabel(CStr::CStrFromResource(kMsgUpperLabel).ToQString(), this),
                             kUpperLabel)),
      m_lowerLabel(ViewNamed(new QLabel(CStr::CStrFromResource(kMsgLowerLabel).ToQString(), this),
                             kLowerLabel)),
      m_upperFrame(ViewNamed(new QFrame(this), kUpperFrame)),
      m_lowerFrame(ViewNamed(new QFrame(this), kLowerFrame)) {
    if (m_profile) m_bodyPos = ReadServiceBodyPos(*m_profile);
    for (QFrame* frame : {m_upperFrame, m_lowerFrame}) frame->setFrameShape(QFrame::Box);
    setMouseTracking(true);
    // The pickers are connected before they are filled, so their handlers have to ignore changes
    // made while m_building is set.
    QObject::connect(m_reports, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_building) BuildPanes();
    });
    QObject::connect(m_upperPicker, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_building) ApplyChoice(0);
    });
    QObject::connect(m_lowerPicker, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_building) ApplyChoice(1);
    });
    FillReportPicker();
    BuildPanes();
    // Registered last, so the state learns of the page once its panes are built.
    state.SetView(this);
}

// The frames are child widgets, which Qt deletes in the base class's destructor, so they still
// exist while this body runs.
CServiceTestAnalysisStateView::~CServiceTestAnalysisStateView() {
    // The pages live in the frames and follow the file's data: both go before either.
    m_body.reset();
    m_doc.reset();
}

// Null without a file or when the file is no script sample document. The pointer leads into the
// document and is good as long as m_doc holds it.
CScrSample* CServiceTestAnalysisStateView::Sample() const {
    auto* doc = dynamic_cast<CScrSampleDocument*>(m_doc.get());
    return doc ? &doc->Sample() : nullptr;
}

// Reports that don't apply to the collected data are left out, so a picker row is not a list
// index; m_indexes translates. With four reports of which number 1 doesn't apply it holds 0, 2, 3,
// and row 1 means report 2.
void CServiceTestAnalysisStateView::FillReportPicker() {
    m_building = true;
    m_reports->clear();
    m_indexes.clear();
    CScrSample* sample = Sample();
    auto* options = sample ? dynamic_cast<CScrReportOpt*>(sample->GetReportOptions()) : nullptr;
    if (options) {
        const CScrRptList& list = options->GetList();
        for (uint16_t n = 0; n < list.GetCount(); ++n) {
            CScrRpt* report = list.GetAt(n);
            if (!report->IsApplicable(sample->GetCollectedData())) continue;
            m_reports->addItem(report->GetTitle().ToQString());
            m_indexes.push_back(n);
        }
    }
    m_reports->setCurrentIndex(m_indexes.empty() ? -1 : 0);
    m_building = false;
}

void CServiceTestAnalysisStateView::ShowPicker(QComboBox* picker, QLabel* label, bool on) {
    picker->setEnabled(on);
    picker->setVisible(on);
    label->setEnabled(on);
    label->setVisible(on);
}

// Makes the upper view first and lets it say how many panes the report needs; a second view of the
// same report is made for two or more. Without a chosen report it returns before touching
// anything.
void CServiceTestAnalysisStateView::BuildPanes() {
    const int chosen = m_reports->currentIndex();
    if (chosen < 0 || chosen >= static_cast<int>(m_indexes.size())) return;
    m_building = true;
    m_body->CloseViews();
    // Turns the splitter off until ApplyChoice has shown a page of the new report.
    m_keptHeight = 0;
    CScrSample* sample = Sample();
    auto* options = sample ? dynamic_cast<CScrReportOpt*>(sample->GetReportOptions()) : nullptr;
    CScrRpt* report =
        options ? options->GetList().GetAt(m_indexes[static_cast<size_t>(chosen)]) : nullptr;
    if (report) {
        m_panes = 0;
        const CScrRecTableList* tables =
            &sample->GetAnalysisConditions()->GetScript().GetRecTables();
        auto make = [&] {
            return report->CreateView(m_body->Window(), QRect(), tables, sample->GetCollectedData(),
                                      sample->GetSampleLog());
        };
        m_body->SetUpper(make());
        m_upperPicker->clear();
        const bool upperPages = m_body->Upper() && m_body->Upper()->HasPages();
        ShowPicker(m_upperPicker, m_upperLabel, upperPages);
        if (upperPages) {
            // The pane count comes from filling the page list. If a lower view with pages follows,
            // its own count replaces this one, and LayOut goes by the last value.
            m_panes = m_body->Upper()->FillPageList(m_upperPicker, 0);
            // The picker's signal is muted here, so the first page has to be shown by a direct
            // call.
            ApplyChoice(0);
        }
        bool lowerPages = false;
        if (m_panes >= 2) {
            m_body->SetLower(make());
            m_lowerPicker->clear();
            lowerPages = m_body->Lower() && m_body->Lower()->HasPages();
            if (lowerPages) {
                ShowPicker(m_lowerPicker, m_lowerLabel, true);
                m_panes = m_body->Lower()->FillPageList(m_lowerPicker, 1);
                ApplyChoice(1);
            }
        }
        if (!lowerPages) ShowPicker(m_lowerPicker, m_lowerLabel, false);
    }
    m_building = false;
    LayOut(width(), height());
}

void CServiceTestAnalysisStateView::ApplyChoice(int pane) {
    CScrRptView* view = pane == 0 ? m_body->Upper() : m_body->Lower();
    if (!view || !view->HasPages()) return;
    view->ShowPage(pane == 0 ? m_upperPicker : m_lowerPicker,
                   pane == 0 ? m_upperFrame : m_lowerFrame);
    // A height other than 0 makes OnSplitter answer, so it is set once a page is really on show.
    m_keptHeight = height();
    LayOut(width(), height());
    TellViewsTheSize();
}

void CServiceTestAnalysisStateView::TellViewsTheSize() {
    m_body->OnSized(0, width(), height() - kViewBodyGap);
}

// The views go first because they were made on the sample's data and tables. Afterwards Sample
// gives null, and a change in the report picker builds no view.
void CServiceTestAnalysisStateView::CloseReportViews() {
    m_body->CloseViews();
    m_doc.reset();
}

void CServiceTestAnalysisStateView::Reload(CServiceTestAnalysisState& state) {
    m_body->CloseViews();
    m_doc = state.GetSamples() ? state.GetSamples()->GetSampleRef(0) : nullptr;
    FillReportPicker();
    BuildPanes();
}

// The top row runs from left to right: report picker at 15, upper label at 230, upper picker at
// 320, lower label at 535, lower picker at 625.
void CServiceTestAnalysisStateView::LayOut(int width, int height) {
    int x = kViewMargin;
    m_reports->setGeometry(x, kViewRowTop, kViewPickerWidth, kViewRowHeight);
    x += kViewPickerWidth + kViewMargin;
    for (auto [label, picker] :
         {std::pair{m_upperLabel, m_upperPicker}, std::pair{m_lowerLabel, m_lowerPicker}}) {
        label->setGeometry(x, kViewRowTop, kViewLabelWidth, kViewRowHeight);
        x += kViewLabelWidth;
        picker->setGeometry(x, kViewRowTop, kViewPickerWidth, kViewRowHeight);
        x += kViewPickerWidth + kViewMargin;
    }
    const int w = width - 2 * kViewMargin;
    if (m_panes < 2) {
        m_upperFrame->setGeometry(kViewMargin, kViewFramesTop, w, height - kViewOnePaneGap);
        m_lowerFrame->hide();
    } else {
        // With a height of 474 and a position of 0.5, h is 400: the upper frame covers 35 to 235,
        // the lower one 250 to 450.
        const double h = height - kViewTwoPaneGap;
        const auto upper = static_cast<int>(m_bodyPos * h);
        m_upperFrame->setGeometry(kViewMargin, kViewFramesTop, w, upper);
        m_lowerFrame->setGeometry(kViewMargin, upper + kViewLowerOffset, w,
                                  static_cast<int>((1 - m_bodyPos) * h));
        m_lowerFrame->show();
    }
}

void CServiceTestAnalysisStateView::resizeEvent(QResizeEvent* event) {
    CWizardPage::resizeEvent(event);
    const QSize size = event->size();
    LayOut(size.width(), size.height());
    if (m_body->Upper() && m_body->Upper()->HasPages()) m_keptHeight = size.height();
    m_body->OnSized(0, size.width(), size.height());
}

// The band is a little narrower than the gap between the frames. A kept height of 474 at 0.5 gives
// d = 202 and a band from 237 to 246, inside the gap from 235 to 250.
bool CServiceTestAnalysisStateView::OnSplitter(int y) const {
    if (m_keptHeight == 0) return false;
    const auto d = static_cast<int>((m_keptHeight - kViewSplitterGap) * m_bodyPos);
    return y >= d + kViewFramesTop && y <= d + kViewFramesTop + kViewSplitterSpan;
}

void CServiceTestAnalysisStateView::mouseMoveEvent(QMouseEvent* event) {
    // During a drag the cursor keeps its shape even off the band. The panes don't follow the
    // mouse; the split changes on release.
    m_hovering = m_dragging || OnSplitter(event->position().toPoint().y());
    setCursor(m_hovering ? Qt::SizeVerCursor : Qt::ArrowCursor);
    CWizardPage::mouseMoveEvent(event);
}

void CServiceTestAnalysisStateView::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton && OnSplitter(at.y())) {
        m_pressPoint = at;
        m_pressSize = size();
        m_dragging = true;
        setCursor(Qt::SizeVerCursor);
        // The release then arrives here even when the mouse has left the page. It must be paired
        // with releaseMouse.
        grabMouse();
        return;
    }
    CWizardPage::mousePressEvent(event);
}

void CServiceTestAnalysisStateView::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragging) {
        CWizardPage::mouseReleaseEvent(event);
        return;
    }
    releaseMouse();
    m_dragging = false;
    const int y = event->position().toPoint().y();
    const double h = height() - kViewTwoPaneGap;
    // The span is both pane heights plus 14, and the new position is the share of it above the
    // mouse. At a height of 474 and 0.5 the span is 414, so a release at y = 242 gives 207 / 414 =
    // 0.5.
    const int span = static_cast<int>(h * m_bodyPos) + static_cast<int>(h * (1 - m_bodyPos)) +
                     kViewSplitterExtra;
    if (span > 0) m_bodyPos = ViewClampPos(static_cast<double>(y - kViewFramesTop) / span);
    LayOut(width(), height());
    if (m_profile) WriteServiceBodyPos(*m_profile, m_bodyPos);
    setCursor(Qt::ArrowCursor);
    TellViewsTheSize();
}
