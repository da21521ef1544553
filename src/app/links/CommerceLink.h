#pragma once

class CommerceService;

namespace lumiaro {

namespace botskin {
class DailySkinManager;
}

/// Keeps the wallet and the commerce heartbeat of the signed-in user, and lets both go at logout;
/// commerce events name the session of the host window's page. `commerce` outlives the login flow's
/// signals it hears. The daily skin of `skins` follows the wallet's membership; `skins` outlives
/// `service`'s signals.
void linkCommerce(CommerceService& service, botskin::DailySkinManager& skins);

}
