/*
 * Turns the graph held by the window's item into a set of view objects, computes a plot rectangle
 * between them and paints through them to screen, printer or image. RebuildViews creates the views
 * and their automatic ranges, Layout measures and places them, and DrawGraph draws from the
 * geometry Layout left in mutable members, so the three must run in that order. Zooming,
 * autoscaling, restoring and dialogs change the graph's own records and then come back through a
 * new layout and a repaint. Menu building and command handling number curves and axes by the same
 * counting rules, so the two sides must change together.
 */
#include "desktop/viewer/graph_win.h"

#include <QActionGroup>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <algorithm>
#include <cmath>

#include "desktop/core/str.h"
#include "desktop/viewer/graph_dialogs.h"
#include "desktop/viewer/report_fonts.h"
#include "platform/desktop/dialog_template.h"

namespace {

// Widens [low, high] by another range; the first contribution replaces the start values.
void MergeRange(bool& any, double& low, double& high, double a, double b) {
    if (!any) {
        low = a;
        high = b;
        any = true;
        return;
    }
    low = std::min(low, a);
    high = std::max(high, b);
}

// Answers false when the column is missing, not numeric or has no finite value, and then leaves
// low and high as they were. Callers must not read the outputs in that case.
bool ColumnRange(const CDataSetColumn* c, double& low, double& high) {
    if (!c || c->GetKind() != CDataSetColumn::kNumbers) return false;
    bool any = false;
    for (double v : c->GetNumbers())
        if (std::isfinite(v)) MergeRange(any, low, high, v, v);
    return any;
}

// Counted in pixels and compared with a strict greater-than in mouseReleaseEvent: a band must be
// at least 5 pixels in both directions to zoom, anything smaller counts as a click.
constexpr int kZoomThreshold = 4;

// Looks the text up by its id and uses the fallback when the lookup yields an empty string, so a
// menu entry is not left blank.
QString GraphWinText(unsigned id, const char* fallback) {
    const QString t = DialogText(static_cast<int>(id), fallback);
    return t.isEmpty() ? QString::fromUtf8(fallback) : t;
}

}  // namespace

// Without mouse tracking, move events arrive only while a button is held, which is what the rubber
// band needs. Strong focus lets a click or the Tab key give the window the keyboard, so that
// keyReleaseEvent is reached.
CReportGraphWin::CReportGraphWin(const CStr& name, QWidget* parent) : CReportItemWin(name, parent) {
    setMouseTracking(false);
    setFocusPolicy(Qt::StrongFocus);
}

CReportGraphWin::~CReportGraphWin() {
    // A style dialog still open ends with "window gone"; its command then touches nothing.
    if (m_openDialog) m_openDialog->done(kDialogWindowGone);
}

// A window that is itself top level gives no parent at all, because a dialog parented to it would
// be deleted with it while its event loop is still running.
QWidget* CReportGraphWin::DialogParent() const {
    QWidget* top = window();
    return top == this ? nullptr : top;
}

// The dialog's nested event loop can destroy this window, so the result is judged through a
// guarded pointer. The destructor ends the dialog through m_openDialog; exec() then returns here
// with the pointer already cleared, and no member may be touched. Callers must likewise return at
// once on kDialogWindowGone.
int CReportGraphWin::RunStyleDialog(QDialog& dialog) {
    QPointer<CReportGraphWin> alive(this);
    m_openDialog = &dialog;
    const int result = dialog.exec();
    if (!alive) return kDialogWindowGone;
    m_openDialog = nullptr;
    return result;
}

// Null when the window has no item or the item is not a graph, so callers have to check the result
// before using it.
CReportGraphData* CReportGraphWin::Graph() const {
    return dynamic_cast<CReportGraphData*>(GetItem());
}

bool CReportGraphWin::IsInteractive() const {
    const CReportGraphData* g = Graph();
    return g && (g->GetItemFlags() & CReportDataItemBase::kFlagInteractive) != 0;
}

// ---- views

CRSGraphAxisView* CReportGraphWin::FindAxisView(int32_t id) const {
    for (const auto& a : m_axes)
        if (a->Record()->m_id == id) return a.get();
    return nullptr;
}

// Creates at most one view per axis id, so curves, surface and overlays that name the same axis
// share its view and its range. The returned pointer stays valid while m_axes grows, since the
// vector holds shared pointers and not the views themselves. Null means that the graph has no axis
// with this id.
CRSGraphAxisView* CReportGraphWin::FindOrAddAxisView(int32_t id) {
    if (CRSGraphAxisView* found = FindAxisView(id)) return found;
    CReportGraphData* g = Graph();
    for (size_t i = 0; g && i < g->GetAxisCount(); ++i) {
        CRSGraphAxisData* a = g->GetAxis(i);
        if (a && a->m_id == id) {
            m_axes.push_back(std::make_shared<CRSGraphAxisView>(a));
            return m_axes.back().get();
        }
    }
    return nullptr;
}

// Discards the views and creates new ones from the graph's records, carrying over each axis's
// visibility and, where no autoscaling takes place, its automatic range. Raw pointers to views
// obtained before the call dangle afterwards. It does no layout and no repaint, so callers follow
// it with Relayout() and update() or with a paint.
void CReportGraphWin::RebuildViews(bool autoscale) {
    // Keep what the user switched off across a rebuild.
    std::map<const CRSGraphAxisData*, bool> visible;
    for (const auto& a : m_axes) visible[a->Record()] = a->IsVisible();
    std::map<const CRSGraphAxisData*, std::pair<double, double>> autoRanges;
    // Both maps are keyed by the axis record, because the views die in the clear below while the
    // records belong to the graph and can be matched with the new views.
    for (const auto& a : m_axes) autoRanges[a->Record()] = {a->AutoLow(), a->AutoHigh()};
    m_axes.clear();
    // Points into m_axes without owning anything, so it must be reset together with that list.
    m_depthAxis = nullptr;
    m_curves.clear();
    m_overlays.clear();
    m_surface.reset();
    m_title.reset();
    m_legend.reset();
    // Remembered even when it is null. Paint and WriteText compare it with the current graph to
    // find out that the views belong to another one.
    m_builtFor = Graph();
    CReportGraphData* g = m_builtFor;
    if (!g) return;
    for (size_t i = 0; i < g->GetCurveCount(); ++i) {
        CRSGraphCurveData* c = g->GetCurve(i);
        if (!c || !c->m_shown) continue;
        // The horizontal axis is requested before the vertical one, so a newly met pair enters
        // m_axes in that order. The range loop below follows the list, and CurveRange reads the x
        // axis's automatic range while it scales y, so x should have been ranged by then.
        CRSGraphAxisView* x = FindOrAddAxisView(c->GetAxis(0));
        CRSGraphAxisView* y = FindOrAddAxisView(c->GetAxis(1));
        // A curve whose axis ids cannot both be resolved gets no view and is therefore neither
        // drawn, scaled nor copied.
        if (x && y) m_curves.push_back(std::make_shared<CRSGraphCurveView>(c, x, y));
    }
    // The surface is built only for a graph with at least two curves, and only if all three of its
    // axes are found. Its third axis becomes the depth axis, which Layout and DrawGraph treat
    // apart from the others.
    if (CRSGraphSurfaceData* s = g->GetSurface(); s && g->GetCurveCount() >= 2) {
        CRSGraphAxisView* x = FindOrAddAxisView(s->m_settings[0]);
        CRSGraphAxisView* y = FindOrAddAxisView(s->m_settings[1]);
        m_depthAxis = FindOrAddAxisView(s->m_settings[2]);
        if (x && y && m_depthAxis)
            m_surface = std::make_unique<CRSGraphSurfaceView>(s, x, y, m_depthAxis);
    }
    for (size_t i = 0; i < g->GetOverlayCount(); ++i) {
        CRSGraphOverlayData* o = g->GetOverlay(i);
        if (!o || !o->m_shown) continue;
        CRSGraphAxisView* x = FindOrAddAxisView(o->m_xAxis);
        CRSGraphAxisView* y = FindOrAddAxisView(o->m_yAxis);
        if (x && y) m_overlays.push_back(std::make_shared<CRSGraphOverlayView>(o, x, y));
    }
    m_title = std::make_unique<CRSGraphTitleView>(g->GetTitleItem(), g->GetSubtitleItem());
    // The legend receives the address of the member list and not a copy, so m_curves has to stay
    // in place as long as the legend exists.
    m_legend = std::make_unique<CRSGraphLegendView>(g, &m_curves);
    for (const auto& a : m_axes) {
        if (auto it = visible.find(a->Record()); it != visible.end()) a->SetVisible(it->second);
        // During a pick drag the old ranges are put back even if autoscaling was asked for, so the
        // scale does not move under the pointer. An axis without a previous view has no saved
        // range and keeps the one it was created with.
        if (autoscale && !m_pickDrag) {
            AutoRangeFor(*a);
        } else if (auto r = autoRanges.find(a->Record()); r != autoRanges.end()) {
            a->SetAutoRange(r->second.first, r->second.second);
        }
    }
}

// Collects the range of one coordinate over a curve and the curves linked to it. It answers false,
// with low and high untouched, if no point qualifies. For y it depends on the current range of the
// x axis, so that axis has to be ranged first.
bool CReportGraphWin::CurveRange(const CRSGraphCurveData& curve, int coordinate,
                                 const CRSGraphAxisView& axis, double& low, double& high) const {
    bool any = false;
    for (const CRSGraphCurveData* c = &curve; c; c = c->GetLinked()) {
        const CDataSetColumn* col = c->GetColumn(coordinate);
        if (!col || col->GetKind() != CDataSetColumn::kNumbers) continue;
        const auto& vs = col->GetNumbers();
        // Point labels need room on the side they are drawn: their points count 3 % further out.
        const CDataSetColumn* labels = c->GetColumn(3);
        const bool labelled = (coordinate == 0 || coordinate == 1) && labels &&
                              labels->GetKind() == CDataSetColumn::kText &&
                              labels->GetTexts().size() >= vs.size();
        // The anchor is read as a cell of a 3 by 3 grid: the remainder by 3 picks the horizontal
        // side, the quotient the vertical one. Anchor 5, for example, gives remainder 2 and
        // quotient 1, so x is widened upwards and y not at all.
        const int anchor = c->m_styleByte44;
        const int side = coordinate == 0 ? (anchor % 3 == 0   ? -1
                                            : anchor % 3 == 2 ? 1
                                                              : 0)
                                         : (anchor / 3 == 0   ? 1
                                            : anchor / 3 == 2 ? -1
                                                              : 0);
        // For y only the points inside the x axis's extent count.
        const CDataSetColumn* xc = coordinate == 1 ? c->GetColumn(0) : nullptr;
        const bool byX = xc && xc->GetKind() == CDataSetColumn::kNumbers;
        double x0 = -HUGE_VAL, x1 = HUGE_VAL;
        // Each end is chosen on its own: automatic, or the stored limit when that end is fixed.
        // With x fixed to 10 to 20, y therefore scales only to the points lying there. If the x
        // axis has no view, the limits stay infinite and exclude no finite x.
        if (const CRSGraphAxisView* xv = byX ? FindAxisView(c->GetAxis(0)) : nullptr) {
            const CRSGraphAxisData& r = *xv->Record();
            x0 = axisrec::AutoMin(r) ? xv->AutoLow() : r.m_storedMin;
            x1 = axisrec::AutoMax(r) ? xv->AutoHigh() : r.m_storedMax;
        }
        for (size_t i = 0; i < vs.size(); ++i) {
            const double v = vs[i];
            // Points a logarithmic axis cannot show do not scale it.
            if (!std::isfinite(v) || (axis.IsLog() && !(v > 0))) continue;
            if (byX) {
                // The x column may be shorter than the y column; the values beyond it have no
                // position and end the scan.
                if (i >= xc->GetNumbers().size()) break;
                const double x = xc->GetNumbers()[i];
                // Written as a negated test so that an x which is not a number fails it and is
                // skipped too.
                if (!(x >= x0 && x <= x1)) continue;
            }
            MergeRange(any, low, high, v, v);
            if (labelled && side != 0) {
                // The shift uses the absolute value, so the sign of the data does not turn the
                // direction round. With side 1, 200 also counts as 206 and -200 as -194. A value
                // of zero is not moved.
                const double moved = v + side * 0.03 * std::fabs(v);
                MergeRange(any, low, high, moved, moved);
            }
        }
    }
    return any;
}

// Merges the contributions of the picked range, curves, surface and horizontal lines into one
// automatic range and stores it in the view, not in the record. If nothing contributes, the start
// values of low and high remain.
void CReportGraphWin::AutoRangeFor(CRSGraphAxisView& axis) const {
    const CReportGraphData* g = Graph();
    const int32_t id = axis.Record()->m_id;
    // The lower start value is 1 on a logarithmic axis because zero has no logarithm.
    double low = axis.IsLog() ? 1 : 0, high = 1;
    bool any = false;
    double a = 0, b = 0;
    // The base class answers false here; a derived window can override GetPickedRange to have its
    // pick included in the scale.
    if (GetPickedRange(axis, a, b)) MergeRange(any, low, high, a, b);
    for (const auto& v : m_curves) {
        const CRSGraphCurveData& c = *v->Curve();
        // Coordinate 3 is left out because its column holds the point labels, which CurveRange
        // reads separately. The same axis id may serve several coordinates, so each is tested.
        for (int k : {0, 1, 2, 4}) {
            if (!c.GetColumn(k) || c.GetAxis(k) != id) continue;
            if (CurveRange(c, k, axis, a, b)) MergeRange(any, low, high, a, b);
        }
    }
    if (m_surface && g && g->GetSurface()) {
        const CRSGraphSurfaceData& s = *g->GetSurface();
        if (s.m_settings[0] == id && ColumnRange(s.m_xColumn, a, b))
            MergeRange(any, low, high, a, b);
        if (s.m_settings[1] == id)
            for (const CDataSetColumn* c : s.m_columns)
                if (ColumnRange(c, a, b)) MergeRange(any, low, high, a, b);
        if (s.m_settings[2] == id) {
            if (s.m_furtherColumn) {
                if (ColumnRange(s.m_furtherColumn, a, b)) {
                    // Replaces what was gathered so far instead of widening it: on the depth axis
                    // the values of this column alone decide.
                    low = a;
                    high = b;
                    any = true;
                }
            } else {
                // Without a further column, depth is simply the number of the column, counted from
                // 1: five columns give the range 1 to 5.
                low = 1;
                high = static_cast<double>(s.m_columns.size());
                any = true;
            }
        }
    }
    for (const auto& o : m_overlays) {
        const CRSGraphOverlayData& d = *o->Overlay();
        if (d.m_kind != CRSGraphOverlayData::kLine || d.m_yAxis != id) continue;
        // A horizontal line: its level.
        if (d.m_curve.GetDegree() >= 2 || d.m_curve.GetCoefficient(1) != 0) continue;
        const double level = d.m_curve.GetCoefficient(0);
        if (std::isfinite(level)) MergeRange(any, low, high, level, level);
    }
    axis.SetAutoRange(low, high);
}

bool CReportGraphWin::GetPickedRange(const CRSGraphAxisView&, double&, double&) const {
    return false;
}

// ---- layout

void CReportGraphWin::Layout(const QRect& r, int dpiY) const {
    const int width = r.width(), height = r.height();
    // Measuring and placing depend on each other: the views are measured, the plot rectangle
    // follows from their sizes, and the views learn that rectangle only at the end of the pass.
    // Repeating lets the next measurement work with the rectangle just found. The axes are told
    // which pass is the last.
    for (int pass = 0; pass < 3; ++pass) {
        if (m_title) m_title->Measure(dpiY);
        for (const auto& a : m_axes) a->Measure(dpiY, width, height);
        int left = 0, right = 0, top = 0, bottom = 0;
        for (const auto& a : m_axes) {
            if (a->IsDepth()) continue;
            const int band = a->Band();
            if (a->Kind() == 0) bottom += band;
            if (a->Kind() == 1) top += band;
            if (a->Kind() == 2) left += band;
            if (a->Kind() == 3) right += band;
        }
        // Axes also need room past their ends. This is a minimum and not an addition: with a left
        // band of 40, a lower overhang of 15 changes nothing, while one of 55 raises the margin to
        // 55.
        for (const auto& a : m_axes) {
            if (a->IsHorizontal()) {
                left = std::max(left, a->LowerOverhang());
                right = std::max(right, a->UpperOverhang());
            } else if (a->IsVertical()) {
                bottom = std::max(bottom, a->LowerOverhang());
                top = std::max(top, a->UpperOverhang());
            }
        }
        if (m_title) top += m_title->Height();
        // The depth axis was skipped in the band sums above. It takes its room at the top and
        // right, where the box extends beyond the front face.
        if (m_depthAxis) {
            top += m_depthAxis->DepthExtentY();
            right += m_depthAxis->Band() + m_depthAxis->DepthExtentX();
        }
        if (m_legend) {
            // Measured after the side margins are known, because the width offered to the legend
            // is what they leave over. That width is kept from going negative in a very small
            // window.
            m_legend->Measure(dpiY, std::max(0, width - left - right));
            switch (m_legend->Position()) {
                case 3:
                    left += m_legend->Width();
                    break;
                case 4:
                    right += m_legend->Width();
                    break;
                case 1:
                case 2:
                    top += m_legend->Height();
                    break;
                case 5:
                    bottom += m_legend->Height();
                    break;
                default:
                    break;
            }
        }
        m_plot.left = r.left() + left;
        m_plot.right = r.left() + width - right;
        m_plot.top = r.top() + top;
        m_plot.bottom = r.top() + height - bottom;
        if (m_title) m_title->SetPlotRect(m_plot);
        for (const auto& c : m_curves) c->SetPlotRect(m_plot);
        for (const auto& o : m_overlays) o->SetPlotRect(m_plot);
        for (const auto& a : m_axes)
            a->SetPlotRect(m_plot.left, m_plot.bottom, m_plot.right, m_plot.top, pass == 2);
        if (m_surface) m_surface->SetPlotRect(m_plot);
    }
    // Axes of one side stack outwards in list order.
    int sums[4] = {0, 0, 0, 0};  // bottom, top, left, right
    if (m_depthAxis) {
        sums[1] = m_depthAxis->DepthExtentY();
        sums[3] = m_depthAxis->Band() + m_depthAxis->DepthExtentX();
    }
    for (const auto& a : m_axes) {
        if (a->IsDepth()) continue;
        // The offset is taken before the axis's own band is added: two left axes with bands of 40
        // and 30 get the offsets 0 and 40.
        a->SetOffset(sums[a->Kind()]);
        sums[a->Kind()] += a->Band();
    }
    m_legendAnchor = QPoint();
    if (m_legend) {
        const int w = m_legend->Width(), h = m_legend->Height();
        switch (m_legend->Position()) {
            case 3:
                // The width is added first, so the anchor lies on the outer edge: with 50 pixels
                // of left axes and a legend 80 wide, it is 130 left of the plot.
                sums[2] += w;
                m_legendAnchor = {m_plot.left - sums[2], m_plot.top};
                break;
            case 4:
                sums[3] += w;
                m_legendAnchor = {m_plot.right + sums[3], m_plot.top};
                break;
            case 1:
            case 2:
                // Here the anchor is taken before the height is added, so it marks the top of the
                // axis stack. The height still enters the sum, which moves the title above the
                // legend.
                m_legendAnchor = {m_plot.left, m_plot.top - sums[1]};
                sums[1] += h;
                break;
            case 5:
                // Centres the legend under the plot together with its side axes. With a plot from
                // 100 to 500, 60 pixels of left axes, none on the right and a width of 100, x
                // becomes (600 - 100 - 60) / 2 = 220, the middle of 40 to 500.
                m_legendAnchor = {(m_plot.left + m_plot.right - w + sums[3] - sums[2]) / 2,
                                  m_plot.bottom + sums[0]};
                break;
            default:
                break;
        }
    }
    // Height of everything stacked above the plot; DrawGraph hands it to the title.
    m_topStack = sums[1];
}

void CReportGraphWin::Relayout() {
    Layout(rect(), ResolutionY());
}

// ---- drawing

int CReportGraphWin::PickMonochromeMarker(const CRSGraphCurveView& view) const {
    if (view.Curve()->m_marker == CRSGraphCurveView::kNoMarker) return CRSGraphCurveView::kNoMarker;
    bool used[10] = {};
    for (const auto& v : m_curves) {
        if (v.get() == &view) continue;
        const uint8_t type = v->Curve()->m_graphType;
        int code = -1;
        if (type == 2 || type == 3)
            code = v->Curve()->m_marker;
        else if (type == 1 && v->IsMonochrome())
            code = v->SubstituteMarker();
        if (code >= 0 && code < 10) used[code] = true;
    }
    for (int code = 0; code < 10; ++code)
        if (!used[code]) return code;
    return 0;
}

// Draws from back to front using the geometry of the last Layout call, which must have been made
// for the same device. The painter's state is saved and restored around it.
void CReportGraphWin::DrawGraph(QPainter& painter, int dpiY, bool printing, bool monochrome) const {
    painter.save();
    painter.setBackgroundMode(Qt::TransparentMode);
    for (const auto& a : m_axes) {
        a->DrawAxis(painter, dpiY);
        a->DrawGrid(painter);
    }
    if (m_title) m_title->Draw(painter, dpiY, m_topStack);
    const CReportGraphData* g = Graph();
    const QPen frame(ColorFromRef(g ? g->m_frameColor : 0), GetCurveDefaults().frameLineWidth);
    const QPoint tl(m_plot.left, m_plot.top), bl(m_plot.left, m_plot.bottom),
        tr(m_plot.right, m_plot.top), br(m_plot.right, m_plot.bottom);
    // Offsets of the two faces of the depth box, at the minimum and the maximum of the depth axis.
    // The first face and the left-hand edges are drawn before the curves, which may cover them;
    // the second face and the right-hand edges follow after the curves.
    QPoint near0, far1;
    if (m_depthAxis) {
        near0 = {m_depthAxis->DepthOffsetX(m_depthAxis->Minimum()),
                 m_depthAxis->DepthOffsetY(m_depthAxis->Minimum())};
        far1 = {m_depthAxis->DepthOffsetX(m_depthAxis->Maximum()),
                m_depthAxis->DepthOffsetY(m_depthAxis->Maximum())};
        painter.setPen(frame);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(QPolygon()
                             << bl + near0 << tl + near0 << tr + near0 << br + near0 << bl + near0);
        painter.drawLine(tl + near0, tl + far1);
        painter.drawLine(bl + near0, bl + far1);
    }
    int lineCurves = 0;
    if (monochrome)
        for (const auto& v : m_curves) lineCurves += v->Curve()->m_graphType == 1 ? 1 : 0;
    // Runs backwards so that the first curve of the list is drawn last and lies on top.
    for (auto it = m_curves.rbegin(); it != m_curves.rend(); ++it) {
        CRSGraphCurveView& v = **it;
        // Reset on each drawing, since the views outlive a print and would otherwise keep their
        // substitute markers on the screen.
        v.SetMonochrome(false);
        // A single line curve needs no marker to be told apart, so substitutes start with two. The
        // view is marked monochrome before it draws, so later calls of PickMonochromeMarker see
        // its code as taken.
        if (monochrome && lineCurves >= 2 && v.Curve()->m_graphType == 1) {
            v.SetMonochrome(true);
            v.SetSubstituteMarker(PickMonochromeMarker(v));
        }
        v.Draw(painter, dpiY, printing);
    }
    for (const auto& o : m_overlays) o->Draw(painter);
    if (m_surface) m_surface->Draw(painter);
    if (m_legend) m_legend->Draw(painter, dpiY, m_legendAnchor.x(), m_legendAnchor.y());
    // Set again because the views drawn in between share the painter and may have changed its pen
    // and brush.
    painter.setPen(frame);
    painter.setBrush(Qt::NoBrush);
    if (!m_depthAxis) {
        painter.drawPolyline(QPolygon() << bl << tl << tr << br << bl);
    } else {
        painter.drawPolyline(QPolygon()
                             << bl + far1 << tl + far1 << tr + far1 << br + far1 << bl + far1);
        painter.drawLine(tr + near0, tr + far1);
        painter.drawLine(br + near0, br + far1);
    }
    painter.restore();
}

// Serves the window, printers and the clipboard image alike; the horizontal resolution is not
// used. Views built for another graph are replaced first, since they refer to that graph's
// records.
void CReportGraphWin::Paint(QPainter& painter, const QRect& area, int, int dpiY) const {
    if (!Graph()) return;
    if (m_builtFor != Graph()) const_cast<CReportGraphWin*>(this)->RebuildViews(true);
    painter.save();
    painter.setClipRect(area);
    const QPaintDevice* device = painter.device();
    const bool printing = device && device->devType() == QInternal::Printer;
    bool monochrome = false;
    if (printing)
        if (const auto* printer = dynamic_cast<const QPrinter*>(device))
            monochrome = printer->colorMode() == QPrinter::GrayScale;
    // Laid out anew on each paint, because the area and resolution may differ from those of the
    // previous device.
    Layout(area, dpiY);
    DrawGraph(painter, dpiY, printing, monochrome);
    painter.restore();
}

void CReportGraphWin::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    Paint(painter, rect(), ResolutionX(), ResolutionY());
    // The rubber band and the crosshairs are drawn over the picture.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::NoBrush);
    // The band's end may lie left of or above its start; normalizing makes the rectangle's size
    // positive.
    if (m_bandActive) painter.drawRect(QRect(m_bandStart, m_bandEnd).normalized());
    for (const SCursor& c : m_cursor) {
        if (!c.shown) continue;
        painter.drawLine(m_plot.left, c.at.y(), m_plot.right, c.at.y());
        painter.drawLine(c.at.x(), m_plot.top, c.at.x(), m_plot.bottom);
    }
}

void CReportGraphWin::resizeEvent(QResizeEvent*) {
    // Cursors are kept as pixel positions, which would stand for other values once the plot
    // changes its size.
    HideCursors();
    Relayout();
    update();
}

void CReportGraphWin::OnGeometryChanged() {
    CReportItemWin::OnGeometryChanged();
}

void CReportGraphWin::OnUpdate(unsigned long hint) {
    if (hint == kHintFullRefresh && Graph()) {
        RebuildViews(true);
        HideCursors();
        Relayout();
        update();
        return;
    }
    CReportItemWin::OnUpdate(hint);
}

// ---- cursors, zoom, ranges

void CReportGraphWin::PlaceCursor(int index, bool show, int x, int y) {
    if (index != 0 && index != 1) return;
    if (!m_plot.Contains(QPoint(x, y))) show = false;
    SCursor& c = m_cursor[index];
    if (!c.shown && !show) return;
    for (const auto& a : m_axes) a->UpdateReadout(this, index, show, x, y, ResolutionY());
    c.at = QPoint(x, y);
    c.shown = show;
    update();
}

void CReportGraphWin::HideCursors() {
    for (int i = 0; i < 2; ++i)
        if (m_cursor[i].shown) PlaceCursor(i, false, 0, 0);
}

// Writes the band's limits into the axis records themselves, so the zoom survives a rebuild of the
// views and lasts until autoscaling or restoring replaces it. Depth axes are left out.
void CReportGraphWin::ZoomToBand(QPoint start, QPoint end) {
    m_zoomed = true;
    for (const auto& a : m_axes) {
        if (a->IsDepth()) continue;
        // Converted with the layout still in force from the drag. Relayout must stay after the
        // loop, or the pixels would be read against the new ranges.
        const double v0 = a->PixelToValue(a->IsHorizontal() ? start.x() : start.y());
        const double v1 = a->PixelToValue(a->IsHorizontal() ? end.x() : end.y());
        CRSGraphAxisData& r = *a->Record();
        // Clears the two options that AutoscaleAll sets, so that the stored limits apply.
        r.m_options[1] = r.m_options[2] = 0;
        // Pixel rows grow downwards and the band can be drawn in any direction, so the two values
        // are put in order here.
        r.m_storedMin = std::min(v0, v1);
        r.m_storedMax = std::max(v0, v1);
    }
    HideCursors();
    Relayout();
    update();
}

// Works on the graph's axis records and not on the views, so axes without a view are included.
// Axes at positions 4 and 5 keep their settings.
void CReportGraphWin::AutoscaleAll() {
    m_zoomed = false;
    if (CReportGraphData* g = Graph())
        for (size_t i = 0; i < g->GetAxisCount(); ++i) {
            CRSGraphAxisData* a = g->GetAxis(i);
            if (a && a->m_position != 4 && a->m_position != 5)
                a->m_options[1] = a->m_options[2] = 1;
        }
    AfterChange(true);
}

void CReportGraphWin::RestoreRanges() {
    m_zoomed = false;
    if (CReportGraphData* g = Graph())
        for (size_t i = 0; i < g->GetAxisCount(); ++i)
            if (CRSGraphAxisData* a = g->GetAxis(i)) axisrec::RestoreRange(*a);
    AfterChange(true);
}

// Common end of a change to the graph. The cursors go first, while the axis views that show their
// read-outs still exist; a rebuild then replaces those views, and the layout has to come after it
// because new views have no place yet.
void CReportGraphWin::AfterChange(bool rebuild) {
    HideCursors();
    if (rebuild) RebuildViews(true);
    Relayout();
    update();
}

// On failure one of the two outputs may still be set, so callers should go by the result and not
// by a single pointer.
bool CReportGraphWin::GetXYAxisViews(CRSGraphAxisView*& x, CRSGraphAxisView*& y) const {
    x = y = nullptr;
    for (const auto& a : m_axes) {
        if (!x && a->Kind() == 0) x = a.get();
        if (!y && a->Kind() == 2) y = a.get();
    }
    return x && y;
}

// ---- mouse and keys

void CReportGraphWin::mousePressEvent(QMouseEvent* event) {
    if (!IsInteractive() || event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    // Clicks with Shift or Ctrl start no band; a Shift click is dealt with on release, where it
    // places the second cursor.
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) return;
    if (!m_plot.Contains(p)) return;
    m_bandActive = true;
    m_bandStart = m_bandEnd = p;
    update();
}

void CReportGraphWin::mouseMoveEvent(QMouseEvent* event) {
    if (!m_bandActive) return;
    const QPoint p = event->position().toPoint();
    // Clamped to the plot, so dragging beyond its edge zooms up to the edge and a click's end
    // point still lies inside for PlaceCursor.
    m_bandEnd = QPoint(std::clamp(p.x(), m_plot.left, m_plot.right),
                       std::clamp(p.y(), m_plot.top, m_plot.bottom));
    update();
}

void CReportGraphWin::mouseReleaseEvent(QMouseEvent* event) {
    if (!IsInteractive()) return;
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        ShowContextMenu(p);
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    const auto mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    if (mods == Qt::ShiftModifier) {
        PlaceCursor(1, true, p.x(), p.y());
        return;
    }
    if (mods != Qt::NoModifier) return;
    // No band means that the press fell outside the plot; such a click clears both cursors.
    if (!m_bandActive) {
        HideCursors();
        return;
    }
    // Ended before zooming or placing a cursor, so the repaint no longer draws the band.
    m_bandActive = false;
    update();
    if (std::abs(m_bandEnd.x() - m_bandStart.x()) > kZoomThreshold &&
        std::abs(m_bandEnd.y() - m_bandStart.y()) > kZoomThreshold) {
        ZoomToBand(m_bandStart, m_bandEnd);
    } else {
        // A plain click sets the first cursor and removes the second, so a comparison starts
        // afresh and is completed with a Shift click.
        PlaceCursor(0, true, m_bandEnd.x(), m_bandEnd.y());
        PlaceCursor(1, false, 0, 0);
    }
}

// Copying also works in a graph that is not interactive, while the keyboard menu does not.
void CReportGraphWin::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_C && (event->modifiers() & Qt::ControlModifier)) {
        CopyPicture();
        return;
    }
    if (event->key() == Qt::Key_F9 && (event->modifiers() & Qt::ShiftModifier) && IsInteractive())
        ShowContextMenu(QPoint(0, 0));
}

// ---- commands and the context menu

std::vector<CRSGraphCurveData*> CReportGraphWin::ListedCurves() const {
    std::vector<CRSGraphCurveData*> out;
    if (const CReportGraphData* g = Graph())
        for (size_t i = 0; i < g->GetCurveCount(); ++i)
            if (CRSGraphCurveData* c = g->GetCurve(i); c && !c->IsEmpty(true)) out.push_back(c);
    return out;
}

// The order defines the command numbers: with two vertical axes and one horizontal axis, the
// horizontal one is kCmdAxisDialog + 2. Hidden axes take no number.
std::vector<CRSGraphAxisView*> CReportGraphWin::MenuAxes() const {
    std::vector<CRSGraphAxisView*> out;
    for (const auto& a : m_axes)
        if (a->IsVertical() && a->IsVisible()) out.push_back(a.get());
    for (const auto& a : m_axes)
        if (a->IsHorizontal() && a->IsVisible()) out.push_back(a.get());
    if (m_depthAxis && m_depthAxis->IsVisible()) out.push_back(m_depthAxis);
    return out;
}

// In an interactive window, a command handled by the window stops there, except autoscaling, which
// is also offered to the contexts. A graph that is not interactive passes everything on to its
// contexts. The first context that accepts ends the search.
bool CReportGraphWin::OnCommand(int id) {
    if (IsInteractive()) {
        if (id == kCmdAutoscale)
            AutoscaleAll();  // and then, like any other, to the contexts
        else if (HandleOwnCommand(id))
            return true;
    }
    for (CContext* c : m_contexts)
        if (c && c->HandleCommand(id, 0)) return true;
    return id == kCmdAutoscale && IsInteractive();
}

// Answers true for any id in the window's own ranges, even if the number no longer matches a curve
// or axis; such a command is consumed without effect and does not reach the contexts.
bool CReportGraphWin::HandleOwnCommand(int id) {
    if (id == kCmdRestore) {
        RestoreRanges();
        return true;
    }
    if (id == kCmdCopyPicture) {
        CopyPicture();
        return true;
    }
    if (id == kCmdCopyData) {
        CopyData();
        return true;
    }
    if (id == kCmdTitleDialog || id == kCmdLegendDialog) {
        CReportGraphData* g = Graph();
        if (!g || (id == kCmdTitleDialog && !g->GetTitleItem())) return true;
        std::unique_ptr<QDialog> dlg;
        if (id == kCmdTitleDialog)
            dlg = std::make_unique<CRSGraphTitleDlg>(*g->GetTitleItem(), DialogParent());
        else
            dlg = std::make_unique<CRSGraphLegendDlg>(*g, DialogParent());
        const int result = RunStyleDialog(*dlg);
        // The window no longer exists at this point, so nothing but the return value may follow.
        // The curve and axis dialogs below keep to the same rule.
        if (result == kDialogWindowGone) return true;
        if (result == QDialog::Accepted) AfterChange(false);
        return true;
    }
    if (id >= kCmdCurveStyle && id < kCmdCurveStyle + 100) {
        int k = 0;
        for (const auto& v : m_curves) {
            CRSGraphCurveData* c = v->Curve();
            // The order of the two tests matters: an empty curve is passed over before the counter
            // moves, because the menu gives it no number.
            if (c->IsEmpty(true) || k++ != id - kCmdCurveStyle) continue;
            CRSGraphCurveDlg dlg(*c, DialogParent());
            const int result = RunStyleDialog(dlg);
            if (result == kDialogWindowGone) return true;
            if (result == QDialog::Accepted) AfterChange(false);
            return true;
        }
        return true;
    }
    if (id >= kCmdAxisDialog && id < kCmdAxisDialog + 100) {
        const std::vector<CRSGraphAxisView*> axes = MenuAxes();
        const size_t i = static_cast<size_t>(id - kCmdAxisDialog);
        if (i >= axes.size()) return true;
        CRSGraphAxisDlg dlg(*axes[i]->Record(), axes[i], DialogParent());
        const int result = RunStyleDialog(dlg);
        if (result == kDialogWindowGone) return true;
        // An axis change rebuilds the views and their ranges, whereas title, legend and curve
        // styles only need a new layout. The axis pointers in the local list are stale after this
        // call.
        if (result == QDialog::Accepted) AfterChange(true);
        return true;
    }
    // Covers two adjoining blocks: 34100 to 34199 show a curve, 34200 to 34299 hide one. Command
    // 34201 thus hides the second of the non-empty curves shown at present.
    if (id >= kCmdShowCurve && id < kCmdHideCurve + 100) {
        const bool show = id < kCmdHideCurve;
        const int index = id - (show ? kCmdShowCurve : kCmdHideCurve);
        int k = 0;
        for (CRSGraphCurveData* c : ListedCurves()) {
            // Curves already in the wanted state are not counted, which matches the separate
            // numbering of hidden and shown curves in the menu.
            if ((c->m_shown != 0) == show) continue;
            if (k++ != index) continue;
            if (show)
                c->Show();
            else
                c->Hide();
            // Rebuilt without autoscaling, so existing axes keep their ranges when a curve comes
            // or goes. The false passed next prevents a second rebuild that would rescale them.
            RebuildViews(false);
            AfterChange(false);
            return true;
        }
        return true;
    }
    return false;
}

// Fills the menu with the contexts' items first and then the window's own. Each action carries its
// command id as data, which ShowContextMenu reads back, so the numbers given here must follow the
// counting in HandleOwnCommand.
void CReportGraphWin::BuildContextMenu(QMenu& menu) const {
    const bool interactive = IsInteractive();
    int position = 0;
    for (CContext* c : m_contexts)
        if (c) position = c->AddContextMenuItems(menu, position);
    auto add = [&](QMenu& m, const QString& text, int id) {
        QAction* a = m.addAction(text);
        a->setData(id);
        return a;
    };
    add(menu, QStringLiteral("&Autoscale"), kCmdAutoscale);
    add(menu, QStringLiteral("&Restore"), kCmdRestore);
    add(menu, QStringLiteral("&Title..."), kCmdTitleDialog)->setEnabled(interactive);
    QMenu* curves = menu.addMenu(QStringLiteral("&Curves"));
    add(menu, QStringLiteral("&Legend..."), kCmdLegendDialog)->setEnabled(interactive);
    QMenu* styles = menu.addMenu(QStringLiteral("Curve &styles"));
    QMenu* axes = menu.addMenu(QStringLiteral("A&xes"));
    QAction* depth = add(menu, QStringLiteral("&Depth"), 0);
    menu.addSeparator();
    add(menu, QStringLiteral("Copy &picture"), kCmdCopyPicture);
    add(menu, QStringLiteral("Copy &data"), kCmdCopyData);
    bool anyAxis = false;
    if (interactive) {
        // Hidden and shown curves are counted apart. With the first of three curves hidden, the
        // ids are 34100 for it, 34200 and 34300 for the second, and 34201 and 34301 for the third.
        int hidden = 0, shown = 0;
        for (const CRSGraphCurveData* c : ListedCurves()) {
            const QString title = c->GetTitle().ToQString();
            if (!c->m_shown) {
                QAction* a = add(*curves, title, kCmdShowCurve + hidden++);
                a->setCheckable(true);
                a->setChecked(false);
            } else {
                QAction* a = add(*curves, title, kCmdHideCurve + shown);
                a->setCheckable(true);
                a->setChecked(true);
                // The counter advances only here, because the hide entry and the style entry of
                // one curve share the same number.
                add(*styles, title, kCmdCurveStyle + shown++);
            }
        }
        const bool anyDepth =
            std::any_of(m_axes.begin(), m_axes.end(), [](const auto& a) { return a->IsDepth(); });
        depth->setEnabled(!anyDepth);
        int id = kCmdAxisDialog;
        bool vertical = false;
        for (CRSGraphAxisView* a : MenuAxes()) {
            if (a == m_depthAxis) axes->addSeparator();
            // The flag puts one separator between the vertical and horizontal groups, and none if
            // there was no vertical axis.
            if (a->IsHorizontal() && vertical) {
                axes->addSeparator();
                vertical = false;
            }
            if (a->IsVertical()) vertical = true;
            add(*axes, a->Record()->m_title.ToQString(), id++);
            anyAxis = true;
        }
    }
    // Also reached when the graph is not interactive, as its axes are not listed then. The
    // disabled entry keeps the submenu from being empty.
    if (!anyAxis) {
        axes->clear();
        QAction* none = add(*axes, GraphWinText(kTextNoAxes, "(no axes)"), kCmdAxisDialog);
        none->setEnabled(false);
    }
}

// Not shown while a band is being dragged, since the menu's own event loop would take over the
// mouse.
void CReportGraphWin::ShowContextMenu(QPoint at) {
    if (m_bandActive) return;
    QMenu menu(this);
    BuildContextMenu(menu);
    QAction* chosen = menu.exec(mapToGlobal(at));
    // A dismissed menu yields null, and an action whose data is absent or 0 stands for no command.
    if (chosen && chosen->data().toInt() != 0) OnCommand(chosen->data().toInt());
}

// ---- clipboard and text

QImage CReportGraphWin::Picture() const {
    // Integer division: a window of 300 by 200 gives an image of 400 by 266. The window's own
    // resolution is passed on, so text keeps its pixel size and the extra room goes to the plot.
    const QSize size(width() + width() / 3, height() + height() / 3);
    // At least one pixel each way, because an image of zero size is null and cannot be painted on.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is returned.
        QPainter painter(&image);
        Paint(painter, image.rect(), ResolutionX(), ResolutionY());
    }
    // Painting the image left the plot rectangle and offsets in the image's measure. They are
    // computed again for the window, or mouse positions and cursors would be read against the
    // larger picture.
    Layout(rect(), ResolutionY());
    return image;
}

void CReportGraphWin::CopyPicture() const {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setImage(Picture());
}

// Title, a blank line, then the data of each curve view and of the surface. Hidden curves have no
// view and are left out. Without a graph title the text still begins with the two line breaks.
std::u16string CReportGraphWin::DataText() const {
    std::u16string out;
    if (const CReportGraphData* g = Graph())
        if (const CReportTextData* t = g->GetTitleItem()) out += t->GetText().Text();
    out += u"\n\n";
    for (const auto& c : m_curves) {
        c->WriteDataText(out);
        out += u'\n';
    }
    if (m_surface) {
        m_surface->WriteText(out);
        out += u'\n';
    }
    return out;
}

void CReportGraphWin::CopyData() const {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(QString::fromStdU16String(DataText()));
}

// Appends to the given text instead of replacing it, and adds the subtitle that DataText omits. It
// may run before the first paint, so it builds the views itself if they do not belong to the
// current graph.
void CReportGraphWin::WriteText(std::u16string& out) const {
    const CReportGraphData* g = Graph();
    if (!g) return;
    if (m_builtFor != g) const_cast<CReportGraphWin*>(this)->RebuildViews(true);
    if (const CReportTextData* t = g->GetTitleItem()) out += t->GetText().Text();
    out += u'\n';
    if (const CReportTextData* t = g->GetSubtitleItem()) out += t->GetText().Text();
    out += u"\n\n";
    for (const auto& c : m_curves) {
        c->WriteDataText(out);
        out += u'\n';
    }
    if (m_surface) {
        m_surface->WriteText(out);
        out += u'\n';
    }
}
