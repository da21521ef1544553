#pragma once

#include <QUrl>
#include <QWidget>

#include <memory>

class WebBrowser;

/// The embedded browser. It starts when first shown or navigated; a failure to start is logged,
/// and the next show or navigation tries again. The page's events arrive queued, so a receiver may
/// delete the view.
///
/// The program must share its graphics contexts: `Qt::AA_ShareOpenGLContexts` before it creates
/// the application object, or `platform::shareGraphicsContextsOnFirstUse` after.
class WebView2Widget : public QWidget {
    Q_OBJECT
public:
    explicit WebView2Widget(QWidget* parent = nullptr);
    ~WebView2Widget() override;

    /// Starts the engine that all views share, once the first window has painted.
    static void prewarmEnvironment();

    bool isReady() const { return m_browser != nullptr; }

    /// Before the view is ready, the last address is kept until it is.
    void navigate(const QUrl& url);

    /// Serves "https://`hostName`/…" from `folder`. False before the view is ready, and for a name
    /// with a scheme, port or path.
    bool setVirtualHostMapping(const QString& hostName, const QString& folder);

    // These two do nothing before the view is ready.
    void executeScript(const QString& script);
    /// The page gets the parsed value in a "message" event of `window.chrome.webview`.
    void postWebMessageAsJson(const QString& json);

signals:
    /// For each navigation that starts, redirects included, and for each new address.
    void urlChanged(const QUrl& url);
    void webViewReady();
    void navigationCompleted(bool success);
    /// From `window.chrome.webview.postMessage` of the top frame: a string as it is, another value
    /// as JSON. The page cannot forge `origin`.
    void webMessageReceived(const QString& message, const QUrl& origin);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void initializeWebView2();
    void createBrowser();
    void applyPendingNavigation();

    std::unique_ptr<WebBrowser> m_browser;
    bool m_initializing = false;
    QUrl m_pendingUrl;
};
