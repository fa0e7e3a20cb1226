// The size a drawn view needs to show its content whole. The view keeps it on its window, where
// the window that holds the view finds it when it chooses its own default size: a view of fixed
// drawing (a schematic, a table of fixed columns) is cut where its window is smaller.
#pragma once

#include <QSize>
#include <QVariant>
#include <QWidget>

inline constexpr char kContentSizeProperty[] = "qvxContentSize";

inline void SetContentSize(QWidget* window, QSize size) {
    if (window) window->setProperty(kContentSizeProperty, size);
}

// The largest content size of the widget and the widgets inside it, by width and by height; an
// empty size when none says.
inline QSize ContentSizeOf(const QWidget* widget) {
    QSize size(0, 0);
    if (!widget) return size;
    auto take = [&size](const QWidget* w) {
        const QVariant v = w->property(kContentSizeProperty);
        if (v.canConvert<QSize>()) size = size.expandedTo(v.toSize());
    };
    take(widget);
    for (const QWidget* child : widget->findChildren<QWidget*>()) take(child);
    return size;
}
