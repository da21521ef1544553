#include "game/session/PlayEnergyCheck.h"

#include "core/log/Log.h"
#include "net/NyoPbRequest.h"
#include "proto/commerce_proxy.pb.h"
#include "proto/e_connect.pb.h"

namespace lumiaro::buddy {
namespace {

constexpr const char* kLogTag = "CommerceService";

}

void checkPlayEnergy(
    NyoPbRequest& request,
    std::function<void(bool, const nexo::qz::common::ConsumeQualifyContent&)> onAnswer,
    std::function<void(int, const QString&)> onFailure)
{
    request.checkConsumeQualify(
        nexo::qz::common::SignInfo(),
        [onAnswer, onFailure](const nexo::qz::e_connect_server::Reply& reply) {
            if (reply.fun_ret() != 0) {
                onFailure(reply.fun_ret(), QString::fromStdString(reply.err_msg()));
                return;
            }
            if (reply.buffer().empty()) {
                onFailure(kLocalFailure, QStringLiteral("响应 buffer 为空"));
                return;
            }
            nexo::qz::e_commerce_proxy::CheckConsumeQualifyRsp answer;
            if (!answer.ParseFromString(reply.buffer())) {
                onFailure(kLocalFailure, QStringLiteral("响应解析失败"));
                return;
            }
            onAnswer(answer.has_tip() && answer.tip().qualified(), answer.tip());
        },
        [onFailure](int code, const QString& message) {
            writeLog(LogWarning, kLogTag,
                     "checkConsumeQualify network error (timeout_pass): code=%d msg=%s", code,
                     qUtf8Printable(message));
            onFailure(code, message);
        });
}

}
