// The pictures of the main window's client area: the background and the centre emblem, read from
// the program folder in any format Qt reads, and enhanced metafiles through an SVG conversion.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

class QPainter;

// Loads the picture; 0 when it loaded, non-zero (the picture left empty) when not.
int LoadPicture(const QString& path, QImage& picture);
// Draws the client area: the background stretched over it (the fill colour without one) and the
// emblem centred at its own size with opacity 37 of 255 (clipped when larger than the area).
void PaintClientBackground(QPainter& painter, const QRect& area, const QImage& background,
                           const QImage& emblem, const QColor& fill);
