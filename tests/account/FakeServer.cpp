/*
 * Replaces the request layer and the user session at link time, so it cannot be linked together
 * with their real definitions. A service calls a NyoPbRequest method as usual; the method
 * serialises its message and puts it in one queue together with the callbacks. The test takes the
 * call out and answers or fails it, which runs the callback at once on the same stack. Queue,
 * session and environment are process-wide and last until they are changed.
 */
#include "FakeServer.h"

#include "net/NyoPbRequest.h"
#include "net/NyoWebSocketClient.h"
#include "net/session/UserSession.h"
#include "proto/e_common.pb.h"
#include "proto/e_proxy.pb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

namespace fake_server {
namespace {

// What the UserSession getters below report. An empty userId with type 0 stands for nobody signed
// in.
struct Session {
    QString userId;
    int userIdType = 0;
    QString tamsel36;
};

Session& session()
{
    static Session current;
    return current;
}

}

// Calls that a test leaves unanswered stay here, and a later test in the same process would see
// them.
std::deque<Call>& pending()
{
    static std::deque<Call> calls;
    return calls;
}

// Compares the bare method name, such as "ReadRedDot", without the service path that answer() puts
// in front.
int pendingCount(const std::string& function)
{
    return int(std::ranges::count(pending(), function, &Call::function));
}

// New calls are added at the back and the search runs from the front, so the oldest match wins:
// from A, B, A, taking A leaves B, A. Without a match the test is marked as failed and gets an
// empty call, which answer() and fail() ignore because it has no owner.
Call take(const std::string& function)
{
    auto& calls = pending();
    const auto found = std::ranges::find(calls, function, &Call::function);
    if (found == calls.end()) {
        ADD_FAILURE() << "no pending call of " << function;
        return {};
    }
    // The call is moved out first, since erasing makes the iterator invalid.
    Call call = std::move(*found);
    calls.erase(found);
    return call;
}

// Does nothing once the request object is gone, as the owner pointer is then null. The callbacks
// stay in the call, so a test can answer or fail the same call again to imitate a late or doubled
// reply.
void answer(Call& call, const std::string& response, int funRet, int ret, const std::string& errMsg)
{
    if (!call.owner || !call.onReply)
        return;
    nexo::qz::e_connect_server::Reply reply;
    reply.set_func_name("/nexo.qz.e_proxy.EProxy/" + call.function);
    reply.set_buffer(response);
    // The method's own result and the gateway's result travel separately, and either one can mark
    // a reply as failed.
    reply.set_fun_ret(funRet);
    reply.set_ret(ret);
    reply.set_err_msg(errMsg);
    call.onReply(reply);
}

// Reports a failure without any reply, as when the connection is lost.
void fail(Call& call, int code, const QString& message)
{
    if (call.owner && call.onFailure)
        call.onFailure(code, message);
}

// Changes what the getters return and notifies nobody. Code that keeps its own copy of the user,
// such as UserConfig, has to be told separately.
void signIn(const QString& userId, int userIdType)
{
    session().userId = userId;
    session().userIdType = userIdType;
}

// Leaves the device value in place.
void signOut()
{
    session().userId.clear();
    session().userIdType = 0;
}

void setDevice(const QString& tamsel36)
{
    session().tamsel36 = tamsel36;
}

namespace {

// The body is serialised here, so the caller's message may be a local or a temporary. The
// callbacks are moved from the caller's parameters and are empty there afterwards.
void record(NyoPbRequest* owner, const char* function, const google::protobuf::MessageLite& body,
            ReplyCallback& onReply, FailureCallback& onFailure)
{
    pending().push_back(
        {function, body.SerializeAsString(), owner, std::move(onReply), std::move(onFailure)});
}

}

}

using fake_server::record;

// No client is needed, because the methods below record their calls instead of sending them.
NyoPbRequest::NyoPbRequest(QObject* parent)
    : QObject(parent)
    , m_client(nullptr)
{
}

void NyoPbRequest::getAgentInfo(const QString& agentId, ReplyCallback onSuccess,
                                FailureCallback onFailure)
{
    nexo::qz::e_proxy::GetAgentInfoReq body;
    body.set_agent_id(agentId.toStdString());
    record(this, "GetAgentInfo", body, onSuccess, onFailure);
}

// An empty list is recorded too, as a request without positions.
void NyoPbRequest::getRedDotInfo(const std::vector<nexo::qz::common::RedDotPos>& positions,
                                 ReplyCallback onSuccess, FailureCallback onFailure)
{
    nexo::qz::e_proxy::GetRedDotInfoReq body;
    for (const auto position : positions)
        body.add_pos_ids(position);
    record(this, "GetRedDotInfo", body, onSuccess, onFailure);
}

void NyoPbRequest::readRedDot(nexo::qz::common::RedDotPos position, ReplyCallback onSuccess,
                              FailureCallback onFailure)
{
    nexo::qz::e_proxy::ReadRedDotReq body;
    body.set_pos_id(position);
    record(this, "ReadRedDot", body, onSuccess, onFailure);
}

void NyoPbRequest::getUserSettingInfo(ReplyCallback onSuccess, FailureCallback onFailure)
{
    record(this, "GetUserSettingInfo", nexo::qz::e_proxy::GetUserSettingInfoReq(), onSuccess,
           onFailure);
}

// Carries the settings and, beside them, the ids of the fields that the caller names, so a test
// can check both.
void NyoPbRequest::setUserSettingInfo(const nexo::qz::common::UserSettingInfo& settingInfo,
                                      const std::vector<int>& fieldIds, ReplyCallback onSuccess,
                                      FailureCallback onFailure)
{
    nexo::qz::e_proxy::SetUserSettingInfoReq body;
    *body.mutable_setting_info() = settingInfo;
    for (const int id : fieldIds)
        body.add_field_ids(id);
    record(this, "SetUserSettingInfo", body, onSuccess, onFailure);
}

UserSession::UserSession()
    : m_userInfo(std::make_unique<UserInfo>())
{
}

UserSession::~UserSession() = default;

UserSession& UserSession::instance()
{
    static UserSession current;
    return current;
}

// Read from the shared state on each call, so a sign-in in the middle of a test shows at once.
QString UserSession::userId() const
{
    return fake_server::session().userId;
}

int UserSession::userIdType() const
{
    return fake_server::session().userIdType;
}

QString UserSession::tamsel36() const
{
    return fake_server::session().tamsel36;
}

#include "core/environment/EnvironmentManager.h"

namespace fake_server {
namespace {
int& environment()
{
    static int current = 0;
    return current;
}
}

void setEnvironment(int value)
{
    environment() = value;
}
}

lumiaro::EnvironmentManager::Environment lumiaro::EnvironmentManager::current()
{
    // The number is cast without a check, so a test has to set one that the enum knows.
    return Environment(fake_server::environment());
}

// The request layer's meta-objects come with every socket client's; none is made here.
NyoWebSocketClient::~NyoWebSocketClient() = default;
