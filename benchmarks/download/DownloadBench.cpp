// A large download from the local server, beside curl fetching the same file.

#include "download/VyrDownloadManager.h"
#include "support/server/LocalServer.h"
#include "support/server/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslConfiguration>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace {

constexpr qint64 kMebibyte = 1 << 20;
constexpr char kName[] = "large.bin";

/// A file of as many mebibytes as the benchmark's argument, and a folder to fetch it into.
struct HostedFile {
    explicit HostedFile(const benchmark::State& state)
    {
        QFile source(path);
        if (source.open(QIODevice::WriteOnly))
            source.resize(state.range(0) * kMebibyte);
        url = server.control("host_file", {{"name", kName}, {"source", path}})["url"].toString();
        source.remove();
    }

    void removeCopy(benchmark::State& state) const
    {
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
    }

    test::LocalServer server;
    QDir folder{test::scratchFolder()};
    QString path = folder.filePath(kName);
    QString url;
};

void downloader(benchmark::State& state)
{
    const HostedFile file(state);
    const double writtenBefore = bench::procValue("/proc/thread-self/io", "wchar:");
    const double storedBefore = bench::procValue("/proc/thread-self/io", "write_bytes:");
    for (auto _ : state) {
        QEventLoop loop;
        VyrDownloadManager::instance().submit(
            QUrl(file.url), file.folder.path(), {},
            [&](const VyrDownloadResult& result) { loop.exit(int(result.error)); },
            VyrDownloadPriority::UserInteractive);
        if (loop.exec() != 0)
            state.SkipWithError("the download failed");
        file.removeCopy(state);
    }
    state.counters["peak_MiB"] = bench::procValue("/proc/self/status", "VmHWM:") / 1024;
    // Counts every write call, so also the eight bytes that wake another thread.
    state.counters["gui_thread_written_bytes"] =
        bench::procValue("/proc/thread-self/io", "wchar:") - writtenBefore;
    // What the thread sent towards the disk itself.
    state.counters["gui_thread_stored_bytes"] =
        bench::procValue("/proc/thread-self/io", "write_bytes:") - storedBefore;
}

/// Qt's own network stack fetching the same file and dropping it: the floor under the downloader,
/// which uses that stack.
void qtNetwork(benchmark::State& state)
{
    const HostedFile file(state);
    QNetworkAccessManager network;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromPath(file.server.caFile()));
    for (auto _ : state) {
        QNetworkRequest request{QUrl(file.url)};
        request.setSslConfiguration(tls);
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        QNetworkReply* reply = network.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply] { reply->readAll(); });
        QObject::connect(reply, &QNetworkReply::finished, &loop,
                         [&] { loop.exit(reply->error() == QNetworkReply::NoError ? 0 : 1); });
        if (loop.exec() != 0)
            state.SkipWithError("the transfer failed");
        reply->deleteLater();
    }
}

void curl(benchmark::State& state)
{
    const HostedFile file(state);
    for (auto _ : state) {
        if (QProcess::execute("curl", {"--silent", "--fail", "--cacert", file.server.caFile(),
                                       "--output", file.path, file.url})
            != 0)
            state.SkipWithError("curl failed");
        file.removeCopy(state);
    }
}

// The smaller file comes first, so that the two peaks show whether memory grows with the size.
BENCHMARK(downloader)->Arg(32)->Arg(256)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(qtNetwork)->Arg(256)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(curl)->Arg(256)->Iterations(5)->Unit(benchmark::kMillisecond);

// The target: within a tenth of curl on the same file.
constexpr double kAllowedRatio = 1.1;

}

int main(int argc, char** argv)
{
    bench::usePrivateFolders();
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("downloader/256/iterations:5", "curl/256/iterations:5", kAllowedRatio);
    // What of that is Qt's network stack's own, with nothing written anywhere.
    reporter.printComparison("qtNetwork/256/iterations:5", "curl/256/iterations:5");
    benchmark::Shutdown();
    return 0;
}
