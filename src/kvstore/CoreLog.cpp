#include "kvstore/CoreLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace qvst {

namespace {

std::atomic<int> g_threshold{LevelInfo};
std::atomic<QVSTHandler*> g_handler{nullptr};

const char* levelLetter(int level)
{
    switch (level) {
    case LevelDebug:
        return "D";
    case LevelInfo:
        return "I";
    case LevelWarning:
        return "W";
    case LevelError:
        return "E";
    default:
        return "N";
    }
}

std::string formatMessage(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    char small[512];
    const int length = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (length < 0)
        return {};
    if (static_cast<size_t>(length) < sizeof small)
        return std::string(small, static_cast<size_t>(length));
    std::string message(static_cast<size_t>(length), '\0');
    std::vsnprintf(message.data(), message.size() + 1, format, args);
    return message;
}

}

void setLogThreshold(int level)
{
    g_threshold = level;
}

void setHandler(QVSTHandler* handler)
{
    g_handler = handler;
}

QVSTHandler* handler()
{
    return g_handler;
}

void writeCoreLog(int level, const char* file, int line, const char* function, const char* format,
                  ...)
{
    if (level < g_threshold)
        return;
    va_list args;
    va_start(args, format);
    const std::string message = formatMessage(format, args);
    va_end(args);

    if (QVSTHandler* target = g_handler) {
        target->writeLogMessage(level, file, line, function, message);
        return;
    }
    std::printf("[%s] <%s:%d::%s> %s\n", levelLetter(level), file, line, function, message.c_str());
    std::fflush(stdout);
}

}
