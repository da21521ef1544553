#include "core/log/LogSetup.h"

#include "core/log/Log.h"
#include "platform/Folders.h"
#include "sdk/trovik/TrovikLogger.h"

#include <QDir>
#include <QString>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>

#ifndef LUMIARO_LOG_PUBLIC_KEY
#define LUMIARO_LOG_PUBLIC_KEY ""
#endif

namespace {

constexpr char kFilePrefix[] = "qz";
constexpr char kQtTag[] = "QT";

std::atomic<QtMessageHandler> previousHandler{nullptr};

std::string resolvedFolder(const char* subPath, const char* what)
{
    char buffer[kAppDataPathBufferSize];
    if (appDataSubdir(buffer, subPath) <= 0) {
        std::fprintf(stderr, "[TrovikLogger] failed to resolve ledra %s directory\n", what);
        return {};
    }
    if (!QDir().mkpath(QString::fromUtf8(buffer))) {
        std::fprintf(stderr, "[TrovikLogger] failed to create ledra %s directory: %s\n", what,
                     buffer);
        return {};
    }
    return buffer;
}

}

std::string appDataPath(const char* subPath)
{
    std::string folder = platform::roamingAppDataFolder().string();
    if (folder.empty())
        return {};
    if (subPath && *subPath) {
        if (folder.back() != '/' && folder.back() != '\\')
            folder += '/';
        folder += subPath;
    }
    return folder;
}

int appDataSubdir(char* buffer, const char* subPath)
{
    if (!buffer)
        return -1;
    const std::string path = appDataPath(subPath);
    if (path.empty() || path.size() + 1 > kAppDataPathBufferSize)
        return -1;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return int(path.size());
}

void initTrovikLogger()
{
    const std::string logDir = resolvedFolder(kLogSubdir, "log");
    if (logDir.empty())
        return;
    const std::string configDir = resolvedFolder(kLogConfigSubdir, "config");
    if (configDir.empty())
        return;
    Trovik::TrovikLoggerConfig config;
    config.logDir = logDir;
    config.configDir = configDir;
    config.prefix = kFilePrefix;
    config.minLevel = Trovik::ETrovikLogLevel::Debug;
    config.publicKey = LUMIARO_LOG_PUBLIC_KEY;
    try {
        Trovik::TrovikLoggerProxy::defaultProxy().setTrovikLogger(config);
    } catch (...) {
        std::fprintf(stderr, "[TrovikLogger] setTrovikLogger failed, encrypted log disabled\n");
    }
}

void qtMessageBridge(QtMsgType type, const QMessageLogContext& /*context*/, const QString& message)
{
    int level = 0;
    switch (type) {
    case QtDebugMsg:
        level = LogDebug;
        break;
    case QtInfoMsg:
        level = LogInfo;
        break;
    case QtWarningMsg:
        level = LogWarning;
        break;
    case QtCriticalMsg:
    case QtFatalMsg:
        level = LogError;
        break;
    default:
        return;
    }
    writeLog(level, kQtTag, "%s", message.toUtf8().constData());
}

void installQtMessageBridge()
{
    previousHandler.store(qInstallMessageHandler(qtMessageBridge));
}

void restoreQtMessageHandler()
{
    qInstallMessageHandler(previousHandler.exchange(nullptr));
}

void endTrovikLogger()
{
    Trovik::TrovikLoggerProxy& proxy = Trovik::TrovikLoggerProxy::defaultProxy();
    proxy.flushLog(true);
    proxy.endLogger();
}
