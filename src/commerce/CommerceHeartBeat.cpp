#include "commerce/CommerceReply.h"
#include "commerce/CommerceService.h"
#include "core/config/UserConfig.h"
#include "game/BuddyPlayStatus.h"
#include "net/Envelope.h"
#include "net/NyoWebSocketClient.h"
#include "proto/commerce_proxy.pb.h"

#include <QTimer>

#include <exception>

using namespace nexo::qz;
using commerce::detail::kTag;
using commerce::detail::pairs;

namespace {

constexpr int kMsPerSecond = 1000;

}

void CommerceService::startHeartBeat()
{
    try {
        if (m_heartBeatTimer && m_heartBeatTimer->isActive()) {
            writeLog(LogInfo, kTag, "startHeartBeat: 定时器已活跃，跳过重复启动");
            return;
        }
        if (!m_commerceWs) {
            NyoWebSocketClient::Options options;
            options.mainConnect = true;
            options.commerceConnect = true;
            options.logTag = "CommerceWS";
            m_commerceWs = new NyoWebSocketClient(options, this);
            connect(m_commerceWs, &NyoWebSocketClient::binaryMessageReceived, this,
                    &CommerceService::onCommerceWsBinaryReceived, Qt::UniqueConnection);
            connect(m_commerceWs, &NyoWebSocketClient::connected, this, [this] {
                try {
                    writeLog(LogInfo, kTag, "CommerceWS 已连接，发出首次心跳");
                    sendHeartBeat(common::CHBT_HERAT_BEAT);
                } catch (...) {
                    writeLog(LogWarning, kTag, "CommerceWS connected 回调异常");
                }
            });
        }
        if (!m_heartBeatTimer) {
            m_heartBeatTimer = new QTimer(this);
            m_heartBeatTimer->setSingleShot(false);
            connect(m_heartBeatTimer, &QTimer::timeout, this,
                    &CommerceService::onHeartBeatTimerTimeout, Qt::UniqueConnection);
        }
        m_commerceWs->open();
        m_heartBeatTimer->start(kHeartBeatDefaultSeconds * kMsPerSecond);
        writeLog(LogInfo, kTag,
                 "startHeartBeat: 心跳定时器已启动, interval=%ds, 等待 WS 连接后发出首次心跳",
                 kHeartBeatDefaultSeconds);
    } catch (const std::exception& error) {
        writeLog(LogWarning, kTag, "startHeartBeat 异常: %s", error.what());
    } catch (...) {
        writeLog(LogWarning, kTag, "startHeartBeat 未知异常");
    }
}

void CommerceService::stopHeartBeat()
{
    try {
        if (m_heartBeatTimer && m_heartBeatTimer->isActive())
            m_heartBeatTimer->stop();
        if (m_commerceWs) {
            if (m_commerceWs->isConnected())
                sendDisconnect();
            m_commerceWs->destroySocket();
        }
        writeLog(LogInfo, kTag, "stopHeartBeat: 心跳已停止, CommerceWS 已断开");
    } catch (...) {
        writeLog(LogWarning, kTag, "stopHeartBeat 未知异常");
    }
}

int CommerceService::heartBeatIntervalMs() const
{
    return m_heartBeatTimer ? m_heartBeatTimer->interval() : 0;
}

void CommerceService::sendDisconnect()
{
    try {
        sendHeartBeat(common::CHBT_DISCONNECT);
        writeLog(LogInfo, kTag, "sendDisconnect: 已发出 CHBT_DISCONNECT");
    } catch (...) {
        writeLog(LogWarning, kTag, "sendDisconnect 未知异常");
    }
}

void CommerceService::onHeartBeatTimerTimeout()
{
    try {
        sendHeartBeat(common::CHBT_HERAT_BEAT);
    } catch (...) {
        writeLog(LogWarning, kTag, "onHeartBeatTimerTimeout 未知异常");
    }
}

void CommerceService::sendHeartBeat(common::CommerceHeartBeatType type)
{
    const int number = type;
    if (!m_commerceWs || !m_commerceWs->isConnected()) {
        writeLog(LogWarning, kTag, "sendHeartBeat: CommerceWS 未连接，跳过 type=%d", number);
        return;
    }
    const QString kelvoSessionId = m_play.gameSessionId();
    const QString agentId = UserConfig::getCurrentAgentId();

    e_commerce_proxy::HeartBeatReq body;
    common::CommerceHeartBeatInfo& info = *body.mutable_heatbeat_info();
    info.set_heatbeat_type(type);
    info.set_voice_session_id(voiceSessionId.toStdString());
    info.set_kelvo_session_id(kelvoSessionId.toStdString());
    info.set_agent_id(agentId.toStdString());
    info.set_chat_mode(voiceSessionId.isEmpty() ? 0 : 1);
    info.set_scene(0);
    *body.mutable_sign_info() = makeSignInfo(pairs({{"&heartbeat_type=", QString::number(number)},
                                                    {"&voice_session_id=", voiceSessionId},
                                                    {"&kelvo_session_id=", kelvoSessionId},
                                                    {"&agent_id=", agentId}}));

    e_connect_server::Request request = envelope::forCall(body);
    envelope::setBody(request, body);
    envelope::fillAuthInfo(request);
    QByteArray frame(static_cast<qsizetype>(request.ByteSizeLong()), Qt::Uninitialized);
    if (!request.SerializeToArray(frame.data(), static_cast<int>(frame.size()))) {
        writeLog(LogWarning, "NyoPbRequest", "protobuf 序列化失败");
        writeLog(LogWarning, kTag, "sendHeartBeat: 序列化失败 type=%d", number);
        return;
    }
    if (!m_commerceWs->sendBinaryMessage(frame))
        writeLog(LogWarning, kTag, "sendHeartBeat: WS 发送失败 type=%d", number);
}

void CommerceService::onCommerceWsBinaryReceived(const QByteArray& msg)
{
    try {
        // An empty frame says nothing, not even a period.
        if (msg.isEmpty())
            return;
        e_connect_server::Reply reply;
        if (reply.ParseFromArray(msg.constData(), static_cast<int>(msg.size()))
            && (reply.fun_ret() != 0 || !reply.func_name().empty() || !reply.buffer().empty())) {
            // An envelope, and nothing else: a refusal or an empty answer is not read again as
            // a bare answer, whose fields would then be the envelope's.
            e_commerce_proxy::HeartBeatRsp rsp;
            if (!reply.buffer().empty() && rsp.ParseFromString(reply.buffer()))
                applyHeartBeatInterval(rsp.interval());
            else if (reply.fun_ret() != 0)
                writeLog(LogWarning, kTag, "HeartBeatRsp 业务错误, fun_ret=%d", reply.fun_ret());
            else
                writeLog(LogWarning, kTag, "HeartBeatRsp 解析失败, size=%d",
                         static_cast<int>(msg.size()));
            return;
        }
        e_commerce_proxy::HeartBeatRsp rsp;
        if (rsp.ParseFromArray(msg.constData(), static_cast<int>(msg.size())))
            applyHeartBeatInterval(rsp.interval());
        else
            writeLog(LogWarning, kTag, "HeartBeatRsp 解析失败, size=%d",
                     static_cast<int>(msg.size()));
    } catch (...) {
        writeLog(LogWarning, kTag, "onCommerceWsBinaryReceived 未知异常");
    }
}

void CommerceService::applyHeartBeatInterval(int seconds)
{
    if (!m_heartBeatTimer)
        return;
    const int old = m_heartBeatTimer->interval() / kMsPerSecond;
    if (seconds <= 0)
        seconds = kHeartBeatDefaultSeconds;
    // Beyond this the period in milliseconds would overflow.
    seconds = std::min(seconds, kHeartBeatLongestSeconds);
    m_heartBeatTimer->setInterval(seconds * kMsPerSecond);
    if (seconds != old)
        writeLog(LogInfo, kTag, "心跳间隔已更新: %ds -> %ds", old, seconds);
}
