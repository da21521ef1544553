#pragma once

#include "download/transfer/HttpResponseParser.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QObject>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class ConnectionPool;
class QSslSocket;
class QTimer;
class VyrDownloadDiskWorker;
struct DiskOpResult;

/// The thread on which a scheduler's own HTTP/1.1 transfers run, with the connections they leave
/// open for the next.
class TransportThread {
public:
    /// Takes calls to the thread from any thread, for as long as the thread is there.
    class Mailbox {
    public:
        /// Runs `call` on the thread later; nothing when the thread has ended.
        void post(std::function<void()> call);

    private:
        friend class TransportThread;
        std::mutex m_mutex;
        QObject* m_home = nullptr;
    };

    TransportThread();
    /// Ends the transfers still on it, on the thread, then the thread.
    ~TransportThread();

    /// Lives on the thread, and owns the transfers there.
    QObject* home() const { return m_home; }
    const std::shared_ptr<Mailbox>& mailbox() const { return m_mailbox; }
    /// Used only on the thread.
    ConnectionPool& pool() const { return *m_pool; }

private:
    QThread m_thread;
    QObject* m_home;
    ConnectionPool* m_pool; ///< A child of the home.
    std::shared_ptr<Mailbox> m_mailbox = std::make_shared<Mailbox>();
};

/// One GET over a socket of its own, on the transport thread: it follows redirects, hands the
/// final response's head on, and writes the body to the part file from that thread, reading the
/// socket only while the disk keeps up.
class DirectHttpGet : public QObject {
    Q_OBJECT

public:
    struct Setup {
        quint64 taskId;
        QUrl url;
        qint64 offset;
        QString validator;
        qint64 chunkBytes;
        qint64 bufferedBytesBound;
        std::chrono::milliseconds idleTimeout;
        VyrDownloadDiskWorker* disk;
        /// Set by the application thread once the transfer is closed: no write may follow.
        std::shared_ptr<std::atomic<bool>> closed;
    };

    /// Made on any thread, for `thread`; nothing is sent before `start`.
    DirectHttpGet(Setup setup, TransportThread& thread);
    ~DirectHttpGet() override;

    /// Sends the request from the transport thread. Any thread, once, after the signals have been
    /// connected: on a kept connection the whole response may be read before this returns.
    void start();
    /// The part file is open: the body may go there. Any thread.
    void receive();
    /// Stops the transfer and deletes it on its thread. Any thread; no signal follows.
    void end();

signals:
    void responded(int status, const HttpResponseParser::Headers& headers);
    /// The network side is over, with `error`, before what arrived has reached the disk.
    void networkEnded(QNetworkReply::NetworkError error, const QString& message, const QUrl& url);
    void written(qint64 partFileSize);
    void completed();
    void failed(QNetworkReply::NetworkError error, bool disk);

private:
    void begin();
    /// `fresh`: a new connection even when the pool has one to the same origin.
    void connectTo(const QUrl& url, bool fresh = false);
    /// A request on a reused connection that the server closed before it answered is sent
    /// again on a new one, as a browser does; true when that happened.
    bool resendOnFreshConnection();
    void followRedirect();
    void sendRequest();
    void pump();
    /// True when the response was a redirect, now being followed; false also while the
    /// redirect's body is read first, to leave the connection for the next request.
    bool handleHead();
    void onSocketError();
    void endNetwork(QNetworkReply::NetworkError error, const QString& message);
    void dropSocket();
    /// Gives the socket to the pool when the response has left it fit for another request.
    void releaseSocket();
    /// `gathered`: what has arrived is written even when it is less than a chunk.
    void writeSome(bool gathered = false);
    void onWritten(const DiskOpResult& result);
    void settle();
    void checkIdle();
    void logReply();
    bool mayRead() const;
    /// What has been read from the socket and has not reached the disk yet.
    qint64 bufferedBytes() const;
    qint64 gatherBytes() const;

    Setup m_setup;
    QObject* m_home;
    ConnectionPool& m_pool;
    std::shared_ptr<TransportThread::Mailbox> m_mailbox;
    QUrl m_url;
    int m_redirects = 0;
    QSslSocket* m_socket = nullptr;
    HttpResponseParser m_parser;
    bool m_headHandled = false;
    bool m_reused = false; ///< The socket came from the pool.
    bool m_answering = false; ///< A byte of the response has arrived on the socket.
    std::optional<QUrl> m_redirect; ///< Followed once the redirect's body has been read.
    int m_status = 0; ///< Of the response handed on; 0 until then.
    QByteArray m_gathering;
    std::deque<QByteArray> m_ready;
    QTimer* m_idleTimer = nullptr;
    QTimer* m_gatherTimer = nullptr;
    QElapsedTimer m_sinceActivity;
    bool m_receiving = false;
    bool m_writePending = false;
    qint64 m_writingBytes = 0;
    bool m_peerClosed = false;
    bool m_networkEnded = false;
    bool m_settled = false;
    bool m_logged = false;
    QNetworkReply::NetworkError m_error = QNetworkReply::NoError;
};
