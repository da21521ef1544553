/*
 * Puts a browser from the shared engine into a plain Qt widget. A first show or `navigate` queues
 * `createBrowser`, which builds the view, announces `webViewReady` and then loads the address kept
 * in `m_pendingUrl`. `m_browser` doubles as the ready flag: without it scripts and messages are
 * dropped and host mappings are refused. Events from the engine come back as signals on a later
 * turn of the event loop.
 */
#include "ui/web/WebView2Widget.h"

#include "core/log/Log.h"
#include "ui/web/SharedWebEngine.h"
#include "ui/web/WebEngine.h"

#include <QDir>
#include <QPointer>
#include <QTimer>

#include <utility>

namespace {

/// E_INVALIDARG, which support knows this log line by.
constexpr unsigned kInvalidArgument = 0x80070057;

/// A callback that emits `signal` on the next turn of the event loop, unless `view` is gone.
template <typename... Arguments>
auto queued(WebView2Widget* view, void (WebView2Widget::*signal)(Arguments...))
{
    // The arguments are copied into the inner call, since the engine's references may be gone by
    // the time it runs.
    return [=](Arguments... arguments) {
        QMetaObject::invokeMethod(
            view, [=] { emit(view->*signal)(arguments...); }, Qt::QueuedConnection);
    };
}

/// Empty when `name` is anything but a bare host.
QString normalisedHost(const QString& name)
{
    // `QUrl` lower-cases the host, so "App.Local" becomes "app.local" and matches the host of
    // later addresses; "app.local:8080" is no valid host and gives an empty string.
    QUrl url;
    url.setHost(name);
    return url.host();
}

}

WebView2Widget::WebView2Widget(QWidget* parent)
    : QWidget(parent)
{
    // The engine draws through the GPU; with a window of its own, the host's stays as it is.
    setAttribute(Qt::WA_NativeWindow);
}

// `WebBrowser` is only declared in the header, so its deletion has to be compiled here.
WebView2Widget::~WebView2Widget() = default;

void WebView2Widget::prewarmEnvironment()
{
    warmUpWebEngineAfterFirstPaint();
}

void WebView2Widget::navigate(const QUrl& url)
{
    if (m_browser) {
        m_browser->navigate(url);
        return;
    }
    m_pendingUrl = url;
    initializeWebView2();
}

bool WebView2Widget::setVirtualHostMapping(const QString& hostName, const QString& folder)
{
    if (!m_browser)
        return false;
    const QString host = normalisedHost(hostName);
    if (host.isEmpty() || folder.isEmpty() || !QDir(folder).exists()) {
        writeLog(LogWarning, kWebViewLogTag,
                 "虚拟主机映射失败 hr=0x%08x（hostName 非法? 含 scheme/路径/端口）: %s -> %s",
                 kInvalidArgument, qUtf8Printable(hostName), qUtf8Printable(folder));
        return false;
    }
    m_browser->mapHostToFolder(host, folder);
    writeLog(LogInfo, kWebViewLogTag, "虚拟主机映射: %s -> %s", qUtf8Printable(hostName),
             qUtf8Printable(folder));
    return true;
}

void WebView2Widget::executeScript(const QString& script)
{
    if (m_browser)
        m_browser->executeScript(script);
}

void WebView2Widget::postWebMessageAsJson(const QString& json)
{
    if (m_browser)
        m_browser->postMessageAsJson(json);
}

void WebView2Widget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_browser)
        m_browser->widget()->setGeometry(rect());
}

void WebView2Widget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    initializeWebView2();
}

void WebView2Widget::initializeWebView2()
{
    // The flag stays set after a success, so later shows start nothing; only a failure clears it.
    if (!std::exchange(m_initializing, true))
        QTimer::singleShot(0, this, &WebView2Widget::createBrowser);
}

void WebView2Widget::createBrowser()
{
    WebEngine* engine = sharedWebEngine();
    if (!engine) {
        writeLog(LogWarning, kWebViewLogTag, "共享 environment 创建失败");
        m_initializing = false;
        return;
    }
    m_browser = engine->createBrowser(this, {queued(this, &WebView2Widget::urlChanged),
                                             queued(this, &WebView2Widget::navigationCompleted),
                                             queued(this, &WebView2Widget::webMessageReceived)});
    m_browser->widget()->setGeometry(rect());
    m_browser->widget()->show();
    setFocusProxy(m_browser->widget());
    writeLog(LogInfo, kWebViewLogTag, "初始化成功");

    // Receivers can map hosts now, before the kept address loads; any earlier the mapping fails.
    // One may also delete the view, so that is checked before a member is used again.
    const QPointer alive(this);
    emit webViewReady();
    if (alive)
        applyPendingNavigation();
}

void WebView2Widget::applyPendingNavigation()
{
    if (!m_pendingUrl.isEmpty())
        m_browser->navigate(std::exchange(m_pendingUrl, {}));
}
