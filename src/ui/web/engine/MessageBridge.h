#pragma once

#include <QObject>
#include <QUrl>

class QWebEnginePage;

/// Gives a page's top frame `window.chrome.webview`. A child of that page.
///
/// The page only raises a DOM event. A script in a world that the page cannot reach adds the origin
/// and passes it on, which is why the origin can be trusted.
class MessageBridge : public QObject {
    Q_OBJECT
public:
    explicit MessageBridge(QWebEnginePage& page);

    /// A text that is not JSON is dropped.
    void sendToPage(const QString& json);

    /// Called by the relay script.
    Q_INVOKABLE void relay(const QString& message, const QString& origin);

signals:
    void received(const QString& message, const QUrl& origin);

private:
    QWebEnginePage& m_page;
};
