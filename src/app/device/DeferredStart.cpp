#include "app/device/DeferredStart.h"

#include "app/device/TamselSdk.h"
#include "app/launch/AppLaunchReporter.h"
#include "app/links/PetLink.h"
#include "app/links/UpdateLink.h"
#include "core/ChannelId.h"
#include "core/Version.h"
#include "core/log/Log.h"
#include "core/log/LogSetup.h"
#include "download/remote/StowbyResources.h"
#include "download/remote/TidewireConfig.h"
#include "mainwindow/MainWindowManager.h"
#include "net/UserSession.h"
#include "platform/Folders.h"
#include "platform/ProcessId.h"
#include "platform/Program.h"
#include "platform/SharedLibrary.h"
#include "sdk/pharox/Events.h"
#include "sdk/pharox/PharoxClient.h"
#include "sdk/services/ServiceSettings.h"
#include "sdk/trovik/TrovikAgent.h"
#include "sdk/trovik/TrovikDiagnose.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QUuid>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr char kTag[] = "Tamsel";
constexpr char kDisplayName[] = "澜屿境";
constexpr char kProductName[] = "Lumiaro";
constexpr char kDiagnoseSdkVersion[] = "1.0.25.7.3";
constexpr std::uint64_t kCrashReportSizeLimit = 10485760;
constexpr int kErrorTextSize = 64;

using IdHandler = void (*)(const Tamsel::TamselIdRecord*);
IdHandler g_idHandler = nullptr;

Trovik::TrovikAgent* g_trovikAgent = nullptr;

/// The navigator that the updater started by the deferred start shows its dialogs over.
QPointer<lumiaro::MainWindowManager> g_windows;
/// The program's updater, which the deferred start makes when nothing did before; it outlives
/// the deferred start.
lumiaro::ProgramUpdates* g_updates = nullptr;
/// The program's resource hub, which the deferred start points at the device.
StowbyResources* g_resources = nullptr;
/// The launch reports, which hold back until the analytics kit has started.
QPointer<AppLaunchReporter> g_launches;

std::wstring wide(const std::string& utf8)
{
    return QString::fromStdString(utf8).toStdWString();
}

std::wstring wide(const std::filesystem::path& path)
{
    return wide(path.string());
}

std::string serviceText(std::string_view path)
{
    return lumiaro::ServiceSettings::current()->text(path);
}

void onTrovikCrash(int /*signal*/, const char* /*reportFile*/, void* /*context*/)
{
    writeLog(LogWarning, "Trovik", "Trovik crash callback triggered");
    reportAppOut({{"exit_type", "crash"}});
}

}

void showTamselError(const char* text)
{
    writeLog(LogError, kTag, "init failed: %s", text ? text : "unknown");
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(kDisplayName),
                    QStringLiteral("请检查网络连接！"));
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void tamselInit(lumiaro::MainWindowManager& windows, lumiaro::ProgramUpdates& updates,
                AppLaunchReporter& launches, StowbyResources& resources)
{
    g_windows = &windows;
    g_updates = &updates;
    g_resources = &resources;
    g_launches = &launches;
    TamselSdk* const sdk = TamselSdk::global();
    if (!sdk) {
        showTamselError("TamselSdk global instance is null");
        return;
    }
    if (const int error = sdk->init(channelId(), {}, appVersionString()); error != 0) {
        char text[kErrorTextSize];
        std::snprintf(text, sizeof text, "TamselSdk Init failed, err_no=%d", error);
        showTamselError(text);
        return;
    }
    writeLog(LogInfo, kTag, "sdk version: %s", sdk->sdkVersion().c_str());
    g_idHandler = onTamselIdArrived;
    sdk->queryIds(marshalTamselId);
}

void marshalTamselId(const Tamsel::TamselIdRecord* record)
{
    const IdHandler handler = g_idHandler;
    if (!handler)
        return;
    QCoreApplication* const app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        handler(record);
        return;
    }
    Tamsel::TamselIdRecord copy{};
    if (record)
        std::memcpy(&copy, record, sizeof copy);
    if (app)
        QMetaObject::invokeMethod(app, [handler, copy] { handler(&copy); }, Qt::QueuedConnection);
}

void onTamselIdArrived(const Tamsel::TamselIdRecord* record)
{
    if (!record) {
        showTamselError("async result is null");
        std::exit(1);
    }
    writeLog(LogInfo, kTag, "q36=%.36s q32=%.32s", record->q36, record->q32);
    const std::string deviceId(record->q36, strnlen(record->q36, Tamsel::kQ36Size - 1));
    const std::string version = appVersionString();
    if (g_resources)
        g_resources->initialize(deviceId, version);
    TidewireConfig::instance().initialize(deviceId, version);
    lumiaro::startResourcePrefetch();
    if (!initTrovikCrashAgent(deviceId))
        initTrovikCrashAgent(deviceId);
    initTrovikDiagnose(deviceId);
    initPharox();
    if (AppLaunchReporter* reporter = g_launches) {
        reporter->setAnalyticsReady();
        reporter->flushPending();
    }
    if (g_windows && g_updates)
        lumiaro::startAppUpdates(*g_updates, *g_windows, version);
}

std::filesystem::path crashDatabaseFolder()
{
    // The shared temporary folder is everyone's: another user could make the folder first, read
    // the reports in it, or plant links where a report is about to be written.
    const std::filesystem::path temporary = platform::runtimeFolder();
    return temporary.empty() ? temporary : temporary / "Corvane";
}

bool initTrovikCrashAgent(const std::string& deviceId)
{
    const std::filesystem::path folder = platform::programFolder();
    const std::filesystem::path handler =
        folder / platform::programFileName(Trovik::kCrashHandlerProgram);
    const std::filesystem::path database = crashDatabaseFolder();
    // From the program's own folder alone, never from the working directory.
    if (!g_trovikAgent)
        g_trovikAgent = Trovik::loadTrovikAgent(folder);
    if (!g_trovikAgent)
        return false;

    const std::wstring handlerText = wide(handler);
    const std::wstring databaseText = wide(database);
    const std::wstring appId = wide(serviceText("diagnosis/app_id"));
    const std::wstring appKey = wide(serviceText("diagnosis/app_key"));
    const std::wstring version = wide(appVersionString());
    const std::wstring bundleId = wide(std::string(kBundleId));
    const std::wstring productName = wide(std::string(kProductName));
    const std::wstring displayName = wide(std::string(kDisplayName));
    const std::wstring buildNumber = wide(std::string(kBuildNumber));
    const std::wstring userId = wide(deviceId);
    Trovik::TrovikAgentConfig config;
    config.handlerProgram = handlerText.c_str();
    config.databaseFolder = databaseText.c_str();
    config.metricsFolder = databaseText.c_str();
    config.appId = appId.c_str();
    config.appKey = appKey.c_str();
    config.appVersion = version.c_str();
    config.bundleId = bundleId.c_str();
    config.productName = productName.c_str();
    config.displayName = displayName.c_str();
    config.buildNumber = buildNumber.c_str();
    config.userId = deviceId.empty() ? nullptr : userId.c_str();
    if (g_trovikAgent->init(&config) != 0)
        return false;

    g_trovikAgent->setBacktraceEnabled(true);
    g_trovikAgent->installHandlers();
    g_trovikAgent->setReportCountLimit(0);
    const std::wstring extraHandler =
        wide(folder / platform::SharedLibrary::fileName(Trovik::kExtraHandlerLibrary));
    g_trovikAgent->setExtraHandler(true, extraHandler.c_str());
    g_trovikAgent->setCrashCallback(onTrovikCrash, nullptr);
    g_trovikAgent->setSizeLimit(true, kCrashReportSizeLimit);
    g_trovikAgent->setAnnotation("app_channel", channelId().toStdString().c_str());
    const std::string processKey =
        "procname_by_procid_" + std::to_string(platform::currentProcessId());
    g_trovikAgent->setAnnotation(processKey.c_str(),
                                 platform::programFileName(kProductName).string().c_str());
    return true;
}

void initTrovikDiagnose(const std::string& deviceId)
{
    const std::string dataFolder = appDataPath("lumiaro");
    if (dataFolder.empty())
        return;
    const std::wstring data = wide(dataFolder);
    const std::wstring logs = wide((std::filesystem::path(dataFolder) / "logs").string());
    const std::wstring appId = wide(serviceText("diagnosis/app_id"));
    const std::wstring appKey = wide(serviceText("diagnosis/app_key"));
    const std::wstring bundleId = wide(std::string(kBundleId));
    const std::wstring version = wide(appVersionString());
    const std::wstring sdkVersion = wide(std::string(kDiagnoseSdkVersion));
    const std::wstring publicKey = wide(std::string(LUMIARO_LOG_PUBLIC_KEY));
    const wchar_t* folders[] = {logs.c_str()};
    Trovik::Diagnose::TrovikDiagnose::initDiagnose(appId.c_str(), appKey.c_str(), bundleId.c_str(),
                                                   version.c_str(), sdkVersion.c_str(), folders, 1,
                                                   data.c_str(), publicKey.c_str());
    Trovik::Diagnose::TrovikDiagnose::setUserId(deviceId.c_str());
}

void initPharox()
{
    PharoxConfig config;
    config.appKey = serviceText("analytics/app_key");
    config.journalVersion = 1;
    config.dataFolder = "";
    config.persistDeviceId = true;
    config.maxJournalEvents = 10000;
    config.flushIntervalMs = 1000;
    config.deviceId = "";
    config.writeInBackground = true;
    PharoxClient::InitSDK(config);

    PharoxClient::Params common = {
        {"app_version", appVersionString()},
        {"A23", channelId().toStdString()},
        {"app_sessionid", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
    };
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        common["A328"] = std::to_string(screen->size().width());
        common["A329"] = std::to_string(screen->size().height());
    }
    PharoxClient::set_common_params(common);

    const PharoxClient::ParamGetter userId = [] {
        return UserSession::instance().userId().toStdString();
    };
    PharoxClient::set_common_param_getters({
        {"A1", userId},
        {"userid", userId},
        {"yq_openid", userId},
        {"px_openid", userId},
        {"login_user_type", [] { return std::to_string(UserSession::instance().userIdType()); }},
        {"entrance_id", [] { return std::string(AppLaunchReporter::currentHotTriggerName()); }},
    });
    writeLog(LogInfo, "Pharox", "SDK initialized, DeviceId: %s",
             PharoxClient::PharoxDeviceId().c_str());
}
