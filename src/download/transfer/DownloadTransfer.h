#pragma once

#include "download/common/DownloadSettings.h"
#include "download/common/DownloadTypes.h"
#include "download/transfer/HttpResponseParser.h"
#include "download/transfer/TokenBucket.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

class DirectHttpGet;
class QNetworkAccessManager;
class TransportThread;
class VyrDownloadDiskWorker;
struct DiskOpResult;

/// What the transfers of one scheduler share.
struct TransferContext {
    DownloadSettings settings;
    VyrDownloadDiskWorker& disk;
    TokenBucket throttle{settings.utility};
    /// Where the transfers over our own sockets run; made with the first and kept, with the
    /// connections they leave open, for those that follow.
    std::shared_ptr<TransportThread> transport = {};
};

struct DownloadFailure {
    enum class Partial { Keep, Discard };

    VyrDownloadError error;
    Partial partial = Partial::Discard;
    bool retryable = false;
    std::optional<std::chrono::milliseconds> retryAfter = std::nullopt;
};

/// One GET request, and the flow of its body into the task's part file.
///
/// An interactive or normal transfer over plain HTTP or HTTPS without a proxy runs over a socket
/// of its own on the transport thread, which writes the body to the disk itself: the application
/// thread sees only the head, the progress and the end. A throttled transfer, one through a proxy,
/// and one to an address with credentials in it go through Qt's network stack instead, which
/// also meets a server that speaks only HTTP/2.
class DownloadTransfer : public QObject {
    Q_OBJECT

public:
    struct Request {
        quint64 taskId;
        QUrl url;
        VyrDownloadPriority priority;
        qint64 offset; ///< Above 0, only the rest of the file is asked for…
        QString validator; ///< …provided that the file still has this ETag or date.
    };

    DownloadTransfer(const Request& request, QNetworkAccessManager& network,
                     TransferContext& context, QObject* parent);
    ~DownloadTransfer() override;

    int status() const { return m_status; }
    QByteArray header(QAnyStringView name) const;
    /// -1 when the response does not give a size.
    qint64 contentLength() const;

    /// Starts moving the body, once the part file is open. Until then it waits in the reply.
    void receive();
    void raisePriority(VyrDownloadPriority priority);
    /// Aborts the request. No signal follows.
    void close();

signals:
    /// The status and the headers of the final response are there.
    void responded();
    void written(qint64 partFileSize);
    /// The whole body is in the part file.
    void completed();
    void failed(const DownloadFailure& failure);

private:
    void startReply(const Request& request, QNetworkAccessManager& network);
    void startDirect(const Request& request);
    void onDirectResponded(int status, const HttpResponseParser::Headers& headers);
    void onDirectNetworkEnded(QNetworkReply::NetworkError error, const QString& message,
                              const QUrl& url);
    void logNetworkError(QNetworkReply::NetworkError error, QString message, const QUrl& url);
    bool isThrottled() const { return m_priority == VyrDownloadPriority::Utility; }
    /// What the reply may hold before its socket waits for the disk.
    qint64 bufferedBytesBound() const;
    void applyReadBuffer();
    void checkResponseMetadata();
    /// Ends the reply when nothing arrived for the idle timeout.
    void checkIdle();
    void onReplyFinished();
    /// `gathered`: what has arrived is written even when it is less than a chunk.
    void pumpReply(bool gathered = false);
    void writeChunk(qint64 available);
    void onChunkWritten(const DiskOpResult& result);
    void failWithNetworkError();

    TransferContext& m_context;
    const quint64 m_taskId;
    VyrDownloadPriority m_priority;
    QPointer<QNetworkReply> m_reply;
    std::shared_ptr<TransportThread> m_transport;
    DirectHttpGet* m_direct = nullptr; ///< Lives on the transport thread, until `close`.
    std::shared_ptr<std::atomic<bool>> m_directClosed;
    HttpResponseParser::Headers m_headers;
    QTimer m_throttleTimer;
    QTimer m_idleTimer;
    QTimer m_gatherTimer;
    QElapsedTimer m_sinceActivity;
    int m_status = 0;
    bool m_receiving = false;
    bool m_writePending = false;
    bool m_networkFinished = false;
};
