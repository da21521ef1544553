/*
 * Connects the game vision to what it reads from the rest of the program. The consent permission
 * gets its cards and page sessions first; the vision is then built on it, given a way to ask for
 * the current room, and fed game data by signal. The play record receives the vision last, when
 * those sources are in place.
 */
#include "app/links/GameVisionLink.h"

#include "app/links/NotifierConsentCards.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "game/BuddyPlayStatus.h"
#include "game/detect/ProcessConfig.h"
#include "game/pbz/PbzGameDataReceiver.h"
#include "mainwindow/MainWindowManager.h"
#include "proto/e_common.pb.h"
#include "vision/GameVision.h"
#include "vision/capture/GameWindowRules.h"
#include "vision/consent/ScreenRecordPermissionManager.h"

#include <QPointer>

#include <memory>

namespace lumiaro {

namespace {

/// The game list as the vision reads it.
QList<vision::GameWindowRule> gameWindowRules()
{
    // The fields are filled by position, so this order has to match the member order of
    // GameWindowRule.
    QList<vision::GameWindowRule> rules;
    for (const game::ProcessGameInfo& game : game::GetGameInfoList())
        rules.append({game.name, game.gameId, game.processNames, game.windowTitles,
                      game.windowClasses, game.video.targetWidth, game.video.targetHeight,
                      game.video.targetFps});
    return rules;
}

}

void linkGameVision(QObject* owner, MainWindowManager& windows, PbzGameDataReceiver* gameData,
                    buddy::BuddyPlayStatus& play, vision::ScreenRecordPermissionManager& permission,
                    wgc::WindowCapturer& capturer, DesktopNotifier& notifier)
{
    vision::setGameRulesSource(gameWindowRules);
    permission.setCards(std::make_unique<NotifierConsentCards>(notifier));
    // The callback can be asked once the navigator is gone; the guarded pointer then yields an
    // empty session id.
    permission.setPageSessionSource([windows = QPointer(&windows)](int pageId) {
        return windows ? windows->pageSessionId(pageId) : std::string();
    });
    auto* vision = new vision::GameVision(play, permission, capturer, owner);
    // The room is looked up on each call, since it can change while the vision lives; with no room
    // the upload carries a default UploadRoom.
    vision->setRoomSource([&windows] {
        const ChatRoomViewModel* room = windows.chatRoom();
        if (!room)
            return vision::UploadRoom{};
        return vision::UploadRoom{QString::fromStdString(room->roomInfo().chat_room_id()),
                                  QString::fromStdString(room->roomInfo().agent_id())};
    });
    if (gameData)
        QObject::connect(gameData, &PbzGameDataReceiver::pbzJsonReceived, vision,
                         &vision::GameVision::takeGameData);
    play.setVision(vision);
}

}
