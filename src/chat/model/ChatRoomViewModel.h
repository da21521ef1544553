#pragma once

#include "chat/model/ChatMessage.h"
#include "commerce/EnergyLimitPopupData.h"
#include "net/WireFwd.h"
#include "proto/e_chat.pb.h"
#include "proto/e_common.pb.h"

#include <QAbstractSocket>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class NyoPbRequest;
class NyoWebSocketClient;

namespace lumiaro {

class ChatStreamSender;
class MessageListModel;
class ReplyRound;
class RoomVoice;
class StreamElementConverter;

/// The chat room with one character: it opens the room, sends what the user says, and merges the
/// streamed replies into the room's message list. It coordinates; each duty lives in a
/// collaborator of its own (the reply round, the stream sender, the element converter). The main
/// websocket is shared by the program and only listened to. GUI thread.
class ChatRoomViewModel : public QObject {
    Q_OBJECT

public:
    enum AuditState { Normal = 0, Failed = 1 };
    Q_ENUM(AuditState)

    using ChatRoomInfo = nexo::qz::common::ChatRoomInfo;
    using SendMessageRsp = nexo::qz::e_chat_server::SendMessageRsp;

    /// Listens to the program's main websocket.
    explicit ChatRoomViewModel(QObject* parent = nullptr);
    /// Listens to `mainWs` instead; null works without a connection.
    ChatRoomViewModel(NyoWebSocketClient* mainWs, QObject* parent);
    ~ChatRoomViewModel() override;

    /// Opens the room: creates it on the server first when it has no id yet.
    void startChat(const ChatRoomInfo& info);
    /// Adopts a room that has an id, and brings it to life.
    void applyRoomInfoAndConnect(const ChatRoomInfo& info);

    /// Sends what the user said. A reply still being generated is cancelled first and the
    /// messages go out once the server confirms it. Failures show in the list or as `sendFailed`.
    void sendMessage(const QList<ChatMessage>& messages);
    /// Cancels the current reply without sending anything new.
    void pauseCurrentReply();
    /// Ends the voice call and asks the page to leave it.
    void interruptVoiceCall();

    /// One binary frame of the main websocket.
    void handleIncomingMessage(const QByteArray& frame);
    /// One response of the chat stream, with the push type it came in (1 chat, 3 interactive).
    void handleSendMessageRsp(const SendMessageRsp& rsp, int pushType);

    /// Removes every local notice from the list.
    void removeSystemMessages();

    MessageListModel* messageModel() const { return m_messageModel; }
    const ChatRoomInfo& roomInfo() const { return m_roomInfo; }
    NyoPbRequest* pbRequest() const { return m_pbRequest; }
    const QString& reqId() const;
    int chatRound() const;
    bool generating() const;
    bool audioOnlyRound() const;
    const QHash<QString, QList<ChatMessage>>& sentMessagesByReqId() const;
    /// Non-empty exactly while a voice call runs.
    const QString& voiceSessionId() const;
    /// The voice call, push-to-talk, streamed speech and replay.
    RoomVoice* voice() const { return m_voice; }
    double botVoiceLevel() const { return m_botVoiceLevel; }
    bool isFromCurrentUser(const nexo::qz::common::MsgInfo& info) const;

signals:
    void chatRoomReady(const nexo::qz::common::ChatRoomInfo& roomInfo);
    void addFriendGuideShouldShow(const QString& agentId);
    void energyLimitPopupRequested(const EnergyLimitPopupData& data);
    void energyBalanceRefreshRequested();
    void voiceCallInterruptRequested();
    void feedbackUpdated(qlonglong elementMsgId, int newRating);
    void feedbackRolledBack(qlonglong elementMsgId, int oldRating);
    void auditFailed();
    void auditStateChanged(lumiaro::ChatRoomViewModel::AuditState state);
    void sendFailed(const QString& text);
    void lowVolumeHintRequested(const QString& text);
    void pendingImagesChanged();
    void floatTextUpdated(const nexo::qz::common::TextMsgContent& textContent, bool from_bot);
    void audioStreamTextReady(const QString& text);
    void voiceReplyStarted(bool isStreaming);
    void voiceReplyFinished();
    void voiceBubbleAnimationStarted(qlonglong elementMsgId);
    void voiceBubbleAnimationStopped(qlonglong elementMsgId);
    void voiceDownloadStarted(qlonglong elementMsgId);
    void voiceDownloadFinished(qlonglong elementMsgId);
    void voiceDownloadFailed(qlonglong elementMsgId);
    void voicePlaybackFailed(const QString& message);
    void replyRoundFinished();
    void msgEventStartSpeaking();
    void userVoiceAmplitudeChanged(double amplitude);
    void botVoiceAmplitudeChanged(double amplitude);
    void voiceCaptureError(const QString& errorMessage);
    void callAudioDeviceFailed();

private:
    void connectMainWs();
    void connectCollaborators();
    void startNewRound();
    void onRoundStarted(int chatRound);
    void onCreateChatReply(const nexo::qz::e_connect_server::Reply& reply);
    void onCreateChatFailed(const QString& message);
    void onMainWsConnected();
    void onMainWsDisconnected();
    void onMainWsError(QAbstractSocket::SocketError code, const QString& message);

    NyoPbRequest* m_pbRequest = nullptr;
    QPointer<NyoWebSocketClient> m_mainWsClient;
    MessageListModel* m_messageModel = nullptr;
    ChatRoomInfo m_roomInfo;
    bool m_hasConnectedOnce = false;
    bool m_needRedDotResync = false;
    double m_botVoiceLevel = 0;

    std::unique_ptr<ChatStreamSender> m_sender;
    StreamElementConverter* m_converter = nullptr;
    ReplyRound* m_round = nullptr;
    RoomVoice* m_voice = nullptr;
};

} // namespace lumiaro
