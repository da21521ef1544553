#include "app/links/PetLink.h"

#include "download/remote/ResourcePrefetcher.h"
#include "pet/bundle/Live2DCache.h"
#include "pet/bundle/ZipExtractor.h"
#include "pet/model/ModelWarmUp.h"
#include "ui/video/BackgroundVideoController.h"

namespace lumiaro {
namespace {

// The same limits the pet applies to a model zip it downloads itself.
constexpr int kMaxEntries = 4096;
constexpr qint64 kMaxTotalBytes = 536870912;
constexpr qint64 kMaxEntryBytes = 268435456;

/// The warm-up installs prefetched models with the bundle's own marker read, verified
/// extraction and repair of caches that older versions left without a marker.
void installWarmUpSteps()
{
    live2d::WarmUpInstall steps;
    steps.markerModelPath = [](const QString& dir) { return readReadyMarker(dir); };
    steps.extract = [](const QString& zip, const QString& dir, const QString& staging,
                       const std::atomic<bool>& cancel) {
        ExtractOptions options;
        options.stagingDir = staging;
        options.limits = {kMaxEntries, kMaxTotalBytes, kMaxEntryBytes};
        options.cancel = &cancel;
        const ExtractResult result = ZipExtractor::extractVerified(zip, dir, options);
        live2d::WarmUpInstall::Extracted extracted;
        extracted.error = result.error;
        extracted.committed = result.committed;
        extracted.entries = result.entries;
        extracted.modelPath = result.modelPath;
        return extracted;
    };
    steps.healLegacy = [](const QString& dir) { return HealLegacy(dir); };
    live2d::setWarmUpInstall(std::move(steps));
}

}

void startResourcePrefetch()
{
    installWarmUpSteps();
    PrefetchTargets targets;
    targets.live2dCacheDirForUrl = [](const QString& url) { return live2dCacheDirForUrl(url); };
    targets.videoCacheDirForUrl = [](const QString& url) {
        return BackgroundVideoController::cacheDirFor(QUrl(url, QUrl::TolerantMode));
    };
    targets.enqueueWarmUpDirs = [](const QStringList& dirs) { live2d::EnqueueWarmUpDirs(dirs); };
    ResourcePrefetcher::start(std::move(targets));
}

}
