// Many remote full-HD pictures through the image kit, while the GUI thread's longest stall and the
// memory they take are watched.

#include "support/server/LocalServer.h"
#include "support/server/Paths.h"
#include "ui/imagekit/ImageManager.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

constexpr int kPictures = 200;
constexpr QSize kFullHd{1920, 1080};
constexpr qint64 kMebibyte = 1 << 20;
// At four bytes a pixel a full-HD picture takes about 7.9 MiB, so some 32 fit and all 200 would
// need about 1,580 MiB. The run therefore puts the limit under real pressure.
constexpr qint64 kMemoryLimit = 256 * kMebibyte;
constexpr int kTickMs = 2;

/// A photograph-like picture: gradients, so that it does not compress to nothing.
QByteArray photograph(int seed)
{
    QImage image(kFullHd, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, kFullHd.width(), kFullHd.height());
    // 37 and 53 share no factor with 360, so the hues do not repeat within 200 seeds. Seed 10
    // gives 370 % 360 = 10 here and 530 % 360 = 170 below.
    gradient.setColorAt(0, QColor::fromHsv(seed * 37 % 360, 200, 230));
    gradient.setColorAt(1, QColor::fromHsv(seed * 53 % 360, 160, 90));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "jpeg", 90);
    return bytes;
}

/// The longest time between two ticks of a fast timer beyond its interval.
class StallWatch {
public:
    StallWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        // restart() returns the time since the previous tick and begins the next gap in one call.
        // A gap of 19 ms counts as 17; one shorter than the interval goes negative and leaves the
        // maximum alone.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer,
                         [this] { m_longest = std::max(m_longest, m_clock.restart() - kTickMs); });
        m_clock.start();
        m_timer.start(kTickMs);
    }
    qint64 longestMs() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

void remotePictures(benchmark::State& state)
{
    test::LocalServer server;
    const QDir sources(test::scratchFolder());
    QList<QUrl> urls;
    for (int i = 0; i < kPictures; ++i) {
        const QString name = QString("photo%1.jpg").arg(i);
        const QString path = sources.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(photograph(i));
        // Closed before the server is told of the path, so that no bytes are still waiting in
        // QFile's buffer.
        file.close();
        urls.append(QUrl(
            server.control("host_file", {{"name", name}, {"source", path}})["url"].toString()));
    }
    ImageManager::instance().configure(
        {.memoryLimitBytes = kMemoryLimit, .cacheRoot = test::scratchFolder().c_str()});
    // Read once the sources are made and hosted, so the growth below is measured from just before
    // the first load.
    const double baselineKiB = bench::procValue("/proc/self/status", "VmRSS:");

    int failures = 0;
    qint64 longestStall = 0;
    qint64 cacheBytes = 0;
    for (auto _ : state) {
        QEventLoop loop;
        int remaining = kPictures;
        // Started before the requests go out: the time spent issuing all 200 shows up as a gap at
        // the first tick.
        const StallWatch watch;
        for (const QUrl& url : urls) {
            ImageManager::load(ImageRequest::fromUrl(url), nullptr, [&](const ImageResult& result) {
                failures += result.succeeded() ? 0 : 1;
                cacheBytes = std::max(cacheBytes, ImageManager::instance().memoryCacheBytes());
                // Failures count down too, so one bad picture cannot keep the loop waiting. The
                // callbacks hold references to these locals, so the loop must run until the last
                // has reported.
                if (--remaining == 0)
                    loop.quit();
            });
        }
        loop.exec();
        longestStall = watch.longestMs();
    }
    if (failures > 0)
        state.SkipWithError("some pictures failed");
    state.counters["pictures"] = kPictures;
    state.counters["longest_gui_stall_ms"] = double(longestStall);
    state.counters["cache_peak_MiB"] = double(cacheBytes) / kMebibyte;
    state.counters["cache_limit_MiB"] = double(kMemoryLimit) / kMebibyte;
    // VmHWM is the highest resident size since the process began, not the present one; both
    // figures are in KiB, hence the division by 1024.
    state.counters["rss_growth_peak_MiB"] =
        (bench::procValue("/proc/self/status", "VmHWM:") - baselineKiB) / 1024;
    std::printf("longest GUI stall %lld ms (at most 16): %s; memory cache %.0f MiB of %lld: %s\n",
                static_cast<long long>(longestStall), longestStall <= 16 ? "ok" : "TOO LONG",
                double(cacheBytes) / kMebibyte, static_cast<long long>(kMemoryLimit / kMebibyte),
                cacheBytes <= kMemoryLimit ? "ok" : "OVER");
}

// One iteration, because the image manager outlives it and a second would start with whatever the
// first left cached.
BENCHMARK(remotePictures)->Iterations(1)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    bench::usePrivateFolders();
    if (!std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
