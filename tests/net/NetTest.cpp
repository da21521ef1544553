#include "net/NetTest.h"

#include "net/UserAuth.h"
#include "net/UserSession.h"

#include "support/server/LogCapture.h"
#include "support/server/Wait.h"

#include <cstdio>

#include <QDateTime>
#include <QJsonObject>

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
    UserAuth::instance().forgetLastRenewal();
}

NetTest::~NetTest()
{
    if (HasFailure())
        std::fprintf(stderr, "%s\n", test::logText().c_str());
    // The next case starts with the system's clock and nobody signed in.
    UserAuth::instance().setClock({});
    test::signOut();
}

std::pair<bool, int> NetTest::signIn(const QString& user)
{
    return test::signIn(server, user);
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
    ASSERT_TRUE(test::waitUntil(renewed));
    setAccessLifetime(7LL * 24 * 60 * 60 * 1000);
    ASSERT_TRUE(test::waitUntil([] { return !UserAuth::instance().isAccessTokenValid(); }));
    // A minute on, the next renewal may start. The server allows for clocks that far apart.
    UserAuth::instance().setClock([] { return QDateTime::currentMSecsSinceEpoch() + 61000; });
    server.clearRecord();
}

void SignedIn::SetUp()
{
    ASSERT_EQ(signIn(), std::pair(true, 0));
}
