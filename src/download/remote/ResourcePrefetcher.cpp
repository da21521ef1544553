/*
 * Turns one remote configuration entry into background downloads. The first start asks
 * TidewireConfig to refresh the entry; its answer arrives in onConfigFetched, which reads the
 * model and video lists and submits each address to VyrDownloadManager at Utility priority. Both
 * lists count their answers down in a small state object that the result callbacks share, so it
 * lives until the last of them is gone. Models end in a warm-up call with the folders that
 * arrived, videos only in log lines.
 */
#include "download/remote/ResourcePrefetcher.h"

#include "download/VyrDownloadManager.h"
#include "download/common/DownloadLog.h"
#include "download/remote/TidewireConfig.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr char kTag[] = "ResourcePrefetch";
constexpr char kConfigKey[] = "prefetch-app-resources";

/// The prefetch runs once a process.
std::atomic_flag prefetchStarted;

/// Gathers the answers for the models of one list.
struct ComputeWarmUpState {
    // Starts at the full list size, before the first submission, so an early answer cannot
    // complete the list too soon.
    qsizetype pending;
    std::function<void(const QStringList&)> enqueueWarmUpDirs;
    // In the order of the answers, not of the list.
    QStringList readyDirs = {};

    void modelAnswered(const QString& dir, bool success)
    {
        if (success)
            readyDirs.append(dir);
        if (--pending == 0)
            enqueueWarmUpDirs(readyDirs);
    }
};

/// Works on the text, so that an address too broken to parse loses its query as well.
QByteArray withoutQuery(const QString& url)
{
    // The cut falls at whichever mark comes first: "a?b#c" and "a#b?c" both become "a", and a text
    // with neither mark is kept whole.
    static const QRegularExpression queryOrFragment(u"[?#]"_s);
    return url.section(queryOrFragment, 0, 0).toUtf8();
}

qint64 bytesPerSecond(const VyrDownloadResult& result)
{
    // Cached results and those without a measured transfer have no meaningful rate; this also
    // keeps the division below from dividing by zero.
    if (result.fromCache || result.transferMs <= 0 || result.bytes <= 0)
        return 0;
    // Whole and remaining parts are scaled separately, which keeps the fraction without
    // multiplying the full byte count by 1000. 2500 bytes in 2000 ms give 1 * 1000 + 500 * 1000 /
    // 2000 = 1250.
    return result.bytes / result.transferMs * 1000
           + result.bytes % result.transferMs * 1000 / result.transferMs;
}

void logResult(const char* kind, const VyrDownloadResult& result)
{
    const QByteArray url = loggableUrl(result.url).toUtf8();
    if (result.ok()) {
        writeLog(LogInfo, kTag,
                 "%s prefetch done url=%s path=%s fromCache=%d bytes=%lld elapsedMs=%lld "
                 "transferMs=%lld bytesPerSec=%lld",
                 kind, url.data(), qUtf8Printable(result.path), result.fromCache, result.bytes,
                 result.elapsedMs, result.transferMs, bytesPerSecond(result));
    } else {
        writeLog(LogWarning, kTag,
                 "%s prefetch failed url=%s error=%d status=%d bytes=%lld elapsedMs=%lld "
                 "transferMs=%lld bytesPerSec=%lld",
                 kind, url.data(), int(result.error), result.status, result.bytes, result.elapsedMs,
                 result.transferMs, bytesPerSecond(result));
    }
}

void prefetchLive2d(const QStringList& urls, const PrefetchTargets& targets)
{
    const auto state = std::make_shared<ComputeWarmUpState>(urls.size(), targets.enqueueWarmUpDirs);
    for (const QString& url : urls) {
        const QString dir = targets.live2dCacheDirForUrl(url);
        if (dir.isEmpty()) {
            writeLog(LogWarning, kTag, "live2d cache dir unavailable url=%s",
                     withoutQuery(url).data());
            // A model without a folder still counts as answered; otherwise pending would never
            // reach zero and the other models would not be warmed up.
            state->modelAnswered(dir, false);
            continue;
        }
        writeLog(LogInfo, kTag, "live2d prefetch begin url=%s dir=%s", withoutQuery(url).data(),
                 qUtf8Printable(dir));
        // The callback owns a share of the state and its own copy of the folder, since both are
        // needed after this function has returned.
        const auto onResult = [state, dir](const VyrDownloadResult& result) {
            state->modelAnswered(dir, result.ok());
            logResult("live2d", result);
        };
        VyrDownloadManager::instance().submit(QUrl(url), dir, {}, onResult,
                                              VyrDownloadPriority::Utility);
    }
}

/// Gathers the answers for the videos of one list, which are logged in list order once the last
/// has come, whichever ends first.
struct VideoResultsState {
    std::vector<std::optional<VyrDownloadResult>> results;
    // Reads the size of results, so it must stay declared after it: members are initialised in the
    // order of declaration.
    qsizetype pending = qsizetype(results.size());

    void answered(qsizetype index, const VyrDownloadResult& result)
    {
        results[index] = result;
        if (--pending > 0)
            return;
        // With one answer for each index, every slot is filled by the time pending reaches zero,
        // so each may be dereferenced.
        for (const std::optional<VyrDownloadResult>& each : results)
            logResult("video", *each);
    }
};

void prefetchVideos(const QStringList& urls, const PrefetchTargets& targets)
{
    // Each video has its own folder, so they cannot share one batch.
    QStringList dirs;
    for (const QString& url : urls) {
        const QString dir = targets.videoCacheDirForUrl(url);
        // All folders are looked up before anything is submitted, so one video without a folder
        // drops the whole list; a model without one is merely skipped.
        if (dir.isEmpty()) {
            writeLog(LogWarning, kTag, "video cache dir unavailable");
            return;
        }
        dirs.append(dir);
    }
    for (qsizetype index = 0; index < urls.size(); ++index)
        writeLog(LogInfo, kTag, "video prefetch begin url=%s dir=%s",
                 withoutQuery(urls[index]).data(), qUtf8Printable(dirs[index]));
    const auto state = std::make_shared<VideoResultsState>(
        std::vector<std::optional<VyrDownloadResult>>(urls.size()));
    for (qsizetype index = 0; index < urls.size(); ++index)
        VyrDownloadManager::instance().submit(
            QUrl(urls[index], QUrl::TolerantMode), dirs[index], {},
            [state, index](const VyrDownloadResult& result) { state->answered(index, result); },
            VyrDownloadPriority::Utility);
}

void onConfigFetched(const PrefetchTargets& targets, int error)
{
    if (error != 0) {
        writeLog(LogWarning, kTag, "remote config fetch failed error=%d", error);
        return;
    }
    // An entry that is absent is treated like one that is switched off.
    if (const auto item = TidewireConfig::instance().find(kConfigKey); !item || !item->isOn()) {
        writeLog(LogInfo, kTag, "skip: switch %s is off", kConfigKey);
        return;
    }
    // Looks the entry up a second time. Should it have been removed or switched off since the
    // check above, the object is empty and so are both lists.
    const QJsonObject json = remoteConfigJson(kConfigKey);
    const QStringList models = collectPrefetchUrls(json, u"float_live2d"_s);
    const QStringList videos = collectPrefetchUrls(json, u"home_page_video"_s);
    writeLog(LogInfo, kTag, "prefetch start live2d=%d video=%d", int(models.size()),
             int(videos.size()));
    prefetchLive2d(models, targets);
    prefetchVideos(videos, targets);
}

}

void ResourcePrefetcher::start(PrefetchTargets targets)
{
    // The flag is taken atomically, so of several callers one proceeds. It stays set when the
    // fetch fails, so there is no second attempt in this process.
    if (prefetchStarted.test_and_set())
        return;
    writeLog(LogInfo, kTag, "fetch remote config key=%s", kConfigKey);
    // The targets move into the callback, which keeps them alive until the configuration has
    // answered.
    TidewireConfig::instance().requestRemoteDataByKeys(
        {kConfigKey}, {}, std::bind_front(onConfigFetched, std::move(targets)));
}

void ResourcePrefetcher::resetForTests()
{
    prefetchStarted.clear();
}

QStringList collectPrefetchUrls(const QJsonObject& json, const QString& key)
{
    QStringList urls;
    // A missing key or a value that is not an array yields no elements, and an element that is not
    // a string becomes empty text and is skipped. [" a ", "a", 7] gives just "a", because
    // duplicates are compared after trimming.
    for (const QJsonValue& element : json[key].toArray()) {
        const QString text = element.toString().trimmed();
        if (text.isEmpty() || urls.contains(text))
            continue;
        if (QUrl(text).isValid()) {
            urls.append(text);
        } else {
            writeLog(LogWarning, kTag, "skip invalid url key=%s url=%s", qUtf8Printable(key),
                     withoutQuery(text).data());
        }
    }
    return urls;
}
