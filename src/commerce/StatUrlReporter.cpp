/*
 * Works through a queue with at most one request in flight. enqueue filters and appends, sendNext
 * takes the first address and sets the sending flag, and onFinished clears the flag and calls
 * sendNext again, so the end of one request starts the next. A failed request is logged and the
 * queue goes on.
 */
#include "commerce/StatUrlReporter.h"

#include "core/log/Log.h"
#include "net/NetworkAccess.h"
#include "net/UserSession.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QTimer>
#include <QUrl>

namespace commerce {
namespace {

constexpr const char* kLogTag = "StatUrlReporter";

QNetworkRequest statRequest(const QString& address, std::chrono::milliseconds timeout)
{
    QNetworkRequest request{QUrl(address)};
    request.setTransferTimeout(timeout);
    const UserSession& session = UserSession::instance();
    request.setRawHeader("TAMSEL36", session.tamsel36().toUtf8());
    request.setRawHeader("USERID", session.userId().toUtf8());
    request.setRawHeader("USERTYPE", QByteArray::number(session.userIdType()));
    return request;
}

}

void StatUrlReporter::reportUrls(const QStringList& urls)
{
    if (urls.isEmpty())
        return;
    // Made on the first non-empty list and never deleted, so a request in flight keeps its
    // reporter.
    static StatUrlReporter* reporter = new StatUrlReporter;
    reporter->enqueue(urls);
}

StatUrlReporter::StatUrlReporter(std::chrono::milliseconds timeout)
    : m_timeout(timeout)
    , m_networkManager(sharedNetworkAccessManager())
{
}

void StatUrlReporter::enqueue(const QStringList& urls)
{
    for (const QString& address : urls) {
        if (address.isEmpty())
            continue;
        if (QUrl(address).scheme() != QLatin1StringView("https")) {
            writeLog(LogWarning, kLogTag, "skip non-HTTPS stat url: %s", qUtf8Printable(address));
            continue;
        }
        m_pendingUrls.append(address);
    }
    sendNext();
}

void StatUrlReporter::sendNext()
{
    // The flag set in the body ends the loop after one request; the rest of the queue waits for
    // onFinished.
    while (!m_isSending && !m_pendingUrls.isEmpty()) {
        const QString address = m_pendingUrls.takeFirst();
        if (address.isEmpty())
            continue;
        m_isSending = true;
        QNetworkReply* reply = m_networkManager->get(statRequest(address, m_timeout));

        // As a child of the reply, the timer dies with it. It limits the whole request, while the
        // transfer timeout in statRequest only ends one on which no bytes move.
        auto* timer = new QTimer(reply);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, reply, [this, reply] {
            writeLog(LogWarning, kLogTag, "GET stat timed out: url=%s timeout_ms=%d",
                     qUtf8Printable(reply->url().toString()), int(m_timeout.count()));
            // Aborting makes the reply emit finished, so the queue also moves on after a timeout.
            reply->abort();
        });
        timer->start(m_timeout);

        // The errors are not ignored: the request fails, and the finished handler says so.
        connect(reply, &QNetworkReply::sslErrors, reply, [](const QList<QSslError>& errors) {
            for (const QSslError& error : errors)
                writeLog(LogWarning, kLogTag, "SSL error: %s", qUtf8Printable(error.errorString()));
        });
        connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(*reply); });
        writeLog(LogInfo, kLogTag, "GET stat started: url=%s", qUtf8Printable(address));
    }
}

void StatUrlReporter::onFinished(QNetworkReply& reply)
{
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray address = reply.url().toString().toUtf8();
    // With no HTTP answer the attribute is empty and toInt gives 0, which counts as failed.
    if (reply.error() != QNetworkReply::NoError || status < 200 || status > 299) {
        writeLog(
            LogWarning, kLogTag, "GET stat failed: url=%s http_status=%d network_error=%d err=%s",
            address.constData(), status, int(reply.error()), qUtf8Printable(reply.errorString()));
    } else {
        writeLog(LogInfo, kLogTag, "GET stat succeeded: url=%s http_status=%d", address.constData(),
                 status);
    }
    // This runs inside the reply's own signal, so the reply may only be deleted later.
    reply.deleteLater();
    m_isSending = false;
    sendNext();
}

}
