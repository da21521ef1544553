/*
 * Creates the main websocket client on first use, feeds its binary frames to the push router, and
 * turns certain failures into sessionEnded. Those failures arrive by two ways: as a result code in
 * a reply that the router reports, or as a code inside the socket's error text when the handshake
 * is refused. close leaves the client usable, while shutdown is final.
 */
#include "net/MainConnection.h"

#include "core/log/Log.h"
#include "net/ResultCodes.h"

#include <utility>

namespace {

// The connection's lines are read with the host window's, where they have always been filed.
constexpr char kLifetimeTag[] = "MainWindowManager";

/// A handshake refused for one of these codes names it in the socket's error text.
constexpr int kSessionEndingSocketCodes[] = {resultcode::kSignedInElsewhere,
                                             resultcode::kAccountBanned};

}

MainConnection::MainConnection(QObject* parent, NyoWebSocketClient::Timeouts timeouts,
                               ClientMaker makeClient)
    : QObject(parent)
    , m_timeouts(timeouts)
    , m_makeClient(std::move(makeClient))
{
    connect(&m_router, &PushRouter::replyFailed, this, &MainConnection::onReplyFailed);
}

MainConnection::~MainConnection()
{
    // The client must go while m_router still exists. Left to QObject's destructor as a mere
    // child, it would be deleted only after the members it is connected to.
    shutdown();
}

NyoWebSocketClient* MainConnection::client()
{
    // After shutdown m_client is null, so this hands out null instead of making another client.
    if (m_client || m_shutDown)
        return m_client;
    const NyoWebSocketClient::Options options{
        .mainConnect = true, .logTag = "MainWS", .timeouts = m_timeouts};
    m_client = m_makeClient ? m_makeClient(options, this) : new NyoWebSocketClient(options, this);
    writeLog(LogInfo, kLifetimeTag, "MainWS 已创建, client=%p", static_cast<void*>(m_client));
    connect(m_client, &NyoWebSocketClient::binaryMessageReceived, &m_router,
            &PushRouter::handleFrame);
    connect(m_client, &NyoWebSocketClient::errorOccurred, this, &MainConnection::onSocketError);
    connect(m_client, &NyoWebSocketClient::connected, this, &MainConnection::connected);
    return m_client;
}

void MainConnection::close()
{
    if (!m_client)
        return;
    m_client->destroySocket();
    writeLog(LogInfo, kLifetimeTag, "closeMainWs: client=%p", static_cast<void*>(m_client));
}

void MainConnection::shutdown()
{
    if (m_shutDown)
        return;
    // The navigator's teardown has closed the socket just before: it is not closed twice.
    if (m_client && m_client->phase() != NyoWebSocketClient::Phase::Stopped)
        close();
    m_shutDown = true;
    // The flag is set and the member cleared before the delete runs, so code that calls client()
    // during the client's destruction gets null, neither a dying object nor a new one.
    delete std::exchange(m_client, nullptr);
}

void MainConnection::onSystemResume()
{
    if (m_client)
        m_client->onSystemResume();
}

void MainConnection::onReplyFailed(int funRet)
{
    // Other failed replies do not concern the session and are dropped here.
    if (!resultcode::endsSession(funRet))
        return;
    writeLog(LogWarning, PushRouter::kLogTag,
             "handleIncomingMessage: 鉴权失败(fun_ret=%d)，自动登出", funRet);
    emit sessionEnded(resultCodeMessage(funRet));
}

void MainConnection::onSocketError(QAbstractSocket::SocketError code, const QString& message)
{
    writeLog(LogWarning, PushRouter::kLogTag, "m_mainWsClient errorOccurred: code=%d, %s",
             int(code), message.toLocal8Bit().constData());
    // The error enum does not carry the server's code, so its decimal digits are looked for in the
    // text. Returning at the first match keeps it to one sessionEnded per error.
    for (const int ending : kSessionEndingSocketCodes) {
        if (message.contains(QString::number(ending))) {
            emit sessionEnded(resultCodeMessage(ending));
            return;
        }
    }
}
