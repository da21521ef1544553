#pragma once

#include <string>

namespace lumiaro {

class MainWindowManager;
class ProgramUpdates;

/// Starts the in-place updater of `updates` over the host window of `windows`, which outlives it,
/// the chat page's tip bar and the play session. Once, after the resource hub has started.
void startAppUpdates(ProgramUpdates& updates, MainWindowManager& windows,
                     const std::string& version);

}
