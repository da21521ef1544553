/*
 * Checks loadScaledPixmap on pictures written to a temporary directory: the size and pixel ratio
 * of a good one, and a null pixmap for a bad path or content.
 */
#include "audio/ui/ScaledPixmap.h"

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>
#include <gtest/gtest.h>

TEST(ScaledPixmap, ScalesToTheScreensPixelsKeepingTheAspectRatio)
{
    QTemporaryDir dir;
    const QString wide = dir.filePath("wide.png");
    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(wide));

    const qreal ratio = qGuiApp->devicePixelRatio();
    const QPixmap scaled = loadScaledPixmap(wide, 45, 45);
    ASSERT_FALSE(scaled.isNull());
    EXPECT_EQ(scaled.devicePixelRatio(), ratio);
    // The picture is twice as wide as high, so width fills the box: 45 by about 22 at ratio 1, 90
    // by 45 at ratio 2.
    EXPECT_EQ(scaled.width(), std::lround(45 * ratio));
    EXPECT_NEAR(scaled.height(), 45 * ratio / 2, 1);
    EXPECT_NEAR(scaled.deviceIndependentSize().width(), 45, 0.5);
}

TEST(ScaledPixmap, GivesNothingForAMissingFileOrOneThatIsNoPicture)
{
    QTemporaryDir dir;
    // Named like a picture, so that the content has to give it away.
    const QString text = dir.filePath("notes.png");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    EXPECT_TRUE(loadScaledPixmap(dir.filePath("absent.png"), 45, 45).isNull());
    EXPECT_TRUE(loadScaledPixmap(text, 45, 45).isNull());
}
