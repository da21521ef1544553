#pragma once

#include <string>

namespace lumiaro {

/// Starts the in-place updater over the host window, the chat page's tip bar and the play
/// session. Once, after the resource hub has started.
void startAppUpdates(const std::string& version);

}
