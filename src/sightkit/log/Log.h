#pragma once

#include "sightkit/sightkit.h"

/// Logs at a `grsdk::LogLevel` given by its bare name. The arguments of a suppressed line are not
/// evaluated.
#define GRSDK_LOG(level, tag, ...)                                                                 \
    do {                                                                                           \
        if (::grsdk::logEnabled(static_cast<int>(::grsdk::LogLevel::level)))                       \
            ::grsdk::grsdkLogf(static_cast<int>(::grsdk::LogLevel::level), tag, __VA_ARGS__);      \
    } while (false)

namespace grsdk {

enum class LogLevel { Trace, Debug, Info, Warning, Error };

bool logEnabled(int level);
void setLogLevel(int level);

/// A null sink sends the lines to the console.
void setLogSink(GrsdkLogSink sink, void* user);

/// Formats and delivers a line of any length, whatever the minimum level.
[[gnu::format(printf, 3, 4)]] void grsdkLogf(int level, const char* tag, const char* format, ...);

/// Delivers a finished line. The sink runs outside any lock.
void logDispatch(int level, const char* tag, const char* message);

}
