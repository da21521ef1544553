#include "chat/model/ChatStreamSender.h"

#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "game/BuddyPlayStatus.h"
#include "game/FullscreenWindowDetector.h"
#include "net/Envelope.h"
#include "net/NyoWebSocketClient.h"
#include "net/UserSession.h"

#include <QDateTime>

namespace lumiaro {

namespace {

namespace common = nexo::qz::common;
using nexo::qz::e_chat_server::SendMessageReq;

constexpr const char* kTag = "ChatRoomViewModel";
constexpr int kScreenRecordGranted = 1;

/// While a game is played the server is told how it can see it.
void fillSceneAndGameContext(SendMessageReq& request, const buddy::BuddyPlayStatus& play)
{
    request.set_scene(play.playing() ? common::CHAT_SCENE_KELVO : common::CHAT_SCENE_CHAT);
    const QString gameId = play.currentGameId();
    if (gameId.isEmpty())
        return;
    auto& ext = *request.mutable_ext_info();
    ext["SCREEN_PERMISSION"] =
        UserConfig::getScreenRecordStatus() == kScreenRecordGranted ? "1" : "0";
    ext["WINDOW_MINIMIZED"] = FullscreenWindowDetector::gameWindowMinimized() ? "1" : "0";
    ext["FULL_SCREEN"] = FullscreenWindowDetector::lastRawFullscreen() ? "1" : "0";
    ext["GAME_ID"] = gameId.toStdString();
}

void fillSessionIds(SendMessageReq& request, const QString& voiceSessionId,
                    const buddy::BuddyPlayStatus& play)
{
    if (!voiceSessionId.isEmpty())
        request.set_voice_session_id(voiceSessionId.toStdString());
    const QString playSession = play.gameSessionId();
    if (!playSession.isEmpty())
        request.set_kelvo_session_id(playSession.toStdString());
}

} // namespace

ChatStreamSender::ChatStreamSender(NyoWebSocketClient* mainWs, const buddy::BuddyPlayStatus& play)
    : m_mainWs(mainWs)
    , m_play(play)
{
}

bool ChatStreamSender::isConnected() const
{
    return m_mainWs && m_mainWs->isConnected();
}

ChatStreamSender::MsgElement ChatStreamSender::cancelElement()
{
    MsgElement element;
    element.set_msg_type(common::MSG_TYPE_COMMAND);
    common::CommandMsgContent& command = *element.mutable_cmd();
    command.set_cmd_type(common::COMMAND_MSG_TYPE_TERMINATE);
    command.mutable_terminate()->set_cmd_content("interrupt");
    return element;
}

SendMessageReq ChatStreamSender::buildRequest(const QList<MsgElement>& elements,
                                              const QString& reqId, bool cancel,
                                              const common::ChatRoomInfo& room,
                                              const QString& voiceSessionId,
                                              const buddy::BuddyPlayStatus& play)
{
    SendMessageReq request;
    *request.mutable_user_info() = UserSession::instance().userInfo();
    common::MsgInfo& info = *request.mutable_msg_info();
    info.set_chat_room_id(room.chat_room_id());
    info.set_sender_id(request.user_info().user_id());
    for (const MsgElement& element : elements)
        *info.mutable_msg_detail()->add_msg_elements() = element;
    info.set_msg_time(QDateTime::currentMSecsSinceEpoch());
    info.set_chat_mode(common::CHAT_MODE_TXT);
    if (cancel)
        info.set_is_cancel(true);

    request.set_is_gen_voice(true);
    request.set_agent_id(room.agent_id());
    if (cancel)
        request.set_send_event(common::SEND_EVENT_CANCEL);
    request.set_chat_mode(common::CHAT_MODE_TXT);
    request.set_req_id(reqId.toStdString());
    fillSceneAndGameContext(request, play);
    fillSessionIds(request, voiceSessionId, play);
    return request;
}

bool ChatStreamSender::dispatchSendMessageReq(const QList<MsgElement>& elements,
                                              const QString& reqId, bool cancel, const char* caller,
                                              const common::ChatRoomInfo& room,
                                              const QString& voiceSessionId) const
{
    return dispatchSendMessageReq(elements, reqId, cancel, caller, room, voiceSessionId,
                                  isConnected());
}

bool ChatStreamSender::dispatchSendMessageReq(const QList<MsgElement>& elements,
                                              const QString& reqId, bool cancel, const char* caller,
                                              const common::ChatRoomInfo& room,
                                              const QString& voiceSessionId, bool connected) const
{
    const char* name = caller && *caller ? caller : "dispatchSendMessageReq";
    if (!connected || !m_mainWs) {
        writeLog(LogWarning, kTag, "%s: WebSocket 未连接，发送失败", name);
        return false;
    }
    if (room.chat_room_id().empty()) {
        writeLog(LogWarning, kTag, "%s: chatRoomId 为空，取消发送", name);
        return false;
    }
    const QByteArray frame = serializeChatStreamRequest(
        buildRequest(elements, reqId, cancel, room, voiceSessionId, m_play));
    if (frame.isEmpty()) {
        writeLog(LogWarning, kTag, "%s: 请求序列化失败", name);
        return false;
    }
    if (!m_mainWs->sendBinaryMessage(frame)) {
        writeLog(LogWarning, kTag, "%s: WebSocket 未连接或发送失败", name);
        return false;
    }
    return true;
}

} // namespace lumiaro
