/*
 * Places one exchange order and passes its outcome to the panel's callbacks. `settled` comes
 * before the check for a living panel, so what it cleans up does not depend on the panel.
 */
#include "commerce/views/EnergyExchangeCheckout.h"

#include "commerce/views/EnergyExchangeOrder.h"
#include "core/log/Log.h"

#include <memory>
#include <utility>

namespace EnergyExchangeCheckout {
namespace {

constexpr char kTag[] = "Commerce";

}

void submit(CommerceService& service, QPointer<const QObject> panel, const QString& goodsId,
            int count, int from, std::map<std::string, std::string> params, Answer answer)
{
    // Answered within the call: the caller gets settled, then failed(true), before submit returns.
    if (goodsId.isEmpty()) {
        answer.settled();
        writeLog(LogWarning, kTag, "兑换下单失败: goodsId 为空");
        answer.failed(true);
        return;
    }
    // Exactly one of the two handlers runs; they share the answer.
    const auto shared = std::make_shared<Answer>(std::move(answer));
    EnergyExchangeOrder::place(
        service, goodsId, count, from, std::move(params),
        [panel, shared, goodsId, count] {
            shared->settled();
            // The panel may be destroyed while the order is under way; the QPointer is then null
            // and its callbacks must not run.
            if (!panel) {
                writeLog(LogInfo, kTag, "兑换下单成功但弹窗已销毁 goodsId=%s num=%d",
                         qUtf8Printable(goodsId), count);
                return;
            }
            writeLog(LogInfo, kTag, "兑换下单成功 goodsId=%s num=%d", qUtf8Printable(goodsId),
                     count);
            shared->succeeded();
        },
        [panel, shared, goodsId, count](int code, const QString& message) {
            shared->settled();
            if (!panel)
                return;
            writeLog(LogWarning, kTag, "兑换下单失败 goodsId=%s num=%d code=%d msg=%s",
                     qUtf8Printable(goodsId), count, code, qUtf8Printable(message));
            // kPayClosedCode gives failed(false); other codes give failed(true).
            shared->failed(code != EnergyExchangeOrder::kPayClosedCode);
        });
}

}
