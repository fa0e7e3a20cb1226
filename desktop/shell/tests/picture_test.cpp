// The client area's pictures: the metafile emblem is read, a missing picture leaves the plain
// fill, and the emblem stays centred however small the area.
#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <algorithm>

#include "desktop/shell/client_picture.h"
#include "shell_test_support.h"

namespace {

QString Picture(const char* name) {
    return QCoreApplication::applicationDirPath() + '/' + name;
}

TEST(ClientPicture, TheShippedPicturesLoadAndAMissingOneDoesNot) {
    TestApp();
    QImage emblem;
    ASSERT_EQ(LoadPicture(Picture("QvxCenterIcon.emf"), emblem), 0);
    ASSERT_FALSE(emblem.isNull());
    // The metafile draws discs on a transparent ground.
    EXPECT_EQ(qAlpha(emblem.pixel(0, 0)), 0);
    EXPECT_GT(qAlpha(emblem.pixel(emblem.width() / 2, emblem.height() / 2)), 200);
    QImage background;
    EXPECT_EQ(LoadPicture(Picture("Bkgnd.png"), background), 0);
    QImage missing;
    EXPECT_NE(LoadPicture(Picture("NoSuch.emf"), missing), 0);
    EXPECT_TRUE(missing.isNull());
    CScratch dir;
    QFile junk(dir.File("junk.emf"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a metafile at all, just text");
    junk.close();
    EXPECT_NE(LoadPicture(dir.File("junk.emf"), missing), 0);
}

TEST(ClientPicture, FillWithoutBackgroundAndTheEmblemCentredAndClipped) {
    TestApp();
    QImage emblem(40, 40, QImage::Format_ARGB32_Premultiplied);
    emblem.fill(Qt::white);
    for (const QSize size : {QSize(100, 80), QSize(21, 15)}) {
        QImage area(size, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&area);
        PaintClientBackground(p, area.rect(), QImage(), emblem, QColor(0, 0, 0));
        p.end();
        const int left = size.width() / 2 - 20;
        const int top = size.height() / 2 - 20;
        // White at 37/255 over black: about 37 in every channel inside the emblem.
        const QRgb inside = area.pixel(std::max(left, 0) + 1, std::max(top, 0) + 1);
        EXPECT_NEAR(qRed(inside), 37, 2) << size.width();
        if (left > 0) {
            EXPECT_EQ(qRed(area.pixel(left - 1, top)), 0) << "the fill outside the emblem";
        }
    }
}

}  // namespace
