#include "OnboardingServer.h"

#include "account/AgentInfoManager.h"
#include "account/UserDatabaseManager.h"

SignedIn::SignedIn()
{
    signIn();
}

SignedIn::~SignedIn()
{
    signOut();
}

void SignedIn::signOut()
{
    AgentInfoManager::instance().clearCache();
    AgentInfoManager::instance().close();
    UserDatabaseManager::instance().close();
    test::WithSession::signOut();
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
