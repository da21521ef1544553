#pragma once

namespace lumiaro {

class MainWindowManager;
class MonitorPowerEventFilter;

/// Each chat page that the navigator `windows` mounts pauses its background video while the
/// monitor is off and resumes it when the monitor comes back. Both outlive the pages.
void linkDisplayPower(MainWindowManager& windows, MonitorPowerEventFilter& power);

}
