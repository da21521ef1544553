/*
 * Checks how access tokens are renewed, in two ways. The first cases send real calls to a local
 * server with a token that has run out, and use faults on RefreshToken to hold, refuse or alter
 * the answer; the clock cases need no server and move time by changing a field. Tokens, their
 * store and the login state live in process-wide objects, so what one step leaves there shapes the
 * next. Times are milliseconds since the epoch.
 */
#include "net/NetTest.h"

#include "net/SessionStore.h"
#include "net/UserAuth.h"
#include "net/UserSession.h"
#include "support/LogCapture.h"
#include "support/server/LogCapture.h"
#include "support/server/Wait.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QThread>

namespace {

/// Calls sent with an expired access token, and what came of them.
class Renewal : public NetTest {
protected:
    // Each case starts with an access token that has run out, a refresh token that still works, a
    // client clock 61 seconds ahead and an empty server record.
    void SetUp() override { signInWithExpiringAccess(); }

    // Reads the persisted copy, which can differ from what UserAuth holds in memory, so some cases
    // check both.
    QString storedAccessToken() const { return SessionStore::current().accessToken(); }

    /// Two calls made while the renewal cannot succeed: both fail with the renewal's text.
    void expectTwoCallsFailTheRenewal()
    {
        // The callbacks write into these locals by address, so both answers are awaited before
        // returning. A fatal check in here leaves just this helper, which is why callers wrap it
        // in ASSERT_NO_FATAL_FAILURE.
        Outcome first, second;
        request.getAgentInfo("a1", first.onSuccess(), first.onFailure());
        request.getAgentInfo("a2", second.onSuccess(), second.onFailure());
        ASSERT_TRUE(test::waitUntil([&] { return first.arrived() && second.arrived(); }));
        EXPECT_EQ(*first.failure, std::pair(-1, QStringLiteral("刷新token失败")));
        EXPECT_EQ(*second.failure, std::pair(-1, QStringLiteral("刷新token失败")));
    }
};

TEST_F(Renewal, ThreeCallsWithAnExpiredTokenCauseOneRefreshAndGoOutInOrder)
{
    Outcome outcomes[3];
    const QString agents[] = {"a1", "a2", "a3"};
    // All three calls are made before events run again, so the second and third find the renewal
    // already under way and have to join it.
    for (int i = 0; i < 3; ++i)
        request.getAgentInfo(agents[i], outcomes[i].onSuccess(), outcomes[i].onFailure());
    EXPECT_TRUE(server.record("GetAgentInfo").isEmpty()) << "nothing leaves before the renewal";

    // Waiting for the last call is enough because they go out in order; the count of three below
    // confirms that the others reached the server.
    ASSERT_TRUE(test::waitUntil([&] { return outcomes[2].arrived(); }));
    EXPECT_EQ(server.record("RefreshToken").size(), 1);
    const auto calls = server.record("GetAgentInfo");
    ASSERT_EQ(calls.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(calls[i].as<proxy::GetAgentInfoReq>().agent_id(), agents[i].toStdString());
        EXPECT_EQ(calls[i].user, test::kDemoUser) << "signed with the new token";
    }
    EXPECT_TRUE(UserAuth::instance().isAccessTokenValid());
    EXPECT_FALSE(storedAccessToken().isEmpty()) << "remembered, since remember-me is on";
}

TEST_F(Renewal, AFailedRenewalFailsEveryWaitingCall)
{
    server.fault("RefreshToken", {.httpStatus = 503});
    ASSERT_NO_FATAL_FAILURE(expectTwoCallsFailTheRenewal());
    EXPECT_TRUE(server.record("GetAgentInfo").isEmpty());

    // Within a minute of that start nothing is sent again.
    Outcome third;
    // By the client's clock the first renewal came over 60 seconds after the one at sign-in, so it
    // was let through. This call comes moments after that start, so it fails at once and the count
    // stays 1.
    request.getAgentInfo("a3", third.onSuccess(), third.onFailure());
    ASSERT_TRUE(test::waitUntil([&] { return third.arrived(); }));
    EXPECT_EQ(*third.failure, std::pair(-1, QStringLiteral("刷新token失败")));
    EXPECT_EQ(server.record("RefreshToken").size(), 1);
}

TEST_F(Renewal, ARenewalStartedBeforeTheClockWasSetBackHoldsNoneBack)
{
    // The clock runs a day fast when a renewal starts and fails.
    UserAuth::instance().setClock(
        [] { return QDateTime::currentMSecsSinceEpoch() + 24LL * 60 * 60 * 1000; });
    // The fault is used up by one answer: the second renewal below succeeds without its being
    // cleared.
    server.fault("RefreshToken", {.httpStatus = 503});
    Outcome first;
    request.getAgentInfo("a1", first.onSuccess(), first.onFailure());
    ASSERT_TRUE(test::waitUntil([&] { return first.arrived(); }));
    ASSERT_EQ(*first.failure, std::pair(-1, QStringLiteral("刷新token失败")));

    // Put right, it is a day behind that start: the next call renews and goes out.
    UserAuth::instance().setClock([] { return QDateTime::currentMSecsSinceEpoch() + 61000; });
    // The last start now lies about 86,339 seconds in the future (86,400 - 61). A bare "less than
    // a minute since then" test would see a negative age and block renewals for a day.
    Outcome second;
    request.getAgentInfo("a2", second.onSuccess(), second.onFailure());
    ASSERT_TRUE(test::waitUntil([&] { return second.arrived(); }));
    // The streamed text is evaluated only if the check fails, so `failure` is not read while it is
    // empty.
    EXPECT_FALSE(second.failure.has_value()) << second.failure->second.toStdString();
    EXPECT_EQ(server.record("RefreshToken").size(), 2);
    EXPECT_EQ(server.record("GetAgentInfo").size(), 1);
}

TEST_F(Renewal, ARenewalThatEndsAfterLogoutStoresNothing)
{
    server.fault("RefreshToken", {.hold = true});
    Outcome outcome;
    request.getAgentInfo("a1", outcome.onSuccess(), outcome.onFailure());
    // The request must have reached the server before the logout; otherwise this would be the case
    // where nothing is sent at all.
    server.waitFor("RefreshToken");

    UserSession::instance().logout();
    server.release();
    ASSERT_TRUE(test::waitUntil([&] { return outcome.arrived(); }));
    EXPECT_EQ(*outcome.failure, std::pair(-1, QStringLiteral("刷新token失败")));
    test::runEventsFor(
        std::chrono::milliseconds(200)); // the released answer has had time to arrive
    // Both places are checked: the late answer must restore neither the token in memory nor the
    // stored one.
    EXPECT_FALSE(UserAuth::instance().isAccessTokenValid());
    EXPECT_TRUE(storedAccessToken().isEmpty());
}

TEST_F(Renewal, ARefusalAlreadyOnItsWayWhenANewPairIsTakenEndsNoSession)
{
    server.fault("RefreshToken", {.hold = true, .funRet = -3000004});
    Outcome outcome;
    request.getAgentInfo("a1", outcome.onSuccess(), outcome.onFailure());
    server.waitFor("RefreshToken");
    QSignalSpy logouts(&UserSession::instance(), &UserSession::forcedLogoutRequested);

    // The refusal has reached this thread, unread, when a sign-in takes a new pair.
    server.release();
    // A plain sleep runs no events, so the answer can arrive but no handler sees it. Running
    // events here would let the refusal be handled before the new pair is in place.
    QThread::msleep(500);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    common::AuthTokens fresh;
    fresh.mutable_access_token()->set_token("A2");
    // A day ahead by the system clock, so the pair is still valid on the client, whose clock runs
    // 61 seconds fast.
    fresh.mutable_access_token()->set_expire_time(now + 86400000);
    fresh.mutable_refresh_token()->set_token("R2");
    fresh.mutable_refresh_token()->set_expire_time(now + 86400000);
    ASSERT_TRUE(UserAuth::instance().saveAuthTokens(fresh));

    ASSERT_TRUE(test::waitUntil([&] { return outcome.arrived(); }));
    EXPECT_EQ(*outcome.failure, std::pair(-1, QStringLiteral("刷新token失败")));
    test::runEventsFor(std::chrono::milliseconds(200));
    // The same refusal would be grounds for ending the session if the pair it answers were still
    // current.
    EXPECT_EQ(logouts.count(), 0) << "the refusal was of the pair before";
    EXPECT_TRUE(UserSession::instance().isLoggedIn());
}

TEST_F(Renewal, ALogoutJustAfterARenewalStartsSendsNothing)
{
    // SetUp has already run a renewal, and its log lines must stay out of the searches below.
    const std::size_t logStart = test::logText().size();
    Outcome outcome;
    request.getAgentInfo("a1", outcome.onSuccess(), outcome.onFailure());
    // No events run between the call and the logout, so the renewal has been asked for but its
    // request has not left.
    UserSession::instance().logout();
    ASSERT_TRUE(test::waitUntil([&] { return outcome.arrived(); }));
    EXPECT_EQ(*outcome.failure, std::pair(-1, QStringLiteral("刷新token失败")));

    test::runEventsFor(std::chrono::milliseconds(200)); // time for a stray call to arrive
    // Without a name the record covers calls of all kinds, so a stray GetAgentInfo would show up
    // as well.
    EXPECT_TRUE(server.record().isEmpty());
    const std::string log = test::logText().substr(logStart);
    EXPECT_EQ(log.find("EProxy/RefreshToken"), std::string::npos) << "no call was started";
    EXPECT_EQ(log.find("refreshToken为空，返回空AuthInfo"), std::string::npos);
}

TEST_F(Renewal, AnAnswerWithoutATokenIsNoRenewal)
{
    proxy::RefreshTokenRsp empty;
    // Setting just the expiry leaves the token string at its protobuf default, which is empty. An
    // expiry an hour ahead must not pass for a token.
    empty.mutable_tokens()->mutable_access_token()->set_expire_time(
        QDateTime::currentMSecsSinceEpoch() + 3600000);
    server.fault("RefreshToken", {.buffer = empty.SerializeAsString()});
    Outcome outcome;
    request.getAgentInfo("a1", outcome.onSuccess(), outcome.onFailure());
    ASSERT_TRUE(test::waitUntil([&] { return outcome.arrived(); }));
    EXPECT_EQ(*outcome.failure, std::pair(-1, QStringLiteral("刷新token失败")));
    EXPECT_FALSE(UserAuth::instance().isAccessTokenValid());
    // Unlike a refusal by the server, a useless answer fails the waiting call but leaves the user
    // signed in.
    EXPECT_TRUE(UserSession::instance().isLoggedIn());
}

TEST_F(Renewal, AnAnswerWithOnlyARefreshTokenIsNoRenewalAndChangesNoToken)
{
    // Both values are read before the call, to show afterwards that the half answer replaced
    // neither of them.
    const QString refresh = SessionStore::current().refreshToken();
    const QString access = storedAccessToken();
    proxy::RefreshTokenRsp answer;
    common::TokenInfo* sent = answer.mutable_tokens()->mutable_refresh_token();
    sent->set_token("R-new");
    sent->set_expire_time(QDateTime::currentMSecsSinceEpoch() + 3600000);
    server.fault("RefreshToken", {.buffer = answer.SerializeAsString()});
    Outcome outcome;
    request.getAgentInfo("a1", outcome.onSuccess(), outcome.onFailure());
    ASSERT_TRUE(test::waitUntil([&] { return outcome.arrived(); }));
    EXPECT_EQ(*outcome.failure, std::pair(-1, QStringLiteral("刷新token失败")));
    EXPECT_EQ(SessionStore::current().refreshToken(), refresh);
    EXPECT_EQ(storedAccessToken(), access);
    const std::string log = test::logText();
    // The two log checks tell the causes apart: the answer was parsed and found to have no access
    // token, rather than being taken for no answer at all.
    EXPECT_NE(log.find("refreshToken: RefreshTokenRsp中没有返回有效的accessToken"),
              std::string::npos);
    EXPECT_EQ(log.find("rsp为空"), std::string::npos) << "an answer came, and was read";
}

TEST_F(Renewal, ARefusedRefreshTokenEndsTheSessionWithItsText)
{
    QSignalSpy logouts(&UserSession::instance(), &UserSession::forcedLogoutRequested);
    server.fault("RefreshToken", {.funRet = -3000015});
    Outcome outcome;
    request.getAgentInfo("a1", outcome.onSuccess(), outcome.onFailure());
    ASSERT_TRUE(test::waitUntil([&] { return outcome.arrived(); }));
    // Fatal, because the next line reads the first signal's argument.
    ASSERT_EQ(logouts.count(), 1);
    EXPECT_EQ(logouts.first().first().toString(), "您的账号已在其他设备登录，请重新登录");
}

TEST_F(Renewal, AnExpiredRefreshTokenSendsNothingAndEndsTheSession)
{
    // Past the refresh token's end too.
    UserAuth::instance().setClock(
        [] { return QDateTime::currentMSecsSinceEpoch() + 91LL * 24 * 60 * 60 * 1000; });
    QSignalSpy logouts(&UserSession::instance(), &UserSession::forcedLogoutRequested);
    const std::size_t logStart = test::logText().size();
    ASSERT_NO_FATAL_FAILURE(expectTwoCallsFailTheRenewal());
    // The signal is awaited on its own, since the calls may fail before it is raised. After that
    // the count must be exactly one, although two calls ran into the expired token.
    ASSERT_TRUE(test::waitUntil([&] { return logouts.count() > 0; }));
    ASSERT_EQ(logouts.count(), 1);
    EXPECT_EQ(logouts.first().first().toString(), "") << "the default expiry text is shown";

    test::runEventsFor(std::chrono::milliseconds(200)); // time for a stray call to arrive
    EXPECT_TRUE(server.record().isEmpty());
    const std::string log = test::logText().substr(logStart);
    EXPECT_NE(log.find("refreshToken: refreshToken为空或已过期，返回false"), std::string::npos);
    EXPECT_EQ(log.find("EProxy/RefreshToken"), std::string::npos) << "no call was started";
}

TEST_F(Renewal, AWorkerThreadsCallIsRenewedOnTheGuiThreadAndAnsweredOnItsOwn)
{
    QThread worker;
    worker.start();
    std::optional<Reply> reply;
    QThread* answeredOn = nullptr;
    auto* workerRequest = new NyoPbRequest;
    // From here on the object belongs to the worker, so its calls are posted to that thread's
    // event loop instead of being made directly.
    workerRequest->moveToThread(&worker);
    QMetaObject::invokeMethod(workerRequest, [&, workerRequest] {
        workerRequest->getAgentList({},
                                    [&](const Reply& answer) {
                                        answeredOn = QThread::currentThread();
                                        reply = answer;
                                    },
                                    {});
    });
    // The wait keeps this thread's events running, which the renewal needs because it is done
    // here. Blocking until the worker finished would leave both stuck.
    ASSERT_TRUE(test::waitUntil([&] { return reply.has_value(); }));
    EXPECT_EQ(answeredOn, &worker);
    EXPECT_EQ(reply->fun_ret(), 0) << reply->err_msg();
    EXPECT_EQ(server.record("RefreshToken").size(), 1);
    // A QObject has to be deleted on its own thread while that thread's loop still runs. The
    // blocking call makes sure this is done before quit().
    QMetaObject::invokeMethod(
        workerRequest, [workerRequest] { delete workerRequest; }, Qt::BlockingQueuedConnection);
    worker.quit();
    worker.wait();
}

TEST_F(SignedIn, ARenewalTakesTheNewAccessTokenAndKeepsTheRefreshTokenTheClientHad)
{
    const SessionStore& store = SessionStore::current();
    const QString access = store.accessToken();
    const QString refresh = store.refreshToken();
    const qint64 refreshExpiry = store.refreshTokenExpiry();
    ASSERT_FALSE(refresh.isEmpty());

    // The server sends a new refresh token with each renewal; the second renewal shows which one
    // the client signs with.
    for (int renewal = 0; renewal < 2; ++renewal) {
        // Without this the second round would fall within a minute of the first and be held back.
        UserAuth::instance().forgetLastRenewal();
        std::optional<bool> renewed;
        QObject context;
        UserAuth::instance().refreshToken(&context, [&](bool ok) { renewed = ok; });
        ASSERT_TRUE(test::waitUntil([&] { return renewed.has_value(); }));
        ASSERT_TRUE(*renewed);
    }
    const auto renewals = server.record("RefreshToken");
    ASSERT_EQ(renewals.size(), 2);
    for (const auto& arrival : renewals) {
        const common::AuthInfo signedWith = arrival.as<proxy::RefreshTokenReq>().auth_info();
        // The signature is recomputed from the user and time that were sent, with the refresh
        // token from sign-in. Had the client adopted the one from the first renewal, the second
        // signature would differ.
        EXPECT_EQ(signedWith.signature(),
                  UserAuth::buildSignature(signedWith.user_info(), signedWith.timestamp(),
                                           refresh.toStdString()));
    }
    EXPECT_EQ(store.refreshToken(), refresh);
    EXPECT_EQ(store.refreshTokenExpiry(), refreshExpiry);
    EXPECT_NE(store.accessToken(), access) << "the new access token is stored";

    Outcome outcome;
    request.getAgentInfo("a1", outcome.onSuccess(), outcome.onFailure());
    ASSERT_TRUE(test::waitUntil([&] { return outcome.arrived(); }));
    // value(0) yields a default Arrival when the list is empty, so the check fails instead of
    // reading out of range.
    EXPECT_EQ(server.record("GetAgentInfo").value(0).user, test::kDemoUser)
        << "signed with the new access token";
}

/// What the client decides on its own, by its clock.
class TokenClock : public NetTest {
protected:
    void SetUp() override
    {
        // The clock reads the field on each call, so a test moves time by assigning to `now`. The
        // base destructor puts the system's clock back.
        UserAuth::instance().setClock([this] { return now; });
    }

    // The token texts are fixed as "A" and "R", so a signature shows which of the two it was made
    // with.
    common::AuthTokens pair(qint64 accessExpiry, qint64 refreshExpiry)
    {
        common::AuthTokens tokens;
        tokens.mutable_access_token()->set_token("A");
        tokens.mutable_access_token()->set_expire_time(accessExpiry);
        tokens.mutable_refresh_token()->set_token("R");
        tokens.mutable_refresh_token()->set_expire_time(refreshExpiry);
        return tokens;
    }

    qint64 now = 1700000000000;
};

TEST_F(TokenClock, ATokenIsValidUntilTheMillisecondOfItsExpiry)
{
    UserAuth& auth = UserAuth::instance();
    ASSERT_TRUE(auth.saveAuthTokens(pair(now + 1, now + 1)));
    EXPECT_TRUE(auth.isAccessTokenValid());
    // Now equals the expiry, which already counts as expired: a token is valid while now < expiry.
    ++now;
    EXPECT_FALSE(auth.isAccessTokenValid());
    EXPECT_FALSE(auth.isRefreshTokenValid());
    // With no valid token the credentials are an empty message, which serializes to zero bytes,
    // not a partly filled one.
    EXPECT_EQ(auth.authInfoWithAccessToken().ByteSizeLong(), 0u);
}

TEST_F(TokenClock, APairWithAnExpiredTokenIsNotTaken)
{
    UserAuth& auth = UserAuth::instance();
    ASSERT_TRUE(auth.saveAuthTokens(pair(now + 100, now + 100)));
    // The access token has a second left but the refresh token ends right now, and one expired
    // half is enough to turn down the pair.
    EXPECT_FALSE(auth.saveAuthTokens(pair(now + 1000, now)));
    // The old pair ended at +100 and the refused one would have lasted until +1000. At +200 an
    // invalid token therefore proves that nothing of the refused pair was kept.
    now += 200;
    EXPECT_FALSE(auth.isAccessTokenValid()) << "the old pair stayed";
}

TEST_F(TokenClock, AStoredExpiryWithoutItsTokenLoadsNothing)
{
    MemorySessionStore store;
    store.setAccessTokenExpiry(now + 1000);
    store.setRefreshToken("R");
    store.setRefreshTokenExpiry(now + 1000);
    SessionStore::install(&store);
    UserAuth::instance().loadTokens();
    // The two tokens are loaded independently: the access half has an expiry but no text and is
    // dropped, while the complete refresh half is taken.
    EXPECT_FALSE(UserAuth::instance().isAccessTokenValid());
    EXPECT_TRUE(UserAuth::instance().isRefreshTokenValid());
    // The installed store is a local object, so it is taken out before it goes out of scope.
    SessionStore::install(nullptr);
}

TEST_F(TokenClock, APairThatIsGoneIsNotPersisted)
{
    MemorySessionStore store;
    SessionStore::install(&store);
    UserAuth& auth = UserAuth::instance();
    ASSERT_TRUE(auth.saveAuthTokens(pair(now + 1000, now + 1000)));
    auth.clearAuthTokens();
    testing_support::LogCapture log;
    // Persisting writes what is in memory. After the clearing there is no complete pair, so it
    // must report false and leave the store untouched.
    EXPECT_FALSE(auth.persistAuthTokens());
    EXPECT_EQ(log.count("persistAuthTokens: 内存中令牌不完整，跳过持久化"), 1);
    EXPECT_TRUE(store.accessToken().isEmpty());
    SessionStore::install(nullptr);
}

TEST_F(TokenClock, CredentialsAreSignedWithTheTokenOfTheirKind)
{
    UserAuth& auth = UserAuth::instance();
    ASSERT_TRUE(auth.saveAuthTokens(pair(now + 86400000, now + 86400000)));
    const common::AuthInfo access = auth.authInfoWithAccessToken();
    EXPECT_EQ(access.timestamp(), now);
    EXPECT_EQ(access.user_info().tamsel36(), "d1");
    EXPECT_EQ(access.signature(), UserAuth::buildSignature(access.user_info(), now, "A"));
    // Both kinds carry the same user and time, so the signatures differ by token alone.
    EXPECT_EQ(auth.authInfoWithRefreshToken().signature(),
              UserAuth::buildSignature(access.user_info(), now, "R"));
}

}

namespace {

TEST_F(NetTest, ATokenWithUnderSixHoursLeftIsRenewedOnceInTheBackground)
{
    // Five hours is under the six-hour mark but far from expired, so the call need not wait for
    // the renewal.
    setAccessLifetime(5LL * 60 * 60 * 1000);
    ASSERT_EQ(signIn(), std::pair(true, 0));
    Outcome outcome;
    request.getAgentList({}, outcome.onSuccess(), outcome.onFailure());
    ASSERT_TRUE(test::waitUntil([&] { return outcome.arrived(); }));
    EXPECT_EQ(outcome.reply->fun_ret(), 0) << "sent at once, with the token it had";
    ASSERT_TRUE(test::waitUntil([&] { return server.record("RefreshToken").size() == 1; }));
    // The renewed token also lasts five hours and would qualify again, so this leaves time for a
    // second renewal to show itself. The record still holds everything since sign-in, so a renewal
    // begun there counts too.
    test::runEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(server.record("RefreshToken").size(), 1);
}

}

namespace {

TEST_F(NetTest, ARenewalLeftFromAnUnfinishedSignInCannotEndTheNextOne)
{
    // An uninvited user whose tokens run short: the wrong code goes out with them, and starts a
    // renewal that the server answers slowly, and refuses.
    setAccessLifetime(5LL * 60 * 60 * 1000);
    ASSERT_EQ(signIn(test::kUninvitedUser), std::pair(false, -3000012));
    server.fault("RefreshToken", {.hold = true, .funRet = -3000004});
    std::optional<std::pair<bool, int>> wrong;
    UserSession::instance().authWithCode(common::AUTH_TYPE_INVITE_CODE, "NOPE", {},
                                         [&](bool ok, int code) { wrong.emplace(ok, code); });
    // The answer to the code comes while the renewal is still held, so the attempt did not wait
    // for it.
    ASSERT_TRUE(test::waitUntil([&] { return wrong.has_value(); }));
    server.waitFor("RefreshToken");

    // The user goes back to the form and signs in with another account.
    setAccessLifetime(7LL * 24 * 60 * 60 * 1000);
    QSignalSpy logouts(&UserSession::instance(), &UserSession::forcedLogoutRequested);
    // These tokens last seven days, well over six hours, so the new session has no need of a
    // renewal of its own.
    ASSERT_EQ(signIn(), std::pair(true, 0));
    server.release();
    test::runEventsFor(std::chrono::milliseconds(300)); // the refusal has had time to arrive

    EXPECT_EQ(logouts.count(), 0) << "the refusal was of the earlier pair";
    EXPECT_TRUE(UserSession::instance().isLoggedIn());
    EXPECT_TRUE(UserAuth::instance().isAccessTokenValid());
}

}

namespace {

TEST_F(NetTest, AnInvitationCodeTypedAfterTheAccessTokenRanOutIsTakenAtTheFirstTry)
{
    // The user lingers on the invitation page past the access token of the first step.
    setAccessLifetime(1000);
    ASSERT_EQ(signIn(test::kUninvitedUser), std::pair(false, -3000012));
    // Raised after the sign-in, so the first token still ends after a second, but before the
    // renewal, whose token has to last through Auth and Login.
    setAccessLifetime(7LL * 24 * 60 * 60 * 1000);
    ASSERT_TRUE(test::waitUntil([] { return !UserAuth::instance().isAccessTokenValid(); }));
    server.clearRecord();

    std::optional<std::pair<bool, int>> answer;
    UserSession::instance().authWithCode(common::AUTH_TYPE_INVITE_CODE, test::kInvitationCode, {},
                                         [&](bool ok, int code) { answer.emplace(ok, code); });
    ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));

    EXPECT_EQ(*answer, std::pair(true, 0));
    EXPECT_TRUE(UserSession::instance().isLoggedIn());
    QStringList calls;
    for (const test::Arrival& arrival : server.record())
        calls << arrival.name;
    // Just the first three calls are compared; what follows the login does not matter here.
    EXPECT_EQ(calls.mid(0, 3), QStringList({"RefreshToken", "Auth", "Login"}))
        << "renewed before the code went out";
    const QList<test::Arrival> auths = server.record("Auth");
    // One Auth proves that the code was not first sent with the expired token, refused and then
    // repeated.
    ASSERT_EQ(auths.size(), 1);
    EXPECT_EQ(auths[0].funRet, 0);
}

}
