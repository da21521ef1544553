#pragma once

#include "core/log/Log.h"

#include <utility>

/// Runs `body`; an exception that leaves it ends in one warning line, `failure` under `tag`, and
/// goes no further, so that none reaches the event loop or the handler that ran it.
template <typename Body>
void guarded(const char* tag, const char* failure, Body&& body)
{
    try {
        std::forward<Body>(body)();
    } catch (...) {
        writeLog(LogWarning, tag, "%s", failure);
    }
}
