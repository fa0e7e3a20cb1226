/*
 * Loads pictures into QImage objects and paints them as a window background with an emblem on top.
 * Files with the suffix "emf" are converted to SVG text and drawn into a transparent image; others
 * go straight to Qt's image readers. A failed load leaves a null image, which
 * PaintClientBackground takes as "no picture", so the two work together even when a file is
 * missing.
 */
#include "desktop/shell/client_picture.h"

#include <emf2svg.h>

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdlib>
#include <memory>

namespace {
constexpr int kLoadFailed = 1;

// The converter's buffer comes from malloc, so it must go back through free, not delete.
struct SFreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

// An enhanced metafile as an image of its own size, transparent where it draws nothing.
QImage RenderMetafile(QByteArray bytes) {
    generatorOptions options{};
    char svgNamespace[] = "svg";
    options.nameSpace = svgNamespace;
    options.svgDelimiter = true;
    options.emfplus = true;
    char* out = nullptr;
    size_t outLength = 0;
    // Empty input never reaches the converter, and a result of 0 means it failed. free accepts
    // null, so one branch serves all three cases.
    if (bytes.isEmpty() ||
        emf2svg(bytes.data(), static_cast<size_t>(bytes.size()), &out, &outLength, &options) == 0 ||
        out == nullptr) {
        std::free(out);
        return QImage();
    }
    const std::unique_ptr<char, SFreeDeleter> svg(out);
    QSvgRenderer renderer(QByteArray(svg.get(), static_cast<qsizetype>(outLength)));
    QSize size = renderer.defaultSize();
    if (!renderer.isValid() || size.isEmpty()) {
        return QImage();
    }
    // A new QImage has undefined pixels, so it must be filled before drawing.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    renderer.render(&p);
    return image;
}
}  // namespace

int LoadPicture(const QString& path, QImage& picture) {
    // Cleared first, so a failure cannot leave the caller's earlier picture in place.
    picture = QImage();
    // The suffix decides, not the content, and case is ignored: "Logo.EMF" goes this way too.
    if (QFileInfo(path).suffix().compare(QStringLiteral("emf"), Qt::CaseInsensitive) == 0) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            picture = RenderMetafile(file.readAll());
        }
    } else {
        picture.load(path);
    }
    return picture.isNull() ? kLoadFailed : 0;
}

void PaintClientBackground(QPainter& painter, const QRect& area, const QImage& background,
                           const QImage& emblem, const QColor& fill) {
    if (background.isNull()) {
        painter.fillRect(area, fill);
    } else {
        painter.drawImage(area, background);
    }
    if (!emblem.isNull()) {
        // The opacity would otherwise carry over to whatever the caller paints next. In a width of
        // 800 an emblem 301 wide starts at 400 - 150 = 250.
        painter.save();
        painter.setOpacity(37.0 / 255.0);
        // Integer halves, as the window has always placed it; negative when the area is smaller.
        painter.drawImage(area.width() / 2 - emblem.width() / 2,
                          area.height() / 2 - emblem.height() / 2, emblem);
        painter.restore();
    }
}
