/*
 * Checks where placeNew puts a ball: the scale is taken first, then the visible content, not the
 * ball's own rectangle, is set in from the lower left corner of the available area.
 */
#include "float/FloatBallPlacement.h"

#include "float/ball/VyrPopupBall.h"
#include "game/BuddyPlayStatus.h"
#include "support/game/PlaySessionOver.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <cmath>

namespace {

using lumiaro::FloatBallPlacement;

// The panel and the avatar's visible content together, on the screen.
QRect contentOnScreen(VyrPopupBall& ball)
{
    QRect content = ball.expandedPanel()->geometry();
    const QWidget* shown = ball.expandedAvatarContentWidget();
    // The avatar's corner is mapped into the ball's coordinates first, since the union needs both
    // rectangles in one system.
    content = content.united(QRect(shown->mapTo(&ball, QPoint()), shown->size()));
    return content.translated(ball.pos());
}

TEST(FloatBallPlacement, ANewBallTakesTheScaleAndSitsItsScaledMarginInFromTheLowerLeftCorner)
{
    // A scale of 0.0 is not usable and is taken as 1.0; the third row has an area that does not
    // start at the origin.
    const struct {
        double scale;
        QRect available;
        double scaleTaken;
    } cases[] = {
        {1.0, {0, 0, 1920, 1040}, 1.0},
        {1.5, {0, 0, 1920, 1040}, 1.5},
        {1.25, {1920, 40, 2560, 1400}, 1.25},
        {0.0, {0, 0, 1920, 1040}, 1.0},
    };
    for (const auto& [scale, available, scaleTaken] : cases) {
        SCOPED_TRACE(scale);
        lumiaro::buddy::BuddyPlayStatus play;
        testing_support::PlaySessionOver ballSession{play};
        VyrPopupBall ball{ballSession.session()};
        FloatBallPlacement::placeNew(ball, scale, available);
        EXPECT_DOUBLE_EQ(ball.scale(), scaleTaken);
        const int margin = int(std::lround(FloatBallPlacement::kMargin * scaleTaken));
        const QRect content = contentOnScreen(ball);
        EXPECT_EQ(content.left(), available.left() + margin);
        // QRect::bottom() is top + height - 1, so the third area ends at 40 + 1400 - 1 = 1439 and
        // the content one margin and one pixel above that.
        EXPECT_EQ(content.bottom(), available.bottom() - margin - 1);
    }
}

TEST(FloatBallPlacement, WithoutAScreenTheBallTakesTheScaleAndStaysWhereItIs)
{
    lumiaro::buddy::BuddyPlayStatus play;
    testing_support::PlaySessionOver ballSession{play};
    VyrPopupBall ball{ballSession.session()};
    // Set beforehand so that any move made by placeNew would show.
    ball.move(30, 40);
    FloatBallPlacement::placeNew(ball, 1.5, std::nullopt);
    EXPECT_DOUBLE_EQ(ball.scale(), 1.5);
    EXPECT_EQ(ball.pos(), QPoint(30, 40));
}

}
