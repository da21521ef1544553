#pragma once

#include "download/common/DownloadTypes.h"

#include <memory>

class VyrDownloadManagerImp;

/// Downloads files over HTTP(S) in the background, by priority, with resume and retries.
///
/// Every callback runs later, on the calling thread, which must have an event loop. The result
/// callback runs exactly once, also for a rejected request. Any callback may be empty.
class VyrDownloadManager {
public:
    static VyrDownloadManager& instance();

    /// Fetches `url` into `targetDir`, which is created when missing. The file is named after the
    /// address's last segment, else by the response; an existing file of that name is a cache hit.
    /// Submissions of one address share one transfer.
    VyrDownloadTicket submit(const QUrl& url, const QString& targetDir,
                             DownloadProgressCallback onProgress, DownloadResultCallback onResult,
                             VyrDownloadPriority priority = VyrDownloadPriority::Normal);

    /// Submits each of `urls`, with one progress stream and one completion for them all.
    VyrDownloadTicket batchDownload(const QList<QUrl>& urls, const QString& targetDir,
                                    DownloadProgressCallback onProgress,
                                    DownloadBatchCallback onDone,
                                    VyrDownloadPriority priority = VyrDownloadPriority::Normal);

private:
    VyrDownloadManager();
    ~VyrDownloadManager();

    static void shutDownWithApplication();

    std::unique_ptr<VyrDownloadManagerImp> m_imp;
};
