/*
 * Tears the fixture down and scripts the server's answers. The answering helpers fill in a fault
 * and order it under the function's name. The user's databases are closed before the sign-out, and
 * before their folder is deleted between cases.
 */
#include "support/session/ServerFixture.h"

#include "account/UserDatabaseManager.h"
#include "account/UserFolders.h"
#include "net/UserSession.h"

#include "support/BetweenTests.h"

#include <filesystem>

namespace {

void closeUserData()
{
    UserDatabaseManager::instance().close();
}

// Every case of this program starts with no user's agent list or databases, a file where a folder
// should be among them.
const test::BetweenTests freshUserData{[] {
    closeUserData();
    std::filesystem::remove_all(userDbRoot().toStdString());
}};

}

WithServer::~WithServer()
{
    // This runs before the base class's destructor, so the session store is still installed and
    // the server still exists.
    closeUserData();
    signOut();
}

QString WithServer::userId()
{
    return UserSession::instance().userId();
}

void WithServer::answerNext(const QString& function, const google::protobuf::MessageLite& response,
                            int funRet, int ret)
{
    answerNextWithBytes(function, response.SerializeAsString(), funRet, ret);
}

void WithServer::answerNextWithBytes(const QString& function, const std::string& buffer, int funRet,
                                     int ret)
{
    // `times` keeps its default of 1, so the call after that is answered as usual.
    test::Fault fault;
    fault.buffer = buffer;
    fault.funRet = funRet;
    fault.ret = ret;
    fault.errMsg = QStringLiteral("told to");
    server.fault(function, fault);
}

void WithServer::holdNext(const QString& function, bool dropConnection)
{
    test::Fault fault;
    fault.hold = true;
    fault.drop = dropConnection;
    server.fault(function, fault);
}
