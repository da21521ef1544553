#pragma once

#include "core/log/Log.h"

#include <exception>
#include <utility>

namespace lumiaro::roomscene {

/// Runs `work`; anything it throws is logged as a warning under `tag` with `what` and goes no
/// further, so that no exception reaches the scene's engine or the event loop. Returns `work`'s
/// result, or `fallback` after a failure.
template <typename Work, typename Result>
Result guarded(const char* tag, const char* what, Result fallback, Work&& work)
{
    try {
        return std::forward<Work>(work)();
    } catch (const std::exception& error) {
        writeLog(LogWarning, tag, "%s: %s", what, error.what());
    } catch (...) {
        writeLog(LogWarning, tag, "%s", what);
    }
    return fallback;
}

/// The same for work without a result.
template <typename Work>
void guarded(const char* tag, const char* what, Work&& work)
{
    try {
        std::forward<Work>(work)();
    } catch (const std::exception& error) {
        writeLog(LogWarning, tag, "%s: %s", what, error.what());
    } catch (...) {
        writeLog(LogWarning, tag, "%s", what);
    }
}

}
