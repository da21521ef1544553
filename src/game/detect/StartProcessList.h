#pragma once

#include "platform/Processes.h"

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace lumiaro::game {

/// The running processes as the start finds them, read once on a worker while it waits on the
/// sign-in and the settings. The first page and the game watch look at them before the first
/// window shows; each such look answers from that one reading instead of walking the system's
/// processes again on the GUI thread. A game that starts or ends meanwhile is told by the
/// monitor's own paths, which always read the system, and lets the reading go as it is told.
namespace startprocesses {

using Reading = std::optional<std::vector<platform::processes::RunningProcess>>;

/// Starts the reading, which serves looks until `letGo` or until `servedFor` has passed since
/// now, whichever comes first. A reading already held is replaced. Any thread.
void readAhead(std::chrono::milliseconds servedFor);

/// From now on looks read the system again. Any thread.
void letGo();

/// The reading while it serves, waiting for it if it is not done yet; otherwise the system's list
/// read now. Any thread.
Reading runningProcesses();

}

}
