#pragma once

#include "download/common/DownloadTypes.h"

#include <QObject>
#include <QPointer>

/// One caller's interest in a download. Its callbacks run on the thread that made it.
struct DownloadSubscriber {
    DownloadSubscriber(QUrl url, DownloadProgressCallback onProgress,
                       DownloadResultCallback onResult);

    void deliverProgress(const VyrDownloadProgress& progress) const;
    /// Ends the subscription. The result gets this subscriber's own form of the address.
    void deliverResult(VyrDownloadResult result) const;
    /// Ends a subscription that no task took on.
    void reject(VyrDownloadError error) const;

    quint64 subscriberId = 0;
    VyrDownloadTicket::CancelFlag cancelFlag;
    QUrl url;
    QPointer<QObject> dispatcher;
    DownloadProgressCallback onProgress;
    DownloadResultCallback onResult;
};

/// A submission that passed the manager's checks.
struct DownloadRequest {
    QUrl url;
    QString urlKey;
    QString targetDir; ///< Absolute.
    QString fileName; ///< From the address, not yet sanitised; may be empty.
    VyrDownloadPriority priority;
    DownloadSubscriber subscriber;
};
