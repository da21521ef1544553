#pragma once

#include <QBuffer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkReply;

/// Fetches a sound or a video whole through the program's own network, which checks the server's
/// certificate against the system's authorities and the one that services.json adds, so that a
/// media player whose own TLS would check nothing plays it from memory instead of opening the
/// address itself. Redirects never lead from HTTPS to plain HTTP. GUI thread only.
class RemoteMediaFetch : public QObject {
    Q_OBJECT
public:
    /// Starts fetching `url` at once; deleting the fetch ends it.
    RemoteMediaFetch(const QUrl& url, QObject* parent);
    ~RemoteMediaFetch() override;

    /// True for the addresses that a player must not open itself: HTTP and HTTPS.
    static bool isRemote(const QUrl& url);

    QUrl url() const { return m_url; }
    /// The medium, open for reading and seeking, once `fetched`; it lives as long as the fetch.
    QIODevice* device() { return &m_medium; }
    bool isFinished() const { return m_finished; }

signals:
    void fetched();
    /// The network's reason: a certificate nobody vouches for, a refused connection, an answer
    /// other than 2xx.
    void failed(const QString& message);

private:
    void send();
    void onFinished();

    QUrl m_url;
    QPointer<QNetworkReply> m_reply;
    QBuffer m_medium;
    bool m_finished = false;
};
