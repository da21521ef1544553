/*
 * Checks the provider that hands pictures to QML scenes from memory, from disk or by download.
 * Pictures are put into the disk cache or hosted on a local test server, and requests come from
 * the GUI thread, from a worker or from a real scene. The returned pixmap does not tell where it
 * came from, so the tests also read the log, whose kind= entries mark reads that memory did not
 * answer. Requests made aside need the GUI thread's event loop to keep running, which requestAside
 * sees to.
 */
#include "ui/imagekit/quick/CachedImageProvider.h"
#include "Pictures.h"
#include "support/server/LogCapture.h"
#include "support/server/Wait.h"
#include "ui/imagekit/LegacyImageDiskCache.h"

#include <QFile>
#include <QFuture>
#include <QJsonArray>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QThread>
#include <QWidget>
#include <QtConcurrentRun>

#include <gmock/gmock.h>

using namespace std::chrono_literals;
using namespace test;
using testing::HasSubstr;
using uiutils::CachedImageProvider;

namespace {

QString idOf(const QString& url)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(url));
}

/// Asks the provider from a thread of its own, as the scene's image reader does, while this
/// thread keeps its event loop running.
QPixmap requestAside(CachedImageProvider& provider, const QString& url, QSize requested = {})
{
    QFuture<QPixmap> answer = QtConcurrent::run([&provider, url, requested] {
        return provider.requestPixmap(idOf(url), nullptr, requested);
    });
    EXPECT_TRUE(waitUntil([&] { return answer.isFinished(); }, 60s));
    // Blocks until the worker is done even if the wait above ran out, so the provider it holds by
    // reference is not left in use after the return.
    return answer.result();
}

int occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

}

TEST(CachedImageProvider, BucketsRequestedSizesInLogicalSteps)
{
    const struct {
        QSize requested;
        double dpr;
        QSize bucket;
    } cases[] = {
        {{1000, 500}, 1.5, {704, 384}},
        // Without a requested size the logical size is 320 × 180, which rounds up like any other.
        {{-1, -1}, 1.0, {320, 192}},
        {{1, 100}, 3.0, {320, 180}},
        {{64, 64}, 1.0, {64, 64}},
    };
    // 1000 / 1.5 is about 667 and 500 / 1.5 about 333; rounded up to multiples of 64 they give 704
    // and 384. A size already on a step, 64, stays. For {1, 100} at 3.0 the width is a third of a
    // logical pixel, and the answer is 320 × 180 as it stands, without the rounding to 192.
    for (const auto& [requested, dpr, bucket] : cases)
        EXPECT_EQ(CachedImageProvider::bucketFor(requested, dpr), bucket);
    EXPECT_EQ(CachedImageProvider::cacheKey("https://pictures.test/a b", {704, 384}, 1.5),
              "https://pictures.test/a b|704x384@1.5");
    // The address goes into the key untouched, its %2F not decoded, and the ratio is written with
    // one decimal, so 2 becomes 2.0.
    EXPECT_EQ(CachedImageProvider::cacheKey("https://pictures.test/a%2Fb?s=%3D", {64, 64}, 2),
              "https://pictures.test/a%2Fb?s=%3D|64x64@2.0");
}

TEST(CachedImageProvider, KeepsTheLastEightInMemoryInOrderOfArrival)
{
    startLogging();
    QWidget context;
    CachedImageProvider provider(&context);
    const auto address = [](int i) { return QString("https://pictures.test/%1.png").arg(i); };
    // Stored on disk beforehand, so that no server is needed.
    for (int i = 0; i < 9; ++i)
        LegacyImageDiskCache::saveData(address(i), encoded(twoTone({32, 18}), "png"));
    for (int i = 0; i < 9; ++i) {
        QSize size;
        EXPECT_EQ(provider.requestPixmap(idOf(address(i)), &size, {}).size(), QSize(32, 18));
        EXPECT_EQ(size, QSize(32, 18));
    }
    EXPECT_EQ(occurrences(logText(), "kind=original"), 9);
    // The eight kept ones are asked before the first: loading that one again would push out one of
    // them and spoil this count.
    for (int i = 1; i < 9; ++i)
        provider.requestPixmap(idOf(address(i)), nullptr, {});
    EXPECT_EQ(occurrences(logText(), "kind=original"), 9) << "one of the last eight was not kept";
    provider.requestPixmap(idOf(address(0)), nullptr, {});
    EXPECT_EQ(occurrences(logText(), "kind=original"), 10) << "the first stayed in memory";
}

TEST(CachedImageProvider, ASceneShowsADownloadAndAFreshProviderFindsItOnDisk)
{
    startLogging();
    LocalServer server;
    const QUrl url = hostPicture(server, "hall.jpg", encoded(twoTone({1920, 1080}), "jpeg"));
    QWidget context;
    QQmlEngine engine;
    // The engine takes ownership of the provider. The context widget is declared before the engine
    // and so outlives both.
    engine.addImageProvider("cached", new CachedImageProvider(&context));
    QQmlComponent component(&engine);
    // The address goes in with a single arg(); a second one would take the %3A and %2F of the
    // encoded id for place markers.
    component.setData(QString(R"(import QtQuick
        Image { asynchronous: true; sourceSize: Qt.size(640, 360); source: "image://cached/%1" })")
                          .arg(idOf(url.toString()))
                          .toUtf8(),
                      {});
    std::unique_ptr<QObject> image(component.create());
    ASSERT_TRUE(image) << component.errorString().toStdString();
    // Waits for Image to leave Loading, which is 2, so that an error ends the wait as well; 1 is
    // Ready.
    ASSERT_TRUE(waitUntil([&] { return image->property("status").toInt() != 2; }, 30s));
    EXPECT_EQ(image->property("status").toInt(), 1) << "the picture did not become ready";
    EXPECT_EQ(requestsFor(server, "hall.jpg"), 1);

    server.kill();
    // With the server gone and nothing in this provider's memory, the picture can come only from
    // disk. The scene asked for 640 × 360, yet the copy expected there is 1280 × 720.
    CachedImageProvider fresh(&context);
    const QPixmap fromDisk = requestAside(fresh, url.toString(), {1280, 720});
    EXPECT_EQ(fromDisk.size(), QSize(1280, 720));
    EXPECT_THAT(logText(), HasSubstr("kind=scaled size=1280x720"));
}

TEST(CachedImageProvider, AFailedFetchAnswersAtOnceAndALateOneIsDropped)
{
    startLogging();
    LocalServer server;
    QWidget context;
    // The short limit makes the wait for the stalled picture below end quickly.
    CachedImageProvider provider(&context, 300ms);
    EXPECT_TRUE(requestAside(provider, missingPicture(server, "gone.jpg").toString()).isNull());
    EXPECT_THAT(logText(), HasSubstr("CachedImageProvider fetch failed/timeout"));
    // Asked on the GUI thread itself, it waits in a loop of its own instead of blocking.
    EXPECT_TRUE(
        provider
            .requestPixmap(idOf(missingPicture(server, "also-gone.jpg").toString()), nullptr, {})
            .isNull());

    server.control("script_file",
                   {{"name", "slow.jpg"}, {"steps", QJsonArray{QJsonObject{{"stall_after", 10}}}}});
    const QUrl slow = hostPicture(server, "slow.jpg", encoded(twoTone({1280, 720}), "jpeg"));
    EXPECT_TRUE(requestAside(provider, slow.toString()).isNull()) << "the wait did not end";
    server.control("resume_file", {{"name", "slow.jpg"}});
    const QString scaled = LegacyImageDiskCache::scaledPath(slow.toString(), {1280, 720}, 1.0);
    // The file marks the end of the late download. Asking before it exists could run into the 300
    // ms limit again.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(scaled); }, 30s))
        << "the late download was not kept";
    // No size is requested, and the copy still comes back whole instead of being cut down to the
    // 320 × 192 bucket.
    EXPECT_EQ(requestAside(provider, slow.toString()).size(), QSize(1280, 720));

    // Without a context the request is answered with a null pixmap and leaves a line in the log.
    CachedImageProvider orphan(nullptr);
    EXPECT_TRUE(requestAside(orphan, "https://pictures.test/none.png").isNull());
    EXPECT_THAT(logText(), HasSubstr("CachedImageProvider skipped: null context"));
}
