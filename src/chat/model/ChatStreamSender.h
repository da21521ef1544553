#pragma once

#include "proto/e_chat.pb.h"
#include "proto/e_common.pb.h"

#include <QList>
#include <QPointer>
#include <QString>

class NyoWebSocketClient;

namespace lumiaro {

namespace buddy {
class BuddyPlayStatus;
}

/// Puts the user's messages and the cancels of a reply on the main websocket, as frames of the
/// chat stream. GUI thread; it keeps no state of its own besides the socket it writes to.
class ChatStreamSender {
public:
    using MsgElement = nexo::qz::common::MsgElement;

    /// `play` is the play session's record, which outlives the sender.
    ChatStreamSender(NyoWebSocketClient* mainWs, const buddy::BuddyPlayStatus& play);

    /// Whether the chat connection is up now. A send asks once, when it begins, and hands the
    /// answer to each of its steps.
    bool isConnected() const;

    /// True when the frame was handed to a connected socket. `caller` names the log lines. The
    /// connection is asked here.
    bool dispatchSendMessageReq(const QList<MsgElement>& elements, const QString& reqId,
                                bool cancel, const char* caller,
                                const nexo::qz::common::ChatRoomInfo& room,
                                const QString& voiceSessionId) const;
    /// The same within a send that found the connection `connected` when it began; the socket
    /// still refuses a frame once it is closed.
    bool dispatchSendMessageReq(const QList<MsgElement>& elements, const QString& reqId,
                                bool cancel, const char* caller,
                                const nexo::qz::common::ChatRoomInfo& room,
                                const QString& voiceSessionId, bool connected) const;

    /// The one element of a cancel: the command that stops the reply.
    static MsgElement cancelElement();

    /// The request as it goes out, with the signed-in user, the play session of `play` and the
    /// game.
    static nexo::qz::e_chat_server::SendMessageReq
    buildRequest(const QList<MsgElement>& elements, const QString& reqId, bool cancel,
                 const nexo::qz::common::ChatRoomInfo& room, const QString& voiceSessionId,
                 const buddy::BuddyPlayStatus& play);

private:
    QPointer<NyoWebSocketClient> m_mainWs;
    const buddy::BuddyPlayStatus& m_play;
};

} // namespace lumiaro
