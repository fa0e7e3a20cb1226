// Graph windows of the interactive editors that pick values on the x axis: draggable vertical
// pick lines, or a draggable low and high end of a range together with single points of the
// first curve toggled by Ctrl + click. Receivers hear of every move, synchronously.
#pragma once

#include <QColor>
#include <QLine>
#include <cstdint>
#include <vector>

#include "desktop/viewer/graph_win.h"

class CReportGraphPointWinNotify {
public:
    virtual ~CReportGraphPointWinNotify() = default;
    // `final` is false while dragging and true at the button-up.
    virtual void OnPointMoved(int index, bool final, double value) = 0;
};

class CReportGraphRangeWinNotify {
public:
    virtual ~CReportGraphRangeWinNotify() = default;
    // Always low <= high.
    virtual void OnRangeChanged(int index, bool final, double low, double high) = 0;
    virtual void OnRangeNotUsed() {}
    virtual void OnRangePicked(int index, bool final, double low, double high,
                               const std::vector<uint16_t>& flags) = 0;
};

// A vertical line drawn over the graph.
struct SPickLine {
    QLine line;
    QColor colour;
};

class CReportGraphPointWin : public CReportGraphWin {
public:
    CReportGraphPointWin(const CStr& name, QWidget* parent, int pickCount = 0);

    void SetPickCount(int n);
    int PickCount() const { return static_cast<int>(m_values.size()); }
    void SetPick(int index, double value, CReportGraphPointWinNotify* receiver);
    double PickValue(int index) const { return m_values.at(static_cast<size_t>(index)); }
    int State() const { return m_state; }

    std::vector<SPickLine> PickLines() const;
    void DrawGraph(QPainter& painter, int dpiY, bool printing, bool monochrome) const override;

protected:
    bool GetPickedRange(const CRSGraphAxisView& axis, double& low, double& high) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Hover(QPoint at);

    std::vector<double> m_values;
    std::vector<CReportGraphPointWinNotify*> m_receivers;
    int m_state = 0;  // 0 idle, 1 hovering a pick, 2 dragging it
    int m_current = 0;
};

class CReportGraphRangeWin : public CReportGraphWin {
public:
    CReportGraphRangeWin(const CStr& name, QWidget* parent);

    void SetRange(double low, double high);
    void SetRange(double low, double high, CReportGraphRangeWinNotify* receiver, int index);
    void SetRangeAndFlags(double low, double high, const std::vector<uint16_t>& flags,
                          CReportGraphRangeWinNotify* receiver, int index);
    double Low() const { return m_low; }
    double High() const { return m_high; }
    const std::vector<uint16_t>& Flags() const { return m_flags; }
    int State() const { return m_state; }

    // 1 when the low end is under the point, 2 the high end, 0 neither.
    int HitTest(QPoint at) const;
    std::vector<SPickLine> RangeLines() const;
    void DrawGraph(QPainter& painter, int dpiY, bool printing, bool monochrome) const override;
    // Ctrl + click: flips the flag of the first curve's point nearest to `at`.
    bool TogglePoint(QPoint at);

protected:
    bool GetPickedRange(const CRSGraphAxisView& axis, double& low, double& high) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Hover(QPoint at);
    void Tell(bool final) const;

    double m_low = 0, m_high = 0;
    std::vector<uint16_t> m_flags;
    CReportGraphRangeWinNotify* m_receiverA = nullptr;
    int m_indexA = 0;
    CReportGraphRangeWinNotify* m_receiverB = nullptr;
    int m_indexB = 0;
    int m_state = 0;  // 0 idle, 1/2 hovering low/high, 3/4 dragging low/high
    QPoint m_mouse{-1000, -1000};
};
