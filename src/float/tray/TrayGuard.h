#pragma once

#include "core/log/Log.h"

namespace lumiaro::tray {

inline constexpr const char* kLogTag = "SystemTray";

/// Runs `step`; an exception is logged as `failure` and goes no further.
template <typename Step>
void guarded(const char* failure, Step&& step)
{
    try {
        step();
    } catch (...) {
        writeLog(LogWarning, kLogTag, "%s", failure);
    }
}

}
