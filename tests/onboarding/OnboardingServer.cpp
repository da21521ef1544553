#include "OnboardingServer.h"

#include "account/AgentInfoManager.h"
#include "account/UserDatabaseManager.h"
#include "core/config/UserConfig.h"
#include "net/session/UserSession.h"
#include "proto/e_common.pb.h"
#include "support/server/Wait.h"

bool waitUntil(const std::function<bool()>& done)
{
    return test::waitUntil(done, std::chrono::seconds(20));
}

SignedIn::SignedIn()
{
    UserSession::instance().init([](const auto& give) { give(QStringLiteral("d1")); });
    signIn();
}

SignedIn::~SignedIn()
{
    signOut();
}

void SignedIn::signIn(const QString& user)
{
    std::optional<bool> signedIn;
    UserSession::instance().authWithCode(nexo::qz::common::AUTH_TYPE_YQ, server.signInCode(user),
                                         {}, [&](bool ok, int) { signedIn = ok; });
    ASSERT_TRUE(waitUntil([&] { return signedIn.has_value(); }));
    ASSERT_TRUE(*signedIn);
    UserConfig::setUserId(UserSession::instance().userId());
}

void SignedIn::signOut()
{
    AgentInfoManager::instance().clearCache();
    AgentInfoManager::instance().close();
    UserDatabaseManager::instance().close();
    UserSession::instance().logout();
    UserConfig::setUserId({});
}

void SignedIn::answerNext(const QString& function, const std::string& buffer, int funRet)
{
    test::Fault fault;
    fault.buffer = buffer;
    fault.funRet = funRet;
    fault.errMsg = QStringLiteral("told to");
    server.fault(function, fault);
}

void SignedIn::holdNext(const QString& function)
{
    test::Fault fault;
    fault.hold = true;
    server.fault(function, fault);
}
