#include "net/TokenRenewal.h"

#include "core/log/Log.h"
#include "net/NyoPbRequest.h"
#include "net/ResultCodes.h"
#include "net/UserSession.h"
#include "proto/e_connect.pb.h"
#include "proto/e_proxy.pb.h"

#include <QCoreApplication>
#include <QThread>

namespace {

constexpr char kTag[] = "UserAuth";

}

TokenRenewal::TokenRenewal(Handler handler)
    : m_handler(std::move(handler))
{
}

TokenRenewal* TokenRenewal::create(Handler handler)
{
    auto* renewal = new TokenRenewal(std::move(handler));
    if (QCoreApplication* application = QCoreApplication::instance())
        renewal->moveToThread(application->thread());
    return renewal;
}

void TokenRenewal::send()
{
    QMetaObject::invokeMethod(this, &TokenRenewal::refreshTokenInternal, Qt::QueuedConnection);
}

void TokenRenewal::refreshTokenInternal()
{
    // A logout between the send and now has taken the refresh token away.
    if (m_done || m_abandoned)
        return;
    m_request = new NyoPbRequest(this);
    m_request->refreshToken([this](const auto& reply) { onReply(reply); },
                            [this](int code, const QString& message) {
                                writeLog(LogWarning, kTag,
                                         "refreshTokenInternal: 网络请求失败, errorCode=%d, "
                                         "errorMessage=%s",
                                         code, qUtf8Printable(message));
                                handle(nullptr);
                            });
}

void TokenRenewal::onReply(const nexo::qz::e_connect_server::Reply& reply)
{
    // An answer already on its way when the renewal was dropped is of a pair that is gone: its
    // refusal must not end the session that came after.
    if (m_abandoned)
        return;
    const int code = reply.fun_ret();
    if (code == 0 && !reply.buffer().empty()) {
        nexo::qz::e_proxy::RefreshTokenRsp response;
        if (!response.ParseFromString(reply.buffer())) {
            writeLog(LogWarning, kTag, "refreshTokenInternal: RefreshTokenRsp 解析失败");
            handle(nullptr);
            return;
        }
        writeLog(LogInfo, kTag, "refreshTokenInternal: refreshToken 解析成功");
        handle(&response);
        return;
    }
    if (resultcode::endsSession(code)) {
        writeLog(LogWarning, kTag,
                 "refreshTokenInternal: refreshToken failed! fun_ret=%d, err_msg=%s", code,
                 reply.err_msg().c_str());
        UserSession::instance().requestForcedLogout(resultCodeMessage(code));
    } else {
        writeLog(LogWarning, kTag, "refreshTokenInternal: 代理层返回异常, fun_ret=%d, err_msg=%s",
                 code, reply.err_msg().c_str());
    }
    handle(nullptr);
}

void TokenRenewal::handle(const nexo::qz::e_proxy::RefreshTokenRsp* response)
{
    if (m_done)
        return;
    const Handler handler = std::move(m_handler);
    if (handler)
        handler(*this, response);
    else
        finish(false);
}

void TokenRenewal::finish(bool renewed)
{
    if (m_done)
        return;
    m_done = true;
    emit finished(renewed);
    deleteLater();
}

void TokenRenewal::abandon()
{
    m_abandoned = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_handler = {};
            delete m_request;
            m_request = nullptr;
            finish(false);
        },
        Qt::QueuedConnection);
}
