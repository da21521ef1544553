#include "game/views/StrategyBars.h"
#include "game/BuddyPlayStatus.h"
#include "game/PlayMediaUrlService.h"
#include "game/views/StrategyBarLayout.h"
#include "game/views/VideoControlOverlay.h"
#include "ui/icons/HiDpiIcon.h"
#include "ui/video/MediaPlaybackController.h"
#include "ui/video/PlaybackControlWidget.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumiaro;

namespace {

struct Bars {
    lumiaro::buddy::BuddyPlayStatus play;
    media::MediaPlaybackController controller;
    QWidget window;
    StrategyBars bars{window, &controller, play.media()};
};

}

TEST(StrategyBars, TakeTheirLengthsFromTheScaleAndStartHidden)
{
    for (const double scale : {0.5, 1.0, 1.37, 2.0}) {
        Bars made;
        StrategyBars& bars = made.bars;
        EXPECT_FALSE(bars.bottomBar()->isVisible());
        EXPECT_FALSE(bars.actionBar()->isVisible());
        EXPECT_TRUE(bars.bottomBar()->isWindow());
        EXPECT_TRUE(bars.actionBar()->isWindow());

        bars.applyScale(scale);
        const StrategyBarLayout layout = StrategyBarLayout::at(scale);
        EXPECT_EQ(bars.actionBar()->size(), layout.action) << scale;
        EXPECT_EQ(bars.actionBar()->cornerRadius(), layout.actionRadius) << scale;
        for (const QPushButton* button : {bars.dragButton(), bars.closeButton()}) {
            EXPECT_EQ(button->size(), QSize(layout.button, layout.button)) << scale;
            EXPECT_FALSE(button->icon().isNull()) << scale;
        }
        EXPECT_EQ(bars.bottomBar()->height(), layout.bottomHeight) << scale;
        EXPECT_EQ(bars.separator()->size(), layout.separator) << scale;
    }
}

TEST(StrategyBars, LieOverTheWindowsEdgesAsTheyAreShown)
{
    const QRect window(200, 150, 700, 400);
    const struct {
        StrategyBarsShown shown;
        bool video;
    } cases[] = {
        {{.bottom = true, .action = true}, true},
        {{.bottom = true, .action = true}, false},
        {{.bottom = false, .action = true}, true},
        {{.bottom = false, .action = false}, true},
    };
    for (const auto& [shown, video] : cases) {
        Bars made;
        StrategyBars& bars = made.bars;
        bars.applyScale(1.0);
        bars.place(window, shown, video, 12);
        const int height = StrategyBarLayout::at(1.0).bottomHeight;
        EXPECT_EQ(bars.bottomBar()->isVisible(), shown.bottom) << video;
        EXPECT_EQ(bars.actionBar()->isVisible(), shown.action) << video;
        if (shown.bottom) {
            // One pixel in from each side, flush with the bottom edge.
            EXPECT_EQ(bars.bottomBar()->geometry(), QRect(201, 150 + 400 - height, 698, height));
            EXPECT_EQ(bars.bottomBar()->bottomCornerRadius(), 12);
            EXPECT_EQ(bars.controlBar()->isVisible(), video);
            EXPECT_EQ(bars.separator()->isVisible(), video);
            EXPECT_TRUE(bars.autoWakeCheck()->isVisible());
        }
        if (shown.action) {
            const int inset = StrategyBarLayout::actionInset(window.width());
            const QSize size = bars.actionBar()->size();
            EXPECT_EQ(bars.actionBar()->pos(),
                      QPoint(200 + 700 - inset - size.width(), 150 + inset));
        }
        bars.hide();
        EXPECT_FALSE(bars.bottomBar()->isVisible());
        EXPECT_FALSE(bars.actionBar()->isVisible());
    }
}

TEST(StrategyBars, AClearTakesTheBottomBarAwayAndLeavesTheActionBar)
{
    Bars made;
    StrategyBars& bars = made.bars;
    bars.applyScale(1.0);
    bars.showVideo(true);
    bars.place({100, 100, 700, 400}, {.bottom = true, .action = true}, true, 0);
    ASSERT_TRUE(bars.bottomBar()->isVisible());

    bars.clear();
    EXPECT_FALSE(bars.bottomBar()->isVisible());
    EXPECT_TRUE(bars.actionBar()->isVisible());
}

TEST(StrategyBars, AButtonThePointerIsOverShowsItsHoverPictureWhenItsScaleChanges)
{
    Bars made;
    StrategyBars& bars = made.bars;
    bars.applyScale(1.0);
    // The pointer entered the close button before the window grew; no other enter comes.
    bars.closeButton()->setAttribute(Qt::WA_UnderMouse);
    bars.applyScale(1.5);

    const auto shown = [](const QPushButton* button) {
        return button->icon().pixmap(button->iconSize()).toImage();
    };
    const auto picture = [](const QPushButton* button, const char* state) {
        return HiDpiIcon::LoadPixmap(
                   QStringLiteral(":/Lumiaro/resources/video_window_%1.png").arg(state),
                   button->width(), button->height(), button->devicePixelRatioF())
            .toImage();
    };
    const QImage hover = picture(bars.closeButton(), "close_hover");
    ASSERT_NE(hover, picture(bars.closeButton(), "close_normal"));
    EXPECT_EQ(shown(bars.closeButton()), hover);
    EXPECT_EQ(shown(bars.dragButton()), picture(bars.dragButton(), "drag_normal"));
}
