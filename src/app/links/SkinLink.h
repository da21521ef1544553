#pragma once

namespace lumiaro {

class LoginCoordinator;

/// Gives the daily skin the signed-in user and their character, and forgets them at a logout of
/// `login`.
void linkSkins(LoginCoordinator& login);

}
