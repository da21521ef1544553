#include "net/RemoteMediaFetch.h"

#include "net/Gateway.h"
#include "net/NetworkAccess.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

RemoteMediaFetch::RemoteMediaFetch(const QUrl& url, QObject* parent, qint64 maxBytes)
    : QObject(parent)
    , m_url(url)
    , m_maxBytes(maxBytes)
{
    // The system's authorities may still be read on a worker: the request leaves once they are.
    gateway::whenTrustReady(this, [this] { send(); });
}

RemoteMediaFetch::~RemoteMediaFetch()
{
    releaseReply();
}

bool RemoteMediaFetch::isRemote(const QUrl& url)
{
    // QUrl keeps schemes in lower case.
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

void RemoteMediaFetch::send()
{
    m_medium.setFileTemplate(
        QDir(QDir::tempPath())
            .filePath(QCoreApplication::applicationName() + QStringLiteral("-media-XXXXXX")));
    if (!m_medium.open()) {
        // Reported once the caller, who may still be in the constructor, has connected.
        const QString reason = m_medium.errorString();
        QMetaObject::invokeMethod(this, [this, reason] { fail(reason); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(m_url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    m_reply = sharedNetworkAccessManager()->get(request);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &RemoteMediaFetch::onMetaDataChanged);
    connect(m_reply, &QNetworkReply::readyRead, this, &RemoteMediaFetch::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &RemoteMediaFetch::onFinished);
}

QString RemoteMediaFetch::tooLarge() const
{
    return QStringLiteral("The medium is larger than %1 bytes").arg(m_maxBytes);
}

void RemoteMediaFetch::onMetaDataChanged()
{
    // A declared size over the limit need not be downloaded to be refused.
    bool known = false;
    const qint64 declared =
        m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (known && declared > m_maxBytes && status / 100 == 2)
        fail(tooLarge());
}

void RemoteMediaFetch::onReadyRead()
{
    const QByteArray chunk = m_reply->readAll();
    if (m_medium.pos() + chunk.size() > m_maxBytes) {
        fail(tooLarge());
        return;
    }
    if (m_medium.write(chunk) != chunk.size())
        fail(m_medium.errorString());
}

void RemoteMediaFetch::onFinished()
{
    QNetworkReply* const reply = m_reply;
    if (reply->error() != QNetworkReply::NoError) {
        fail(reply->errorString());
        return;
    }
    onReadyRead();
    if (m_finished)
        return;
    releaseReply();
    if (!m_medium.flush() || !m_medium.seek(0)) {
        fail(m_medium.errorString());
        return;
    }
    m_finished = true;
    emit fetched();
}

void RemoteMediaFetch::fail(const QString& message)
{
    releaseReply();
    m_medium.remove();
    m_finished = true;
    emit failed(message);
}

void RemoteMediaFetch::releaseReply()
{
    if (!m_reply)
        return;
    QNetworkReply* const reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    if (reply->isRunning())
        reply->abort();
    reply->deleteLater();
}
