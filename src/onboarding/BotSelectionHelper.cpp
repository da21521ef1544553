/*
 * Turns a character's id into its chat room, first from the local database and otherwise by a
 * server request. Each outcome ends in the callback: success sets the current agent id first,
 * failure passes an empty room. The id of the asking user is taken before the request is sent and
 * compared when the answer comes, so a late answer changes nothing for somebody else.
 */
#include "onboarding/BotSelectionHelper.h"

#include "account/ChatRoomInfoDatabase.h"
#include "account/UserDatabaseManager.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "net/NyoPbRequest.h"
#include "net/UserSession.h"
#include "proto/e_common.pb.h"
#include "proto/e_connect.pb.h"
#include "proto/e_proxy.pb.h"
#include "ui/toast/ToastWidget.h"

#include <QCoreApplication>

namespace {

constexpr const char* kTag = "BotSelectionHelper";

// Can be null, so callers test it before use.
ChatRoomInfoDatabase* chatRoomDatabase()
{
    return UserDatabaseManager::instance().chatRoomInfoDb();
}

// Common end of the failures the user should hear about; it shows a toast, which
// droppedForAnotherUser does not.
void onFailed(const char* reason, const BotSelectionHelper::Callback& callback)
{
    writeLog(LogWarning, kTag, "onFailed: %s", reason);
    ToastWidget::show(nullptr, QStringLiteral("创建聊天室失败，请稍后再试"));
    callIfSet(callback, false, BotSelectionHelper::ChatRoomInfo{});
}

/// The room belongs to the user who asked: the one signed in now neither inherits it nor hears
/// that it could not be made. True when the answer was dropped for that reason.
bool droppedForAnotherUser(const QString& askingUser, const char* what,
                           const BotSelectionHelper::Callback& callback)
{
    if (UserSession::instance().userId() == askingUser)
        return false;
    writeLog(LogWarning, kTag, "createChat %s for a user who has signed out, dropped", what);
    callIfSet(callback, false, BotSelectionHelper::ChatRoomInfo{});
    return true;
}

void onCreateChatReply(const QString& agentId, const QString& askingUser,
                       const nexo::qz::e_connect_server::Reply& reply,
                       const BotSelectionHelper::Callback& callback)
{
    // Comes before everything else, because the database and the current agent id used below are
    // looked up now, not when the request was sent.
    if (droppedForAnotherUser(askingUser, "reply", callback))
        return;
    if (reply.fun_ret() != 0) {
        writeLog(LogWarning, kTag, "createChat failed: fun_ret=%d, err_msg=%s", reply.fun_ret(),
                 reply.err_msg().c_str());
        onFailed("createChat reply error", callback);
        return;
    }
    // The outer reply carries the status, and its buffer holds the actual response in serialized
    // form. Each check below ends in onFailed, so a half-filled response is never stored.
    nexo::qz::e_proxy::CreateChatRsp response;
    if (!response.ParseFromString(reply.buffer())) {
        onFailed("ParseFromString failed", callback);
        return;
    }
    if (!response.has_room_info()) {
        onFailed("response has no room_info", callback);
        return;
    }
    if (response.room_info().chat_room_id().empty()) {
        // A room without an id can be neither stored nor opened.
        onFailed("response has empty chat_room_id", callback);
        return;
    }
    // Without a database the room is not stored, yet the call still succeeds with the room from
    // the server.
    if (auto* database = chatRoomDatabase())
        database->insertOrUpdateBatch({response.room_info()});
    // Set before the callback, which may rely on the new current agent.
    UserConfig::setCurrentAgentId(agentId);
    callIfSet(callback, true, response.room_info());
}

}

void BotSelectionHelper::getChatRoomInfoWithAgentId(const QString& agentId, Callback callback)
{
    writeLog(LogInfo, kTag, "getChatRoomInfoWithAgentId: agentId=%s", qUtf8Printable(agentId));
    if (auto* database = chatRoomDatabase()) {
        if (const auto room = database->queryByAgentId(agentId)) {
            writeLog(LogInfo, kTag, "数据库命中: chatRoomId=%s, name=%s， bgImg=%s",
                     room->chat_room_id().c_str(), room->name().c_str(), room->bg_img().c_str());
            // A hit needs no request and calls back before this method returns, so callers must be
            // ready for that.
            UserConfig::setCurrentAgentId(agentId);
            callIfSet(callback, true, *room);
            return;
        }
        writeLog(LogInfo, kTag, "数据库未命中 agentId=%s，将创建新聊天", qUtf8Printable(agentId));
    } else {
        writeLog(LogWarning, kTag, "chatRoomInfoDb 为空");
    }

    // Gone once its answer has been handled, or with the application when none comes.
    auto* request = new NyoPbRequest(QCoreApplication::instance());
    // Read now and captured by value; asking again in the reply would give whoever is signed in by
    // then.
    const QString askingUser = UserSession::instance().userId();
    request->createChat(
        agentId.toStdString(),
        [agentId, askingUser, request, callback](const nexo::qz::e_connect_server::Reply& reply) {
            // Deleted later rather than at once, because this code runs inside a callback of the
            // request itself.
            request->deleteLater();
            onCreateChatReply(agentId, askingUser, reply, callback);
        },
        [askingUser, request, callback](int code, const QString& message) {
            request->deleteLater();
            writeLog(LogWarning, kTag, "createChat request failed: [%d] %s", code,
                     qUtf8Printable(message));
            // The failure is logged in either case, but the toast appears only if the same user is
            // still signed in.
            if (droppedForAnotherUser(askingUser, "failure", callback))
                return;
            onFailed("network error", callback);
        });
}
