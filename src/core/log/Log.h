#pragma once

/// Levels chosen by the caller of writeLog. They are part of neither the line nor the file.
enum LogLevel : int {
    LogDebug = 1,
    LogInfo = 2,
    LogWarning = 3,
    LogError = 4,
};

/// Formats "[date time.ms] [tag] message" into the calling thread's buffer and hands the line to
/// the logger. Callable from any thread at any time, also before the logger starts and after it
/// ends. Allocates nothing on the heap.
void writeLog(int level, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

/// Hands one finished UTF-8 line to the logger: the second half of writeLog.
void forwardLogLine(const char* line);
