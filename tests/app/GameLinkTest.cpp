#include "app/links/GameLink.h"
#include "game/BuddyPlayStatus.h"
#include "game/detect/GameListManager.h"
#include "game/detect/HostGameWatch.h"
#include "game/detect/ProcessConfig.h"
#include "game/detect/ProcessMonitor.h"
#include "mainwindow/MainWindowManager.h"
#include "proto/e_common.pb.h"

#include <QObject>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

nexo::qz::common::GameInfo ownGame()
{
    nexo::qz::common::GameInfo game;
    game.set_game_id(nexo::qz::common::GameID(5));
    game.set_game_name("影之刃零");
    game.set_operate_data(
        QStringLiteral(R"({"process_names": ["pbz-%1.exe"]})").arg(::getpid()).toStdString());
    return game;
}

}

// A sign-out tears the host window down; the watch of the games goes with it and the next sign-in's
// first room starts it afresh.
TEST(GameLink, TheWatchOfTheGamesEndsWithTheHostWindowAndStartsAgainWithTheNextRoom)
{
    lumiaro::MainWindowManager windows;
    lumiaro::buddy::BuddyPlayStatus play;
    QObject app;
    const lumiaro::GameLinks links = lumiaro::linkGames(app, windows, play);
    links.list->updateCache({ownGame()});
    const lumiaro::game::ProcessMonitor& monitor = links.watch->monitor();

    emit windows.chatRoomReady();
    EXPECT_TRUE(monitor.isMonitoring());
    emit windows.mainWindowDestroyed();
    EXPECT_FALSE(monitor.isMonitoring());
    emit windows.chatRoomReady();
    EXPECT_TRUE(monitor.isMonitoring());
    lumiaro::game::SetGameList({});
}
