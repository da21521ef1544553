#pragma once

#include <string>

namespace qvst {

enum LogLevel : int {
    LevelDebug = 0,
    LevelInfo = 1,
    LevelWarning = 2,
    LevelError = 3,
};

/// The handler's answer about a damaged data file. Only `Recover` is acted upon.
enum RecoverStrategic : int {
    Discard = 0,
    Recover = 1,
};

/// Implemented by the program that embeds the store. The store never deletes it.
class QVSTHandler {
public:
    virtual ~QVSTHandler() = default;

    /// Every line at or above the threshold; while a handler is set nothing goes to the console.
    virtual void writeLogMessage(int level, const char* file, int line, const char* function,
                                 const std::string& message) = 0;
    /// The data's checksum does not match the meta file.
    virtual RecoverStrategic onCrcMismatch(const std::string& mmapID) = 0;
    /// The recorded length does not fit the data file.
    virtual RecoverStrategic onLengthMismatch(const std::string& mmapID) = 0;
    /// The instance has re-read what another process changed.
    virtual void onChangedByOtherProcess(const std::string& mmapID) = 0;
    /// At the end of every complete load.
    virtual void onLoaded(const std::string& mmapID) = 0;
};

void setLogThreshold(int level);
void setHandler(QVSTHandler* handler);
QVSTHandler* handler();

/// The one way out for the store's log lines: to the handler, or to standard output without one.
void writeCoreLog(int level, const char* file, int line, const char* function, const char* format,
                  ...) __attribute__((format(printf, 5, 6)));

}

#define QVST_LOG(level, ...)                                                                       \
    ::qvst::writeCoreLog(level, __FILE_NAME__, __LINE__, __func__, __VA_ARGS__)
#define QVLogDebug(...) QVST_LOG(::qvst::LevelDebug, __VA_ARGS__)
#define QVLogInfo(...) QVST_LOG(::qvst::LevelInfo, __VA_ARGS__)
#define QVLogWarning(...) QVST_LOG(::qvst::LevelWarning, __VA_ARGS__)
#define QVLogError(...) QVST_LOG(::qvst::LevelError, __VA_ARGS__)
