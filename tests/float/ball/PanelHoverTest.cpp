#include "float/ball/BallDrag.h"
#include "float/ball/PopupBallViewModel.h"

#include <gtest/gtest.h>

namespace {

using Hover = lumiaro::PopupBallViewModel::Hover;

// The panel opens with the pointer near and closes when it has gone, unless something holds it;
// the docked ball and a zoom close it whatever holds it.
TEST(PanelHover, ThePanelFollowsThePointerUnlessSomethingHoldsIt)
{
    const struct {
        const char* what;
        bool shown;
        Hover hover;
        bool shownAfter;
    } cases[] = {
        {"the pointer comes", false, {.inside = true}, true},
        {"the pointer stays", true, {.inside = true}, true},
        {"the pointer goes", true, {}, false},
        {"the pointer goes, the panel held", true, {.held = true}, true},
        {"the pointer away, the panel closed", false, {.held = true}, false},
        {"a zoom", true, {.inside = true, .zooming = true, .held = true}, false},
        {"a zoom, the panel closed", false, {.inside = true, .zooming = true}, false},
        {"docked", true, {.minimized = true, .inside = true, .held = true}, false},
        {"docked, the pointer near", false, {.minimized = true, .inside = true}, false},
    };
    for (const auto& [what, shown, hover, shownAfter] : cases) {
        lumiaro::PopupBallViewModel viewModel;
        viewModel.model()->setButtonPanelVisible(shown);
        viewModel.followHover(hover);
        EXPECT_EQ(viewModel.model()->buttonPanelVisible(), shownAfter) << what;
    }
}

// The window keeps the offset of the press under the pointer; the release tells a click (less
// than 5 px) from a drag.
TEST(PanelHover, ADragMovesTheWindowWithThePointerAndEndsAtTheRelease)
{
    const struct {
        QPoint release;
        bool drag;
    } cases[] = {{{100, 200}, false}, {{103, 201}, false}, {{104, 201}, true}, {{60, 240}, true}};
    for (const auto& [release, drag] : cases) {
        lumiaro::BallDrag press;
        EXPECT_FALSE(press.active());
        press.press({100, 200}, {40, 150});
        EXPECT_TRUE(press.active());
        EXPECT_EQ(press.windowAt(release), release - QPoint(60, 50));
        EXPECT_EQ(press.release(release), drag) << release.x() << "," << release.y();
        EXPECT_FALSE(press.active());
    }
}

}
