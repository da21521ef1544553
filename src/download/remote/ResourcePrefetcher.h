#pragma once

#include <QJsonObject>
#include <QStringList>

#include <functional>

/// The caches that are filled ahead of time. They belong to the pet and to the video background.
struct PrefetchTargets {
    std::function<QString(const QString& url)> live2dCacheDirForUrl;
    /// Each video has a folder of its own, where the video background looks for it.
    std::function<QString(const QString& url)> videoCacheDirForUrl;
    /// Called once, after the last model has been answered, with the folders of those that arrived.
    std::function<void(const QStringList& dirs)> enqueueWarmUpDirs;
};

/// Downloads, in the background, the media that the remote configuration lists.
class ResourcePrefetcher {
public:
    /// Only the first call has an effect. `targets` are called on the application thread.
    static void start(PrefetchTargets targets);
    /// As in a new process: the next `start` has an effect again. For tests that run several cases
    /// in one process.
    static void resetForTests();
};

/// The distinct valid addresses in the array `key` of `json`, in their order.
QStringList collectPrefetchUrls(const QJsonObject& json, const QString& key);
