#include "app/VyrApp.h"
#include "app/device/DeferredStart.h"
#include "app/instance/SingleInstance.h"
#include "app/launch/AppLaunchReporter.h"
#include "app/links/ProgramUpdates.h"
#include "core/ChannelId.h"
#include "core/Version.h"
#include "core/config/QvstConfig.h"
#include "core/environment/EnvironmentManager.h"
#include "core/log/Log.h"
#include "core/log/LogSetup.h"
#include "download/InstallInfo.h"
#include "download/remote/StowbyResources.h"
#include "float/hotkeys/HotkeyManager.h"
#include "mainwindow/MainWindowManager.h"
#include "net/Gateway.h"
#include "platform/desktop/GraphicsSharing.h"
#include "sdk/pharox/EventIds.h"
#include "ui/text/BuiltInTexts.h"
#include "vision/capture/WindowCapturer.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QMessageBox>

#include <memory>
#include <optional>

namespace {

constexpr char kTag[] = "Main";
constexpr char kDisplayName[] = "澜屿境";
constexpr int kListenAttempts = 30;
constexpr std::chrono::milliseconds kListenPause{100};

const char* environmentGroup(lumiaro::EnvironmentManager::Environment environment)
{
    using Environment = lumiaro::EnvironmentManager::Environment;
    switch (environment) {
    case Environment::Test:
        return "test";
    case Environment::Gray:
        return "gray";
    case Environment::Production:
        break;
    }
    return "production";
}

/// The running copy's configuration, for this process's server calls.
void configureGateway()
{
    gateway::setChannelId(channelId());
    gateway::setEnvironmentName(environmentGroup(lumiaro::EnvironmentManager::current()));
    // Every connection trusts the services' own authority: the network layer keeps one
    // connection per host, made with whichever request came first. The system's authorities are
    // read with the first TLS request, not here.
    gateway::trustServicesByDefault();
}

int appMain(int argc, char** argv)
{
    int result = -1;
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    // Plug-ins come from Qt's own folders and the program's, never from the working directory.
    qputenv("QT_NO_SUBTRACTOPAQUESIBLINGS", "1");
    // The host window's navigator outlives the application object, whose members and children
    // still reach it as they go, and the desktop's keys; it is made once the application object
    // exists.
    std::optional<lumiaro::MainWindowManager> windows;
    // The resource hub, the updater over it, made on first use, and the launch reports outlive
    // them too.
    StowbyResources resources;
    lumiaro::ProgramUpdates updates(resources);
    std::optional<AppLaunchReporter> launches;
    // The desktop's keys outlive the application object and every window that follows them.
    lumiaro::HotkeyManager hotkeys;
    // The game window's capture outlives the application object, whose game vision and play
    // record read it until they go; its own end stops the capture and waits for its thread.
    wgc::WindowCapturer capturer;
    auto app = std::make_unique<VyrApp>(argc, argv, hotkeys, capturer);
    // The sign-in pages' web view shares its contexts with the windows; the GL driver that makes
    // them loads when something first draws with GL, not before the first window.
    platform::shareGraphicsContextsOnFirstUse();
    try {
        initTrovikLogger();
        installQtMessageBridge();
        const QString channel = channelId();
        writeLog(LogInfo, kTag, "Lumiaro version: %s, channel: %s", appVersionString().c_str(),
                 channel.toUtf8().constData());
        QvstConfig::instance();
        configureGateway();
        InstallInfo::instance();
        // Before the deferred start, which may run inside `tamselInit` and already needs it.
        windows.emplace();
        launches.emplace(AppLaunchReporter::programSources());
        tamselInit(*windows, updates, *launches, resources);
        if (!app->startup(*windows, updates, *launches)) {
            app.reset();
            return 0;
        }
        auto* activation = new lumiaro::ActivationServer(app.get());
        if (activation->listen(kListenAttempts, kListenPause)) {
            VyrApp* const application = app.get();
            QObject::connect(activation, &lumiaro::ActivationServer::activateRequested, application,
                             [application] {
                                 application->activateMainWindow(
                                     int(HotLaunchTrigger::SecondInstance));
                             });
        }
        result = QApplication::exec();
        // An ending copy takes no activation: a start from now on waits for its end and runs.
        delete activation;
        updates.stopTriggers();
    } catch (const char* text) {
        writeLog(LogError, kTag, "%s", text);
        QMessageBox::critical(nullptr, QStringLiteral("Error"), QString::fromUtf8(text),
                              QMessageBox::Ok);
    }
    app.reset();
    return result;
}

/// A start that found the lock taken. True when the copy that held it ended meanwhile, so that this
/// one runs in its place; otherwise the running copy came to the front, or the user hears that it
/// runs.
bool takeOverFromRunningCopy(int argc, char** argv)
{
    lumiaro::RunningCopy runningCopy = lumiaro::RunningCopy::Unreachable;
    {
        QCoreApplication core(argc, argv);
        runningCopy = lumiaro::reachRunningCopy(lumiaro::kHandOverTimeout);
    }
    if (runningCopy == lumiaro::RunningCopy::Ended)
        return true;
    if (runningCopy == lumiaro::RunningCopy::Activated)
        return false;
    QApplication gui(argc, argv);
    BuiltInTexts::install(gui);
    QMessageBox box(QMessageBox::Information, QString::fromUtf8(kDisplayName),
                    QStringLiteral("澜屿境 已经在运行中。\r\n请使用已打开的窗口。"));
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    return false;
}

/// True when this process is the copy that runs.
bool takeSingleInstance()
{
    if (lumiaro::acquireSingleInstanceMutex())
        return true;
    // Started by a restart: the old copy is ending, and the lock is ours when it has.
    const bool handedOver = qEnvironmentVariableIsSet(lumiaro::kHandOverVariable);
    qunsetenv(lumiaro::kHandOverVariable);
    return handedOver && lumiaro::awaitHandedOverLock(lumiaro::kHandOverTimeout);
}

}

int main(int argc, char** argv)
{
    if (!takeSingleInstance() && !takeOverFromRunningCopy(argc, argv))
        return 0;
    qunsetenv(lumiaro::kHandOverVariable);
    const int result = appMain(argc, argv);
    restoreQtMessageHandler();
    endTrovikLogger();
    return result;
}
