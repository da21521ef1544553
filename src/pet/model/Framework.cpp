/*
 * Keeps the process-wide start-up state behind one mutex and passes logging and file access on to
 * the callbacks in the caller's option. The order is StartUp, Initialize, Dispose, CleanUp; after
 * Dispose, Initialize may run again. Callbacks and release functions are called with the mutex
 * free, because it is not recursive and they may call back into Framework.
 */
#include "pet/model/Framework.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace lumiaro::puppet {

namespace {

struct State {
    std::mutex mutex;
    // Neither pointer is owned. Callers of the option use it after unlocking, so it must outlive
    // CleanUp and any call still running.
    Allocator* allocator = nullptr;
    const FrameworkOption* option = nullptr;
    bool started = false;
    bool initialized = false;
    std::vector<void (*)()> atDispose;
};

State& state()
{
    static State s;
    return s;
}

// Indexed by the log level, so the letters must keep the order of the level numbers; level 0 gives
// V.
constexpr const char* kLevelLetters = "VDIWE";

}

bool Framework::StartUp(Allocator* allocator, const FrameworkOption* option)
{
    // The outcome is noted under the lock and logged after it, since Log takes the same mutex and
    // would deadlock.
    enum class Outcome { Started, Already, NoAllocator } outcome;
    {
        const std::lock_guard lock(state().mutex);
        // A second call returns true but keeps the first allocator and option.
        if (state().started) {
            outcome = Outcome::Already;
        } else if (!allocator) {
            outcome = Outcome::NoAllocator;
        } else {
            state().allocator = allocator;
            state().option = option;
            state().started = true;
            outcome = Outcome::Started;
        }
    }
    switch (outcome) {
    case Outcome::Started:
        Log(FrameworkOption::Info, "Framework::StartUp() is complete.");
        return true;
    case Outcome::Already:
        Log(FrameworkOption::Info, "Framework::StartUp() is already done.");
        return true;
    case Outcome::NoAllocator:
        break;
    }
    return false;
}

void Framework::Initialize()
{
    bool already = false;
    bool ready = true;
    {
        const std::lock_guard lock(state().mutex);
        if (!state().started)
            ready = false;
        else if (state().initialized)
            already = true;
        else
            state().initialized = true;
    }
    if (!ready)
        Log(FrameworkOption::Warning, "Framework::Initialize() is skipped, not started.");
    else if (already)
        Log(FrameworkOption::Info, "Framework::Initialize() is skipped, already initialized.");
    else
        Log(FrameworkOption::Info, "Framework::Initialize() is complete.");
}

void Framework::Dispose()
{
    std::vector<void (*)()> release;
    {
        const std::lock_guard lock(state().mutex);
        if (!state().initialized)
            return;
        // Taking the list empties it, so each function runs once and must be registered again for
        // the next round.
        release.swap(state().atDispose);
        state().initialized = false;
    }
    for (auto r : release)
        r();
    Log(FrameworkOption::Info, "Framework::Dispose() is complete.");
}

void Framework::CleanUp()
{
    // Release functions are not run here, and Dispose does nothing once the flag is cleared, so
    // Dispose has to come first.
    const std::lock_guard lock(state().mutex);
    state().started = false;
    state().initialized = false;
    state().allocator = nullptr;
    state().option = nullptr;
}

bool Framework::IsStarted()
{
    const std::lock_guard lock(state().mutex);
    return state().started;
}

bool Framework::IsInitialized()
{
    const std::lock_guard lock(state().mutex);
    return state().initialized;
}

void Framework::Log(int level, const char* format, ...)
{
    const FrameworkOption* option;
    {
        const std::lock_guard lock(state().mutex);
        option = state().option;
    }
    if (!option || !option->logFunction || level < option->loggingLevel
        || level > FrameworkOption::Error)
        return;
    // Longer messages are cut at 479 characters. With the 8 of the prefix and the newline that
    // makes 488, so the line below always fits.
    char body[480];
    va_list args;
    va_start(args, format);
    std::vsnprintf(body, sizeof body, format, args);
    va_end(args);
    char line[512];
    std::snprintf(line, sizeof line, "[CSM][%c]%s\n", kLevelLetters[level], body);
    option->logFunction(line);
}

unsigned char* Framework::LoadFile(const char* path, unsigned* size)
{
    const FrameworkOption* option;
    {
        const std::lock_guard lock(state().mutex);
        option = state().option;
    }
    // Cleared first, so the size reads 0 when no loader is set.
    if (size)
        *size = 0;
    if (!option || !option->loadFileFunction)
        return nullptr;
    return option->loadFileFunction(path, size);
}

void Framework::ReleaseBytes(unsigned char* bytes)
{
    const FrameworkOption* option;
    {
        const std::lock_guard lock(state().mutex);
        option = state().option;
    }
    // Without an option nothing is released, so loaded bytes have to come back before CleanUp.
    if (option && option->releaseBytesFunction)
        option->releaseBytesFunction(bytes);
}

void Framework::AtDispose(void (*release)())
{
    const std::lock_guard lock(state().mutex);
    // A function registered twice is kept once, so callers may register on each use.
    for (auto r : state().atDispose)
        if (r == release)
            return;
    state().atDispose.push_back(release);
}

}
