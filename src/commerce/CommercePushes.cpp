#include "commerce/CommercePushes.h"

#include "commerce/CommerceService.h"
#include "core/log/Log.h"
#include "net/PushRouter.h"
#include "proto/push_common.pb.h"

namespace commerce {

void subscribeCommercePushes(PushRouter& router, QObject* context, CommerceService& service)
{
    // The payload is not read: the update only says that the privileges are worth fetching again.
    router.subscribe(nexo::qz::common::ETT_COMMERCE_INFO_UPDATE, context,
                     [&service](const nexo::qz::common::PushMsg&) {
                         writeLog(LogInfo, PushRouter::kLogTag,
                                  "收到商业化更新消息，触发权益信息刷新");
                         service.fetchPrivilegeInfos({}, {});
                     });
}

}
