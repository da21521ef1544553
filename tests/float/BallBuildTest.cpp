/*
 * Checks how FloatBallBuild puts a ball and its mini menu together, with no coordinator involved.
 * Each case makes a Build, takes a ball from it and, in the last two, a menu laid over that ball.
 * The ball belongs to the test through a unique_ptr, while the menu is a child of the fixture's
 * owner, so the two have separate lifetimes that the cases end by hand. The last case passes a
 * filled backlog through handOver to see where its contents land.
 */
#include "OwnPlay.h"
#include "audio/playback/AudioCueService.h"
#include "float/FloatAnalyticsReporter.h"
#include "float/FloatBallBacklog.h"
#include "float/FloatBallBuild.h"
#include "float/FloatMiniMenuCoordinator.h"
#include "float/FloatPageCall.h"
#include "float/FloatWindowCoordinator.h"
#include "float/ball/BotStateNotifier.h"
#include "float/ball/VyrPopupBall.h"
#include "float/hotkeys/HotkeyManager.h"
#include "float/menu/FloatMiniMenuViewModel.h"
#include "float/menu/PopupMiniMenuBar.h"
#include "game/BuddyPlayStatus.h"
#include "game/PlaySession.h"
#include "game/detect/GameListManager.h"

#include <gtest/gtest.h>

#include <memory>

using lumiaro::FloatBallBuild;

namespace {

/// What a build follows and answers to, over a play session of its own.
struct Build : OwnPlay {
    QObject owner;
    lumiaro::BotStateNotifier bot{agents};
    lumiaro::FloatAnalyticsReporter analytics{play, agents};
    lumiaro::FloatAudioCueService cues;
    lumiaro::FloatPageCall pageCall{cues, {}};
    FloatBallBuild* build =
        new FloatBallBuild({session, keys, callVolume, bot, analytics, cues, pageCall}, &owner);
};

}

TEST(FloatBallBuild, ANewBallIsHiddenFollowsTheBindingsAndMaterialsAndPlaysTheCuesWhileItLives)
{
    Build f;
    // Empty until a ball exists: making the ball is what installs the player.
    EXPECT_FALSE(f.cues.cuePlayer);
    auto ball = std::unique_ptr<VyrPopupBall>(f.build->makeBall());
    ASSERT_TRUE(ball);
    EXPECT_FALSE(ball->isVisible());
    EXPECT_NE(ball->findChild<lumiaro::QtAudioCueService*>(), nullptr);
    ASSERT_TRUE(f.cues.cuePlayer);
    f.cues.cuePlayer(QStringLiteral("voice_open"));

    // Each connection is there once: a second disconnect finds none.
    for (int round : {0, 1}) {
        const bool expected = round == 0;
        // QObject::disconnect answers whether it found a connection to remove, so true in round 0
        // shows that makeBall wired the ball to the signal.
        EXPECT_EQ(QObject::disconnect(&f.keys, &lumiaro::HotkeyManager::bindingChanged, ball.get(),
                                      &VyrPopupBall::onBindingChanged),
                  expected);
        EXPECT_EQ(QObject::disconnect(&f.bot, &lumiaro::BotStateNotifier::floatPageMaterialsChanged,
                                      ball.get(), &VyrPopupBall::onFloatPageMaterialsChanged),
                  expected);
    }

    // Gone with its ball, the cues are silent rather than played on nothing.
    ball.reset();
    // The callable outlives the ball, so it has to notice by itself that there is nothing left to
    // play on.
    f.cues.cuePlayer(QStringLiteral("voice_close"));
}

TEST(FloatBallBuild, TheMiniMenuLiesOverTheBallAndBelongsToTheBuildsOwner)
{
    Build f;
    auto ball = std::unique_ptr<VyrPopupBall>(f.build->makeBall());
    FloatMiniMenuCoordinator* menu = f.build->makeMiniMenu(ball.get());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->parent(), &f.owner);
    EXPECT_NE(menu->viewModel(), nullptr);
    // Deleted by hand so that the menu goes before the ball it lies over, which is destroyed at
    // the closing brace.
    delete menu;
}

TEST(FloatBallBuild, WhatCameBeforeTheBallIsHandedOverOnceAndThePetToWarmUpIsTheCallers)
{
    Build f;
    auto ball = std::unique_ptr<VyrPopupBall>(f.build->makeBall());
    FloatMiniMenuCoordinator* menu = f.build->makeMiniMenu(ball.get());
    lumiaro::FloatBallBacklog backlog;
    backlog.setMaterials(QStringLiteral("{}"));
    backlog.setLaunching(true);
    backlog.setPrewarmAgent(QStringLiteral("agent-4"));

    // The agent id comes back as the result, the true becomes the menu's muted microphone, and the
    // stored launch turns up as the pending play button.
    EXPECT_EQ(FloatBallBuild::handOver(*ball, *menu, backlog, true), QStringLiteral("agent-4"));
    EXPECT_TRUE(menu->viewModel()->micMuted());
    const PopupMiniMenuBar* bar = ball->embeddedMiniMenu();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->playButtonPending());

    // Taken once: a second hand-over has nothing left to give.
    EXPECT_EQ(FloatBallBuild::handOver(*ball, *menu, backlog, false), std::nullopt);
    EXPECT_EQ(backlog.takeMaterials(), std::nullopt);
    EXPECT_FALSE(backlog.takeLaunching());
    delete menu;
}
