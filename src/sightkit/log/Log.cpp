#include "sightkit/log/Log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace grsdk {
namespace {

constexpr std::size_t kStackLineSize = 1024;
constexpr char kLoggerName[] = "grsdk";

struct HostSink {
    GrsdkLogSink function = nullptr;
    void* user = nullptr;
};

struct LogSinkState {
    std::atomic<int> minimumLevel = static_cast<int>(LogLevel::Info);
    std::mutex mutex;
    HostSink sink;
};

constinit LogSinkState state;

HostSink currentSink()
{
    const std::lock_guard lock(state.mutex);
    return state.sink;
}

spdlog::logger& fallbackLogger()
{
    static const auto logger = [] {
        if (auto registered = spdlog::get(kLoggerName))
            return registered;
        auto console = spdlog::stdout_color_mt(kLoggerName);
        console->set_level(spdlog::level::trace);
        console->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%^%l%$] [%n] %v");
        return console;
    }();
    return *logger;
}

spdlog::level::level_enum consoleLevel(int level)
{
    using namespace spdlog::level;
    constexpr std::array levels{trace, debug, info, warn, err};
    const auto index = static_cast<std::size_t>(level);
    return index < levels.size() ? levels[index] : off;
}

}

bool logEnabled(int level)
{
    return level >= state.minimumLevel.load(std::memory_order_relaxed);
}

void setLogLevel(int level)
{
    state.minimumLevel.store(level, std::memory_order_relaxed);
}

void setLogSink(GrsdkLogSink sink, void* user)
{
    const std::lock_guard lock(state.mutex);
    state.sink = {sink, user};
}

void grsdkLogf(int level, const char* tag, const char* format, ...)
{
    char line[kStackLineSize];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    if (length < 0)
        return;
    if (static_cast<std::size_t>(length) < sizeof line) {
        logDispatch(level, tag, line);
        return;
    }

    std::string longLine(static_cast<std::size_t>(length), '\0');
    va_start(arguments, format);
    std::vsnprintf(longLine.data(), longLine.size() + 1, format, arguments);
    va_end(arguments);
    logDispatch(level, tag, longLine.c_str());
}

void logDispatch(int level, const char* tag, const char* message)
{
    tag = tag ? tag : "";
    message = message ? message : "";
    if (const HostSink sink = currentSink(); sink.function)
        sink.function(level, tag, message, sink.user);
    else
        fallbackLogger().log(consoleLevel(level), "[{}] {}", tag, message);
}

}
