#include "net/UserSession.h"

#include "core/log/Log.h"
#include "net/Gateway.h"
#include "net/NyoPbRequest.h"
#include "net/QuaString.h"
#include "net/ResultCodes.h"
#include "net/SessionStore.h"
#include "net/UserAuth.h"
#include "net/UserInfoJson.h"
#include "proto/e_common.pb.h"
#include "proto/e_connect.pb.h"
#include "proto/e_proxy.pb.h"

namespace {

constexpr char kTag[] = "UserSession";
constexpr const char* kAuthLabel[] = {"Auth", "InviteAuth"};

using nexo::qz::common::UserInfo;

}

UserSession::UserSession()
    : m_userInfo(std::make_unique<UserInfo>())
{
}

UserSession::~UserSession() = default;

UserSession& UserSession::instance()
{
    static auto* session = new UserSession;
    return *session;
}

NyoPbRequest& UserSession::request()
{
    if (!m_request)
        m_request = new NyoPbRequest(this);
    return *m_request;
}

bool UserSession::isLoggedIn() const
{
    std::lock_guard lock(m_mutex);
    return m_loggedIn;
}

UserInfo UserSession::userInfo() const
{
    std::lock_guard lock(m_mutex);
    return *m_userInfo;
}

QString UserSession::userId() const
{
    std::lock_guard lock(m_mutex);
    return QString::fromStdString(m_userInfo->user_id());
}

int UserSession::userIdType() const
{
    std::lock_guard lock(m_mutex);
    return m_loggedIn ? int(m_userInfo->user_id_type()) : 0;
}

QString UserSession::tamsel36() const
{
    std::lock_guard lock(m_mutex);
    return QString::fromStdString(m_userInfo->tamsel36());
}

void UserSession::setLocalFields(const char* caller)
{
    m_userInfo->mutable_channel_info()->set_channel_id(gateway::channelId().toStdString());
    if (caller && m_userInfo->business_id() == nexo::qz::common::BUSINESS_ID_UNKNOWN
        && !m_userInfo->user_id().empty()) {
        m_userInfo->set_business_id(nexo::qz::common::BUSINESS_ID_KELVO);
        writeLog(LogInfo, kTag, "%s: business_id 为 UNKNOWN，兜底设为 BUSINESS_ID_KELVO", caller);
    }
}

void UserSession::init(const DeviceIdQuery& queryDeviceId)
{
    if (queryDeviceId)
        queryDeviceId([this](const QString& id) { onDeviceId(id); });
    else
        writeLog(LogWarning, kTag, "g_TamselSdk 为空，跳过 tamsel36 获取");

    const QString qua = buildQuaString();
    const QString stored = SessionStore::current().userInfo();
    if (stored.isEmpty()) {
        writeLog(LogInfo, kTag, "init: 无持久化 userInfo, 跳过恢复");
        std::lock_guard lock(m_mutex);
        m_userInfo->set_qua(qua.toStdString());
        setLocalFields(nullptr);
        return;
    }
    std::unique_lock lock(m_mutex);
    const bool restored = userInfoFromJson(stored, *m_userInfo);
    m_userInfo->set_qua(qua.toStdString());
    setLocalFields(restored ? "init" : nullptr);
    const QByteArray loggable = loggableUserInfo(*m_userInfo);
    lock.unlock();
    if (restored)
        writeLog(LogInfo, kTag, "init: 已从配置恢复 userInfo: %s", loggable.constData());
    else
        writeLog(LogWarning, kTag, "init: userInfo JSON 解析失败或不是对象, raw=(%lld bytes)",
                 static_cast<long long>(stored.size()));
}

void UserSession::onDeviceId(const QString& id)
{
    if (id.isEmpty()) {
        writeLog(LogWarning, kTag, "GetTamsel 异步回调返回空 q36");
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_userInfo->set_tamsel36(id.toStdString());
    }
    writeLog(LogInfo, kTag, "tamsel36 已设置: %s", qUtf8Printable(id));
}

void UserSession::markLoggedIn()
{
    std::lock_guard lock(m_mutex);
    m_loggedIn = true;
    m_forcedLogoutRequested = false;
}

void UserSession::updateUserInfo(const UserInfo& incoming)
{
    const std::string tamsel36 = m_userInfo->tamsel36();
    const std::string qua = m_userInfo->qua();
    *m_userInfo = incoming;
    if (!tamsel36.empty())
        m_userInfo->set_tamsel36(tamsel36);
    if (!qua.empty())
        m_userInfo->set_qua(qua);
    setLocalFields("updateUserInfo");
    writeLog(LogInfo, kTag, "updateUserInfo: 内存已更新: %s",
             loggableUserInfo(*m_userInfo).constData());
}

void UserSession::setUserInfo(const UserInfo& info, Persist persist)
{
    const bool persisted = persist == Persist::IfRemembered && SessionStore::current().rememberMe();
    QString json;
    {
        std::lock_guard lock(m_mutex);
        updateUserInfo(info);
        if (persisted)
            json = userInfoToJson(*m_userInfo);
    }
    if (persisted)
        SessionStore::current().setUserInfo(json);
    writeLog(LogInfo, kTag, "用户信息已更新, persisted=%d", persisted ? 1 : 0);
    emit userInfoChanged();
}

void UserSession::authWithCode(int authType, const QString& code, const QString& phoneNumber,
                               AuthCallback done)
{
    writeLog(LogInfo, kTag, "authWithCode: type=%d", authType);
    const bool invitation = authType == nexo::qz::common::AUTH_TYPE_INVITE_CODE;
    const AuthStep step = invitation ? AuthStep::Invitation : AuthStep::First;
    auto onReply = [this, step, done](const Reply& reply) { onAuthReply(reply, step, done); };
    auto onFailure = [done](int failure, const QString& message) {
        writeLog(LogWarning, kTag, "authWithCode: 请求失败, code=%d, msg=%s", failure,
                 qUtf8Printable(message));
        done(false, kLocalFailure);
    };
    if (invitation)
        request().authWithInvitationCode(code, std::move(onReply), std::move(onFailure));
    else
        request().auth(authType, code, phoneNumber, std::move(onReply), std::move(onFailure));
}

void UserSession::onAuthReply(const Reply& reply, AuthStep step, const AuthCallback& done)
{
    const char* label = kAuthLabel[int(step)];
    if (reply.fun_ret() != 0 || reply.buffer().empty()) {
        writeLog(LogWarning, kTag, "%s: 返回异常, fun_ret=%d, buffer_size=%zu, err_msg=%s", label,
                 reply.fun_ret(), reply.buffer().size(), reply.err_msg().c_str());
        done(false, reply.fun_ret());
        return;
    }
    nexo::qz::e_proxy::AuthRsp response;
    if (!response.ParseFromString(reply.buffer())) {
        writeLog(LogWarning, kTag, "%s: AuthRsp 解析失败", label);
        done(false, 0);
        return;
    }
    const int code = response.has_ret_status() ? response.ret_status().ret_code() : 0;
    if (code != 0 && code != resultcode::kInvitationRequired) {
        writeLog(LogWarning, kTag, "%s: 业务错误, ret_code=%d, ret_msg=%s", label, code,
                 response.ret_status().ret_msg().c_str());
        done(false, code);
        return;
    }
    if (step == AuthStep::First) {
        if (!response.has_auth_tokens() || !response.has_user_info()) {
            writeLog(LogWarning, kTag,
                     "%s: AuthRsp 缺少必要字段, has_auth_tokens=%d, has_user_info=%d", label,
                     response.has_auth_tokens() ? 1 : 0, response.has_user_info() ? 1 : 0);
            done(false, 0);
            return;
        }
        if (!UserAuth::instance().saveAuthTokens(response.auth_tokens())) {
            writeLog(LogWarning, kTag, "%s: 令牌校验失败, 未保存", label);
            done(false, 0);
            return;
        }
        writeLog(LogInfo, kTag, "%s: 令牌已保存到内存", label);
    }
    if (response.has_user_info())
        setUserInfo(response.user_info(), Persist::Never);
    if (code == resultcode::kInvitationRequired) {
        writeLog(LogInfo, kTag, "%s: 需要邀请码, ret_code=%d", label, code);
        done(false, code);
        return;
    }
    login(done);
}

void UserSession::login(const AuthCallback& done)
{
    writeLog(LogInfo, kTag, "login: 调用login接口");
    request().login([this, done](const Reply& reply) { onLoginReply(reply, done); },
                    [done](int code, const QString& message) {
                        writeLog(LogWarning, kTag, "login: 失败, code=%d, msg=%s", code,
                                 qUtf8Printable(message));
                        done(false, 0);
                    });
}

void UserSession::onLoginReply(const Reply& reply, const AuthCallback& done)
{
    if (reply.fun_ret() != 0 || reply.buffer().empty()) {
        writeLog(LogWarning, kTag, "login: 返回异常, fun_ret=%d, buffer_size=%zu, err_msg=%s",
                 reply.fun_ret(), reply.buffer().size(), reply.err_msg().c_str());
        done(false, reply.fun_ret());
        return;
    }
    nexo::qz::e_proxy::LoginRsp response;
    if (!response.ParseFromString(reply.buffer())) {
        writeLog(LogWarning, kTag, "login: LoginRsp 解析失败");
        done(false, 0);
        return;
    }
    const bool rememberMe = SessionStore::current().rememberMe();
    QString json;
    QByteArray loggable;
    {
        std::lock_guard lock(m_mutex);
        if (response.has_user_info())
            updateUserInfo(response.user_info());
        m_loggedIn = true;
        m_forcedLogoutRequested = false;
        if (rememberMe) {
            json = userInfoToJson(*m_userInfo);
            loggable = loggableUserInfo(*m_userInfo);
        }
    }
    if (rememberMe) {
        SessionStore::current().setUserInfo(json);
        UserAuth::instance().persistAuthTokens();
        writeLog(LogInfo, kTag, "login: 已持久化 userInfo: %s", loggable.constData());
    }
    writeLog(LogInfo, kTag, "login: 服务端登录成功, rememberMe=%d", rememberMe ? 1 : 0);
    done(true, 0);
}

void UserSession::submitUserInfo(const UserInfo& info, std::function<void()> onSuccess,
                                 FailureCallback onFailure)
{
    const QString owner = userId();
    request().updUserInfo(
        info,
        [this, owner, info, onSuccess, onFailure](const Reply& reply) {
            if (reply.ret() != 0 || reply.fun_ret() != 0) {
                writeLog(LogWarning, kTag, "用户信息更新失败(ret=%d fun_ret=%d): %s", reply.ret(),
                         reply.fun_ret(), reply.err_msg().c_str());
                callIfSet(onFailure, reply.fun_ret() != 0 ? reply.fun_ret() : reply.ret(),
                          QString::fromStdString(reply.err_msg()));
                return;
            }
            // The server has the profile either way; but a user who has signed out meanwhile
            // must not come back into the session, nor into the store that the logout emptied.
            if (isLoggedIn() && userId() == owner)
                setUserInfo(info, Persist::IfRemembered);
            else
                writeLog(LogInfo, kTag,
                         "submitUserInfo: saved for a user who has signed out, not taken over");
            callIfSet(onSuccess);
        },
        [onFailure](int code, const QString& message) {
            writeLog(LogWarning, kTag, "用户信息更新网络失败: %d %s", code,
                     qUtf8Printable(message));
            // The transport's own text is English and may name the address: it stays in the log
            // above, and a screen that shows the message falls back to its own words.
            callIfSet(onFailure, code, code == kLocalFailure ? message : QString());
        });
}

void UserSession::logout()
{
    emit aboutToLogout();
    QString json;
    QByteArray loggable;
    {
        std::lock_guard lock(m_mutex);
        updateUserInfo(UserInfo());
        m_loggedIn = false;
        json = userInfoToJson(*m_userInfo);
        loggable = loggableUserInfo(*m_userInfo);
    }
    SessionStore::current().setUserInfo(json);
    UserAuth::instance().clearAuthTokens();
    m_forcedLogoutRequested = false;
    writeLog(LogInfo, kTag, "logout: 用户已登出, tamsel36 已保留, persisted=%s",
             loggable.constData());
}

void UserSession::requestForcedLogout(const QString& message)
{
    if (m_forcedLogoutRequested.exchange(true)) {
        writeLog(LogInfo, kTag, "requestForcedLogout: 已有登出请求，忽略");
        return;
    }
    writeLog(LogInfo, kTag, "requestForcedLogout: message=%s", qUtf8Printable(message));
    emit forcedLogoutRequested(message);
}

void UserSession::requestLogout()
{
    emit logoutRequested();
}
