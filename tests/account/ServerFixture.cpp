/*
 * Lets a test sign users in and out through the real session against a test server, and tells that
 * server how to treat a coming request. Sign-in waits for its result, so a test can go on in a
 * straight line.
 */
#include "ServerFixture.h"

#include "core/config/UserConfig.h"
#include "net/session/UserSession.h"
#include "proto/e_common.pb.h"
#include "support/server/Wait.h"

bool waitUntil(const std::function<bool()>& done)
{
    return test::waitUntil(done, std::chrono::seconds(20));
}

WithServer::WithServer()
{
    UserSession::instance().init([](const auto& give) { give(QStringLiteral("d1")); });
}

// A failed assertion ends this method but not the calling test. The user id is passed to
// UserConfig last, because the session has it only after a successful sign-in.
void WithServer::signIn(const QString& user)
{
    std::optional<bool> signedIn;
    UserSession::instance().authWithCode(nexo::qz::common::AUTH_TYPE_YQ, server.signInCode(user),
                                         {}, [&](bool ok, int) { signedIn = ok; });
    ASSERT_TRUE(waitUntil([&] { return signedIn.has_value(); }));
    ASSERT_TRUE(*signedIn);
    UserConfig::setUserId(userId());
}

void WithServer::signOut()
{
    UserSession::instance().logout();
    UserConfig::setUserId({});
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

// Takes raw bytes, so a test can also send a buffer that is no valid message.
void WithServer::answerNextWithBytes(const QString& function, const std::string& buffer, int funRet,
                                     int ret)
{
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
