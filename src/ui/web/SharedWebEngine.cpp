#include "ui/web/SharedWebEngine.h"

#include "core/log/Log.h"
#include "sdk/services/ServiceSettings.h"
#include "ui/web/WebEngine.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPluginLoader>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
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

/// A window of the user's, as opposed to a tray icon's or a pop-up's, on the screen now.
bool isShownWindow(const QWindow& window)
{
    const Qt::WindowType type = window.type();
    return window.isExposed() && (type == Qt::Window || type == Qt::Dialog)
           && !window.flags().testFlag(Qt::BypassWindowManagerHint);
}

/// Waits for the first window to be exposed. Its widgets paint while the exposure is handled, so
/// the engine, queued from here, starts after that paint has gone to the screen; a paint event
/// alone may be a widget rendered off the screen, long before the window appears.
class WarmUp : public QObject {
public:
    WarmUp()
        : QObject(qApp)
    {
        const QWindowList windows = QGuiApplication::topLevelWindows();
        if (std::ranges::any_of(windows,
                                [](const QWindow* window) { return isShownWindow(*window); }))
            startSoon();
        else
            qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && watched->isWindowType()) {
            const auto* window = static_cast<QWindow*>(watched);
            // The exposure itself is handled next; whether it shows the window is known after.
            if (window->isTopLevel()) {
                QTimer::singleShot(0, this, [this, target = QPointer<const QWindow>(window)] {
                    if (m_started || !target || !isShownWindow(*target))
                        return;
                    qApp->removeEventFilter(this);
                    start();
                });
            }
        }
        return false;
    }

private:
    void startSoon()
    {
        QTimer::singleShot(0, this, [this] { start(); });
    }

    void start()
    {
        if (std::exchange(m_started, true))
            return;
        sharedWebEngine();
        deleteLater();
    }

    bool m_started = false;
};

}

WebEngine* sharedWebEngine()
{
    static WebEngine* engine = nullptr;
    if (!engine)
        engine = createSharedEnvironment();
    return engine;
}

void warmUpWebEngineAfterFirstPaint()
{
    static QPointer<WarmUp> pending;
    if (!pending)
        pending = new WarmUp;
}
