#pragma once

#include <string>

namespace lumiaro {

class MainWindowManager;

/// Starts the in-place updater over the host window of `windows`, which outlives it, the chat
/// page's tip bar and the play session. Once, after the resource hub has started.
void startAppUpdates(MainWindowManager& windows, const std::string& version);

}
