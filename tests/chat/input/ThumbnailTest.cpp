/*
 * Checks how a thumbnail scales, crops and rounds a picture, and how it behaves when empty or when
 * its file is gone. setImage() takes a path and a pixmap: cases that pass a pixmap never need the
 * file, while the resize case passes a null one and so depends on the disk. Expected rectangles
 * follow from scaling the shorter side to the widget's side and cutting the middle out of the
 * longer one.
 */
#include "chat/input/ThumbnailWidget.h"
#include "support/AtScale.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using lumiaro::ThumbnailWidget;

namespace {

QPixmap filled(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    return QPixmap::fromImage(image);
}

TEST(Thumbnail, APictureCoversTheSquareAndShowsItsMiddle)
{
    // For 400 × 200 the short side becomes 40 and the long one 80, so the shown square starts at
    // (80 − 40) / 2 = 20. The tall picture does the same downwards, and the square one needs no
    // cut.
    const struct {
        QSize picture;
        QSize scaled;
        QRect shown;
    } cases[] = {
        {{400, 200}, {80, 40}, {20, 0, 40, 40}},
        {{30, 60}, {40, 80}, {0, 20, 40, 40}},
        {{40, 40}, {40, 40}, {0, 0, 40, 40}},
    };
    for (const auto& [picture, scaled, shown] : cases) {
        ThumbnailWidget thumbnail;
        thumbnail.setImage(QStringLiteral("unused.png"), filled(picture));
        EXPECT_EQ(thumbnail.displayPixmap().size(), scaled);
        EXPECT_EQ(thumbnail.targetRect(), QRect(0, 0, 40, 40));
        EXPECT_EQ(thumbnail.sourceRect(), shown);
    }
}

TEST(Thumbnail, APictureIsKeptAtTheScreensPixels)
{
    // The ratio is the application's, read once as it starts: the check runs in a process of its
    // own at twice the scale.
    EXPECT_TRUE(test::passesAtScale("Thumbnail.DISABLED_AtTwiceTheScale", "2"));
}

/// Started by the case above only.
TEST(Thumbnail, DISABLED_AtTwiceTheScale)
{
    ASSERT_EQ(qGuiApp->devicePixelRatio(), 2.0);
    ThumbnailWidget thumbnail;
    thumbnail.setImage(QStringLiteral("unused.png"), filled({400, 200}));
    // The 40-pixel square holds 80 device pixels, so 400 × 200 becomes 160 × 80 and the middle
    // starts at (160 − 80) / 2 = 40.
    EXPECT_EQ(thumbnail.displayPixmap().size(), QSize(160, 80)) << "drawn without blur";
    EXPECT_EQ(thumbnail.displayPixmap().devicePixelRatio(), 2.0);
    EXPECT_EQ(thumbnail.targetRect(), QRect(0, 0, 40, 40));
    EXPECT_EQ(thumbnail.sourceRect(), QRect(40, 0, 80, 80)) << "the middle, in its own pixels";
}

TEST(Thumbnail, CornersAreSixPixelsOrHalfASmallSide)
{
    const struct {
        int side;
        // The radius is the smaller of 6 and half the side: 12 is the last side that still gets 6,
        // and 11 gives 5.5.
        double radius;
    } cases[] = {{40, 6}, {12, 6}, {11, 5.5}, {4, 2}};
    for (const auto& [side, radius] : cases) {
        ThumbnailWidget thumbnail;
        thumbnail.resize(side, side);
        thumbnail.setImage(QStringLiteral("unused.png"), filled({50, 50}));
        EXPECT_DOUBLE_EQ(thumbnail.cornerRadius(), radius) << side;
    }
}

TEST(Thumbnail, AnEmptyThumbnailShowsNoBadgeAndRaisesNothing)
{
    ThumbnailWidget thumbnail;
    thumbnail.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&thumbnail));
    QSignalSpy clicked(&thumbnail, &ThumbnailWidget::imageClicked);
    // Hovering is sent by hand, so the result does not hang on where the desktop's pointer rests.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&thumbnail, &enter);
    QTest::mouseClick(&thumbnail, Qt::LeftButton, {}, QPoint(10, 20));
    EXPECT_FALSE(thumbnail.removeButton()->isVisible());
    EXPECT_TRUE(clicked.isEmpty());
    EXPECT_TRUE(thumbnail.targetRect().isNull());
}

TEST(Thumbnail, AResizeReadsTheFileAgainAndKeepsTheOldPictureWhenItIsGone)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("p.png"));
    ASSERT_TRUE(filled({100, 50}).save(path));
    // A shown child gets its resizes at once.
    QWidget parent;
    parent.resize(100, 100);
    auto& thumbnail = *new ThumbnailWidget(&parent);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    // The null pixmap makes the widget read the file: 100 × 50 becomes 80 × 40.
    thumbnail.setImage(path, QPixmap());
    ASSERT_EQ(thumbnail.displayPixmap().size(), QSize(80, 40));

    thumbnail.resize(60, 60);
    EXPECT_EQ(thumbnail.displayPixmap().size(), QSize(120, 60));

    ASSERT_TRUE(QFile::remove(path));
    thumbnail.resize(20, 20);
    // The reload fails, so the picture made for side 60 stays, while the remove button still moves
    // to suit the new size.
    EXPECT_EQ(thumbnail.displayPixmap().size(), QSize(120, 60));
    EXPECT_EQ(thumbnail.removeButton()->pos(), QPoint(6, 0));
}

}
