/*
 * Drives the process-wide user session for tests. A sign-in trades a one-time code from the local
 * server for an answer, which is awaited on the event loop. The current settings follow the
 * session: they are set after a success and cleared at sign-out.
 */
#include "support/session/SignedIn.h"

#include "core/config/UserConfig.h"
#include "net/UserSession.h"
#include "proto/e_common.pb.h"
#include "support/server/Wait.h"

#include <optional>

namespace test {

void startSession(const QString& deviceId)
{
    UserSession::instance().init([deviceId](const auto& give) { give(deviceId); });
}

std::pair<bool, int> signIn(LocalServer& server, const QString& user, const QString& messenger)
{
    const int type = messenger == QLatin1String("parlex") ? nexo::qz::common::AUTH_TYPE_PX
                                                          : nexo::qz::common::AUTH_TYPE_YQ;
    std::optional<std::pair<bool, int>> answer;
    UserSession::instance().authWithCode(type, server.signInCode(user, messenger), {},
                                         [&](bool ok, int code) { answer.emplace(ok, code); });
    EXPECT_TRUE(waitUntil([&] { return answer.has_value(); })) << "no answer to the sign-in";
    if (answer && answer->first)
        UserConfig::setUserId(UserSession::instance().userId());
    return answer.value_or(std::pair{false, 0});
}

void signOut()
{
    UserSession::instance().logout();
    UserConfig::setUserId({});
}

WithSession::WithSession(const QString& deviceId)
{
    // Installed before the session starts, so that `init` already runs with this store.
    SessionStore::install(&m_store);
    startSession(deviceId);
}

WithSession::~WithSession()
{
    // The store is a member and dies with the fixture, so the session layer must stop pointing to
    // it first.
    SessionStore::install(nullptr);
}

void WithSession::signIn(const QString& user, const QString& messenger)
{
    // A failed ASSERT returns from this function only; the caller goes on with the failure
    // recorded.
    ASSERT_TRUE(test::signIn(server, user, messenger).first) << "the sign-in failed";
}

void WithSession::signOut()
{
    test::signOut();
}

SignedIn::SignedIn(const QString& deviceId)
    : WithSession(deviceId)
{
    signIn();
}

SignedIn::~SignedIn()
{
    signOut();
}

}
