#pragma once

#include "net/NetworkAccess.h"
#include "support/server/LocalServer.h"

#include <QNetworkAccessManager>

namespace test {

/// `LocalServer::setVouchedFor`, for the program's own network too: a connection it keeps open
/// goes on with the trust it was opened under.
inline void vouchFor(LocalServer& server, bool vouched)
{
    server.setVouchedFor(vouched);
    sharedNetworkAccessManager()->clearConnectionCache();
}

}
