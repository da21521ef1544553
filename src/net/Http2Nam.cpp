/*
 * A network access manager that prepares the TLS settings of every request it creates and logs
 * every reply that finishes. Requests of all kinds pass through createRequest, so callers need no
 * setup of their own. The application's thread shares one instance, held by a QPointer that turns
 * null when the manager is deleted; other threads get a new instance per call.
 */
#include "net/Http2Nam.h"

#include "core/log/Log.h"
#include "net/Gateway.h"
#include "net/NetworkAccess.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThread>

namespace {

constexpr char kTag[] = "Network";
constexpr int kTransferTimeoutMs = 30000;

const char* operationName(QNetworkAccessManager::Operation operation)
{
    switch (operation) {
    case QNetworkAccessManager::HeadOperation:
        return "HEAD";
    case QNetworkAccessManager::GetOperation:
        return "GET";
    case QNetworkAccessManager::PutOperation:
        return "PUT";
    case QNetworkAccessManager::PostOperation:
        return "POST";
    case QNetworkAccessManager::DeleteOperation:
        return "DELETE";
    case QNetworkAccessManager::CustomOperation:
        return "CUSTOM";
    case QNetworkAccessManager::UnknownOperation:
        break;
    }
    return "INVALID";
}

/// Offers HTTP/2 by ALPN unless the caller asked for HTTP/1.1 only, and trusts the services'
/// authority. A plain request has no handshake, and so never reads the system's authorities.
void prepareTls(QNetworkRequest& request)
{
    const QVariant allowed = request.attribute(QNetworkRequest::Http2AllowedAttribute);
    // An unset attribute counts as allowed; only an explicit false limits the request to HTTP/1.1.
    const bool http2 = !allowed.isValid() || allowed.toBool();
    if (http2)
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, true);
    if (!gateway::usesTls(request.url()))
        return;
    // Starts from the request's own configuration, so other TLS settings of the caller survive.
    // The call can block while the system's authorities are being read, which is why a sender on
    // the application's thread goes through gateway::whenTrustReady first.
    QSslConfiguration tls = gateway::withServiceTrust(request.sslConfiguration());
    if (http2)
        tls.setAllowedNextProtocols(
            {QSslConfiguration::ALPNProtocolHTTP2, QSslConfiguration::NextProtocolHttp1_1});
    else
        tls.setAllowedNextProtocols({QSslConfiguration::NextProtocolHttp1_1});
    // sslConfiguration() gave a copy, so the changes count only once they are stored back.
    request.setSslConfiguration(tls);
}

QByteArray negotiatedProtocol(const QNetworkReply& reply)
{
    return reply.sslConfiguration().nextNegotiatedProtocol();
}

void logFinished(const QNetworkReply& reply)
{
    const QByteArray alpn = negotiatedProtocol(reply);
    // Addresses may carry tokens in their queries.
    const QUrl url = reply.url().adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    writeLog(LogInfo, kTag, "reply: proto=%s alpn=%s op=%s status=%d error=%d url=%s",
             replyProtocolName(reply), alpn.isEmpty() ? "-" : alpn.constData(),
             operationName(reply.operation()), httpStatus(reply), int(reply.error()),
             qUtf8Printable(url.toDisplayString()));
}

}

Http2Nam::Http2Nam(QObject* parent)
    : QNetworkAccessManager(parent)
{
    // The limit is on silence, not on total time: a download of five minutes goes on as long as
    // some bytes arrive within each 30 s.
    setTransferTimeout(kTransferTimeoutMs);
    const bool tls = QSslSocket::supportsSsl();
    writeLog(LogInfo, kTag,
             "NAM ready: ssl=%s backend=%s libBuild=%s libRuntime=%s http2=enabled (ALPN h2)",
             tls ? "yes" : "no", qUtf8Printable(QSslSocket::activeBackend()),
             qUtf8Printable(QSslSocket::sslLibraryBuildVersionString()),
             qUtf8Printable(QSslSocket::sslLibraryVersionString()));
    if (!tls)
        writeLog(LogWarning, kTag, "SSL/TLS unavailable; HTTPS and HTTP/2 ALPN will fail.");
    writeLog(LogInfo, kTag, "NAM default transfer idle timeout: %lld ms",
             qint64(kTransferTimeoutMs));
}

QNetworkReply* Http2Nam::createRequest(Operation operation, const QNetworkRequest& request,
                                       QIODevice* outgoingData)
{
    // The caller's request is const and stays as it was; the TLS settings go into this copy.
    QNetworkRequest changed = request;
    prepareTls(changed);
    QNetworkReply* reply = QNetworkAccessManager::createRequest(operation, changed, outgoingData);
    if (!reply) {
        writeLog(LogWarning, kTag, "createRequest returned null: op=%s url=%s",
                 operationName(operation),
                 qUtf8Printable(request.url()
                                    .adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment)
                                    .toDisplayString()));
        return nullptr;
    }
    // Connected before the caller gets the reply, so on the same thread the log line is written
    // ahead of the caller's own handlers for `finished`.
    connect(reply, &QNetworkReply::finished, this, [reply] { logFinished(*reply); });
    return reply;
}

const char* replyProtocolName(const QNetworkReply& reply)
{
    // Either sign is enough: the attribute that Qt sets on the reply, or "h2" agreed in the TLS
    // handshake. Without them the answer below is inferred from the scheme alone.
    if (reply.attribute(QNetworkRequest::Http2WasUsedAttribute).toBool()
        || negotiatedProtocol(reply) == QSslConfiguration::ALPNProtocolHTTP2)
        return "HTTP/2";
    const QString scheme = reply.url().scheme();
    if (scheme == QLatin1StringView("https") || scheme == QLatin1StringView("http"))
        return "HTTP/1.1";
    return "unknown";
}

int httpStatus(const QNetworkReply& reply)
{
    // An attribute that was not set is an invalid QVariant, which toInt() turns into 0.
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

namespace {

QPointer<Http2Nam>& theSharedManager()
{
    static QPointer<Http2Nam> shared;
    return shared;
}

}

QNetworkAccessManager* sharedNetworkAccessManager(QObject* owner)
{
    QCoreApplication* application = QCoreApplication::instance();
    // Only the application's thread gets past this test, so the shared pointer needs no lock.
    // Elsewhere the new manager belongs to `owner`; with a null owner the caller has to delete it.
    if (!application || !application->thread()->isCurrentThread())
        return new Http2Nam(owner);
    QPointer<Http2Nam>& shared = theSharedManager();
    // Null on the first call and again after endSharedNetworkAccessManager, and a new manager is
    // made in both cases.
    if (!shared)
        shared = new Http2Nam(application);
    return shared;
}

// Has no effect when no shared manager exists, so a second call does no harm. Callers must not
// keep the old pointer beyond this.
void endSharedNetworkAccessManager()
{
    // Its destructor waits for its thread.
    delete theSharedManager().data();
}
