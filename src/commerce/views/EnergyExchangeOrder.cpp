/*
 * Reports an exchange attempt and then sends its order, both under one trace id so that the two
 * can be matched.
 */
#include "commerce/views/EnergyExchangeOrder.h"

#include "commerce/CommerceService.h"
#include "core/log/Log.h"
#include "sdk/pharox/Events.h"

namespace EnergyExchangeOrder {

void place(CommerceService& service, const QString& goodsId, int count, int from,
           std::map<std::string, std::string> params, std::function<void()> onSuccess,
           std::function<void(int code, const QString& message)> onFailure)
{
    const std::string traceId = CommerceService::buildOrderAttach();
    // Must be set before `params` is moved into the report; a trace id the caller put there is
    // overwritten.
    params[paramKeyName(ReportParamKey::TraceId)] = traceId;
    reportPharoxEvent("energy_exchange", pageName(PageId::ExchangePanel), "", std::move(params));
    writeLog(LogInfo, "Commerce", "开始兑换下单 goodsId=%s num=%d", qUtf8Printable(goodsId), count);
    service.createOrder(goodsId, count, std::to_string(from), traceId, std::move(onSuccess),
                        std::move(onFailure));
}

}
