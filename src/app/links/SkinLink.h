#pragma once

namespace lumiaro {

/// Gives the daily skin the signed-in user and their character, and forgets them at logout.
void linkSkins();

}
