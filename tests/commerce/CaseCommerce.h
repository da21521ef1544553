#pragma once

class CommerceService;

namespace test {

/// The commerce service of the case that runs, over a play record of its own, as the program's
/// application object holds its own. Each case gets a new one on first use: no balances known, no
/// web payment installed.
CommerceService& caseCommerce();

}
