#include "net/NetTest.h"

#include "net/session/UserAuth.h"
#include "net/session/UserSession.h"

#include "support/server/LogCapture.h"
#include "support/server/Wait.h"

#include <cstdio>

#include <QDateTime>
#include <QJsonObject>

bool waitUntil(const std::function<bool()>& done)
{
    return test::waitUntil(done, std::chrono::seconds(20));
}

ReplyCallback Outcome::onSuccess()
{
    return [this](const Reply& answer) { reply = answer; };
}

FailureCallback Outcome::onFailure()
{
    return [this](int code, const QString& message) { failure.emplace(code, message); };
}

NetTest::NetTest()
{
    test::startLogging();
    UserSession::instance().init([](const auto& give) { give(QStringLiteral("d1")); });
}

NetTest::~NetTest()
{
    if (HasFailure())
        std::fprintf(stderr, "%s\n", test::logText().c_str());
}

std::pair<bool, int> NetTest::signIn(const QString& user)
{
    std::optional<std::pair<bool, int>> answer;
    UserSession::instance().authWithCode(common::AUTH_TYPE_YQ, server.signInCode(user), {},
                                         [&](bool ok, int code) { answer.emplace(ok, code); });
    EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }));
    return answer.value_or(std::pair{false, 0});
}

void NetTest::setAccessLifetime(qint64 accessMs)
{
    server.control("token_lifetimes", {{"access_ms", double(accessMs)}});
}

void NetTest::signInWithExpiringAccess()
{
    // Long enough to get through Auth and Login, which need it.
    setAccessLifetime(3000);
    server.clearRecord();
    ASSERT_EQ(signIn(), std::pair(true, 0));
    // A token that short is renewed in the background at once. The long lifetime must not reach
    // that renewal, or the token would never run out.
    const auto renewed = [&] {
        for (const auto& arrival : server.record()) {
            if (arrival.name == "RefreshToken")
                return true;
        }
        return false;
    };
    ASSERT_TRUE(waitUntil(renewed));
    setAccessLifetime(7LL * 24 * 60 * 60 * 1000);
    ASSERT_TRUE(waitUntil([] { return !UserAuth::instance().isAccessTokenValid(); }));
    // A minute on, the next renewal may start. The server allows for clocks that far apart.
    UserAuth::instance().setClock([] { return QDateTime::currentMSecsSinceEpoch() + 61000; });
    server.clearRecord();
}

void SignedIn::SetUp()
{
    ASSERT_EQ(signIn(), std::pair(true, 0));
}
