#pragma once

#include "core/log/Guarded.h"
#include "core/log/Log.h"

namespace lumiaro::tray {

/// The tray's lines, its guarded steps' failures among them (`guarded(kLogTag, …)`).
inline constexpr const char* kLogTag = "SystemTray";

}
