#include "core/log/Log.h"

#include "platform/Debugger.h"
#include "sdk/trovik/TrovikLogger.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

constexpr int kLineBufferSize = 8192;
constexpr int kTagPrecision = 1020;
constexpr int kMillisecondsDigits = 3;

thread_local char lineBuffer[kLineBufferSize];

// "[yyyy-MM-dd HH:mm:ss." of the second this thread logged last: the date is formatted once a
// second, not once a line.
struct SecondStamp {
    std::time_t second = -1;
    char text[40]{};
    int length = 0;
};
thread_local SecondStamp secondStamp;

std::mutex& debuggerMutex()
{
    static std::mutex mutex;
    return mutex;
}

bool refreshSecondStamp(std::time_t second)
{
    if (secondStamp.second == second)
        return true;
    std::tm local{};
    localtime_r(&second, &local);
    secondStamp.length =
        std::snprintf(secondStamp.text, sizeof secondStamp.text, "[%04d-%02d-%02d %02d:%02d:%02d.",
                      local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                      local.tm_min, local.tm_sec);
    if (secondStamp.length < 0 || secondStamp.length >= int(sizeof secondStamp.text)) {
        secondStamp.second = -1;
        return false;
    }
    secondStamp.second = second;
    return true;
}

// The prefix "[%04d-%02d-%02d %02d:%02d:%02d.%03d] [%.*s] " written in place; its length, or -1
// when it does not fit the buffer.
int formatPrefix(char* out, const char* tag)
{
    using namespace std::chrono;
    const auto sinceEpoch = system_clock::now().time_since_epoch();
    const auto wholeSeconds = duration_cast<seconds>(sinceEpoch);
    int milliseconds =
        int(duration_cast<std::chrono::milliseconds>(sinceEpoch - wholeSeconds).count());
    if (!refreshSecondStamp(std::time_t(wholeSeconds.count())))
        return -1;
    std::size_t tagLength = 0;
    while (tag && tagLength < std::size_t(kTagPrecision) && tag[tagLength])
        ++tagLength;
    const std::size_t length =
        std::size_t(secondStamp.length) + kMillisecondsDigits + 3 + tagLength + 2;
    if (length >= std::size_t(kLineBufferSize))
        return -1;
    char* at = out;
    std::memcpy(at, secondStamp.text, std::size_t(secondStamp.length));
    at += secondStamp.length;
    for (int digit = kMillisecondsDigits - 1; digit >= 0; --digit) {
        at[digit] = char('0' + milliseconds % 10);
        milliseconds /= 10;
    }
    at += kMillisecondsDigits;
    std::memcpy(at, "] [", 3);
    at += 3;
    std::memcpy(at, tag ? tag : "", tagLength);
    at += tagLength;
    std::memcpy(at, "] ", 2);
    at += 2;
    *at = '\0';
    return int(at - out);
}

}

void writeLog(int /*level*/, const char* tag, const char* format, ...)
{
    const int prefix = formatPrefix(lineBuffer, tag);
    if (prefix < 0)
        return;
    va_list arguments;
    va_start(arguments, format);
    const int message = std::vsnprintf(lineBuffer + prefix, std::size_t(kLineBufferSize - prefix),
                                       format ? format : "", arguments);
    va_end(arguments);
    if (message < 0)
        return;
    forwardLogLine(lineBuffer);
}

namespace {

constexpr auto kDebuggerRecheck = std::chrono::seconds(1);

// Asking the system for every line would cost more than the line; a debugger that attaches is
// seen within a second.
bool debuggerAttachedRecently()
{
    static std::atomic<std::int64_t> nextCheck{0};
    static std::atomic<bool> attached{false};
    const std::int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
    std::int64_t due = nextCheck.load(std::memory_order_relaxed);
    if (now >= due
        && nextCheck.compare_exchange_strong(
            due, now + std::chrono::steady_clock::duration(kDebuggerRecheck).count(),
            std::memory_order_relaxed))
        attached.store(platform::debuggerAttached(), std::memory_order_relaxed);
    return attached.load(std::memory_order_relaxed);
}

}

void forwardLogLine(const char* line)
{
    if (!line)
        return;
    if (debuggerAttachedRecently()) {
        const std::size_t length = std::strlen(line);
        if (length > 0) {
            std::lock_guard lock(debuggerMutex());
            platform::writeDebuggerOutput(line, length);
        }
    }
    // Every line goes to the logger as an error, so that no level setting of its own hides it.
    Trovik::TrovikLoggerProxy::defaultProxy().log(Trovik::ETrovikLogLevel::Error, line);
}
