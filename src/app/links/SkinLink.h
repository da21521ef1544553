#pragma once

class QObject;

namespace lumiaro {

/// Gives the daily skin the signed-in user and their character, and forgets them at logout, and
/// puts the skin in effect on the desktop through a wallpaper service that `owner` keeps.
void linkSkins(QObject& owner);

}
