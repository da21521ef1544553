#pragma once

class MainConnection;

namespace lumiaro {

/// Keeps the wallet and the commerce heartbeat of the signed-in user, refreshes the wallet when
/// the server says it changed, and lets both go at logout.
void linkCommerce(MainConnection& connection);

}
