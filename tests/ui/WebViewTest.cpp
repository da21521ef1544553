/*
 * Runs a real web engine against a page served from a temporary folder and checks the host
 * mapping, messages both ways, navigation results and a clean end of the process. The view starts
 * its engine asynchronously: a test shows it, waits for webViewReady, maps a host name to the
 * folder and only then navigates. Signal spies collect what comes back, and the tests wait on them
 * with a time limit.
 */
#include "support/BuildFolders.h"
#include "ui/web/WebView2Widget.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int kEngineStartMs = 60000;
constexpr int kPageMs = 20000;

// The page adds its listener before it posts "hello", so a program that answers the first message
// finds it listening. It reads `value` from the data it gets, so a reply has to be a JSON object
// with that key.
constexpr const char* kPage = R"html(<!doctype html>
<html><body>
<script>
window.chrome.webview.addEventListener("message", event =>
    window.chrome.webview.postMessage("echo:" + event.data.value));
window.chrome.webview.postMessage("hello");
window.chrome.webview.postMessage({kind: "object", n: 2});
</script>
</body></html>
)html";

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

}

TEST(WebView2Widget, ServesAFolderAndExchangesMessagesWithThePage)
{
    // Qt also looks for its plugins in the build's bin folder from here on.
    QCoreApplication::addLibraryPath(
        QString::fromStdString((test::buildFolder() / "bin").string()));
    QTemporaryDir site;
    writeFile(site.filePath("index.html"), kPage);

    WebView2Widget view;
    view.resize(480, 320);
    // The spies are connected before show(), so no signal of the start is missed.
    QSignalSpy ready(&view, &WebView2Widget::webViewReady);
    QSignalSpy messages(&view, &WebView2Widget::webMessageReceived);
    QSignalSpy completed(&view, &WebView2Widget::navigationCompleted);
    QSignalSpy addresses(&view, &WebView2Widget::urlChanged);
    EXPECT_FALSE(view.setVirtualHostMapping("app.lumiaro.test", site.path()))
        << "mapped before the view was ready";
    view.show();
    ASSERT_TRUE(ready.wait(kEngineStartMs));

    // The mapping takes a bare host name: one with a scheme or a port is refused.
    EXPECT_FALSE(view.setVirtualHostMapping("https://app.lumiaro.test", site.path()));
    EXPECT_FALSE(view.setVirtualHostMapping("app.lumiaro.test:8443", site.path()));
    ASSERT_TRUE(view.setVirtualHostMapping("app.lumiaro.test", site.path()));
    view.navigate(QUrl("https://app.lumiaro.test/index.html"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.size() >= 2; }, kPageMs));
    EXPECT_EQ(messages[0][0].toString(), "hello");
    // The sender is given as an origin, without the page's path.
    EXPECT_EQ(messages[0][1].toUrl(), QUrl("https://app.lumiaro.test"));
    // A posted string arrives as plain text, while an object arrives as its JSON text.
    EXPECT_EQ(messages[1][0].toString(), R"({"kind":"object","n":2})");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !completed.isEmpty(); }, kPageMs));
    EXPECT_TRUE(completed.first().first().toBool());
    ASSERT_FALSE(addresses.isEmpty());
    EXPECT_EQ(addresses.last().first().toUrl(), QUrl("https://app.lumiaro.test/index.html"));

    view.postWebMessageAsJson(R"({"value": "from the program \"quoted\""})");
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.size() >= 3; }, kPageMs));
    EXPECT_EQ(messages[2][0].toString(), R"(echo:from the program "quoted")");
}

TEST(WebView2Widget, AMissingFileFailsItsNavigation)
{
    QCoreApplication::addLibraryPath(
        QString::fromStdString((test::buildFolder() / "bin").string()));
    QTemporaryDir site;
    WebView2Widget view;
    QSignalSpy ready(&view, &WebView2Widget::webViewReady);
    QSignalSpy completed(&view, &WebView2Widget::navigationCompleted);
    view.show();
    ASSERT_TRUE(ready.wait(kEngineStartMs));
    ASSERT_TRUE(view.setVirtualHostMapping("app.lumiaro.test", site.path()));
    view.navigate(QUrl("https://app.lumiaro.test/absent.html"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !completed.isEmpty(); }, kPageMs));
    EXPECT_FALSE(completed.first().first().toBool());
}

TEST(WebView2Widget, TheEngineEndsBeforeTheApplicationObject)
{
    // A profile deleted after the engine had ended crashed the program now and then as it exited.
    QProcess program;
    // The check covers the exit of a whole program, so it needs a process of its own. A crash
    // there shows up as an exit status other than NormalExit.
    program.start(ENGINE_EXIT, {QString::fromStdString((test::buildFolder() / "bin").string())});
    ASSERT_TRUE(program.waitForFinished(kEngineStartMs));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
}
