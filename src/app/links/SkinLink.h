#pragma once

class QObject;

namespace lumiaro {

class LoginCoordinator;
class MainWindowManager;
namespace botskin {
class DailySkinManager;
}

/// Gives the daily skin the signed-in user and their character, and forgets them at a logout of
/// `login`; the navigator `windows` hands `skins` to its rooms. `skins` outlives the login flow's
/// signals it hears. The skin in effect goes on the desktop through a wallpaper service that
/// `owner` keeps.
void linkSkins(QObject& owner, MainWindowManager& windows, botskin::DailySkinManager& skins,
               LoginCoordinator& login);

}
