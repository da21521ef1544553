#include "app/links/SettingsLink.h"
#include "chat/mainpage/GameProcessEvents.h"
#include "game/BuddyPlayStatus.h"
#include "mainwindow/MainWindowManager.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using lumiaro::GameProcessEvents;
using lumiaro::MainWindowManager;

TEST(PlayPermissionLink, AScreenPermissionRevokedInTheSettingsEndsThePlayOfARunningGame)
{
    QObject app;
    auto* events = new GameProcessEvents(&app);
    lumiaro::linkSettings(app, {.gameEvents = events});
    auto& play = lumiaro::buddy::BuddyPlayStatus::instance();
    play.beginSession(QStringLiteral("12"));
    play.SetPlaying(true);
    QSignalSpy stopped(events, &GameProcessEvents::processStopped);

    emit MainWindowManager::instance().screenPermissionChanged(false);
    ASSERT_EQ(stopped.size(), 1);
    EXPECT_EQ(stopped.front().front().toString(), "12");
    EXPECT_TRUE(play.currentGameId().isEmpty()) << "nothing more is captured or uploaded";

    emit MainWindowManager::instance().screenPermissionChanged(false);
    EXPECT_EQ(stopped.size(), 1) << "without play a revoke has nothing to end";
    play.SetPlaying(false);
}

}
