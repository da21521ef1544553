#include "OnboardingServer.h"

#include "account/AgentInfoManager.h"
#include "account/UserDatabaseManager.h"
#include "account/UserFolders.h"
#include "core/config/ConfigKeys.h"
#include "core/config/QvstConfig.h"
#include "core/config/UserConfig.h"

#include <QDir>

SignedIn::SignedIn()
{
    // Nothing of an earlier case's user: no databases, no agent list (each case knows the
    // characters on its own), no current character, no passport shown.
    UserDatabaseManager::instance().close();
    QDir(userDbRoot()).removeRecursively();
    signIn();
    UserConfig::removeAllCurrentAgentId();
    QvstConfig::instance().userStore().remove(UserConfig::scopedKey(ConfigKeys::PassportShown));
}

SignedIn::~SignedIn()
{
    signOut();
}

void SignedIn::signOut()
{
    agents.clearCache();
    agents.close();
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
