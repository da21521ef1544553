/*
 * Fetches one address over its own socket and streams the body to the disk worker. `connectTo`
 * opens or reuses a connection, `sendRequest` writes the head, and `pump` feeds what arrives to
 * the parser. Body bytes collect in `m_gathering`, queue as chunks in `m_ready`, and go to the
 * disk one write at a time; each finished write calls `pump` again, which is what throttles the
 * reading. Network and disk finish separately: `endNetwork` records how the first ended, and
 * `settle` reports the outcome once the second has caught up.
 */
#include "download/transfer/DirectHttpGet.h"

#include "core/log/Log.h"
#include "download/disk/VyrDownloadDiskWorker.h"
#include "download/transfer/ConnectionPool.h"
#include "download/transfer/HttpRules.h"
#include "net/Gateway.h"

#include <QNetworkProxy>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

using namespace Qt::StringLiterals;
using Error = QNetworkReply::NetworkError;

namespace {

constexpr char kNetworkTag[] = "Network";
/// As many hops as Qt's network stack follows for a request.
constexpr int kMaximumRedirects = 50;
/// How long a part of the body smaller than a chunk waits for the rest before it is written.
constexpr int kGatherMs = 20;
constexpr quint16 kHttpPort = 80;
constexpr quint16 kHttpsPort = 443;

bool isHttps(const QUrl& url)
{
    return url.scheme() == "https"_L1;
}

QSslConfiguration tlsConfiguration()
{
    QSslConfiguration tls = gateway::withServiceTrust(QSslConfiguration::defaultConfiguration());
    // Offers HTTP/1.1 alone, since a server that picked HTTP/2 would answer in binary frames the
    // HTTP/1.1 parser cannot read.
    tls.setAllowedNextProtocols({QSslConfiguration::NextProtocolHttp1_1});
    return tls;
}

QByteArray hostHeader(const QUrl& url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // A colon means an IPv6 literal, which QUrl returns without brackets; without them its colons
    // would run into the one before the port.
    if (host.contains(':'))
        host = '[' + host + ']';
    // -1 means the address names no port, and the scheme's default is then left out of the header.
    if (url.port() != -1)
        host += ':' + QByteArray::number(url.port());
    return host;
}

/// What Qt's network stack reports for a final response with this status.
Error errorOfStatus(int status)
{
    switch (status) {
    case 400:
    case 418:
        return QNetworkReply::ProtocolInvalidOperationError;
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 407:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409:
        return QNetworkReply::ContentConflictError;
    case 410:
        return QNetworkReply::ContentGoneError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 501:
        return QNetworkReply::OperationNotImplementedError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        // The remaining codes split by range: 502 becomes `UnknownServerError`, 429 becomes
        // `UnknownContentError`. The caller asks only for 400 and above.
        return status > 500 ? QNetworkReply::UnknownServerError
                            : QNetworkReply::UnknownContentError;
    }
}

}

void TransportThread::Mailbox::post(std::function<void()> call)
{
    // Under the lock the home cannot go meanwhile.
    const std::lock_guard lock(m_mutex);
    // Queued, so the call runs after the lock is released and may itself post. Calls still waiting
    // when the home is deleted are dropped with it.
    if (m_home)
        QMetaObject::invokeMethod(m_home, std::move(call), Qt::QueuedConnection);
}

TransportThread::TransportThread()
    : m_home(new QObject)
    , m_pool(new ConnectionPool(m_home))
{
    m_thread.setObjectName(u"DownloadTransport"_s);
    // The pool moves along as a child of the home. This has to happen here, before the home is
    // used on the new thread, because an object can only be pushed away from the thread it lives
    // on.
    m_home->moveToThread(&m_thread);
    m_mailbox->m_home = m_home;
    m_thread.start();
}

TransportThread::~TransportThread()
{
    {
        // Closed first, so that a disk result arriving from now on is dropped instead of being
        // posted to a home that is going away.
        const std::lock_guard lock(m_mailbox->m_mutex);
        m_mailbox->m_home = nullptr;
    }
    // Sockets and timers have to be destroyed on their own thread, so the home and its children
    // are deleted there, while the event loop still runs. The call blocks until that is done; made
    // from the transport thread itself it would wait for ever.
    QMetaObject::invokeMethod(
        m_home, [home = m_home] { delete home; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

DirectHttpGet::DirectHttpGet(Setup setup, TransportThread& thread)
    : m_setup(std::move(setup))
    , m_home(thread.home())
    , m_pool(thread.pool())
    , m_mailbox(thread.mailbox())
    , m_url(m_setup.url)
{
    // Works only while the transfer has no parent, which is why the home adopts it later, in
    // `start`, on the thread they share.
    moveToThread(m_home->thread());
}

DirectHttpGet::~DirectHttpGet()
{
    dropSocket();
}

void DirectHttpGet::start()
{
    QMetaObject::invokeMethod(this, [this] {
        setParent(m_home);
        begin();
    });
}

void DirectHttpGet::receive()
{
    QMetaObject::invokeMethod(this, [this] {
        m_receiving = true;
        writeSome();
        // The response may already be over with nothing to write, and then no finished write would
        // come to report it.
        settle();
    });
}

void DirectHttpGet::end()
{
    QMetaObject::invokeMethod(this, [this] {
        if (!m_networkEnded) {
            // Set before logging, because the log line prints it.
            m_error = QNetworkReply::OperationCanceledError;
            logReply();
        }
        delete this;
    });
}

void DirectHttpGet::begin()
{
    m_gatherTimer = new QTimer(this);
    m_gatherTimer->setSingleShot(true);
    m_gatherTimer->setInterval(kGatherMs);
    connect(m_gatherTimer, &QTimer::timeout, this, [this] { writeSome(true); });
    m_idleTimer = new QTimer(this);
    m_idleTimer->setSingleShot(true);
    connect(m_idleTimer, &QTimer::timeout, this, &DirectHttpGet::checkIdle);
    // Runs from before the connection is made, so time spent resolving, connecting and shaking
    // hands counts as quiet too.
    m_sinceActivity.start();
    // A timeout of zero turns the check off.
    if (m_setup.idleTimeout.count() > 0)
        m_idleTimer->start(m_setup.idleTimeout);
    connectTo(m_url);
}

// Serves the first request, each redirect and the resend alike, so whatever belongs to a single
// response is reset here. `m_redirects` is left alone, as it counts over the whole transfer.
void DirectHttpGet::connectTo(const QUrl& url, bool fresh)
{
    m_url = url;
    m_parser = {};
    m_headHandled = false;
    m_peerClosed = false;
    m_answering = false;
    m_redirect.reset();
    m_socket = fresh ? nullptr : m_pool.take(ConnectionPool::originOf(url));
    m_reused = m_socket != nullptr;
    if (m_reused) {
        m_socket->setParent(this);
    } else {
        m_socket = new QSslSocket(this);
        // Transfers through a proxy stay with Qt's network stack.
        m_socket->setProxy(QNetworkProxy::NoProxy);
    }
    // What the socket holds beyond a chunk waits in the system's buffers, and so at the server.
    m_socket->setReadBufferSize(gatherBytes());
    connect(m_socket, &QSslSocket::readyRead, this, [this] {
        m_sinceActivity.restart();
        pump();
    });
    // The close is only noted; `pump` still reads what the socket holds before it acts on it.
    connect(m_socket, &QSslSocket::disconnected, this, [this] {
        m_peerClosed = true;
        pump();
    });
    connect(m_socket, &QSslSocket::errorOccurred, this, &DirectHttpGet::onSocketError);
    // A pooled socket is already connected and will not emit `connected` or `encrypted` again, so
    // the request goes out at once.
    if (m_reused) {
        sendRequest();
    } else if (isHttps(url)) {
        // Waits for `encrypted`, not `connected`, which comes before the TLS handshake is done.
        connect(m_socket, &QSslSocket::encrypted, this, &DirectHttpGet::sendRequest);
        m_socket->setSslConfiguration(tlsConfiguration());
        m_socket->connectToHostEncrypted(url.host(), quint16(url.port(kHttpsPort)));
    } else {
        connect(m_socket, &QSslSocket::connected, this, &DirectHttpGet::sendRequest);
        m_socket->connectToHost(url.host(), quint16(url.port(kHttpPort)));
    }
}

void DirectHttpGet::sendRequest()
{
    m_sinceActivity.restart();
    // The encoded form keeps spaces and non-ASCII characters out of the request line. The fragment
    // is left out, being of no concern to the server.
    QByteArray target = m_url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (m_url.hasQuery())
        target += '?' + m_url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: " + hostHeader(m_url)
                         + "\r\nUser-Agent: Mozilla/5.0\r\n"
                           // Sizes and ranges must count the bytes of the file itself.
                           "Accept-Encoding: identity\r\n";
    // An offset of 1000 asks for `bytes=1000-`, everything after the first 1000 bytes. With
    // `If-Range` a server whose file no longer matches the validator sends the whole file with
    // status 200 instead of a 206 part, so the status passed on by `responded` tells which one
    // follows.
    if (m_setup.offset > 0) {
        request += "Range: bytes=" + QByteArray::number(m_setup.offset) + "-\r\n";
        if (!m_setup.validator.isEmpty())
            request += "If-Range: " + m_setup.validator.toLatin1() + "\r\n";
    }
    m_socket->write(request + "\r\n");
}

// The body is gathered into chunks of the disk's size, and the socket is read only while what
// waits for the disk, the socket's own buffer included, stays under the bound; the rest waits in
// the system's buffers.
void DirectHttpGet::pump()
{
    while (m_socket && !m_networkEnded && mayRead()) {
        const qint64 available = m_socket->bytesAvailable();
        if (available <= 0)
            break;
        // Filled without growing, so that what a chunk takes is what it holds.
        m_gathering.reserve(gatherBytes());
        // Reads no more than the current chunk has room for: with chunks of 65536 bytes and 60000
        // gathered, at most 5536. The lower limit of one byte keeps a read from asking for nothing
        // and looping without progress.
        const QByteArray data = m_socket->read(
            std::min(available, std::max<qint64>(1, gatherBytes() - m_gathering.size())));
        m_answering = m_answering || !data.isEmpty();
        const auto progress = m_parser.feed(data, m_gathering);
        if (progress == HttpResponseParser::Progress::Malformed)
            return endNetwork(QNetworkReply::ProtocolFailure, u"Data corrupted"_s);
        // Runs once per response: afterwards either `m_headHandled` or `m_redirect` is set. When
        // it returns true the socket has been dropped or replaced, so the loop must not go on with
        // this response.
        if (progress != HttpResponseParser::Progress::Head && !m_headHandled && !m_redirect
            && handleHead())
            return;
        if (m_redirect) {
            // The redirect's own body says nothing; it is read only to free the connection.
            m_gathering.clear();
            if (progress == HttpResponseParser::Progress::Done)
                return followRedirect();
            continue;
        }
        if (m_gathering.size() >= gatherBytes())
            m_ready.push_back(std::exchange(m_gathering, {}));
        if (progress == HttpResponseParser::Progress::Done)
            endNetwork(QNetworkReply::NoError, {});
    }
    // The loop may also have stopped because the disk is behind. Bytes then remain in the socket,
    // and the close is judged by a later `pump`, after `onWritten` has made room.
    if (m_socket && !m_networkEnded && m_peerClosed && m_socket->bytesAvailable() == 0) {
        if (resendOnFreshConnection())
            return;
        // The target is already known, so a redirect whose body was cut off is followed all the
        // same.
        if (m_redirect)
            return followRedirect();
        if (!m_parser.endsAtClose())
            return endNetwork(QNetworkReply::RemoteHostClosedError, u"Connection closed"_s);
        if (!m_headHandled && handleHead())
            return;
        endNetwork(QNetworkReply::NoError, {});
    }
    writeSome();
}

bool DirectHttpGet::handleHead()
{
    const QByteArray location = m_parser.header("Location");
    // A redirect status without a `Location` leads nowhere and is handed on as the final response.
    if (!http::isRedirectStatus(m_parser.status()) || location.isEmpty()) {
        m_headHandled = true;
        m_status = m_parser.status();
        emit responded(m_status, m_parser.headers());
        return false;
    }
    // `Location` may be relative, so it is resolved against the address of the current hop.
    const QUrl next = m_url.resolved(QUrl::fromEncoded(location));
    // Counted before comparing: the 50th redirect is followed, the 51st ends the transfer.
    if (++m_redirects > kMaximumRedirects) {
        endNetwork(QNetworkReply::TooManyRedirectsError, u"Too many redirects"_s);
    } else if (next.scheme() != "http"_L1 && next.scheme() != "https"_L1) {
        endNetwork(QNetworkReply::ProtocolUnknownError, u"Unknown protocol specified"_s);
    } else if (isHttps(m_url) && !isHttps(next)) {
        endNetwork(QNetworkReply::InsecureRedirectError, u"Insecure redirect"_s);
    } else {
        // The parser may already have put the start of the redirect's body here, and it must not
        // end up in the file.
        m_gathering.clear();
        m_redirect = next;
        // Another request to the same origin may follow on this connection once the body of
        // the redirect has been read.
        const bool sameOrigin = ConnectionPool::originOf(next) == ConnectionPool::originOf(m_url);
        if (sameOrigin && m_parser.mayLeaveConnectionOpen())
            return false;
        followRedirect();
    }
    return true;
}

void DirectHttpGet::followRedirect()
{
    // Copied out, because `connectTo` clears `m_redirect` while it still needs the address.
    const QUrl next = m_redirect.value();
    // Released before connecting, while `m_url` still names the old origin. A redirect within that
    // origin can then take the same socket straight back from the pool.
    releaseSocket();
    m_gathering.clear();
    connectTo(next);
}

bool DirectHttpGet::resendOnFreshConnection()
{
    // Once a byte has arrived the response may be partly handed on, so it is not asked for twice.
    // The new socket has `m_reused` false, which limits this to one resend per hop.
    if (!m_reused || m_answering)
        return false;
    const QUrl url = m_url;
    dropSocket();
    connectTo(url, true);
    return true;
}

// The same errors, in the same words, as Qt's network stack gives for the same causes.
void DirectHttpGet::onSocketError()
{
    if (m_networkEnded || resendOnFreshConnection())
        return;
    if (m_redirect)
        return followRedirect();
    switch (m_socket->error()) {
    // Not yet an error: the response may be complete or end with the close, which `pump` finds out
    // after reading the rest.
    case QAbstractSocket::RemoteHostClosedError:
        m_peerClosed = true;
        return pump();
    case QAbstractSocket::ConnectionRefusedError:
        return endNetwork(QNetworkReply::ConnectionRefusedError, u"Connection refused"_s);
    case QAbstractSocket::HostNotFoundError:
        return endNetwork(QNetworkReply::HostNotFoundError,
                          u"Host %1 not found"_s.arg(m_url.host()));
    case QAbstractSocket::SocketTimeoutError:
        return endNetwork(QNetworkReply::TimeoutError, u"Socket operation timed out"_s);
    case QAbstractSocket::SslHandshakeFailedError:
        return endNetwork(QNetworkReply::SslHandshakeFailedError,
                          "SSL handshake failed: "_L1 + m_socket->errorString());
    default:
        return endNetwork(QNetworkReply::UnknownNetworkError, m_socket->errorString());
    }
}

void DirectHttpGet::endNetwork(Error error, const QString& message)
{
    // Taken before a status turns `error` into a failure: a 404 read to its end leaves a
    // connection that can still be reused.
    const bool whole = error == QNetworkReply::NoError;
    m_networkEnded = true;
    m_idleTimer->stop();
    QString told = message;
    if (error == QNetworkReply::NoError && m_status >= 400) {
        error = errorOfStatus(m_status);
        told = u"Error transferring %1 - server replied: %2"_s.arg(
            m_url.toString(), QString::fromLatin1(m_parser.reason()));
    }
    m_error = error;
    // Logged while the socket is still there, since the negotiated protocol is read from it.
    logReply();
    if (whole)
        releaseSocket();
    else
        dropSocket();
    if (error != QNetworkReply::NoError)
        emit networkEnded(error, told, m_url);
    // The last piece, usually smaller than a chunk, joins the queue so that `settle` sees it as
    // still to be written.
    if (!m_gathering.isEmpty())
        m_ready.push_back(std::exchange(m_gathering, {}));
    settle();
}

void DirectHttpGet::dropSocket()
{
    // The member is cleared and the handlers removed before `abort`, whose signals would otherwise
    // re-enter this transfer. Deletion is deferred because the call may come from one of the
    // socket's own signals.
    QSslSocket* socket = std::exchange(m_socket, nullptr);
    if (!socket)
        return;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void DirectHttpGet::releaseSocket()
{
    if (!m_socket)
        return;
    // A transfer closed meanwhile, or a response that leaves anything unread, ends its
    // connection.
    if (m_peerClosed || m_setup.closed->load() || !m_parser.leavesConnectionOpen()
        || m_socket->bytesAvailable() > 0)
        return dropSocket();
    QSslSocket* socket = std::exchange(m_socket, nullptr);
    // The pool connects handlers of its own; these would otherwise still fire for a connection
    // that now belongs to someone else.
    socket->disconnect(this);
    m_pool.put(ConnectionPool::originOf(m_url), socket);
}

void DirectHttpGet::writeSome(bool gathered)
{
    // One write at a time keeps the chunks in order. Until `receive` is called the body just
    // collects, up to the bound that `mayRead` checks.
    if (!m_receiving || m_writePending || m_setup.closed->load())
        return;
    if (m_ready.empty() && !m_gathering.isEmpty()) {
        if (!gathered) {
            // A running timer is not restarted, so a slow trickle of bytes cannot put the write
            // off again and again.
            if (!m_gatherTimer->isActive())
                m_gatherTimer->start();
            return;
        }
        m_ready.push_back(std::exchange(m_gathering, {}));
    }
    if (m_ready.empty())
        return;
    m_gatherTimer->stop();
    QByteArray chunk = std::move(m_ready.front());
    m_ready.pop_front();
    m_writePending = true;
    // The chunk now belongs to the disk worker, but its size still counts in `bufferedBytes` until
    // the write is done.
    m_writingBytes = chunk.size();
    // A write that the disk reaches after the transfer was closed is dropped: the task has
    // asked for the part file to be closed or thrown away meanwhile.
    m_setup.disk->postThen(
        [id = m_setup.taskId, chunk = std::move(chunk),
         closed = m_setup.closed](VyrDownloadDiskWorker& disk) {
            return closed->load() ? DiskOpResult{} : disk.write(id, chunk);
        },
        [mailbox = m_mailbox, self = QPointer(this)](const DiskOpResult& result) {
            // Only the transport thread may look at `self`.
            mailbox->post([self, result] {
                if (self)
                    self->onWritten(result);
            });
        });
}

void DirectHttpGet::onWritten(const DiskOpResult& result)
{
    m_writePending = false;
    m_writingBytes = 0;
    if (m_setup.closed->load())
        return;
    if (!result.ok) {
        m_settled = true;
        dropSocket();
        // `NoError` with the second argument true: the disk failed, not the network.
        emit failed(QNetworkReply::NoError, true);
        return;
    }
    // While the disk is behind, the socket is not read, so that wait must not count as silence of
    // the server.
    m_sinceActivity.restart();
    emit written(result.bytes);
    // `pump` comes first to use the room just freed; `settle` then writes the next chunk or
    // reports the end if the network is done.
    pump();
    settle();
}

void DirectHttpGet::settle()
{
    if (!m_networkEnded || m_settled)
        return;
    const bool failing = m_error != QNetworkReply::NoError;
    // No response was handed on, so there is no body to wait for and the failure is reported
    // without `receive`.
    if (failing && m_status == 0) {
        m_settled = true;
        emit failed(m_error, false);
        return;
    }
    if (!m_receiving || m_writePending)
        return;
    // Each finished write comes back here through `onWritten`, so the queue drains chunk by chunk.
    // This holds for a failed transfer too: what arrived is written before `failed` goes out.
    if (!m_ready.empty())
        return writeSome(true);
    m_settled = true;
    if (failing)
        emit failed(m_error, false);
    else
        emit completed();
}

// The time of the last arrival is only noted as the body streams in; the timer looks at it
// once a timeout, as Qt ends a quiet reply, by aborting it.
void DirectHttpGet::checkIdle()
{
    if (m_networkEnded)
        return;
    const qint64 idleMs = m_setup.idleTimeout.count();
    const qint64 quietMs = m_sinceActivity.elapsed();
    // With a timeout of 30000 ms and the last activity 12000 ms ago, the timer is set for the
    // remaining 18000 ms.
    if (quietMs < idleMs) {
        m_idleTimer->start(int(idleMs - quietMs));
        return;
    }
    endNetwork(QNetworkReply::OperationCanceledError, u"Operation canceled"_s);
}

void DirectHttpGet::logReply()
{
    // Both `endNetwork` and `end` may get here; the first one writes the line.
    if (std::exchange(m_logged, true))
        return;
    // Addresses may carry tokens in their queries.
    const QUrl url = m_url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    const QByteArray alpn = m_socket && isHttps(m_url)
                                ? m_socket->sslConfiguration().nextNegotiatedProtocol()
                                : QByteArray();
    writeLog(LogInfo, kNetworkTag, "reply: proto=HTTP/1.1 alpn=%s op=GET status=%d error=%d url=%s",
             alpn.isEmpty() ? "-" : alpn.constData(), m_parser.status(), int(m_error),
             qUtf8Printable(url.toDisplayString()));
}

bool DirectHttpGet::mayRead() const
{
    const qint64 held = bufferedBytes();
    // Leaves room for two chunks, one being read and one in the socket's own buffer. With a bound
    // of 1000 and chunks of 400, reading goes on up to 200 bytes held and stops at 201. Holding
    // nothing always permits a read; otherwise a bound smaller than two chunks would stall the
    // transfer.
    return held == 0 || held + 2 * gatherBytes() <= m_setup.bufferedBytesBound;
}

qint64 DirectHttpGet::bufferedBytes() const
{
    qint64 bytes = m_gathering.size() + m_writingBytes;
    for (const QByteArray& chunk : m_ready)
        bytes += chunk.size();
    return bytes;
}

qint64 DirectHttpGet::gatherBytes() const
{
    // A chunk larger than the bound could not be gathered within it, so the smaller of the two
    // sets the size.
    return std::min(m_setup.chunkBytes, m_setup.bufferedBytesBound);
}
