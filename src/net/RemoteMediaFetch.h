#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTemporaryFile>
#include <QUrl>

class QNetworkReply;

/// Fetches a sound or a video whole through the program's own network, which checks the server's
/// certificate against the system's authorities and the one that services.json adds, so that a
/// media player whose own TLS would check nothing plays it from a local file instead of opening
/// the address itself. Redirects never lead from HTTPS to plain HTTP. The medium goes to a
/// temporary file in the user's temporary folder as it arrives, so memory does not grow with its
/// size; the file goes with the fetch, or at once when the fetch fails. GUI thread only.
class RemoteMediaFetch : public QObject {
    Q_OBJECT
public:
    /// No medium the players are given comes near this; a larger one fails as the network does.
    static constexpr qint64 kMaxMediumBytes = qint64(1) << 30;

    /// Starts fetching `url` at once; deleting the fetch ends it and removes its file. A medium
    /// larger than `maxBytes` fails.
    RemoteMediaFetch(const QUrl& url, QObject* parent, qint64 maxBytes = kMaxMediumBytes);
    ~RemoteMediaFetch() override;

    /// True for the addresses that a player must not open itself: HTTP and HTTPS.
    static bool isRemote(const QUrl& url);

    QUrl url() const { return m_url; }
    /// The medium, open for reading and seeking from its start, once `fetched`; it lives as long
    /// as the fetch.
    QIODevice* device() { return &m_medium; }
    bool isFinished() const { return m_finished; }

signals:
    void fetched();
    /// The network's reason: a certificate nobody vouches for, a refused connection, an answer
    /// other than 2xx, a medium above the limit or a file that cannot be written.
    void failed(const QString& message);

private:
    void send();
    void onMetaDataChanged();
    void onReadyRead();
    void onFinished();
    /// Ends the transfer, throws the partial medium away and reports `message`.
    void fail(const QString& message);
    /// Lets the reply go without a word from it.
    void releaseReply();
    QString tooLarge() const;

    QUrl m_url;
    qint64 m_maxBytes;
    QPointer<QNetworkReply> m_reply;
    QTemporaryFile m_medium;
    bool m_finished = false;
};
