#include "app/links/CommerceLink.h"

#include "commerce/CommerceService.h"
#include "commerce/pay/KassoPayBridge.h"
#include "login/LoginCoordinator.h"
#include "mainwindow/MainWindowManager.h"

namespace lumiaro {

void linkCommerce()
{
    auto& login = LoginCoordinator::instance();
    CommerceService* commerce = CommerceService::instance();
    commerce->setPageSessionSource(
        [](int pageId) { return MainWindowManager::instance().pageSessionId(pageId); });
    commerce->setCashPayStarter(&startKassoPay);
    KassoPayBridge::instance()->setAnchorSource(
        [] { return static_cast<QWidget*>(MainWindowManager::instance().hostWindow()); });
    QObject::connect(&login, &LoginCoordinator::sessionEstablished, commerce, [commerce] {
        commerce->ensureFetchPrivilegeInfos({}, {});
        commerce->startHeartBeat();
    });
    QObject::connect(&login, &LoginCoordinator::sessionCleared, commerce, [commerce] {
        commerce->stopHeartBeat();
        commerce->clearPrivilegeInfos();
    });
}

}
