#include "app/links/PlayReportLink.h"

#include "commerce/CommerceService.h"
#include "core/log/Log.h"
#include "game/BuddyPlayStatus.h"
#include "net/TimingReport.h"
#include "proto/commerce_common.pb.h"
#include "proto/push_common.pb.h"

#include <QDateTime>
#include <QObject>

#include <memory>

namespace lumiaro {
namespace {

constexpr const char* kTag = "FloatReport";

namespace common = nexo::qz::common;

common::ReportEvent event(const char* content)
{
    common::ReportEvent made;
    made.set_content(content);
    made.set_event_type(common::REPORT_EVENT_ACTION);
    made.set_timestamp(QDateTime::currentMSecsSinceEpoch());
    return made;
}

void reportGameStart(const PlayReportRoom& room)
{
    if (room.agentId.isEmpty()) {
        writeLog(LogWarning, kTag, "skip GAME_START report: mainWindow unavailable");
        return;
    }
    TimingReport::report(room.agentId, room.roomId, common::REPORT_SCENE_GAME_START,
                         {event("GAME_START")});
    writeLog(LogInfo, kTag, "GAME_START report sent: agent_id=%s, chat_room_id=%s",
             qUtf8Printable(room.agentId), qUtf8Printable(room.roomId));
}

void reportKelvo(common::CommerceActionReportType action, const char* name,
                 const PlayReportRoom& room, const QString& session)
{
    if (room.agentId.isEmpty()) {
        writeLog(LogWarning, kTag, "skip %s: ChatMainPage 不可用", name);
        return;
    }
    CommerceService::instance()->reportAction(action, session, room.agentId, {}, nullptr);
}

}

void linkPlayReports(QObject* owner, std::function<PlayReportRoom()> room)
{
    auto& status = buddy::BuddyPlayStatus::instance();
    // Whether this play session's game start was reported.
    auto gameStartSent = std::make_shared<bool>(false);
    QObject::connect(&status, &buddy::BuddyPlayStatus::playingChanged, owner,
                     [room, gameStartSent](bool playing) {
                         const auto& now = buddy::BuddyPlayStatus::instance();
                         const PlayReportRoom shown = room();
                         if (playing) {
                             if (!std::exchange(*gameStartSent, true))
                                 reportGameStart(shown);
                             reportKelvo(common::CART_KELVO_START, "CART_KELVO_START", shown,
                                         now.gameSessionId());
                             return;
                         }
                         *gameStartSent = false;
                         const QString session = now.gameSessionId().isEmpty()
                                                     ? now.lastGameSessionId()
                                                     : now.gameSessionId();
                         reportKelvo(common::CART_KELVO_END, "CART_KELVO_END", shown, session);
                     });
}

void reportGameEnd(const PlayReportRoom& room, const QString& gameId)
{
    if (room.agentId.isEmpty()) {
        writeLog(LogWarning, kTag, "skip GAME_END report: mainWindow unavailable");
        return;
    }
    TimingReport::report(room.agentId, room.roomId, common::REPORT_SCENE_GAME_END,
                         {event("GAME_END")}, gameId);
    writeLog(LogInfo, kTag, "GAME_END report sent: agent_id=%s, chat_room_id=%s, game_id=%s",
             qUtf8Printable(room.agentId), qUtf8Printable(room.roomId), qUtf8Printable(gameId));
}

}
