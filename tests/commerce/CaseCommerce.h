#pragma once

class CommerceService;
class KassoPayBridge;

namespace test {

/// The commerce service of the case that runs, over a play record of its own, as the program's
/// application object holds its own. Each case gets a new one on first use: no balances known, no
/// web payment installed.
CommerceService& caseCommerce();
/// The cashier's bridge of the case that runs, as the program's application object holds its own;
/// each case gets a new one on first use, with the watchdog's own patience.
KassoPayBridge& caseKassoPay();

}
