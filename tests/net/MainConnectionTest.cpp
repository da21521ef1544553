#include "net/NetTest.h"

#include "net/MainConnection.h"
#include "net/ResultCodes.h"
#include "proto/push_common.pb.h"
#include "support/server/LogCapture.h"

#include <QPointer>
#include <QSignalSpy>

namespace {

QByteArray failedReply(int funRet)
{
    Reply reply;
    reply.set_fun_ret(funRet);
    return QByteArray::fromStdString(reply.SerializeAsString());
}

int occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class MainConnectionTest : public SignedIn {
protected:
    /// Opens the socket, with a subscriber that counts the chat pushes that get through.
    void open()
    {
        connection.pushes().subscribe(common::ETT_CHAT_MESSAGE, &connection,
                                      [this](const common::PushMsg&) { ++chatPushes; });
        QSignalSpy connected(connection.client(), &NyoWebSocketClient::connected);
        connection.client()->open();
        ASSERT_TRUE(test::waitUntil([&] { return !connected.isEmpty(); }));
    }

    MainConnection connection;
    QSignalSpy ended{&connection, &MainConnection::sessionEnded};
    int chatPushes = 0;
};

using MainConnectionOpening = SignedIn;

TEST_F(MainConnectionOpening, SaysEachTimeItsSocketOpensAgain)
{
    NyoWebSocketClient::Timeouts quick;
    quick.reconnect = std::chrono::milliseconds(100);
    MainConnection connection(nullptr, quick);
    QSignalSpy opened(&connection, &MainConnection::connected);
    connection.client()->open();
    ASSERT_TRUE(test::waitUntil([&] { return opened.size() == 1; }));
    server.dropSockets();
    ASSERT_TRUE(test::waitUntil([&] { return opened.size() == 2; }));
}

TEST_F(MainConnectionTest, OnlyTheCodesThatEndTheSessionEndItAndTheUserIsToldWhy)
{
    ASSERT_NO_FATAL_FAILURE(open());
    const struct {
        const char* what;
        int funRet;
        int endings;
    } cases[] = {
        {"expired token", resultcode::kAccessTokenExpired, 0},
        {"other error", -1000001, 0},
        {"signed in elsewhere", resultcode::kSignedInElsewhere, 1},
        {"banned", resultcode::kAccountBanned, 2},
        {"stale credential", -3000006, 3},
        {"curfew", resultcode::kMinorCurfew, 4},
    };
    for (const auto& [what, funRet, endings] : cases) {
        server.sendFrame(failedReply(funRet));
        // A chat push behind it shows that the failed reply has been taken.
        const int before = chatPushes;
        server.push(common::ETT_CHAT_MESSAGE, common::RedDotInfo());
        ASSERT_TRUE(test::waitUntil([&] { return chatPushes > before; })) << what;
        EXPECT_EQ(ended.size(), endings) << what;
    }
    EXPECT_EQ(ended[0][0].toString(), "您的账号已在其他设备登录，请重新登录");
    EXPECT_EQ(ended[1][0].toString(), "您的账号已被封禁，如有疑问请联系客服");
    EXPECT_EQ(ended[3][0].toString(), "当前时段未成年人暂不可使用澜屿境");
}

TEST_F(MainConnectionTest, ASocketRefusedForAnotherDeviceOrABanEndsTheSession)
{
    NyoWebSocketClient* client = connection.client();
    const struct {
        QString error;
        QString told;
    } cases[] = {
        {"Unhandled http status code: 401 (fun_ret=-3000015)",
         "您的账号已在其他设备登录，请重新登录"},
        {"refused: -3000022", "您的账号已被封禁，如有疑问请联系客服"},
        {"Connection refused", {}},
    };
    for (const auto& [error, told] : cases) {
        ended.clear();
        emit client->errorOccurred(QAbstractSocket::ConnectionRefusedError, error);
        EXPECT_EQ(ended.size(), told.isEmpty() ? 0 : 1) << error.toStdString();
        if (!ended.isEmpty()) {
            EXPECT_EQ(ended[0][0].toString(), told);
        }
    }
}

TEST_F(MainConnectionTest, OneClientClosesAtLogoutAndGoesAtShutdown)
{
    EXPECT_EQ(connection.existingClient(), nullptr) << "made on first use only";
    connection.onSystemResume();
    EXPECT_EQ(connection.existingClient(), nullptr) << "a wake-up makes nothing";
    ASSERT_NO_FATAL_FAILURE(open());
    QPointer<NyoWebSocketClient> client = connection.client();
    EXPECT_EQ(connection.client(), client) << "one client for the life of the connection";

    QSignalSpy dropped(client.data(), &NyoWebSocketClient::disconnected);
    connection.close();
    EXPECT_EQ(dropped.size(), 1);
    EXPECT_EQ(client->phase(), NyoWebSocketClient::Phase::Stopped);
    EXPECT_EQ(connection.client(), client) << "it can connect again after a logout";

    connection.shutdown();
    EXPECT_TRUE(client.isNull()) << "the client goes before the application object";
    EXPECT_EQ(connection.client(), nullptr);
    const std::string log = test::logText();
    EXPECT_NE(log.find("MainWS 已创建"), std::string::npos);
    EXPECT_EQ(occurrences(log, "closeMainWs: client="), 1) << "a closed socket is not closed again";
}

TEST_F(MainConnectionTest, ShutdownClosesASocketThatIsStillOpen)
{
    ASSERT_NO_FATAL_FAILURE(open());
    QSignalSpy dropped(connection.client(), &NyoWebSocketClient::disconnected);
    connection.shutdown();
    EXPECT_EQ(dropped.size(), 1);
    EXPECT_EQ(occurrences(test::logText(), "closeMainWs: client="), 1);
}

}
