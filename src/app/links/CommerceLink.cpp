#include "app/links/CommerceLink.h"

#include "commerce/CommerceService.h"
#include "core/log/Log.h"
#include "login/LoginCoordinator.h"
#include "net/MainConnection.h"
#include "proto/push_common.pb.h"

namespace lumiaro {

void linkCommerce(MainConnection& connection)
{
    auto& login = LoginCoordinator::instance();
    CommerceService* commerce = CommerceService::instance();
    QObject::connect(&login, &LoginCoordinator::sessionEstablished, commerce, [commerce] {
        commerce->ensureFetchPrivilegeInfos({}, {});
        commerce->startHeartBeat();
    });
    QObject::connect(&login, &LoginCoordinator::sessionCleared, commerce, [commerce] {
        commerce->stopHeartBeat();
        commerce->clearPrivilegeInfos();
    });
    connection.pushes().subscribe(nexo::qz::common::ETT_COMMERCE_INFO_UPDATE, commerce,
                                  [commerce](const nexo::qz::common::PushMsg&) {
                                      writeLog(LogInfo, PushRouter::kLogTag,
                                               "收到商业化更新消息，触发权益信息刷新");
                                      commerce->fetchPrivilegeInfos({}, {});
                                  });
}

}
