#pragma once

#include "sdk/tamsel/TamselApi.h"

#include <string>

namespace lumiaro {
class MainWindowManager;
}

/// Starts the device-id kit during start-up and, once the id has arrived, the kits that need it.
/// GUI thread unless a line says otherwise.

/// Initialises the device-id kit and asks it for the id. When it answers at once the deferred
/// start runs inside this call; `windows` is the navigator that the updater it starts shows
/// over.
void tamselInit(lumiaro::MainWindowManager& windows);

/// Any thread: moves the id to the GUI thread and runs the deferred start there.
void marshalTamselId(const Tamsel::TamselIdRecord* record);

/// The deferred start: delivery kit, crash agent, diagnosis, analytics, held-back launch reports.
void onTamselIdArrived(const Tamsel::TamselIdRecord* record);

bool initTrovikCrashAgent(const std::string& deviceId);
void initTrovikDiagnose(const std::string& deviceId);
void initPharox();

/// Logs and shows the warning that the device id cannot be had.
void showTamselError(const char* text);
