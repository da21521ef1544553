/*
 * Asks the page itself where an element lies: a script posts the middle of its rectangle as a web
 * message, which becomes a screen point.
 */
#include "support/desktop/WebElement.h"

#include "ui/web/WebView2Widget.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

namespace test {

QPoint webElementCentre(WebView2Widget* view, const QString& id, std::chrono::milliseconds patience)
{
    QSignalSpy messages(view, &WebView2Widget::webMessageReceived);
    const QString script =
        QStringLiteral("(() => { const r = document.getElementById('%1').getBoundingClientRect();"
                       " window.chrome.webview.postMessage({x: r.left + r.width / 2,"
                       " y: r.top + r.height / 2}); })()")
            .arg(id);
    const QDeadlineTimer deadline(patience);
    // While the element is missing the script throws before it posts, so it is sent again after
    // each 500 ms without a message.
    while (messages.isEmpty() && !deadline.hasExpired()) {
        view->executeScript(script);
        messages.wait(500);
    }
    if (messages.isEmpty())
        return {};
    const QJsonObject at =
        QJsonDocument::fromJson(messages.first().first().toString().toUtf8()).object();
    // Fractions are dropped: 10.5 becomes 10.
    return view->mapToGlobal(QPoint(int(at.value("x").toDouble()), int(at.value("y").toDouble())));
}

}
