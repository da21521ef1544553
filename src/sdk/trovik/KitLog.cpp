/*
 * Formats a printf-style message behind a local time stamp and a fixed tag, then hands the
 * finished line to the default logger proxy at Error level.
 */
#include "sdk/trovik/KitLog.h"

#include "sdk/trovik/TrovikLogger.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace Trovik {
namespace {

constexpr char kTag[] = "TrovikDiagnose";
constexpr std::size_t kLineSize = 2048;

}

void kitLog(const char* format, ...)
{
    using namespace std::chrono;
    const auto now = system_clock::now().time_since_epoch();
    const std::time_t second = std::time_t(duration_cast<seconds>(now).count());
    // Taken from the same clock reading as the seconds, so the two agree.
    const int milliseconds = int(duration_cast<std::chrono::milliseconds>(now).count() % 1000);
    std::tm local{};
    localtime_r(&second, &local);
    char line[kLineSize];
    const int prefix =
        std::snprintf(line, sizeof line, "[%04d-%02d-%02d %02d:%02d:%02d.%03d] [%s] ",
                      local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                      local.tm_min, local.tm_sec, milliseconds, kTag);
    if (prefix < 0 || std::size_t(prefix) >= sizeof line)
        return;
    va_list arguments;
    va_start(arguments, format);
    // The call gets just the space behind the prefix, so a message too long for the 2048 bytes is
    // cut off and still ends in a null.
    std::vsnprintf(line + prefix, sizeof line - std::size_t(prefix), format, arguments);
    va_end(arguments);
    TrovikLoggerProxy::defaultProxy().log(ETrovikLogLevel::Error, line);
}

}
