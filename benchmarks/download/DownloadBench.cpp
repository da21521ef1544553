// A large download from the local server, beside curl fetching the same file, beside Qt's own
// network stack fetching it and dropping it (which the downloader keeps for throttled downloads),
// and beside a bare GET over Qt's TLS socket with the file written on another thread (the floor
// under the downloader's own transport). They
// take turns, round after round, each in every place of the turn, so that a change in the machine's
// load falls on all of them alike; each is judged by its median, with its spread.

#include "download/VyrDownloadManager.h"
#include "support/server/LocalServer.h"
#include "support/server/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThread>

#include "BenchSupport.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr qint64 kMebibyte = 1 << 20;
constexpr qint64 kSmallMiB = 32;
constexpr qint64 kLargeMiB = 256;
constexpr char kName[] = "large.bin";
/// Three rounds with each contender in each place of the turn, after one round that is not
/// counted.
constexpr int kRounds = 12;
/// The downloader alone first, the small file then the large, for the peaks of memory.
constexpr int kMemoryRuns = 3;
/// The target: within a tenth of curl on the same file.
constexpr double kAllowedRatio = 1.1;
/// Memory is flat when the large file's peak stays this close to the small one's.
constexpr double kFlatMemoryMiB = 4;

/// A file of `mebibytes` hosted by the local server, and a folder to fetch it into.
struct HostedFile {
    HostedFile(test::LocalServer& server, qint64 mebibytes)
    {
        QFile source(path);
        if (source.open(QIODevice::WriteOnly))
            source.resize(mebibytes * kMebibyte);
        url = server.control("host_file", {{"name", kName}, {"source", path}})["url"].toString();
        source.remove();
    }

    QDir folder{test::scratchFolder()};
    QString path = folder.filePath(kName);
    QString url;
};

double mebibytesOf(const char* file, const char* label)
{
    return bench::procValue(file, label) / 1024;
}

/// Milliseconds that the calling thread has run on a processor.
double threadCpuMs()
{
    double nanoseconds = 0;
    std::ifstream("/proc/thread-self/schedstat") >> nanoseconds;
    return nanoseconds / 1e6;
}

/// Milliseconds that all threads of this process have run on a processor.
double processCpuMs()
{
    return double(std::clock()) * 1000 / CLOCKS_PER_SEC;
}

struct Figures {
    std::vector<double> ms;
    std::vector<double> cpuMs; ///< Of this process, which curl's transfers do not count in.
    std::vector<double> guiCpuMs;
    double guiWrittenBytes = 0;
    double guiStoredBytes = 0;
};

bool fetchWithDownloader(const HostedFile& file, Figures& figures)
{
    const double writtenBefore = bench::procValue("/proc/thread-self/io", "wchar:");
    const double storedBefore = bench::procValue("/proc/thread-self/io", "write_bytes:");
    QEventLoop loop;
    VyrDownloadManager::instance().submit(
        QUrl(file.url), file.folder.path(), {},
        [&](const VyrDownloadResult& result) { loop.exit(int(result.error)); },
        VyrDownloadPriority::UserInteractive);
    const bool ok = loop.exec() == 0;
    // Counts every write call, so also the eight bytes that wake another thread.
    figures.guiWrittenBytes += bench::procValue("/proc/thread-self/io", "wchar:") - writtenBefore;
    // What the thread sent towards the disk itself.
    figures.guiStoredBytes +=
        bench::procValue("/proc/thread-self/io", "write_bytes:") - storedBefore;
    return ok;
}

bool fetchWithQt(QNetworkAccessManager& network, const HostedFile& file, const QString& caFile)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromPath(caFile));
    QNetworkRequest request{QUrl(file.url)};
    request.setSslConfiguration(tls);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    QNetworkReply* reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply] { reply->readAll(); });
    QObject::connect(reply, &QNetworkReply::finished, &loop,
                     [&] { loop.exit(reply->error() == QNetworkReply::NoError ? 0 : 1); });
    const bool ok = loop.exec() == 0;
    reply->deleteLater();
    return ok;
}

/// One GET over Qt's TLS socket on this thread, its body written in chunks on a thread of its
/// own: the floor under a transport of our own over that socket, without Qt's HTTP layer and its
/// hops between threads. Nothing bounds what waits for the disk here.
bool fetchWithTlsSocket(const HostedFile& file, const QString& caFile)
{
    const QUrl url(file.url);
    QFile copy(file.path);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    QThread diskThread;
    QObject disk;
    disk.moveToThread(&diskThread);
    diskThread.start();

    QEventLoop loop;
    qint64 bodyLeft = -1;
    int writing = 0;
    bool failed = false;
    const auto finishIfDone = [&] {
        if (failed || (bodyLeft == 0 && writing == 0))
            loop.exit(failed ? 1 : 0);
    };
    const auto write = [&](const QByteArray& chunk) {
        ++writing;
        QMetaObject::invokeMethod(&disk, [&, chunk] {
            const bool ok = copy.write(chunk) == chunk.size();
            QMetaObject::invokeMethod(&loop, [&, ok] {
                --writing;
                failed = failed || !ok;
                finishIfDone();
            });
        });
    };

    QSslSocket socket;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromPath(caFile));
    socket.setSslConfiguration(tls);
    QByteArray head;
    QByteArray chunk;
    QObject::connect(&socket, &QSslSocket::encrypted, &loop, [&] {
        socket.write("GET " + url.path(QUrl::FullyEncoded).toLatin1() + " HTTP/1.1\r\nHost: "
                     + url.authority().toLatin1() + "\r\nConnection: close\r\n\r\n");
    });
    QObject::connect(&socket, &QSslSocket::readyRead, &loop, [&] {
        QByteArray arrived = socket.readAll();
        if (bodyLeft < 0) {
            head += arrived;
            const qsizetype end = head.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const qsizetype length = head.toLower().indexOf("content-length:");
            bodyLeft = head.mid(length + 15, head.indexOf('\r', length) - length - 15)
                           .trimmed()
                           .toLongLong();
            arrived = head.mid(end + 4);
        }
        bodyLeft -= arrived.size();
        chunk += arrived;
        if (chunk.size() >= kMebibyte || bodyLeft == 0)
            write(std::exchange(chunk, {}));
    });
    QObject::connect(&socket, &QSslSocket::disconnected, &loop, [&] {
        failed = failed || bodyLeft != 0;
        finishIfDone();
    });
    socket.connectToHostEncrypted(url.host(), quint16(url.port()));
    const bool ok = loop.exec() == 0;
    socket.abort();
    diskThread.quit();
    diskThread.wait();
    return ok;
}

bool fetchWithCurl(const HostedFile& file, const QString& caFile)
{
    return QProcess::execute(
               "curl", {"--silent", "--fail", "--cacert", caFile, "--output", file.path, file.url})
           == 0;
}

struct Contender {
    const char* name;
    std::function<bool()> fetch;
    Figures figures;
};

/// Times one fetch; the copy it left goes outside the timing.
bool timeFetch(Contender& contender, const HostedFile& file, bool counted)
{
    const double cpuBefore = processCpuMs();
    const double guiCpuBefore = threadCpuMs();
    QElapsedTimer clock;
    clock.start();
    const bool ok = contender.fetch();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    Figures& figures = contender.figures;
    if (!ok) {
        std::printf("%s: the transfer failed\n", contender.name);
    } else if (counted) {
        figures.ms.push_back(ms);
        figures.cpuMs.push_back(processCpuMs() - cpuBefore);
        figures.guiCpuMs.push_back(threadCpuMs() - guiCpuBefore);
    }
    QFile::remove(file.path);
    return ok;
}

double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const double at = q * double(values.size() - 1);
    const auto below = size_t(at);
    const size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (at - double(below));
}

void printSpread(const char* name, const std::vector<double>& values, const char* unit)
{
    std::printf("  %-22s median %8.3f%s   quartiles %8.3f – %-8.3f  range %8.3f – %.3f\n", name,
                quantile(values, 0.5), unit, quantile(values, 0.25), quantile(values, 0.75),
                quantile(values, 0), quantile(values, 1));
}

/// Each round's time of `measured` over `peer`'s in the same round.
std::vector<double> pairedRatios(const Figures& measured, const Figures& peer)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < std::min(measured.ms.size(), peer.ms.size()); ++i)
        ratios.push_back(measured.ms[i] / peer.ms[i]);
    return ratios;
}

bool onlyWanted(int argc, char** argv, const char* name)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--only=", 7) == 0)
            return std::strcmp(argv[i] + 7, name) == 0;
    }
    return true;
}

}

int main(int argc, char** argv)
{
    bench::usePrivateFolders();
    QCoreApplication application(argc, argv);
    test::LocalServer server;
    const QString caFile = server.caFile();

    // The downloader alone, the small file then the large, before anything else has run: whether
    // the peak grows with the size.
    double peakMiB[2] = {};
    for (const qint64 mebibytes : {kSmallMiB, kLargeMiB}) {
        const HostedFile file(server, mebibytes);
        Contender downloader{"downloader", {}, {}};
        downloader.fetch = [&] { return fetchWithDownloader(file, downloader.figures); };
        for (int run = 0; run < kMemoryRuns; ++run)
            timeFetch(downloader, file, false);
        peakMiB[mebibytes == kLargeMiB] = mebibytesOf("/proc/self/status", "VmHWM:");
    }

    const HostedFile file(server, kLargeMiB);
    QNetworkAccessManager network;
    std::array<Contender, 4> contenders{{
        {"downloader", {}, {}},
        {"curl", [&] { return fetchWithCurl(file, caFile); }, {}},
        {"qtNetwork", [&] { return fetchWithQt(network, file, caFile); }, {}},
        {"qtTlsSocket", [&] { return fetchWithTlsSocket(file, caFile); }, {}},
    }};
    contenders[0].fetch = [&] { return fetchWithDownloader(file, contenders[0].figures); };
    std::array<int, 4> order{0, 1, 2, 3};
    for (int round = 0; round <= kRounds; ++round) {
        for (const int index : order) {
            if (onlyWanted(argc, argv, contenders[index].name))
                timeFetch(contenders[index], file, round > 0);
        }
        // Each contender in each place equally often: a place in the turn that helps or hinders
        // falls on all of them alike.
        if (round > 0)
            std::rotate(order.begin(), order.begin() + 1, order.end());
    }

    const Figures& ours = contenders[0].figures;
    const Figures& curl = contenders[1].figures;
    const Figures& qt = contenders[2].figures;
    std::printf("\n%lld MiB over loopback, %zu counted rounds, milliseconds:\n", kLargeMiB,
                curl.ms.size());
    for (const Contender& contender : contenders)
        printSpread(contender.name, contender.figures.ms, " ms");
    std::printf("each round's time over curl's in the same round:\n");
    const std::vector<double> oursOverCurl = pairedRatios(ours, curl);
    printSpread("downloader / curl", oursOverCurl, "   ");
    printSpread("qtNetwork / curl", pairedRatios(qt, curl), "   ");
    printSpread("downloader / qtNetwork", pairedRatios(ours, qt), "   ");
    printSpread("qtTlsSocket / curl", pairedRatios(contenders[3].figures, curl), "   ");
    std::printf("processor time of this process for one transfer, milliseconds:\n");
    printSpread("downloader", ours.cpuMs, " ms");
    printSpread("  its GUI thread", ours.guiCpuMs, " ms");
    printSpread("qtNetwork", qt.cpuMs, " ms");
    printSpread("  its GUI thread", qt.guiCpuMs, " ms");

    const double peakGrowth = peakMiB[1] - peakMiB[0];
    const auto runs = double(std::max<size_t>(ours.ms.size(), 1));
    std::printf(
        "peak memory of the process: %.1f MiB after %lld MiB files, %.1f MiB after %lld MiB "
        "files (at most %.0f MiB more): %s\n",
        peakMiB[0], kSmallMiB, peakMiB[1], kLargeMiB, kFlatMemoryMiB,
        peakGrowth <= kFlatMemoryMiB ? "flat" : "GROWS");
    std::printf("GUI thread per download: %.0f bytes written, %.0f bytes stored\n",
                ours.guiWrittenBytes / runs, ours.guiStoredBytes / runs);
    if (!oursOverCurl.empty()) {
        const double ratio = quantile(oursOverCurl, 0.5);
        std::printf("downloader / curl, median = %.2f (at most %.2f): %s\n", ratio, kAllowedRatio,
                    ratio <= kAllowedRatio ? "ok" : "TOO SLOW");
    }
    return 0;
}
