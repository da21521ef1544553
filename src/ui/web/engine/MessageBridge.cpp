#include "ui/web/engine/MessageBridge.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace {

constexpr const char* kPageScript = R"js(
(() => {
    const webview = new EventTarget();
    webview.postMessage = value => {
        const detail = typeof value === "string" ? value : JSON.stringify(value);
        window.dispatchEvent(new CustomEvent("lumiaro-web-message", {detail}));
    };
    window.chrome ??= {};
    window.chrome.webview = webview;
})();
)js";

constexpr const char* kRelayScript = R"js(
(() => {
    const host = new Promise(resolve =>
        new QWebChannel(qt.webChannelTransport, channel => resolve(channel.objects.host)));
    window.addEventListener("lumiaro-web-message", ({detail}) => {
        if (typeof detail === "string")
            host.then(bridge => bridge.relay(detail, self.origin));
    });
})();
)js";

constexpr const char* kDeliverScript = R"js(
window.chrome.webview.dispatchEvent(new MessageEvent("message", {data: JSON.parse(%1[0])}));
)js";

QString channelLibrary()
{
    QFile file(":/qtwebchannel/qwebchannel.js");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void inject(QWebEnginePage& page, const QString& source, QWebEngineScript::ScriptWorldId world)
{
    QWebEngineScript script;
    script.setSourceCode(source);
    script.setWorldId(world);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    page.scripts().insert(script);
}

}

MessageBridge::MessageBridge(QWebEnginePage& page)
    : QObject(&page)
    , m_page(page)
{
    auto* channel = new QWebChannel(this);
    channel->registerObject("host", this);
    page.setWebChannel(channel, QWebEngineScript::ApplicationWorld);
    inject(page, channelLibrary() + kRelayScript, QWebEngineScript::ApplicationWorld);
    inject(page, kPageScript, QWebEngineScript::MainWorld);
}

void MessageBridge::sendToPage(const QString& json)
{
    // Quoted, so that the text is parsed and never run.
    const QByteArray quoted = QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact);
    m_page.runJavaScript(QString(kDeliverScript).arg(QString::fromUtf8(quoted)));
}

void MessageBridge::relay(const QString& message, const QString& origin)
{
    emit received(message, QUrl(origin));
}
