/*
 * Checks that the form layout puts the sizes and positions computed by BallLayout onto real
 * widgets. size() comes first and sets the window, the panel, the chat line and the menu for a
 * scale; sizeAvatar() then gives the avatar its size, and place() sets avatar and panel side by
 * side from the sizes they have by then. Expected values come from a BallLayout made with the same
 * scale, so these cases test the use of the table and not its numbers.
 */
#include "float/ball/BallFormLayout.h"

#include "audio/volume/CallModeVolumeService.h"
#include "core/config/UserConfig.h"
#include "float/ball/AvatarPanelView.h"
#include "float/ball/AvatarZoom.h"
#include "float/ball/BallChatInput.h"
#include "float/ball/BallLayout.h"
#include "float/ball/ExpandedControlPanelView.h"
#include "float/ball/PopupBallModel.h"
#include "float/menu/FloatMiniMenuViewModel.h"
#include "float/menu/PopupMiniMenuBar.h"
#include "game/BuddyPlayStatus.h"
#include "game/detect/GameListManager.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include <memory>

namespace {

using lumiaro::BallLayout;
using lumiaro::PanelSide;

constexpr int kScreenHeight = 1080;
constexpr int kMenuHeight = 40;
// One notch of a mouse wheel as Qt counts it, in eighths of a degree: 15 degrees times 8.
constexpr int kNotch = 120;

class BallFormLayoutTest : public testing::Test {
protected:
    // Runs after the members below are built, so the user is in place for the test body but not
    // for their constructors.
    void SetUp() override { UserConfig::setUserId(QStringLiteral("form-user")); }
    void TearDown() override { UserConfig::setUserId({}); }

    // Declared first and so destroyed last. The window owns the panel and the avatar as children,
    // and they must still be there while the layout and the chat input, which refer to them, are
    // taken down.
    QWidget window;
    lumiaro::ExpandedControlPanelView* panel = new lumiaro::ExpandedControlPanelView(&window);
    lumiaro::AvatarPanelView* avatar = new lumiaro::AvatarPanelView(&window);
    lumiaro::PopupBallModel model;
    lumiaro::BallChatInput chat{panel->chatInput(), panel->sendButton(), &model, nullptr};
    lumiaro::AvatarZoom zoom;
    lumiaro::BallFormLayout form{
        {.window = window, .panel = *panel, .avatar = *avatar, .chat = chat, .zoom = zoom}};
};

// The window has room for the largest avatar, and the panel grows by the menu above the chat
// line, at each scale.
TEST_F(BallFormLayoutTest, TheWindowAndThePanelTakeTheTablesSizesWithTheMenuAboveTheInput)
{
    QWidget menu(panel);
    menu.resize(100, kMenuHeight);
    for (const double scale : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(scale);
        // The cast gives both list entries the same type; with a bare nullptr the list's type
        // could not be deduced. The bare panel comes first, so the panel must grow for the menu
        // and shrink again at the next scale.
        for (QWidget* withMenu : {static_cast<QWidget*>(nullptr), &menu}) {
            panel->setMenuWidget(withMenu);
            form.size(scale, {kScreenHeight, kScreenHeight / 2}, false);
            const BallLayout layout(scale);
            const int menuHeight = withMenu ? kMenuHeight : 0;
            const QSize panelSize = layout.panel(menuHeight);
            EXPECT_GT(zoom.maxZoom(), 0.0);
            EXPECT_EQ(window.minimumSize(), layout.window(zoom.maxZoom(), panelSize));
            // Equal minimum and maximum fix the window's size, so neither the user nor a layout
            // can change it between two calls of size().
            EXPECT_EQ(window.maximumSize(), window.minimumSize());
            EXPECT_EQ(panel->size(), panelSize);
            EXPECT_EQ(panel->scale(), scale);
            const BallLayout::Chat parts = layout.chat(panelSize.height(), menuHeight);
            // Only the place of the input is compared, while the send button must match in size as
            // well.
            EXPECT_EQ(panel->chatInput()->pos(), parts.input.topLeft());
            EXPECT_EQ(panel->sendButton()->geometry(), parts.send);
            if (withMenu) {
                EXPECT_EQ(menu.pos(), parts.menu);
            }
        }
    }
}

// Each layout gives the mini menu bar the scale, and the panel and the chat line are measured with
// the bar's height at that scale.
TEST_F(BallFormLayoutTest, TheMiniMenuBarTakesTheScaleAndThePanelItsHeightAtIt)
{
    FloatMiniMenuViewModel state;
    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::game::GameListManager games;
    lumiaro::CallModeVolumeService callVolume;
    // Gone before what it is built with.
    const auto bar = std::make_unique<PopupMiniMenuBar>(&state, play, games, callVolume, panel);
    panel->setMenuWidget(bar.get());
    QList<int> heights;
    // The scales go down and then up, so a bar that could only grow, or that kept its first scale,
    // would fail.
    for (const double scale : {1.5, 1.0, 2.0}) {
        SCOPED_TRACE(scale);
        form.size(scale, {kScreenHeight}, false);
        EXPECT_DOUBLE_EQ(bar->floatScale(), scale);
        // Read after size(), because the bar takes the new scale in that call; an earlier reading
        // would give the height of the scale before.
        heights.append(bar->height());
        const BallLayout layout(scale);
        const QSize panelSize = layout.panel(bar->height());
        EXPECT_EQ(panel->size(), panelSize);
        EXPECT_EQ(bar->pos(), layout.chat(panelSize.height(), bar->height()).menu);
        EXPECT_EQ(panel->chatInput()->pos(),
                  layout.chat(panelSize.height(), bar->height()).input.topLeft());
    }
    // The list follows the loop's order: entry 0 is scale 1.5, entry 1 is 1.0 and entry 2 is 2.0.
    EXPECT_LT(heights[1], heights[0]) << "the bar's height follows its scale";
    EXPECT_LT(heights[0], heights[2]);
    // The bar is destroyed at the end of this test body, while the panel lives on with the
    // fixture. Taking the bar out first keeps the panel from holding a pointer to a deleted
    // widget.
    panel->setMenuWidget(nullptr);
}

// The avatar keeps its zoom open, is plain when docked and square in the comic style, with its
// picture over all of it; avatar and panel sit where the table puts them on either side.
TEST_F(BallFormLayoutTest, TheAvatarTakesItsFormsSizeAndSitsBesideThePanel)
{
    const double scale = 1.5;
    form.size(scale, {kScreenHeight}, false);
    // The turn has to be accepted, or the open zoom would stay as it was and the first two cases
    // below could expect the same size.
    ASSERT_TRUE(zoom.wheel(kNotch, false));
    const BallLayout layout(scale);
    // Docked, the avatar is sized with 1.0 whatever the open zoom is; the comic style has a zoom
    // of its own, which this wheel turn is not meant for.
    const struct {
        bool minimized;
        bool comic;
        QSize avatar;
    } cases[] = {
        {false, false, layout.avatar(zoom.zoom(), false)},
        {true, false, layout.avatar(1.0, false)},
        {false, true, layout.avatar(zoom.comicZoom(), true)},
    };
    for (const auto& [minimized, comic, size] : cases) {
        SCOPED_TRACE(std::to_string(minimized) + std::to_string(comic));
        form.sizeAvatar(scale, minimized, comic);
        EXPECT_EQ(avatar->size(), size);
        EXPECT_EQ(avatar->label()->geometry(), avatar->rect());
        // The placement depends on the avatar's current size, so place() has to follow
        // sizeAvatar(). Going from one side to the other also shows that nothing of the earlier
        // placement remains.
        for (const PanelSide side : {PanelSide::Left, PanelSide::Right}) {
            form.place(scale, side);
            const BallLayout::Placement placement =
                layout.place(window.size(), avatar->size(), panel->size(), side);
            EXPECT_EQ(avatar->pos(), placement.avatar);
            EXPECT_EQ(panel->pos(), placement.panel);
        }
    }
    // Guards the table above: were these two sizes equal, a docked avatar that wrongly kept the
    // open zoom would go unnoticed.
    EXPECT_NE(layout.avatar(zoom.zoom(), false), layout.avatar(1.0, false))
        << "the wheel turned the open zoom";
}

}
