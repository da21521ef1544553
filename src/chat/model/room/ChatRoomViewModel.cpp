/*
 * Runs a chat room from opening to teardown by wiring collaborators together and handing them the
 * work. `startChat` empties the list, then either adopts a room that has an id or has one created
 * on the server; both ways meet in `applyRoomInfoAndConnect`, which starts a round, loads history
 * and brings in the main connection. After that, sends and streamed responses go through
 * `m_round`, while connection events decide when history and red dots are fetched again. The
 * shared state is `m_messageModel` and `m_roomInfo`. Collaborators hold pointers and callbacks to
 * one another, so the order in which they are built and deleted matters.
 */
#include "chat/model/room/ChatRoomViewModel.h"

#include "account/AgentInfoManager.h"
#include "account/ChatRoomInfoDatabase.h"
#include "account/UserDatabaseManager.h"
#include "audio/volume/CallModeVolumeService.h"
#include "chat/model/ChatStreamSender.h"
#include "chat/model/MessageListModel.h"
#include "chat/model/ReplyRound.h"
#include "chat/model/StreamElementConverter.h"
#include "chat/model/room/RoomVoice.h"
#include "chat/model/voice/StreamedVoicePlayback.h"
#include "chat/model/voice/VoiceCallSession.h"
#include "commerce/CommerceService.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "game/detect/GameListManager.h"
#include "mailbox/RedDotService.h"
#include "net/MainConnection.h"
#include "net/NyoPbRequest.h"
#include "net/NyoWebSocketClient.h"
#include "net/PushRouter.h"
#include "net/UserSession.h"
#include "pet/skin/DailySkinManager.h"
#include "proto/e_connect.pb.h"
#include "proto/e_proxy.pb.h"

#include <utility>

namespace lumiaro {

namespace {

namespace common = nexo::qz::common;
constexpr const char* kTag = "ChatRoomViewModel";
constexpr int kFriendGuideRound = 5;

// The byte array returned is a temporary that lives until the end of the full expression, so
// `local(x).constData()` is valid inside a single `writeLog` call but must not be kept in a
// variable.
QByteArray local(const std::string& text)
{
    return QString::fromStdString(text).toLocal8Bit();
}

} // namespace

// The callbacks handed out here capture `this` and read the members when they run, so they may
// name a collaborator that is built further down. What is passed as a plain pointer or reference
// has to exist already: the sender and converter come before the round, and the list comes before
// everything that fills it.
ChatRoomViewModel::ChatRoomViewModel(MainConnection* connection, buddy::BuddyPlayStatus& play,
                                     CallModeVolumeService& callVolume,
                                     GlobalVolumeService& globalVolume, QObject* parent)
    : QObject(parent)
    , m_mainWsClient(connection ? connection->client() : nullptr)
    , m_router(connection ? &connection->pushes() : new PushRouter(this))
    , m_play(play)
    , m_callVolume(callVolume)
    , m_globalVolume(globalVolume)
    , m_commerce([this] { return std::make_unique<CommerceService>(m_play); })
{
    // Registered by name so that queued connections can carry these types as signal arguments.
    qRegisterMetaType<SendMessageRsp>("nexo::qz::e_chat_server::SendMessageRsp");
    qRegisterMetaType<EnergyLimitPopupData>("EnergyLimitPopupData");

    m_pbRequest = new NyoPbRequest(this);
    m_messageModel = new MessageListModel(this);
    m_sender = std::make_unique<ChatStreamSender>(m_mainWsClient, m_play);
    m_converter = new StreamElementConverter(m_messageModel, m_play, this);
    m_history = new ChatHistoryPager(*this, *m_messageModel, m_pbRequest, this);
    // The converter asks for dividers through the pager. The destructor keeps to this by deleting
    // the converter before `m_history`.
    m_converter->setTimeDividerInserter(
        [this](qint64 timeMs) { m_history->insertTimeDividerIfNeeded(timeMs); });
    // `m_voice` is still null at this point and is built last, which is why the speech callback
    // checks it on each call. `info` returns a reference to `m_roomInfo`, so the round sees the
    // room as it is at that moment and not a copy from construction.
    m_round = new ReplyRound(
        m_messageModel, m_sender.get(), m_converter,
        {.info = [this]() -> const ChatRoomInfo& { return m_roomInfo; },
         .voiceSessionId = [this] { return voiceSessionId(); },
         .insertTimeDivider = [this](qint64 timeMs) { insertTimeDividerIfNeeded(timeMs); },
         .playStreamedSpeech =
             [this](const SendMessageRsp& rsp) {
                 if (m_voice != nullptr)
                     m_voice->handleStreamedSpeech(rsp);
             }},
        this);
    m_pushes = new PushDispatcher(*this, *m_messageModel, *m_router, m_play, this);
    m_actions = new MessageActions(*this, *m_messageModel, m_pbRequest, this);
    // Both callbacks use `m_round` and `m_pushes` without a null check, so those two must be built
    // before the voice and outlive it.
    m_voice = new RoomVoice(
        this, [this] { startNewRound(); }, [this] { return m_pushes->energyHangupPending(); });
    // Comes after the last collaborator is built, because the connections dereference each of
    // them.
    connectCollaborators();
    connectMainWs();
}

// `std::exchange` clears each member before the object behind it is destroyed. Code that calls
// back into the room from one of those destructors then meets null instead of a half-destroyed
// object; with the voice gone, for example, `inVoiceCall` answers false and `playTtsUrl` does
// nothing.
ChatRoomViewModel::~ChatRoomViewModel()
{
    // The calls in flight go first, so that no answer reaches a collaborator being taken down;
    // then the collaborators, while the room they ask things of is still whole.
    // A running call ends and a push-to-talk take is dropped before anything else goes.
    delete std::exchange(m_voice, nullptr);
    delete std::exchange(m_pbRequest, nullptr);
    delete std::exchange(m_actions, nullptr);
    delete std::exchange(m_pushes, nullptr);
    // `m_round` holds a raw pointer to the sender. `m_sender` is a `unique_ptr` member, destroyed
    // after this body has finished, so the sender outlives the round. The message list is a child
    // of the room and goes later still, in the `QObject` destructor.
    delete std::exchange(m_round, nullptr);
    delete std::exchange(m_converter, nullptr);
    delete std::exchange(m_history, nullptr);
}

// Signals of the collaborators are passed on as the room's own, so pages connect to the room
// alone. The last few connections link collaborators directly and bypass the room.
void ChatRoomViewModel::connectCollaborators()
{
    connect(m_converter, &StreamElementConverter::floatTextUpdated, this,
            &ChatRoomViewModel::floatTextUpdated);
    connect(m_round, &ReplyRound::roundStarted, this,
            [this](int chatRound, const QString&) { onRoundStarted(chatRound); });
    connect(m_round, &ReplyRound::sendFailed, this, &ChatRoomViewModel::sendFailed);
    connect(m_round, &ReplyRound::auditFailed, this, &ChatRoomViewModel::auditFailed);
    connect(m_round, &ReplyRound::auditStateChanged, this,
            [this](bool failed) { emit auditStateChanged(failed ? Failed : Normal); });
    connect(m_round, &ReplyRound::replyRoundFinished, this, &ChatRoomViewModel::replyRoundFinished);
    connect(m_round, &ReplyRound::msgEventStartSpeaking, this,
            &ChatRoomViewModel::msgEventStartSpeaking);
    connect(m_round, &ReplyRound::ttsUrlReady, this, &ChatRoomViewModel::playTtsUrl);
    connect(m_pushes, &PushDispatcher::energyLimitPopupRequested, this,
            &ChatRoomViewModel::energyLimitPopupRequested);
    connect(m_pushes, &PushDispatcher::renewReminderArrived, this,
            &ChatRoomViewModel::renewReminderArrived);
    connect(m_pushes, &PushDispatcher::energyBalanceRefreshRequested, this,
            &ChatRoomViewModel::energyBalanceRefreshRequested);
    connect(m_actions, &MessageActions::feedbackUpdated, this, &ChatRoomViewModel::feedbackUpdated);
    connect(m_actions, &MessageActions::feedbackRolledBack, this,
            &ChatRoomViewModel::feedbackRolledBack);
    connect(m_actions, &MessageActions::pendingImagesChanged, this,
            &ChatRoomViewModel::pendingImagesChanged);
    connect(m_actions, &MessageActions::imageUploadFailed, this,
            &ChatRoomViewModel::imageUploadFailed);
    // The dispatcher keeps the pending energy hangup, so it has to learn when the queued speech
    // has finished or failed, and when the call has ended and the hangup no longer applies.
    connect(m_voice, &RoomVoice::ttsQueueFinished, m_pushes, &PushDispatcher::onTtsQueueFinished);
    connect(m_voice, &RoomVoice::ttsQueueFailed, m_pushes, &PushDispatcher::onTtsQueueFailed);
    connect(m_voice, &RoomVoice::voiceCallEnded, m_pushes, &PushDispatcher::cancelEnergyHangup);
    // `talk()` is looked up once, here. The connection belongs to that object, so the voice must
    // keep the same one for its whole life.
    connect(&m_voice->voice().talk(), &TalkRecognition::floatTextRequested, m_converter,
            &StreamElementConverter::dispatchFloatStreamingText);
}

void ChatRoomViewModel::connectMainWs()
{
    // A room without a client stays usable for whatever does not need the connection; it just
    // never hears of connects and disconnects.
    if (!m_mainWsClient) {
        writeLog(LogWarning, kTag, "ChatRoomViewModel: MainWS 不可用");
        return;
    }
    connect(m_mainWsClient, &NyoWebSocketClient::connected, this,
            &ChatRoomViewModel::onMainWsConnected);
    connect(m_mainWsClient, &NyoWebSocketClient::disconnected, this,
            &ChatRoomViewModel::onMainWsDisconnected);
}

void ChatRoomViewModel::setRedDots(RedDotService* dots)
{
    m_redDots = dots;
}

RedDotService* ChatRoomViewModel::redDots() const
{
    return m_redDots.data();
}

game::GameListManager& ChatRoomViewModel::games() const
{
    return m_games.get();
}

botskin::DailySkinManager& ChatRoomViewModel::skins() const
{
    return m_skins.get();
}

AgentInfoManager& ChatRoomViewModel::agents() const
{
    return m_agents.get();
}

void ChatRoomViewModel::setCommerce(CommerceService& commerce)
{
    m_commerce.hand(&commerce);
}

CommerceService& ChatRoomViewModel::commerce() const
{
    return m_commerce.get();
}

NyoWebSocketClient* ChatRoomViewModel::mainWsClient() const
{
    return m_mainWsClient;
}

double ChatRoomViewModel::botVoiceLevel() const
{
    return m_voice != nullptr ? m_voice->voice().playback().botVoiceLevel() : 0.0;
}

// The return type is a reference, so the case without a voice needs an object that outlives the
// call; a temporary would dangle.
const QString& ChatRoomViewModel::voiceSessionId() const
{
    static const QString none;
    return m_voice != nullptr ? m_voice->voiceSessionId() : none;
}

// This and the other reply getters below read `m_round` directly, so they hold from the end of
// construction until the destructor deletes the round.
const QString& ChatRoomViewModel::reqId() const
{
    return m_round->reqId();
}

int ChatRoomViewModel::chatRound() const
{
    return m_round->chatRound();
}

bool ChatRoomViewModel::generating() const
{
    return m_round->generating();
}

bool ChatRoomViewModel::audioOnlyRound() const
{
    return m_round->audioOnlyRound();
}

const QHash<QString, QList<ChatMessage>>& ChatRoomViewModel::sentMessagesByReqId() const
{
    return m_round->sentMessagesByReqId();
}

bool ChatRoomViewModel::isFromCurrentUser(const common::MsgInfo& info) const
{
    return StreamElementConverter::isFromCurrentUser(info);
}

void ChatRoomViewModel::startChat(const ChatRoomInfo& info)
{
    writeLog(LogInfo, kTag, "startChat: agentId=%s, chatRoomId=%s, currentChatRoomId=%s",
             local(info.agent_id()).constData(), local(info.chat_room_id()).constData(),
             local(m_roomInfo.chat_room_id()).constData());
    // Counted before the two paths part, so opening a room that already has an id also outdates a
    // creation still in flight. Say character A's request carries generation 1 and the user
    // switches to B, which makes the counter 2: A's answer compares 1 with 2 and is dropped,
    // whether it is a success or a failure.
    const quint64 generation = ++m_startGeneration;
    // The speech files of another room are not said over this one, in that room's voice.
    const bool anotherRoom = info.agent_id() != m_roomInfo.agent_id()
                             || info.chat_room_id() != m_roomInfo.chat_room_id();
    // `m_roomInfo` still describes the previous room here, as it is replaced only in
    // `applyRoomInfoAndConnect`. Both ids count: the same agent passed without a room id, after a
    // room with an id, is another room and loses its queue. Restarting with identical ids keeps
    // it.
    if (anotherRoom && m_voice != nullptr)
        m_voice->dropTtsQueue();
    m_round->reset();
    m_history->resetCursor();
    m_messageModel->clear();
    m_history->resetDividers();
    // Added after `clear`, which would otherwise wipe it. `onMainWsConnected` takes such notices
    // away again.
    m_messageModel->appendSystemMessage("正在连接...");

    if (!info.chat_room_id().empty()) {
        writeLog(LogInfo, kTag, "startChat: 已有 chatRoomId，跳过 createChat");
        applyRoomInfoAndConnect(info);
        return;
    }
    if (!m_pbRequest) {
        writeLog(LogWarning, kTag, "startChat: pbRequest 不可用");
        return;
    }
    // The answer may arrive when the room is already gone. The weak pointer is tested before the
    // generation, because reading the generation dereferences it.
    const QPointer<ChatRoomViewModel> self(this);
    // The room may have been started over, for this or another character, while the room was
    // being created: that answer neither opens a room nor ends the session.
    const auto current = [self, generation] {
        if (!self)
            return false;
        if (generation == self->m_startGeneration)
            return true;
        writeLog(LogWarning, kTag, "createChat: 聊天室已重新开始，丢弃过期的回包");
        return false;
    };
    m_pbRequest->createChat(
        info.agent_id(),
        [self, current](const nexo::qz::e_connect_server::Reply& reply) {
            if (current())
                self->onCreateChatReply(reply);
        },
        [self, current](int, const QString& message) {
            if (current())
                self->onCreateChatFailed(message);
        });
}

// Every failed creation ends here: a request error, a non-zero result code, an unreadable body or
// a missing room. Each asks for a logout, so stale answers must be filtered out before this is
// called.
void ChatRoomViewModel::onCreateChatFailed(const QString& message)
{
    writeLog(LogWarning, kTag, "创建聊天室失败: %s", message.toLocal8Bit().constData());
    UserSession::instance().requestLogout();
}

// Unpacks the answer from the outside in: first the result code of the envelope, then the message
// in its buffer, then the room inside it. A database that is absent or refuses the row is only
// logged, and the room opens all the same.
void ChatRoomViewModel::onCreateChatReply(const nexo::qz::e_connect_server::Reply& reply)
{
    if (reply.fun_ret() != 0) {
        onCreateChatFailed(QString::fromStdString(reply.err_msg()));
        return;
    }
    nexo::qz::e_proxy::CreateChatRsp response;
    if (!response.ParseFromString(reply.buffer())) {
        onCreateChatFailed("CreateChatRsp 解析失败");
        return;
    }
    // Protobuf hands out a default instance for an unset message field, so without this check a
    // room with an empty id would be adopted.
    if (!response.has_room_info()) {
        onCreateChatFailed("CreateChatRsp 缺少 room_info");
        return;
    }
    const ChatRoomInfo& room = response.room_info();
    if (ChatRoomInfoDatabase* database = UserDatabaseManager::instance().chatRoomInfoDb()) {
        if (database->updateRow(room))
            writeLog(LogInfo, kTag, "聊天室就绪 ChatRoomInfo 数据库已更新: {%s}",
                     room.ShortDebugString().c_str());
        else
            writeLog(LogWarning, kTag, "ChatRoomInfo 数据库更新失败: {%s}",
                     room.ShortDebugString().c_str());
    } else {
        writeLog(LogWarning, kTag, "ChatRoomInfo 数据库为空，跳过更新 room_info");
    }
    applyRoomInfoAndConnect(room);
}

void ChatRoomViewModel::applyRoomInfoAndConnect(const ChatRoomInfo& info)
{
    // `roomInfo()` gives out a reference to this very member, so a caller may pass it back in;
    // there is nothing to copy then.
    if (&info != &m_roomInfo)
        m_roomInfo = info;
    // Follows the assignment because `onRoundStarted` and the round's `info` callback read
    // `m_roomInfo`; the other way round they would see the previous character.
    startNewRound();
    emit chatRoomReady(m_roomInfo);
    m_history->resetCursor();
    m_history->fetchRemoteMessage();
    // Every room that connects, a character switch too, refreshes the membership and balances.
    commerce().ensureFetchPrivilegeInfos({}, {});

    if (!m_mainWsClient) {
        writeLog(LogWarning, kTag, "applyRoomInfoAndConnect: MainWS 不可用");
        return;
    }
    // A socket that is already open will not emit `connected` again for this room, so the handler
    // is called by hand.
    if (m_mainWsClient->isConnected()) {
        writeLog(LogInfo, kTag, "applyRoomInfoAndConnect: MainWS 已连接，同步已连接状态");
        onMainWsConnected();
    } else {
        m_mainWsClient->open();
    }
    // A heartbeat already running goes on as it is.
    commerce().startHeartBeat();
}

void ChatRoomViewModel::startNewRound()
{
    m_round->startNewRound();
}

// Tests for equality, so of the rounds numbered 4, 5 and 6 only 5 can raise the guide. The stored
// flag is read but not set here; whoever shows the guide has to record it.
void ChatRoomViewModel::onRoundStarted(int chatRound)
{
    if (chatRound != kFriendGuideRound)
        return;
    // The flag is the user's own: it lives in the per-user store.
    const QString agentId = QString::fromStdString(m_roomInfo.agent_id());
    if (!UserConfig::isAddFriendGuideShown(agentId))
        emit addFriendGuideShouldShow(agentId);
}

void ChatRoomViewModel::onMainWsConnected()
{
    // The flag belongs to this room object, not to the socket: a new room treats its first notice
    // as a first connection even if the socket has long been open. Later ones count as reconnects
    // and reload the newest page, since messages may have arrived in between.
    if (m_hasConnectedOnce) {
        writeLog(LogInfo, kTag, "WebSocket 重连成功，拉取最新历史");
        m_history->resetCursor();
        m_history->fetchRemoteMessage();
    } else {
        writeLog(LogInfo, kTag, "WebSocket 首次连接成功");
        m_hasConnectedOnce = true;
        // The room opened while the network was down: its newest page failed, and so did the red
        // dots of the sign-in, and nothing would ask for them again. Idle at cursor 0 is a newest
        // page that never came; one on its way is Loading.
        if (!chatRoomId().isEmpty() && m_history->state() == ChatHistoryPager::State::Idle
            && m_history->cursor() == 0) {
            writeLog(LogInfo, kTag, "开房时未取到最新历史，连接后补拉历史和红点");
            // Set before the check below, so the same pass fetches the red dots too.
            m_needRedDotResync = true;
            m_history->resetCursor();
            m_history->fetchRemoteMessage();
        }
    }
    // The request is cleared only when there is a service to serve it. Without one the flag stays
    // set, and a later connection tries again.
    if (m_needRedDotResync && m_redDots) {
        m_needRedDotResync = false;
        writeLog(LogInfo, kTag, "WebSocket 重连成功，补拉全量红点");
        m_redDots->fetchRedDotInfo();
    }
    removeSystemMessages();
}

// Nothing is fetched here, as the network is down. The flag carries the need for red dots over to
// the next `onMainWsConnected`.
void ChatRoomViewModel::onMainWsDisconnected()
{
    m_round->onDisconnected();
    m_needRedDotResync = true;
}

void ChatRoomViewModel::removeSystemMessages()
{
    // Runs from the bottom up, because removing a row shifts those after it. With notices in rows
    // 1 and 2, it removes 2 and then 1; counting upwards, the second notice would slip into row 1
    // after the first removal and be skipped.
    for (int row = m_messageModel->rowCount() - 1; row >= 0; --row) {
        if (m_messageModel->messageAt(row).sender == ChatMessageSender::System)
            m_messageModel->removeRowAt(row);
    }
}

void ChatRoomViewModel::sendMessage(const QList<ChatMessage>& messages)
{
    m_round->sendMessage(messages);
}

void ChatRoomViewModel::sendMessage(const QList<ChatMessage>& messages, bool connected)
{
    m_round->sendMessage(messages, connected);
}

void ChatRoomViewModel::pauseCurrentReply()
{
    m_round->pauseCurrentReply();
}

// The call is ended before the signal goes out. The signal is emitted even when there is no voice,
// so the page is asked to leave in either case.
void ChatRoomViewModel::interruptVoiceCall()
{
    if (m_voice != nullptr)
        m_voice->endVoiceCall();
    writeLog(LogInfo, kTag, "interruptVoiceCall: emit voiceCallInterruptRequested");
    emit voiceCallInterruptRequested();
}

void ChatRoomViewModel::handleSendMessageRsp(const SendMessageRsp& rsp, int pushType)
{
    m_round->handleSendMessageRsp(rsp, pushType);
}

void ChatRoomViewModel::handleIncomingMessage(const QByteArray& frame)
{
    m_router->handleFrame(frame);
}

void ChatRoomViewModel::setMicMuted(bool muted)
{
    if (m_voice != nullptr)
        m_voice->setMicMuted(muted);
    else
        writeLog(LogWarning, kTag, "setMicMuted: 音频管线未初始化");
}

bool ChatRoomViewModel::isMicMuted() const
{
    return m_voice != nullptr && m_voice->voice().call().isMicMuted();
}

bool ChatRoomViewModel::inVoiceCall() const
{
    return !voiceSessionId().isEmpty();
}

// Reached in two ways: from the round's `ttsUrlReady` signal and through the interface the
// collaborators use. Either may happen during teardown, when the URL is dropped.
void ChatRoomViewModel::playTtsUrl(const QString& url)
{
    if (m_voice != nullptr)
        m_voice->playTtsUrl(url);
}

QString ChatRoomViewModel::chatRoomId() const
{
    return QString::fromStdString(m_roomInfo.chat_room_id());
}

QString ChatRoomViewModel::agentId() const
{
    return QString::fromStdString(m_roomInfo.agent_id());
}

void ChatRoomViewModel::fetchRemoteMessage()
{
    m_history->fetchRemoteMessage();
}

ChatHistoryPager::State ChatRoomViewModel::historyState() const
{
    return m_history->state();
}

void ChatRoomViewModel::insertTimeDividerIfNeeded(qint64 timeMs)
{
    m_history->insertTimeDividerIfNeeded(timeMs);
}

void ChatRoomViewModel::resetTimeDividers()
{
    m_history->resetDividers();
}

bool ChatRoomViewModel::toggleFeedback(qint64 elementMsgId, int action)
{
    return m_actions->toggleFeedback(elementMsgId, action);
}

void ChatRoomViewModel::submitFeedbackDetail(qint64 elementMsgId, const QStringList& reasons,
                                             const QString& text)
{
    m_actions->submitFeedbackDetail(elementMsgId, reasons, text);
}

// A row number holds only for the list as it stands, since a removal such as
// `removeSystemMessages` shifts the rows below it. A caller that waits before deleting is better
// served by the variant that takes element ids.
void ChatRoomViewModel::deleteMessagesByRows(const QList<int>& rows, QObject* context,
                                             MessageActions::Done onSuccess,
                                             MessageActions::Failed onError)
{
    m_actions->deleteMessagesByRows(rows, context, std::move(onSuccess), std::move(onError));
}

void ChatRoomViewModel::deleteMessagesByElementIds(const QList<qint64>& elementMsgIds,
                                                   QObject* context, MessageActions::Done onSuccess,
                                                   MessageActions::Failed onError)
{
    m_actions->deleteMessagesByElementIds(elementMsgIds, context, std::move(onSuccess),
                                          std::move(onError));
}

bool ChatRoomViewModel::uploadImage(const QString& filePath)
{
    return m_actions->uploadImage(filePath);
}

void ChatRoomViewModel::clearPendingImages()
{
    m_actions->clearPendingImages();
}

void ChatRoomViewModel::setFeedbackRating(qint64 elementMsgId, int rating)
{
    m_actions->setFeedbackRating(elementMsgId, rating);
}

// Passed on by reference, so a caller that needs an unchanging snapshot takes a copy;
// `pendingImagesChanged` tells when to read it again.
const QList<PendingImage>& ChatRoomViewModel::pendingImages() const
{
    return m_actions->pendingImages();
}

bool ChatRoomViewModel::uploading() const
{
    return m_actions->uploading();
}

} // namespace lumiaro
