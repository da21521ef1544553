#pragma once

namespace lumiaro {

/// Keeps the wallet and the commerce heartbeat of the signed-in user, and lets both go at logout.
void linkCommerce();

}
