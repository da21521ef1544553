#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>

enum class VyrDownloadPriority {
    UserInteractive = 0, ///< The user is waiting for it.
    Normal = 1,
    Utility = 2, ///< Background work: throttled, and one at a time.
};

enum class VyrDownloadError {
    None = 0,
    InvalidArgument = 1,
    TargetPathConflict = 2, ///< The file belongs to another download or to foreign partial data.
    Network = 3,
    Http = 4,
    Protocol = 5,
    Disk = 6,
    ShuttingDown = 7,
    Canceled = 8,
};

const char* downloadPriorityName(VyrDownloadPriority priority);

/// Empty for `None`.
const char* downloadErrorName(VyrDownloadError error);

struct VyrDownloadProgress {
    int percent = 0; ///< 1 to 99 while running, 100 on success.
    qint64 bytesReceived = 0;
    qint64 bytesTotal = -1; ///< -1 while unknown.
};

struct VyrDownloadResult {
    QUrl url; ///< As submitted.
    QString path; ///< The finished file; after a failure at most the planned path.
    VyrDownloadError error = VyrDownloadError::None;
    int status = 0; ///< Of the last HTTP response, 0 when there was none.
    bool fromCache = false; ///< A file of that name was already there.
    qint64 bytes = -1; ///< The file's size, or what was kept of it; -1 for a rejected request.
    qint64 elapsedMs = 0;
    qint64 transferMs = 0;

    bool ok() const { return error == VyrDownloadError::None; }
};

struct VyrDownloadBatchResult {
    QList<VyrDownloadResult> results; ///< One for each address, in the order given.
    VyrDownloadError error = VyrDownloadError::None; ///< The first error in that order.

    bool ok() const { return error == VyrDownloadError::None; }
};

/// Names an accepted download or batch; empty for a rejected one. Dropping it stops nothing.
struct VyrDownloadTicket {
    /// Read once, when the request reaches the scheduler.
    using CancelFlag = std::shared_ptr<std::atomic<bool>>;

    quint64 subscriberId = 0;
    CancelFlag cancelFlag;
    QList<quint64> subscriberIds; ///< Only for a batch of two or more accepted downloads.
    QList<CancelFlag> cancelFlags;
};

using DownloadProgressCallback = std::function<void(const VyrDownloadProgress&)>;
using DownloadResultCallback = std::function<void(const VyrDownloadResult&)>;
using DownloadBatchCallback = std::function<void(const VyrDownloadBatchResult&)>;
