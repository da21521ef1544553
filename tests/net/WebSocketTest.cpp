#include "net/Gateway.h"
#include "net/NetTest.h"

#include "net/NetworkAccess.h"
#include "net/NyoWebSocketClient.h"
#include "net/UserAuth.h"
#include "sdk/services/AppFolders.h"
#include "sdk/services/ServiceSettings.h"
#include "support/server/Wait.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

/// The real periods of 10, 3 and 3 s, a twentieth as long.
constexpr NyoWebSocketClient::Timeouts kQuick{.connect = 500ms,
                                              .silence = 500ms,
                                              .pong = 150ms,
                                              .reconnect = 150ms,
                                              .resumeDebounce = 1000ms};

class WebSocket : public SignedIn {
protected:
    std::unique_ptr<NyoWebSocketClient> client(bool main = true, bool commerce = false)
    {
        return std::make_unique<NyoWebSocketClient>(
            NyoWebSocketClient::Options{main, commerce, "MainWS", kQuick});
    }

    bool connect(NyoWebSocketClient& socket)
    {
        QSignalSpy connected(&socket, &NyoWebSocketClient::connected);
        socket.open();
        return test::waitUntil([&] { return connected.count() > 0; });
    }
};

TEST_F(WebSocket, EachKindAnnouncesItselfAndTheSignedInUser)
{
    const struct {
        bool main, commerce;
        QString kind, header, value, absent;
    } cases[] = {
        {true, false, "main", "mainconnect", "1", "commerceconnect"},
        {false, false, "voice", "mainconnect", "0", "commerceconnect"},
        {true, true, "commerce", "commerceconnect", "1", "mainconnect"},
    };
    for (const auto& [main, commerce, kind, header, value, absent] : cases) {
        auto socket = client(main, commerce);
        ASSERT_TRUE(connect(*socket)) << kind.toStdString();
        const test::Arrival handshake = server.waitFor("ws/" + kind).first();
        EXPECT_EQ(handshake.user, test::kDemoUser);
        EXPECT_EQ(handshake.headers.value(header), value);
        EXPECT_FALSE(handshake.headers.contains(absent));
        EXPECT_EQ(handshake.headers.value("tamsel36"), "d1");
        EXPECT_EQ(handshake.headers.value("x-client-type"), "Lumiaro-Desktop");
        EXPECT_EQ(handshake.headers.value("x-channel-id"), "100100100");
    }
}

TEST_F(WebSocket, OpeningTwiceMakesOneSocket)
{
    auto socket = client();
    socket->open();
    socket->open();
    ASSERT_TRUE(test::waitUntil([&] { return socket->isConnected(); }));
    EXPECT_EQ(server.socketCount("main"), 1);
}

TEST_F(WebSocket, AMuteServerGetsTwoPingsAndThenANewSocket)
{
    auto socket = client();
    ASSERT_TRUE(connect(*socket));
    server.waitForSocket("main");
    server.muteSockets("main");

    const auto handshakes = server.waitFor("ws/main", 2);
    const auto pings = server.record("ws/main/ping");
    ASSERT_EQ(pings.size(), 2);
    EXPECT_LE(handshakes[0].timeMs, pings[0].timeMs);
    EXPECT_LE(pings[0].timeMs, pings[1].timeMs);
    EXPECT_LE(pings[1].timeMs, handshakes[1].timeMs);
    ASSERT_TRUE(test::waitUntil([&] { return socket->isConnected(); }));
}

TEST_F(WebSocket, AnAnsweredPingKeepsTheSocket)
{
    auto socket = client();
    ASSERT_TRUE(connect(*socket));
    server.waitFor("ws/main/ping", 3);
    EXPECT_EQ(server.record("ws/main").size(), 1);
    EXPECT_EQ(socket->phase() == NyoWebSocketClient::Phase::AwaitingHeartbeat
                  || socket->phase() == NyoWebSocketClient::Phase::AwaitingPong,
              true);
}

TEST_F(WebSocket, FramesArriveAndSteadyTrafficNeedsNoPing)
{
    auto socket = client();
    ASSERT_TRUE(connect(*socket));
    server.waitForSocket("main");
    QSignalSpy frames(socket.get(), &NyoWebSocketClient::binaryMessageReceived);
    for (int i = 0; i < 8; ++i) {
        server.sendFrame(QByteArray::number(i));
        test::runEventsFor(std::chrono::milliseconds(int(kQuick.silence.count() / 3)));
    }
    ASSERT_TRUE(test::waitUntil([&] { return frames.count() == 8; }));
    EXPECT_EQ(frames.last().first().toByteArray(), "7");
    EXPECT_TRUE(server.record("ws/main/ping").isEmpty());
}

TEST_F(WebSocket, AFrameOverTheLimitIsRefusedAndTheSocketReplaced)
{
    constexpr qint64 kLimit = NyoWebSocketClient::kLargestIncomingMessage;
    auto socket = client();
    ASSERT_TRUE(connect(*socket));
    server.waitForSocket("main");
    QSignalSpy frames(socket.get(), &NyoWebSocketClient::binaryMessageReceived);

    server.sendFrame(QByteArray(kLimit, 'a'));
    ASSERT_TRUE(test::waitUntil([&] { return frames.count() == 1; }));
    EXPECT_EQ(frames.takeFirst().first().toByteArray().size(), kLimit);

    server.sendFrame(QByteArray(kLimit + 1, 'b'));
    EXPECT_EQ(server.waitFor("ws/main/close").first().ext.value("code"), "1009");
    server.waitFor("ws/main", 2);
    ASSERT_TRUE(test::waitUntil([&] { return socket->isConnected(); }));
    server.waitForSocket("main");
    server.sendFrame("after");
    ASSERT_TRUE(test::waitUntil([&] { return frames.count() == 1; }));
    EXPECT_EQ(frames.first().first().toByteArray(), "after");
}

TEST_F(WebSocket, ADroppedSocketIsReplaced)
{
    auto socket = client();
    ASSERT_TRUE(connect(*socket));
    QSignalSpy drops(socket.get(), &NyoWebSocketClient::disconnected);
    server.waitForSocket("main");
    server.dropSockets("main");
    server.waitFor("ws/main", 2);
    ASSERT_TRUE(test::waitUntil([&] { return socket->isConnected(); }));
    EXPECT_GE(drops.count(), 1);
}

TEST_F(WebSocket, DestroyingTheSocketClosesItNormallyAndForGood)
{
    auto socket = client();
    ASSERT_TRUE(connect(*socket));
    QSignalSpy drops(socket.get(), &NyoWebSocketClient::disconnected);
    socket->destroySocket();
    EXPECT_EQ(drops.count(), 1);
    EXPECT_FALSE(socket->sendBinaryMessage("late"));
    const auto closed = server.waitFor("ws/main/close").first();
    EXPECT_EQ(closed.ext.value("code"), "1000");
    test::runEventsFor(std::chrono::milliseconds(int((kQuick.reconnect + kQuick.connect).count())));
    EXPECT_EQ(server.record("ws/main").size(), 1);
    EXPECT_EQ(drops.count(), 1);
}

TEST_F(WebSocket, AResumeReplacesTheSocketUnlessStopped)
{
    auto socket = client();
    socket->onSystemResume();
    EXPECT_EQ(socket->phase(), NyoWebSocketClient::Phase::Stopped);
    ASSERT_TRUE(connect(*socket));
    test::runEventsFor(kQuick.resumeDebounce);
    socket->onSystemResume();
    socket->onSystemResume();
    server.waitFor("ws/main", 2);
    ASSERT_TRUE(test::waitUntil([&] { return socket->isConnected(); }));
    test::runEventsFor(std::chrono::milliseconds(int(kQuick.reconnect.count() * 3)));
    EXPECT_EQ(server.record("ws/main").size(), 2) << "the second wake-up was too close";
}

TEST_F(NetTest, AnExpiredTokenIsRenewedBeforeTheHandshake)
{
    signInWithExpiringAccess();
    server.clearRecord();
    NyoWebSocketClient socket({true, false, "MainWS", kQuick});
    QSignalSpy connected(&socket, &NyoWebSocketClient::connected);
    socket.open();
    ASSERT_TRUE(test::waitUntil([&] { return connected.count() > 0; }));
    const auto arrivals = server.record();
    ASSERT_GE(arrivals.size(), 2);
    EXPECT_EQ(arrivals[0].name, "RefreshToken");
    EXPECT_EQ(arrivals[1].name, "ws/main");
    EXPECT_EQ(arrivals[1].user, test::kDemoUser);
}

/// The server's own authority, trusted by services.json alone or not at all.
class Trust : public SignedIn {
protected:
    void SetUp() override
    {
        SignedIn::SetUp();
        QSslConfiguration plain = QSslConfiguration::defaultConfiguration();
        plain.setCaCertificates(QSslConfiguration::systemCaCertificates());
        QSslConfiguration::setDefaultConfiguration(plain);
        // A connection kept alive from an earlier case keeps the TLS configuration it was opened
        // with, and this case's server may listen on a port that an earlier one had.
        sharedNetworkAccessManager()->clearConnectionCache();
    }

    void forgetTheAuthority()
    {
        const QString path = QString::fromStdString(
            (lumiaro::appConfigFolder() / lumiaro::ServiceSettings::kFileName).string());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QJsonObject settings = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        settings.remove("extra_ca_file");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(settings).toJson());
        file.close();
        lumiaro::ServiceSettings::reload();
    }
};

TEST_F(Trust, TheConfiguredAuthorityIsEnough)
{
    NyoWebSocketClient socket({true, false, "MainWS", kQuick});
    QSignalSpy connected(&socket, &NyoWebSocketClient::connected);
    socket.open();
    EXPECT_TRUE(test::waitUntil([&] { return connected.count() > 0; }));
}

TEST_F(Trust, AnUntrustedCertificateIsRefused)
{
    forgetTheAuthority();
    NyoWebSocketClient socket({true, false, "MainWS", kQuick});
    QSignalSpy errors(&socket, &NyoWebSocketClient::errorOccurred);
    QSignalSpy connected(&socket, &NyoWebSocketClient::connected);
    socket.open();
    ASSERT_TRUE(test::waitUntil([&] { return errors.count() >= 2; }))
        << "it tries again, and fails again";
    EXPECT_EQ(connected.count(), 0);
    EXPECT_TRUE(server.record("ws/main").isEmpty());
    EXPECT_EQ(errors.first().first().value<QAbstractSocket::SocketError>(),
              QAbstractSocket::SslHandshakeFailedError);
}

/// Downloads and other plain requests go through the shared manager, not the gateway client.
TEST_F(Trust, PlainRequestsTrustTheConfiguredAuthorityAlone)
{
    QNetworkAccessManager* const network = sharedNetworkAccessManager();
    const auto get = [&] {
        // Each request must shake hands anew.
        network->clearConnectionCache();
        std::unique_ptr<QNetworkReply> reply(network->get(QNetworkRequest(server.siteUrl("/"))));
        EXPECT_TRUE(test::waitUntil([&] { return reply->isFinished(); }));
        return reply->error();
    };
    EXPECT_NE(get(), QNetworkReply::SslHandshakeFailedError);
    forgetTheAuthority();
    EXPECT_EQ(get(), QNetworkReply::SslHandshakeFailedError);
}

/// The program asks for this at start-up; the authorities are read with the first TLS request.
TEST_F(Trust, TheDefaultTrustsTheAuthorityFromTheFirstTlsRequestOn)
{
    const QList<QSslCertificate> authority = QSslCertificate::fromPath(QString::fromStdString(
        lumiaro::ServiceSettings::current()->file("extra_ca_file").string()));
    ASSERT_EQ(authority.size(), 1);
    const auto trustedByDefault = [&] {
        return QSslConfiguration::defaultConfiguration().caCertificates().contains(
            authority.first());
    };
    gateway::trustServicesByDefault();
    EXPECT_FALSE(trustedByDefault()) << "trusted before any TLS request";

    const auto get = [&] {
        // A new connection each time, so that each request's own configuration is the one shown.
        sharedNetworkAccessManager()->clearConnectionCache();
        std::unique_ptr<QNetworkReply> reply(
            sharedNetworkAccessManager()->get(QNetworkRequest(server.siteUrl("/"))));
        EXPECT_TRUE(test::waitUntil([&] { return reply->isFinished(); }));
        EXPECT_NE(reply->error(), QNetworkReply::SslHandshakeFailedError);
        return reply->sslConfiguration().caCertificates().count(authority.first());
    };
    EXPECT_EQ(get(), 1);
    EXPECT_TRUE(trustedByDefault());
    EXPECT_EQ(get(), 1) << "a request after the first trusts the authority once, not twice";
}

}

/// A configuration that already trusts the services' authority, wherever among the others, is not
/// given a second copy; one that lacks it gets it once.
TEST_F(Trust, TheServicesAuthorityIsAddedOnceWhereverItAlreadyIs)
{
    const QList<QSslCertificate> authority = QSslCertificate::fromPath(QString::fromStdString(
        lumiaro::ServiceSettings::current()->file("extra_ca_file").string()));
    ASSERT_EQ(authority.size(), 1);
    const QList<QSslCertificate> others = QSslConfiguration::systemCaCertificates().mid(0, 3);
    ASSERT_EQ(others.size(), 3);
    const struct {
        const char* where;
        QList<QSslCertificate> trusted;
    } cases[] = {
        {"nowhere", others},           {"alone", authority},
        {"first", authority + others}, {"between", others.mid(0, 1) + authority + others.mid(1)},
        {"last", others + authority},
    };
    for (const auto& [where, trusted] : cases) {
        QSslConfiguration tls;
        tls.setCaCertificates(trusted);
        const QList<QSslCertificate> result = gateway::withServiceTrust(tls).caCertificates();
        EXPECT_EQ(result.count(authority.first()), 1) << where;
        for (const QSslCertificate& other : others)
            EXPECT_EQ(result.count(other), trusted.count(other)) << where;
    }
}

/// At start-up the calls over TLS made while a worker reads the system's authorities do not hold
/// up the thread; they leave once the read is done, in the order they were made.
TEST_F(Trust, CallsMadeWhileTheAuthoritiesAreReadLeaveInOrderOnceTheyAre)
{
    gateway::trustServicesByDefault();
    std::vector<int> order;
    QObject here;
    gateway::whenTrustReady(&here, [&] { order.push_back(1); });
    Outcome call;
    request.getAgentInfo("a1", call.onSuccess(), call.onFailure());
    NyoWebSocketClient socket({true, false, "MainWS", kQuick});
    QSignalSpy connected(&socket, &NyoWebSocketClient::connected);
    socket.open();
    gateway::whenTrustReady(&here, [&] { order.push_back(2); });

    ASSERT_TRUE(test::waitUntil([&] { return call.arrived() && connected.count() > 0; }));
    EXPECT_TRUE(call.reply) << "the call trusts the services' authority";
    EXPECT_EQ(order, (std::vector{1, 2}));
    gateway::whenTrustReady(&here, [&] { order.push_back(3); });
    EXPECT_EQ(order, (std::vector{1, 2, 3})) << "once read, a send runs at once";
}
