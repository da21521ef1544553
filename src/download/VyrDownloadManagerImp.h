#pragma once

#include "download/common/DownloadSettings.h"
#include "download/common/DownloadTypes.h"

#include <QPointer>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>

class QCoreApplication;
class VyrDownloadDiskWorker;
class VyrDownloadScheduler;

/// The working part of `VyrDownloadManager`: checks submissions and owns the scheduler, on the
/// application thread, and the disk worker, on a thread of its own.
class VyrDownloadManagerImp {
public:
    explicit VyrDownloadManagerImp(const DownloadSettings& settings = {});
    ~VyrDownloadManagerImp();

    VyrDownloadTicket submit(const QUrl& url, const QString& targetDir,
                             DownloadProgressCallback onProgress, DownloadResultCallback onResult,
                             VyrDownloadPriority priority);
    VyrDownloadTicket batchDownload(const QList<QUrl>& urls, const QString& targetDir,
                                    DownloadProgressCallback onProgress,
                                    DownloadBatchCallback onDone, VyrDownloadPriority priority);

    /// Answers every open download with `ShuttingDown` and keeps its data for the next run.
    /// Runs by itself when the application is about to quit.
    void shutdown();

private:
    bool onApplicationThread() const;
    void waitOnApplicationThread(const std::function<void()>& work);
    QPointer<VyrDownloadScheduler> scheduler();

    QPointer<QCoreApplication> m_application;
    QMetaObject::Connection m_quitConnection;
    QThread m_diskThread;
    std::unique_ptr<VyrDownloadDiskWorker> m_diskWorker;
    std::mutex m_schedulerMutex;
    std::unique_ptr<VyrDownloadScheduler> m_scheduler;
    std::atomic<bool> m_shuttingDown = false;
    std::atomic<quint64> m_nextSubscriberId = 1;
};
