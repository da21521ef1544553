#pragma once

#include <QtLogging>

#include <cstddef>
#include <string>

/// Where the log files and the logger's configuration live, below the roaming application data.
inline constexpr char kLogSubdir[] = "lumiaro/logs";
inline constexpr char kLogConfigSubdir[] = "lumiaro/trovik_log_cfg";
inline constexpr std::size_t kAppDataPathBufferSize = 512;

/// The roaming application data folder in UTF-8 with `subPath` appended (its separators kept);
/// empty when the folder is unknown.
std::string appDataPath(const char* subPath);

/// Writes `appDataPath(subPath)` with its terminating zero into `buffer` (512 bytes) and answers
/// its length, or -1 when the buffer is null, the path is empty or it does not fit.
int appDataSubdir(char* buffer, const char* subPath);

/// Starts the program's logger once, at start-up. Failures go to the standard error stream; the
/// program then runs without log files.
void initTrovikLogger();

/// Qt's own messages as log lines under the tag "QT".
void qtMessageBridge(QtMsgType type, const QMessageLogContext& context, const QString& message);

/// Installs `qtMessageBridge`, keeping the handler it replaces for `restoreQtMessageHandler`.
void installQtMessageBridge();
void restoreQtMessageHandler();

/// Writes what the logger holds and closes its file; the last call at exit.
void endTrovikLogger();
