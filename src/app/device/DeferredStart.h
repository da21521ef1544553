#pragma once

#include "sdk/tamsel/TamselApi.h"

#include <filesystem>
#include <string>

class AppLaunchReporter;
class StowbyResources;

namespace lumiaro {
class MainWindowManager;
class ProgramUpdates;
}

/// Starts the device-id kit during start-up and, once the id has arrived, the kits that need it.
/// GUI thread unless a line says otherwise.

/// Initialises the device-id kit and asks it for the id. When it answers at once the deferred
/// start runs inside this call; it points the resource hub `resources` at the device, starts the
/// updater of `updates` over the navigator `windows` and lets `launches` report. All four outlive
/// the deferred start.
void tamselInit(lumiaro::MainWindowManager& windows, lumiaro::ProgramUpdates& updates,
                AppLaunchReporter& launches, StowbyResources& resources);

/// Any thread: moves the id to the GUI thread and runs the deferred start there.
void marshalTamselId(const Tamsel::TamselIdRecord* record);

/// The deferred start: delivery kit, crash agent, diagnosis, analytics, held-back launch reports.
void onTamselIdArrived(const Tamsel::TamselIdRecord* record);

/// The crash agent's folder: "Corvane" in the user's own temporary folder, which nobody else may
/// enter. Empty when the system gives none.
std::filesystem::path crashDatabaseFolder();

bool initTrovikCrashAgent(const std::string& deviceId);
void initTrovikDiagnose(const std::string& deviceId);
void initPharox();

/// Logs and shows the warning that the device id cannot be had.
void showTamselError(const char* text);
