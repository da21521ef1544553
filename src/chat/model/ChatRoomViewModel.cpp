#include "chat/model/ChatRoomViewModel.h"

#include "account/ChatRoomInfoDatabase.h"
#include "account/UserDatabaseManager.h"
#include "chat/model/ChatStreamSender.h"
#include "chat/model/MessageListModel.h"
#include "chat/model/ReplyRound.h"
#include "chat/model/StreamElementConverter.h"
#include "chat/model/voice/RoomVoice.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "login/LoginCoordinator.h"
#include "login/MainWindowManager.h"
#include "mailbox/RedDotService.h"
#include "net/NyoPbRequest.h"
#include "net/NyoWebSocketClient.h"
#include "net/ResultCodes.h"
#include "proto/e_connect.pb.h"
#include "proto/e_proxy.pb.h"
#include "proto/push_common.pb.h"

namespace lumiaro {

namespace {

namespace common = nexo::qz::common;
constexpr const char* kTag = "ChatRoomViewModel";
constexpr int kFriendGuideRound = 5;

QByteArray local(const std::string& text)
{
    return QString::fromStdString(text).toLocal8Bit();
}

NyoWebSocketClient* programMainWs()
{
    return MainWindowManager::instance().mainWs();
}

} // namespace

ChatRoomViewModel::ChatRoomViewModel(QObject* parent)
    : ChatRoomViewModel(programMainWs(), parent)
{
}

ChatRoomViewModel::ChatRoomViewModel(NyoWebSocketClient* mainWs, QObject* parent)
    : QObject(parent)
    , m_mainWsClient(mainWs)
{
    qRegisterMetaType<SendMessageRsp>("nexo::qz::e_chat_server::SendMessageRsp");
    qRegisterMetaType<EnergyLimitPopupData>("EnergyLimitPopupData");

    m_pbRequest = new NyoPbRequest(this);
    m_messageModel = new MessageListModel(this);
    m_sender = std::make_unique<ChatStreamSender>(mainWs);
    m_converter = new StreamElementConverter(m_messageModel, this);
    m_round = new ReplyRound(m_messageModel, m_sender.get(), m_converter,
                             {.info = [this]() -> const ChatRoomInfo& { return m_roomInfo; },
                              .voiceSessionId = [this] { return voiceSessionId(); },
                              .insertTimeDivider = {}},
                             this);
    m_voice = new RoomVoice(this, [this] { startNewRound(); });
    connectCollaborators();
    connectMainWs();
}

ChatRoomViewModel::~ChatRoomViewModel() = default;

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
    connect(m_round, &ReplyRound::ttsUrlReady, m_voice, &RoomVoice::playTtsUrl);
}

void ChatRoomViewModel::connectMainWs()
{
    if (!m_mainWsClient) {
        writeLog(LogWarning, kTag, "ChatRoomViewModel: MainWS 不可用");
        return;
    }
    connect(m_mainWsClient, &NyoWebSocketClient::connected, this,
            &ChatRoomViewModel::onMainWsConnected);
    connect(m_mainWsClient, &NyoWebSocketClient::disconnected, this,
            &ChatRoomViewModel::onMainWsDisconnected);
    connect(m_mainWsClient, &NyoWebSocketClient::binaryMessageReceived, this,
            &ChatRoomViewModel::handleIncomingMessage);
    connect(m_mainWsClient, &NyoWebSocketClient::errorOccurred, this,
            &ChatRoomViewModel::onMainWsError);
}

const QString& ChatRoomViewModel::voiceSessionId() const
{
    return m_voice->voiceSessionId();
}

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
    m_round->reset();
    m_messageModel->clear();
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
    m_pbRequest->createChat(
        info.agent_id(),
        [this](const nexo::qz::e_connect_server::Reply& reply) { onCreateChatReply(reply); },
        [this](int, const QString& message) { onCreateChatFailed(message); });
}

void ChatRoomViewModel::onCreateChatFailed(const QString& message)
{
    writeLog(LogWarning, kTag, "创建聊天室失败: %s", message.toLocal8Bit().constData());
    LoginCoordinator::instance().triggerLogout(true);
}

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
    if (&info != &m_roomInfo)
        m_roomInfo = info;
    startNewRound();
    emit chatRoomReady(m_roomInfo);

    if (!m_mainWsClient) {
        writeLog(LogWarning, kTag, "applyRoomInfoAndConnect: MainWS 不可用");
        return;
    }
    if (m_mainWsClient->isConnected()) {
        writeLog(LogInfo, kTag, "applyRoomInfoAndConnect: MainWS 已连接，同步已连接状态");
        onMainWsConnected();
    } else {
        m_mainWsClient->open();
    }
}

void ChatRoomViewModel::startNewRound()
{
    m_round->startNewRound();
}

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
    if (m_hasConnectedOnce) {
        writeLog(LogInfo, kTag, "WebSocket 重连成功，拉取最新历史");
    } else {
        writeLog(LogInfo, kTag, "WebSocket 首次连接成功");
        m_hasConnectedOnce = true;
    }
    if (m_needRedDotResync) {
        m_needRedDotResync = false;
        writeLog(LogInfo, kTag, "WebSocket 重连成功，补拉全量红点");
        RedDotService::instance().fetchRedDotInfo();
    }
    removeSystemMessages();
}

void ChatRoomViewModel::onMainWsDisconnected()
{
    m_round->onDisconnected();
    m_needRedDotResync = true;
}

void ChatRoomViewModel::onMainWsError(QAbstractSocket::SocketError code, const QString& message)
{
    writeLog(LogWarning, kTag, "m_mainWsClient errorOccurred: code=%d, %s", int(code),
             message.toLocal8Bit().constData());
    if (message.contains(QString::number(resultcode::kSignedInElsewhere)))
        LoginCoordinator::instance().triggerLogoutAndToast("您的账号已在其他设备登录，请重新登录");
    else if (message.contains(QString::number(resultcode::kAccountBanned)))
        LoginCoordinator::instance().triggerLogoutAndToast("您的账号已被封禁，如有疑问请联系客服");
}

void ChatRoomViewModel::removeSystemMessages()
{
    for (int row = m_messageModel->rowCount() - 1; row >= 0; --row) {
        if (m_messageModel->messageAt(row).sender == ChatMessageSender::System)
            m_messageModel->removeRowAt(row);
    }
}

void ChatRoomViewModel::sendMessage(const QList<ChatMessage>& messages)
{
    m_round->sendMessage(messages);
}

void ChatRoomViewModel::pauseCurrentReply()
{
    m_round->pauseCurrentReply();
}

void ChatRoomViewModel::interruptVoiceCall()
{
    m_voice->endVoiceCall();
    writeLog(LogInfo, kTag, "interruptVoiceCall: emit voiceCallInterruptRequested");
    emit voiceCallInterruptRequested();
}

void ChatRoomViewModel::handleSendMessageRsp(const SendMessageRsp& rsp, int pushType)
{
    m_voice->handleStreamedSpeech(rsp);
    m_round->handleSendMessageRsp(rsp, pushType);
}

void ChatRoomViewModel::handleIncomingMessage(const QByteArray& frame)
{
    nexo::qz::e_connect_server::Reply reply;
    if (!reply.ParseFromArray(frame.constData(), int(frame.size()))) {
        writeLog(LogWarning, kTag, "Reply 反序列化失败");
        return;
    }
    if (reply.fun_ret() != 0) {
        writeLog(LogWarning, kTag, "Reply 返回错误: fun_ret=%d, err_msg=%s", reply.fun_ret(),
                 reply.err_msg().c_str());
        if (resultcode::endsSession(reply.fun_ret())) {
            writeLog(LogWarning, kTag, "handleIncomingMessage: 鉴权失败(fun_ret=%d)，自动登出",
                     reply.fun_ret());
            LoginCoordinator::instance().triggerLogoutAndToast(resultCodeMessage(reply.fun_ret()));
        }
        return;
    }
    common::PushMsg push;
    if (!push.ParseFromString(reply.buffer())) {
        writeLog(LogWarning, kTag, "PushMsg 反序列化失败");
        return;
    }
    const int type = push.msg_type();
    if (type != common::ETT_CHAT_MESSAGE && type != common::ETT_INTERACTIVE_CHAT_MESSAGE) {
        writeLog(LogInfo, kTag, "收到非聊天消息类型: %d", type);
        return;
    }
    SendMessageRsp rsp;
    if (!rsp.ParseFromString(push.notification_data().msg_buff())) {
        writeLog(LogWarning, kTag, "SendMessageRsp 反序列化失败");
        return;
    }
    handleSendMessageRsp(rsp, type);
}

} // namespace lumiaro
