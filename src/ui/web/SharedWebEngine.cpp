#include "ui/web/SharedWebEngine.h"

#include "core/log/Log.h"
#include "sdk/services/ServiceSettings.h"
#include "ui/web/WebEngine.h"

#include <QApplication>
#include <QDir>
#include <QPluginLoader>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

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

class WarmUp : public QObject {
public:
    WarmUp()
        : QObject(qApp)
    {
        if (std::ranges::any_of(QApplication::topLevelWindows(), &QWindow::isExposed))
            startSoon();
        else
            qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            qApp->removeEventFilter(this);
            startSoon();
        }
        return false;
    }

private:
    void startSoon()
    {
        QTimer::singleShot(0, this, [this] {
            sharedWebEngine();
            deleteLater();
        });
    }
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
