// Drags the first pick line of a point window with the mouse onto an x value, as a user does:
// press on the line, move with the button held, release where the value is drawn. Returns the
// pixel the line was dropped at; a null point when the value is not on the axis.
#pragma once

#include <QPoint>
#include <QTest>
#include <vector>

#include "desktop/viewer/graph_axis_view.h"
#include "desktop/viewer/graph_pick_win.h"
#include "desktop/viewer/tests/pick_drag.h"

namespace pickdrag {

inline QPoint DragPickLineTo(CReportGraphPointWin* window, double value) {
    const std::vector<SPickLine> lines = window->PickLines();
    CRSGraphAxisView *x = nullptr, *y = nullptr;
    if (lines.empty() || !window->GetXYAxisViews(x, y)) return {};
    const QPoint from(lines[0].line.x1(), (lines[0].line.y1() + lines[0].line.y2()) / 2);
    bool inside = false;
    const QPoint to(x->ValueToPixelChecked(value, inside), from.y());
    if (!inside) return {};
    PressAndDrag(window, from, to);
    QTest::mouseRelease(window, Qt::LeftButton, {}, to);
    return to;
}

}  // namespace pickdrag
