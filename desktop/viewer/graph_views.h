// The views a graph window draws through, besides its axes: curves (bars, lines, markers, point
// labels, fit lines and the curves linked behind them), overlay lines, the legend, the two title
// lines and the waterfall surface. Each view reads its record and never changes it.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPolygon>
#include <QRect>
#include <memory>
#include <string>
#include <vector>

#include "desktop/viewer/graph_axis_view.h"

class QPainter;

struct SPlotRect {
    int left = 0, bottom = 0, right = 0, top = 0;
    bool Contains(QPoint p) const {
        return p.x() >= left && p.x() <= right && p.y() >= top && p.y() <= bottom;
    }
};

// Windows COLORREF (red in the low byte) to a colour.
QColor ColorFromRef(int32_t ref);

class CRSGraphOverlayView {
public:
    CRSGraphOverlayView(CRSGraphOverlayData* overlay, CRSGraphAxisView* x, CRSGraphAxisView* y)
        : m_overlay(overlay), m_x(x), m_y(y) {}
    void SetPlotRect(const SPlotRect& r) { m_plot = r; }
    // The line in pixels: a pixel walk for a polynomial, a clipped segment for a vertical line.
    QPainterPath Path() const;
    void Draw(QPainter& painter) const;
    CRSGraphOverlayData* Overlay() const { return m_overlay; }

private:
    CRSGraphOverlayData* m_overlay;
    CRSGraphAxisView* m_x;
    CRSGraphAxisView* m_y;
    SPlotRect m_plot;
};

class CRSGraphCurveView {
public:
    static constexpr int kNoMarker = 9;

    CRSGraphCurveView(CRSGraphCurveData* curve, CRSGraphAxisView* x, CRSGraphAxisView* y);
    CRSGraphCurveData* Curve() const { return m_curve; }
    CRSGraphAxisView* XView() const { return m_x; }
    CRSGraphAxisView* YView() const { return m_y; }

    void SetPlotRect(const SPlotRect& r);
    // Points kept for drawing, in axis space (log10 on logarithmic axes).
    const std::vector<double>& X() const { return m_px; }
    const std::vector<double>& Y() const { return m_py; }
    const std::vector<CStr>& Labels() const { return m_labels; }
    // The monotonic runs the smoothed line is drawn in, as (first, last) point indexes.
    const std::vector<std::pair<size_t, size_t>>& SmoothingRuns() const { return m_runs; }

    // The line (plain or smoothed) for a pen of the given width, in pixels.
    QPainterPath LinePath(int penWidth) const;
    // The histogram bars in pixels.
    std::vector<QRect> BarRects() const;
    // A marker's outline (an open polyline for codes 0 and 2, a closed polygon otherwise).
    static QPolygon MarkerShape(int code, QPoint at, int size);
    // Where each marker goes and whether it is filled (points inside the plot only).
    struct SMarker {
        QPoint at;
        bool filled;
    };
    std::vector<SMarker> Markers() const;
    int MarkerCode() const;

    void SetMonochrome(bool on);
    bool IsMonochrome() const { return m_monochrome; }
    void SetSubstituteMarker(int code) { m_substitute = code; }
    int SubstituteMarker() const { return m_substitute; }
    CRSGraphCurveView* Linked() const { return m_linked.get(); }

    void Draw(QPainter& painter, int dpiY, bool printer) const;
    void MeasureLegendEntry(const QFont& font);
    void DrawLegendEntry(QPainter& painter, int x, int y) const;
    int EntryWidth() const { return m_entryWidth; }
    int EntryHeight() const { return m_textHeight; }
    bool HasPoints() const { return !m_px.empty(); }

    void WriteDataText(std::u16string& out) const;

private:
    QPoint ToPixel(size_t i) const;
    void DrawMarkers(QPainter& painter, int size, bool hollowOnly) const;

    CRSGraphCurveData* m_curve;
    CRSGraphAxisView* m_x;
    CRSGraphAxisView* m_y;
    SPlotRect m_plot;
    std::vector<double> m_px, m_py, m_fill;
    std::vector<CStr> m_labels;
    std::vector<std::pair<size_t, size_t>> m_runs;
    bool m_monochrome = false;
    int m_substitute = 0;
    int m_textHeight = 0, m_textWidth = 0, m_sampleWidth = 0, m_entryWidth = 0;
    std::unique_ptr<CRSGraphCurveView> m_linked;
    std::unique_ptr<CRSGraphOverlayView> m_fitLine;
};

class CRSGraphLegendView {
public:
    CRSGraphLegendView(CReportGraphData* graph,
                       const std::vector<std::shared_ptr<CRSGraphCurveView>>* curves)
        : m_graph(graph), m_curves(curves) {}
    int Position() const { return m_graph->GetLegendMode(); }
    // The curve views that get an entry: titled, with points, and not a repeat of an earlier one.
    std::vector<CRSGraphCurveView*> Entries() const;
    void Measure(int dpiY, int availableWidth);
    void Draw(QPainter& painter, int dpiY, int x, int y) const;
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Columns() const { return m_columns; }
    // Columns, height and width of a grid of equal cells.
    static void LayoutGrid(int count, int cellWidth, int cellHeight, int available, int& columns,
                           int& height, int& width);

private:
    CReportGraphData* m_graph;
    const std::vector<std::shared_ptr<CRSGraphCurveView>>* m_curves;
    int m_width = 0, m_height = 0, m_columns = 1, m_cellWidth = 0, m_cellHeight = 0;
};

class CRSGraphTitleView {
public:
    CRSGraphTitleView(CReportTextData* first, CReportTextData* second)
        : m_first(first), m_second(second) {}
    void Measure(int dpiY);
    void SetPlotRect(const SPlotRect& r) { m_plot = r; }
    void Draw(QPainter& painter, int dpiY, int topStack) const;
    int Height() const { return m_height; }
    int Width() const { return m_width; }
    // Where each line is drawn (the first title, then the lines of the second).
    std::vector<QPoint> LinePositions(int dpiY, int topStack) const;

private:
    CReportTextData* m_first;
    CReportTextData* m_second;
    SPlotRect m_plot;
    int m_height = 0, m_width = 0, m_band = 0, m_firstWidth = 0;
};

class CRSGraphSurfaceView {
public:
    CRSGraphSurfaceView(CRSGraphSurfaceData* surface, CRSGraphAxisView* x, CRSGraphAxisView* y,
                        CRSGraphAxisView* depth)
        : m_surface(surface), m_x(x), m_y(y), m_depth(depth) {}
    void SetPlotRect(const SPlotRect& r) { m_plot = r; }
    struct SQuad {
        QPolygon polygon;
        QColor colour;
    };
    std::vector<SQuad> Quads() const;
    void Draw(QPainter& painter) const;
    void WriteText(std::u16string& out) const;
    // Green for the lowest values through blue to red for the highest.
    static QColor Colour(double v, double low, double high);

private:
    CRSGraphSurfaceData* m_surface;
    CRSGraphAxisView* m_x;
    CRSGraphAxisView* m_y;
    CRSGraphAxisView* m_depth;
    SPlotRect m_plot;
};
