/*
 * Posts a serialized Request to the gateway and hands the decoded Reply, or an error, to the
 * caller's callbacks. sendQzProxyRequest builds the post and, for TLS, lets it wait until the
 * trust is ready; send posts it and records the reply in m_pending; onReplyFinished takes it out
 * again and decodes it. A shared Call carries names and callbacks along this path. Destroying the
 * client aborts what is pending without calling back.
 */
#include "net/NetworkClient.h"

#include "core/log/Log.h"
#include "core/log/LoggableUrl.h"
#include "net/Envelope.h"
#include "net/Gateway.h"
#include "net/Http2Nam.h"
#include "net/NetworkAccess.h"
#include "proto/e_connect.pb.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslSocket>
#include <QThread>

namespace {

constexpr char kTag[] = "Network";
constexpr char kContentType[] = "application/x-protobuf";
constexpr char kUserAgent[] = "Lumiaro/1.0";
// Qt's own network error codes are not negative, so a callback can tell -1 from a transport error.
constexpr int kParseFailure = -1;

}

// What one request needs until its reply is finished. `reply` stays null until send; afterwards
// the connection to `finished` keeps the Call alive.
struct NetworkClient::Call {
    QNetworkReply* reply = nullptr;
    QByteArray servant;
    QByteArray func;
    ReplyCallback onSuccess;
    FailureCallback onFailure;
};

NetworkClient::NetworkClient(QObject* parent)
    : QObject(parent)
{
    if (!QSslSocket::supportsSsl())
        writeLog(LogWarning, kTag, "SSL/TLS support is not available. HTTPS requests will fail.");
}

NetworkClient::~NetworkClient()
{
    const QList<QPointer<QNetworkReply>> pending = std::exchange(m_pending, {});
    for (const QPointer<QNetworkReply>& reply : pending) {
        // A reply that has already been deleted, for example along with its manager, has turned
        // its QPointer null.
        if (!reply)
            continue;
        // abort() emits `finished`, so the connection is cut first; otherwise onReplyFinished
        // would run its callbacks in the middle of this destructor.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    // A callback may be destroying this client while its reply is still being handled, and a
    // private manager takes its replies with it.
    if (m_accessManager && m_accessManager->parent() == this) {
        // Without this, QObject's destructor would delete the manager at once as a child, ahead of
        // the deferred delete.
        m_accessManager->setParent(nullptr);
        m_accessManager->deleteLater();
    }
}

QNetworkAccessManager* NetworkClient::accessManager()
{
    // A client may be made on one thread and moved to another before its first call; a manager
    // serves only the thread that it lives on.
    if (!m_accessManager || m_accessManager->thread() != QThread::currentThread()) {
        // Only a private manager is this client's to delete; the shared one is a child of the
        // application and serves others too.
        if (m_accessManager && m_accessManager->parent() == this)
            m_accessManager->deleteLater();
        m_accessManager = sharedNetworkAccessManager(this);
    }
    return m_accessManager;
}

void NetworkClient::sendQzProxyRequest(const nexo::qz::e_connect_server::Request& request,
                                       ReplyCallback onSuccess, FailureCallback onFailure)
{
    auto call = std::make_shared<Call>();
    call->servant = QByteArray::fromStdString(request.servant_name());
    call->func = QByteArray::fromStdString(request.func_name());
    const QByteArray body = serializeMessage(request);
    if (body.isEmpty()) {
        writeLog(LogWarning, kTag, "QzProxy serialize failed: servant=%s func=%s",
                 call->servant.constData(), call->func.constData());
        return;
    }
    const QUrl url = gateway::clientUrl();
    QNetworkRequest post(url);
    post.setHeader(QNetworkRequest::UserAgentHeader, kUserAgent);
    post.setHeader(QNetworkRequest::ContentTypeHeader, kContentType);
    post.setRawHeader("X-Channel-Id", gateway::channelId().toUtf8());
    call->onSuccess = std::move(onSuccess);
    call->onFailure = std::move(onFailure);
    // A plain connection needs no certificate authorities, so it leaves without waiting for them.
    if (!gateway::usesTls(url)) {
        send(call, post, body);
        return;
    }
    // The client is passed as the context, so a send still waiting when the client is destroyed is
    // dropped and the captured `this` is not used. The lambda is mutable because it changes its
    // own copy of `post`.
    gateway::whenTrustReady(this, [this, call, post, body]() mutable {
        post.setSslConfiguration(gateway::withServiceTrust(post.sslConfiguration()));
        send(call, post, body);
    });
}

void NetworkClient::send(const std::shared_ptr<Call>& call, const QNetworkRequest& post,
                         const QByteArray& body)
{
    // The manager is fetched only now, on the thread that really sends. `finished` is delivered
    // later through the event loop, so connecting after the post misses nothing.
    call->reply = accessManager()->post(post, body);
    writeLog(LogInfo, kTag, "QzProxy send: reply=%p servant=%s func=%s url=%s bytes=%d",
             static_cast<void*>(call->reply), call->servant.constData(), call->func.constData(),
             qUtf8Printable(loggableUrl(post.url())), int(body.size()));
    m_pending.append(call->reply);
    connect(call->reply, &QNetworkReply::finished, this, [this, call] { onReplyFinished(*call); });
}

void NetworkClient::onReplyFinished(const Call& call)
{
    QNetworkReply* reply = call.reply;
    // Taken out before any callback runs, so that a destructor reached from a callback does not
    // abort the reply being handled here.
    m_pending.removeAll(reply);
    // Only schedules the deletion; the reply can still be read below.
    reply->deleteLater();
    const int status = httpStatus(*reply);
    // The callbacks may destroy this client, and with it `call`.
    const ReplyCallback onSuccess = call.onSuccess;
    const FailureCallback onFailure = call.onFailure;

    if (reply->error() != QNetworkReply::NoError) {
        writeLog(LogWarning, kTag,
                 "QzProxy failed: reply=%p servant=%s func=%s proto=%s status=%d error=%d "
                 "detail=%s",
                 static_cast<void*>(reply), call.servant.constData(), call.func.constData(),
                 replyProtocolName(*reply), status, int(reply->error()),
                 qUtf8Printable(reply->errorString()));
        callIfSet(onFailure, int(reply->error()), reply->errorString());
        return;
    }
    const QByteArray body = reply->readAll();
    nexo::qz::e_connect_server::Reply answer;
    if (!answer.ParseFromArray(body.constData(), int(body.size()))) {
        writeLog(LogWarning, kTag,
                 "QzProxy parse failed: reply=%p servant=%s func=%s status=%d bytes=%d",
                 static_cast<void*>(reply), call.servant.constData(), call.func.constData(), status,
                 int(body.size()));
        callIfSet(onFailure, kParseFailure, QStringLiteral("解析响应失败"));
        return;
    }
    writeLog(LogInfo, kTag,
             "QzProxy reply: reply=%p servant=%s func=%s proto=%s status=%d ret=%d fun_ret=%d "
             "bytes=%d",
             static_cast<void*>(reply), call.servant.constData(), call.func.constData(),
             replyProtocolName(*reply), status, answer.ret(), answer.fun_ret(), int(body.size()));
    // Success means that a Reply was decoded: `ret` and `fun_ret` are logged but not judged, which
    // is left to the callback. No member may be touched after this call.
    callIfSet(onSuccess, answer);
}
