/*
 * Keeps one task for each address key and decides which tasks hold the limited slots. A submission
 * is rejected, joined to the running task for its address, or made into a new task. schedule()
 * runs after each join and whenever a task signals a change or its end; it fills free slots by
 * priority and otherwise preempts a lower-ranked task. The slot count lives in m_context, which
 * the tasks themselves update.
 */
#include "download/schedule/VyrDownloadScheduler.h"

#include "download/common/DownloadLog.h"
#include "download/common/DownloadNaming.h"
#include "net/Http2Nam.h"

#include <algorithm>

namespace {

void logSettings(const DownloadSettings& settings)
{
    writeLog(LogInfo, kDownloadTag,
             "scheduler created: maxConcurrent=%d, maxUtilityConcurrent=%d, chunkBytes=%lld, "
             "replyBufferBytes=%lld, transferIdleTimeoutMs=%d, maxRetries=%d, retryBaseDelayMs=%d",
             settings.maxConcurrent, settings.maxUtilityConcurrent, settings.chunkBytes,
             settings.replyBufferBytes, int(settings.transferIdleTimeout.count()),
             settings.maxRetries, int(settings.retryBaseDelay.count()));
    const DownloadSettings::Throttle& throttle = settings.utility;
    writeLog(LogInfo, kDownloadTag,
             "utility throttle: rateBytesPerSecond=%lld, burstBytes=%lld, minReadBytes=%lld, "
             "tickMs=%d, replyBufferBytes=%lld, protocol=HTTP/1.1",
             throttle.rateBytesPerSecond, throttle.burstBytes, throttle.minReadBytes,
             int(throttle.tick.count()), throttle.replyBufferBytes);
}

bool isUtility(const DownloadTask& task)
{
    return task.priority() == VyrDownloadPriority::Utility;
}

/// Task ids count arrivals.
bool runsBefore(const DownloadTask& a, const DownloadTask& b)
{
    // Ranks are negated so that the higher one sorts first, with the older id breaking ties: an
    // interactive task 9 gives (-2, 9) and runs before a normal task 3 with (-1, 3).
    return std::pair(-priorityRank(a.priority()), a.id())
           < std::pair(-priorityRank(b.priority()), b.id());
}

bool yieldsBefore(const DownloadTask& a, const DownloadTask& b)
{
    // The lowest rank yields first. The sequences are swapped on purpose, so within a rank the
    // latest request yields: with a at 8 and b at 5, (r, 5) is less than (r, 8) and a goes.
    return std::pair(priorityRank(a.priority()), b.startSequence())
           < std::pair(priorityRank(b.priority()), a.startSequence());
}

}

VyrDownloadScheduler::VyrDownloadScheduler(VyrDownloadDiskWorker& diskWorker,
                                           const DownloadSettings& settings)
    : m_context{{settings, diskWorker}}
{
    logSettings(settings);
}

VyrDownloadScheduler::~VyrDownloadScheduler()
{
    // Must happen here, while m_context is alive: the tasks refer to it, and as child objects they
    // are deleted only after the members are gone.
    shutdown();
}

void VyrDownloadScheduler::enqueue(DownloadRequest request)
{
    const DownloadSubscriber& subscriber = request.subscriber;
    // Tested first, so a canceled submission hears Canceled even during shutdown.
    if (*subscriber.cancelFlag) {
        writeLog(LogInfo, kDownloadTag, "enqueue skipped: canceled, subscriber=%llu, url='%s'",
                 subscriber.subscriberId, qUtf8Printable(loggableUrl(request.url)));
        subscriber.reject(VyrDownloadError::Canceled);
    } else if (m_shuttingDown) {
        writeLog(LogWarning, kDownloadTag, "enqueue rejected: shutting down, url='%s'",
                 qUtf8Printable(loggableUrl(request.url)));
        subscriber.reject(VyrDownloadError::ShuttingDown);
    } else if (DownloadTask* task = m_tasksByUrlKey.value(request.urlKey)) {
        join(*task, std::move(request));
    } else {
        createTask(std::move(request));
    }
}

void VyrDownloadScheduler::shutdown()
{
    // Set before the tasks are abandoned, because each one triggers schedule() as it ends, which
    // would otherwise start the next.
    if (std::exchange(m_shuttingDown, true))
        return;
    writeLog(LogInfo, kDownloadTag, "scheduler shutdown begin: tasks=%d, active=%d",
             int(m_tasksByUrlKey.size()), m_context.activeCount);
    // values() makes a copy, which the loop needs: abandon() emits finished(), and its handler
    // removes the task from the hash.
    for (DownloadTask* task : m_tasksByUrlKey.values())
        task->abandon();
    writeLog(LogInfo, kDownloadTag, "scheduler shutdown complete");
}

void VyrDownloadScheduler::createTask(DownloadRequest request)
{
    auto* task = new DownloadTask(m_nextTaskId++, std::move(request), m_context, this);
    m_tasksByUrlKey.insert(task->urlKey(), task);
    connect(task, &DownloadTask::schedulingChanged, this, &VyrDownloadScheduler::schedule);
    connect(task, &DownloadTask::finished, this, [this, task] {
        m_tasksByUrlKey.remove(task->urlKey());
        // Deferred, since the signal comes from inside the task's own complete(). The entry is
        // removed first, so schedule() no longer sees the task and a new submission of the address
        // gets a fresh one.
        task->deleteLater();
        schedule();
    });
}

void VyrDownloadScheduler::join(DownloadTask& task, DownloadRequest request)
{
    // One task writes to one place, so the same address with another directory is refused, and the
    // running task goes on unchanged.
    if (normalizedPathKey(request.targetDir) != normalizedPathKey(task.targetDir())) {
        writeLog(LogWarning, kDownloadTag,
                 "deduplicate conflict: task=%llu, url='%s', existingDir='%s', requestedDir='%s'",
                 task.id(), qUtf8Printable(loggableUrl(request.url)),
                 qUtf8Printable(task.targetDir()), qUtf8Printable(request.targetDir));
        request.subscriber.reject(VyrDownloadError::TargetPathConflict);
        return;
    }
    task.merge(std::move(request));
    // The merge may have raised the priority, which can earn the task a slot or a preemption.
    schedule();
}

void VyrDownloadScheduler::schedule()
{
    if (m_shuttingDown)
        return;
    while (DownloadTask* next = selectNextTask()) {
        if (m_context.activeCount >= m_context.transfers.settings.maxConcurrent) {
            // The slot is not free yet when preempt() returns. The loop stops here, and the
            // victim's signal runs schedule() again once its file is closed.
            if (DownloadTask* victim = selectPreemptionVictim(next->priority()))
                victim->preempt();
            return;
        }
        next->start(networkManager());
    }
}

DownloadTask* VyrDownloadScheduler::selectNextTask() const
{
    // Counts utility tasks by slot, not by state, so one that is still closing its file counts
    // too. At the limit, queued utility tasks are passed over even if general slots are free.
    const auto activeUtilities = std::ranges::count_if(
        m_tasksByUrlKey, [](DownloadTask* task) { return task->holdsSlot() && isUtility(*task); });
    const bool utilityMayRun = activeUtilities < m_context.transfers.settings.maxUtilityConcurrent;

    DownloadTask* best = nullptr;
    for (DownloadTask* task : m_tasksByUrlKey) {
        if (task->state() != TaskState::Queued || (isUtility(*task) && !utilityMayRun))
            continue;
        if (!best || runsBefore(*task, *best))
            best = task;
    }
    return best;
}

DownloadTask*
VyrDownloadScheduler::selectPreemptionVictim(VyrDownloadPriority waitingPriority) const
{
    DownloadTask* victim = nullptr;
    for (DownloadTask* task : m_tasksByUrlKey) {
        // Tasks already on their way out are left alone, as their slot comes back anyway.
        const bool transferring = task->holdsSlot() && task->state() != TaskState::Preempting
                                  && task->state() != TaskState::Closing;
        // Only a strictly lower rank may be displaced: Normal can push out Utility, but never
        // another Normal, so equals do not keep interrupting each other.
        if (!transferring || priorityRank(task->priority()) >= priorityRank(waitingPriority))
            continue;
        if (!victim || yieldsBefore(*task, *victim))
            victim = task;
    }
    return victim;
}

QNetworkAccessManager& VyrDownloadScheduler::networkManager()
{
    if (!m_networkManager) {
        // A manager of its own, without the shared one's default transfer timeout: each
        // transfer watches its own idleness, at far less cost while a body streams in.
        m_networkManager = new Http2Nam(this);
        m_networkManager->setTransferTimeout(0);
        writeLog(LogInfo, kDownloadTag, "network manager acquired on application thread");
    }
    return *m_networkManager;
}
