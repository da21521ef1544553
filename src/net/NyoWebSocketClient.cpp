#include "net/NyoWebSocketClient.h"

#include "core/log/Log.h"
#include "net/Envelope.h"
#include "net/Gateway.h"
#include "net/UserAuth.h"
#include "net/UserSession.h"
#include "proto/e_common.pb.h"

#include <QDateTime>
#include <QNetworkRequest>
#include <QSslError>
#include <QWebSocket>

namespace {

constexpr int kMaxMissedPongs = 2;

const char* phaseName(NyoWebSocketClient::Phase phase)
{
    using Phase = NyoWebSocketClient::Phase;
    switch (phase) {
    case Phase::Connecting:
        return "Connecting";
    case Phase::AwaitingHeartbeat:
        return "AwaitingHeartbeat";
    case Phase::AwaitingPong:
        return "AwaitingPong";
    case Phase::AwaitingReconnect:
        return "AwaitingReconnect";
    case Phase::Stopped:
        return "Stopped";
    }
    return "Unknown";
}

const char* socketStateName(QAbstractSocket::SocketState state)
{
    static constexpr const char* kNames[] = {"Unconnected", "HostLookup", "Connecting", "Connected",
                                             "Bound",       "Listening",  "Closing"};
    const int index = int(state);
    return index >= 0 && index < int(std::size(kNames)) ? kNames[index] : "Unknown";
}

bool isHeartbeatPhase(NyoWebSocketClient::Phase phase)
{
    using Phase = NyoWebSocketClient::Phase;
    return phase == Phase::AwaitingHeartbeat || phase == Phase::AwaitingPong;
}

}

NyoWebSocketClient::NyoWebSocketClient(Options options, QObject* parent)
    : QObject(parent)
    , m_options(options)
{
    m_phaseTimer.setSingleShot(true);
    connect(&m_phaseTimer, &QTimer::timeout, this, &NyoWebSocketClient::onPhaseTimeout);
    writeLog(LogInfo, m_options.logTag, "NyoWebSocketClient: 构造完成, this=%p, mainConnect=%d",
             static_cast<void*>(this), m_options.mainConnect ? 1 : 0);
}

NyoWebSocketClient::~NyoWebSocketClient()
{
    writeLog(LogInfo, m_options.logTag, "NyoWebSocketClient: 析构开始, this=%p",
             static_cast<void*>(this));
    destroySocket();
}

void NyoWebSocketClient::open()
{
    if (m_ws) {
        writeLog(LogInfo, m_options.logTag,
                 "open: 已存在 socket，忽略重复调用, m_ws=%p, state=%s, phase=%s",
                 static_cast<void*>(m_ws), socketStateName(m_ws->state()), phaseName(m_phase));
        return;
    }
    if (m_renewing) {
        writeLog(LogInfo, m_options.logTag, "open: 正在等待 token 刷新，忽略重复调用");
        return;
    }
    if (m_awaitingTrust) {
        writeLog(LogInfo, m_options.logTag, "open: 正在等待系统证书读取，忽略重复调用");
        return;
    }
    if (UserAuth::instance().isAccessTokenValid()) {
        startHandshake();
        return;
    }
    // A handshake with an expired token is refused, and so would be every retry.
    writeLog(LogInfo, m_options.logTag, "open: accessToken无效，先刷新再连接");
    m_renewing = true;
    enterPhase(Phase::Connecting);
    const quint64 generation = m_openGeneration;
    UserAuth::instance().refreshToken(this, [this, generation](bool renewed) {
        m_renewing = false;
        if (generation != m_openGeneration)
            return;
        if (renewed)
            startHandshake();
        else
            awaitReconnect();
    });
}

void NyoWebSocketClient::startHandshake()
{
    const QUrl url = gateway::websocketUrl();
    if (!gateway::usesTls(url)) {
        openSocket(url);
        return;
    }
    // A socket reads Qt's default TLS configuration as it is made, which waits while the system's
    // authorities are still being read: it is made once they are.
    m_awaitingTrust = true;
    const quint64 generation = m_openGeneration;
    gateway::whenTrustReady(this, [this, generation, url] {
        if (generation != m_openGeneration)
            return;
        m_awaitingTrust = false;
        openSocket(url);
    });
}

void NyoWebSocketClient::openSocket(const QUrl& url)
{
    m_ws = new QWebSocket(QString(), QWebSocketProtocol::Version13, this);
    m_ws->setMaxAllowedIncomingFrameSize(kLargestIncomingMessage);
    m_ws->setMaxAllowedIncomingMessageSize(kLargestIncomingMessage);
    if (gateway::usesTls(url))
        m_ws->setSslConfiguration(
            gateway::withServiceTrust(QSslConfiguration::defaultConfiguration()));
    connectSocketSignals();
    QNetworkRequest request(url);
    applyConnectHeaders(request);
    enterPhase(Phase::Connecting);
    m_ws->open(request);
}

void NyoWebSocketClient::connectSocketSignals()
{
    QWebSocket* socket = m_ws;
    const char* tag = m_options.logTag;
    const auto current = [this, socket] { return socket == m_ws; };
    const auto peer = [socket] { return socket->peerAddress().toString().toUtf8(); };
    const auto local = [socket] { return socket->localAddress().toString().toUtf8(); };

    connect(socket, &QWebSocket::connected, this, [=, this] {
        if (current())
            onConnected();
    });
    connect(socket, &QWebSocket::disconnected, this, [=, this] {
        if (!current())
            return;
        writeLog(LogInfo, tag,
                 "WebSocket 连接断开, m_ws=%p, phase=%s, missedPongs=%d, peer=%s:%u, local=%s:%u, "
                 "closeCode=%d, closeReason=%s",
                 static_cast<void*>(socket), phaseName(m_phase), m_missedPongs, peer().constData(),
                 socket->peerPort(), local().constData(), socket->localPort(),
                 int(socket->closeCode()), qUtf8Printable(socket->closeReason()));
        onDisconnected();
    });
    connect(socket, &QWebSocket::stateChanged, this, [=, this](QAbstractSocket::SocketState state) {
        writeLog(LogInfo, tag,
                 "WebSocket 状态变化: state=%s, m_ws=%p, phase=%s, peer=%s:%u, "
                 "local=%s:%u",
                 socketStateName(state), static_cast<void*>(socket), phaseName(m_phase),
                 peer().constData(), socket->peerPort(), local().constData(), socket->localPort());
    });
    connect(socket, &QWebSocket::sslErrors, this, [=, this](const QList<QSslError>& errors) {
        if (!current())
            return;
        for (const QSslError& error : errors)
            writeLog(LogWarning, tag, "WebSocket SSL 错误: code=%d, msg=%s", int(error.error()),
                     qUtf8Printable(error.errorString()));
    });
    connect(socket, &QWebSocket::aboutToClose, this, [=, this] {
        if (!current())
            return;
        writeLog(LogInfo, tag,
                 "WebSocket 即将关闭(aboutToClose), m_ws=%p, phase=%s, closeCode=%d, "
                 "closeReason=%s, bytesToWrite=%lld",
                 static_cast<void*>(socket), phaseName(m_phase), int(socket->closeCode()),
                 qUtf8Printable(socket->closeReason()),
                 static_cast<long long>(socket->bytesToWrite()));
    });
    connect(socket, &QWebSocket::textMessageReceived, this, [=, this](const QString& text) {
        if (!current())
            return;
        writeLog(LogWarning, tag, "意外收到文本消息, len=%d, msg=%s", int(text.size()),
                 qUtf8Printable(text));
    });
    connect(socket, &QWebSocket::binaryMessageReceived, this, [=, this](const QByteArray& message) {
        if (current())
            onBinaryMessage(message);
    });
    connect(socket, &QWebSocket::pong, this, [=, this] {
        if (current())
            onPong();
    });
    connect(
        socket, &QWebSocket::errorOccurred, this, [=, this](QAbstractSocket::SocketError error) {
            if (!current())
                return;
            writeLog(
                LogWarning, tag,
                "WebSocket: code=%d, state=%s, phase=%s, peer=%s:%u, local=%s:%u, errorString=%s",
                int(error), socketStateName(socket->state()), phaseName(m_phase),
                peer().constData(), socket->peerPort(), local().constData(), socket->localPort(),
                qUtf8Printable(socket->errorString()));
            onError(error);
        });
}

void NyoWebSocketClient::applyConnectHeaders(QNetworkRequest& request) const
{
    const nexo::qz::common::AuthInfo credential = UserAuth::instance().authInfoWithAccessToken();
    request.setRawHeader("auth_info",
                         QByteArray::fromStdString(envelope::encodeAuthInfo(credential)));
    request.setRawHeader("X-Client-Type", "Lumiaro-Desktop");
    request.setRawHeader("X-Client-Version", "1.0.0");
    request.setRawHeader("X-Channel-Id", gateway::channelId().toUtf8());
    request.setRawHeader("userid", QByteArray::fromStdString(credential.user_info().user_id()));
    request.setRawHeader("tamsel36", UserSession::instance().tamsel36().toUtf8());
    if (m_options.commerceConnect)
        request.setRawHeader("CommerceConnect", "1");
    else
        request.setRawHeader("MainConnect", m_options.mainConnect ? "1" : "0");
}

std::chrono::milliseconds NyoWebSocketClient::durationOf(Phase phase) const
{
    const Timeouts& timeouts = m_options.timeouts;
    switch (phase) {
    case Phase::Connecting:
        return timeouts.connect;
    case Phase::AwaitingHeartbeat:
        return timeouts.silence;
    case Phase::AwaitingPong:
        return timeouts.pong;
    case Phase::AwaitingReconnect:
        return timeouts.reconnect;
    case Phase::Stopped:
        break;
    }
    return {};
}

void NyoWebSocketClient::enterPhase(Phase phase)
{
    const Phase old = m_phase;
    m_phaseTimer.stop();
    m_phase = phase;
    if (phase == Phase::Stopped) {
        writeLog(LogInfo, m_options.logTag, "enterPhase: %s -> %s (timer stopped)", phaseName(old),
                 phaseName(phase));
        return;
    }
    const std::chrono::milliseconds duration = durationOf(phase);
    m_phaseTimer.start(duration);
    if (!(isHeartbeatPhase(old) && isHeartbeatPhase(phase)))
        writeLog(LogInfo, m_options.logTag, "enterPhase: %s -> %s (timer=%d ms)", phaseName(old),
                 phaseName(phase), int(duration.count()));
}

void NyoWebSocketClient::onPhaseTimeout()
{
    switch (m_phase) {
    case Phase::AwaitingHeartbeat:
        enterPhase(Phase::AwaitingPong);
        ping();
        break;
    case Phase::AwaitingPong:
        ++m_missedPongs;
        writeLog(LogWarning, m_options.logTag, "pong 连续 %d 次超时", m_missedPongs);
        if (m_missedPongs < kMaxMissedPongs) {
            enterPhase(Phase::AwaitingPong);
            ping();
        } else {
            reopen();
        }
        break;
    case Phase::Connecting:
    case Phase::AwaitingReconnect:
        reopen();
        break;
    case Phase::Stopped:
        break;
    }
}

void NyoWebSocketClient::ping()
{
    if (m_ws)
        m_ws->ping();
}

void NyoWebSocketClient::noteSignOfLife()
{
    if (!isHeartbeatPhase(m_phase))
        return;
    m_missedPongs = 0;
    enterPhase(Phase::AwaitingHeartbeat);
}

void NyoWebSocketClient::awaitReconnect()
{
    if (m_phase != Phase::AwaitingReconnect)
        enterPhase(Phase::AwaitingReconnect);
}

void NyoWebSocketClient::onConnected()
{
    m_missedPongs = 0;
    enterPhase(Phase::AwaitingHeartbeat);
    emit connected();
}

void NyoWebSocketClient::onDisconnected()
{
    awaitReconnect();
    emit disconnected();
}

void NyoWebSocketClient::onBinaryMessage(const QByteArray& message)
{
    noteSignOfLife();
    emit binaryMessageReceived(message);
}

void NyoWebSocketClient::onPong()
{
    if (m_phase == Phase::AwaitingPong) {
        noteSignOfLife();
        return;
    }
    writeLog(LogWarning, m_options.logTag, "收到 pong，但当前 phase=%s, 忽略", phaseName(m_phase));
}

void NyoWebSocketClient::onError(QAbstractSocket::SocketError error)
{
    awaitReconnect();
    emit errorOccurred(error, m_ws ? m_ws->errorString() : QString());
}

void NyoWebSocketClient::reopen()
{
    writeLog(LogWarning, m_options.logTag, "reopen: phase=%s", phaseName(m_phase));
    destroySocket();
    open();
}

void NyoWebSocketClient::destroySocket()
{
    ++m_openGeneration;
    m_renewing = false;
    m_awaitingTrust = false;
    const bool wasConnected = socketOpen();
    if (m_ws) {
        writeLog(LogInfo, m_options.logTag, "destroySocket: m_ws=%p, state=%s, bytesToWrite=%lld",
                 static_cast<void*>(m_ws), socketStateName(m_ws->state()),
                 static_cast<long long>(m_ws->bytesToWrite()));
        QWebSocket* socket = m_ws;
        m_ws = nullptr;
        socket->disconnect(this);
        socket->close(QWebSocketProtocol::CloseCodeNormal, QString());
        socket->deleteLater();
    } else {
        writeLog(LogInfo, m_options.logTag, "destroySocket: m_ws=null");
    }
    enterPhase(Phase::Stopped);
    m_missedPongs = 0;
    if (wasConnected)
        emit disconnected();
}

bool NyoWebSocketClient::sendBinaryMessage(const QByteArray& data)
{
    // The guard of every write, whoever writes: a closed socket is never handed a frame.
    if (!socketOpen()) {
        writeLog(LogWarning, m_options.logTag,
                 "sendBinaryMessage: WebSocket 未连接, size=%d, state=%s, phase=%s",
                 int(data.size()), m_ws ? socketStateName(m_ws->state()) : "null",
                 phaseName(m_phase));
        return false;
    }
    if (m_ws->sendBinaryMessage(data) < 0) {
        writeLog(LogWarning, m_options.logTag,
                 "sendBinaryMessage: 底层返回 -1, 发送失败, size=%d, bytesToWrite=%lld, peer=%s:%u",
                 int(data.size()), static_cast<long long>(m_ws->bytesToWrite()),
                 qUtf8Printable(m_ws->peerAddress().toString()), m_ws->peerPort());
        return false;
    }
    return true;
}

bool NyoWebSocketClient::isConnected() const
{
    return socketOpen();
}

bool NyoWebSocketClient::socketOpen() const
{
    return m_ws && m_ws->state() == QAbstractSocket::ConnectedState;
}

void NyoWebSocketClient::onSystemResume()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 debounce = m_options.timeouts.resumeDebounce.count();
    if (debounce >= 1 && m_lastResumeMs >= 0 && now - m_lastResumeMs < debounce)
        return;
    m_lastResumeMs = now;
    writeLog(LogInfo, m_options.logTag, "onSystemResume: phase=%s, m_ws=%p", phaseName(m_phase),
             static_cast<void*>(m_ws));
    if (m_phase == Phase::Stopped) {
        writeLog(LogInfo, m_options.logTag, "onSystemResume: Stopped 状态忽略");
        return;
    }
    enterPhase(Phase::AwaitingReconnect);
}
