#include "net/ResultCodes.h"

#include "proto/e_connect.pb.h"

#include <array>

namespace resultcode {

bool endsSession(int code)
{
    static constexpr std::array kEndingCodes = {-3000003,           -3000004,       -3000006,
                                                kSignedInElsewhere, kAccountBanned, kMinorCurfew};
    for (const int ending : kEndingCodes)
        if (code == ending)
            return true;
    return false;
}

int of(const nexo::qz::e_connect_server::Reply& reply)
{
    return reply.fun_ret() != 0 ? reply.fun_ret() : reply.ret();
}

}

QString resultCodeMessage(int code)
{
    using namespace resultcode;
    switch (code) {
    case kMinorCurfew:
        return QStringLiteral("当前时段未成年人暂不可使用澜屿境");
    case kAccountBanned:
        return QStringLiteral("您的账号已被封禁，如有疑问请联系客服");
    case kVerifyCodeUsed:
        return QStringLiteral("验证码已被使用，请重新获取");
    case kVerifyCodeWrong:
        return QStringLiteral("验证码不正确，请重新输入");
    case kVerifyCodeExpired:
        return QStringLiteral("验证码已过期，请重新获取");
    case kSignedInElsewhere:
        return QStringLiteral("您的账号已在其他设备登录，请重新登录");
    case kInvitationUnusable:
    case kInvitationInvalid:
        return QStringLiteral("该邀请码无效，请重新填写");
    default:
        return {};
    }
}
