/*
 * Checks how a picture is cut to its middle square, where the docked avatar's label sits in its
 * window, and how far that window has to move to bring the label to its place on the screen. The
 * cut is a static step tested on painted pictures alone. The fixture's tests place the label
 * first, because the offset is measured from where the label is. The offset test then moves the
 * window by the answer and expects nothing left to move.
 */
#include "float/ball/BallDockedAvatar.h"

#include "float/ball/BallGeometry.h"
#include "float/ball/BallLayout.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace {

using lumiaro::BallDockedAvatar;
using lumiaro::BallLayout;
using lumiaro::PanelSide;

constexpr int kWaitMs = 3000;

// A picture whose middle square is green and whose rest is red.
QPixmap middleGreen(QSize size)
{
    QPixmap picture(size);
    picture.fill(Qt::red);
    const int side = std::min(size.width(), size.height());
    QPainter painter(&picture);
    // For 270x540 the square is 270 wide and starts at (0, 135); for 540x270 it starts at (135,
    // 0), so a cut taken from an edge would bring red in.
    painter.fillRect(QRect((size.width() - side) / 2, (size.height() - side) / 2, side, side),
                     Qt::green);
    return picture;
}

TEST(BallDockedAvatarHead, TheMiddleSquareOfAnyPictureFillsTheSideAtTheRatio)
{
    const struct {
        QSize picture;
        int side;
        double ratio;
    } cases[] = {
        {{270, 540}, 50, 1.0},
        {{540, 270}, 50, 1.0},
        {{100, 100}, 75, 1.0},
        {{270, 540}, 50, 2.0},
    };
    for (const auto& [picture, side, ratio] : cases) {
        SCOPED_TRACE(testing::Message()
                     << picture.width() << "x" << picture.height() << "@" << ratio);
        const QPixmap head = BallDockedAvatar::head(middleGreen(picture), side, ratio);
        // The side counts logical pixels: 50 at ratio 2 gives 100x100 real pixels.
        EXPECT_EQ(head.size(), QSize(side, side) * ratio);
        EXPECT_DOUBLE_EQ(head.devicePixelRatio(), ratio);
        const QImage image = head.toImage();
        // Two opposite corners are enough: a cut shifted along either axis would leave red in one
        // of them.
        for (const QPoint corner : {QPoint(0, 0), QPoint(image.width() - 1, image.height() - 1)})
            EXPECT_EQ(image.pixelColor(corner), QColor(Qt::green));
    }
}

class DockedAvatar : public testing::Test {
protected:
    DockedAvatar()
    {
        // Frameless, as the ball is: a frame the window manager adds later would move it.
        window.setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
        window.setGeometry(400, 300, 600, 600);
        window.show();
    }

    QWidget window;
    // Built from the window, so it has to be declared after it.
    BallDockedAvatar avatar{window};
    const QRect avatarRect{165, 30, 270, 540};
};

TEST_F(DockedAvatar, SitsOnTheAvatarsOuterCornerAndShowsTheCharactersMiddle)
{
    EXPECT_FALSE(avatar.label()->isVisible());
    for (const PanelSide side : {PanelSide::Left, PanelSide::Right}) {
        for (const double scale : {1.0, 1.5}) {
            avatar.place(avatarRect, side, scale);
            EXPECT_EQ(avatar.label()->geometry(), BallLayout(scale).miniAvatar(avatarRect, side));
        }
    }
    avatar.showPicture(middleGreen({270, 540}), 1.5);
    const QPixmap shown = avatar.label()->pixmap();
    // 50 logical pixels at scale 1.5 make 75, whatever the screen's own pixel ratio.
    EXPECT_EQ(shown.deviceIndependentSize().toSize(), QSize(75, 75));
    EXPECT_EQ(shown.toImage().pixelColor(0, 0), QColor(Qt::green));
}

TEST_F(DockedAvatar, TheOffsetMovesTheWindowUntilTheAvatarIsAtItsPlace)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    avatar.place(avatarRect, PanelSide::Right, 1.0);
    const QPoint target = lumiaro::ballgeometry::miniAvatarTarget(available, BallLayout::kMiniLeft,
                                                                  BallLayout::kMiniRaise);
    const QPoint offset = avatar.offsetToPlace(available, 1.0);
    EXPECT_EQ(avatar.label()->mapToGlobal(QPoint()) + offset, target);

    window.move(window.pos() + offset);
    // The window system may apply the move later, so the offset is polled until it is null.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return avatar.offsetToPlace(available, 1.0).isNull(); }, kWaitMs));
    EXPECT_FALSE(avatar.offsetToPlace(available, 2.0).isNull()) << "its place grows with scale";
}

}
