#include "platform/LocalPeer.h"

#include <sys/socket.h>
#include <unistd.h>

namespace platform {

bool localPeerIsThisUser(std::intptr_t descriptor)
{
    if (descriptor < 0)
        return false;
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0
           && length == sizeof peer && peer.uid == ::geteuid();
}

}
