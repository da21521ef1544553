#pragma once

#include <cstdint>

namespace platform {

/// True when the process at the other end of the connected local socket `descriptor` runs as this
/// process's user. False for another user, a descriptor that is no local socket, or any error.
bool localPeerIsThisUser(std::intptr_t descriptor);

}
