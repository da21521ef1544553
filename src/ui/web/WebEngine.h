#pragma once

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

class QWidget;

// The contract between the program and its browser plug-in. The engine more than doubles the
// start-up time and memory of whatever links it, so only the plug-in does.

/// One browser view. Destroying it destroys its widget.
class WebBrowser {
public:
    /// Called from inside the engine, so they must not destroy the browser.
    struct Events {
        std::function<void(const QUrl& url)> addressChanged;
        std::function<void(bool success)> navigationCompleted;
        std::function<void(const QString& message, const QUrl& origin)> messageReceived;
    };

    virtual ~WebBrowser() = default;

    virtual QWidget* widget() = 0;
    virtual void navigate(const QUrl& url) = 0;
    virtual void mapHostToFolder(const QString& host, const QString& folder) = 0;
    virtual void executeScript(const QString& script) = 0;
    virtual void postMessageAsJson(const QString& json) = 0;
};

/// What all browser views of the process share.
class WebEngine {
public:
    struct Settings {
        /// For cookies and the cache.
        QString userDataFolder;
        /// Authorities to trust besides the system's, as PEM text; may be empty.
        QByteArray extraAuthorities;
    };

    virtual ~WebEngine() = default;

    /// The slow step. Call it once, before `createBrowser`.
    virtual void start(const Settings& settings) = 0;

    virtual std::unique_ptr<WebBrowser> createBrowser(QWidget* parent,
                                                      WebBrowser::Events events) = 0;
};

#define WebEngine_iid "com.corvane.vel.lumiaro.WebEngine/1"
Q_DECLARE_INTERFACE(WebEngine, WebEngine_iid)
