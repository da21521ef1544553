/*
 * Builds what the delivery client needs to start from the service settings, the current
 * environment and the system it runs on. Settings are looked up at each call and nothing is cached
 * here. The server's setting name is chosen in one place, so the configuration and the check for
 * missing settings agree on the environment.
 */
#include "download/remote/DeliverySettings.h"

#include "core/environment/EnvironmentManager.h"
#include "core/log/Log.h"
#include "net/Gateway.h"
#include "net/NetworkAccess.h"
#include "sdk/services/ServiceSettings.h"

#include <QDir>
#include <QOperatingSystemVersion>
#include <QStandardPaths>
#include <QSysInfo>
#include <QVersionNumber>

using namespace Qt::StringLiterals;

namespace {

QByteArray setting(std::string_view name)
{
    return QByteArray::fromStdString(lumiaro::ServiceSettings::current()->text(name));
}

/// The `services.json` name of the current environment's delivery server.
std::string deliveryServerSetting()
{
    switch (lumiaro::EnvironmentManager::current()) {
    case lumiaro::EnvironmentManager::Environment::Test:
        return "environments/test/delivery";
    case lumiaro::EnvironmentManager::Environment::Gray:
        return "environments/gray/delivery";
    case lumiaro::EnvironmentManager::Environment::Production:
        // Production shares the final return with any value outside the enumeration.
        break;
    }
    return "environments/production/delivery";
}

}

QString osVersionText()
{
    QVersionNumber version = QOperatingSystemVersion::current().version();
    // Qt knows no version of Linux as a whole.
    if (version.majorVersion() <= 0)
        version = QVersionNumber::fromString(QSysInfo::kernelVersion());
    return QVersionNumber(
               {version.majorVersion(), version.minorVersion(), version.microVersion(), 0})
        .toString();
}

QString deliveryFolder(const QString& name)
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/DispraRes/"_L1 + name;
    // Creates missing parents too, and does nothing when the folder is there.
    QDir().mkpath(folder);
    return folder;
}

dispra::ClientConfig deliveryClientConfig(const std::string& deviceId,
                                          const std::string& appVersion)
{
    // Only the test environment counts as test; gray reports itself as a release build, like
    // production.
    const bool test =
        lumiaro::EnvironmentManager::current() == lumiaro::EnvironmentManager::Environment::Test;
    return {
        .network = sharedNetworkAccessManager(),
        .baseUrl = QUrl(QString::fromUtf8(setting(deliveryServerSetting()))),
        .appId = QString::fromUtf8(setting("delivery/app_id")),
        .appKey = setting("delivery/app_key"),
        .identity = {{"device_id", QString::fromStdString(deviceId)},
                     {"app_version", QString::fromStdString(appVersion)},
                     {"build_type", test ? "debug" : "release"},
                     {"test_environment", test ? "1" : ""},
                     {"os_version", osVersionText()},
                     {"platform", "PC"},
                     {"language", "zh"},
                     {"bundle_id", "com.corvane.vel.kelvo"}},
        .whenReady = gateway::whenTrustReady,
    };
}

std::string missingDeliverySettings()
{
    // Names the settings that `deliveryClientConfig` and `publisherKey` read. One added there
    // belongs here too, or its absence goes unreported. Only the current environment's server is
    // asked for.
    return lumiaro::ServiceSettings::current()->whatIsMissing(
        {deliveryServerSetting(), "delivery/app_id", "delivery/app_key", "delivery/publisher_key"});
}

QByteArray publisherKey()
{
    // The setting holds Base64 text and callers get the raw bytes, unlike the app key, which is
    // passed on as it stands.
    return QByteArray::fromBase64(setting("delivery/publisher_key"));
}

dispra::LogSink deliveryLogSink(const char* source)
{
    // The sink keeps the pointer, not the text, so `source` must outlive it, as a string literal
    // does. The level's number is passed on unchanged as the log's own level.
    return [source](dispra::LogLevel level, const QString& text) {
        writeLog(int(level), kDispraTag, "[%s level=%d] %s", source, int(level),
                 qUtf8Printable(text));
    };
}
