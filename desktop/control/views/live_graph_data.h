// The graph data the live graph draws: data-set columns, six axes and curves that read their x
// and y from the columns. It has the shape of the report model's graph item, so the live graph
// can move onto that item unchanged in its calls.
#pragma once

#include <QColor>
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/core/str.h"

struct SGraphAxis {
    int id = 0;
    int kind = 0;  // 0 and 1 horizontal, 2 and 3 vertical
    CStr title;
    bool linear = true;
    bool inUse = false;
};

struct SGraphCurve {
    CStr title;
    int xColumn = -1;
    int yColumn = -1;
    int xAxis = 1;
    int yAxis = 2;
    uint8_t flag = 1;
    QColor colour;
    QColor colour2;
    int lineStyle = 0;
    int graphType = 3;
    int marker = 0;
    bool shown = true;
    // A curve chained to this one (drawn with it, never listed on its own); -1 for none.
    int linked = -1;
};

class CLiveGraphData {
public:
    CStr title;
    bool contextMenu = true;
    int displaySetting = 2;

    int AddDataSetColumn() {
        m_Columns.emplace_back();
        return static_cast<int>(m_Columns.size()) - 1;
    }
    std::vector<double>* Column(int index) {
        return index >= 0 && index < static_cast<int>(m_Columns.size())
                   ? &m_Columns[static_cast<size_t>(index)]
                   : nullptr;
    }
    const std::vector<double>* Column(int index) const {
        return const_cast<CLiveGraphData*>(this)->Column(index);
    }
    SGraphAxis& AddAxis(int id, int kind, bool inUse) {
        m_Axes.push_back(SGraphAxis{id, kind, CStr(), true, inUse});
        return m_Axes.back();
    }
    SGraphAxis* Axis(int id) {
        for (SGraphAxis& a : m_Axes)
            if (a.id == id) return &a;
        return nullptr;
    }
    const std::vector<SGraphAxis>& Axes() const { return m_Axes; }
    // Adds a curve to the item's list; answers its position.
    int AddCurve(const SGraphCurve& curve) {
        m_Curves.push_back(curve);
        m_Listed.push_back(static_cast<int>(m_Curves.size()) - 1);
        return static_cast<int>(m_Listed.size()) - 1;
    }
    // Chains a new curve to a listed one without listing it.
    int LinkCurve(int listed, const SGraphCurve& curve) {
        m_Curves.push_back(curve);
        const int index = static_cast<int>(m_Curves.size()) - 1;
        if (SGraphCurve* c = Curve(listed)) c->linked = index;
        return index;
    }
    int CurveCount() const { return static_cast<int>(m_Listed.size()); }
    // The listed curve at a position, null past the end.
    SGraphCurve* Curve(int position) {
        if (position < 0 || position >= CurveCount()) return nullptr;
        return &m_Curves[static_cast<size_t>(m_Listed[static_cast<size_t>(position)])];
    }
    SGraphCurve* Companion(int position) {
        SGraphCurve* c = Curve(position);
        return c && c->linked >= 0 ? &m_Curves[static_cast<size_t>(c->linked)] : nullptr;
    }
    // Ranges are taken from the data at every drawing; nothing is fixed.
    void ResetAxisRanges() { m_rangesReset = true; }
    bool RangesReset() const { return m_rangesReset; }

private:
    std::vector<std::vector<double>> m_Columns;
    std::vector<SGraphAxis> m_Axes;
    std::vector<SGraphCurve> m_Curves;
    std::vector<int> m_Listed;
    bool m_rangesReset = false;
};
