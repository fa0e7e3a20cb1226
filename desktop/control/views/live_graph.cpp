/*
 * Plots one isotherm curve per sample port, converts the samples to the user's units and lets the
 * user choose pressure mode, scale and correction in a dialog. Data flows one way: Rebuild asks
 * the sample list for each port's columns, PlotSample converts them and SetCurveData stores them
 * in m_Graph, from which Draw paints everything anew. Changed samples, units or settings therefore
 * all end in Rebuild. Redraw only asks the window for a later paint, so several changes in a row
 * can share one. SetUnit must be called before the stored settings apply, because they are kept
 * per instrument unit. The container view at the end only owns the graph and sizes it.
 */
#include "desktop/control/views/live_graph.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "desktop/core/formatted_value.h"
#include "desktop/core/units.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dc.h"
#include "platform/desktop/windows.h"

namespace {

// LiveGraphColour wraps at 16, so the length of this table and that modulus must change together.
const QColor kCurveColours[16] = {{255, 0, 0},   {0, 225, 0},   {0, 0, 225},   {0, 158, 158},
                                  {158, 0, 158}, {158, 158, 0}, {0, 60, 120},  {158, 158, 158},
                                  {0, 205, 205}, {255, 0, 255}, {0, 255, 255}, {255, 255, 0},
                                  {0, 128, 128}, {128, 0, 128}, {0, 128, 0},   {0, 0, 128}};

// Builds the section name that loading and saving share, for example "Unit 2" for unit 2; changing
// it would orphan settings already stored.
CStr UnitSection(int32_t unit) {
    return CStr::FromUtf8("Unit " + std::to_string(unit));
}

// Draws with the painter's current pen and brush, so the caller sets both first. The point is in
// window coordinates, where y grows downward.
void DrawMarker(QPainter& p, int marker, QPointF at) {
    const double r = 3.5;
    // Nine shapes, the last under default: marker 9 gives the circle of marker 0 again.
    switch (marker % 9) {
        case 0:
            p.drawEllipse(at, r, r);
            break;
        case 1:
            p.drawRect(QRectF(at.x() - r, at.y() - r, 2 * r, 2 * r));
            break;
        case 2: {
            const QPointF t[3] = {
                {at.x(), at.y() - r}, {at.x() - r, at.y() + r}, {at.x() + r, at.y() + r}};
            p.drawPolygon(t, 3);
            break;
        }
        case 3: {
            const QPointF d[4] = {{at.x(), at.y() - r},
                                  {at.x() + r, at.y()},
                                  {at.x(), at.y() + r},
                                  {at.x() - r, at.y()}};
            p.drawPolygon(d, 4);
            break;
        }
        // The two crosses are bare lines, so only the pen shows in them and the brush has no
        // effect.
        case 4:
            p.drawLine(at + QPointF(-r, -r), at + QPointF(r, r));
            p.drawLine(at + QPointF(-r, r), at + QPointF(r, -r));
            break;
        case 5:
            p.drawLine(at + QPointF(-r, 0), at + QPointF(r, 0));
            p.drawLine(at + QPointF(0, -r), at + QPointF(0, r));
            break;
        case 6: {
            const QPointF t[3] = {
                {at.x(), at.y() + r}, {at.x() - r, at.y() - r}, {at.x() + r, at.y() - r}};
            p.drawPolygon(t, 3);
            break;
        }
        // The last two shapes are the circle and square at half size, 3.5 pixels across instead of
        // 7.
        case 7:
            p.drawEllipse(at, r / 2, r / 2);
            break;
        default:
            p.drawRect(QRectF(at.x() - r / 2, at.y() - r / 2, r, r));
            break;
    }
}

// Rounded-out axis ends for the data's range.
void NiceRange(double& lo, double& hi, bool log) {
    // The logarithmic branch widens to whole decades, so 0.03 to 0.7 becomes 0.01 to 1. Both ends
    // must be above zero; Draw leaves out other x values beforehand.
    if (log) {
        lo = std::pow(10.0, std::floor(std::log10(lo)));
        hi = std::pow(10.0, std::ceil(std::log10(hi)));
        // A single value that is an exact power of ten rounds to itself at both ends; one decade
        // is added so that the mapping never divides by zero.
        if (hi <= lo) hi = lo * 10.0;
        return;
    }
    // A range without width, such as 0 to 0, is opened to 0 to 1, because the logarithm of the
    // width is taken next.
    if (hi <= lo) {
        hi = lo + 1.0;
    }
    // The step is the power of ten at or below the width: 0 to 237 gives step 100 and the ends 0
    // and 300.
    const double step = std::pow(10.0, std::floor(std::log10(hi - lo)));
    lo = std::floor(lo / step) * step;
    hi = std::ceil(hi / step) * step;
    // An axis that starts close to zero compared with its width is pulled down to zero: 120 to 480
    // rounds to 100 to 500 and, as 100 is less than 400, ends as 0 to 500.
    if (lo > 0 && lo < (hi - lo)) lo = 0;
}

}  // namespace

// Scales each channel's distance from the mean of the three. Red (255, 0, 0) has mean 85, so
// factor 0.5 gives (170, 43, 43). The result is opaque whatever the alpha of the input.
QColor AdjustColorSaturation(QColor colour, float factor) {
    const int r = colour.red(), g = colour.green(), b = colour.blue();
    const int d = (r + g + b) / 3;
    auto adjust = [&](int c) {
        const float v = static_cast<float>(c - d) * factor + static_cast<float>(d);
        const long n = std::lround(v);  // halves away from zero
        // Factors above 1 can leave the channel range: with factor 2 pure red would come to 425
        // and -85, which are cut to 255 and 0.
        return static_cast<int>(std::clamp<long>(n, 0, 255));
    };
    return QColor(adjust(r), adjust(g), adjust(b));
}

// Port 16 gets the colour of port 0 again. The port must not be negative, since the remainder
// would then be a negative index.
QColor LiveGraphColour(int port) {
    return kCurveColours[port % 16];
}

// ---- CLiveGraphBase ----

std::function<void(SGraphAxis&)>& CLiveGraphBase::HorzGridDefaults() {
    // The initial function does nothing, so graphs can be built before the program installs its
    // own. Callers assign through the returned reference; graphs that already exist take the new
    // defaults through OnDefaultsChanged. An empty function must not be assigned, as it is called
    // without a check.
    static std::function<void(SGraphAxis&)> apply = [](SGraphAxis&) {};
    return apply;
}

std::function<void(SGraphAxis&)>& CLiveGraphBase::VertGridDefaults() {
    static std::function<void(SGraphAxis&)> apply = [](SGraphAxis&) {};
    return apply;
}

// A rectangle of zero height stands for the whole contents of the parent, if there is one.
CLiveGraphBase::CLiveGraphBase(QWidget* parent, uint16_t portCount, const QRect& rect)
    : CMMDrawView(parent, rect.height() == 0 && parent ? parent->contentsRect() : rect,
                  QColor(255, 255, 255)),
      m_uPortCount(portCount) {
    m_Graph.title = CStr(u"Report Model");
    // Each port gets its own x and y column; the indices are kept here until the curves are added
    // in port order. That order makes the curve index equal to the port index, which the setters
    // depend on.
    std::vector<std::pair<int, int>> columns;
    for (uint16_t p = 0; p < portCount; ++p) {
        const int x = m_Graph.AddDataSetColumn();
        const int y = m_Graph.AddDataSetColumn();
        columns.emplace_back(x, y);
    }
    m_Graph.contextMenu = false;
    // Axis 1 carries the pressure and axis 2 the quantity; the title setters, the scale switch and
    // Draw address them by these numbers.
    HorzGridDefaults()(m_Graph.AddAxis(1, 0, true));
    VertGridDefaults()(m_Graph.AddAxis(2, 2, true));
    m_Graph.AddAxis(3, 3, false);
    m_Graph.AddAxis(4, 3, false);
    m_Graph.AddAxis(5, 3, false);
    m_Graph.AddAxis(6, 1, false);
    for (uint16_t p = 0; p < portCount; ++p) {
        SGraphCurve c;
        c.xColumn = columns[p].first;
        c.yColumn = columns[p].second;
        c.colour = c.colour2 = LiveGraphColour(p);
        c.marker = p % 9;
        m_Graph.AddCurve(c);
    }
    m_Graph.ResetAxisRanges();
    // The callback goes through the virtual OnSize, so a derived class's version runs on later
    // resizes. The direct call below still reaches this class's own, because the object is under
    // construction.
    if (m_wnd) m_wnd->onResized = [this](int, int) { OnSize(); };
    OnSize();
}

CLiveGraphBase::~CLiveGraphBase() = default;

// Must run after the port curves exist, since each companion is linked to the curve at index p. It
// shares that curve's marker but has separate columns.
void CLiveGraphBase::AddCompanionCurves() {
    for (uint16_t p = 0; p < m_uPortCount; ++p) {
        SGraphCurve c;
        c.xColumn = m_Graph.AddDataSetColumn();
        c.yColumn = m_Graph.AddDataSetColumn();
        c.colour = c.colour2 = AdjustColorSaturation(LiveGraphColour(p), 0.5f);
        c.marker = p % 9;
        m_Graph.LinkCurve(p, c);
    }
}

void CLiveGraphBase::OnSize() {
    if (m_wnd) m_wnd->update();
}

// The settings are loaded first because Rebuild plots by the mode, scale and correction they set.
// Both calls are virtual and do nothing in the base class.
void CLiveGraphBase::SetUnit(int32_t unit) {
    m_iUnit = unit;
    LoadSettings();
    Rebuild();
}

// Takes the curve's whole data from its first point, even with append. A count of zero or less, a
// null array or an unknown curve leaves the stored points as they are and asks for no repaint.
void CLiveGraphBase::SetCurveData(int port, int n, const double* x, const double* y, bool append) {
    SGraphCurve* c = m_Graph.Curve(port);
    if (!c || n <= 0 || !x || !y) return;
    std::vector<double>* xs = m_Graph.Column(c->xColumn);
    std::vector<double>* ys = m_Graph.Column(c->yColumn);
    if (!xs || !ys) return;
    if (!append) {
        xs->assign(x, x + n);
        ys->assign(y, y + n);
    }
    // With append the values already present are taken as the first ones; the y column follows
    // the x column so that the pairs stay together.
    const size_t k = xs->size();
    ys->resize(std::min(ys->size(), k));
    // With 3 points stored and n = 5, append adds only x[3] and x[4]. After a replacement k
    // already equals n and the loop does nothing.
    for (size_t i = k; i < static_cast<size_t>(n); ++i) {
        xs->push_back(x[i]);
        ys->push_back(y[i]);
    }
    Redraw();
}

// Asks for no repaint itself; Rebuild does so after all ports are plotted.
void CLiveGraphBase::SetCurveTitle(int port, const CStr& text) {
    if (port < 0 || port >= m_uPortCount) return;
    if (SGraphCurve* c = m_Graph.Curve(port)) c->title = text;
}

void CLiveGraphBase::SetXAxisTitle(const CStr& text) {
    SGraphAxis* a = m_Graph.Axis(1);
    // The defaults go on first: the installed function may write to the whole axis, and the title
    // must survive it.
    HorzGridDefaults()(*a);
    a->title = text;
}

void CLiveGraphBase::SetYAxisTitle(const CStr& text) {
    SGraphAxis* a = m_Graph.Axis(2);
    VertGridDefaults()(*a);
    a->title = text;
}

void CLiveGraphBase::SetXAxisLinear(bool linear) {
    m_Graph.Axis(1)->linear = linear;
}

void CLiveGraphBase::Redraw() {
    // Markers are renumbered by curve index on every redraw, so a marker set elsewhere on a curve
    // does not last.
    for (int p = 0; p < m_Graph.CurveCount(); ++p) m_Graph.Curve(p)->marker = p % 9;
    ++m_iRedraws;
    OnSize();
}

void CLiveGraphBase::OnDefaultsChanged() {
    HorzGridDefaults()(*m_Graph.Axis(1));
    VertGridDefaults()(*m_Graph.Axis(2));
    Redraw();
}

void CLiveGraphBase::Draw(CDC& dc) {
    if (!m_wnd) return;
    QPainter& p = dc.Painter();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRect client = m_wnd->rect();
    const QFontMetrics fm(GetDialogFont());
    p.setFont(GetDialogFont());
    // Room is left for the value labels on the left, the y title on top, the legend on the right,
    // and the labels and x title below. With characters 6 wide and 14 high the margins are 58, 24,
    // 132 and 52 pixels.
    const QRect plot = client.adjusted(8 * fm.averageCharWidth() + 10, fm.height() + 10,
                                       -(22 * fm.averageCharWidth()), -(3 * fm.height() + 10));
    // Too small a window gets no plot at all. The restore is needed here as well, to match the
    // save above.
    if (plot.width() < 20 || plot.height() < 20) {
        p.restore();
        return;
    }
    const bool logX = !m_Graph.Axis(1)->linear;
    double x0 = std::numeric_limits<double>::max(), x1 = std::numeric_limits<double>::lowest();
    // The lower y end starts at 0 rather than at an extreme, so the quantity axis includes zero
    // and only negative values push it lower.
    double y0 = 0.0, y1 = std::numeric_limits<double>::lowest();
    for (int i = 0; i < m_Graph.CurveCount(); ++i) {
        const SGraphCurve* c = m_Graph.Curve(i);
        const std::vector<double>* xs = m_Graph.Column(c->xColumn);
        const std::vector<double>* ys = m_Graph.Column(c->yColumn);
        for (size_t k = 0; xs && ys && k < std::min(xs->size(), ys->size()); ++k) {
            // Values of zero or less have no logarithm; the drawing loop below leaves out the same
            // points, so range and line agree.
            if (logX && (*xs)[k] <= 0) continue;
            x0 = std::min(x0, (*xs)[k]);
            x1 = std::max(x1, (*xs)[k]);
            y1 = std::max(y1, (*ys)[k]);
            y0 = std::min(y0, (*ys)[k]);
        }
    }
    // The limits are still crossed when no point counted. An empty graph then shows 0 to 1, or
    // 0.01 to 1 on a logarithmic axis, instead of an unusable range.
    if (x1 < x0) {
        x0 = logX ? 0.01 : 0.0;
        x1 = 1.0;
        y1 = 1.0;
    }
    if (!logX) x0 = std::min(x0, 0.0);
    NiceRange(x0, x1, logX);
    NiceRange(y0, y1, false);
    // Maps by the share of the axis covered. On a logarithmic axis from 0.01 to 1 the value 0.1
    // lies at t = 0.5, the middle of the plot.
    auto mapX = [&](double v) {
        const double t = logX ? (std::log10(v) - std::log10(x0)) / (std::log10(x1) - std::log10(x0))
                              : (v - x0) / (x1 - x0);
        return plot.left() + t * plot.width();
    };
    // Subtracts from the bottom edge, because larger quantities belong higher up while window y
    // grows downward.
    auto mapY = [&](double v) { return plot.bottom() - (v - y0) / (y1 - y0) * plot.height(); };

    p.setPen(QPen(QColor(210, 210, 210), 1));
    for (int k = 0; k <= 5; ++k) {
        // Logarithmic grid lines are spaced by equal ratios, so they are even on screen but not on
        // whole decades: from 0.01 to 1 the second line is at about 0.02512.
        const double fx = logX ? x0 * std::pow(x1 / x0, k / 5.0) : x0 + (x1 - x0) * k / 5.0;
        const double fy = y0 + (y1 - y0) * k / 5.0;
        p.setPen(QPen(QColor(215, 215, 215), 1));
        p.drawLine(QPointF(mapX(fx), plot.top()), QPointF(mapX(fx), plot.bottom()));
        p.drawLine(QPointF(plot.left(), mapY(fy)), QPointF(plot.right(), mapY(fy)));
        p.setPen(Qt::black);
        p.drawText(QRectF(mapX(fx) - 40, plot.bottom() + 4, 80, fm.height()), Qt::AlignCenter,
                   QString::number(fx, 'g', 4));
        p.drawText(QRectF(0, mapY(fy) - fm.height() / 2.0, plot.left() - 6, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(fy, 'g', 4));
    }
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(plot);
    p.drawText(QRect(plot.left(), plot.bottom() + fm.height() + 8, plot.width(), fm.height()),
               Qt::AlignCenter, m_Graph.Axis(1)->title.ToQString());
    p.drawText(QRect(plot.left(), 2, plot.width(), fm.height()), Qt::AlignLeft,
               m_Graph.Axis(2)->title.ToQString());

    int legendY = plot.top();
    for (int i = 0; i < m_Graph.CurveCount(); ++i) {
        const SGraphCurve* c = m_Graph.Curve(i);
        const std::vector<double>* xs = m_Graph.Column(c->xColumn);
        const std::vector<double>* ys = m_Graph.Column(c->yColumn);
        // Curves without points, such as companions that hold no data, get neither a line nor a
        // legend entry.
        if (!c->shown || !xs || !ys || xs->empty()) continue;
        p.setPen(QPen(c->colour, 1.5));
        p.setBrush(Qt::NoBrush);
        QPolygonF line;
        for (size_t k = 0; k < std::min(xs->size(), ys->size()); ++k) {
            if (logX && (*xs)[k] <= 0) continue;
            line << QPointF(mapX((*xs)[k]), mapY((*ys)[k]));
        }
        p.drawPolyline(line);
        p.setBrush(c->colour2);
        // The markers come after the line so that they lie on top of it, filled with the second
        // colour.
        for (const QPointF& at : line) DrawMarker(p, c->marker, at);
        DrawMarker(p, c->marker, QPointF(plot.right() + 14, legendY + fm.height() / 2.0));
        p.setPen(Qt::black);
        p.drawText(
            QRect(plot.right() + 24, legendY, client.right() - plot.right() - 26, fm.height()),
            Qt::AlignLeft | Qt::AlignVCenter, c->title.ToQString());
        // Advances only for curves that were drawn, so the legend has no gaps.
        legendY += fm.height() + 4;
    }
    p.restore();
}

// ---- CGasAnalysisStateGraphView ----

CGasAnalysisStateGraphView::SettingsDialog& CGasAnalysisStateGraphView::Dialog() {
    // Held in a replaceable function, so a caller can supply the answer without a window. The
    // dialog has no parent and thus outlives a view destroyed while it is open.
    static SettingsDialog dialog = [](const SSettingsAnswer& current, bool showThermTrans) {
        QDialog dlg;
        // The template number (5530) is no text: its caption is a text of its own.
        dlg.setWindowTitle(UiText(6892));
        auto* layout = new QVBoxLayout(&dlg);
        auto* thermTrans = new QCheckBox(UiText(12801), &dlg);
        thermTrans->setChecked(current.thermTrans);
        // A hidden box keeps its state, so the answer returns the current correction choice
        // unchanged.
        thermTrans->setVisible(showThermTrans);
        layout->addWidget(thermTrans);
        // Two groups keep the choices independent; without them four radio buttons under one
        // parent would exclude each other.
        QButtonGroup mode(&dlg), scale(&dlg);
        // The first two captions belong to the mode and the last two to the scale. The button id i
        // % 2 equals the value of the matching enum, so it can be passed on as the answer.
        const int ids[4] = {12802, 12803, 12804, 12805};
        for (int i = 0; i < 4; ++i) {
            auto* b = new QRadioButton(UiText(ids[i]), &dlg);
            (i < 2 ? mode : scale).addButton(b, i % 2);
            layout->addWidget(b);
        }
        // Any value but 1 selects the first button, so each group has a checked button and
        // checkedId does not return -1.
        mode.button(current.mode == 1 ? 1 : 0)->setChecked(true);
        scale.button(current.scale == 1 ? 1 : 0)->setChecked(true);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
        layout->addWidget(buttons);
        QDialog* open = &dlg;
        // exec runs its own event loop, during which the view can be destroyed; its destructor
        // calls this function to end the dialog with code 8.
        EndDialog() = [open] { open->done(8); };
        SSettingsAnswer answer;
        answer.result = dlg.exec() == QDialog::Accepted ? 1 : 2;
        // The line above turns every code but Accepted into 2, so the code from outside has to be
        // restored here.
        if (dlg.result() == 8) answer.result = 8;
        // Cleared because the function holds a pointer to a dialog that ends with this call.
        EndDialog() = nullptr;
        answer.thermTrans = thermTrans->isChecked();
        answer.mode = mode.checkedId();
        answer.scale = scale.checkedId();
        return answer;
    };
    return dialog;
}

std::function<void()>& CGasAnalysisStateGraphView::EndDialog() {
    static std::function<void()> end;
    return end;
}

CGasAnalysisStateGraphView::CGasAnalysisStateGraphView(QWidget* parent, CLiveGraphSamples* samples,
                                                       CProfileFile* settings, const QRect& rect)
    : CLiveGraphBase(parent, static_cast<uint16_t>(samples ? samples->GetPortCount() : 0), rect),
      m_pSamples(samples),
      m_pSettings(settings) {
    // Runs before the first plot. That plot uses the members' initial values, absolute and linear,
    // since no settings are read until SetUnit.
    AddCompanionCurves();
    m_Graph.contextMenu = true;
    for (int p = 0; m_pSamples && p < m_pSamples->GetPortCount(); ++p) {
        if (!m_pSamples->HasSample(p)) continue;
        m_pSamples->AddObserver(p, this);
        m_uThermTransAvailable = m_pSamples->ThermalTranspirationAvailable(p) ? 1 : 0;
    }
    SetPressureAxisTitle();
    SetQuantityAxisTitle();
    Rebuild();
}

CGasAnalysisStateGraphView::~CGasAnalysisStateGraphView() {
    // The function is shared by all views, so the view's own flag is checked to avoid ending
    // another view's dialog. OpenSettings is then still on the call stack and goes on after this
    // object is gone.
    if (m_fDialogOpen && EndDialog()) EndDialog()();
    DetachSamples();
}

// The sample list must still exist when this runs, which the destructor also does.
void CGasAnalysisStateGraphView::DetachSamples() {
    for (int p = 0; m_pSamples && p < m_pSamples->GetPortCount(); ++p)
        if (m_pSamples->HasSample(p)) m_pSamples->RemoveObserver(p, this);
}

void CGasAnalysisStateGraphView::SetPressureAxisTitle() {
    if (m_eMode == eRelative)
        SetXAxisTitle(CStr(LoadFormat(5500) % DPressureRel::Formatter().GetUnitsText()));
    else
        SetXAxisTitle(CStr(LoadFormat(8121) % DPressureAbs::Formatter().GetUnitsText()));
}

void CGasAnalysisStateGraphView::SetQuantityAxisTitle() {
    SetYAxisTitle(CStr(LoadFormat(5502) % DVolumeAds::Formatter().GetUnitsText()));
}

void CGasAnalysisStateGraphView::Rebuild() {
    ++m_iRebuilds;
    // The titles contain the unit texts, so they are made again in case the units have changed.
    SetPressureAxisTitle();
    SetQuantityAxisTitle();
    for (int p = 0; m_pSamples && p < m_pSamples->GetPortCount(); ++p)
        if (m_pSamples->HasSample(p)) PlotSample(p);
    Redraw();
}

void CGasAnalysisStateGraphView::PlotSample(int port) {
    // The user's choice counts only while the correction can be computed; otherwise plain columns
    // are requested.
    const bool correction = m_uThermTransAvailable && m_uThermTrans;
    const CLiveGraphSamples::SIsotherm iso = m_pSamples->GetIsothermColumns(port, correction);
    // The shortest of the three columns sets the count, so that each index is valid in all of
    // them.
    const size_t n = std::min({iso.absolute.size(), iso.relative.size(), iso.quantity.size()});
    if (n == 0) return;
    std::vector<double> x(n), y(n);
    for (size_t i = 0; i < n; ++i) {
        const DPressureAbs abs(iso.absolute[i]);
        const DPressureRel rel(iso.relative[i]);
        const DVolumeAds q(iso.quantity[i]);
        // The graph stores display units, not the sample's own. A change of units therefore needs
        // a full rebuild, not just a repaint.
        x[i] = m_eMode == eRelative ? DPressureRel::Formatter().ToDisplayUnits(rel.GetValue())
                                    : DPressureAbs::Formatter().ToDisplayUnits(abs.GetValue());
        y[i] = DVolumeAds::Formatter().ToDisplayUnits(q.GetValue());
    }
    // The curve follows the number stored with the sample, not its place in the list: number 3
    // fills curve 2, in that port's colour.
    const int number = m_pSamples->GetPortNumber(port);
    SetCurveData(number - 1, static_cast<int>(n), x.data(), y.data(), false);
    CStr title = m_pSamples->UsesPortTitle(port)
                     ? CStr(MakeFormat(u"%s %d") % CStr::CStrFromResource(6891) % number)
                     : m_pSamples->GetFileStem(port);
    SetCurveTitle(number - 1, title);
    SetXAxisLinear(m_eScale == eLinear);
}

void CGasAnalysisStateGraphView::OnUnitChanged(CUnitsType type, int16_t code) {
    (void)code;
    // Only the three quantities on the axes matter; changes of other units are ignored.
    if (type == GasAmountAdsorbed_T::Instance() || type == GasPressure_T::Instance() ||
        type == GasRelativePressure_T::Instance())
        Rebuild();
}

void CGasAnalysisStateGraphView::LoadSettings() {
    if (!m_pSettings) return;
    const CStr section = UnitSection(m_iUnit);
    // While the correction is unavailable the entry is not read and the member keeps its value.
    if (m_uThermTransAvailable) {
        int32_t on = 0;
        m_pSettings->ReadInt(section, CStr(u"LiveGraphThermTrans"), on, 0);
        m_uThermTrans = on != 0 ? 1 : 0;
    }
    CStr text;
    m_pSettings->ReadString(section, CStr(u"LiveGraphPressMode"), text, 17, CStr(u"Relative"));
    // Any text other than "Relative", in either case, means absolute. The default passed is
    // relative, although the member starts as absolute.
    m_eMode = text.CompareNoCase(CStr(u"Relative")) == 0 ? eRelative : eAbsolute;
    m_pSettings->ReadString(section, CStr(u"LiveGraphPressScale"), text, 17, CStr(u"Linear"));
    m_eScale = text.CompareNoCase(CStr(u"Linear")) == 0 ? eLinear : eLogarithmic;
    SetPressureAxisTitle();
}

void CGasAnalysisStateGraphView::SaveSettings() {
    if (!m_pSettings) return;
    const CStr section = UnitSection(m_iUnit);
    if (m_uThermTransAvailable)
        m_pSettings->WriteInt(section, CStr(u"LiveGraphThermTrans"), m_uThermTrans ? 1 : 0);
    m_pSettings->WriteString(section, CStr(u"LiveGraphPressMode"),
                             CStr(m_eMode == eRelative ? u"Relative" : u"Absolute"));
    m_pSettings->WriteString(section, CStr(u"LiveGraphPressScale"),
                             CStr(m_eScale == eLinear ? u"Linear" : u"Logarithmic"));
}

void CGasAnalysisStateGraphView::OpenSettings() {
    // The open dialog still processes events, so this can be called again; the flag prevents a
    // second dialog.
    if (m_fDialogOpen) return;
    m_fDialogOpen = true;
    SSettingsAnswer current{0, m_uThermTrans != 0, m_eMode, m_eScale};
    const SSettingsAnswer answer = Dialog()(current, m_uThermTransAvailable != 0);
    if (answer.result == 8) return;  // the view is being destroyed: touch nothing more
    m_fDialogOpen = false;
    if (answer.result != 1) return;
    if (m_uThermTransAvailable) m_uThermTrans = answer.thermTrans ? 1 : 0;
    const bool modeChanged = answer.mode != m_eMode;
    // Any answer other than relative becomes absolute, and likewise for the scale below, so the
    // members hold only valid enum values.
    m_eMode = answer.mode == eRelative ? eRelative : eAbsolute;
    m_eScale = answer.scale == eLogarithmic ? eLogarithmic : eLinear;
    if (modeChanged) SetPressureAxisTitle();
    Rebuild();
    SaveSettings();
}

// ---- CGasAnalysisStateView ----

CGasAnalysisStateView::CGasAnalysisStateView(QWidget* parent, CLiveGraphSamples* samples,
                                             CProfileFile* settings)
    : CMMView(parent, parent ? parent->contentsRect() : QRect()) {
    m_pGraph = std::make_unique<CGasAnalysisStateGraphView>(m_wnd, samples, settings,
                                                            m_wnd ? m_wnd->rect() : QRect());
    if (m_wnd) {
        m_wnd->onResized = [this](int w, int h) { OnSize(w, h); };
        // Sizes the graph at once, without waiting for the first resize event.
        OnSize(m_wnd->width(), m_wnd->height());
    }
}

CGasAnalysisStateView::~CGasAnalysisStateView() {
    // The graph is destroyed while this view's window, the parent of the graph's window, still
    // exists.
    m_pGraph.reset();
}

// NOLINTNEXTLINE(bugprone-virtual-near-miss): the analysis frame calls it by this name
void CGasAnalysisStateView::OnSize(int width, int height) {
    // A height of 300 gives the graph 299; the lower limit keeps a height of 0 from becoming -1.
    if (m_pGraph && m_pGraph->GetWnd())
        m_pGraph->GetWnd()->setGeometry(0, 0, width, std::max(height - 1, 0));
}
