/*
 * Checks how an embedded menu builds its bar into a control panel once, then passes the ball's
 * form to it and the bar's signals on as its own. The cases use both ways in: build(), which only
 * makes the bar, and take(), which also hears a state, tells its dialog mode and shows the bar.
 * The fixture's state, play status, game list and volume service are lent to each bar, so they
 * have to outlive it. One case opens a real popup by moving the system cursor, and so needs a
 * desktop that lets a program do that.
 */
#include "float/ball/BallEmbeddedMenu.h"
#include "audio/volume/CallModeVolumeService.h"
#include "float/ball/ExpandedControlPanelView.h"
#include "float/menu/FloatMiniMenuViewModel.h"
#include "float/menu/MiniMenuPopups.h"
#include "float/menu/PopupMiniMenuBar.h"
#include "game/BuddyPlayStatus.h"
#include "game/detect/GameListManager.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

namespace {

using lumiaro::BallEmbeddedMenu;

// An upper limit only: the wait ends as soon as its condition holds, so a passing run seldom takes
// this long.
constexpr int kWaitMs = 3000;

// Members go in reverse order, so the menu is destroyed first, then the panel with the bar that is
// its child, and only then the objects the bar was built with. Moving the panel above them would
// leave the bar alive after what it uses.
class EmbeddedMenu : public testing::Test {
protected:
    FloatMiniMenuViewModel state;
    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::game::GameListManager games;
    lumiaro::CallModeVolumeService callVolume;
    lumiaro::ExpandedControlPanelView panel;
    BallEmbeddedMenu menu;
};

TEST_F(EmbeddedMenu, BuiltOnceIntoThePanelAtItsScaledCornerInTheBallsForm)
{
    // The corner is (10, 6) times the scale, so 1.5 gives (15, 9). A scale of 0 puts the bar at
    // (0, 0), yet the bar itself stays at scale 1.0.
    const struct {
        double scale;
        bool minimized;
        QPoint corner;
        double barScale;
    } cases[] = {
        {1.0, false, {10, 6}, 1.0},
        {1.5, true, {15, 9}, 1.5},
        {0.0, false, {0, 0}, 1.0},
    };
    for (const auto& [scale, minimized, corner, barScale] : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        // A new host and menu for each case, because a menu builds its bar only once.
        lumiaro::ExpandedControlPanelView host;
        BallEmbeddedMenu built;
        EXPECT_EQ(built.bar(), nullptr);
        PopupMiniMenuBar* bar =
            built.build(&state, play, games, callVolume, host, scale, minimized);
        ASSERT_TRUE(bar);
        EXPECT_EQ(built.bar(), bar);
        EXPECT_EQ(host.menuWidget(), bar);
        EXPECT_EQ(bar->parentWidget(), &host);
        EXPECT_EQ(bar->pos(), corner);
        EXPECT_DOUBLE_EQ(bar->floatScale(), barScale);
        EXPECT_EQ(bar->floatMinimized(), minimized);
        // A second build answers null, so a caller must not take its result for the bar; bar()
        // still gives the first one.
        EXPECT_EQ(built.build(&state, play, games, callVolume, host, scale, minimized), nullptr);
        EXPECT_EQ(host.menuWidget(), bar);
    }
}

TEST_F(EmbeddedMenu, FollowsTheBallsFormAndWithoutABarAnswersNothing)
{
    // No bar exists yet, so these three calls must get by without one. The form given here is not
    // what the later checks rest on: build() gets its own.
    menu.followMinimized(true);
    menu.hidePopups();
    EXPECT_FALSE(menu.popupHovered(QCursor::pos(), 25));
    PopupMiniMenuBar* bar = menu.build(&state, play, games, callVolume, panel, 1.0, false);
    ASSERT_TRUE(bar);
    menu.followMinimized(true);
    EXPECT_TRUE(bar->floatMinimized());
    menu.followMinimized(false);
    EXPECT_FALSE(bar->floatMinimized());
}

TEST_F(EmbeddedMenu, AnOpenPopupAndItsMarginCountAsTheBallUntilThePopupsGo)
{
    PopupMiniMenuBar* bar = menu.build(&state, play, games, callVolume, panel, 1.0, false);
    ASSERT_TRUE(bar);
    panel.resize(340, 168);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // The popup opens because the pointer rests on the icon, with no click, and it does so some
    // time later, hence the wait.
    QCursor::setPos(bar->mapToGlobal(bar->moreIconRect().center()));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return bar->actionPopup() && bar->actionPopup()->isVisible(); }, kWaitMs));
    const QRect popup = bar->actionPopup()->geometry();
    EXPECT_TRUE(menu.popupHovered(popup.center(), 0));
    // topRight() is the popup's last column, not the one after it. With that column at 200 and a
    // margin of 25, 225 still counts as the ball and 226 does not.
    EXPECT_TRUE(menu.popupHovered(popup.topRight() + QPoint(25, 0), 25));
    EXPECT_FALSE(menu.popupHovered(popup.topRight() + QPoint(26, 0), 25));
    // The same centre point that counted a moment ago must now fail, even with the margin, so a
    // hidden popup's old geometry is not used.
    menu.hidePopups();
    EXPECT_FALSE(menu.popupHovered(popup.center(), 25));
}

TEST_F(EmbeddedMenu, TellsTheDialogModeOfTheStateItHearsAndOnlyOfThatOne)
{
    EXPECT_FALSE(menu.callMode()) << "without a state the input talks by key";
    // The spy listens before setState(), and the count is 1 only after the selection below:
    // setState() changes callMode() without telling it. A new state starts in call mode.
    QSignalSpy changed(&menu, &BallEmbeddedMenu::dialogModeChanged);
    menu.setState(&state);
    EXPECT_TRUE(menu.callMode());
    state.onDialogModeSelected(lumiaro::DialogMode::kKeypressTalk);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(menu.callMode());

    FloatMiniMenuViewModel other;
    menu.setState(&other);
    // This is a real change, since the state was set to key talk above. The count staying at 1
    // therefore shows that the menu let go of it, not that nothing changed.
    state.onDialogModeSelected(lumiaro::DialogMode::kVoiceCall);
    EXPECT_EQ(changed.count(), 1) << "the state before is no longer heard";
    EXPECT_TRUE(menu.callMode());
    other.onDialogModeSelected(lumiaro::DialogMode::kKeypressTalk);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(menu.callMode());
}

TEST_F(EmbeddedMenu, TakingAStateTellsItsModeBuildsAndShowsTheBarOnceAndAsksForALayout)
{
    // At scale 1.5 taking the state asks for one layout, at scale 0 for none.
    const struct {
        double scale;
        int layouts;
    } cases[] = {{1.5, 1}, {0.0, 0}};
    for (const auto& [scale, layouts] : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        lumiaro::ExpandedControlPanelView host;
        // The host is shown first because a child widget reports isVisible() only when its parents
        // are shown too.
        host.show();
        BallEmbeddedMenu taking;
        QSignalSpy mode(&taking, &BallEmbeddedMenu::dialogModeChanged);
        QSignalSpy layout(&taking, &BallEmbeddedMenu::sizeChanged);
        const BallEmbeddedMenu::Deps deps{
            .play = play, .games = games, .callVolume = callVolume, .panel = host};

        // Without a state nothing at all happens: no bar, no mode told, and the next call can
        // still build.
        EXPECT_FALSE(taking.take(nullptr, deps, scale, true));
        EXPECT_EQ(taking.bar(), nullptr);
        EXPECT_EQ(mode.count(), 0);

        ASSERT_TRUE(taking.take(&state, deps, scale, true));
        ASSERT_TRUE(taking.bar());
        EXPECT_EQ(host.menuWidget(), taking.bar());
        EXPECT_TRUE(taking.bar()->isVisible());
        EXPECT_TRUE(taking.bar()->floatMinimized());
        // Unlike setState(), take() tells the mode at once, so listeners need no separate first
        // query.
        EXPECT_EQ(mode.count(), 1);
        EXPECT_EQ(layout.count(), layouts);

        FloatMiniMenuViewModel other;
        other.onDialogModeSelected(lumiaro::DialogMode::kKeypressTalk);
        PopupMiniMenuBar* bar = taking.bar();
        // False means that no bar was built, not that the state was refused: the mode count still
        // rises to 2 and callMode() follows the new state.
        EXPECT_FALSE(taking.take(&other, deps, scale, true)) << "the bar is built once";
        EXPECT_EQ(taking.bar(), bar);
        EXPECT_EQ(mode.count(), 2);
        EXPECT_FALSE(taking.callMode()) << "the new state's mode is told";
        EXPECT_EQ(layout.count(), layouts);
    }
}

TEST_F(EmbeddedMenu, EachOfTheBarsRequestsIsToldAsItsOwn)
{
    using BarSignal = void (PopupMiniMenuBar::*)();
    using MenuSignal = void (BallEmbeddedMenu::*)();
    // Pairs each bar signal with the menu signal it must come out as. Signals are public member
    // functions in Qt, so the loop can emit one through its pointer.
    const struct {
        BarSignal bar;
        MenuSignal told;
    } cases[] = {
        {&PopupMiniMenuBar::toolCardExposed, &BallEmbeddedMenu::toolCardExposed},
        {&PopupMiniMenuBar::combinedSizeChanged, &BallEmbeddedMenu::sizeChanged},
        {&PopupMiniMenuBar::minimizeBtnClicked, &BallEmbeddedMenu::minimizeRequested},
        {&PopupMiniMenuBar::hideFloatWindowBtnClicked, &BallEmbeddedMenu::hideFloatWindowRequested},
        {&PopupMiniMenuBar::openMainWindowBtnClicked, &BallEmbeddedMenu::openMainWindowRequested},
    };
    PopupMiniMenuBar* bar = menu.build(&state, play, games, callVolume, panel, 1.0, false);
    ASSERT_TRUE(bar);
    // Emits one bar signal per round and watches all the menu's signals in the table, so a request
    // wired to two of them, or to the wrong one, fails as well.
    for (const auto& [barSignal, told] : cases) {
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (const auto& each : cases)
            spies.push_back(std::make_unique<QSignalSpy>(&menu, each.told));
        (bar->*barSignal)();
        // Comparing the member pointers picks out the one spy that must have counted 1; the others
        // must still be at 0.
        for (std::size_t i = 0; i < std::size(cases); ++i)
            EXPECT_EQ(spies[i]->count(), cases[i].told == told ? 1 : 0) << i;
    }
}

}
