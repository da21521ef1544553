#include "download/transfer/DownloadTransfer.h"

#include "download/common/DownloadLog.h"
#include "download/disk/VyrDownloadDiskWorker.h"
#include "download/transfer/DirectHttpGet.h"
#include "download/transfer/HttpRules.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>

namespace {

QNetworkRequest buildRequest(const DownloadTransfer::Request& wanted)
{
    QNetworkRequest request(wanted.url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // Sizes and ranges must count the bytes of the file itself.
    request.setRawHeader("Accept-Encoding", "identity");
    // A slow reader must not hold up the connection that everything else shares.
    if (wanted.priority == VyrDownloadPriority::Utility)
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    if (wanted.offset > 0) {
        request.setRawHeader("Range", "bytes=" + QByteArray::number(wanted.offset) + '-');
        if (!wanted.validator.isEmpty())
            request.setRawHeader("If-Range", wanted.validator.toLatin1());
    }
    return request;
}

constexpr qint64 kUnlimitedReadBuffer = 0;
/// How long a part of the body smaller than a chunk waits for the rest before it is written.
constexpr int kGatherMs = 20;

QNetworkReply::NetworkError asTimeout(QNetworkReply::NetworkError error);

/// Qt reports an expired transfer timeout as a cancellation. Our own aborts are never seen,
/// because `close` disconnects first.
QNetworkReply::NetworkError networkError(const QNetworkReply& reply)
{
    return asTimeout(reply.error());
}

QNetworkReply::NetworkError asTimeout(QNetworkReply::NetworkError error)
{
    return error == QNetworkReply::OperationCanceledError ? QNetworkReply::TimeoutError : error;
}

/// What our own transport does not do stays with Qt's network stack: throttling, proxies,
/// credentials in the address, schemes other than HTTP's.
bool fitsOwnTransport(const DownloadTransfer::Request& request,
                      const QNetworkAccessManager& network)
{
    const QUrl& url = request.url;
    if (request.priority == VyrDownloadPriority::Utility || !url.userInfo().isEmpty()
        || (url.scheme() != u"http" && url.scheme() != u"https"))
        return false;
    const QNetworkProxy::ProxyType own = network.proxy().type();
    if (own != QNetworkProxy::DefaultProxy && own != QNetworkProxy::NoProxy)
        return false;
    const QList<QNetworkProxy> proxies =
        QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    return proxies.isEmpty() || proxies.front().type() == QNetworkProxy::NoProxy
           || proxies.front().type() == QNetworkProxy::DefaultProxy;
}

}

DownloadTransfer::DownloadTransfer(const Request& request, QNetworkAccessManager& network,
                                   TransferContext& context, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_taskId(request.taskId)
    , m_priority(request.priority)
{
    m_idleTimer.setSingleShot(true);
    if (fitsOwnTransport(request, network))
        startDirect(request);
    else
        startReply(request, network);
}

void DownloadTransfer::startDirect(const Request& request)
{
    if (!m_context.transport)
        m_context.transport = std::make_shared<TransportThread>();
    m_transport = m_context.transport;
    m_directClosed = std::make_shared<std::atomic<bool>>(false);
    const DownloadSettings& settings = m_context.settings;
    m_direct = new DirectHttpGet({m_taskId, request.url, request.offset, request.validator,
                                  settings.chunkBytes, settings.replyBufferBytes,
                                  settings.transferIdleTimeout, &m_context.disk, m_directClosed},
                                 *m_transport);
    connect(m_direct, &DirectHttpGet::responded, this, &DownloadTransfer::onDirectResponded);
    connect(m_direct, &DirectHttpGet::networkEnded, this, &DownloadTransfer::onDirectNetworkEnded);
    connect(m_direct, &DirectHttpGet::written, this, [this](qint64 partFileSize) {
        if (m_direct)
            emit written(partFileSize);
    });
    connect(m_direct, &DirectHttpGet::completed, this, [this] {
        if (m_direct)
            emit completed();
    });
    connect(m_direct, &DirectHttpGet::failed, this,
            [this](QNetworkReply::NetworkError error, bool disk) {
                if (!m_direct)
                    return;
                if (disk)
                    emit failed({VyrDownloadError::Disk});
                else
                    emit failed({VyrDownloadError::Network, DownloadFailure::Partial::Keep,
                                 http::isRetryableError(asTimeout(error))});
            });
    m_direct->start();
}

void DownloadTransfer::onDirectResponded(int status, const HttpResponseParser::Headers& headers)
{
    if (!m_direct || m_status != 0)
        return;
    m_headers = headers;
    m_status = status;
    emit responded();
}

void DownloadTransfer::onDirectNetworkEnded(QNetworkReply::NetworkError error,
                                            const QString& message, const QUrl& url)
{
    if (m_direct)
        logNetworkError(error, message, url);
}

void DownloadTransfer::startReply(const Request& request, QNetworkAccessManager& network)
{
    const TransferContext& context = m_context;
    m_reply = network.get(buildRequest(request));
    applyReadBuffer();
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        m_sinceActivity.restart();
        checkResponseMetadata();
    });
    connect(m_reply, &QNetworkReply::readyRead, this, [this] {
        m_sinceActivity.restart();
        checkResponseMetadata();
        pumpReply();
    });
    connect(m_reply, &QNetworkReply::finished, this, &DownloadTransfer::onReplyFinished);

    m_throttleTimer.setSingleShot(true);
    m_throttleTimer.setInterval(context.settings.utility.tick);
    connect(&m_throttleTimer, &QTimer::timeout, this, [this] { pumpReply(); });

    m_gatherTimer.setSingleShot(true);
    m_gatherTimer.setInterval(kGatherMs);
    connect(&m_gatherTimer, &QTimer::timeout, this, [this] { pumpReply(true); });

    connect(&m_idleTimer, &QTimer::timeout, this, &DownloadTransfer::checkIdle);
    m_sinceActivity.start();
    if (context.settings.transferIdleTimeout.count() > 0)
        m_idleTimer.start(context.settings.transferIdleTimeout);
}

DownloadTransfer::~DownloadTransfer()
{
    close();
}

QByteArray DownloadTransfer::header(QAnyStringView name) const
{
    if (m_reply)
        return m_reply->rawHeader(name);
    return HttpResponseParser::valueOf(m_headers, name.toString().toLatin1());
}

qint64 DownloadTransfer::contentLength() const
{
    const qint64 length = m_reply
                              ? m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()
                              : header("Content-Length").trimmed().toLongLong();
    return length > 0 ? length : -1;
}

void DownloadTransfer::receive()
{
    m_receiving = true;
    if (m_direct)
        m_direct->receive();
    pumpReply();
}

void DownloadTransfer::raisePriority(VyrDownloadPriority priority)
{
    m_priority = priority;
    applyReadBuffer();
    writeLog(LogInfo, kDownloadTag,
             "reply priority applied: task=%llu, priority=%s, readBufferBytes=%lld", m_taskId,
             downloadPriorityName(priority), bufferedBytesBound());
    pumpReply();
}

void DownloadTransfer::close()
{
    m_idleTimer.stop();
    m_gatherTimer.stop();
    if (DirectHttpGet* direct = std::exchange(m_direct, nullptr)) {
        // Set before the task asks the disk for anything more, so no write of this one follows.
        m_directClosed->store(true);
        direct->disconnect(this);
        direct->end();
    }
    QNetworkReply* reply = std::exchange(m_reply, nullptr);
    if (!reply)
        return;
    reply->disconnect(this);
    if (!reply->isFinished())
        reply->abort();
    reply->deleteLater();
}

qint64 DownloadTransfer::bufferedBytesBound() const
{
    const DownloadSettings& settings = m_context.settings;
    return isThrottled() ? settings.utility.replyBufferBytes : settings.replyBufferBytes;
}

// A limited read buffer makes Qt move the body in small pieces, with a cross-thread event for
// each, so a throttled reply is the only one that keeps it. Any other reads with an unlimited
// buffer, and its memory is bounded here instead: while the bytes waiting for the disk reach the
// bound, the limit comes back and stops the socket until the disk has caught up.
void DownloadTransfer::applyReadBuffer()
{
    if (!m_reply)
        return;
    const qint64 bound = bufferedBytesBound();
    qint64 limit = bound;
    if (!isThrottled()) {
        const qint64 waiting = m_reply->isOpen() ? m_reply->bytesAvailable() : 0;
        limit = waiting >= bound ? bound : kUnlimitedReadBuffer;
    }
    if (m_reply->readBufferSize() != limit)
        m_reply->setReadBufferSize(limit);
}

void DownloadTransfer::checkResponseMetadata()
{
    if (m_status != 0)
        return;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Qt shows each hop of a redirect that it follows, and does not mark it as one.
    if (status == 0 || (http::isRedirectStatus(status) && m_reply->hasRawHeader("Location")))
        return;
    m_status = status;
    emit responded();
}

// Qt's own transfer timeout would restart a timer through a posted call for every piece of the
// body that arrives, a wake-up of the GUI thread each time; this one only notes the time, and
// ends a quiet reply as Qt does, by aborting it.
void DownloadTransfer::checkIdle()
{
    if (!m_reply || m_reply->isFinished())
        return;
    const qint64 idleMs = m_context.settings.transferIdleTimeout.count();
    const qint64 quietMs = m_sinceActivity.elapsed();
    if (quietMs < idleMs) {
        m_idleTimer.start(int(idleMs - quietMs));
        return;
    }
    m_reply->abort();
}

void DownloadTransfer::onReplyFinished()
{
    m_idleTimer.stop();
    checkResponseMetadata();
    if (!m_reply)
        return;
    m_networkFinished = true;
    if (m_reply->error() != QNetworkReply::NoError)
        logNetworkError(m_reply->error(), m_reply->errorString(), m_reply->url());
    if (m_status == 0)
        failWithNetworkError();
    else
        pumpReply();
}

// One chunk in flight makes the disk set the pace: the reply's buffer then stops the socket.
// The body arrives in pieces of a few KiB; they are gathered into chunks, so that the disk worker
// is woken once a chunk and not once a piece, and a piece that stays alone waits only briefly.
void DownloadTransfer::pumpReply(bool gathered)
{
    if (!m_reply)
        return;
    applyReadBuffer();
    if (!m_receiving || m_writePending)
        return;
    const qint64 available = m_reply->isOpen() ? m_reply->bytesAvailable() : 0;
    const qint64 enough = std::min(m_context.settings.chunkBytes, bufferedBytesBound());
    if (available > 0 && available < enough && !gathered && !m_networkFinished && !isThrottled()) {
        if (!m_gatherTimer.isActive())
            m_gatherTimer.start();
        return;
    }
    m_gatherTimer.stop();
    if (available > 0)
        writeChunk(available);
    else if (m_networkFinished && m_reply->error() != QNetworkReply::NoError)
        failWithNetworkError();
    else if (m_networkFinished)
        emit completed();
}

void DownloadTransfer::writeChunk(qint64 available)
{
    qint64 size = std::min(available, m_context.settings.chunkBytes);
    if (isThrottled()) {
        size = std::min(size, m_context.throttle.allowance(available));
        m_context.throttle.spend(size);
    }
    if (size == 0) {
        if (!m_throttleTimer.isActive())
            m_throttleTimer.start();
        return;
    }
    m_writePending = true;
    QByteArray chunk = m_reply->read(size);
    applyReadBuffer();
    m_context.disk.post([id = m_taskId, chunk = std::move(chunk)](
                            VyrDownloadDiskWorker& disk) { return disk.write(id, chunk); },
                        this, [this](const DiskOpResult& result) { onChunkWritten(result); });
}

void DownloadTransfer::onChunkWritten(const DiskOpResult& result)
{
    if (!m_reply)
        return;
    m_writePending = false;
    if (!result.ok) {
        emit failed({VyrDownloadError::Disk});
        return;
    }
    emit written(result.bytes);
    pumpReply();
}

void DownloadTransfer::logNetworkError(QNetworkReply::NetworkError error, QString message,
                                       const QUrl& url)
{
    // Qt quotes the whole address in some of its messages.
    message.replace(url.toString(), loggableUrl(url));
    writeLog(LogWarning, kDownloadTag,
             "network finished with error: task=%llu, code=%d, message='%s'", m_taskId,
             int(asTimeout(error)), qUtf8Printable(message));
}

void DownloadTransfer::failWithNetworkError()
{
    emit failed({VyrDownloadError::Network, DownloadFailure::Partial::Keep,
                 http::isRetryableError(networkError(*m_reply))});
}
