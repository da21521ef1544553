#pragma once

class CommerceService;

namespace lumiaro {

class LoginCoordinator;

/// Keeps the wallet and the commerce heartbeat of the signed-in user, and lets both go at logout;
/// commerce events name the session of the host window's page. `commerce` outlives the signals
/// of the login flow `login` it hears.
void linkCommerce(CommerceService& service, LoginCoordinator& login);

}
