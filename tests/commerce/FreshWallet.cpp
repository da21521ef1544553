#include "CaseCommerce.h"
#include "support/BetweenTests.h"

#include "commerce/CommerceService.h"
#include "commerce/views/pay/KassoPayBridge.h"
#include "game/BuddyPlayStatus.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

QPointer<CommerceService>& current()
{
    static QPointer<CommerceService> service;
    return service;
}

QPointer<KassoPayBridge>& currentBridge()
{
    static QPointer<KassoPayBridge> bridge;
    return bridge;
}

// Each case starts with a service and a cashier's bridge of its own, as a new process does.
const test::BetweenTests freshWallet{[] {
    delete current().data();
    delete currentBridge().data();
}};

}

CommerceService& test::caseCommerce()
{
    QPointer<CommerceService>& service = current();
    if (!service) {
        // The record goes with its service, which goes with the application object.
        auto* play = new lumiaro::buddy::BuddyPlayStatus;
        service = new CommerceService(*play, QCoreApplication::instance());
        play->setParent(service);
    }
    return *service;
}

KassoPayBridge& test::caseKassoPay()
{
    QPointer<KassoPayBridge>& bridge = currentBridge();
    if (!bridge)
        bridge = new KassoPayBridge(QCoreApplication::instance());
    return *bridge;
}
