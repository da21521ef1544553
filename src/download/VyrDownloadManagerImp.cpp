#include "download/VyrDownloadManagerImp.h"

#include "download/common/DownloadLog.h"
#include "download/common/DownloadNaming.h"
#include "download/schedule/BatchDownloadState.h"
#include "download/schedule/VyrDownloadScheduler.h"

#include <QCoreApplication>
#include <QDir>

using namespace Qt::StringLiterals;

namespace {

constexpr char kSchedulerUnavailable[] = "download scheduler is unavailable";

bool isWebUrl(const QUrl& url)
{
    return url.isValid() && (url.scheme() == "http"_L1 || url.scheme() == "https"_L1);
}

VyrDownloadTicket reject(const DownloadSubscriber& subscriber, VyrDownloadError error,
                         const char* message)
{
    writeLog(LogWarning, kDownloadTag, "request rejected: error=%d, message='%s', url='%s'",
             int(error), message, qUtf8Printable(loggableUrl(subscriber.url)));
    subscriber.reject(error);
    return {};
}

VyrDownloadTicket rejectEmptyBatch(DownloadBatchCallback onDone)
{
    constexpr auto error = VyrDownloadError::InvalidArgument;
    writeLog(LogWarning, kDownloadTag, "batch rejected: error=%d, message='%s'", int(error),
             "URL list is empty");
    DownloadSubscriber({}, {}, [onDone = std::move(onDone)](const VyrDownloadResult& result) {
        if (onDone)
            onDone({{}, result.error});
    }).reject(error);
    return {};
}

VyrDownloadTicket combinedTicket(const QList<VyrDownloadTicket>& accepted)
{
    VyrDownloadTicket combined = accepted.value(0);
    if (accepted.size() > 1) {
        for (const VyrDownloadTicket& ticket : accepted) {
            combined.subscriberIds.append(ticket.subscriberId);
            combined.cancelFlags.append(ticket.cancelFlag);
        }
    }
    return combined;
}

}

VyrDownloadManagerImp::VyrDownloadManagerImp(const DownloadSettings& settings)
    : m_application(QCoreApplication::instance())
{
    if (!m_application) {
        writeLog(LogError, kDownloadTag, "initialization failed: QCoreApplication does not exist");
        return;
    }

    m_diskWorker = std::make_unique<VyrDownloadDiskWorker>();
    m_diskWorker->moveToThread(&m_diskThread);
    m_diskThread.setObjectName("VyrDownloadDiskWorker");
    m_diskThread.start();

    waitOnApplicationThread(
        [&] { m_scheduler = std::make_unique<VyrDownloadScheduler>(*m_diskWorker, settings); });
    if (!m_scheduler) {
        writeLog(LogError, kDownloadTag, "initialization failed: scheduler could not be created");
    }

    m_quitConnection = QObject::connect(m_application, &QCoreApplication::aboutToQuit,
                                        m_application, [this] { shutdown(); });
    writeLog(LogInfo, kDownloadTag, "manager initialized: applicationThread='%s', diskThread='%s'",
             qUtf8Printable(m_application->thread()->objectName()),
             qUtf8Printable(m_diskThread.objectName()));
}

VyrDownloadManagerImp::~VyrDownloadManagerImp()
{
    QObject::disconnect(m_quitConnection);
    shutdown();
}

VyrDownloadTicket VyrDownloadManagerImp::submit(const QUrl& url, const QString& targetDir,
                                                DownloadProgressCallback onProgress,
                                                DownloadResultCallback onResult,
                                                VyrDownloadPriority priority)
{
    using enum VyrDownloadError;
    DownloadSubscriber subscriber(url, std::move(onProgress), std::move(onResult));
    if (!isWebUrl(url))
        return reject(subscriber, InvalidArgument, "URL must be a valid HTTP or HTTPS URL");
    if (targetDir.trimmed().isEmpty())
        return reject(subscriber, InvalidArgument, "target directory is required");
    if (m_shuttingDown)
        return reject(subscriber, ShuttingDown, "download manager is shutting down");

    VyrDownloadTicket ticket;
    ticket.subscriberId = subscriber.subscriberId = m_nextSubscriberId++;
    ticket.cancelFlag = subscriber.cancelFlag = std::make_shared<std::atomic<bool>>(false);

    const QPointer<VyrDownloadScheduler> target = scheduler();
    if (!target || !m_application)
        return reject(subscriber, ShuttingDown, kSchedulerUnavailable);

    DownloadRequest request{url,
                            normalizedUrlKey(url),
                            QDir(targetDir).absolutePath(),
                            url.fileName(QUrl::FullyDecoded),
                            priority,
                            std::move(subscriber)};
    writeLog(LogInfo, kDownloadTag,
             "submit: subscriber=%llu, priority=%d, dispatch=%s, url='%s', dir='%s'",
             ticket.subscriberId, int(priority), onApplicationThread() ? "direct" : "queued",
             qUtf8Printable(loggableUrl(url)), qUtf8Printable(request.targetDir));
    QMetaObject::invokeMethod(m_application, [target, request = std::move(request)]() mutable {
        if (target)
            target->enqueue(std::move(request));
        else
            reject(request.subscriber, ShuttingDown, kSchedulerUnavailable);
    });
    return ticket;
}

VyrDownloadTicket VyrDownloadManagerImp::batchDownload(const QList<QUrl>& urls,
                                                       const QString& targetDir,
                                                       DownloadProgressCallback onProgress,
                                                       DownloadBatchCallback onDone,
                                                       VyrDownloadPriority priority)
{
    if (urls.isEmpty())
        return rejectEmptyBatch(std::move(onDone));

    writeLog(LogInfo, kDownloadTag, "batch submit: count=%d, priority=%d, dir='%s'",
             int(urls.size()), int(priority), qUtf8Printable(targetDir));
    const auto batch =
        std::make_shared<BatchDownloadState>(urls.size(), std::move(onProgress), std::move(onDone));
    QList<VyrDownloadTicket> accepted;
    for (qsizetype index = 0; index < urls.size(); ++index) {
        const VyrDownloadTicket ticket =
            submit(urls[index], targetDir,
                   std::bind_front(&BatchDownloadState::updateProgress, batch, index),
                   std::bind_front(&BatchDownloadState::recordResult, batch, index), priority);
        if (ticket.subscriberId != 0)
            accepted.append(ticket);
    }
    return combinedTicket(accepted);
}

void VyrDownloadManagerImp::shutdown()
{
    if (m_shuttingDown.exchange(true))
        return;
    writeLog(LogInfo, kDownloadTag, "manager shutdown begin");

    std::unique_lock lock(m_schedulerMutex);
    auto stopping = std::move(m_scheduler);
    lock.unlock();
    waitOnApplicationThread([&] { stopping.reset(); });

    if (m_diskWorker) {
        // Queued behind the writes already posted, so that they reach the disk.
        QMetaObject::invokeMethod(m_diskWorker.get(), &VyrDownloadDiskWorker::shutdownWorker,
                                  Qt::BlockingQueuedConnection);
        m_diskThread.quit();
        m_diskThread.wait();
        m_diskWorker.reset();
    }
    writeLog(LogInfo, kDownloadTag, "manager shutdown complete");
}

bool VyrDownloadManagerImp::onApplicationThread() const
{
    return m_application->thread()->isCurrentThread();
}

void VyrDownloadManagerImp::waitOnApplicationThread(const std::function<void()>& work)
{
    if (!m_application || onApplicationThread())
        work();
    else
        QMetaObject::invokeMethod(m_application, work, Qt::BlockingQueuedConnection);
}

QPointer<VyrDownloadScheduler> VyrDownloadManagerImp::scheduler()
{
    const std::lock_guard lock(m_schedulerMutex);
    return m_scheduler.get();
}
