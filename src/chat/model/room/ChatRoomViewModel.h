#pragma once

#include "chat/model/ChatMessage.h"
#include "chat/model/PendingImage.h"
#include "chat/model/actions/MessageActions.h"
#include "chat/model/history/ChatHistoryPager.h"
#include "chat/model/push/PushDispatcher.h"
#include "commerce/EnergyLimitPopupData.h"
#include "core/HandedOrOwn.h"
#include "net/WireFwd.h"
#include "proto/e_chat.pb.h"
#include "proto/e_common.pb.h"

#include <QAbstractSocket>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class AgentInfoManager;
class CommerceService;
class MainConnection;
class NyoPbRequest;
class NyoWebSocketClient;
class PushRouter;
class RedDotService;

namespace lumiaro {

namespace buddy {
class BuddyPlayStatus;
}
namespace botskin {
class DailySkinManager;
}
namespace game {
class GameListManager;
}

class CallModeVolumeService;
class GlobalVolumeService;
class ChatStreamSender;
class MessageListModel;
class ReplyRound;
class RoomVoice;
class StreamElementConverter;

/// The chat room with one character: it opens the room, sends what the user says, merges the
/// streamed replies and pushes into the room's message list, pages its history and carries out
/// what the user does to messages. It coordinates; each duty lives in a collaborator of its own
/// (the reply round, the stream sender, the element converter, the push dispatcher, the history
/// pager, the message actions), and it answers what they ask of the room. The main connection is
/// borrowed from the program and only listened to. GUI thread.
class ChatRoomViewModel : public QObject,
                          private PushDispatcher::Room,
                          private ChatHistoryPager::Room,
                          private MessageActions::Room {
    Q_OBJECT

public:
    enum AuditState { Normal = 0, Failed = 1 };
    Q_ENUM(AuditState)

    using ChatRoomInfo = nexo::qz::common::ChatRoomInfo;
    using SendMessageRsp = nexo::qz::e_chat_server::SendMessageRsp;

    /// Listens to `connection`, which outlives the room; null works without a connection.
    /// `play` is the play session's record, `callVolume` the call's voice switch and volume and
    /// `globalVolume` the speaker switch and the voice's volume outside calls; all outlive the
    /// room.
    ChatRoomViewModel(MainConnection* connection, buddy::BuddyPlayStatus& play,
                      CallModeVolumeService& callVolume, GlobalVolumeService& globalVolume,
                      QObject* parent);
    ~ChatRoomViewModel() override;

    /// Opens the room: creates it on the server first when it has no id yet.
    void startChat(const ChatRoomInfo& info);
    /// Adopts a room that has an id, and brings it to life.
    void applyRoomInfoAndConnect(const ChatRoomInfo& info);

    /// Sends what the user said. A reply still being generated is cancelled first and the
    /// messages go out once the server confirms it. Failures show in the list or as `sendFailed`.
    void sendMessage(const QList<ChatMessage>& messages);
    /// The same within a send that found the chat connection `connected` when it began and asks
    /// no more.
    void sendMessage(const QList<ChatMessage>& messages, bool connected);
    /// Cancels the current reply without sending anything new.
    void pauseCurrentReply() override;
    /// Ends the voice call and asks the page to leave it.
    void interruptVoiceCall() override;

    /// One binary frame of a connection of the room, such as its call's: its pushes go through
    /// the connection's router, to the room and to the other features alike.
    void handleIncomingMessage(const QByteArray& frame);
    /// One response of the chat stream, with the push type it came in (1 chat, 3 interactive).
    void handleSendMessageRsp(const SendMessageRsp& rsp, int pushType) override;

    /// Removes every local notice from the list.
    void removeSystemMessages() override;

    /// Loads the next older page of history; the page asks only while the pager is idle.
    void fetchRemoteMessage();
    ChatHistoryPager::State historyState() const;
    /// Appends a time divider before a live message at `timeMs` when one is due.
    void insertTimeDividerIfNeeded(qint64 timeMs);
    /// Forgets the last time divider, so that the next live message is measured from none; for a
    /// list that is about to be replaced.
    void resetTimeDividers();

    /// Likes (1) or dislikes (2) a reply of the character, or takes the rating back.
    bool toggleFeedback(qint64 elementMsgId, int action);
    void submitFeedbackDetail(qint64 elementMsgId, const QStringList& reasons, const QString& text);
    /// The callbacks run only while `context` lives.
    void deleteMessagesByRows(const QList<int>& rows, QObject* context,
                              MessageActions::Done onSuccess, MessageActions::Failed onError);
    void deleteMessagesByElementIds(const QList<qint64>& elementMsgIds, QObject* context,
                                    MessageActions::Done onSuccess, MessageActions::Failed onError);
    bool uploadImage(const QString& filePath);
    void clearPendingImages();
    void setFeedbackRating(qint64 elementMsgId, int rating);
    const QList<PendingImage>& pendingImages() const;
    bool uploading() const;

    MessageListModel* messageModel() const { return m_messageModel; }
    const ChatRoomInfo& roomInfo() const { return m_roomInfo; }
    NyoPbRequest* pbRequest() const { return m_pbRequest; }
    /// The play session's record, which the room's sends and its pages read.
    buddy::BuddyPlayStatus& playStatus() const { return m_play; }
    /// The switch and the volume of the character's voice in a call, which the room's voice and
    /// its pages share.
    CallModeVolumeService& callVolume() const { return m_callVolume; }
    /// The speaker switch and the volume of the character's voice outside calls, which the room's
    /// voice and its pages share.
    GlobalVolumeService& globalVolume() const { return m_globalVolume; }
    /// The unread markers that the room brings up to date after a reconnect and its pages show;
    /// set once by whoever opens the room, before its pages are built. It outlives the room.
    /// Without one the room and its pages leave the markers alone.
    void setRedDots(RedDotService* dots);
    RedDotService* redDots() const;
    /// The known games that its pages list and start; set once by whoever opens the room, before
    /// its pages are built. It outlives the room. Without one the room reads a list of its own.
    void setGames(game::GameListManager* games) { m_games.hand(games); }
    game::GameListManager& games() const;
    /// The skins of the user's characters that its pages show and apply; set once by whoever
    /// opens the room, before its pages are built. It outlives the room. Without one the room
    /// keeps skins of its own.
    void setSkins(botskin::DailySkinManager* skins) { m_skins.hand(skins); }
    botskin::DailySkinManager& skins() const;
    /// What the server has said of each character, which its pages name and show; set once by
    /// whoever opens the room, before its pages are built. It outlives the room. Without one the
    /// room keeps a cache of its own.
    void setAgents(AgentInfoManager* agents) { m_agents.hand(agents); }
    AgentInfoManager& agents() const;
    /// The commerce service that the room's pages and its calls use; set once by whoever opens the
    /// room, before its pages are built. It outlives the room. Without one the room keeps an idle
    /// service of its own over its play record.
    void setCommerce(CommerceService& commerce);
    CommerceService& commerce() const;
    /// The main connection's client; null without a connection.
    NyoWebSocketClient* mainWsClient() const;
    const QString& reqId() const;
    int chatRound() const;
    bool generating() const override;
    bool audioOnlyRound() const;
    const QHash<QString, QList<ChatMessage>>& sentMessagesByReqId() const;
    /// Non-empty exactly while a voice call runs.
    const QString& voiceSessionId() const;
    /// The voice call, push-to-talk, streamed speech and replay.
    RoomVoice* voice() const { return m_voice; }
    /// Mutes or unmutes the microphone of the room's call; while the room takes its voice down,
    /// only says that there is no pipeline.
    void setMicMuted(bool muted);
    /// Whether the microphone of the room's call is muted; false once the room has taken its voice
    /// down.
    bool isMicMuted() const;
    /// The smoothed level of the character's voice, 0 to 1.
    double botVoiceLevel() const;
    bool isFromCurrentUser(const nexo::qz::common::MsgInfo& info) const override;

signals:
    void chatRoomReady(const nexo::qz::common::ChatRoomInfo& roomInfo);
    void addFriendGuideShouldShow(const QString& agentId);
    void energyLimitPopupRequested(const EnergyLimitPopupData& data);
    /// A membership renewal reminder for the desktop, with its trimmed text.
    void renewReminderArrived(const QString& text);
    void energyBalanceRefreshRequested();
    void voiceCallInterruptRequested();
    void feedbackUpdated(qlonglong elementMsgId, int newRating);
    void feedbackRolledBack(qlonglong elementMsgId, int oldRating);
    void auditFailed();
    void auditStateChanged(lumiaro::ChatRoomViewModel::AuditState state);
    void sendFailed(const QString& text);
    void lowVolumeHintRequested(const QString& text);
    void pendingImagesChanged();
    /// The picture that `uploadImage` started sending up will not go (`MessageActions`).
    void imageUploadFailed(const QString& filePath);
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
    // What the collaborators ask of the room.
    bool inVoiceCall() const override;
    void playTtsUrl(const QString& url) override;
    QString chatRoomId() const override;
    QString agentId() const override;

    void connectMainWs();
    void connectCollaborators();
    void startNewRound();
    void onRoundStarted(int chatRound);
    void onCreateChatReply(const nexo::qz::e_connect_server::Reply& reply);
    void onCreateChatFailed(const QString& message);
    void onMainWsConnected();
    void onMainWsDisconnected();

    NyoPbRequest* m_pbRequest = nullptr;
    QPointer<NyoWebSocketClient> m_mainWsClient;
    /// The connection's router, or the room's own without a connection.
    PushRouter* m_router = nullptr;
    MessageListModel* m_messageModel = nullptr;
    ChatRoomInfo m_roomInfo;
    /// Counts the calls of `startChat`: a room created for an earlier one is not this room.
    quint64 m_startGeneration = 0;
    bool m_hasConnectedOnce = false;
    bool m_needRedDotResync = false;

    buddy::BuddyPlayStatus& m_play;
    CallModeVolumeService& m_callVolume;
    GlobalVolumeService& m_globalVolume;
    QPointer<RedDotService> m_redDots;
    HandedOrOwn<game::GameListManager> m_games;
    HandedOrOwn<botskin::DailySkinManager> m_skins;
    HandedOrOwn<AgentInfoManager> m_agents;
    /// An idle service of the room's own over its play record until one is handed down.
    HandedOrOwn<CommerceService, Handed::MayGoFirst> m_commerce;
    std::unique_ptr<ChatStreamSender> m_sender;
    StreamElementConverter* m_converter = nullptr;
    ReplyRound* m_round = nullptr;
    PushDispatcher* m_pushes = nullptr;
    ChatHistoryPager* m_history = nullptr;
    MessageActions* m_actions = nullptr;
    RoomVoice* m_voice = nullptr;
};

} // namespace lumiaro
