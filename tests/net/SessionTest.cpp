#include "net/NetTest.h"

#include "net/SessionStore.h"
#include "net/UserAuth.h"
#include "net/UserInfoJson.h"
#include "net/UserSession.h"
#include "support/LogCapture.h"
#include "support/server/Wait.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

namespace {

common::AuthInfo credentialOf(const test::Arrival& arrival)
{
    common::AuthInfo info;
    const QByteArray bytes = QByteArray::fromBase64(arrival.ext.value("auth_info").toLatin1());
    EXPECT_TRUE(info.ParseFromArray(bytes.constData(), int(bytes.size())));
    return info;
}

QJsonObject storedUser()
{
    return QJsonDocument::fromJson(SessionStore::current().userInfo().toUtf8()).object();
}

TEST_F(NetTest, SigningInAuthenticatesByDeviceThenLogsInAndRemembersTheUser)
{
    ASSERT_EQ(signIn(), std::pair(true, 0));
    UserSession& session = UserSession::instance();
    EXPECT_TRUE(session.isLoggedIn());
    EXPECT_EQ(session.userId(), test::kDemoUser);
    EXPECT_EQ(session.tamsel36(), "d1");

    const common::AuthInfo first = credentialOf(server.record("Auth").value(0));
    EXPECT_EQ(first.user_info().user_id(), "d1");
    EXPECT_EQ(first.user_info().user_id_type(), common::USER_ID_TYPE_TAMSEL36);
    EXPECT_EQ(first.user_info().business_id(), common::BUSINESS_ID_KELVO);
    EXPECT_TRUE(first.signature().empty());
    EXPECT_TRUE(QString::fromStdString(first.user_info().qua()).startsWith("QV=3&PL=WIN&"));
    EXPECT_EQ(server.record("Login").value(0).user, test::kDemoUser);

    EXPECT_EQ(storedUser().value("userId").toString(), test::kDemoUser);
    EXPECT_FALSE(SessionStore::current().accessToken().isEmpty());
    EXPECT_FALSE(SessionStore::current().refreshToken().isEmpty());
}

TEST_F(NetTest, AnEmptyDeviceIdFromTheSdkKeepsTheOneBeforeAndIsLogged)
{
    testing_support::LogCapture log;
    UserSession& session = UserSession::instance();
    session.onDeviceId(QStringLiteral("d-7"));
    session.onDeviceId({});
    EXPECT_EQ(session.tamsel36(), "d-7");
    EXPECT_EQ(log.count("tamsel36 已设置: d-7"), 1);
    EXPECT_EQ(log.count("GetTamsel 异步回调返回空 q36"), 1);
}

TEST_F(NetTest, AnUninvitedUserKeepsTheTokensInMemoryUntilTheInvitation)
{
    ASSERT_EQ(signIn(test::kUninvitedUser), std::pair(false, -3000012));
    EXPECT_TRUE(server.record("Login").isEmpty());
    EXPECT_TRUE(UserAuth::instance().isAccessTokenValid());
    EXPECT_FALSE(UserSession::instance().isLoggedIn());
    EXPECT_TRUE(SessionStore::current().userInfo().isEmpty()) << "not remembered yet";

    std::optional<std::pair<bool, int>> wrong, right;
    UserSession::instance().authWithCode(common::AUTH_TYPE_INVITE_CODE, "NOPE", {},
                                         [&](bool ok, int code) { wrong.emplace(ok, code); });
    ASSERT_TRUE(test::waitUntil([&] { return wrong.has_value(); }));
    EXPECT_EQ(*wrong, std::pair(false, -3000013));

    UserSession::instance().authWithCode(common::AUTH_TYPE_INVITE_CODE, test::kInvitationCode, {},
                                         [&](bool ok, int code) { right.emplace(ok, code); });
    ASSERT_TRUE(test::waitUntil([&] { return right.has_value(); }));
    EXPECT_EQ(*right, std::pair(true, 0));
    EXPECT_TRUE(UserSession::instance().isLoggedIn());
}

TEST_F(NetTest, AUsedCodeIsRefusedWithTheServersCode)
{
    const QString code = server.signInCode();
    std::optional<std::pair<bool, int>> first, again;
    UserSession::instance().authWithCode(common::AUTH_TYPE_YQ, code, {},
                                         [&](bool ok, int result) { first.emplace(ok, result); });
    ASSERT_TRUE(test::waitUntil([&] { return first.has_value(); }));
    UserSession::instance().authWithCode(common::AUTH_TYPE_YQ, code, {},
                                         [&](bool ok, int result) { again.emplace(ok, result); });
    ASSERT_TRUE(test::waitUntil([&] { return again.has_value(); }));
    EXPECT_EQ(*first, std::pair(true, 0));
    EXPECT_EQ(*again, std::pair(false, -1000004));
}

TEST_F(NetTest, WithRememberMeOffNothingIsWritten)
{
    MemorySessionStore store;
    store.setRememberMe(false);
    SessionStore::install(&store);
    ASSERT_EQ(signIn(), std::pair(true, 0));
    EXPECT_TRUE(store.userInfo().isEmpty());
    EXPECT_TRUE(store.accessToken().isEmpty());
    EXPECT_TRUE(store.refreshToken().isEmpty());
    UserSession::instance().logout();
    SessionStore::install(nullptr);
}

TEST_F(SignedIn, LogoutKeepsOnlyTheDeviceIdentityAndTheChannel)
{
    QSignalSpy closing(&UserSession::instance(), &UserSession::aboutToLogout);
    UserSession::instance().logout();
    EXPECT_EQ(closing.count(), 1);
    EXPECT_FALSE(UserSession::instance().isLoggedIn());
    EXPECT_FALSE(UserAuth::instance().isRefreshTokenValid());
    EXPECT_TRUE(SessionStore::current().accessToken().isEmpty());

    const QJsonObject user = storedUser();
    EXPECT_EQ(user.value("userId").toString(), "");
    EXPECT_EQ(user.value("tamsel36").toString(), "d1");
    EXPECT_TRUE(user.value("qua").toString().startsWith("QV=3"));
    const common::UserInfo kept = UserSession::instance().userInfo();
    EXPECT_EQ(kept.channel_info().channel_id(), "100100100");
    EXPECT_TRUE(kept.phone_num().empty());
}

TEST_F(SignedIn, ASavedProfileIsTakenOverOnlyOnceTheServerHasIt)
{
    common::UserInfo edited = UserSession::instance().userInfo();
    edited.set_name("   ");
    std::optional<std::pair<int, QString>> refused;
    UserSession::instance().submitUserInfo(
        edited, [] {}, [&](int code, const QString& message) { refused.emplace(code, message); });
    ASSERT_TRUE(test::waitUntil([&] { return refused.has_value(); }));
    EXPECT_NE(refused->first, 0);
    EXPECT_NE(UserSession::instance().userInfo().name(), "   ");

    QSignalSpy changes(&UserSession::instance(), &UserSession::userInfoChanged);
    edited.set_name("阿澈二号");
    bool saved = false;
    UserSession::instance().submitUserInfo(edited, [&] { saved = true; }, {});
    ASSERT_TRUE(test::waitUntil([&] { return saved; }));
    EXPECT_EQ(UserSession::instance().userInfo().name(), "阿澈二号");
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(storedUser().value("name").toString(), "阿澈二号");
}

TEST_F(SignedIn, AProfileSavedAsTheUserSignsOutStaysOutOfTheSession)
{
    common::UserInfo edited = UserSession::instance().userInfo();
    edited.set_name("阿澈二号");
    bool saved = false;
    UserSession::instance().submitUserInfo(edited, [&] { saved = true; }, {});
    UserSession::instance().logout();
    QSignalSpy changes(&UserSession::instance(), &UserSession::userInfoChanged);

    ASSERT_TRUE(test::waitUntil([&] { return saved; })) << "the server has it, and says so";
    EXPECT_EQ(server.record("UpdUserInfo").size(), 1);
    EXPECT_EQ(UserSession::instance().userId(), "");
    EXPECT_EQ(UserSession::instance().userInfo().name(), "");
    EXPECT_EQ(storedUser().value("userId").toString(), "") << "the logout's record stays";
    EXPECT_EQ(storedUser().value("name").toString(), "");
    EXPECT_EQ(changes.count(), 0);
}

}
