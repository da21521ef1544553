#include "support/BetweenTests.h"

#include "commerce/CommerceService.h"
#include "commerce/views/pay/KassoPayBridge.h"

namespace {

// Each case starts with no balances known, no web payment installed and the watchdog's own
// patience, as a new process does.
const test::BetweenTests freshWallet{[] {
    CommerceService* service = CommerceService::instance();
    service->clearPrivilegeInfos();
    service->setCashPayStarter({});
    KassoPayBridge::instance()->setWatchdogIntervalForTests(KassoPayBridge::kWatchdogMs);
}};

}
