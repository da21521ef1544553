#include "core/log/Log.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kLineBufferSize = 8192;
constexpr int kTagPrecision = 1020;

thread_local char lineBuffer[kLineBufferSize];

}

void writeLog(int /*level*/, const char* tag, const char* format, ...)
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const int milliseconds =
        int(duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    const int prefix =
        std::snprintf(lineBuffer, kLineBufferSize, "[%04d-%02d-%02d %02d:%02d:%02d.%03d] [%.*s] ",
                      local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                      local.tm_min, local.tm_sec, milliseconds, kTagPrecision, tag ? tag : "");
    if (prefix < 0 || prefix >= kLineBufferSize)
        return;
    va_list arguments;
    va_start(arguments, format);
    const int message =
        std::vsnprintf(lineBuffer + prefix, kLineBufferSize - prefix, format, arguments);
    va_end(arguments);
    if (message < 0)
        return;
    forwardLogLine(lineBuffer);
}

void forwardLogLine(const char* line)
{
    std::fprintf(stderr, "%s\n", line);
}
