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

// Each case starts with a service of its own and the watchdog's own patience, as a new process
// does.
const test::BetweenTests freshWallet{[] {
    delete current().data();
    KassoPayBridge::instance()->setWatchdogIntervalForTests(KassoPayBridge::kWatchdogMs);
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
