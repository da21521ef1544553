/*
 * Checks the arithmetic that places the ball's avatar, panel and chat parts, on plain sizes and
 * rectangles with no widget shown. The results chain: the panel's size feeds the window's, the
 * window, avatar and panel sizes feed the placement, and the chat input's rectangle feeds the
 * speak effect's. One test pins exact pixels at scale 1; the others check relations between
 * rectangles, which need no pixel table for each scale.
 */
#include "float/ball/BallLayout.h"

#include <gtest/gtest.h>

namespace {

using lumiaro::BallLayout;
using lumiaro::PanelSide;

TEST(BallLayout, AtDesignScaleThePartsSitWhereTheTableSays)
{
    const BallLayout layout(1.0);
    const QSize panel = layout.panel(0);
    EXPECT_EQ(panel, QSize(340, 168));
    EXPECT_EQ(layout.window(1.0, panel), QSize(270 + 2 * 3 + 2 * 340, 540));
    EXPECT_EQ(layout.avatar(1.0, false), QSize(270, 540));
    EXPECT_EQ(layout.avatar(1.5, true), QSize(315, 315));
    // The avatar is centred: (956 - 270) / 2 = 343, which is also one panel and one gap, 340 + 3.
    // The panel is centred in height, (540 - 168) / 2 = 186, and on the right it ends flush with
    // the window, 616 + 340 = 956.
    const BallLayout::Placement right =
        layout.place(QSize(956, 540), QSize(270, 540), panel, PanelSide::Right);
    EXPECT_EQ(right.avatar, QPoint(343, 0));
    EXPECT_EQ(right.panel, QPoint(343 + 270 + 3, 186));
    EXPECT_EQ(layout.place(QSize(956, 540), QSize(270, 540), panel, PanelSide::Left).panel,
              QPoint(0, 186));
    const BallLayout::Chat chat = layout.chat(168, 0);
    EXPECT_EQ(chat.input, QRect(10, 58, 320, 100));
    EXPECT_EQ(chat.send, QRect(298, 118, 24, 24));
    EXPECT_EQ(layout.speakEffect(chat.input), QRect(20, 126, 64, 24));
}

TEST(BallLayout, AvatarAndPanelStayInsideTheWindowOnEitherSideAtEveryScaleAndZoom)
{
    const struct {
        double scale;
        double maxZoom;
        double zoom;
        int menuHeight;
    } cases[] = {
        {1.0, 1.0, 1.0, 0},  {1.25, 2.0, 2.0, 64},  {1.5, 2.0, 0.4, 0},
        {2.0, 1.0, 1.0, 90}, {1.75, 2.67, 1.3, 33},
    };
    // The window is sized for maxZoom but the avatar for zoom, so the 0.4 case puts a small avatar
    // in a window made for 2.0, and the gap to the panel must still hold.
    for (const auto& [scale, maxZoom, zoom, menuHeight] : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << scale << " zoom " << zoom);
        const BallLayout layout(scale);
        const QSize panel = layout.panel(menuHeight);
        const QSize window = layout.window(maxZoom, panel);
        const QSize avatar = layout.avatar(zoom, false);
        const QRect inside(QPoint(), window);
        for (const PanelSide side : {PanelSide::Left, PanelSide::Right}) {
            const BallLayout::Placement placed = layout.place(window, avatar, panel, side);
            const QRect avatarRect(placed.avatar, avatar);
            const QRect panelRect(placed.panel, panel);
            EXPECT_TRUE(inside.contains(avatarRect)) << int(side);
            EXPECT_TRUE(inside.contains(panelRect)) << int(side);
            EXPECT_FALSE(avatarRect.intersects(panelRect)) << int(side);
            // QRect::right() is the last pixel inside, left + width - 1, hence the extra 1: at
            // scale 1 and zoom 1 the right side gives 616 - 612 - 1 = 3.
            const int gap = side == PanelSide::Right ? panelRect.left() - avatarRect.right() - 1
                                                     : avatarRect.left() - panelRect.right() - 1;
            EXPECT_EQ(gap, layout.scaled(BallLayout::kGap)) << int(side);
            // The docked avatar takes the corner that faces the panel.
            const QRect mini = layout.miniAvatar(avatarRect, side);
            EXPECT_TRUE(avatarRect.contains(mini)) << int(side);
            EXPECT_EQ(mini.top(), avatarRect.top());
            EXPECT_EQ(side == PanelSide::Right ? mini.right() : mini.left(),
                      side == PanelSide::Right ? avatarRect.right() : avatarRect.left());
        }
    }
}

TEST(BallLayout, TheMenuSitsAboveTheInputAndTheSendButtonAndEffectInsideIt)
{
    const struct {
        double scale;
        int menuHeight;
    } cases[] = {{1.0, 0}, {1.0, 60}, {1.5, 48}, {2.0, 0}, {2.0, 120}};
    for (const auto& [scale, menuHeight] : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << scale << " menu " << menuHeight);
        const BallLayout layout(scale);
        const QSize panel = layout.panel(menuHeight);
        const BallLayout::Chat chat = layout.chat(panel.height(), menuHeight);
        const QRect inside(QPoint(), panel);
        EXPECT_TRUE(inside.contains(chat.input));
        // Both bottoms are last pixels inside, so the ones cancel: 167 - 157 = 10 at scale 1
        // without a menu.
        EXPECT_EQ(inside.bottom() - chat.input.bottom(), layout.scaled(BallLayout::kInputMargin));
        // A negative y would mean that panel() had not grown enough for the menu.
        EXPECT_GE(chat.menu.y(), 0);
        EXPECT_EQ(chat.input.top() - (chat.menu.y() + menuHeight),
                  layout.scaled(BallLayout::kMenuGap));
        EXPECT_TRUE(chat.input.contains(chat.send));
        const QRect effect = layout.speakEffect(chat.input);
        EXPECT_TRUE(chat.input.contains(effect));
        EXPECT_FALSE(effect.intersects(chat.send));
    }
}

}
