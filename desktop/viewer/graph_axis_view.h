// One axis of a report graph window: the range in use and its ticks, the conversion between
// values and pixels for everything plotted against the axis, the tick labels, and the drawing of
// the axis line, ticks, labels, title, grid and the read-out boxes of the crosshair cursors.
#pragma once

#include <QRect>
#include <QString>
#include <functional>

#include "desktop/report/report_graph.h"

class QPainter;
class QWidget;

// Reading and writing the fields of an axis record by what they mean.
namespace axisrec {
inline bool IsLinear(const CRSGraphAxisData& a) {
    return a.m_options[0] != 0;
}
inline bool AutoMin(const CRSGraphAxisData& a) {
    return a.m_options[1] != 0;
}
inline bool AutoMax(const CRSGraphAxisData& a) {
    return a.m_options[2] != 0;
}
inline bool IsReversed(const CRSGraphAxisData& a) {
    return a.m_furtherBytes[0] != 0;
}
inline uint8_t MajorGrid(const CRSGraphAxisData& a) {
    return a.m_furtherBytes[1];
}
inline uint8_t MinorGrid(const CRSGraphAxisData& a) {
    return a.m_furtherBytes[2];
}
inline uint32_t Colour(const CRSGraphAxisData& a) {
    return static_cast<uint32_t>(a.m_furtherNumber);
}
inline double MinimumSpan(const CRSGraphAxisData& a) {
    return a.m_furtherValue;
}
// The record keeps the range it was built or loaded with; the restore command returns to it.
void SaveRange(CRSGraphAxisData& a);
void RestoreRange(CRSGraphAxisData& a);
// Every axis of a graph that has just been built, loaded or recalculated.
void SaveGraphRanges(CReportGraphData& graph);
}  // namespace axisrec

// A tick label: its text and the exponent raised after it (empty for plain numbers).
struct STickLabel {
    QString text;
    QString exponent;
};

class CRSGraphAxisView {
public:
    static constexpr int kMaxTicks = 15;
    // Pixels an autoscaled maximum keeps free above the largest value: a point's marker (half a
    // letter of the curve's font wide) is drawn whole inside the plot, not cut at its edge.
    static constexpr int kEdgeRoom = 8;
    static constexpr unsigned kReadoutColour = 0x0080FFFF;  // COLORREF, pale yellow

    explicit CRSGraphAxisView(CRSGraphAxisData* record);

    CRSGraphAxisData* Record() const { return m_record; }
    int Kind() const { return m_record->m_position; }
    bool IsHorizontal() const { return Kind() == 0 || Kind() == 1; }
    bool IsVertical() const { return Kind() == 2 || Kind() == 3; }
    bool IsDepth() const { return Kind() == 4 || Kind() == 5; }
    bool IsLog() const { return !axisrec::IsLinear(*m_record); }
    // A hidden axis is neither drawn nor offered in the menus.
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool on) { m_visible = on; }

    // The data range found by the graph window, widened to the record's minimum span.
    void SetAutoRange(double low, double high);
    double AutoLow() const { return m_autoLow; }
    double AutoHigh() const { return m_autoHigh; }
    // The range the tick choice works on.
    void GetRange(double& low, double& high) const;

    // Title height, label thickness, overhangs, tick length and depth extents, with the fonts at
    // the given resolution.
    void Measure(int dpiY, int windowWidth, int windowHeight);
    void SetPlotRect(int left, int bottom, int right, int top, bool keepTicks);
    void SetOffset(int offset) { m_offset = offset; }
    int Offset() const { return m_offset; }
    // The room the axis takes outside the plot.
    int Band() const { return m_tickLength + m_labelThickness + (m_titleHeight * 3) / 2; }
    int LowerOverhang() const { return m_lowerOverhang; }
    int UpperOverhang() const { return m_upperOverhang; }
    int DepthExtentX() const { return m_depthX; }
    int DepthExtentY() const { return m_depthY; }
    // The most ticks that fit the plot rectangle.
    int MaxTickCount() const;

    void ChooseTicks(int n);
    double Minimum() const { return m_min; }
    double Maximum() const { return m_max; }
    double FirstTick() const { return m_firstTick; }
    double MajorStep() const { return m_major; }
    // The step whose decimals the major tick labels need: the major step, or the minor step when
    // an autoscaled minimum puts the first tick between major multiples (0.04, 0.14, ...).
    double LabelStep() const;
    double MinorStep() const { return m_minor; }
    bool ScientificLabels() const { return m_scientific; }
    bool MantissaLabels() const { return m_mantissa; }
    // Calls `visit` for each tick from `start` to `end` (the first tick is taken as it stands).
    int VisitTicks(double start, double end, double step, bool isFirst,
                   const std::function<void(double)>& visit) const;
    std::vector<double> MajorTicks() const;

    // A value in axis space (its log10 on a logarithmic axis) to a pixel along the axis.
    int ValueToPixel(double v) const;
    // A plain value to a pixel; `inside` is false (and the result 0) outside the range.
    int ValueToPixelChecked(double value, bool& inside) const;
    double PixelToValue(int pixel) const;
    int DepthOffsetX(double value) const;
    int DepthOffsetY(double value) const;

    STickLabel TickLabel(double v, double step) const;
    static STickLabel FormatTickLabel(double v, double step, bool log, bool scientific,
                                      bool mantissa);
    // Digits in groups of three and a point, whatever the system's locale.
    static QString PlainNumber(double v, int decimals);

    void DrawAxis(QPainter& painter, int dpiY) const;
    void DrawGrid(QPainter& painter) const;
    // The read-out box of crosshair cursor 0 or 1; invalidates what changed in `window`.
    void UpdateReadout(QWidget* window, int cursor, bool show, int x, int y, int dpiY);
    const QRect& ReadoutRect(int cursor) const { return m_readout[cursor & 1].rect; }
    QString ReadoutText(int cursor) const;

private:
    int ApplyScale(double major, double minor, double low, double high);
    double SnapLogDown(double v, double step) const;
    double SnapLogUp(double v, double step) const;
    void DrawLabel(QPainter& painter, const STickLabel& label, QPoint anchor) const;

    struct SReadout {
        STickLabel label;
        QRect rect;
        bool drawn = false;
        bool shown = false;
    };

    CRSGraphAxisData* m_record;
    bool m_visible = true;
    double m_autoLow = 0.1, m_autoHigh = 1.0;
    double m_min = 0.1, m_max = 1.0;
    double m_logMin = -1, m_logMax = 0;
    bool m_scientific = false;
    bool m_mantissa = true;
    double m_firstTick = 0.1;
    double m_major = 0, m_minor = 0;
    int m_titleHeight = 0;
    int m_labelThickness = 0;
    int m_tickLength = 0;
    int m_lowerOverhang = 0, m_upperOverhang = 0;
    bool m_laidOut = false;
    int m_left = 0, m_bottom = 0, m_right = 0, m_top = 0;
    int m_offset = 0;
    int m_depthX = 0, m_depthY = 0;
    SReadout m_readout[2];
};
