#pragma once

#include <string>

namespace lumiaro::chatpage {

/// The analytics session of the chat page in the host window; empty while there is no host.
std::string chatPageSession();

}
