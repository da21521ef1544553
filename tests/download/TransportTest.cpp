/*
 * Drives the download manager, and below it the response parser, a single transfer and the
 * connection pool, against servers on the loopback interface. The scripted server runs in the
 * test's own event loop, so it answers only while a test waits. It records requests and counts
 * connections, which is how a test tells a resumed download from one begun again, and a reused
 * connection from a new one. Tests that need other settings or a clean count build the manager
 * anew, which also drops the connections the old one kept.
 */
#include "Files.h"
#include "download/VyrDownloadManagerImp.h"
#include "download/disk/VyrDownloadDiskWorker.h"
#include "download/transfer/ConnectionPool.h"
#include "download/transfer/DirectHttpGet.h"
#include "download/transfer/HttpResponseParser.h"
#include "support/server/LogCapture.h"
#include "support/server/Wait.h"

#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

using namespace std::chrono_literals;
using namespace testing;
using namespace test;
using Progress = HttpResponseParser::Progress;

namespace {

// Cuts the body into chunks of at most `piece` bytes, their sizes in hexadecimal, and adds an
// extension to the size lines and a trailer at the end, which a reader has to skip. With 200,000
// bytes and a piece of 65,000 the sizes are fde8 three times and then 1388. An empty body gives
// just the closing chunk.
QByteArray chunked(const QByteArray& body, qsizetype piece)
{
    QByteArray framed;
    for (qsizetype at = 0; at < body.size(); at += piece) {
        const QByteArray part = body.mid(at, piece);
        framed += QByteArray::number(part.size(), 16) + ";ext=1\r\n" + part + "\r\n";
    }
    return framed + "0\r\nTrailer: x\r\n\r\n";
}

/// A file server of a few lines: each path has a script of answers, one a request, the last one
/// for every request after it; after an answer the server closes the connection, keeps it open
/// and silent, or keeps it open for the next request.
class ScriptedServer {
public:
    struct Answer {
        QByteArray bytes;
        // Leaves the connection open with the response unfinished, so that the client has to give
        // up by itself.
        bool thenStall = false;
        /// Makes the bytes from the request's head instead.
        std::function<QByteArray(const QByteArray&)> make = {};
        bool keepOpen = false;
    };

    ScriptedServer()
    {
        // No port is given, so the system picks a free one, and `url` reads it back.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            // One signal can stand for several waiting connections, hence the loop.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++connections;
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { answer(*socket); });
            }
        });
    }

    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

    // Keyed by the path as it stands in the request line, with the leading slash.
    std::map<QByteArray, QList<Answer>> answers;
    QList<QByteArray> requests;
    // Connections accepted, not requests; a test may set it back to zero between cases.
    int connections = 0;

private:
    void answer(QTcpSocket& socket)
    {
        // A head may arrive in several reads, so it is gathered for each socket until the blank
        // line is there. All that has been gathered then counts as one request, which holds as
        // long as the client sends a request without a body and waits for its answer.
        QByteArray& head = m_heads[&socket];
        head += socket.readAll();
        if (!head.contains("\r\n\r\n"))
            return;
        requests.append(head);
        const QByteArray path = head.split(' ').value(1);
        QList<Answer>& script = answers[path];
        // The last answer stays in the script for later requests. A path without a script gets a
        // default answer: no bytes, and the connection is closed.
        const Answer wanted = script.size() > 1 ? script.takeFirst() : script.value(0);
        socket.write(wanted.make ? wanted.make(head) : wanted.bytes);
        // Emptied so that the next request on a kept connection starts afresh.
        head.clear();
        // The two flags have the same effect here; what differs is whether the bytes sent made a
        // whole response. When neither is set, the socket closes after the bytes already written
        // have gone out.
        if (!wanted.thenStall && !wanted.keepOpen)
            socket.disconnectFromHost();
    }

    QTcpServer m_server;
    std::map<QTcpSocket*, QByteArray> m_heads;
};

class Transport : public Test {
protected:
    // Runs the event loop until the download reports its result, which lets the server answer
    // meanwhile. On a timeout the test is marked as failed and a default result is returned, so
    // the caller's checks still run.
    VyrDownloadResult download(const QUrl& url)
    {
        std::optional<VyrDownloadResult> result;
        manager->submit(
            url, folder.path(), {}, [&](const auto& done) { result = done; },
            VyrDownloadPriority::UserInteractive);
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(VyrDownloadResult{});
    }

    // One retry after 10 ms: enough for a download to be resumed once, and a second failure ends
    // it quickly.
    static DownloadSettings settings(std::chrono::milliseconds idle)
    {
        DownloadSettings quick;
        quick.retryBaseDelay = 10ms;
        quick.maxRetries = 1;
        quick.transferIdleTimeout = idle;
        return quick;
    }

    // Each header passed in must bring its own line end; the one added here is the blank line that
    // closes the head.
    static QByteArray head(int status, const QByteArray& headers)
    {
        return "HTTP/1.1 " + QByteArray::number(status) + " Whatever\r\n" + headers + "\r\n";
    }

    ScriptedServer server;
    QDir folder = scratchDir();
    // Its size is repeated as 200000 in the headers that the tests write out by hand, so the two
    // must change together.
    QByteArray contents = noise(200'000);
    // Declared last, so the manager is destroyed before the server and the folder it works with.
    // The idle timeout of ten minutes keeps it out of tests that are not about silence.
    std::optional<VyrDownloadManagerImp> manager{settings(10min)};
};

}

// Every way the response can be cut into pieces as it arrives gives the same head and body.
TEST(HttpResponse, ReadsTheSameWhereverTheBytesAreCut)
{
    const QByteArray body = noise(3000);
    // The first case has an interim 100 response to be passed over and extra bytes beyond the
    // stated length, which must not reach the body. A 204 is complete at the end of its head,
    // without any length.
    const struct {
        QByteArray response;
        int status;
        qsizetype bodySize;
    } cases[] = {
        {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 3000\r\n\r\n" + body
             + "ignored",
         200, 3000},
        {"HTTP/1.1 206 Partial\r\ntransfer-encoding: chunked\r\n\r\n" + chunked(body, 700), 206,
         3000},
        {"HTTP/1.1 204 No Content\r\n\r\n", 204, 0},
    };
    for (const auto& [response, status, bodySize] : cases) {
        // Pieces of one byte put a cut at each possible place, inside line ends and chunk sizes
        // too; the last size feeds the whole response at once.
        for (const qsizetype piece : {qsizetype(1), qsizetype(2), qsizetype(7), response.size()}) {
            HttpResponseParser parser;
            QByteArray got;
            for (qsizetype at = 0; at < response.size(); at += piece)
                parser.feed(QByteArrayView(response).sliced(at).first(
                                std::min(piece, response.size() - at)),
                            got);
            EXPECT_EQ(parser.progress(), Progress::Done) << piece;
            EXPECT_EQ(parser.status(), status);
            EXPECT_EQ(got, body.left(bodySize)) << piece;
        }
    }
}

TEST(HttpResponse, RefusesWhatIsNoHttpAndEndsALengthlessBodyAtTheClose)
{
    // In order: another protocol, a status of four digits, a header line without a colon, a
    // negative length, a chunk size that is not hexadecimal, and a chunk of two bytes followed by
    // a third where its line end belongs.
    const QByteArray broken[] = {
        "SSH-2.0-OpenSSH\r\n\r\n",
        "HTTP/1.1 2000 OK\r\n\r\n",
        "HTTP/1.1 200 OK\r\nno colon\r\n\r\n",
        "HTTP/1.1 200 OK\r\nContent-Length: -4\r\n\r\n",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n",
    };
    for (const QByteArray& response : broken) {
        HttpResponseParser parser;
        QByteArray body;
        EXPECT_EQ(parser.feed(response, body), Progress::Malformed) << response.constData();
    }

    HttpResponseParser parser;
    QByteArray body;
    // With neither a length nor chunks, the parser cannot know that the body is complete, so it
    // stays in `Body` until the connection closes.
    EXPECT_EQ(parser.feed("HTTP/1.1 200 OK\r\nETag: a\r\netag: b\r\n\r\nxyz", body),
              Progress::Body);
    // Names are matched without regard to case, and the values of a repeated header are joined in
    // the order they came.
    EXPECT_EQ(parser.header("ETAG"), "a, b");
    EXPECT_TRUE(parser.endsAtClose());
    EXPECT_EQ(body, "xyz");
}

TEST_F(Transport, FetchesAChunkedBodyThroughARedirect)
{
    server.answers["/old"] = {{head(301, "Location: /new\r\n")}};
    server.answers["/new"] = {
        {head(200, "Transfer-Encoding: chunked\r\n") + chunked(contents, 65'000)}};
    const VyrDownloadResult result = download(server.url("/old"));
    EXPECT_EQ(result.error, VyrDownloadError::None);
    // The file is named after the address that was asked for, not the one the redirect led to.
    EXPECT_EQ(contentsOf(folder.filePath("old")), contents);
    ASSERT_EQ(server.requests.size(), 2);
    EXPECT_THAT(server.requests[1].toStdString(),
                AllOf(StartsWith("GET /new HTTP/1.1\r\n"), HasSubstr("Accept-Encoding: identity")));
}

// A body cut short is a dropped connection, tried again from where the part file ends; a server
// that falls silent is ended by the idle timeout, and tried again the same way.
TEST_F(Transport, ABodyCutShortOrStalledIsResumedFromWhereItStopped)
{
    // Begun before both passes, because the check at the end looks for a message from each of
    // them.
    startLogging();
    // Answers with the part the client asked for. The 13 skipped characters are `Range: bytes=`; a
    // request for `bytes=80000-` gets bytes 80000 to 199999 and a length of 120000. Without a
    // range it sends the whole file, still as 206.
    const auto rest = [this](const QByteArray& request) {
        const qsizetype at = request.indexOf("Range: bytes=");
        const qint64 from = at < 0 ? 0 : request.mid(at + 13).split('-').value(0).toLongLong();
        return head(206, "Content-Range: bytes " + QByteArray::number(from)
                             + "-199999/200000\r\n"
                               "Content-Length: "
                             + QByteArray::number(200'000 - from) + "\r\n")
               + contents.mid(from);
    };
    for (const bool stall : {false, true}) {
        // Only the stalled server waits for the idle timeout, which is short.
        manager.emplace(settings(stall ? 1s : 10min));
        const QByteArray path = stall ? "/stalled" : "/cut";
        server.requests.clear();
        // Promises 200,000 bytes and sends 80,000, then closes or falls silent. The second answer
        // serves the retry.
        server.answers[path] = {
            {head(200, "Content-Length: 200000\r\nETag: \"v\"\r\n") + contents.left(80'000), stall},
            {{}, false, rest},
        };
        const VyrDownloadResult result = download(server.url(path));
        EXPECT_EQ(result.error, VyrDownloadError::None);
        // The status is that of the last response, not of the first one, which was 200.
        EXPECT_EQ(result.status, 206);
        EXPECT_EQ(contentsOf(folder.filePath(path.mid(1))), contents);
        ASSERT_EQ(server.requests.size(), 2);
        // The ETag of the first response makes the range conditional: a server whose file has
        // changed would send it whole instead of a part that does not fit.
        EXPECT_THAT(server.requests[1].toStdString(), HasSubstr("If-Range: \"v\"\r\n"));
        // The stalled pass is not held to an exact offset; the comparison of the contents above
        // shows that the parts were joined correctly.
        if (!stall) {
            EXPECT_THAT(server.requests[1].toStdString(), HasSubstr("Range: bytes=80000-\r\n"));
        }
    }
    EXPECT_THAT(logText(), AllOf(HasSubstr("code=2, message='Connection closed'"),
                                 HasSubstr("code=4, message='Operation canceled'")));
}

// Only a whole HTTP/1.1 response framed by its own length, with nothing after it and no
// `Connection: close`, leaves its connection for the next request to the same server.
TEST_F(Transport, ReusesAConnectionOnlyAfterAWholeFramedResponse)
{
    const QByteArray length = "Content-Length: 200000\r\n";
    const struct {
        const char* name;
        QByteArray answer;
        // Where this is true the server leaves the connection open, so if a second one is made,
        // the client chose not to reuse the first.
        bool keepOpen;
        // Expected for two downloads in a row: 1 if the second reused the connection, 2 if it did
        // not.
        int connections;
    } cases[] = {
        {"length", head(200, length) + contents, true, 1},
        {"chunked", head(200, "Transfer-Encoding: chunked\r\n") + chunked(contents, 65'000), true,
         1},
        {"close", head(200, length + "Connection: Close\r\n") + contents, true, 2},
        {"http10", "HTTP/1.0 200 OK\r\n" + length + "\r\n" + contents, true, 2},
        {"overrun", head(200, length) + contents + "HTTP/1.1 200 OK\r\n", true, 2},
        {"unframed", head(200, {}) + contents, false, 2},
    };
    for (const auto& [name, answer, keepOpen, connections] : cases) {
        // A new manager holds no connection from the case before. Otherwise the first download
        // could reuse one, and the count would come out too low.
        manager.emplace(settings(10min));
        server.connections = 0;
        for (const QByteArray which : {"first", "second"}) {
            const QByteArray path = '/' + QByteArray(name) + '-' + which;
            // The paths differ between cases and downloads because all files go to the same folder
            // under the last part of their path.
            server.answers[path] = {{answer, false, {}, keepOpen}};
            const VyrDownloadResult result = download(server.url(QString::fromLatin1(path)));
            EXPECT_EQ(result.error, VyrDownloadError::None) << name;
            EXPECT_EQ(contentsOf(folder.filePath(QString::fromLatin1(path.mid(1)))), contents)
                << name;
        }
        EXPECT_EQ(server.connections, connections) << name;
    }
}

TEST_F(Transport, FollowsARedirectToTheSameServerOnTheSameConnection)
{
    // The redirect has a body of its own, the five bytes `moved`. They must be read to the end
    // before the connection can carry the next request, or they would be taken for the start of
    // its response.
    server.answers["/moved"] = {
        {head(302, "Location: /here\r\nContent-Length: 5\r\n") + "moved", false, {}, true}};
    server.answers["/here"] = {
        {head(200, "Content-Length: 200000\r\n") + contents, false, {}, true}};
    const VyrDownloadResult result = download(server.url("/moved"));
    EXPECT_EQ(result.error, VyrDownloadError::None);
    EXPECT_EQ(contentsOf(folder.filePath("moved")), contents);
    EXPECT_EQ(server.requests.size(), 2);
    EXPECT_EQ(server.connections, 1);
}

// A server may close an idle connection at any moment, even as the next request goes out on
// it: that request goes again on a new connection, with no error and no retry of the download.
TEST_F(Transport, ARequestOnAConnectionTheServerClosedGoesOutAgainOnAFreshOne)
{
    startLogging();
    DownloadSettings once = settings(10min);
    // With no retries allowed, a request sent again succeeds only if it is not counted as a retry
    // of the download.
    once.maxRetries = 0;
    const QByteArray answer = head(200, "Content-Length: 200000\r\n") + contents;
    const struct {
        const char* name;
        bool closedWhenIdle; ///< Else it closes as the second request arrives.
    } cases[] = {{"idle", true}, {"asked", false}};
    for (const auto& [name, closedWhenIdle] : cases) {
        manager.emplace(once);
        server.connections = 0;
        const QByteArray first = '/' + QByteArray(name) + "-first";
        const QByteArray second = '/' + QByteArray(name) + "-second";
        // For `idle` the server closes right after this answer, so the kept connection is already
        // ending when the second download begins.
        server.answers[first] = {{answer, false, {}, !closedWhenIdle}};
        server.answers[second] = {{answer, false, {}, true}};
        // For `asked` the second request first meets an empty answer, which closes the connection
        // without a byte; the request that is sent again gets the real one.
        if (!closedWhenIdle)
            server.answers[second].prepend({{}, false});
        for (const QByteArray& path : {first, second}) {
            const VyrDownloadResult result = download(server.url(QString::fromLatin1(path)));
            EXPECT_EQ(result.error, VyrDownloadError::None) << name;
            EXPECT_EQ(contentsOf(folder.filePath(QString::fromLatin1(path.mid(1)))), contents)
                << name;
        }
        // Both cases need two: the one that was closed and its replacement.
        EXPECT_EQ(server.connections, 2) << name;
    }
    // The lost connection must not show up in the log as an error either.
    EXPECT_THAT(logText(), AllOf(Not(HasSubstr("Connection closed")), Not(HasSubstr("error=2 "))));
}

// On a kept connection the transport thread can read a whole response before the transfer's maker
// has connected to its signals; the request waits for `start`, so that nothing it tells is lost.
TEST(DirectHttpGet, SendsNothingUntilStartedAndThenTellsTheResponse)
{
    ScriptedServer server;
    server.answers["/at-once"] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", false, {}, true}};
    TransportThread thread;
    VyrDownloadDiskWorker disk;
    auto* get = new DirectHttpGet({1,
                                   server.url("/at-once"),
                                   0,
                                   {},
                                   1 << 20,
                                   4 << 20,
                                   10min,
                                   &disk,
                                   std::make_shared<std::atomic<bool>>(false)},
                                  thread);
    // Time enough for the thread to have sent the request and read the answer, had it started.
    runEventsFor(300ms);
    // The server accepts in this thread's event loop, which has just run for 300 ms, so a
    // connection made too early would have been counted.
    EXPECT_EQ(server.connections, 0);

    // As the context of the connection below, it has the lambda run in the test's thread, the same
    // one that reads `status`.
    QObject listener;
    std::optional<int> status;
    QObject::connect(get, &DirectHttpGet::responded, &listener,
                     [&](int answered, const HttpResponseParser::Headers&) { status = answered; });
    // Called after the signal is connected; the whole response may be read very soon after this.
    get->start();
    EXPECT_TRUE(waitUntil([&] { return status.has_value(); }));
    EXPECT_EQ(status, 200);
    get->end();
}

// The pool keeps six idle connections to an origin, and lets go of one as soon as its server
// sends anything or closes it.
TEST(ConnectionPool, KeepsSixIdleToAServerAndDropsOneThatTheServerClosesOrSpeaksOn)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()));
    std::vector<std::unique_ptr<QSslSocket>> clients;
    // The port is what both ends of a connection have in common, so it leads from a client's
    // socket to the server's end of it.
    std::map<quint16, QTcpSocket*> accepted; ///< By the client's port.
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection())
            accepted[socket->peerPort()] = socket;
    });
    // One more than the pool keeps, so that the limit is put to the test.
    for (int i = 0; i < ConnectionPool::kIdlePerOrigin + 1; ++i) {
        clients.push_back(std::make_unique<QSslSocket>());
        clients.back()->connectToHost(QHostAddress::LocalHost, server.serverPort());
    }
    // Waits for both ends: a client can be connected before the server has accepted it, and the
    // lookups by port further down throw if an entry is missing.
    ASSERT_TRUE(waitUntil([&] {
        return accepted.size() == clients.size()
               && std::ranges::all_of(clients, [](const auto& client) {
                      return client->state() == QAbstractSocket::ConnectedState;
                  });
    }));

    ConnectionPool pool;
    const QString origin = ConnectionPool::originOf(url);
    std::vector<QSslSocket*> idle;
    // Ownership goes to the pool, while the plain pointers stay here to find the ports. The
    // surplus connection must not be one of the first two, since both are used again below.
    for (auto& client : clients)
        idle.push_back(client.release());
    for (QSslSocket* socket : idle)
        pool.put(origin, socket);
    EXPECT_EQ(pool.idleCount(origin), ConnectionPool::kIdlePerOrigin);

    // Closes the server's end. The pool has to notice this by itself, without being asked for a
    // connection; the counts that follow go from six to five and then four.
    accepted.at(idle[0]->localPort())->disconnectFromHost();
    EXPECT_TRUE(waitUntil([&] { return pool.idleCount(origin) == 5; }));
    // Nothing was requested on this connection, so bytes on it belong to no request and would be
    // taken for the start of the next response.
    accepted.at(idle[1]->localPort())->write("HTTP/1.1 408 Timeout\r\n\r\n");
    EXPECT_TRUE(waitUntil([&] { return pool.idleCount(origin) == 4; }));

    // The same host and port under https is another origin, so a plain connection is not handed
    // out for it.
    EXPECT_EQ(pool.take(ConnectionPool::originOf(
                  QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(server.serverPort())))),
              nullptr);
    const std::unique_ptr<QSslSocket> taken(pool.take(origin));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->state(), QAbstractSocket::ConnectedState);
    // The pool must have let go of the socket entirely; with a parent left, it would have a second
    // owner besides the `unique_ptr`.
    EXPECT_EQ(taken->parent(), nullptr);
    // Taking a connection removes it from the pool, so two requests cannot be given the same one.
    EXPECT_EQ(pool.idleCount(origin), 3);
}
