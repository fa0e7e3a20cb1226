/*
 * Carries a function window's rectangle and show state between the window and its controller, and
 * corrects where a window lies among its siblings. Restoring and keeping must agree on how the
 * edges are stored. The two placing functions work in the coordinates of a visible parent and
 * leave top-level, minimised and maximised windows alone; one may resize the window, the other
 * only moves it.
 */
#include "desktop/control/frames/frame_placement.h"

#include <QWidget>
#include <algorithm>
#include <vector>

#include "desktop/control/instrument_controller.h"

bool RestoreFramePlacement(const CInstrumentControllerBase& controller, QWidget* window) {
    if (!window) return false;
    using C = CInstrumentControllerBase;
    const C::SPlacement& p = controller.GetPlacement();
    const int width = p[C::kRight] - p[C::kLeft];
    const int height = p[C::kBottom] - p[C::kTop];
    // Nothing saved yet: the window keeps the size and place it was made with.
    if (width <= 0 || height <= 0) return false;
    window->setGeometry(p[C::kLeft], p[C::kTop], width, height);
    // Maximised after the rectangle is set, so the window has that rectangle to return to. A saved
    // 2 (minimised) is not applied: the window opens at normal size.
    if (p[C::kShow] == 3) window->setWindowState(window->windowState() | Qt::WindowMaximized);
    return true;
}

void KeepFramePlacement(CInstrumentControllerBase& controller, const QWidget* window) {
    if (!window) return;
    // The normal rectangle, also while the window is minimised or maximised.
    QRect r = window->normalGeometry();
    if (!r.isValid()) r = window->geometry();
    const int show = window->isMaximized() ? 3 : window->isMinimized() ? 2 : 1;
    // The stored right and bottom lie one past the last pixel, unlike QRect::right(): left 100 and
    // width 640 store 740 and restore 640, where right() would store 739 and lose a pixel each
    // time.
    controller.StorePlacement(r.left(), r.top(), r.left() + r.width(), r.top() + r.height(), show);
}

void KeepFrameInsideArea(QWidget* window) {
    if (!window || window->isWindow() || window->isMinimized() || window->isMaximized()) return;
    QWidget* area = window->parentWidget();
    // A main window not shown yet has no area to speak of.
    if (!area || !area->isVisible()) return;
    const QSize room = area->size();
    if (room.width() <= 0 || room.height() <= 0) return;
    QRect place = window->geometry();
    // The minimum size is itself cut to the area, so the result never exceeds the room. In a room
    // 800 wide, a window 300 wide at x 700 then moves to 500.
    place.setSize(place.size().boundedTo(room).expandedTo(window->minimumSize().boundedTo(room)));
    place.moveLeft(std::clamp(place.x(), 0, std::max(0, room.width() - place.width())));
    place.moveTop(std::clamp(place.y(), 0, std::max(0, room.height() - place.height())));
    if (place != window->geometry()) window->setGeometry(place);
}

void PlaceClearOfOtherFrames(QWidget* window, const std::vector<QWidget*>& own) {
    if (!window || window->isWindow() || window->isMinimized() || window->isMaximized()) return;
    QWidget* area = window->parentWidget();
    if (!area || !area->isVisible()) return;
    const auto shown = [window](const QWidget* w) {
        return w && w != window && !w->isWindow() && w->isVisible() && !w->isMinimized();
    };
    std::vector<QRect> others, ownRects;
    for (QObject* child : area->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (shown(w)) others.push_back(w->geometry());
    }
    for (const QWidget* w : own)
        if (shown(w) && w->parentWidget() == area) ownRects.push_back(w->geometry());
    const auto clearOf = [](const std::vector<QRect>& rects, const QRect& r) {
        return std::none_of(rects.begin(), rects.end(),
                            [&r](const QRect& o) { return o.intersects(r); });
    };
    const QRect place = window->geometry();
    if (clearOf(others, place)) return;
    // Places at the area's corner, beside each other window and below it.
    std::vector<QPoint> corners = {QPoint(0, 0)};
    for (const QRect& o : others) {
        // QRect's right() and bottom() are the last pixels inside, hence the one added: a window
        // of 400 by 300 at 0,0 offers 400,0 and 0,300.
        corners.emplace_back(o.right() + 1, o.top());
        corners.emplace_back(o.left(), o.bottom() + 1);
        corners.emplace_back(0, o.bottom() + 1);
    }
    std::sort(corners.begin(), corners.end(), [](const QPoint& a, const QPoint& b) {
        return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x();
    });
    const QRect room(QPoint(0, 0), area->size());
    for (const std::vector<QRect>* avoid : {&others, &ownRects}) {
        // No place clear of every window: one clear of those that belong with it.
        if (avoid == &ownRects && ownRects.empty()) break;
        // Reached only when no corner cleared every window: one that covers none of its own stays
        // put.
        if (avoid == &ownRects && clearOf(ownRects, place)) return;
        for (const QPoint& corner : corners) {
            const QRect candidate(corner, place.size());
            if (room.contains(candidate) && clearOf(*avoid, candidate)) {
                window->move(corner);
                return;
            }
        }
    }
}
