#pragma once

#include <QString>

namespace lumiaro {

/// Restores the remembered user and tokens, and lets the session ask the device-id kit for the
/// id. GUI thread, once, during start-up.
void startSession();

/// The signed-in user's id; empty unless somebody is logged in. Any thread.
QString signedInUserId();

}
