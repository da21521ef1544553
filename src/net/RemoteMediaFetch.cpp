#include "net/RemoteMediaFetch.h"

#include "net/Gateway.h"
#include "net/NetworkAccess.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

RemoteMediaFetch::RemoteMediaFetch(const QUrl& url, QObject* parent)
    : QObject(parent)
    , m_url(url)
{
    // The system's authorities may still be read on a worker: the request leaves once they are.
    gateway::whenTrustReady(this, [this] { send(); });
}

RemoteMediaFetch::~RemoteMediaFetch()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

bool RemoteMediaFetch::isRemote(const QUrl& url)
{
    // QUrl keeps schemes in lower case.
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

void RemoteMediaFetch::send()
{
    QNetworkRequest request(m_url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    m_reply = sharedNetworkAccessManager()->get(request);
    connect(m_reply, &QNetworkReply::finished, this, &RemoteMediaFetch::onFinished);
}

void RemoteMediaFetch::onFinished()
{
    QNetworkReply* const reply = m_reply;
    reply->deleteLater();
    m_finished = true;
    if (reply->error() != QNetworkReply::NoError) {
        emit failed(reply->errorString());
        return;
    }
    m_medium.setData(reply->readAll());
    m_medium.open(QIODevice::ReadOnly);
    emit fetched();
}
