#pragma once

class CommerceService;
class KassoPayBridge;

namespace lumiaro {

class LoginCoordinator;
class MainWindowManager;
namespace botskin {
class DailySkinManager;
}

/// Lets the wallet and the commerce heartbeat go at logout, and ends the heartbeat with a
/// goodbye when the program quits; commerce events name the session of the page of the navigator
/// `windows`, which outlives the links, and its host window shows the membership page. `commerce`
/// outlives the signals of the login flow `login` it hears. The daily skin of `skins` follows the
/// wallet's membership and the character picked in `login`; `skins` outlives the signals of
/// `service` and `login`. The cash payments of `service` open the cashier of `pay`, which centres
/// on that host window.
void linkCommerce(MainWindowManager& windows, CommerceService& service, KassoPayBridge& pay,
                  botskin::DailySkinManager& skins, LoginCoordinator& login);

}
