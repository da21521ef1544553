#include "app/links/GameLink.h"

#include "app/VyrApp.h"
#include "chat/mainpage/GameProcessEvents.h"
#include "chat/mainpage/play/GamePlayAreaView.h"
#include "game/detect/HostGameWatch.h"
#include "mainwindow/MainWindowManager.h"

namespace lumiaro {

GameProcessEvents& linkGames(VyrApp& app)
{
    auto* watch = new game::HostGameWatch(&app);
    auto* events = new GameProcessEvents(&app);
    QObject::connect(&MainWindowManager::instance(), &MainWindowManager::mainWindowCreated, watch,
                     [watch] { watch->start(); });
    QObject::connect(watch, &game::HostGameWatch::gameProcessStarted, events,
                     &GameProcessEvents::onGameStarted);
    QObject::connect(watch, &game::HostGameWatch::gameProcessStopped, events,
                     &GameProcessEvents::onGameStopped);
    QObject::connect(events, &GameProcessEvents::gameProcessStateChanged, &app,
                     &VyrApp::gameProcessStateChanged);
    QObject::connect(events, &GameProcessEvents::processStarted, &app, &VyrApp::processStarted);
    QObject::connect(events, &GameProcessEvents::processStopped, &app, &VyrApp::processStopped);
    // Both play areas, the games card's and the mini menu's, follow the known games' processes.
    GamePlayAreaView::setProcessStateSource(events);
    return *events;
}

}
