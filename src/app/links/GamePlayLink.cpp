#include "app/links/GamePlayLink.h"

#include "audio/capture/MicrophoneDump.h"
#include "chat/input/ChatInputFloatingLayer.h"
#include "chat/input/ChatInputWidget.h"
#include "chat/mainpage/ChatMainPage.h"
#include "chat/mainpage/games/GameLaunchFlow.h"
#include "chat/mainpage/games/MainGamesCard.h"
#include "chat/mainpage/games/PageGames.h"
#include "chat/mainpage/play/GamePlayAreaView.h"
#include "chat/mainpage/play/GameSkillsPopup.h"
#include "chat/mainpage/play/PlayFlow.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "float/FloatMiniMenuCoordinator.h"
#include "float/FloatWindowCoordinator.h"
#include "float/menu/MiniMenuMicSource.h"
#include "float/menu/PopupMiniMenuBar.h"
#include "game/BuddyPlayFileSaveHelper.h"
#include "game/BuddyPlayStatus.h"
#include "game/PlaySession.h"
#include "game/PlayTimer.h"
#include "game/detect/InstalledGames.h"
#include "game/pbz/PbzGameDataSession.h"
#include "game/pbz/PbzModInstaller.h"
#include "mainwindow/MainWindowManager.h"

#include <QCoreApplication>
#include <QPointer>

namespace lumiaro {
namespace {

/// The games card's play area reads the float window's microphone state, when there is one; its
/// own microphone button stays off, and what it would toggle goes to the float window.
void bindMicState(GamePlayAreaView* area, const GamePlayScreens& screens)
{
    FloatWindowCoordinator* floating = screens.floatWindow;
    if (!floating)
        return;
    // The mini menu comes with the ball, after the first page when nothing needs it before.
    floating->whenBallBuilt(area, [floating, area](VyrPopupBall*) {
        if (FloatMiniMenuCoordinator* menu = floating->miniMenu())
            area->setMenuViewModel(new MiniMenuMicSource(menu->viewModel(), area));
    });
    area->setMicButtonEnabled(false);
    QObject::connect(area, &GamePlayAreaView::micMuteButtonToggled, area, [&screens](bool muted) {
        if (FloatWindowCoordinator* now = screens.floatWindow)
            now->SetMicMuted(muted);
    });
}

/// The games card's start-or-stop button is the play toggle of the ball's, counted as its click.
void bindPlayToggle(MainGamesCard* card, const GamePlayScreens& screens)
{
    QObject::connect(card, &MainGamesCard::playToggleRequested, card, [&screens] {
        if (PlaySession* session = screens.session)
            session->togglePlay(PlayOrigin::Ball);
    });
}

/// The page's launches tell the play session what they started, and ask it before a skills
/// popup; the popup and its flag are the page's.
void hookLaunchFlow(ChatMainPage* chat, PlaySession* session)
{
    if (!chat->games())
        return;
    QPointer<PlaySession> owner = session;
    QPointer<PlayFlow> page = chat->playFlow();
    QPointer<ChatMainPage> room = chat;
    chat->games()->launchFlow()->setHooks({
        .launchRequested = [owner] { return owner && owner->launchRequested(); },
        .waitingForAudio = [owner] { return owner && owner->waitingForAudio(); },
        .playing = [owner] { return owner && owner->status().playing(); },
        .showSkillsPopup = [room](const QString& id) -> QWidget* {
            return room ? GameSkillsLauncher::Show(room->window(), id, true) : nullptr;
        },
        .skillsPopupOpen = [room] { return room && GameSkillsPopup::isOpenIn(room->window()); },
        .requestAutoPlay =
            [owner](const QString& id, bool fromPage) {
                if (owner)
                    owner->requestAutoPlay(id, fromPage);
            },
        .noteLaunchIntent =
            [owner](const QString& id) {
                if (owner)
                    owner->noteLaunchIntent(id);
            },
        .setSkillsGuideDone =
            [page](bool done) {
                if (page)
                    page->setSkillsGuideDone(done);
            },
    });
}

/// What the play session asks of the page as a game starts and stops: its skills popup, and
/// its call. The automatic start and its wait are the session's own.
void hookGameEvents(ChatMainPage* chat, PlaySession* events)
{
    if (!events)
        return;
    QPointer<PlayFlow> page = chat->playFlow();
    QPointer<ChatMainPage> room = chat;
    events->setHooks({
        .maybeShowSkillsGuideOnGameStart =
            [page](const QString& id) { return page && page->maybeShowSkillsGuideOnGameStart(id); },
        .clearSkillsGuideDone =
            [page] {
                if (page)
                    page->clearSkillsGuideDone();
            },
        .canHoldStart = [page] { return bool(page); },
        .isCallActive = [room] { return room && room->isCallActive(); },
        .stopVoiceCall =
            [room] {
                if (room)
                    room->stopVoiceCall();
            },
    });
}

/// The page's play flow and play area work over the application's play session; a page is the
/// current one while the navigator `windows` shows it.
void givePageTheSession(ChatMainPage* chat, PlaySession* session, MainWindowManager& windows)
{
    chat->playFlow()->setEnvironment({
        .isCurrentPage =
            [&windows](const QWidget* page) { return page && page == windows.chatPage(); },
        .isGameRunning = &PlaySession::isGameRunning,
        .session = session,
    });
    if (GamePlayAreaView* area = chat->playArea())
        area->setProcessStateSource(session);
    if (ChatInputWidget* input = chat->chatInput())
        input->floatingLayer()->setPlaySession(session);
}

}

QObject* linkGamePlay(PbzGameDataReceiver& receiver, QObject* parent, MainWindowManager& windows,
                      const GamePlayScreens& screens, buddy::BuddyPlayStatus& status)
{
    // The game-data mod goes into the folder where the installed-game discovery finds the game;
    // set before the session's first look at the play status, which may already need it.
    setPbzGameLocator([]() -> std::optional<PbzGameLocation> {
        const auto record = game::installed::detectInstalledGame(kPbzGameId);
        if (!record || !record->installed)
            return std::nullopt;
        return PbzGameLocation{record->installDir, record->gameExePath};
    });

    auto* session = new PbzGameDataSession(&receiver);
    session->setParent(parent);
    QObject::connect(&status, &buddy::BuddyPlayStatus::playingChanged, session, [session, &status] {
        session->onPlayStatusChanged(status.playing(), status.currentGameId());
    });
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, session,
                     &PbzGameDataSession::stop);
    session->onPlayStatusChanged(status.playing(), status.currentGameId());
    // The play clock runs with the session.
    QObject::connect(
        &status, &buddy::BuddyPlayStatus::playingChanged, session, [&status](bool playing) {
            if (!playing) {
                status.clock().stop();
                return;
            }
            const auto now = status.session();
            status.clock().start({now.id, now.gameId, UserConfig::getCurrentAgentId()});
        });

    // The call microphone is dumped into the play session's folder beside the character's speech.
    namespace files = buddy::BuddyPlayFileSaveHelper;
    MicrophoneDump::install({
        .start =
            [](bool on, const QString& label, const QString& prefix) {
                files::startPcmFile(files::microphoneDump(), on, label, prefix);
            },
        .append = [](const QByteArray& chunk) { files::writePcm(files::microphoneDump(), chunk); },
        .finish =
            [](int rate, int channels, int bits) {
                files::finishPcmFile(files::microphoneDump(), rate, qint16(channels), qint16(bits));
            },
    });

    QObject::connect(&windows, &MainWindowManager::mainWindowCreated, session,
                     [&screens, &windows](QWidget* page) {
                         auto* chat = qobject_cast<ChatMainPage*>(page);
                         if (!chat || !chat->playFlow())
                             return;
                         givePageTheSession(chat, screens.session, windows);
                         hookGameEvents(chat, screens.session);
                         hookLaunchFlow(chat, screens.session);
                         if (chat->games())
                             bindPlayToggle(chat->games()->card(), screens);
                         if (GamePlayAreaView* area = chat->playArea())
                             bindMicState(area, screens);
                     });
    return session;
}

}
