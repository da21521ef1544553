/*
 * Loads the web engine plugin on first demand and hands the same instance to later callers, or
 * does so early, once a first window has been shown. Creation makes the cache folder, shares the
 * graphics context, loads the plugin and then starts it.
 */
#include "ui/web/SharedWebEngine.h"

#include "core/log/Log.h"
#include "platform/desktop/GraphicsSharing.h"
#include "sdk/services/ServiceSettings.h"
#include "ui/web/WebEngine.h"
#include "ui/window/FirstShownWindow.h"

#include <QApplication>
#include <QDir>
#include <QPluginLoader>
#include <QStandardPaths>

#include <utility>

namespace {

constexpr const char* kPluginName = "lumiaro_webengine";

WebEngine* createSharedEnvironment()
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/WebView2Cache";
    QDir().mkpath(folder);
    writeLog(LogInfo, kWebViewLogTag, "创建共享 environment, userDataPath=%s",
             qUtf8Printable(folder));

    // The engine takes the shared graphics context as it starts.
    platform::shareGraphicsContextNow();
    // The plugin stays loaded when this local loader is destroyed, so the returned pointer remains
    // usable.
    QPluginLoader loader(kPluginName);
    auto* engine = qobject_cast<WebEngine*>(loader.instance());
    if (!engine) {
        writeLog(LogWarning, kWebViewLogTag, "CreateCoreWebView2EnvironmentWithOptions 失败: %s",
                 qUtf8Printable(loader.errorString()));
        return nullptr;
    }
    const lumiaro::ServiceSettings::FileText extraCa =
        lumiaro::ServiceSettings::current()->fileText(
            "extra_ca_file", lumiaro::ServiceSettings::kLargestAuthorityFile);
    if (!extraCa.problem.empty())
        writeLog(LogWarning, kWebViewLogTag, "%s", extraCa.problem.c_str());
    engine->start({folder, QByteArray::fromStdString(extraCa.text)});
    return engine;
}

}

WebEngine* sharedWebEngine()
{
    static WebEngine* engine = nullptr;
    // A failed creation leaves `engine` null, so the next call tries again.
    if (!engine)
        engine = createSharedEnvironment();
    return engine;
}

void warmUpWebEngineAfterFirstPaint()
{
    static bool pending = false;
    if (std::exchange(pending, true))
        return;
    runAfterFirstWindowShown(qApp, [] {
        // Calls made while a run is waiting are folded into it; clearing the flag lets a later
        // call schedule another, for example after a failed load.
        pending = false;
        sharedWebEngine();
    });
}
