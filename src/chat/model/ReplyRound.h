#pragma once

#include "chat/model/ChatMessage.h"
#include "proto/e_chat.pb.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

#include <functional>
#include <optional>

namespace lumiaro {

class ChatStreamSender;
class MessageListModel;
class StreamElementConverter;

/// The exchanges with the character, one round at a time: what the user sends, the reply that
/// streams back, a cancel of that reply with the messages parked behind it, and the moderation
/// results. Messages parked behind a cancel go out when the round ends, whichever way it ends.
/// GUI thread.
class ReplyRound : public QObject {
    Q_OBJECT

public:
    using SendMessageRsp = nexo::qz::e_chat_server::SendMessageRsp;

    /// What the round needs of the room it belongs to.
    struct Room {
        std::function<const nexo::qz::common::ChatRoomInfo&()> info;
        /// Non-empty while a voice call runs.
        std::function<QString()> voiceSessionId;
        /// Appends a time divider before a new row at this time, when one is due.
        std::function<void(qint64 timeMs)> insertTimeDivider;
        /// Plays a response's streamed speech, once the response has passed its checks; may be
        /// empty.
        std::function<void(const SendMessageRsp& rsp)> playStreamedSpeech;
    };

    ReplyRound(MessageListModel* model, const ChatStreamSender* sender,
               StreamElementConverter* converter, Room room, QObject* parent = nullptr);

    /// Forgets the rounds of the previous room.
    void reset();
    void startNewRound();

    /// Asks the connection once and goes on as the overload below.
    void sendMessage(const QList<ChatMessage>& messages);
    /// Sends within a send that found the connection `connected` when it began: every step of
    /// it goes by that answer. Without a connection the list says so and nothing is sent.
    void sendMessage(const QList<ChatMessage>& messages, bool connected);
    /// Cancels the reply of the current round without sending anything new.
    void pauseCurrentReply();
    void handleSendMessageRsp(const SendMessageRsp& rsp, int pushType);
    /// The socket dropped: the reply and any cancel are gone with it.
    void onDisconnected();

    const QString& reqId() const { return m_reqId; }
    int chatRound() const { return m_chatRound; }
    bool generating() const { return m_generating; }
    bool cancelPending() const { return m_cancelPending; }
    bool audioOnlyRound() const { return m_audioOnlyRound; }
    bool auditFailedState() const { return m_auditFailed; }
    const std::optional<QList<ChatMessage>>& pendingMessages() const { return m_pendingMessages; }
    const QHash<QString, QList<ChatMessage>>& sentMessagesByReqId() const
    {
        return m_sentMessagesByReqId;
    }

signals:
    void roundStarted(int chatRound, const QString& reqId);
    void sendFailed(const QString& text);
    void auditFailed();
    /// True when moderation failed in this round, false once a round ends after that.
    void auditStateChanged(bool failed);
    void replyRoundFinished();
    void msgEventStartSpeaking();
    /// A text element of a finished reply carries a voice address to play.
    void ttsUrlReady(const QString& ttsUrl);

private:
    void interruptCurrentReply(const QList<ChatMessage>& messages, bool connected);
    void sendNow(const QList<ChatMessage>& messages, bool connected);
    void failSend(const char* reason);
    /// Reports the messages held back behind a cancel as failed, naming `cause` in the log.
    void failPendingMessages(const char* cause);
    void stopStreamingRows();

    void handleReplyFinish(const SendMessageRsp& rsp, const QString& reqId, bool roundHasSent);
    void handleCancel(const QString& reqId, bool roundHasSent);
    /// The end of a round by FINISH or CANCEL; sends what was parked behind a cancel.
    void endRound(const QString& reqId, bool roundHasSent);
    /// True when the response's own elements were taken out of the list.
    bool handleAuditFailure(int code, const QString& reqId, const SendMessageRsp& rsp);
    void handleAuditPass(const QString& reqId, const nexo::qz::common::MsgInfo& info);
    void showElements(const SendMessageRsp& rsp, int pushType);
    /// The user's image row of a round, or -1.
    int findUserImageRow(const QString& reqId) const;
    void removeSentMessages(const QString& reqId);
    void clearAuditFailure();

    MessageListModel* m_model;
    const ChatStreamSender* m_sender;
    StreamElementConverter* m_converter;
    Room m_room;

    QString m_reqId;

    qint64 m_lastReqMs = 0;
    int m_chatRound = 0;
    bool m_generating = false;
    bool m_cancelPending = false;
    bool m_audioOnlyRound = false;
    bool m_auditFailed = false;
    std::optional<QList<ChatMessage>> m_pendingMessages;
    QHash<QString, QList<ChatMessage>> m_sentMessagesByReqId;
    /// Replies that moderation took out; later frames of the same elements stay out.
    QSet<qint64> m_censoredElements;
    /// The round that the last FINISH or CANCEL ended.
    QString m_lastEndedReqId;
};

} // namespace lumiaro
