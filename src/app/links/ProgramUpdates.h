#pragma once

#include <memory>

class AppUpdateManager;
class StowbyResources;

namespace lumiaro {

/// The program's in-place updater, made on first use: by the deferred start, or by a manual check
/// that comes before it, over the resource hub `resources`, which outlives it. The program keeps
/// it past the application object, as the updater's dialogs and timers may outlive the windows it
/// shows over. GUI thread.
class ProgramUpdates {
public:
    explicit ProgramUpdates(StowbyResources& resources);
    ~ProgramUpdates();
    ProgramUpdates(const ProgramUpdates&) = delete;
    ProgramUpdates& operator=(const ProgramUpdates&) = delete;

    AppUpdateManager& updater();
    /// The check the user asks for in the settings.
    void checkNow();
    /// Once the event loop has returned: the updater, if one was made, arms nothing more.
    void stopTriggers();

private:
    StowbyResources& m_resources;
    std::unique_ptr<AppUpdateManager> m_updater;
};

}
