#pragma once

#include <QString>

namespace lumiaro {

/// Keeps the session in the configuration store, restores the remembered user and tokens, and lets
/// the session ask the device-id kit for the id. GUI thread, once, during start-up.
void startSession();

/// Keeps the session's tokens and user in the global configuration store from now on.
void installConfigSessionStore();

/// The signed-in user's id; empty unless somebody is logged in. Any thread.
QString signedInUserId();

}
