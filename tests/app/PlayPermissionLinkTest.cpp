/*
 * Checks that withdrawing the screen permission ends a running play: linkSettings joins the window
 * manager's signal to the play session, which then reports the stopped game by its id and leaves
 * no current game.
 */
#include "app/links/SettingsLink.h"
#include "float/hotkeys/HotkeyManager.h"
#include "game/BuddyPlayStatus.h"
#include "game/PlaySession.h"
#include "game/detect/GameListManager.h"
#include "mainwindow/MainWindowManager.h"
#include "settings/host/SettingsHost.h"
#include "support/audio/AudioOutputStandIn.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using lumiaro::MainWindowManager;
using lumiaro::PlaySession;

TEST(PlayPermissionLink, AScreenPermissionRevokedInTheSettingsEndsThePlayOfARunningGame)
{
    MainWindowManager windows;
    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::game::GameListManager games;
    lumiaro::HotkeyManager keys;
    test::AudioOutputStandIn audioOutput;
    QObject app;
    lumiaro::settings::SettingsHost settings;
    // The parent, app, is declared after play, games and audioOutput, so it deletes the session
    // before they are destroyed.
    auto* events = new PlaySession(play, games, audioOutput, &app);
    lumiaro::linkSettings(app, windows, keys, settings, {.session = events});
    play.beginSession(QStringLiteral("12"));
    play.SetPlaying(true);
    QSignalSpy stopped(events, &PlaySession::processStopped);

    emit windows.screenPermissionChanged(false);
    // No event loop runs between the emit and this check, so the play has to end within the signal
    // itself.
    ASSERT_EQ(stopped.size(), 1);
    EXPECT_EQ(stopped.front().front().toString(), "12");
    EXPECT_TRUE(play.currentGameId().isEmpty()) << "nothing more is captured or uploaded";

    emit windows.screenPermissionChanged(false);
    EXPECT_EQ(stopped.size(), 1) << "without play a revoke has nothing to end";
    play.SetPlaying(false);
}

}
