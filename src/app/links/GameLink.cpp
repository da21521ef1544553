#include "app/links/GameLink.h"

#include "audio/devices/ProcessAudioOutput.h"
#include "game/BuddyPlayStatus.h"
#include "game/PlaySession.h"
#include "game/detect/GameListManager.h"
#include "game/detect/HostGameWatch.h"
#include "game/session/RunningGame.h"
#include "mainwindow/MainWindowManager.h"

namespace lumiaro {

GameLinks linkGames(QObject& app, MainWindowManager& windows, buddy::BuddyPlayStatus& play)
{
    // The program's one list; it stays until the process ends, after every screen that reads it.
    static game::GameListManager games;
    // The sound output a start waits for, as the process's device watcher finds it once asked.
    static ProcessAudioOutput audio;
    auto* watch = new game::HostGameWatch(games, &app);
    auto* session = new PlaySession(play, games, audio, &app);
    play.setGameLookup({[] { return buddy::findRunningGameId(games); },
                        [] { return buddy::firstListedGameId(games); }});
    // The rooms and their pages read the session's record that the owner was made over.
    windows.setPlayStatus(session->status());
    windows.setGames(games);
    // The watch reads the game list and starts its hooks and its thread once the first room is
    // ready, the heavy work of the start-up done by then.
    QObject::connect(&windows, &MainWindowManager::chatRoomReady, watch,
                     &game::HostGameWatch::start);
    // The watch serves the host window: a sign-out ends it, and the next sign-in's first room
    // watches afresh, telling the games that ran on in between as games seen starting.
    QObject::connect(&windows, &MainWindowManager::mainWindowDestroyed, watch,
                     &game::HostGameWatch::stop);
    QObject::connect(watch, &game::HostGameWatch::gameProcessStarted, session,
                     &PlaySession::onGameStarted);
    QObject::connect(watch, &game::HostGameWatch::gameProcessStopped, session,
                     &PlaySession::onGameStopped);
    return {session, watch, &games};
}

}
