#include "app/links/PetLink.h"

#include "core/log/Log.h"
#include "download/remote/ResourcePrefetcher.h"
#include "pet/bundle/Live2DCache.h"
#include "ui/video/BackgroundVideoController.h"

namespace lumiaro {

void startResourcePrefetch()
{
    PrefetchTargets targets;
    targets.live2dCacheDirForUrl = [](const QString& url) { return live2dCacheDirForUrl(url); };
    targets.videoCacheDir = [] { return BackgroundVideoController::cacheDir(); };
    // The prefetched models are installed when the pet first asks for them; until the renderer
    // prepares them ahead of time, their folders are only noted.
    targets.enqueueWarmUpDirs = [](const QStringList& dirs) {
        writeLog(LogInfo, "ResourcePrefetch", "live2d models prefetched: %d",
                 static_cast<int>(dirs.size()));
    };
    ResourcePrefetcher::start(std::move(targets));
}

}
