/*
 * Drives the test server's controls: queued faults, held calls, and dropped, refused and muted
 * sockets. The tests set a behaviour on `server`, act as a client through the fixture's helpers,
 * then check what the client gets and what the server counted or recorded. Calls meant to break go
 * through startPost, because send and call record a test failure on a network error or an
 * unreadable reply.
 */
#include "support/server/Wait.h"
#include "tools/devserver/ServerTest.h"

#include <QSignalSpy>

namespace {

using Control = ServerTest;

// Five faults cover six calls, since the first one strikes twice: 7, -9, "canned", garbage, 503,
// drop. The seventh call is answered normally, and the record counts all seven.
TEST_F(Control, FaultsStrikeInOrderAndThenWearOff)
{
    const auto login = [&] {
        return startPost(envelope("Login", proxy::LoginReq(), credential()));
    };
    server.fault("Login", {.times = 2, .ret = 7, .funRet = -9, .errMsg = "no"});
    server.fault("Login", {.buffer = "canned"});
    server.fault("*", {.garbage = true});
    server.fault("Login", {.httpStatus = 503});
    server.fault("Login", {.drop = true});

    EXPECT_EQ(call("Login").ret(), 7);
    EXPECT_EQ(call("Login").fun_ret(), -9);
    EXPECT_EQ(call("Login").buffer(), "canned");
    EXPECT_FALSE(Reply().ParseFromString(bodyOf(*login()).toStdString()));
    for (const auto error :
         {QNetworkReply::ServiceUnavailableError, QNetworkReply::RemoteHostClosedError}) {
        const auto reply = login();
        bodyOf(*reply);
        EXPECT_EQ(reply->error(), error);
    }
    EXPECT_TRUE(responseOf<proxy::LoginRsp>(call("Login")).has_user_info());
    EXPECT_EQ(server.record("Login").size(), 7);
}

TEST_F(Control, HeldCallIsRecordedAndAnsweredOnlyOnRelease)
{
    proxy::ReadRedDotReq request;
    request.set_pos_id(common::RED_POS_HOME_MSG);
    server.fault("ReadRedDot", {.hold = true});
    // Only started, not awaited: call would wait here for an answer that comes after release.
    const auto held = startPost(envelope("ReadRedDot", request, credential()));

    const test::Arrival arrival = server.waitFor("ReadRedDot").first();
    EXPECT_EQ(arrival.as<proxy::ReadRedDotReq>().pos_id(), common::RED_POS_HOME_MSG);
    EXPECT_EQ(arrival.ext["channel_id"], "100100100");
    // A full round trip on another method shows that the hold does not block it, and gives a
    // wrongly sent answer time to arrive.
    EXPECT_EQ(call("Login").fun_ret(), 0);
    EXPECT_FALSE(held->isFinished());

    server.release();
    bodyOf(*held);
    EXPECT_EQ(server.record("ReadRedDot").first().funRet, 0);
    EXPECT_EQ(server.record("ReadRedDot").first().user, test::kDemoUser);
}

TEST_F(Control, SocketsAreToldApartByTheirHeadersAndNeedAValidToken)
{
    const auto main = openSocket("MainConnect", "1");
    const auto voice = openSocket("MainConnect", "0");
    const auto commerce = openSocket("CommerceConnect", "1");
    ASSERT_TRUE(main && voice && commerce);
    for (const char* kind : {"main", "voice", "commerce"})
        EXPECT_EQ(server.socketCount(kind), 1) << kind;

    server.dropSockets("voice");
    EXPECT_TRUE(test::waitUntil([&] { return !voice->isValid(); }));
    // Without a kind the count covers every socket: 3 opened, 1 dropped, 2 left.
    EXPECT_EQ(server.socketCount(), 2);

    EXPECT_FALSE(openSocket("OtherConnect", "1"));
    server.expireAccessTokens();
    EXPECT_FALSE(openSocket("MainConnect", "1"));
}

TEST_F(Control, MuteSocketHearsPingsButSendsNothing)
{
    const auto socket = openSocket("MainConnect", "1");
    ASSERT_TRUE(socket);
    QSignalSpy pongs(socket.get(), &QWebSocket::pong);
    QSignalSpy frames(socket.get(), &QWebSocket::binaryMessageReceived);
    socket->ping();
    ASSERT_TRUE(test::waitUntil([&] { return pongs.size() == 1; }));

    server.muteSockets();
    socket->ping();
    // Waits until the second ping is on record; otherwise the mute could be lifted before that
    // ping arrives.
    server.waitFor("ws/main/ping", 2);
    server.sendFrame("lost");

    server.control("mute_sockets", {{"mute", false}});
    server.push(common::ETT_RED_DOT, common::RedDotInfo());
    ASSERT_TRUE(test::waitUntil([&] { return !frames.isEmpty(); }));
    EXPECT_EQ(pongs.size(), 1);
    Reply reply;
    // The first frame must be the push; had "lost" been delivered, it would stand here instead.
    ASSERT_TRUE(reply.ParseFromString(frames.first().first().toByteArray().toStdString()));
    EXPECT_EQ(responseOf<common::PushMsg>(reply).msg_type(), common::ETT_RED_DOT);
}

}
